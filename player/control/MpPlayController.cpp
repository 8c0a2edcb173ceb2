/*
 * Drives one preview for callers on different threads: commands run directly on the thread this
 * object lives in and reach it as queued signals from elsewhere. That control thread also runs the
 * refresh ticks, while a dispatcher thread reads the input and carries out seeks, and a refresher
 * thread keeps asking for ticks. Calls back into the controller settle which clock leads, whether
 * a seek still holds sound or pictures, and when playing has ended. Shared state sits in atomics
 * or behind a lock per concern (commands, pause, seek, edits, end of stream), and the listener is
 * called with those locks released. Teardown has to end both threads before the input is closed.
 */
#include "MpPlayController.h"

#include "MpPlayDispatcher.h"
#include "MpPlayRefresher.h"
#include "PlayEditRules.h"
#include "PlayTiming.h"

#include "MpPlayerRecords.h"
#include "avMediaInput.h"

#include <QMetaObject>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "MpVideoWidget.h"

// The conversion to the base class needs the complete widget type, hence the include just above.
static IVideoSink* sinkOf(MpVideoWidget* widget) {
    return widget;
}

namespace {

// How far before a seek's target reading may start, at most, and a little more for the
// rounding of timestamps.
constexpr double kMaxSeekLead = 2.0;
constexpr double kSeekLeadMargin = 0.002;
// The longest the dispatcher waits for the first picture to be shown before it reads on.
constexpr auto kFirstPictureWait = std::chrono::milliseconds(100);

// The preview whose listener this thread is calling: closing that preview from inside the
// call would wait for the very thread that calls (the audio thread's onSeekDone).
thread_local const MpPlayController* t_callingListenerOf = nullptr;
// Set through markControlThread; previewOfThisThread falls back on it when the thread is not
// inside a listener call.
thread_local const MpPlayController* t_controlThreadOf = nullptr;

// Marks the thread for the length of one listener call. The earlier mark is kept and put back, so
// a call nested in another (a listener that pauses from inside a callback) does not erase the
// outer one.
class ListenerCall {
public:
    explicit ListenerCall(const MpPlayController* controller) : previous_(t_callingListenerOf) {
        t_callingListenerOf = controller;
    }
    ~ListenerCall() { t_callingListenerOf = previous_; }
    ListenerCall(const ListenerCall&) = delete;
    ListenerCall& operator=(const ListenerCall&) = delete;

private:
    const MpPlayController* previous_;
};

} // namespace

MpPlayController* MpPlayController::createInstance(avMediainputfile* input) {
    return createInstance(input, Options());
}

MpPlayController* MpPlayController::createInstance(avMediainputfile* input,
                                                   const Options& options) {
    if (!input)
        return nullptr;
    return new MpPlayController(input, options);
}

// Takes the address of the caller's pointer so that it can be nulled: a second call with the same
// variable returns false instead of deleting twice.
bool MpPlayController::deleteInstance(MpPlayController** controller) {
    if (!controller || !*controller)
        return false;
    delete *controller;
    *controller = nullptr;
    return true;
}

MpPlayController::MpPlayController(avMediainputfile* input, const Options& options)
    : QObject(nullptr), clock_(options.clock ? options.clock : &systemPlayClock()), input_(input),
      refreshStep_(options.refreshStep) {
    audio_ = options.audio ? options.audio(*this, this) : createAudioRender(*this, this);
    video_ = options.video ? options.video(*this, this) : createVideoRender(*this, this);
    // The renders are made first because the dispatcher is handed plain pointers to them, which it
    // does not own here; the destructor therefore deletes the dispatcher before it resets the
    // renders.
    dispatcher_ = new MpPlayDispatcher(this, input);
    dispatcher_->setRenders(audio_.get(), video_.get());
    refresher_ = new MpPlayRefresher(this);

    // Connected with Qt's default type, so an emit from another thread is queued to the thread
    // this object lives in, and the slots run there one after another.
    connect(this, &MpPlayController::cmdStart, this, &MpPlayController::onCmdStart);
    connect(this, &MpPlayController::cmdPause, this, &MpPlayController::onCmdPause);
    connect(this, &MpPlayController::cmdStop, this, &MpPlayController::onCmdStop);
    connect(this, &MpPlayController::cmdStepFrame, this, &MpPlayController::onCmdStepFrame);
    connect(this, &MpPlayController::cmdSeek, this, &MpPlayController::onCmdSeek);
    connect(this, &MpPlayController::cmdTakeSnapshot, this, &MpPlayController::onCmdTakeSnapshot);
    connect(this, &MpPlayController::refreshDisplay, this, &MpPlayController::onRefreshDisplay);
    reset();
}

MpPlayController::~MpPlayController() {
    // After a release the threads have already been waited for. Otherwise the same wake-ups are
    // needed here, since waiting for a thread that sleeps or is blocked in a read would not end.
    if (threadsStarted_.load() && !released_.load()) {
        // Deleted without release: the threads still read the renders.
        abortRequest_ = true;
        wakeDispatcher();
        wakeRefresher();
        avMedia_InterruptInputFile(input_.load());
        if (video_)
            video_->abortWait();
        dispatcher_->wait();
        refresher_->wait();
        if (audio_)
            audio_->closeDevice();
    }
    // The order follows who uses whom: first the thread objects, then the renders, and last the
    // input that they read.
    delete refresher_;
    delete dispatcher_;
    if (audio_)
        audio_->flushQueue(true);
    audio_.reset();
    if (video_)
        video_->releaseEditors();
    video_.reset();
    // The exchange lets just one side close the input: if the closing step of release already took
    // the pointer, this finds null.
    if (avMediainputfile* input = input_.exchange(nullptr))
        avMedia_CloseInputFile(input);
}

