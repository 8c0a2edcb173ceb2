// A seek for playback starts at the key frame before its target and still hands out, as
// the first frame of each stream, the one at the target: for pictures whose key frames
// are seconds apart, for sound alone, and for sound with a cover picture.
#include "TestMedia.h"
#include "avMediaInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

namespace {

struct SeekRow {
    const char* name;
    const char* file;
    double target; // seconds
    AVMediaType checked;
    // The first frame of the checked stream starts within [target - early, target + late).
    double early;
    double late;
};

void PrintTo(const SeekRow& row, std::ostream* os) {
    *os << row.name;
}

class PlaybackSeekStart : public testing::TestWithParam<SeekRow> {
protected:
    void TearDown() override {
        if (file_)
            avMedia_CloseInputFile(file_);
    }
    avMediainputfile* file_ = nullptr;
};

// The first frame time (microseconds) of each stream after the seek, read until the
// stream asked for has one.
std::map<int, int64_t> firstFramesAfterSeek(avMediainputfile* f, int64_t target, int stream) {
    std::map<int, int64_t> first;
    if (avMedia_SeekInputFile(f, target, -1) != 0)
        return first;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!first.count(stream) && std::chrono::steady_clock::now() < deadline) {
        avMediaInputPacket pkt{};
        const int r = avMedia_GetInputPkt(f, &pkt);
        if (r == AVERROR(EAGAIN)) {
            std::this_thread::yield();
            continue;
        }
        if (r < 0)
            break;
        if (pkt.kind == AVMI_PACKET_FRAME && pkt.payload.frame &&
            pkt.payload.frame->pts != AV_NOPTS_VALUE)
            first.emplace(pkt.streamIndex, pkt.payload.frame->pts);
        avMedia_ReleaseInputPkt(f, &pkt);
    }
    return first;
}

TEST_P(PlaybackSeekStart, HandsOutTheTargetsFrameFirst) {
    const SeekRow& row = GetParam();
    file_ = avMedia_ParseInputFileSimple(mp::test::mediaPath(row.file).c_str());
    ASSERT_NE(file_, nullptr);
    // Every stream is played, the cover picture too, as a preview of the file would.
    int checked = -1;
    for (int i = 0; i < file_->streamCount; ++i) {
        if (file_->streams[i]->mediaType == row.checked && checked < 0)
            checked = i;
        avMedia_SetDiscardFlag(file_->streams[i], 1);
    }
    ASSERT_GE(checked, 0);
    ASSERT_EQ(avMedia_StartInputFileEx(file_, AV_APP_TYPE_PLAYBACK), 0);
    const int64_t target = static_cast<int64_t>(row.target * 1e6);
    const std::map<int, int64_t> first = firstFramesAfterSeek(file_, target, checked);
    ASSERT_EQ(first.count(checked), 1u);
    const double at = first.at(checked) / 1e6;
    EXPECT_GE(at, row.target - row.early);
    EXPECT_LT(at, row.target + row.late);
}

const SeekRow kRows[] = {
    // Key frames at 0 s and 4 s: the targets lie 3.7 s and 2.3 s past the nearest one.
    {"PicturesFarFromTheirKeyFrame", "long_gop.mp4", 3.7, AVMEDIA_TYPE_VIDEO, 0.0, 0.04},
    {"PicturesJustAfterAKeyFrameGap", "long_gop.mp4", 6.3, AVMEDIA_TYPE_VIDEO, 0.0, 0.04},
    {"SoundBesidePicturesFarFromTheirKeyFrame", "long_gop.mp4", 3.7, AVMEDIA_TYPE_AUDIO, 0.03,
     0.05},
    {"SoundAlone", "audio.wav", 1.3, AVMEDIA_TYPE_AUDIO, 0.03, 0.05},
    {"SoundWithACoverPicture", "info_cover.m4a", 1.3, AVMEDIA_TYPE_AUDIO, 0.03, 0.05},
};

INSTANTIATE_TEST_SUITE_P(Rows, PlaybackSeekStart, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<SeekRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
