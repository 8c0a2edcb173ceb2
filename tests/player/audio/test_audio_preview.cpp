// A preview of a generated file with sound and pictures: the real audio render on SDL's
// dummy driver under the real controller, a video output that shows what is due by the
// master clock. Audio is the master, and the pictures shown keep to it.
#include "AudioTestKit.h"
#include "IPlayController.h"
#include "MpPlayer.h"
#include "MpPlayerRecords.h"
#include "TestMedia.h"
#include "avMediaInput.h"
#include "control/MpPlayCtrlThread.h"

#include <QCoreApplication>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>

using namespace mp::test;

namespace {

using std::chrono::milliseconds;

// Shows, at each refresh tick, the newest queued picture that is due by the master clock,
// and notes how far the audio clock was from it.
class DueVideoOutput : public IVideoOutput {
public:
    // The host is kept by reference and used on each tick, so it has to outlive this output.
    explicit DueVideoOutput(IRenderHost& host) : host_(host) {}

    // Both values are in seconds; the test compares them once playing is over.
    struct Shown {
        double pts;
        double audioClock;
    };

    bool openStreams(avMediaInputStream*, avMediaInputStream*) override { return true; }
    // Keeps only the timestamp, turned from microseconds into seconds, so the frame stays with the
    // caller. With 16 pictures waiting it returns false and stores nothing, so the caller can
    // offer the picture again. A picture without a timestamp counts as 0 and is due at once.
    bool onVideoFrame(const AVFrame* frame) override {
        std::lock_guard<std::mutex> lock(lock_);
        if (queue_.size() >= 16)
            return false;
        queue_.push_back(frame->pts == AV_NOPTS_VALUE ? 0.0 : frame->pts * 0.000001);
        return true;
    }
    bool enqueueSubtitle(AVSubtitle*) override { return false; }
    void flushForSeek() override {
        std::lock_guard<std::mutex> lock(lock_);
        queue_.clear();
    }
    void refreshTick() override {
        // The host is asked before the lock is taken and told of the end after it is released, so
        // no call into the host is made while lock_ is held.
        const double master = host_.get_master_clock();
        bool report = false;
        {
            std::lock_guard<std::mutex> lock(lock_);
            bool any = false;
            double pts = 0;
            // Takes out every picture that is due but keeps only the last. With the master at 1.10
            // and 1.00, 1.04, 1.08 and 1.12 queued, 1.08 is shown, the two before it are skipped
            // and 1.12 stays.
            while (!queue_.empty() && queue_.front() <= master) {
                pts = queue_.front();
                queue_.pop_front();
                any = true;
            }
            if (any) {
                shownClock_ = pts;
                // Null until the test has connected the audio output; until then the master clock
                // read above is noted in its place.
                IAudioOutput* a = audio.load();
                shown_.push_back({pts, a ? a->audioClock() : master});
            }
            // The end is reported when the input has ended and the last queued picture is gone.
            // endReported_ keeps later ticks from reporting it again, until clearEndMarks resets
            // both marks.
            report = inputEnded_ && queue_.empty() && !endReported_;
            endReported_ = endReported_ || report;
        }
        if (report)
            host_.procStreamEOFReached(false);
    }
    double videoClock() const override { return shownClock_; }
    double storedClock() const override { return shownClock_; }
    void togglePauseClock() override {}
    bool rebuildEditor(const AVEditConf&) override { return true; }
    void releaseEditors() override {}
    void setOriginalViewSize(int, int) override {}
    void setRenderViewSize(int, int) override {}
    void setSnapshotBits(int) override {}
    void setInputEnded(bool ended) override {
        std::lock_guard<std::mutex> lock(lock_);
        inputEnded_ = ended;
    }
    void clearEndMarks() override {
        std::lock_guard<std::mutex> lock(lock_);
        inputEnded_ = endReported_ = false;
    }
    bool addWidget(IVideoSink*) override { return true; }
    bool removeWidget(IVideoSink*) override { return true; }
    void abortWait() override {}
    void closeOutputs() override {}

    // Returns a copy made under the lock, so the caller can walk it while ticks go on adding
    // pictures.
    std::vector<Shown> shown() const {
        std::lock_guard<std::mutex> lock(lock_);
        return shown_;
    }