void MpPlayController::reset() {
    paused_ = false;
    step_ = false;
    forceRefresh_.serveAll();
    refreshPending_ = false;
    syncType_ = playtiming::kSyncAudio;
    frameDrop_ = -1;
    externalClockBase_ = 0;
    externalClockTime_ = 0;
    std::lock_guard<std::mutex> lock(seekLock_);
    seek_.reset();
}

bool MpPlayController::onControlThread() const {
    return QThread::currentThread() == thread();
}

// Refuses two kinds of thread: the control thread and one that is inside a listener call of this
// same preview. Being inside another preview's listener call does not count.
bool MpPlayController::mayBeClosedHere() const {
    return !onControlThread() && t_callingListenerOf != this;
}

// The listener mark goes first: a control thread of one preview that is inside a listener call of
// another reports the one being called.
const MpPlayController* MpPlayController::previewOfThisThread() {
    return t_callingListenerOf ? t_callingListenerOf : t_controlThreadOf;
}

void MpPlayController::markControlThread(const MpPlayController* controller) {
    t_controlThreadOf = controller;
}

bool MpPlayController::setEventListener(IPlayEventListener* listener, bool usingVideoCallback) {
    // Gates only outputOriginal and outputRender; snapshots, state changes and finished seeks
    // reach the listener whatever it says.
    usingVideoCallback_ = usingVideoCallback;
    // Returns once the old listener is no longer called: the host may free it then.
    listener_.replace(listener);
    return true;
}

template <typename Call> void MpPlayController::callListener(Call&& call) {
    ListenerCall mark(this);
    listener_.call(call);
}

// ---- commands ----

template <typename Emit> void MpPlayController::sendCommand(bool wait, Emit emitter) {
    // The signal is emitted under the lock so that tickets are numbered in the order the commands
    // are queued. Completion is only a count: with ticketsDone_ at 4, a caller holding ticket 5
    // wakes at 5, which is right only if commands finish in order and each ticketed slot calls
    // finishTicket exactly once. Commands that do not wait take a ticket too, or the count would
    // run ahead.
    std::unique_lock<std::mutex> lock(commandLock_);
    if (released_.load())
        return;
    const uint64_t ticket = ++ticketsIssued_;
    emitter();
    if (wait)
        commandDone_.wait(lock, [&] { return ticketsDone_ >= ticket || released_.load(); });
}

// Counted under commandLock_, so a waiter cannot check the count, miss this change and then sleep
// through the notification.
void MpPlayController::finishTicket() {
    {
        std::lock_guard<std::mutex> lock(commandLock_);
        ++ticketsDone_;
    }
    commandDone_.notify_all();
}

// On the control thread the work is done in place, because waiting for a queued command there
// would mean waiting for itself. The result is true even when starting fails; the failure shows as
// PLAY_STATE_START_FAILED, through the state and the listener.
bool MpPlayController::start(bool autoPause, bool wait) {
    if (onControlThread())
        startImpl(autoPause);
    else
        sendCommand(wait, [&] { emit cmdStart(autoPause, wait); });
    return true;
}

bool MpPlayController::pause(bool pause, bool wait) {
    if (onControlThread())
        pauseImpl(pause);
    else
        sendCommand(wait, [&] { emit cmdPause(pause, wait); });
    return true;
}

bool MpPlayController::stop(bool wait) {
    if (onControlThread())
        stopImpl();
    else
        sendCommand(wait, [&] { emit cmdStop(wait); });
    return true;
}

// Takes no ticket, so its slot must not call finishTicket. Nothing is stepped without a video
// stream or before the threads run.
bool MpPlayController::stepFrame() {
    if (dispatcher_->videoIndex() < 0 || !threadsStarted_.load() ||
        state_.load() == PLAY_STATE_START_FAILED)
        return false;
    if (onControlThread())
        stepImpl();
    else
        emit cmdStepFrame();
    return true;
}

// Only hands the request over; the outcome comes later through onSeekDone with userData. A seek
// with null userData lands without telling the listener, as notifySeekDone skips it.
bool MpPlayController::seek(double target, void* userData, int flags) {
    if (onControlThread())
        onCmdSeek(target, userData, flags);
    else
        emit cmdSeek(target, userData, flags);
    return true;
}

bool MpPlayController::takeSnapshot(int bits) {
    const int state = state_.load();
    if (state != PLAY_STATE_PAUSED && state != PLAY_STATE_PLAYING)
        return false;
    if (onControlThread())
        onCmdTakeSnapshot(bits);
    else
        emit cmdTakeSnapshot(bits);
    return true;
}

void MpPlayController::onCmdStart(bool autoPause, bool) {
    startImpl(autoPause);
    finishTicket();
}

