// Starting an input refreshes its stream records while the reading thread already runs;
// a transport stream's demuxer rewrites stream fields as it reads, so the refresh must
// not read them at the same time (ThreadSanitizer shows it).
#include "TestMedia.h"

#include <avMediaInput.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <chrono>
#include <cstring>
#include <string>

namespace {

class StartRecordsReal : public ::testing::TestWithParam<const char*> {};

TEST_P(StartRecordsReal, RefreshingRecordsAfterStartDoesNotRaceTheDemuxer) {
    MP_REQUIRE_SHARED_MEDIA(sample, "mpegts_h264i_3eac3_2dvbsub.ts");
    const std::string description = GetParam() + sample;
    for (int round = 0; round < 3; ++round) {
        avMediainputfile* file = avMedia_ParseInputFile(description.c_str(), nullptr);
        ASSERT_NE(file, nullptr);
        ASSERT_GT(file->streamCount, 0);
        for (int i = 0; i < file->streamCount; ++i)
            avMedia_SetDiscardFlag(file->streams[i], 1);
        ASSERT_EQ(avMedia_StartInputFileEx(file, AV_APP_TYPE_PLAYBACK), 0);
        int packets = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (packets < 200 && std::chrono::steady_clock::now() < deadline) {
            avMediaInputPacket pkt;
            std::memset(&pkt, 0, sizeof pkt);
            const int ret = avMedia_GetInputPkt(file, &pkt);
            if (ret == 0) {
                ++packets;
                avMedia_ReleaseInputPkt(file, &pkt);
            } else if (ret != AVERROR(EAGAIN)) {
                break;
            }
        }
        EXPECT_GT(packets, 0);
        avMedia_CloseInputFile(file);
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptions, StartRecordsReal, ::testing::Values("", "sub2v=sub:4:0,fn:"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? "burnt_in" : "plain");
                         });

} // namespace