    // Not owned. The test sets it after startPreview has returned, when ticks may already be
    // running, which is why it is atomic.
    std::atomic<IAudioOutput*> audio{nullptr};

private:
    IRenderHost& host_;
    mutable std::mutex lock_;
    std::deque<double> queue_;
    std::vector<Shown> shown_;
    // Atomic so that the two clock getters can read it without taking lock_.
    std::atomic<double> shownClock_{0};
    bool inputEnded_ = false;
    bool endReported_ = false;
};

// Qt allows one application object per process and keeps referring to argc and argv, so these are
// static. The object is never deleted, and later tests in the same process find it through
// instance().
void ensureApp() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "player_audio_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

TEST(AudioWithVideo, PicturesKeepToTheAudioClockAndAudioIsTheMaster) {
    ensureApp();
    // Paired with SDL_QuitSubSystem below, which comes after closePreview so that the render is
    // gone before its audio subsystem is.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    avMediainputfile* input = avMedia_ParseInputFileSimple(mediaPath("av_12s.mp4").c_str());
    ASSERT_NE(input, nullptr);

    // The factories hand the outputs over as unique_ptr and leave the test with bare pointers,
    // which must not be used once the preview is closed.
    std::atomic<DueVideoOutput*> video{nullptr};
    std::atomic<IAudioOutput*> audio{nullptr};
    MpPlayController::Options options;
    options.video = [&](IRenderHost& host, QObject*) {
        auto v = std::make_unique<DueVideoOutput>(host);
        video = v.get();
        return std::unique_ptr<IVideoOutput>(std::move(v));
    };
    options.audio = [&](IRenderHost& host, QObject* parent) {
        auto a = createAudioRender(host, parent);
        audio = a.get();
        return a;
    };
    AVPreviewContext ctx{};
    ctx.flags = kPreviewPlayVideo | kPreviewPlayAudio;
    ctx.videoIndex = ctx.audioIndex = ctx.subtitleIndex = kPreviewFirstStream;
    ctx.effectA.volume = 256;
    MpPlayController* controller = MpPlayCtrlThread::startPreview(input, &ctx, options);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(video.load(), nullptr);
    ASSERT_NE(audio.load(), nullptr);
    video.load()->audio = audio.load();

    controller->start(false, true);
    EXPECT_EQ(controller->syncType(), 0);
    // Ten seconds of playing, from half a second in.
    EXPECT_TRUE(waitFor([&] { return audio.load()->audioClock() > 10.5; }, milliseconds(60000)));
    // The two clocks are read one after the other while sound is playing, so the 5 ms allow for
    // the time between the reads.
    const double master = controller->get_master_clock();
    const double clock = audio.load()->audioClock();
    EXPECT_NEAR(master, clock, 0.005) << "the master clock is the audio clock";

    // Copied before closePreview, because the output that holds the list goes away with the
    // preview.
    const std::vector<DueVideoOutput::Shown> shown = video.load()->shown();
    IPlayController* c = controller;
    ASSERT_TRUE(MpPlayCtrlThread::closePreview(&c));
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    size_t measured = 0;
    double worst = 0;
    for (const DueVideoOutput::Shown& s : shown) {
        // Looks only at the ten seconds from 0.5 to 10.5, which leaves the start of playing out of
        // the measurement.
        if (s.pts < 0.5 || s.pts > 10.5)
            continue;
        ++measured;
        worst = std::max(worst, std::abs(s.audioClock - s.pts));
    }
    // Ten seconds at 25 pictures a second make 250. The bound of 200 leaves room for pictures
    // skipped because several fell due in one tick.
    EXPECT_GT(measured, 200u) << "about 25 pictures a second over ten seconds";
    // 40 ms is the length of one picture at 25 a second.
    EXPECT_LT(worst, 0.040);
}

// The states a preview reports, in order.
class StateLog : public IPlayEventListener {
public:
    // The lock is released before the waiter is woken, so the waiter does not run straight into a
    // held mutex.
    void onStateChanged(int state) override {
        {
            std::lock_guard<std::mutex> lock(lock_);
            states_.push_back(state);
        }
        changed_.notify_all();
    }
    void onSnapshot(const unsigned char*, int, int, int, int, double) override {}
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char*, int, int, int, double) override {}
    void onSeekDone(void*) override {}

    std::vector<int> states() const {
        std::lock_guard<std::mutex> lock(lock_);
        return states_;
    }
    // Waits until the states hold this run in order, anywhere after the start.
    bool waitForRun(const std::vector<int>& run, milliseconds limit) {
        // The run has to be contiguous: another state between two of its members breaks the match.
        // States logged before the call count too, so a change that came early is not missed.
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, limit, [&] {
            return std::search(states_.begin(), states_.end(), run.begin(), run.end()) !=
                   states_.end();
        });
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<int> states_;
};

TEST(AudioOnlyPreview, AutoPausesBeforeItsFirstSoundThenPlaysToTheEndAndStopsOnce) {
    ensureApp();
    ASSERT_TRUE(MpPlayer::init());
    {
        // The inner scope destroys the player before MpPlayer::uninit runs.
        MpPlayer player(nullptr);
        AVPreviewContext ctx{};
        ctx.flags = kPreviewPlayAudio;
        ctx.videoIndex = ctx.audioIndex = ctx.subtitleIndex = kPreviewFirstStream;
        ctx.effectA.volume = 256;
        IPlayController* c =
            player.playFnInput(QString::fromStdString("player -i " + mediaPath("audio.wav")), &ctx);
        ASSERT_NE(c, nullptr);
        StateLog log;
        // Set before start so that the first states are logged. The log lives until after
        // closePlayer, so the controller does not outlast its listener.
        c->setEventListener(&log, false);
        ASSERT_TRUE(c->start(true, true));
        EXPECT_TRUE(
            log.waitForRun({PLAY_STATE_AUTO_PAUSE, PLAY_STATE_PAUSED}, milliseconds(10000)));
        EXPECT_LT(c->getProgress(), 0.1) << "paused before its first sound";
        c->pause(false, true);
        EXPECT_TRUE(log.waitForRun({PLAY_STATE_STOPPED}, milliseconds(15000)))
            << "the end of the sound stops the preview";
        const std::vector<int> states = log.states();
        // waitForRun is content with one stop or more; this count is what rules out a second one.
        EXPECT_EQ(std::count(states.begin(), states.end(), int(PLAY_STATE_STOPPED)), 1);
        EXPECT_TRUE(player.closePlayer(&c));
    }
    MpPlayer::uninit();
}

} // namespace
