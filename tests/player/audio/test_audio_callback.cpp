// The device callback called directly with a buffer: what it plays, when it plays silence,
// what the conversion makes of the frames and how the clock follows them.
#include "AudioTestKit.h"
#include "LogCapture.h"

#include <cmath>
#include <cstdlib>

using namespace mp::test;

namespace {

// Drives the audio render's device callback by hand, on the test's own thread, and checks the
// samples it writes. The usual path is open() for a stream on the fake device, push() to queue
// frames, then play() to run one callback and return its output. Switches on host_ are set between
// callbacks to steer pause, mute and seeks, while queue length, clocks and call counters show what
// else the render did.
constexpr uint64_t kStereo = AV_CH_LAYOUT_STEREO;

// A render on the fake device, opened for a stream of the given device-side format.
class CallbackTest : public ::testing::Test {
protected:
    void open(int channels = 2, uint64_t mask = kStereo, int rate = 44100) {
        stream_ = audioStream(channels, mask, rate);
        // A failed ASSERT leaves only this helper, so the calling test still runs on.
        ASSERT_TRUE(render_.openDevice(&stream_));
    }
    // One callback of samples sample frames, as 16-bit values.
    std::vector<int16_t> play(int samples) {
        const int channels = render_.deviceFormat().channels;
        // Prefilled with a value that is neither silence nor a level used here, so samples the
        // callback leaves unwritten fail the checks. The size counts 16-bit values: 1024 stereo
        // sample frames give 2048.
        std::vector<int16_t> out(static_cast<size_t>(samples * channels), 0x5555);
        MpAudioRender::deviceCallback(&render_, reinterpret_cast<Uint8*>(out.data()),
                                      static_cast<int>(out.size() * sizeof(int16_t)));
        return out;
    }
    void push(const FramePtr& frame) { ASSERT_TRUE(render_.pushFrame(frame.get())); }
    FramePtr s16(int samples, int64_t pts, int value) {
        return makeFrame(AV_SAMPLE_FMT_S16, 2, kStereo, 44100, samples, pts, value);
    }

    static bool allEqual(const std::vector<int16_t>& v, int value, size_t from = 0,
                         size_t to = SIZE_MAX) {
        to = std::min(to, v.size());
        for (size_t i = from; i < to; ++i)
            if (v[i] != value)
                return false;
        return true;
    }

