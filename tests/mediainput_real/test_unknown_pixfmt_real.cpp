// A video stream whose decoder names no pixel format before its first picture: starting the
// input must not build the editor on an unknown format and fail; the editor waits for the
// first picture, and a stream that never gives one simply reads to its end.
#include "TestMedia.h"

#include <avMediaInput.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <chrono>
#include <cstring>

namespace {

TEST(UnknownPixelFormatAtStart, StartsAndReadsToTheEndInsteadOfFailingTheStart) {
    MP_REQUIRE_SHARED_MEDIA(sample, "broken_vp9_bitstream.webm");
    avMediainputfile* file = avMedia_ParseInputFileSimple(sample.c_str());
    ASSERT_NE(file, nullptr);
    ASSERT_GT(file->streamCount, 0);
    for (int i = 0; i < file->streamCount; ++i)
        avMedia_SetDiscardFlag(file->streams[i], 1);
    ASSERT_EQ(avMedia_StartInputFileEx(file, AV_APP_TYPE_PLAYBACK), 0);
    int ret = AVERROR(EAGAIN);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        avMediaInputPacket pkt;
        std::memset(&pkt, 0, sizeof pkt);
        ret = avMedia_GetInputPkt(file, &pkt);
        if (ret == 0)
            avMedia_ReleaseInputPkt(file, &pkt);
        else if (ret != AVERROR(EAGAIN))
            break;
    }
    EXPECT_EQ(ret, AVERROR_EOF);
    avMedia_CloseInputFile(file);
}

} // namespace