void MpPlayController::onCmdPause(bool pause, bool) {
    pauseImpl(pause);
    finishTicket();
}

void MpPlayController::onCmdStop(bool) {
    stopImpl();
    finishTicket();
}

void MpPlayController::onCmdStepFrame() {
    stepImpl();
}

void MpPlayController::onCmdTakeSnapshot(int bits) {
    video_->setSnapshotBits(bits);
    // While playing, ticks come anyway. While paused, askRefreshTick posts none unless a refresh
    // is pending, so the snapshot would have no display to be taken from.
    if (paused_.load())
        forceRefresh_.ask();
}

void MpPlayController::onRefreshDisplay() {
    // Cleared before the renders run, and read again only after refreshPending_ is cleared. A
    // queue change during the tick finds refreshPending_ still set and posts nothing, so this flag
    // is what remembers it; testing it before clearing refreshPending_ would lose a change that
    // falls between the two.
    queueChangedSinceTick_ = false;
    if (!abortRequest_.load()) {
        forceRefresh_.beginTick();
        audio_->refresh();
        video_->refreshTick();
    }
    refreshPending_ = false;
    if (queueChangedSinceTick_.load())
        askRefreshTick();
}

bool MpPlayController::prepare() {
    // Negative when no sync type fits the outputs present; the start then fails before a thread is
    // started.
    const int sync = playtiming::chooseSyncType(hasAudioOutput(), hasVideoOutput());
    if (sync < 0)
        return false;
    // A release on the host's thread either sees the threads started or keeps them from
    // starting.
    std::lock_guard<std::mutex> lock(lifeLock_);
    if (abortRequest_.load())
        return false;
    syncType_ = sync;
    threadsStarted_ = true;
    dispatcher_->start(QThread::InheritPriority);
    refresher_->start(QThread::InheritPriority);
    // Lets later starts skip this method, so a stop followed by a start does not start the threads
    // twice.
    prepared_ = true;
    return true;
}

// Runs only from PLAY_STATE_STOPPED, so a start while playing, paused or failed does nothing.
// After a failed start a stop has to come first, which sets the state back to stopped.
void MpPlayController::startImpl(bool autoPause) {
    if (state_.load() != PLAY_STATE_STOPPED || abortRequest_.load())
        return;
    // Set before the threads run: the first sound may come before this returns.
    autoPause_ = autoPause;
    if (!prepared_ && !prepare()) {
        autoPause_ = false;
        setState(PLAY_STATE_START_FAILED);
        return;
    }
    // A pause wished for before the start is honoured here. stopImpl also leaves paused_ true, so
    // a start after a stop reports PLAY_STATE_PAUSED and pause(false) has to follow to set it
    // running.
    setState(paused_.load() ? PLAY_STATE_PAUSED : PLAY_STATE_PLAYING);
}

// The caller holds pauseLock_ and reports the new state itself after letting go of it. The sound
// clock is given the state being entered: with paused_ false it gets pauseClock(true), and only
// then does paused_ become true. The wake lets the dispatcher look at the new state without
// sitting out its wait.
void MpPlayController::togglePausedLocked() {
    video_->togglePauseClock();
    audio_->pauseClock(!paused_.load());
    paused_ = !paused_.load();
    wakeDispatcher();
}

void MpPlayController::pauseImpl(bool pause) {
    {
        std::lock_guard<std::mutex> lock(pauseLock_);
        if (pause == paused_.load())
            return;
        // Before the first start, and after a failed one, only the wish is kept: a
        // state other than 0 would keep start from ever running.
        if (!prepared_ || state_.load() == PLAY_STATE_START_FAILED) {
            paused_ = pause;
            return;
        }
        togglePausedLocked();
        step_ = false;
    }
    // Reported outside pauseLock_: a listener that calls pause from this callback comes back into
    // pauseImpl on the same thread and would block on a lock it already holds.
    setState(pause ? PLAY_STATE_PAUSED : PLAY_STATE_PLAYING);
}

void MpPlayController::stopImpl() {
    {
        std::lock_guard<std::mutex> lock(pauseLock_);
        if (!paused_.load())
            togglePausedLocked();
        step_ = false;
    }
    setState(PLAY_STATE_STOPPED);
}

// First half of a single step: from pause the clocks are set running and step_ is raised in one
// locked section, then stream_toggle_pause freezes them again. The state told to the host is
// PLAY_STATE_PAUSED throughout, though paused_ is false for a moment; after a stop this moves the
// state from stopped to paused.
void MpPlayController::stepImpl() {
    if (!prepared_ || state_.load() == PLAY_STATE_START_FAILED)
        return;
    bool wasPaused = false;
    {
        std::lock_guard<std::mutex> lock(pauseLock_);
        wasPaused = paused_.load();
        if (wasPaused)
            togglePausedLocked();
        step_ = true;
    }
    if (wasPaused)
        setState(PLAY_STATE_PAUSED);
}

// Second half of a step. It acts only while a step is running, and clearing step_ makes further
// calls do nothing until the next step. No state is reported, because a step taken from pause has
// already reported PLAY_STATE_PAUSED.
void MpPlayController::stream_toggle_pause() {
    std::lock_guard<std::mutex> lock(pauseLock_);
    if (!step_.load() || paused_.load())
        return;
    togglePausedLocked();
    step_ = false;
}

