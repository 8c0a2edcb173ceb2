// The mix input: every inner input at once, all their streams, and the end that the
// input holding the slowest stream decides.
#include "FakeMedia.h"
#include "ParallelInput.h"
#include "TestMedia.h"
#include "test_mix_kit.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

using mp::test::FakeMediaInput;
using mp::test::Output;

namespace {

TEST(MixInput, StreamsInterleaveByTimestampAndTheSlowestInputsEndEndsTheMix) {
    ParallelInput mix;
    mix.parseParams("");
    auto* a = new FakeMediaInput();
    auto* b = new FakeMediaInput();
    a->addFakeStream(AVMEDIA_TYPE_VIDEO);
    b->addFakeStream(AVMEDIA_TYPE_AUDIO);
    for (int64_t t : {0, 20, 40})
        a->addPacket(0, t);
    for (int64_t t : {10, 30, 50, 70, 90, 110})
        b->addPacket(0, t);
    a->setEnd(FakeMediaInput::End::Eof);
    mix.addInput(a);
    mix.addInput(b);
    mix.onParsed();
    ASSERT_EQ(mix.streamCount(), 2);
    for (int i = 0; i < 2; ++i)
        mix.streamAt(i)->setUsed(true);

    bool ended = false;
    auto out = mp::test::drainInput(mix, &ended);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(mix.ended());
    std::vector<std::pair<int, int64_t>> order;
    for (const Output& o : out)
        order.emplace_back(o.position, o.timestamp);
    ASSERT_GE(order.size(), 5u);
    order.resize(5);
    EXPECT_EQ(order,
              (std::vector<std::pair<int, int64_t>>{{0, 0}, {1, 10}, {0, 20}, {1, 30}, {0, 40}}));
    for (const Output& o : out)
        EXPECT_LT(o.timestamp, 70);
    const int readsOfB = b->getPacketCalls();
    AVPacket* pkt = av_packet_alloc();
    EXPECT_EQ(mix.getPacket(pkt), AVERROR_EOF);
    EXPECT_EQ(mix.getPacket(pkt), AVERROR_EOF);
    av_packet_free(&pkt);
    EXPECT_EQ(b->getPacketCalls(), readsOfB);
}

// Times itself by its last output, 0 before the first, as the file streams do.
class LastOutputStream : public mp::test::FakeMediaStream {
public:
    using FakeMediaStream::FakeMediaStream;
    bool getVideoFrame(AVFrame** frame) override {
        return note(FakeMediaStream::getVideoFrame(frame), frame);
    }
    bool getAudioFrame(AVFrame** frame) override {
        return note(FakeMediaStream::getAudioFrame(frame), frame);
    }
    int64_t nextTimestamp() override { return last_ + timeOffset_; }

private:
    bool note(bool got, AVFrame** frame) {
        if (got && *frame)
            last_ = (*frame)->pts;
        return got;
    }
    int64_t last_ = 0;
};

// A mix of a picture input and a sound input whose streams are timed by their last output.
class LastOutputMix : public ::testing::Test {
protected:
    LastOutputMix() {
        mix.addInput(a);
        mix.addInput(b);
        a->putStream(0, &video);
        a->setStreamCount(1);
        b->putStream(0, &audio);
        b->setStreamCount(1);
        a->setEnd(FakeMediaInput::End::Eof);
        b->setEnd(FakeMediaInput::End::Eof);
    }
    // Frames of each stream until the mix ended.
    std::array<int, 2> drain() {
        mix.parseParams("");
        mix.onParsed();
        EXPECT_EQ(mix.streamCount(), 2);
        for (int i = 0; i < mix.streamCount(); ++i)
            mix.streamAt(i)->setUsed(true);
        bool ended = false;
        std::array<int, 2> frames{0, 0};
        for (const Output& o : mp::test::drainInput(mix, &ended))
            if (o.position == 0 || o.position == 1)
                ++frames[o.position];
        EXPECT_TRUE(ended);
        EXPECT_TRUE(mix.ended());
        return frames;
    }

