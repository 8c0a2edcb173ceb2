#pragma once

// The seek fields of a preview and the rules that move them: which requests queue, when
// a queued seek is taken up, and when the renders may call it landed. Not locked: the
// controller holds its seek lock around every call and tells the listener afterwards.

namespace playseek {

enum SeekState : int { kIdle = 0, kSeeking = 1, kSought = 2, kLanded = 3 };

struct Request {
    double target = 0;
    void* userData = nullptr;
    int flags = 0;
};

// Tells a picture or sound decoded after the seek from one decoded before it.
bool seekCheck(double pts, double startPosition, double target);

// Whether a picture at pts lasting duration seconds (0: unknown) is on screen at target:
// it starts at the target or covers it.
bool coversTarget(double pts, double duration, double target);

class SeekQueue {
public:
    static constexpr int kCapacity = 10;

    // What happened to a request handed to offer().
    enum Offer { kDropped, kUserDataReplaced, kEntryReplaced, kQueued };

    Offer offer(const Request& request, double masterClock);

    // Takes up the oldest queued seek when none is in progress.
    bool take(double now, double masterClock, Request* taken);
    void repositioned(bool ok);

    // A picture at pts lasting duration before it is queued: false drops it. The first
    // one that covers the target lands the seek.
    bool syncForVideo(double pts, double duration, double now);
    // Before a picture is shown: false holds it back. The first picture of a landed seek
    // is the one at its target and is shown at once; the sound waited for it there.
    // notify receives the user data to hand to onSeekDone, or null.
    bool doneForVideo(void** notify);
    // A sound chunk: false keeps it silent. The chunk that lands a seek plays: it starts
    // at the target.
    bool syncForAudio(double audioClock, double now, void** notify, bool* landed);
    // Sound that ends at end, before the target of the seek under way.
    bool dropAudioBefore(double end) const;
    // The input ended while a seek was in progress: nothing more will come to land it, so
    // it ends where the input did and the next one can run. notify as above.
    bool endOfInput(void** notify);

    void reset();

    int state() const { return state_; }
    bool inProgress() const { return state_ != kIdle; }
    bool pending() const { return state_ != kIdle || count_ > 0; }
    int count() const { return count_; }
    const Request& entry(int i) const { return queue_[i]; }
    const Request& current() const { return current_; }
    double startPosition() const { return startPosition_; }
    double stageTime() const { return stageTime_; }

private:
    void land(void** notify);

    int state_ = kIdle;
    double stageTime_ = 0;
    double startPosition_ = 0;
    Request current_;
    int count_ = 0;
    Request queue_[kCapacity];
};

} // namespace playseek
