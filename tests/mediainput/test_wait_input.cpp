// avMedia_WaitInputPkt: a reader that got "try again" sleeps until the input's reading
// thread has more for it, not for a fixed step.
#include "TestMedia.h"
#include "avMediaInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

struct WaitRow {
    const char* name;
    const char* description; // {clip} and {other} are two test clips
};

void PrintTo(const WaitRow& row, std::ostream* os) {
    *os << row.name;
}

class WaitInputPkt : public testing::TestWithParam<WaitRow> {
protected:
    void TearDown() override {
        if (file_)
            avMedia_CloseInputFile(file_);
    }
    avMediainputfile* file_ = nullptr;
};

// Reads the whole input, waiting with a long limit after every "try again": an input that
// wakes its reader finishes long before one wait's limit would have passed a few times.
TEST_P(WaitInputPkt, WakesWhenTheReadingThreadHasMore) {
    std::string description = GetParam().description;
    for (const auto& [key, name] : {std::pair<std::string, const char*>{"{clip}", "h264_aac.mp4"},
                                    {"{other}", "b640_mono.mp4"}})
        for (size_t at; (at = description.find(key)) != std::string::npos;)
            description.replace(at, key.size(), mp::test::mediaPath(name));
    file_ = avMedia_ParseInputFile(description.c_str(), nullptr);
    ASSERT_NE(file_, nullptr);
    for (int i = 0; i < file_->streamCount; ++i)
        avMedia_SetDiscardFlag(file_->streams[i], 1);
    ASSERT_EQ(avMedia_StartInputFileEx(file_, AV_APP_TYPE_PLAYBACK), 0);
    constexpr int kLimitMs = 20000;
    const auto t0 = Clock::now();
    int frames = 0, waits = 0, result = 0;
    while (Clock::now() - t0 < std::chrono::milliseconds(kLimitMs)) {
        avMediaInputPacket pkt{};
        result = avMedia_GetInputPkt(file_, &pkt);
        if (result == AVERROR(EAGAIN)) {
            ++waits;
            EXPECT_EQ(avMedia_WaitInputPkt(file_, kLimitMs), 0);
            continue;
        }
        if (result < 0)
            break;
        frames += pkt.kind == AVMI_PACKET_FRAME;
        avMedia_ReleaseInputPkt(file_, &pkt);
    }
    EXPECT_EQ(result, AVERROR_EOF);
    EXPECT_GT(frames, 75); // the first clip's 75 pictures and its sound
    // Every wait that slept its whole limit would have taken the test past its own.
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(kLimitMs)) << waits << " waits";
}

const WaitRow kRows[] = {
    {"AFile", "{clip}"},
    {"AFileBehindANormalInput", "normal=fn:{clip}"},
    {"AFileInAMerge", "merge=fn:normal=fn:{clip},fn:normal=fn:{other}"},
};

INSTANTIATE_TEST_SUITE_P(Rows, WaitInputPkt, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<WaitRow>& info) {
                             return std::string(info.param.name);
                         });

TEST(WaitInputPktWithoutInput, ReportsNoInput) {
    EXPECT_EQ(avMedia_WaitInputPkt(nullptr, 1000), -1);
}

} // namespace
