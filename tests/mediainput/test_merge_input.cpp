// The merge input: inner inputs one after another in one stream table, timestamps shifted
// by what played before, the first video's pixel format kept.
#include "FakeMedia.h"
#include "LogCapture.h"
#include "MergeMediaInput.h"
#include "TestMedia.h"
#include "test_mix_kit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/pixfmt.h>
}

using mp::test::Choice;
using mp::test::FakeMediaInput;
using mp::test::FakeMediaStream;

namespace {

// A stream that opens, as the merge opens every stream of the next input.
struct OpenableStream : FakeMediaStream {
    using FakeMediaStream::FakeMediaStream;
    bool open() override { return true; }
};

struct TwoFakes {
    std::vector<std::unique_ptr<OpenableStream>> streams; // outlive the merge
    MergeMediaInput merge;
    FakeMediaInput* first = new FakeMediaInput();
    FakeMediaInput* second = new FakeMediaInput();
    FakeMediaStream* firstVideo = nullptr;
    FakeMediaStream* secondVideo = nullptr;

    FakeMediaStream* addStream(FakeMediaInput* in, int type) {
        const int index = in->streamCount();
        streams.push_back(std::make_unique<OpenableStream>(in, index, type));
        in->putStream(index, streams.back().get());
        in->setStreamCount(index + 1);
        return streams.back().get();
    }

