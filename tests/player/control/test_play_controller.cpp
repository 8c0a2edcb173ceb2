// The controller's state table, its command waits and its listener calls, with fake
// renders playing a generated clip.

#include "PlayTestKit.h"
#include "control/MpPlayDispatcher.h"

#include <future>
#include <thread>

using namespace playtest;

namespace {

const char* const kClip = "h264_aac.mp4";
constexpr int kVideoOnly = kPreviewPlayVideo;

// Holds a thread until opened; gives up after a deadline so a fault cannot hang the run.
class Latch {
public:
    void open() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            open_ = true;
        }
        cond_.notify_all();
    }
    // Returns at once if open() came first, because the flag is checked under the lock before
    // sleeping. False means the 30 seconds ran out.
    bool wait() {
        std::unique_lock<std::mutex> lock(lock_);
        return cond_.wait_for(lock, 30s, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable cond_;
    bool open_ = false;
};

// Runs the commands in order on one preview, since each expected state depends on the steps before
// it. The start after the stop is expected to come up paused, and only the resume that follows
// makes it play.
TEST(PlayStateTable, startPauseResumeStopStartResumeGiveTheListenerEachStateOnce) {
    Preview p(kClip);
    ASSERT_TRUE(p);
    struct Step {
        const char* what;
        std::function<void()> command;
        int state;
    };
    const Step steps[] = {
        {"start", [&] { p->start(false, true); }, PLAY_STATE_PLAYING},
        {"second start", [&] { p->start(false, true); }, PLAY_STATE_PLAYING},
        {"pause", [&] { p->pause(true, true); }, PLAY_STATE_PAUSED},
        {"resume", [&] { p->pause(false, true); }, PLAY_STATE_PLAYING},
        {"stop", [&] { p->stop(true); }, PLAY_STATE_STOPPED},
        {"start after stop", [&] { p->start(false, true); }, PLAY_STATE_PAUSED},
        {"resume after start", [&] { p->pause(false, true); }, PLAY_STATE_PLAYING},
    };
    for (const Step& s : steps) {
        s.command();
        // The wait returned, so the listener has already heard of it.
        EXPECT_EQ(p->getState(), s.state) << s.what;
        // back() on an empty vector is undefined, so the test must end here if nothing was
        // recorded.
        ASSERT_FALSE(p.listener.states().empty());
        EXPECT_EQ(p.listener.states().back(), s.state) << s.what;
    }
    // Seven commands give six entries: the second start finds the preview already playing and adds
    // none. Here 2 is playing, 1 paused and 0 stopped.
    EXPECT_EQ(p.listener.states(), (std::vector<int>{2, 1, 2, 0, 1, 2}));
}

TEST(PlayStateTable, pauseWithoutWaitTwiceGivesOneNotification) {
    Preview p(kClip);
    ASSERT_TRUE(p);
    p->start(false, true);
    p->pause(true, false);
    p->pause(true, false);
    // The only wait after the two pauses. Commands run in order, so both pauses have been handled
    // once this returns, and the list can be compared without polling.
    p->stop(true);
    EXPECT_EQ(p.listener.states(), (std::vector<int>{2, 1, 0}));
}

TEST(PlayStateTable, aSubtitleOnlyInputFailsToStartWithoutStartingAThread) {
    Preview p("subs.srt");
    ASSERT_TRUE(p);
    p->start(false, true);
    EXPECT_EQ(p->getState(), PLAY_STATE_START_FAILED);
    EXPECT_EQ(p.listener.states(), (std::vector<int>{3}));
    // The failure has to come before any work begins: the dispatcher is not running and neither
    // output was even asked to open.
    EXPECT_FALSE(p->dispatcher()->isRunning());
    EXPECT_EQ(p.renders.video->opens.load(), 0);
    EXPECT_EQ(p.renders.audio->opens.load(), 0);
    // In state 3 pause and resume only keep the wish, and step is refused.
    p->pause(true, true);
    p->pause(false, true);
    EXPECT_FALSE(p->stepFrame());
    EXPECT_EQ(p->getState(), PLAY_STATE_START_FAILED);
    // A stop is still accepted after a failed start and is announced, which takes the preview from
    // 3 to 0.
    p->stop(true);
    EXPECT_EQ(p.listener.states(), (std::vector<int>{3, 0}));
}

TEST(PlayStateTable, aPauseBeforeTheFirstStartIsKeptAsAWishAndStartStillRuns) {
    Preview p(kClip, kVideoOnly);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->stepFrame());
    // Nothing is running yet, so the listener hears nothing and the state stays stopped. The start
    // below then reports 1 directly, without passing through 2.
    p->pause(true, true);
    EXPECT_TRUE(p.listener.states().empty());
    EXPECT_EQ(p->getState(), PLAY_STATE_STOPPED);
    p->start(false, true);
    EXPECT_EQ(p.listener.states(), (std::vector<int>{1}));
    p->pause(false, true);
    EXPECT_EQ(p.listener.states(), (std::vector<int>{1, 2}));
}