void MpPlayController::setState(int state) {
    // The exchange makes a repeated state silent: stepping a preview that is already paused sets
    // PLAY_STATE_PAUSED again and the listener hears nothing.
    if (state_.exchange(state) == state)
        return;
    callListener([&](IPlayEventListener* listener) { listener->onStateChanged(state); });
}

// ---- seeking ----

void MpPlayController::onCmdSeek(double target, void* userData, int flags) {
    // Read before seekLock_ is taken, because it calls into the renders; sections under seekLock_
    // touch only the seek record and atomics.
    const double master = get_master_clock();
    {
        std::lock_guard<std::mutex> lock(seekLock_);
        seek_.offer(playseek::Request{target, userData, flags}, master);
    }
    wakeDispatcher();
}

// The flag stays set until waitForDispatcherWork takes it, so a wake sent while the dispatcher is
// busy is not lost; several wakes before that count as one.
void MpPlayController::wakeDispatcher() {
    {
        std::lock_guard<std::mutex> lock(workLock_);
        workPending_ = true;
    }
    workCond_.notify_all();
}

// The abort flag is set without refreshLock_. Passing through the lock once means the refresher
// has either not yet tested the flag, and will see it, or is asleep and gets the notification.
void MpPlayController::wakeRefresher() {
    { std::lock_guard<std::mutex> lock(refreshLock_); }
    refreshWake_.notify_all();
}

// Wakes the dispatcher for the first picture only; later pictures cost just the exchange.
void MpPlayController::pictureShown() {
    if (!firstPictureShown_.exchange(true))
        wakeDispatcher();
}

void MpPlayController::waitForFirstPicture() {
    std::unique_lock<std::mutex> lock(workLock_);
    // A render that never tells (or a display slower than this) only ends the wait later.
    workCond_.wait_for(lock, kFirstPictureWait, [this] {
        // This test takes seekLock_ while workLock_ is held. Code holding seekLock_ must therefore
        // not call wakeDispatcher, or two threads could each wait for the other's lock; onCmdSeek
        // closes its locked section first for that reason.
        return firstPictureShown_.load() || abortRequest_.load() || paused_.load() ||
               needProcSeekRequest();
    });
}

// Returns after the limit even without work, so the caller has to check for itself what there is
// to do. A wake that came before the call ends the wait at once.
void MpPlayController::waitForDispatcherWork(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(workLock_);
    workCond_.wait_for(lock, limit, [this] { return workPending_; });
    workPending_ = false;
}

// Returns true only if a request was due and the input was repositioned. originMicros is added
// after the clamp to zero, so a target near the beginning never reads from before the origin.
bool MpPlayController::procSeekRequest(int64_t originMicros) {
    avMediainputfile* input = input_.load();
    if (!input)
        return false;
    const double master = get_master_clock();
    const double now = clock_->nowSeconds();
    playseek::Request taken;
    {
        // The lock is dropped again before the input seeks, which may take long: meanwhile the
        // host can offer a newer target and the renders can ask about the seek without being
        // blocked.
        std::lock_guard<std::mutex> lock(seekLock_);
        if (!seek_.take(now, master, &taken))
            return false;
    }
    // The input hands out only what starts at or after where it was sought to; the
    // picture and the sound frame across the target start before it.
    double lead = 0;
    if (hasVideoOutput())
        lead = std::max(lead, video_->pictureSeconds());
    if (hasAudioOutput())
        lead = std::max(lead, audio_->frameSeconds());
    lead = std::min(lead, kMaxSeekLead);
    // With pictures of 0.04 s, sound frames of 0.02 s and a target of 10 s, the lead is 0.04 and
    // reading starts at 9.958. A target of 0.01 would give a negative start and becomes 0. A
    // picture said to last 5 s counts as kMaxSeekLead, so reading starts 2.002 s early. With no
    // lead known the target is used exactly, without the margin.
    const double from =
        lead > 0 ? std::max(0.0, taken.target - lead - kSeekLeadMargin) : taken.target;
    const int64_t target = originMicros + playtiming::toMicros(from);
    const bool ok = avMedia_SeekInputFile(input, target, -1) == 0;
    // After a failed seek the queues and clocks stay as they were, since the input was not moved
    // for them; only the seek record learns of the failure.
    if (ok) {
        forceRefresh_.ask();
        if (hasAudioOutput()) {
            audio_->flushQueue(false);
            // The clock gets the target asked for, not the earlier point where reading starts:
            // what lies between is read only to reach the target.
            audio_->seekClock(taken.target);
        }
        if (hasVideoOutput())
            video_->flushForSeek();
    }
    std::lock_guard<std::mutex> lock(seekLock_);
    seek_.repositioned(ok);
    return ok;
}

// As with the other seek endings, the userData is taken out under the lock and the listener called
// after it, because a listener may ask for progress or start another seek, and both take
// seekLock_.
void MpPlayController::procSeekInputEnded() {
    void* done = nullptr;
    {
        std::lock_guard<std::mutex> lock(seekLock_);
        seek_.endOfInput(&done);
    }
    notifySeekDone(done);
}

bool MpPlayController::needProcSeekRequest() {
    std::lock_guard<std::mutex> lock(seekLock_);
    return seek_.pending();
}

