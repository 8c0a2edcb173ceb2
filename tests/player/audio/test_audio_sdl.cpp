// The render on real SDL drivers: the dummy driver's thread drains the queue and drives
// the clock; the disk driver writes what a generated tone sounded like into a file.
#include "AudioTestKit.h"
#include "LogCapture.h"
#include "TestMedia.h"

#include "avMediaInput.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace mp::test;

namespace {

using std::chrono::milliseconds;
constexpr uint64_t kStereo = AV_CH_LAYOUT_STEREO;

// SDL's audio subsystem on the driver named, for one test.
class SdlAudio : public ::testing::Test {
protected:
    // SDL picks its driver when the subsystem is initialised, so the variable must be set first.
    // started_ is set only after success, so TearDown gives back just what was taken.
    void start(const char* driver) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        started_ = true;
    }
    // The render goes first, so that its device is closed while SDL's audio is still running. The
    // driver is then put back to dummy for the tests that follow in this process.
    void TearDown() override {
        render_.reset();
        if (started_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void makeRender() {
        render_ = std::make_unique<MpAudioRender>(host_, nullptr, createSdlAudioDevice());
    }
    // Pushes frames of 1024 samples from ptsMicros on, retrying while the queue is full.
    void pushRun(int count, int64_t fromMicros, int value) {
        // Each time is worked out from the index rather than by adding a rounded length, so
        // rounding does not pile up: frame 1 lies 23219 microseconds after the first. The product
        // passes 32 bits from frame 3 on, hence int64_t.
        for (int i = 0; i < count; ++i) {
            FramePtr f = makeFrame(AV_SAMPLE_FMT_S16, 2, kStereo, 44100, 1024,
                                   fromMicros + int64_t(i) * 1024 * 1000000 / 44100, value);
            // A push can fail because the queue is full; the frame stays owned here and is offered
            // again until the device has made room.
            ASSERT_TRUE(waitFor([&] { return render_->pushFrame(f.get()); }, milliseconds(5000)));
        }
    }

    // Declared before render_, so it is destroyed after the render that refers to it.
    FakeRenderHost host_;
    std::unique_ptr<MpAudioRender> render_;
    avMediaInputStream stream_ = audioStream(2, kStereo, 44100);
    bool started_ = false;
};

TEST_F(SdlAudio, TheDummyDeviceOpensAsAskedAndIsClosedByTheRender) {
    start("dummy");
    makeRender();
    ASSERT_TRUE(render_->openDevice(&stream_));
    EXPECT_EQ(render_->deviceFormat().channels, 2);
    EXPECT_EQ(render_->deviceFormat().sampleRate, 44100);
    render_->closeDevice();
    EXPECT_FALSE(render_->isDeviceOpen());
}

// Regression: opened on a thread of its own before SDL ran, the device left SDL's
// per-thread error block behind (the leak checker saw it at exit).
TEST_F(SdlAudio, OpeningBeforeSdlStartsFailsOnAnyThreadAndLeavesNothingBehind) {
    makeRender();
    LogCapture log;
    // Starts as true, so that false proves openDevice ran and failed. The join below makes reading
    // it from this thread free of a race.
    bool opened = true;
    std::thread dispatcher([&] { opened = render_->openDevice(&stream_); });
    dispatcher.join();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(log.contains("MPPLAYER", "SDL_OpenAudio (2 channels): Audio subsystem is not "
                                         "initialized"));
    EXPECT_TRUE(log.contains("MPPLAYER", "No more channel combinations to try"));
}

TEST_F(SdlAudio, TheDeviceThreadDrainsTheQueueAndTheClockFollowsTheFrames) {
    start("dummy");
    makeRender();
    ASSERT_TRUE(render_->openDevice(&stream_));
    // Twenty frames of 1024 samples last 0.46 s and cover 5.0 to 5.46, so waiting for 5.2 stops
    // about halfway with sound left to play.
    pushRun(20, 5000000, 1000);
    ASSERT_TRUE(waitFor([&] { return render_->storedClock() > 5.2; }, milliseconds(5000)));
    // The played position trails the produced one by about the device's buffers and a
    // frame, and runs ahead of it by no more than a late callback (a loaded machine).
    for (int i = 0; i < 20; ++i) {
        // The played position is read first. If a callback moves the produced one on between the
        // two reads, the upper bound still holds.
        const double played = render_->audioClock();
        const double produced = render_->storedClock();
        EXPECT_LE(played, produced + 0.1);
        EXPECT_GE(played, produced - 0.3);
        EXPECT_GT(played, 4.9);
        std::this_thread::sleep_for(milliseconds(5));
    }
    ASSERT_TRUE(waitFor([&] { return render_->queuedFrames() == 0; }, milliseconds(5000)));
    render_->closeDevice();
}

TEST_F(SdlAudio, PausedTheClockStandsStillAndTheQueueStaysFull) {
    start("dummy");
    makeRender();
    // Set before the device opens, so that no callback can take a frame before the pause applies.
    host_.paused = true;
    ASSERT_TRUE(render_->openDevice(&stream_));
    pushRun(MpAudioRender::kCapacity, 0, 1000);
    FramePtr extra = makeFrame(AV_SAMPLE_FMT_S16, 2, kStereo, 44100, 1024, 0, 1);
    EXPECT_FALSE(render_->pushFrame(extra.get())) << "a full queue refuses after its wait";
    // Uses the host's count of mute queries as a sign that the device thread is still calling,
    // paused or not. This shows that the clock stands still while callbacks run, not because they
    // have stopped.
    const auto callbacksFromNow = [&](int more) {
        const int from = host_.muteQueries;
        return waitFor([&] { return host_.muteQueries > from + more; }, milliseconds(5000));
    };
    ASSERT_TRUE(callbacksFromNow(20));
    EXPECT_EQ(render_->queuedFrames(), MpAudioRender::kCapacity);
    EXPECT_EQ(render_->storedClock(), 0.0);
    // The played position trails the stored one, so before the first sound it may lie below zero.
    EXPECT_LE(render_->audioClock(), 0.0);

    host_.paused = false;
    ASSERT_TRUE(waitFor([&] { return render_->pushFrame(extra.get()); }, milliseconds(5000)));
    ASSERT_TRUE(waitFor([&] { return render_->storedClock() > 0.5; }, milliseconds(5000)));
    host_.paused = true;
    // Lets a callback that had begun before the pause finish; without this wait the values read
    // next could still change.
    ASSERT_TRUE(callbacksFromNow(20));
    const double heldAt = render_->audioClock();
    const double stored = render_->storedClock();
    ASSERT_TRUE(callbacksFromNow(20));
    EXPECT_EQ(render_->audioClock(), heldAt);
    EXPECT_EQ(render_->storedClock(), stored);
    // What was produced last is still in the device's buffers, so the held position lies behind
    // the stored one.
    EXPECT_LT(heldAt, stored);
    render_->closeDevice();
}

TEST_F(SdlAudio, EndOfTheAudioIsReportedExactlyOnce) {
    start("dummy");
    makeRender();
    ASSERT_TRUE(render_->openDevice(&stream_));
    pushRun(5, 0, 1000);
    render_->setInputEnded(true);
    ASSERT_TRUE(waitFor([&] { return host_.eofCalls > 0; }, milliseconds(5000)));
    // Many more callbacks after the end.
    const int queries = host_.abortQueries;
    // One report is already in by now. Waiting for more than 20 further abort queries gives a
    // second one time to show up before the count is checked.
    ASSERT_TRUE(waitFor([&] { return host_.abortQueries > queries + 20; }, milliseconds(5000)));
    EXPECT_EQ(host_.eofCalls, 1);
    render_->closeDevice();
}

TEST_F(SdlAudio, ClosingWakesAProducerWaitingOnAFullQueue) {
    start("dummy");
    makeRender();
    // Paused, the device takes nothing, so the queue stays full and only closing can release the
    // producer.
    host_.paused = true;
    ASSERT_TRUE(render_->openDevice(&stream_));
    pushRun(MpAudioRender::kCapacity, 0, 1000);
    std::atomic<int> pushed{0};
    std::thread producer([&] {
        FramePtr f = makeFrame(AV_SAMPLE_FMT_S16, 2, kStereo, 44100, 1024, 0, 1);
        // Loops until a push is accepted. The close may come before or during the wait, and the
        // loop must end either way, or the join below would hang. The unchanged queue length shows
        // that this last frame was not queued.
        while (!render_->pushFrame(f.get())) {
        }
        ++pushed;
    });
    render_->closeDevice();
    producer.join();
    EXPECT_EQ(pushed, 1);
    EXPECT_EQ(render_->queuedFrames(), MpAudioRender::kCapacity);
}

// Reads the 16-bit samples of a raw file, or of a WAV file's data chunk.
std::vector<int16_t> readSamples(const std::string& path, bool wav) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t from = 0, size = bytes.size();
    if (wav) {
        const std::string text(bytes.begin(), bytes.end());
        // After the four letters come a four-byte length and then the samples, so these begin 8
        // bytes further on. A file without the chunk, or one cut off inside its header, gives an
        // empty result.
        const size_t data = text.find("data");
        if (data == std::string::npos || data + 8 > bytes.size())
            return {};
        uint32_t chunk = 0;
        // Copied instead of read through a cast pointer, because the length need not lie on an
        // aligned address.
        std::memcpy(&chunk, bytes.data() + data + 4, 4);
        from = data + 8;
        // A length larger than the rest of the file is cut down to what is there.
        size = std::min<size_t>(chunk, bytes.size() - from);
    }
    // Rounds down, so an odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<int16_t> samples(size / 2);
    std::memcpy(samples.data(), bytes.data() + from, samples.size() * 2);
    return samples;
}

struct Level {
    // With nothing but silence first stays above last. The loop over the energy then does nothing,
    // rms stays 0, and the test's check that first is less than last fails.
    size_t first = SIZE_MAX, last = 0; // non-silent samples
    int peak = 0;
    double rms = 0;
};

// For 0, 3, 0, -4, 0 first is 1, last is 3 and peak is 4. The energy of 25 is spread over the
// three samples from first to last, zeros between them included, so rms is about 2.89.
Level levelOf(const std::vector<int16_t>& samples) {
    Level l;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] == 0)
            continue;
        l.first = std::min(l.first, i);
        l.last = i;
        l.peak = std::max(l.peak, std::abs(int(samples[i])));
    }
    double energy = 0;
    for (size_t i = l.first; i <= l.last && i < samples.size(); ++i)
        energy += double(samples[i]) * samples[i];
    if (l.first <= l.last)
        l.rms = std::sqrt(energy / double(l.last - l.first + 1));
    return l;
}