TEST(PlayStateTable, stateZeroAndNoInputAnswerTheQueries) {
    Preview p(kClip);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->getProgress(), 0);
    EXPECT_FALSE(p->takeSnapshot(1));
    EXPECT_NEAR(p->getDuration(), 3.0, 0.1);
    avMediainputfile* input = nullptr;
    EXPECT_FALSE(p->getInputFile(nullptr));
    EXPECT_TRUE(p->getInputFile(&input));
    EXPECT_EQ(input, p.input);
    p->start(false, true);
    EXPECT_TRUE(p->takeSnapshot(3));
    // takeSnapshot only accepts the request; the bits reach the video output later, so they are
    // polled for.
    EXPECT_TRUE(eventually([&] { return p.renders.video->snapshotBits.load() == 3; }));
}

TEST(CommandWaits, aWaitReturnsOnlyAfterItsOwnCommandHasRun) {
    Preview p(kClip, kVideoOnly);
    ASSERT_TRUE(p);
    Latch latch;
    std::atomic<bool> held{false};
    p.listener.onState = [&](int state) {
        // The exchange lets only the first pause block, so a later paused notification would pass
        // straight through.
        if (state == PLAY_STATE_PAUSED && !held.exchange(true))
            latch.wait();
    };
    p->start(false, true);
    // The pause keeps the control thread in the listener; the stop queues behind it.
    auto pauser = std::async(std::launch::async, [&] { p->pause(true, true); });
    ASSERT_TRUE(eventually([&] { return held.load(); }));
    // Copies the states on the stopping thread as soon as stop returns. If the wait ended early,
    // the final 0 would be absent from the copy.
    auto stopper = std::async(std::launch::async, [&] {
        p->stop(true);
        return p.listener.states();
    });
    // A slow machine cannot fail this check: it only catches a stop that returns while the control
    // thread is still held in the listener.
    EXPECT_EQ(stopper.wait_for(50ms), std::future_status::timeout);
    latch.open();
    // The pause's wake-up must not end the stop's wait early.
    const std::vector<int> seenAtReturn = stopper.get();
    pauser.get();
    EXPECT_EQ(seenAtReturn, (std::vector<int>{2, 1, 0}));
}