    FakeMediaInput* a = new FakeMediaInput();
    FakeMediaInput* b = new FakeMediaInput();
    LastOutputStream video{a, 0, AVMEDIA_TYPE_VIDEO};
    LastOutputStream audio{b, 0, AVMEDIA_TYPE_AUDIO};
    ParallelInput mix; // owns a and b, and goes before the streams
};

// Both streams stand level at 0 until each handed out a frame, and one whose next frame
// already waits may look slowest. The mix fed the first input alone, as far as its reader
// had queued (here its whole file), and ended with it past the shorter input's end, which
// never delivered a thing.
TEST_F(LastOutputMix, TheStreamWaitingForOutputIsFedNotOneWhoseFrameIsWaiting) {
    for (int64_t t = 0; t < 1000; t += 40)
        a->addPacket(0, t);
    for (int64_t t = 0; t < 500; t += 20)
        b->addPacket(0, t);
    const auto frames = drain();
    EXPECT_GE(frames[1], 24) << "the shorter input's sound to its end";
    EXPECT_LE(frames[0], 14) << "pictures only up to about where the sound ends";
    EXPECT_LE(a->getPacketCalls(), 15);
}

// While the picture input's reader has nothing (it fell behind), the sound runs on to its
// end. That end ended the mix with the pictures still far behind it.
TEST_F(LastOutputMix, AnInputEndingAheadOfTheSlowestStreamWaitsForItToCatchUp) {
    for (int64_t t = 0; t < 1000; t += 40) {
        a->addPacket(0, t);
        if (t == 80)
            for (int i = 0; i < 100; ++i)
                a->addResult(AVERROR(EAGAIN));
    }
    for (int64_t t = 0; t < 500; t += 20)
        b->addPacket(0, t);
    const auto frames = drain();
    EXPECT_GE(frames[0], 12) << "pictures up to where the sound ended";
    EXPECT_LE(frames[0], 14);
    EXPECT_GE(frames[1], 24);
}

// Whichever stream is the slowest, the input that holds it hands out its next packet, of
// any of its streams: the packet keeps the place of its own stream, or a loop or merge
// around the mix shifts it as another stream and drops it.
TEST(MixInput, EachPacketCarriesThePlaceOfItsOwnStreamNotOfTheSlowest) {
    struct Row {
        const char* items;
        std::vector<int> places; // of a's video, a's audio, a's video again
    };
    for (const Row& row : {Row{"", {0, 1, 0}}, Row{"sts:1:2:0", {2, 0, 2}}}) {
        SCOPED_TRACE(row.items);
        ParallelInput mix;
        mix.parseParams(row.items);
        auto* a = new FakeMediaInput();
        auto* b = new FakeMediaInput();
        a->addFakeStream(AVMEDIA_TYPE_VIDEO);
        a->addFakeStream(AVMEDIA_TYPE_AUDIO);
        b->addFakeStream(AVMEDIA_TYPE_AUDIO);
        a->addPacket(0, 0);
        a->addPacket(1, 5);
        a->addPacket(0, 20);
        b->addPacket(0, 50);
        mix.addInput(a);
        mix.addInput(b);
        mix.onParsed();
        ASSERT_EQ(mix.streamCount(), 3);
        for (int i = 0; i < 3; ++i)
            mix.streamAt(i)->setUsed(true);
        AVPacket* pkt = av_packet_alloc();
        std::vector<int> places;
        for (int i = 0; i < 3 && mix.getPacket(pkt) >= 0; ++i) {
            places.push_back(pkt->stream_index);
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        EXPECT_EQ(places, row.places);
    }
}

TEST(MixInput, GeneratedFilesExposeAllTheirStreamsAndAllDeliver) {
    auto file = mp::test::parseKept("mix=fn:" + mp::test::mediaPath("h264_aac.mp4") +
                                    ",fn:" + mp::test::mediaPath("audio.wav"));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->streamCount, 3);
    EXPECT_EQ(file->streams[0]->mediaType, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(file->streams[1]->mediaType, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(file->streams[2]->mediaType, AVMEDIA_TYPE_AUDIO);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(file->streams[i]->index, i);
    ASSERT_EQ(avMedia_StartInputFile(file.get()), 0);
    auto seen = mp::test::readFrames(file.get());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(mp::test::ptsOf(seen, i).empty()) << "stream " << i;
    avMediaInputPacket pkt{};
    EXPECT_EQ(avMedia_GetInputPkt(file.get(), &pkt), AVERROR_EOF);
}

TEST(MixInput, StsPicksStreamsAcrossTheInnerInputs) {
    auto file = mp::test::parseKept("mix=sts:2:0,fn:" + mp::test::mediaPath("h264_aac.mp4") +
                                    ",fn:" + mp::test::mediaPath("two_audio_srt.mkv"));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->streamCount, 2);
    EXPECT_EQ(file->streams[0]->mediaType, AVMEDIA_TYPE_VIDEO); // the second file's video
    EXPECT_EQ(file->streams[1]->mediaType, AVMEDIA_TYPE_VIDEO);
}

} // namespace
