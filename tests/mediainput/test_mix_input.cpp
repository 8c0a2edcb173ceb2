// The mix input: every inner input at once, all their streams, and the end that the
// input holding the slowest stream decides.
#include "FakeMedia.h"
#include "ParallelInput.h"
#include "TestMedia.h"
#include "test_mix_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

using mp::test::Choice;
using mp::test::FakeMediaInput;
using mp::test::FakeMediaStream;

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
    for (const Choice& o : out)
        order.emplace_back(o.position, o.timestamp);
    ASSERT_GE(order.size(), 5u);
    order.resize(5);
    EXPECT_EQ(order,
              (std::vector<std::pair<int, int64_t>>{{0, 0}, {1, 10}, {0, 20}, {1, 30}, {0, 40}}));
    for (const Choice& o : out)
        EXPECT_LT(o.timestamp, 70);
    const int readsOfB = b->getPacketCalls();
    AVPacket* pkt = av_packet_alloc();
    EXPECT_EQ(mix.getPacket(pkt), AVERROR_EOF);
    EXPECT_EQ(mix.getPacket(pkt), AVERROR_EOF);
    av_packet_free(&pkt);
    EXPECT_EQ(b->getPacketCalls(), readsOfB);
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

// A reading thread that has not caught up (EAGAIN before its input's end) holds the mix up:
// another stream never runs ahead meanwhile, so the same inputs give the same order however
// the reading lags.
TEST(MixInput, ALaggingReadingThreadHoldsTheMixUpInsteadOfLettingAnotherStreamRunAhead) {
    struct Row {
        const char* name;
        std::vector<size_t> lagBefore; // a's packets that its reader is late with
    };
    const Row rows[] = {
        {"NoLag", {}},
        {"LagAtTheStart", {0}},
        {"LagBeforeEveryPacket", {0, 1, 2, 3}},
        {"LongLagBeforeTheLast", {3, 3, 3}},
    };
    std::vector<std::pair<int, int64_t>> reference;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ParallelInput mix;
        mix.parseParams("");
        auto* a = new FakeMediaInput();
        auto* b = new FakeMediaInput();
        a->addFakeStream(AVMEDIA_TYPE_VIDEO);
        b->addFakeStream(AVMEDIA_TYPE_AUDIO);
        const int64_t pictures[] = {0, 40, 80, 120};
        for (size_t i = 0; i < 4; ++i) {
            for (size_t late : row.lagBefore)
                if (late == i)
                    a->addResult(AVERROR(EAGAIN));
            a->addPacket(0, pictures[i]);
        }
        for (int64_t t = 0; t <= 300; t += 20)
            b->addPacket(0, t);
        a->setEnd(FakeMediaInput::End::Eof);
        mix.addInput(a);
        mix.addInput(b);
        mix.onParsed();
        for (int i = 0; i < 2; ++i)
            mix.streamAt(i)->setUsed(true);

        bool ended = false;
        std::vector<std::pair<int, int64_t>> order;
        for (const Choice& o : mp::test::drainInput(mix, &ended))
            order.emplace_back(o.position, o.timestamp);
        EXPECT_TRUE(ended);
        if (reference.empty()) {
            reference = order;
            // b's sound goes on while a's pictures last, not to its own end.
            ASSERT_FALSE(order.empty());
            EXPECT_EQ(order.front(), std::make_pair(0, int64_t(0)));
            for (const auto& [position, t] : order)
                EXPECT_LE(t, 160) << "position " << position;
        }
        EXPECT_EQ(order, reference);
    }
}

// A stream that waits long for its next packet (subtitles between cues) stays the slowest
// while its input fills its other streams' queues: once one is full, those streams go on, or
// nothing would ever make room.
TEST(MixInput, AnInputThatStandsStillOnItsOwnLetsItsOtherStreamsGoOn) {
    ParallelInput mix;
    mix.parseParams("");
    auto* a = new FakeMediaInput();
    FakeMediaStream* pictures = a->addFakeStream(AVMEDIA_TYPE_VIDEO);
    a->addFakeStream(AVMEDIA_TYPE_SUBTITLE);
    pictures->setQueueCapacity(2);
    for (int64_t t = 0; t < 400; t += 40)
        a->addPacket(0, t);
    a->addPacket(1, 390);
    a->setEnd(FakeMediaInput::End::DrainThenEof);
    mix.addInput(a);
    mix.onParsed();
    for (int i = 0; i < 2; ++i)
        mix.streamAt(i)->setUsed(true);

    bool ended = false;
    const auto out = mp::test::drainInput(mix, &ended);
    EXPECT_TRUE(ended);
    std::vector<int64_t> shown;
    for (const Choice& o : out)
        if (o.position == 0)
            shown.push_back(o.timestamp);
    EXPECT_EQ(shown, (std::vector<int64_t>{0, 40, 80, 120, 160, 200, 240, 280, 320, 360}));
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

// The same description gives the same frames in the same order on every read, whatever
// pace its reading threads keep.
TEST(MixInput, EveryReadOfAMixGivesTheSameFramesInTheSameOrder) {
    const std::string a = mp::test::mediaPath("h264_aac.mp4");
    const std::string b = mp::test::mediaPath("b640_mono.mp4");
    const std::string c = mp::test::mediaPath("video2s_audio4s.mp4");
    const std::string descriptions[] = {
        "mix=sts:0:3,fn:" + a + ",fn:" + b,
        "mix=fn:" + b + ",fn:" + c,
        "mix=fn:" + c + ",fn:" + mp::test::mediaPath("audio.wav"),
    };
    for (const std::string& description : descriptions) {
        SCOPED_TRACE(description);
        std::vector<std::pair<int, int64_t>> first;
        for (int read = 0; read < 3; ++read) {
            auto file = mp::test::parseKept(description);
            ASSERT_TRUE(file);
            ASSERT_EQ(avMedia_StartInputFile(file.get()), 0);
            std::vector<std::pair<int, int64_t>> order;
            for (const auto& f : mp::test::readFrames(file.get()))
                order.emplace_back(f.stream, f.pts);
            ASSERT_FALSE(order.empty());
            if (read == 0)
                first = order;
            EXPECT_EQ(order, first) << "read " << read;
        }
    }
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