TEST(CommandWaits, closingWakesAWaiterWhoseCommandIsStillQueued) {
    auto p = std::make_unique<Preview>(kClip, kVideoOnly);
    ASSERT_TRUE(*p);
    Latch latch;
    std::atomic<bool> held{false};
    p->listener.onState = [&](int state) {
        if (state == PLAY_STATE_PAUSED && !held.exchange(true))
            latch.wait();
    };
    MpPlayController* c = p->controller; // alive until the control thread has ended
    c->start(false, true);
    // Does not wait, because the listener will hold the control thread and this thread has to go
    // on to queue the stop and the close.
    c->pause(true, false);
    ASSERT_TRUE(eventually([&] { return held.load(); }));
    auto stopper = std::async(std::launch::async, [c] { c->stop(true); });
    EXPECT_EQ(stopper.wait_for(20ms), std::future_status::timeout);
    // Closing needs the control thread to end, and that thread is held by the latch, so it runs
    // aside and its result is collected only after the latch opens.
    auto closer = std::async(std::launch::async, [&] { return p->close(); });
    // The latch is still shut here, so the stop cannot have run and only the close can have woken
    // its waiter. The 10 seconds end well before the latch gives up at 30.
    EXPECT_EQ(stopper.wait_for(10s), std::future_status::ready);
    latch.open();
    EXPECT_TRUE(closer.get());
}