TEST_F(SdlAudio, AGeneratedToneThroughTheDiskDriverKeepsItsLengthAndLevel) {
    const char* tmp = std::getenv("MP_TEST_TMP");
    const std::string out = std::string(tmp ? tmp : ".") + "/tone.raw";
    // The disk driver looks this name up when a device is opened, so it has to be set before
    // openDevice.
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    start("disk");
    makeRender();

    avMediainputfile* file = avMedia_ParseInputFileSimple(mediaPath("audio.wav").c_str());
    ASSERT_NE(file, nullptr);
    avMediaInputStream* audio = nullptr;
    for (int i = 0; i < file->streamCount; ++i)
        if (file->streams[i]->mediaType == AVMEDIA_TYPE_AUDIO)
            audio = file->streams[i];
    ASSERT_NE(audio, nullptr);
    avMedia_SetDiscardFlag(audio, 1);
    ASSERT_EQ(avMedia_StartInputFileEx(file, AV_APP_TYPE_PLAYBACK), 0);
    ASSERT_TRUE(render_->openDevice(audio));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        avMediaInputPacket pkt{};
        const int ret = avMedia_GetInputPkt(file, &pkt);
        // Not ready yet, so the input is asked again. Any other negative value ends the loop, the
        // end of the file among them.
        if (ret == AVERROR(EAGAIN)) {
            std::this_thread::yield();
            continue;
        }
        if (ret < 0)
            break;
        if (pkt.kind == AVMI_PACKET_FRAME && pkt.streamIndex == audio->index)
            while (!render_->pushFrame(pkt.payload.frame)) {
                // Checked inside the retry as well; otherwise a device that stopped draining would
                // keep the test here for good.
                ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            }
        // Packets of other streams are released too. For the sound this comes after the push,
        // since the frame belongs to the packet.
        avMedia_ReleaseInputPkt(file, &pkt);
    }
    render_->setInputEnded(true);
    ASSERT_TRUE(waitFor([&] { return host_.eofCalls == 1; }, milliseconds(15000)));
    // Closed before the output is read below, so that the driver has finished writing the file.
    render_->closeDevice();
    avMedia_CloseInputFile(file);

    // The tone lies between the silence before the first and after the last frame; it
    // must sound as long and as loud as the file holds it.
    const Level played = levelOf(readSamples(out, false));
    const Level source = levelOf(readSamples(mediaPath("audio.wav"), true));
    ASSERT_LT(played.first, played.last);
    ASSERT_LT(source.first, source.last);
    // The samples of both channels are interleaved, so the count is halved before dividing by the
    // rate: two seconds are 176400 samples, and the tolerance of 0.03 s is 2646.
    EXPECT_NEAR(double(played.last - played.first + 1) / 2 / 44100, 2.0, 0.03);
    // An exact match of the peak leaves no room for a change of gain on the way.
    EXPECT_EQ(played.peak, source.peak);
    EXPECT_NEAR(played.rms, source.rms, source.rms * 0.01);
    // Makes sure the source really holds a tone; two nearly silent files would agree as well.
    EXPECT_GT(source.peak, 1000);
}

} // namespace