// A seek in progress lets pictures through even while paused; otherwise a paused preview could not
// show where it landed.
bool MpPlayController::procForNextDisplay() {
    if (!paused_.load())
        return true;
    std::lock_guard<std::mutex> lock(seekLock_);
    return seek_.inProgress();
}

bool MpPlayController::procSeekSyncForVideo(double pts) {
    return procSeekSyncForVideo(pts, 0);
}

bool MpPlayController::procSeekSyncForVideo(double pts, double duration) {
    // A cover picture is shown as it comes and lands nothing: the sound lands the seek.
    if (!picturesLandSeeks())
        return true;
    const double now = clock_->nowSeconds();
    std::lock_guard<std::mutex> lock(seekLock_);
    return seek_.syncForVideo(pts, duration, now);
}

void MpPlayController::notifySeekDone(void* userData) {
    if (!userData)
        return;
    callListener([&](IPlayEventListener* listener) { listener->onSeekDone(userData); });
}

bool MpPlayController::forceRefreshDone() {
    return forceRefresh_.serveTick();
}

bool MpPlayController::procSeekDoneForVideo(double) {
    // The first picture of a landed seek is the one at its target: the sound waits there
    // for it, so nothing is left to agree on. Waiting for the clocks instead threw the
    // pictures at the target away and showed the seek late.
    if (!picturesLandSeeks())
        return true;
    void* done = nullptr;
    bool show;
    {
        std::lock_guard<std::mutex> lock(seekLock_);
        show = seek_.doneForVideo(&done);
    }
    notifySeekDone(done);
    return show;
}