TEST(ListenerCallbacks, aCommandFromTheListenerRunsAtOnceOnTheControlThread) {
    Preview p(kClip, kVideoOnly);
    ASSERT_TRUE(p);
    MpPlayController* c = p.controller;
    // The recorder stores a state before it calls this, and without holding its lock. The nested
    // pause and stop therefore append 1 and 0 after the 2 that triggered them.
    p.listener.onState = [c](int state) {
        if (state == PLAY_STATE_PLAYING) {
            c->pause(true, true);
            c->stop(true);
        }
    };
    p->start(false, true);
    EXPECT_EQ(p.listener.states(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(p->getState(), PLAY_STATE_STOPPED);
}

TEST(ListenerCallbacks, closingFromTheListenerIsRefusedInsteadOfWaitingForItself) {
    Preview p(kClip, kVideoOnly);
    ASSERT_TRUE(p);
    // Stays -1 if the listener is never called, so a result of 0 proves that the close was tried
    // and refused.
    std::atomic<int> result{-1};
    IPlayController* asHost = p.controller;
    p.listener.onState = [&](int state) {
        if (state == PLAY_STATE_PLAYING) {
            IPlayController* c = asHost;
            result = MpPlayCtrlThread::closePreview(&c) ? 1 : 0;
        }
    };
    p->start(false, true);
    EXPECT_EQ(result.load(), 0);
    // The refusal must leave the preview whole, so that an ordinary close from the test's thread
    // still succeeds.
    EXPECT_TRUE(p.close());
}

TEST(ClosePreview, refusesWhatIsNoControllerOfThisLibrary) {
    IPlayController* none = nullptr;
    EXPECT_FALSE(MpPlayCtrlThread::closePreview(nullptr));
    EXPECT_FALSE(MpPlayCtrlThread::closePreview(&none));
    EXPECT_EQ(MpPlayCtrlThread::startPreview(nullptr, nullptr), nullptr);
}

TEST(ClosePreview, closesTheVideoOutputsOnTheControlThreadWhilePlaying) {
    Preview p(kClip);
    ASSERT_TRUE(p);
    p->start(false, true);
    ASSERT_TRUE(eventually([&] { return p.renders.video->shownCount() > 2; }));
    // Read before closing, because close() clears the controller pointer that p-> goes through.
    QThread* control = p->thread();
    EXPECT_TRUE(p.close());
    EXPECT_EQ(p.renders.videoClosedOn.load(), control);
}

TEST(AutoPause, theFirstPictureAnnouncesFourThenPauses) {
    Preview p(kClip);
    ASSERT_TRUE(p);
    p->start(true, true);
    ASSERT_TRUE(p.listener.waitForState(PLAY_STATE_PAUSED));
    // State 4 announces the automatic pause asked for by the first argument of start, and the
    // paused state follows it.
    EXPECT_EQ(p.listener.states(), (std::vector<int>{2, 4, 1}));
    EXPECT_TRUE(p->is_paused());
}

TEST(AutoPause, withoutVideoTheAudioSideNeverWaitsAndLosesNoSound) {
    Preview p("audio.wav");
    ASSERT_TRUE(p);
    p->start(true, true);
    ASSERT_TRUE(p.listener.waitForState(PLAY_STATE_PAUSED));
    EXPECT_EQ(p.listener.states(), (std::vector<int>{2, 4, 1}));
    EXPECT_TRUE(p.renders.audio->played().empty());
    p->pause(false, true);
    ASSERT_TRUE(eventually([&] { return !p.renders.audio->played().empty(); }));
    // The device thread leaves its chunk queued during the automatic pause when there is no video
    // output, so the first sound heard after the resume must be the start of the file.
    EXPECT_NEAR(p.renders.audio->played().front(), 0.0, 0.03);
}

TEST(StepFrame, whilePausedQueuesExactlyOnePictureAndPausesAgain) {
    Preview p(kClip, kVideoOnly);
    ASSERT_TRUE(p);
    p->start(false, true);
    ASSERT_TRUE(eventually([&] { return p.renders.video->shownCount() > 3; }));
    p->pause(true, true);
    // Let the dispatcher settle: the queue fills up and nothing more is read.
    const auto queued = [&] { return p.renders.video->storedClock(); };
    // No stored clock equals -1, so at least two readings are needed: the loop ends when two in a
    // row match, and before then holds the settled time.
    double before = -1;
    ASSERT_TRUE(eventually([&] {
        const double now = queued();
        const bool still = now == before;
        before = now;
        return still;
    }));
    p.listener.clear();
    ASSERT_TRUE(p->stepFrame());
    ASSERT_TRUE(eventually([&] { return queued() > before; }));
    // Waited for separately, because the fake output moves its stored clock first and toggles the
    // pause afterwards.
    ASSERT_TRUE(eventually([&] { return p->is_paused() && !p->is_step(); }));
    EXPECT_NEAR(queued() - before, 0.04, 0.001) << "one picture of a 25 fps clip";
    EXPECT_EQ(p->getState(), PLAY_STATE_PAUSED);
    EXPECT_TRUE(p.listener.states().empty());
}

TEST(StepFrame, whilePlayingPausesAfterTheNextPictureAndTheStateStaysPlaying) {
    Preview p(kClip, kVideoOnly);
    ASSERT_TRUE(p);
    p->start(false, true);
    ASSERT_TRUE(p->stepFrame());
    ASSERT_TRUE(eventually([&] { return p->is_paused(); }));
    // The step pauses through stream_toggle_pause and not through a pause command, so is_paused()
    // turns true while the state and the listener still say playing.
    EXPECT_EQ(p->getState(), PLAY_STATE_PLAYING);
    EXPECT_EQ(p.listener.states(), (std::vector<int>{2}));
}

TEST(InputErrors, outputsThatCannotOpenStopThePreview) {
    Preview p(kClip, kPlayAll, false, false);
    ASSERT_TRUE(p);
    p->start(false, true);
    // No command asks for this stop: the preview ends by itself some time after start has
    // returned, so the state has to be waited for.
    ASSERT_TRUE(p.listener.waitForState(PLAY_STATE_STOPPED));
    EXPECT_EQ(p.listener.states(), (std::vector<int>{2, 0}));
    EXPECT_EQ(p->getVideoStream(), -1);
    EXPECT_EQ(p->getAudioStream(), -1);
}

TEST(InputErrors, aVideoOutputThatCannotOpenLeavesTheSoundPlaying) {
    Preview p(kClip, kPlayAll, false, true);
    ASSERT_TRUE(p);
    p->start(false, true);
    ASSERT_TRUE(eventually([&] { return !p.renders.audio->played().empty(); }));
    // Losing one output gives up only its own stream: video becomes -1 while audio keeps a valid
    // index.
    EXPECT_EQ(p->getVideoStream(), -1);
    EXPECT_GE(p->getAudioStream(), 0);
}

} // namespace