    // The first input runs 10 s, the second 5 s; each has one stream of the given type,
    // then streams of the further types (without packets).
    TwoFakes(int firstType, int secondType, const std::vector<int>& moreFirst = {},
             const std::vector<int>& moreSecond = {}) {
        firstVideo = addStream(first, firstType);
        secondVideo = addStream(second, secondType);
        for (int type : moreFirst)
            addStream(first, type);
        for (int type : moreSecond)
            addStream(second, type);
        first->setDuration(10000000);
        second->setDuration(5000000);
        for (int64_t t = 0; t < 10000000; t += 2500000)
            first->addPacket(0, t);
        for (int64_t t = 0; t < 5000000; t += 2500000)
            second->addPacket(0, t);
        merge.parseParams("");
        merge.addInput(first);
        merge.addInput(second);
        merge.onParsed();
        merge.streamAt(0)->setUsed(true);
    }
};

std::vector<int64_t> timestamps(const std::vector<Choice>& out) {
    std::vector<int64_t> ts;
    for (const Choice& o : out)
        ts.push_back(o.timestamp);
    return ts;
}

TEST(MergeInput, LaterInputsContinueAfterTheConvertedLengthOfThoseBefore) {
    TwoFakes f(AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_VIDEO);
    f.firstVideo->setDecoderDelay(1);
    f.firstVideo->setPixFmt(AV_PIX_FMT_NV12);
    mp::test::LogCapture log;
    bool ended = false;
    auto out = mp::test::drainInput(f.merge, &ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(timestamps(out),
              (std::vector<int64_t>{0, 2500000, 5000000, 7500000, 10000000, 12500000}));
    for (const Choice& o : out)
        EXPECT_EQ(o.position, 0);
    EXPECT_EQ(f.merge.currentIndex(), 1);
    EXPECT_EQ(f.merge.compensation(), 10000000);
    EXPECT_EQ(f.secondVideo->pixFmt(), AV_PIX_FMT_NV12);
    EXPECT_TRUE(log.contains("INPUT:MERGE", "Meet a EOF, the compensation 10000000"));
    // The released input still counts.
    EXPECT_EQ(f.merge.duration(), 15000000);
}

TEST(MergeInput, TheCallerWaitsWhileTheFirstInputsDecoderStillHoldsOutput) {
    TwoFakes f(AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_VIDEO);
    f.firstVideo->setDecoderDelay(2);
    f.first->setEnd(FakeMediaInput::End::Eof);
    AVPacket* pkt = av_packet_alloc();
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(f.merge.getPacket(pkt), 0);
        ASSERT_EQ(f.merge.pushPacket(pkt), 0);
    }
    // The end of the first input: its decoder is drained before the switch.
    int waits = 0;
    int ret;
    while ((ret = f.merge.getPacket(pkt)) == AVERROR(EAGAIN) && waits < 10) {
        ++waits;
        EXPECT_EQ(f.merge.currentIndex(), 0);
        while (f.firstVideo->takeOutput()) {
        }
    }
    EXPECT_EQ(ret, 0);
    EXPECT_GE(waits, 1);
    EXPECT_EQ(f.merge.currentIndex(), 1);
    // Kept open: a seek may go back into it.
    EXPECT_NE(f.merge.inputAt(0), nullptr);
    av_packet_free(&pkt);
}

TEST(MergeInput, AnAudioOnlyFirstInputImposesNoPixelFormat) {
    TwoFakes f(AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_VIDEO);
    f.firstVideo->setPixFmt(AV_PIX_FMT_NV12);
    f.secondVideo->setPixFmt(AV_PIX_FMT_YUV420P);
    mp::test::drainInput(f.merge);
    EXPECT_EQ(f.merge.currentIndex(), 1);
    EXPECT_EQ(f.secondVideo->pixFmt(), AV_PIX_FMT_YUV420P);
}

TEST(MergeInput, AStreamTheCallerDiscardedIsUsedAgainAfterTheSwitch) {
    TwoFakes f(AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_VIDEO, {AVMEDIA_TYPE_AUDIO}, {AVMEDIA_TYPE_AUDIO});
    FakeMediaStream* extra = f.streams.back().get();
    f.second->addPacket(1, 0);
    f.merge.streamAt(1)->setUsed(false);
    auto out = mp::test::drainInput(f.merge);
    EXPECT_TRUE(extra->isUsed());
    EXPECT_EQ(f.merge.streamCount(), 2);
    EXPECT_EQ(extra->timeOffset(), 10000000);
    bool sawAudio = false;
    for (const Choice& o : out)
        sawAudio = sawAudio || o.position == 1;
    EXPECT_TRUE(sawAudio);
}

TEST(MergeInput, ALaterStreamWithoutAPlaceOfItsKindInTheTableIsNotRead) {
    TwoFakes f(AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_VIDEO, {}, {AVMEDIA_TYPE_AUDIO});
    FakeMediaStream* extra = f.streams.back().get();
    f.second->addPacket(1, 0);
    auto out = mp::test::drainInput(f.merge);
    EXPECT_EQ(f.merge.streamCount(), 1);
    EXPECT_FALSE(extra->isUsed());
    EXPECT_EQ(out.size(), 6u);
    for (const Choice& o : out)
        EXPECT_EQ(o.position, 0);
}

TEST(MergeInput, ANextStreamThatDoesNotOpenIsLoggedAndEndsTheMergeForGood) {
    TwoFakes f(AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_VIDEO, {AVMEDIA_TYPE_AUDIO});
    f.second->addFakeStream(AVMEDIA_TYPE_AUDIO); // a plain fake never opens
    mp::test::LogCapture log;
    bool ended = false;
    auto out = mp::test::drainInput(f.merge, &ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(out.size(), 4u);
    EXPECT_TRUE(log.contains("INPUT:MERGE", "Can not init stream 1:1"));
    AVPacket* pkt = av_packet_alloc();
    EXPECT_EQ(f.merge.getPacket(pkt), AVERROR_EOF);
    av_packet_free(&pkt);
}

TEST(MergeInput, GeneratedFilesPlayBackToBackInOneStreamTable) {
    const std::string clip = mp::test::mediaPath("h264_aac.mp4");
    auto file = mp::test::parseKept("merge=fn:" + clip + ",fn:" + clip);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->streamCount, 2);
    EXPECT_NEAR(file->duration, 6.0, 0.2);
    ASSERT_EQ(avMedia_StartInputFile(file.get()), 0);
    auto seen = mp::test::readFrames(file.get());
    const auto video = mp::test::ptsOf(seen, 0);
    EXPECT_EQ(video.size(), 150u);
    for (size_t i = 1; i < video.size(); ++i)
        ASSERT_LT(video[i - 1], video[i]) << "frame " << i;
    for (const auto& s : seen) {
        if (s.stream == 0) {
            ASSERT_EQ(s.format, AV_PIX_FMT_YUV420P);
        }
    }
    EXPECT_FALSE(mp::test::ptsOf(seen, 1).empty());
}

} // namespace