// A cover picture comes once, at the start: no picture will come after a seek to land it,
// and the sound, still pulled while the seek waits, would play the input to its end.
bool MpPlayController::picturesLandSeeks() const {
    // Also false when no video stream is played, so in a sound-only input the sound lands the
    // seek.
    const avMediaInputStream* video = playedVideoStream();
    return video && !(video->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// With pictures that can land a seek the sound has no say here and the answer is true at once.
// Both times are read before seekLock_ is taken, as the sound clock comes from the render.
bool MpPlayController::procSeekSyncForAudio() {
    if (picturesLandSeeks())
        return true;
    const double audioClock = get_audio_clock();
    const double now = clock_->nowSeconds();
    void* done = nullptr;
    bool play;
    {
        std::lock_guard<std::mutex> lock(seekLock_);
        bool landed = false;
        play = seek_.syncForAudio(audioClock, now, &done, &landed);
        // No picture will come to serve the refresh that procSeekRequest asked for; left pending,
        // it would keep a paused preview ticking.
        if (landed)
            forceRefresh_.serveAll();
    }
    notifySeekDone(done);
    return play;
}

bool MpPlayController::checkNeedDropAudioDataForSeek(double pts) {
    std::lock_guard<std::mutex> lock(seekLock_);
    return seek_.dropAudioBefore(pts);
}

// Either output may be null, and neither is written when false is returned, so the caller must
// test the result before using them.
bool MpPlayController::soundSeek(double* target, bool* picturesLand) {
    {
        std::lock_guard<std::mutex> lock(seekLock_);
        if (!seek_.inProgress())
            return false;
        if (target)
            *target = seek_.current().target;
    }
    if (picturesLand)
        *picturesLand = picturesLandSeeks();
    return true;
}

// With sound only, or sound and a cover picture, this holds even while the sound clock stands
// still. With moving pictures it holds only while that clock runs.
bool MpPlayController::soundKeepsTime() const {
    // Pictures that follow a clock take over when the sound has nothing to play; a cover
    // picture follows none.
    return hasAudioOutput() && (!picturesLandSeeks() || audio_->clockRunning());
}

bool MpPlayController::soundLeads() const {
    return syncType_.load() == playtiming::kSyncAudio && soundKeepsTime();
}

bool MpPlayController::picturesAlone() const {
    return !hasAudioOutput() && playtiming::videoIsMaster(syncType_.load(), false);
}

// Silence covers a step too: the clocks run for that moment with paused_ false, and sound would be
// heard otherwise.
bool MpPlayController::checkNeedMute() {
    if (step_.load() || paused_.load())
        return true;
    std::lock_guard<std::mutex> lock(seekLock_);
    return seek_.inProgress();
}

// ---- clocks ----

double MpPlayController::get_audio_clock() const {
    return audio_->audioClock();
}

double MpPlayController::get_video_clock() const {
    return video_->videoClock();
}

double MpPlayController::get_external_clock() const {
    // The base plus the time since it was set: a base of 3 s set 500000 microseconds ago reads
    // 3.5.
    const int64_t since = clock_->nowMicros() - externalClockTime_.load();
    return externalClockBase_.load() + static_cast<double>(since) * 0.000001;
}

double MpPlayController::is_audio_clock() const {
    return audio_->storedClock();
}

double MpPlayController::is_video_clock() const {
    return video_->storedClock();
}

double MpPlayController::get_master_clock() const {
    // Loaded once, so the clock filled in below and the one masterClock picks are chosen from the
    // same value even if the sync type changes meanwhile. Only the clock needed is read from its
    // render.
    const int sync = syncType_.load();
    playtiming::Clocks clocks;
    const bool video = hasVideoOutput();
    // Sound that has nothing to play (not started yet, a gap, ended) leaves the pictures
    // on their own clock; a frozen sound clock would stall them.
    const bool audio = soundKeepsTime();
    if (sync == playtiming::kSyncExternal)
        clocks.external = get_external_clock();
    else if (playtiming::videoIsMaster(sync, audio) && video)
        clocks.video = get_video_clock();
    else
        clocks.audio = get_audio_clock();
    return playtiming::masterClock(sync, audio, video, clocks);
}

// Gives the delay back unchanged when the pictures lead, as there is then no other clock to catch
// up with. The lock for the seek test ends before the clocks are read.
double MpPlayController::compute_target_delay(double delay) const {
    const int sync = syncType_.load();
    const bool videoMaster =
        playtiming::videoIsMaster(sync, hasAudioOutput()) || (sync == 0 && !soundLeads());
    if (videoMaster)
        return delay;
    {
        // Until the sound after a seek plays, its clock still reads the position from
        // before the seek: catching up with it would throw the pictures at the target away
        // as late.
        std::lock_guard<std::mutex> lock(seekLock_);
        if (seek_.inProgress())
            return delay;
    }
    return playtiming::targetDelay(delay, false, get_video_clock(), get_master_clock());
}

// Stopped and failed previews report 0 without reading a clock. The seeking flag and the target
// are copied under one lock so that they belong to the same seek.
double MpPlayController::getProgress() {
    playtiming::ProgressInput in;
    in.state = state_.load();
    if (in.state == PLAY_STATE_STOPPED || in.state == PLAY_STATE_START_FAILED)
        return 0;
    in.master = get_master_clock();
    in.hasVideo = hasVideoOutput();
    in.syncType = syncType_.load();
    if (in.hasVideo)
        in.video = get_video_clock();
    {
        std::lock_guard<std::mutex> lock(seekLock_);
        in.seeking = seek_.inProgress();
        in.seekTarget = seek_.current().target;
    }
    return playtiming::progress(in);
}

// The pointer is copied once, since release nulls input_; after that the duration reads 0.
double MpPlayController::getDuration() {
    avMediainputfile* input = input_.load();
    return input ? input->duration : 0;
}

// ---- streams and settings ----

bool MpPlayController::hasAudioOutput() const {
    return dispatcher_->audioIndex() >= 0;
}
bool MpPlayController::hasVideoOutput() const {
    return dispatcher_->videoIndex() >= 0;
}
bool MpPlayController::hasSubtitleOutput() const {
    return dispatcher_->subtitleIndex() >= 0;
}
int MpPlayController::getVideoStream() {
    return dispatcher_->videoIndex();
}
int MpPlayController::getAudioStream() {
    return dispatcher_->audioIndex();
}
int MpPlayController::getSubtitleStream() {
    return dispatcher_->subtitleIndex();
}

bool MpPlayController::getInputFile(avMediainputfile** input) {
    if (!input)
        return false;
    *input = input_.load();
    return true;
}

void MpPlayController::selectStreams(int audio, int video, int subtitle) {
    dispatcher_->selectStreams(audio, video, subtitle);
    // Has to follow the selection, because it looks up the video index just chosen. Without a
    // video stream the size becomes 0 by 0.
    noteVideoGeometry();
}

void MpPlayController::noteVideoGeometry() {
    const avMediaInputStream* video = playedVideoStream();
    videoWidth_ = video ? video->width : 0;
    videoHeight_ = video ? video->height : 0;
}

void MpPlayController::setOutputSize(int width, int height, int aspectNum, int aspectDen) {
    std::lock_guard<std::mutex> lock(editLock_);
    editConf_.outWidth = width;
    editConf_.outHeight = height;
    editConf_.aspectNum = aspectNum;
    editConf_.aspectDen = aspectDen;
}

void MpPlayController::setOriginalViewSize(int width, int height) {
    video_->setOriginalViewSize(width, height);
}

void MpPlayController::setRenderViewSize(int width, int height) {
    video_->setRenderViewSize(width, height);
}

void MpPlayController::setPreviewRange(double origin, double start, double length) {
    dispatcher_->setRange(origin, start, length);
}

// Goes through the setters so that each record gets its enable flag worked out. Without a crop in
// the context the whole picture is used: a 1920 by 1080 stream gives 0, 0, 1920, 1080. A watermark
// with an empty path and a 3D record that enables nothing are left out, and effectS is taken
// whatever the flags say.
void MpPlayController::setInitEditData(const AVPreviewContext& context) {
    if (context.flags & kPreviewCropAndZoom) {
        setCropAndZoom(&context.cropAndZoom);
    } else if (const avMediaInputStream* video = playedVideoStream()) {
        const CICropAndZoom whole{0, 0, video->width, video->height, CROPZOOM_KEEP_ASPECT};
        setCropAndZoom(&whole);
    }
    if (context.flags & kPreviewEffectV)
        setEffectV(&context.effectV);
    if ((context.flags & kPreviewWaterMark) && context.waterMark.path[0] != '\0')
        setWaterMark(&context.waterMark);
    if ((context.flags & kPreviewVideo3D) && playedit::video3DEnabled(context.video3D))
        setV3D(&context.video3D);
    if (context.flags & kPreviewEffectA)
        setEffectA(&context.effectA);
    setEffectS(&context.effectS);
}

// The index is checked against the stream count before use. The result belongs to the input and
// must not be kept beyond its closing.
const avMediaInputStream* MpPlayController::playedVideoStream() const {
    avMediainputfile* input = input_.load();
    const int index = dispatcher_->videoIndex();
    if (!input || index < 0 || index >= input->streamCount)
        return nullptr;
    return input->streams[index];
}

void MpPlayController::getEditConf(AVEditConf* target) const {
    if (!target)
        return;
    std::lock_guard<std::mutex> lock(editLock_);
    *target = editConf_;
}

// Returns true only if the record changed. The flag is worked out after the value is stored,
// because enabled reads the whole configuration, and under the same lock, so getEditConf cannot
// copy a new record with the old flag. A null enable marks a record that has no flag.
template <typename Record, typename Enabled>
bool MpPlayController::storeEdit(Record AVEditConf::*field, const Record& value,
                                 int AVEditConf::*enable, Enabled enabled) {
    std::lock_guard<std::mutex> lock(editLock_);
    if (playedit::same(editConf_.*field, value))
        return false;
    editConf_.*field = value;
    if (enable)
        editConf_.*enable = enabled(editConf_) ? 1 : 0;
    return true;
}

// True means the record was accepted, even if it equals the one stored; setEffectV, setWaterMark
// and setV3D return true only for a change.
bool MpPlayController::setCropAndZoom(const CICropAndZoom* cropAndZoom) {
    if (!cropAndZoom || !playedVideoStream())
        return false;
    // The dispatcher rewrites the record while it starts the input: read its copy.
    const int width = videoWidth_.load();
    const int height = videoHeight_.load();
    storeEdit(&AVEditConf::cropZoom, *cropAndZoom, &AVEditConf::enableCropZoom,
              [&](const AVEditConf& c) { return playedit::cropZoomEnabled(c, width, height); });
    return true;
}

bool MpPlayController::setEffectV(const CIEffectV* effect) {
    if (!effect || !input_.load())
        return false;
    return storeEdit(&AVEditConf::effectV, *effect, &AVEditConf::enableEffectV,
                     [](const AVEditConf& c) { return playedit::effectVEnabled(c.effectV); });
}

bool MpPlayController::setEffectA(const CIEffectA* effect) {
    if (!effect || !input_.load())
        return false;
    storeEdit(&AVEditConf::effectA, *effect, &AVEditConf::enableEffectA,
              [](const AVEditConf& c) { return playedit::effectAEnabled(c.effectA); });
    return false;
}

bool MpPlayController::setEffectS(const CIEffectS* effect) {
    if (!effect || !input_.load())
        return false;
    storeEdit(&AVEditConf::effectS, *effect, static_cast<int AVEditConf::*>(nullptr),
              [](const AVEditConf&) { return false; });
    return false;
}

bool MpPlayController::setWaterMark(const AVWaterMark* waterMark) {
    if (!waterMark || !playedVideoStream())
        return false;
    return storeEdit(&AVEditConf::waterMark, *waterMark, &AVEditConf::enableWaterMark,
                     [](const AVEditConf& c) { return playedit::waterMarkEnabled(c.waterMark); });
}

bool MpPlayController::setV3D(const AVVideo3D* video3D) {
    if (!video3D || !playedVideoStream())
        return false;
    return storeEdit(&AVEditConf::video3D, *video3D, &AVEditConf::enable3D,
                     [](const AVEditConf& c) { return playedit::video3DEnabled(c.video3D); });
}

bool MpPlayController::addPreviewWidget(MpVideoWidget* widget) {
    return widget && video_->addWidget(sinkOf(widget));
}

bool MpPlayController::removePreviewWidget(MpVideoWidget* widget) {
    return widget && video_->removeWidget(sinkOf(widget));
}

// ---- outputs ----

void MpPlayController::outputOriginal(const uint8_t* data, int width, int height, int lineSize,
                                      double position) {
    if (!usingVideoCallback_.load())
        return;
    callListener([&](IPlayEventListener* listener) {
        listener->onOriginalFrame(data, width, height, lineSize, position);
    });
}

void MpPlayController::outputRender(const uint8_t* data, int width, int height, int lineSize,
                                    double position) {
    if (!usingVideoCallback_.load())
        return;
    callListener([&](IPlayEventListener* listener) {
        listener->onRenderFrame(data, width, height, lineSize, position);
    });
}

void MpPlayController::outputSnapshot(const uint8_t* data, int width, int height, int lineSize,
                                      int which, double position) {
    callListener([&](IPlayEventListener* listener) {
        listener->onSnapshot(data, width, height, lineSize, which, position);
    });
}

void MpPlayController::emitDisplayRefresh() {
    // Posts no tick itself: the refresher's next round finds the request pending and does so, at
    // most about one refreshStep_ later.
    if (paused_.load())
        forceRefresh_.ask();
}

// ---- end, errors, auto-pause ----

void MpPlayController::stopFromAnyThread() {
    // From other threads the stop is posted without waiting, so a render or the dispatcher is not
    // held up by the control thread.
    if (onControlThread())
        stopImpl();
    else
        stop(false);
}

// An output that does not exist counts as ended: in a video-only input the end of the video alone
// stops playing. With both, the first to end only leaves its mark. The marks are cleared in the
// same locked section, so one caller does the stopping and the next play begins without them.
void MpPlayController::procStreamEOFReached(bool audio) {
    bool stopNow = false;
    {
        std::lock_guard<std::mutex> lock(endLock_);
        (audio ? audioEnded_ : videoEnded_) = true;
        if (!hasAudioOutput())
            audioEnded_ = true;
        if (!hasVideoOutput())
            videoEnded_ = true;
        if (audioEnded_ && videoEnded_) {
            audioEnded_ = videoEnded_ = false;
            stopNow = true;
        }
    }
    if (!stopNow)
        return;
    stopFromAnyThread();
    audio_->clearEndMarks();
    video_->clearEndMarks();
}

bool MpPlayController::procInputError() {
    stopFromAnyThread();
    return true;
}

// Answers true while an auto-pause is due or on its way. The sound never triggers it when there is
// video, it just gets true until the picture side does; the exchange then lets a single caller
// post the pause.
bool MpPlayController::checkAutoPause(bool fromAudio) {
    if (autoPausePending_.load())
        return true;
    if (!autoPause_.load())
        return false;
    if (fromAudio && hasVideoOutput())
        return true;
    if (!autoPause_.exchange(false))
        return autoPausePending_.load();
    autoPausePending_ = true;
    // Run on the control thread after the current display: no listener call under the
    // render's locks, and the audio thread never waits.
    QMetaObject::invokeMethod(
        this, [this] { runAutoPause(); }, Qt::QueuedConnection);
    return true;
}

// PLAY_STATE_AUTO_PAUSE goes straight to the listener and is never stored in state_, so the host
// hears it first and then PLAY_STATE_PAUSED from pauseImpl. The pending mark is dropped last, so
// checkAutoPause keeps answering true until paused_ is set.
void MpPlayController::runAutoPause() {
    callListener(
        [](IPlayEventListener* listener) { listener->onStateChanged(PLAY_STATE_AUTO_PAUSE); });
    pauseImpl(true);
    autoPausePending_ = false;
}

// ---- threads and teardown ----

void MpPlayController::askRefreshTick() {
    // A paused preview ticks only for a pending refresh. refreshPending_ then allows one queued
    // tick at a time, so a slow control thread does not gather a backlog.
    if (paused_.load() && !forceRefresh_.pending())
        return;
    if (!refreshPending_.exchange(true))
        emit refreshDisplay();
}

void MpPlayController::videoQueueChanged() {
    queueChangedSinceTick_ = true;
    askRefreshTick();
}

void MpPlayController::refresh_thread() {
    while (!abortRequest_.load()) {
        askRefreshTick();
        std::unique_lock<std::mutex> lock(refreshLock_);
        // Ends early only for an abort; notifications without one go back to waiting, which keeps
        // the pace at refreshStep_.
        refreshWake_.wait_for(lock, refreshStep_, [this] { return abortRequest_.load(); });
    }
}

// Only the first call does the work; a later one returns at once, possibly while the first is
// still waiting. Both threads are woken and freed from blocking waits before they are waited for,
// and the sound device is closed after that.
void MpPlayController::release() {
    if (released_.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> lock(lifeLock_);
        abortRequest_ = true;
    }
    wakeDispatcher();
    wakeRefresher();
    { std::lock_guard<std::mutex> lock(commandLock_); }
    // released_ was set without commandLock_; passing through the lock above makes sure a waiting
    // caller has either seen it or is asleep and hears this. Commands still unfinished are then no
    // longer waited for.
    commandDone_.notify_all();
    // A read or seek blocked on a silent source would keep the dispatcher from ever ending.
    avMedia_InterruptInputFile(input_.load());
    video_->abortWait();
    dispatcher_->wait();
    refresher_->wait();
    audio_->closeDevice();
    // Qt wakes the receiving thread's event dispatcher only after it queued the call, so the
    // control thread may run it at once; ending that thread before the post returned would
    // free the dispatcher the post is still waking.
    struct PostReturned {
        std::mutex lock;
        std::condition_variable changed;
        bool value = false;
    };
    // Shared by both sides because either may finish last: once value is set, the control thread
    // can run through and drop its copy before this thread has called notify_all.
    auto posted = std::make_shared<PostReturned>();
    // After the refresh ticks already queued, so none of them reads a closed input.
    auto closeAll = [this, posted] {
        video_->closeOutputs();
        if (avMediainputfile* input = input_.exchange(nullptr))
            avMedia_CloseInputFile(input);
        std::unique_lock<std::mutex> lock(posted->lock);
        posted->changed.wait(lock, [&] { return posted->value; });
        thread()->quit();
    };
    // On the control thread closeAll runs in place, and only after value is set, or it would wait
    // for a mark that its own thread has yet to make. Ticks still queued behind it find
    // abortRequest_ set and leave the renders alone.
    const bool here = onControlThread();
    if (!here)
        QMetaObject::invokeMethod(this, closeAll, Qt::QueuedConnection);
    {
        std::lock_guard<std::mutex> lock(posted->lock);
        posted->value = true;
    }
    posted->changed.notify_all();
    if (here)
        closeAll();
}
