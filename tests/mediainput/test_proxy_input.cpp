// The composite input base: inner inputs, wrappers, "sts" subsets, packet routing and
// the parallel mode.
#include "BaseInputProxy.h"
#include "FakeMedia.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

using mp::test::FakeMediaInput;
using mp::test::FakeMediaStream;

namespace {

class TestProxy : public BaseInputProxy {
public:
    explicit TestProxy(bool parallel = false) : BaseInputProxy(parallel) {}
    // Input 0 is selected before the table is rebuilt from it. The tests therefore add their
    // inputs first and parse afterwards; with none added, the selection fails and the table stays
    // empty.
    void onParsed() override {
        selectInput(0);
        rebuildStreamTable();
    }
    // Stream 0 is video and the others are audio. The returned pointer is for inspection only,
    // since the fake has been handed to the proxy and no test deletes it. A duration of 0 stands
    // for an unknown length.
    FakeMediaInput* addFake(int streams, int64_t duration = 0, bool seekable = true) {
        auto* in = new SeekableFake(seekable);
        for (int i = 0; i < streams; ++i)
            in->addFakeStream(i == 0 ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO);
        in->setDuration(duration);
        addInput(in);
        return in;
    }

private:
    struct SeekableFake : FakeMediaInput {
        explicit SeekableFake(bool seekable) { seekable_ = seekable; }
    };
};

// Null comes back both for a position without a stream and for a stream that is not a wrapper,
// such as a replacement.
BaseStreamProxy* wrapperAt(BaseInputProxy& proxy, int position) {
    return dynamic_cast<BaseStreamProxy*>(proxy.streamAt(position));
}

struct StsRow {
    const char* items;
    int innerStreams;
    std::vector<int> exposed; // inner stream behind each position, -1 for none
};

TEST(InputProxy, StsExposesTheListedInnerStreamsInListOrder) {
    const StsRow rows[] = {
        {"", 3, {0, 1, 2}},         {"sts:0:1,sts:3", 4, {0, 1, 3}}, // a second item appends
        {"sts:2:0", 3, {2, 0}},     {"sts:1:", 2, {1}}, // a trailing colon adds nothing
        {"sts:1::0", 3, {1, 0, 0}},                     // an empty piece lists index 0
        {"sts:5", 2, {-1}},                             // listed but absent
        {"sts:x", 2, {0}},                              // not a number reads 0
    };
    for (const StsRow& row : rows) {
        SCOPED_TRACE(row.items);
        TestProxy proxy;
        FakeMediaInput* inner = proxy.addFake(row.innerStreams);
        proxy.parseParams(row.items);
        // A listed stream that does not exist still takes up a position: "sts:5" on two streams
        // gives a count of 1 with a null stream at position 0.
        ASSERT_EQ(proxy.streamCount(), static_cast<int>(row.exposed.size()));
        for (size_t p = 0; p < row.exposed.size(); ++p) {
            BaseStreamProxy* w = wrapperAt(proxy, static_cast<int>(p));
            if (row.exposed[p] < 0) {
                EXPECT_EQ(w, nullptr);
                continue;
            }
            ASSERT_NE(w, nullptr);
            // Pointers are compared, so the wrapper must stand over that very stream and not
            // merely one of the same type.
            EXPECT_EQ(w->innerStream(), inner->streamAt(row.exposed[p]));
        }
    }
}

TEST(InputProxy, ExposedStreamsAreNumberedByPosition) {
    TestProxy proxy;
    proxy.addFake(3);
    proxy.parseParams("sts:2:0");
    // With "sts:2:0" the inner stream 2 is renumbered to 0 and the inner stream 0 to 1.
    EXPECT_EQ(proxy.streamAt(0)->index(), 0);
    EXPECT_EQ(proxy.streamAt(1)->index(), 1);
    // The owner of a wrapper is the inner input, not the proxy that exposes it.
    EXPECT_EQ(proxy.streamAt(0)->owner(), proxy.inputAt(0));
}

TEST(InputProxy, PacketsCarryTheProxyIndexOutAndTheInnerIndexBackIn) {
    TestProxy proxy;
    FakeMediaInput* inner = proxy.addFake(2);
    // Only inner stream 1 is exposed, at position 0, so the two numberings differ and a missing
    // translation would show.
    proxy.parseParams("sts:1");
    proxy.streamAt(0)->setUsed(true);
    inner->addPacket(1, 40);

    AVPacket* pkt = av_packet_alloc();
    ASSERT_EQ(proxy.getPacket(pkt), 0);
    // The packet was queued with inner index 1 and leaves with the proxy index 0. Pushing it back
    // turns 0 into 1 again, so its 40 arrives at inner stream 1.
    EXPECT_EQ(pkt->stream_index, 0);
    EXPECT_EQ(proxy.lastInnerStreamIndex(), 1);
    ASSERT_EQ(proxy.pushPacket(pkt), 0);
    av_packet_free(&pkt);
    auto* innerStream = static_cast<FakeMediaStream*>(inner->streamAt(1));
    EXPECT_EQ(innerStream->received(), std::vector<int64_t>{40});
    EXPECT_EQ(proxy.checkOutputStream(-1), proxy.streamAt(0));
}

TEST(InputProxy, RefusedPacketStaysHeldAndIsOfferedAgain) {
    TestProxy proxy;
    FakeMediaInput* inner = proxy.addFake(1);
    proxy.parseParams("");
    auto* st = static_cast<FakeMediaStream*>(inner->streamAt(0));
    st->setUsed(true);
    // A queue without room makes the stream refuse the packet, which pushPacket reports as EAGAIN.
    st->setQueueCapacity(0);
    inner->addPacket(0, 7);
    EXPECT_EQ(proxy.pushPacket(), AVERROR(EAGAIN));
    EXPECT_TRUE(proxy.hasHeldPacket());
    st->setQueueCapacity(1);
    EXPECT_EQ(proxy.pushPacket(), 0);
    EXPECT_EQ(st->received(), std::vector<int64_t>{7});
    // One read for two pushes: the second push offered the held packet instead of reading another,
    // so packet 7 was neither lost nor overtaken.
    EXPECT_EQ(inner->getPacketCalls(), 1);
}

TEST(InputProxy, WithoutCurrentInputAnswersAsAnEmptyInput) {
    mp::test::LogCapture log;
    TestProxy proxy;
    proxy.parseParams("");
    EXPECT_EQ(proxy.currentInput(), nullptr);
    EXPECT_EQ(proxy.streamCount(), 0);
    // Without an input, the state questions and start answer true, counts and the seek point are
    // 0, and operations that need an input fail with false or -1.
    EXPECT_TRUE(proxy.eof());
    EXPECT_TRUE(proxy.seekable());
    EXPECT_TRUE(proxy.start());
    EXPECT_FALSE(proxy.open("x", nullptr));
    EXPECT_FALSE(proxy.seekTo(0, -1));
    EXPECT_EQ(proxy.seekPoint(), 0);
    EXPECT_EQ(proxy.getSpecInfo(2, 0), -1);
    EXPECT_EQ(proxy.programCount(), 0);
    EXPECT_EQ(proxy.flushStreams(), -1);
    AVPacket* pkt = av_packet_alloc();
    EXPECT_EQ(proxy.getPacket(pkt), -1);
    EXPECT_EQ(proxy.pushPacket(pkt), -1);
    av_packet_free(&pkt);
    EXPECT_EQ(proxy.checkOutputStream(-1), nullptr);
    EXPECT_TRUE(log.contains("INPUT:BASEPROXY", "programCount while not select any input"));
}

TEST(InputProxy, SelectingAMissingInputLeavesNoneCurrent) {
    TestProxy proxy;
    proxy.addFake(2);
    proxy.parseParams("");
    ASSERT_NE(proxy.currentInput(), nullptr);
    // Only input 0 exists. A failed selection clears the current input rather than keeping the
    // previous one, so callers have to check the result.
    EXPECT_FALSE(proxy.selectInput(1));
    EXPECT_EQ(proxy.currentInput(), nullptr);
    EXPECT_FALSE(proxy.selectInput(-1));
}

TEST(InputProxy, WrapperOfAStreamThatWentAwayReportsNothing) {
    TestProxy proxy;
    proxy.addFake(2);
    proxy.addFake(1);
    proxy.parseParams("");
    // This pointer is held across both switches below, so the proxy must keep the wrapper alive
    // while its position has no stream.
    MediaStream* second = proxy.streamAt(1);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(proxy.selectInput(1)); // one stream now
    EXPECT_EQ(proxy.streamCount(), 1);
    // With no stream behind it, the wrapper gives neutral answers: unknown type, at its end, no
    // timestamp.
    EXPECT_EQ(second->mediaType(), -1);
    EXPECT_TRUE(second->isEOF());
    EXPECT_EQ(second->nextTimestamp(), AV_NOPTS_VALUE);
    ASSERT_TRUE(proxy.selectInput(0)); // the kept wrapper comes back
    // The same object returns, not a new one, so pointers that callers hold stay usable after
    // switching back.
    EXPECT_EQ(proxy.streamAt(1), second);
    EXPECT_EQ(second->mediaType(), AVMEDIA_TYPE_AUDIO);
}

TEST(InputProxy, ReplacedStreamTakesThePlaceAndIndexOfTheWrapper) {
    TestProxy proxy;
    FakeMediaInput* inner = proxy.addFake(2);
    proxy.parseParams("sts:1:0");
    // The replacement lives on the stack, so the proxy must not delete it. Its own index 9 gives
    // way to the position it takes over.
    FakeMediaStream replacement(inner, 9, AVMEDIA_TYPE_VIDEO);
    proxy.replaceStream(1, &replacement);
    EXPECT_EQ(proxy.streamAt(1), &replacement);
    EXPECT_EQ(replacement.index(), 1);
    proxy.replaceStream(5, &replacement); // no stream there: nothing happens
    EXPECT_EQ(proxy.streamAt(5), nullptr);
}

// One set of inner inputs with the results expected from both modes.
struct ParallelRow {
    std::vector<int64_t> durations;
    std::vector<bool> seekable;
    int64_t parallelDuration;
    bool parallelSeekable;
    int64_t sequentialDuration;
};

TEST(InputProxy, ParallelModeCombinesDurationsAndSeekability) {
    // Parallel inputs end with the shortest known one, while sequential inputs add up: 10, 20 and
    // 5 give 5 and 35. A mix can seek only if all its inputs can, so with no inputs it still
    // answers true.
    const ParallelRow rows[] = {
        // An unknown length (0) bounds nothing.
        {{10, 0, 20}, {true, true, true}, 10, true, 30},
        {{10, 20, 5}, {true, false, true}, 5, false, 35},
        {{0, 0}, {false, false}, 0, false, 0},
        {{}, {}, 0, true, 0},
    };
    for (const ParallelRow& row : rows) {
        TestProxy mix(true), seq(false);
        for (size_t i = 0; i < row.durations.size(); ++i) {
            mix.addFake(1, row.durations[i], row.seekable[i]);
            seq.addFake(1, row.durations[i], row.seekable[i]);
        }
        mix.parseParams("");
        seq.parseParams("");
        EXPECT_EQ(mix.duration(), row.parallelDuration);
        EXPECT_EQ(mix.seekable(), row.parallelSeekable);
        EXPECT_EQ(seq.duration(), row.sequentialDuration);
        // The parallel table holds the streams of all inputs together, here one from each.
        EXPECT_EQ(mix.streamCount(), static_cast<int>(row.durations.size()));
    }
}

// A mix of two inputs with one stream each.
struct TwoInputMix : ::testing::Test {
    void SetUp() override {
        a = mix.addFake(1);
        b = mix.addFake(1);
        mix.parseParams("");
        // The stream pointers are those of the inner fakes, not the wrappers, so a test can set up
        // and inspect the fakes directly.
        sa = static_cast<FakeMediaStream*>(a->streamAt(0));
        sb = static_cast<FakeMediaStream*>(b->streamAt(0));
    }
    // Kept out of SetUp because the slowest-stream test also needs the state in which no stream is
    // used.
    void useBoth() {
        sa->setUsed(true);
        sb->setUsed(true);
    }
    TestProxy mix{true};
    FakeMediaInput *a = nullptr, *b = nullptr;
    FakeMediaStream *sa = nullptr, *sb = nullptr;
};

TEST_F(TwoInputMix, SlowestStreamPrefersTheLowerPositionAndKeepsItsLastChoice) {
    mix.findSlowestStream();
    EXPECT_EQ(mix.slowestStream(), -1); // nothing used yet
    useBoth();
    // Equal timestamps go to position 0.
    sa->addReady(100);
    sb->addReady(100);
    mix.findSlowestStream();
    EXPECT_EQ(mix.slowestStream(), 0);
    // Stream 0 now waits at 300 and stream 1 still at 100, so the choice moves to position 1.
    sa->takeOutput();
    sa->addReady(300);
    mix.findSlowestStream();
    EXPECT_EQ(mix.slowestStream(), 1);
    sa->takeOutput();
    sb->takeOutput();
    // INT64_MAX never counts as slower, so no stream wins this round and the earlier choice, 1,
    // stands. An ordinary tie would have gone back to 0.
    sa->addReady(INT64_MAX);
    sb->addReady(INT64_MAX);
    mix.findSlowestStream();
    EXPECT_EQ(mix.slowestStream(), 1);
}

TEST_F(TwoInputMix, ReadComesFromTheInputOfTheSlowestStream) {
    useBoth();
    // Stream b lags at 100 against 500, so the next packet has to come from its input, and the
    // other input must not be read at all.
    sa->addReady(500);
    sb->addReady(100);
    b->addPacket(0, 140);
    EXPECT_EQ(mix.pushPacket(), 0);
    EXPECT_EQ(sb->received(), std::vector<int64_t>{140});
    EXPECT_EQ(a->getPacketCalls(), 0);
}

TEST(InputProxy, ParallelReadBeforeAnyStreamQualifiesEndsTheInput) {
    mp::test::LogCapture log;
    TestProxy mix(true);
    mix.addFake(1);
    mix.parseParams("");
    AVPacket* pkt = av_packet_alloc();
    // The stream exists but is not marked as used, so no slowest one can be found and the read
    // ends the input.
    EXPECT_EQ(mix.getPacket(pkt), AVERROR_EOF);
    av_packet_free(&pkt);
    EXPECT_TRUE(log.contains("INPUT:BASE", "Why slowest st is NULL"));
    EXPECT_FALSE(mix.open("x", nullptr));
    EXPECT_TRUE(log.contains("INPUT:base", "should not go here when open"));
}

TEST(InputProxy, ParallelStsNamesStreamsAcrossInputs) {
    mp::test::LogCapture log;
    TestProxy mix(true);
    FakeMediaInput* a = mix.addFake(2);
    FakeMediaInput* b = mix.addFake(2);
    // Numbers run on across the inputs: 0 and 1 belong to a, 2 and 3 to b. So 3 is b's second
    // stream, 0 is a's first, and 9 lies past the end.
    mix.parseParams("sts:3:0:9");
    ASSERT_EQ(mix.streamCount(), 3);
    EXPECT_EQ(wrapperAt(mix, 0)->innerStream(), b->streamAt(1));
    EXPECT_EQ(wrapperAt(mix, 1)->innerStream(), a->streamAt(0));
    EXPECT_EQ(mix.streamAt(2), nullptr);
    // The log names the position in the list, 2, not the requested number 9.
    EXPECT_TRUE(log.contains("INPUT:BASE", "can not locate input for stream 2"));
}

TEST_F(TwoInputMix, AppTypeReachesEveryInnerInput) {
    // The type is passed on to both inputs, not just to the one selected as current.
    mix.setAppType(AV_APP_TYPE_PLAYBACK);
    EXPECT_EQ(a->appType(), AV_APP_TYPE_PLAYBACK);
    EXPECT_EQ(b->appType(), AV_APP_TYPE_PLAYBACK);
}

} // namespace