    FakeRenderHost host_;
    std::shared_ptr<FakeDeviceScript> script_ = std::make_shared<FakeDeviceScript>();
    // Members are built in the order declared, so host_ and script_ must stay above the render
    // that takes them. The script is shared with the device, so tests can still reach it after the
    // device is handed over.
    MpAudioRender render_{host_, nullptr, std::make_unique<FakeAudioDevice>(script_)};
    avMediaInputStream stream_{};
};

TEST_F(CallbackTest, FramesInTheDeviceFormatArePlayedAsTheyAre) {
    open();
    push(s16(512, 0, 1000));
    push(s16(512, 11610, -2000));
    const std::vector<int16_t> out = play(1024);
    EXPECT_TRUE(allEqual(out, 1000, 0, 1024));
    EXPECT_TRUE(allEqual(out, -2000, 1024, 2048));
    EXPECT_EQ(render_.queuedFrames(), 0);
}

TEST_F(CallbackTest, PausedPlaysSilenceAndKeepsTheQueue) {
    open();
    push(s16(1024, 0, 1000));
    host_.paused = true;
    EXPECT_TRUE(allEqual(play(1024), 0));
    EXPECT_EQ(render_.queuedFrames(), 1);
    host_.paused = false;
    EXPECT_TRUE(allEqual(play(1024), 1000));
}

TEST_F(CallbackTest, PausedWithASeekWaitingStillTakesFramesButPlaysThemMuted) {
    open();
    push(s16(1024, 0, 1000));
    host_.paused = true;
    host_.seekPending = true;
    // The zeros come from the host, whose checkNeedMute() also answers true while paused; the
    // queue length is what shows that the frame was taken.
    EXPECT_TRUE(allEqual(play(1024), 0));
    EXPECT_EQ(render_.queuedFrames(), 0);
}

TEST_F(CallbackTest, MutingWhileSeekingSilencesTheChunkBeingPlayed) {
    open();
    push(s16(2048, 0, 1000));
    EXPECT_TRUE(allEqual(play(1024), 1000));
    // Muting wipes the whole unplayed rest of the chunk, not only the piece asked for. Of 2048
    // sample frames 1024 were heard, 512 fall under the mute, and the last 512 stay silent with
    // the mute off again.
    host_.mute = true;
    EXPECT_TRUE(allEqual(play(512), 0));
    host_.mute = false;
    EXPECT_TRUE(allEqual(play(512), 0)) << "the rest of a muted chunk stays silent";
}

TEST_F(CallbackTest, FramesLongBeforeTheSeekTargetAreDroppedUnplayed) {
    open();
    push(s16(1024, 0, 1));
    push(s16(1024, 500000, 2));
    push(s16(1024, 2000000, 3));
    // Times 0 and 0.5 s lie before 1.0 and are dropped, 2.0 s is kept. One callback passes over
    // both and still fills its whole buffer from the third frame, so a drop costs no silence.
    host_.dropBefore = 1.0;
    EXPECT_TRUE(allEqual(play(1024), 3));
    EXPECT_EQ(render_.queuedFrames(), 0);
}

// Regression: sound stored in 1 s chunks started a second late after a seek, at the
// chunk after the target.
TEST_F(CallbackTest, ASeekCutsTheFrameAcrossItsTargetThere) {
    open();
    host_.seekTarget = 2.5;
    // This frame covers 2.0 to 3.0 s. A cut at 2.5 s removes 22050 sample frames and leaves 22050,
    // which are 44100 values in stereo.
    push(s16(44100, 2000000, 5));
    push(s16(1024, 3000000, 6));
    const std::vector<int16_t> out = play(22050 + 1024);
    EXPECT_TRUE(allEqual(out, 5, 0, 22050 * 2)) << "half the frame, from the target";
    EXPECT_TRUE(allEqual(out, 6, 22050 * 2)) << "then the next frame";
}

TEST_F(CallbackTest, SoundWaitsAtTheTargetUntilThePicturesLandTheSeek) {
    open();
    host_.video = true;
    host_.seekTarget = 2.5;
    host_.picturesLand = true;
    render_.seekClock(2.5);
    push(s16(44100, 2000000, 5));
    EXPECT_TRUE(allEqual(play(1024), 0));
    EXPECT_DOUBLE_EQ(render_.audioClock(), 2.5) << "the clock reads the target meanwhile";
    EXPECT_EQ(render_.queuedFrames(), 1);
    host_.seekTarget = -1;
    EXPECT_TRUE(allEqual(play(1024), 5));
    EXPECT_NEAR(render_.audioClock(), 2.5, 0.05) << "then it runs from there";
}

TEST_F(CallbackTest, SoundAfterAGapWaitsForThePicturesClock) {
    open();
    host_.video = true;
    push(s16(1024, 0, 1));
    // The first frame ends at about 0.023 s, so nearly a second is missing before this one.
    push(s16(1024, 1000000, 2));
    EXPECT_TRUE(allEqual(play(1024), 1));
    EXPECT_TRUE(render_.clockRunning());
    EXPECT_TRUE(allEqual(play(1024), 0)) << "a second early: silence";
    EXPECT_FALSE(render_.clockRunning()) << "the pictures keep the time";
    host_.master = 0.99;
    EXPECT_TRUE(allEqual(play(1024), 2));
    EXPECT_TRUE(render_.clockRunning());
}

TEST_F(CallbackTest, AChunkTheSeekSyncRefusesIsNotPlayed) {
    open();
    push(s16(1024, 0, 1000));
    host_.seekSync = false;
    EXPECT_TRUE(allEqual(play(1024), 0));
    EXPECT_EQ(host_.seekSyncCalls, 1);
    EXPECT_EQ(render_.queuedFrames(), 0);
}

TEST_F(CallbackTest, AutoPausePlaysSilenceUntilPausedAndDropsNoFrame) {
    open();
    push(s16(1024, 0, 1000));
    push(s16(1024, 23220, 2000));
    host_.autoPauses = 1;
    EXPECT_TRUE(allEqual(play(1024), 0)) << "the first chunk is not played";
    // The fake answers true just once, so this second silence comes from the render remembering
    // that a pause is due.
    EXPECT_TRUE(allEqual(play(1024), 0)) << "nor anything while the pause is on its way";
    EXPECT_EQ(render_.queuedFrames(), 2);
    host_.paused = true;
    // This callback runs during the pause, so the render can see that the pause has come before it
    // is lifted.
    EXPECT_TRUE(allEqual(play(1024), 0));
    host_.paused = false;
    EXPECT_TRUE(allEqual(play(1024), 1000)) << "resumed, the first frame plays";
    EXPECT_TRUE(allEqual(play(1024), 2000));
}

TEST_F(CallbackTest, AutoPauseWithVideoDropsTheFrameTakenAndLetsThePictureDecide) {
    open();
    host_.video = true;
    push(s16(1024, 0, 1000));
    push(s16(1024, 23220, 2000));
    host_.autoPauses = 1;
    // The dropped frame costs 1024 bytes of silence, which are 256 sample frames or 512 values;
    // the other 1536 values come from the second frame.
    const std::vector<int16_t> out = play(1024);
    EXPECT_TRUE(allEqual(out, 0, 0, 512)) << "one silence chunk for the dropped frame";
    EXPECT_TRUE(allEqual(out, 2000, 512)) << "the next frame plays at once";
    EXPECT_EQ(render_.queuedFrames(), 0);
}

TEST_F(CallbackTest, AStaleFrameKeptForAutoPauseGoesWithASeekFlush) {
    open();
    push(s16(1024, 0, 1000));
    host_.autoPauses = 1;
    play(1024);
    // The callback above held the frame back for the pause, so the flush has to clear that kept
    // frame too, or 1000 would be heard after the seek.
    render_.flushQueue(false);
    EXPECT_EQ(render_.queuedFrames(), 0);
    host_.paused = true;
    play(1024);
    host_.paused = false;
    push(s16(1024, 3000000, 7));
    EXPECT_TRUE(allEqual(play(1024), 7));
}

TEST_F(CallbackTest, AnEmptyQueueWaitsOnceAndFillsTheRestWithSilence) {
    open();
    const int before = host_.abortQueries;
    // 64 silence chunks' worth of buffer.
    EXPECT_TRUE(allEqual(play(16384), 0));
    // The fake counts calls of is_abort_request(). A look for each silence chunk would make 64.
    EXPECT_EQ(host_.abortQueries - before, 1) << "one look at the queue per callback";
}

TEST_F(CallbackTest, EndOfStreamIsReportedOnceUntilTheMarksAreCleared) {
    open();
    push(s16(1024, 0, 1000));
    render_.setInputEnded(true);
    // The buffer is exactly as long as the frame, so this callback does not meet an empty queue;
    // the next one does and reports the end.
    EXPECT_TRUE(allEqual(play(1024), 1000));
    EXPECT_EQ(host_.eofCalls, 0) << "not before the queue has run empty";
    play(1024);
    play(1024);
    EXPECT_EQ(host_.eofCalls, 1);
    render_.clearEndMarks();
    // Clearing the marks also takes back the ended input, so an empty queue is no end again until
    // setInputEnded(true) is repeated.
    play(1024);
    EXPECT_EQ(host_.eofCalls, 1);
    render_.setInputEnded(true);
    play(1024);
    EXPECT_EQ(host_.eofCalls, 2);
}

TEST_F(CallbackTest, VolumeOfHalfHalvesTheSamples) {
    open();
    AVEditConf conf{};
    conf.enableEffectA = 1;
    conf.effectA.volume = 128;
    ASSERT_TRUE(render_.rebuildEditor(&conf));
    const int values[] = {1000, -3001, 12345};
    for (int i = 0; i < 3; ++i)
        push(s16(1024, i * 23220, values[i]));
    std::vector<int16_t> out;
    for (int i = 0; i < 3; ++i) {
        const std::vector<int16_t> part = play(1024);
        out.insert(out.end(), part.begin(), part.end());
    }
    for (size_t i = 0; i < 3; ++i) {
        // The middle of each frame, away from where one frame meets the next.
        for (size_t k = i * 2048u + 200; k < i * 2048u + 1800; ++k)
            ASSERT_NEAR(out[k], values[i] / 2.0, 1.0) << "frame " << i << " sample " << k;
    }
}

TEST_F(CallbackTest, ARebuiltEditorWithoutTheVolumeSwitchPlaysUnchanged) {
    open();
    AVEditConf conf{};
    conf.enableEffectA = 1;
    conf.effectA.volume = 64;
    ASSERT_TRUE(render_.rebuildEditor(&conf));
    // The volume of 64 stays in conf and only the switch goes off, so an unchanged level shows
    // that the switch decides and that the second editor replaced the first.
    conf.enableEffectA = 0;
    ASSERT_TRUE(render_.rebuildEditor(&conf));
    push(s16(1024, 0, 1000));
    const std::vector<int16_t> out = play(1024);
    EXPECT_TRUE(allEqual(out, 1000, 100, 1900));
}

TEST_F(CallbackTest, RebuildingWithoutSettingsOrDeviceFails) {
    EXPECT_FALSE(render_.rebuildEditor(nullptr));
    AVEditConf conf{};
    EXPECT_FALSE(render_.rebuildEditor(&conf)) << "no stream before the device opens";
}

// Sample frames of one value in a row, from the first sample frame that holds it.
int runOf(const std::vector<int16_t>& v, int channels, int value, int tolerance) {
    int run = 0, best = 0;
    for (size_t i = 0; i + channels <= v.size(); i += channels) {
        bool in = true;
        for (int c = 0; c < channels; ++c)
            in = in && std::abs(v[i + c] - value) <= tolerance;
        // One channel out of tolerance ends the run, and the longest run counts. Stereo values 5 5
        // 5 5 0 0 5 5 hold runs of 2 and 1, so the result is 2.
        run = in ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// A source format with the name its test gets. A mask of 0 makes makeFrame() leave the channel
// order unspecified.
struct ConversionRow {
    const char* name;
    AVSampleFormat fmt;
    int channels;
    uint64_t mask;
    int rate;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// ConversionRow.
void PrintTo(const ConversionRow& row, std::ostream* os) {
    *os << row.name;
}

class Conversion : public CallbackTest, public ::testing::WithParamInterface<ConversionRow> {};

// Ten frames of a constant go through the resampler into stereo 44.1 kHz: the level stays
// and the length is the frames' duration at the device rate, less the resampler's delay.
TEST_P(Conversion, KeepsTheLevelAndTheDuration) {
    const ConversionRow& row = GetParam();
    open();
    const int frames = 10, samples = 1024, value = 4000;
    // The cast comes first to keep the product in 64 bits: 9 * 1024 * 1000000 would overflow a
    // 32-bit int.
    for (int i = 0; i < frames; ++i)
        push(makeFrame(row.fmt, row.channels, row.mask, row.rate, samples,
                       int64_t(i) * samples * 1000000 / row.rate, value));
    // One second is longer than any row needs. The longest, 10240 sample frames at 22050 Hz,
    // becomes 20480, so the queue runs empty and silence follows.
    const std::vector<int16_t> out = play(44100);
    const double expected = double(frames) * samples * 44100 / row.rate;
    // Downmixing more channels into two may scale the level; only the length matters then.
    const int level = row.channels == 2 ? value : -1;
    if (level > 0) {
        const int run = runOf(out, 2, value, 2);
        EXPECT_NEAR(run, expected, 64);
    }
    int nonSilent = 0;
    for (size_t i = 0; i < out.size(); i += 2)
        nonSilent += out[i] != 0;
    EXPECT_NEAR(nonSilent, expected, 64);
    // The stored clock is the end of the last frame taken. Timestamps are cut to whole
    // microseconds, for example 208979.59 to 208979 at 44100 Hz, hence the tolerance.
    EXPECT_NEAR(render_.storedClock(), double(frames) * samples / row.rate, 2e-6);
    EXPECT_EQ(render_.queuedFrames(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Conversion,
    ::testing::Values(
        ConversionRow{"FloatPlanar48kFiveOne", AV_SAMPLE_FMT_FLTP, 6, AV_CH_LAYOUT_5POINT1, 48000},
        ConversionRow{"S16Mono22k", AV_SAMPLE_FMT_S16, 1, AV_CH_LAYOUT_MONO, 22050},
        ConversionRow{"FloatStereo48k", AV_SAMPLE_FMT_FLT, 2, kStereo, 48000},
        ConversionRow{"S16PlanarStereo44k", AV_SAMPLE_FMT_S16P, 2, kStereo, 44100},
        ConversionRow{"UnknownStereoLayoutTakesTheDefault", AV_SAMPLE_FMT_S16, 2, 0, 44100}),
    [](const ::testing::TestParamInfo<ConversionRow>& info) {
        return std::string(info.param.name);
    });

TEST_F(CallbackTest, FramesChangingFormatMidStreamKeepPlaying) {
    open();
    push(s16(441, 0, 1000));
    // The times join up: 441 sample frames at 44100 Hz last 10 ms and 4800 at 48000 Hz last 100
    // ms. At the device rate this frame becomes about 4410 sample frames, so a run above 4000
    // leaves room for the resampler's edges.
    push(makeFrame(AV_SAMPLE_FMT_FLTP, 2, kStereo, 48000, 4800, 10000, 2000));
    push(s16(4410, 110000, 3000));
    const std::vector<int16_t> out = play(44100);
    EXPECT_TRUE(allEqual(out, 1000, 0, 882));
    EXPECT_GT(runOf(out, 2, 2000, 2), 4000);
    EXPECT_GT(runOf(out, 2, 3000, 2), 4000);
    EXPECT_NEAR(render_.storedClock(), 0.11 + 0.1, 1e-6);
}

TEST_F(CallbackTest, ALayoutNoConverterCanMapGivesTheConverterMessageAndSilence) {
    open();
    LogCapture log;
    push(makeFrame(AV_SAMPLE_FMT_S16, 9, 0, 44100, 1024, 0, 100));
    push(s16(1024, 23220, 500));
    const std::vector<int16_t> out = play(2048);
    EXPECT_TRUE(log.contains("MPPLAYER", "Cannot create sample rate converter for conversion of "
                                         "44100 Hz s16 9 channels to 44100 Hz s16 2 channels!"));
    EXPECT_TRUE(allEqual(out, 0, 0, 512)) << "one silence chunk in its place";
    EXPECT_GT(runOf(out, 2, 500, 0), 1000) << "the next frame plays";
}

TEST_F(CallbackTest, FramesWithoutTimestampAdvanceTheClockByTheirLength) {
    open();
    push(s16(4410, 1000000, 1));
    push(s16(4410, AV_NOPTS_VALUE, 2));
    play(8820);
    // The first frame ends at 1.1 s; the second has no time of its own and adds its 0.1 s.
    EXPECT_NEAR(render_.storedClock(), 1.2, 1e-9);
}

TEST_F(CallbackTest, TheClockLagsByTheDeviceBuffersAndAPauseHoldsItAndTheChunk) {
    open();
    push(s16(2048, 2000000, 1));
    play(1024);
    const double bytesPerSecond = 44100.0 * 4;
    const double deviceBuffer = 1024 * 4;
    const double unread = 1024 * 4;
    const double clock = 2.0 + 2048 / 44100.0;
    EXPECT_NEAR(render_.storedClock(), clock, 1e-9);
    // The wall clock runs on from the callback, a few microseconds here.
    const double played = clock - (2 * deviceBuffer + unread) / bytesPerSecond;
    // The stored clock reads about 2.046 s. The 12288 bytes not yet heard last about 0.070 s, so
    // the audible position is about 1.977 s, still before the frame's own start.
    EXPECT_NEAR(render_.audioClock(), played, 0.005);
    // A pause stops it there; the callbacks while paused move neither it nor the chunk.
    render_.pauseClock(true);
    host_.paused = true;
    const double held = render_.audioClock();
    EXPECT_NEAR(held, played, 0.005);
    EXPECT_TRUE(allEqual(play(1024), 0));
    // Compared exactly, since a held clock must not follow the wall clock even by microseconds.
    EXPECT_EQ(render_.audioClock(), held);
    render_.pauseClock(false);
    host_.paused = false;
    EXPECT_NEAR(render_.audioClock(), held, 0.005);
    EXPECT_TRUE(allEqual(play(1024), 1)) << "the rest of the chunk plays on resume";
}

TEST_F(CallbackTest, TheClockBeforeTheFirstCallbackIsZero) {
    open();
    EXPECT_EQ(render_.audioClock(), 0.0);
}

TEST_F(CallbackTest, ACallbackWithoutRenderOrDevicePlaysSilence) {
    // Filled with 7, so the zeros can only come from the callback. The 256 values are the 512
    // bytes passed as its length.
    std::vector<int16_t> out(256, 7);
    MpAudioRender::deviceCallback(nullptr, reinterpret_cast<Uint8*>(out.data()), 512);
    EXPECT_TRUE(allEqual(out, 0));
    out.assign(256, 7);
    MpAudioRender::deviceCallback(&render_, reinterpret_cast<Uint8*>(out.data()), 512);
    EXPECT_TRUE(allEqual(out, 0));
}

TEST_F(CallbackTest, AnAbortRequestStopsTakingFrames) {
    open();
    push(s16(1024, 0, 1000));
    host_.abort = true;
    EXPECT_TRUE(allEqual(play(1024), 0));
    EXPECT_EQ(render_.queuedFrames(), 1);
    // True does not prove that a frame will play: during an abort it is accepted but not queued.
    EXPECT_TRUE(render_.pushFrame(s16(16, 0, 1).get()));
    EXPECT_EQ(render_.queuedFrames(), 1) << "nothing is queued once the preview aborts";
}

TEST_F(CallbackTest, AFullQueueRefusesTheFrameAfterItsWait) {
    open();
    FramePtr frame = s16(64, 0, 1);
    for (int i = 0; i < MpAudioRender::kCapacity; ++i)
        ASSERT_TRUE(render_.pushFrame(frame.get()));
    EXPECT_FALSE(render_.pushFrame(frame.get()));
    EXPECT_EQ(render_.queuedFrames(), MpAudioRender::kCapacity);
    play(64);
    EXPECT_TRUE(render_.pushFrame(frame.get()));
    EXPECT_EQ(render_.queuedFrames(), MpAudioRender::kCapacity);
}

TEST_F(CallbackTest, AFrameKeptForAutoPauseCountsAgainstTheCapacity) {
    open();
    FramePtr frame = s16(64, 0, 1);
    for (int i = 0; i < MpAudioRender::kCapacity; ++i)
        ASSERT_TRUE(render_.pushFrame(frame.get()));
    host_.autoPauses = 1;
    play(64);
    // With the frame kept for the pause, accepting this one would bring the total to kCapacity +
    // 1.
    EXPECT_FALSE(render_.pushFrame(frame.get()));
    EXPECT_EQ(render_.queuedFrames(), MpAudioRender::kCapacity);
}

TEST_F(CallbackTest, AFrameHandedOverIsKeptAsItIsAndOnlyOnceAccepted) {
    open();
    FramePtr frame = s16(64, 0, 1000);
    // The extra reference keeps the buffer's count readable after the hand-over. The frame and the
    // probe make 2; a new reference taken by the render would make 3.
    AVBufferRef* probe = av_buffer_ref(frame->buf[0]);
    ASSERT_TRUE(render_.pushOwnedFrame(frame));
    EXPECT_EQ(frame, nullptr) << "an accepted frame is the render's";
    EXPECT_EQ(av_buffer_get_ref_count(probe), 2) << "its samples were not referenced again";
    av_buffer_unref(&probe);
    for (int i = 1; i < MpAudioRender::kCapacity; ++i)
        push(s16(64, 0, 1000));
    FramePtr refused = s16(64, 0, 1000);
    EXPECT_FALSE(render_.pushOwnedFrame(refused));
    EXPECT_NE(refused, nullptr) << "a refused frame stays with the caller to offer again";
    EXPECT_TRUE(allEqual(play(64), 1000));
}

} // namespace
