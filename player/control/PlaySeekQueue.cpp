#include "PlaySeekQueue.h"

#include <cmath>

namespace playseek {

namespace {
constexpr double kSameTarget = 0.2;
constexpr double kVideoSyncTimeout = 5.0;
constexpr double kLandTimeout = 1.0;
// Timestamps in microseconds and frame rates as fractions: a picture that starts a
// hair after the target, or ends a hair before it, is taken as on it.
constexpr double kOnTheTarget = 0.0005;
} // namespace

bool seekCheck(double pts, double startPosition, double target) {
    if (!(pts > target - 0.1))
        return false;
    if (pts < startPosition - 1)
        return true;
    if (std::fabs(startPosition - target) < 0.5)
        return true;
    if (target > startPosition)
        return pts - startPosition > target - pts;
    // Backward by less than a second: nearer the target than the start is new too, else
    // such a seek would wait out the 5 s limit before showing anything.
    return startPosition - pts > pts - target;
}

bool coversTarget(double pts, double duration, double target) {
    if (duration <= 0)
        return pts >= target - kOnTheTarget;
    return pts + duration > target + kOnTheTarget;
}

SeekQueue::Offer SeekQueue::offer(const Request& asked, double masterClock) {
    if (!std::isfinite(asked.target))
        return kDropped;
    // Positions start at 0; a target before it would find nothing that passes the check.
    Request request = asked;
    if (request.target < 0)
        request.target = 0;
    if (state_ != kIdle) {
        if (std::fabs(request.target - current_.target) < kSameTarget) {
            if (!request.userData)
                return kDropped;
            current_.userData = request.userData;
            return kUserDataReplaced;
        }
    } else if (std::fabs(request.target - masterClock) < kSameTarget && !request.userData) {
        return kDropped;
    }
    for (int i = 0; i < count_; ++i) {
        if (queue_[i].userData == request.userData) {
            queue_[i].target = request.target;
            queue_[i].flags = request.flags;
            return kEntryReplaced;
        }
    }
    if (count_ == kCapacity)
        return kDropped;
    if (count_ > 0 && !queue_[count_ - 1].userData)
        --count_;
    queue_[count_++] = request;
    return kQueued;
}

bool SeekQueue::take(double now, double masterClock, Request* taken) {
    if (state_ != kIdle || count_ == 0)
        return false;
    current_ = queue_[0];
    for (int i = 1; i < count_; ++i)
        queue_[i - 1] = queue_[i];
    --count_;
    stageTime_ = now;
    startPosition_ = masterClock;
    state_ = kSeeking;
    if (taken)
        *taken = current_;
    return true;
}

void SeekQueue::repositioned(bool ok) {
    if (state_ == kSeeking)
        state_ = ok ? kSought : kIdle;
}

bool SeekQueue::syncForVideo(double pts, double duration, double now) {
    if (state_ != kSought)
        return true;
    // Every picture after the repositioning is new: the one that covers the target is
    // shown first, whatever the clocks say; those that end before it are dropped.
    if (coversTarget(pts, duration, current_.target) || now - stageTime_ > kVideoSyncTimeout) {
        state_ = kLanded;
        stageTime_ = now;
        return true;
    }
    return false;
}

void SeekQueue::land(void** notify) {
    state_ = kIdle;
    if (notify)
        *notify = current_.userData;
}

bool SeekQueue::doneForVideo(void** notify) {
    if (notify)
        *notify = nullptr;
    switch (state_) {
    case kIdle:
        return true;
    case kSeeking:
    case kSought:
        return false;
    default:
        land(notify);
        return true;
    }
}

bool SeekQueue::syncForAudio(double audioClock, double now, void** notify, bool* landed) {
    if (notify)
        *notify = nullptr;
    if (landed)
        *landed = false;
    if (state_ != kSought && state_ != kLanded)
        return true;
    if (seekCheck(audioClock, startPosition_, current_.target) || now - stageTime_ > kLandTimeout) {
        land(notify);
        if (landed)
            *landed = true;
        return true;
    }
    return false;
}

bool SeekQueue::dropAudioBefore(double end) const {
    return state_ != kIdle && end <= current_.target + kOnTheTarget;
}

bool SeekQueue::endOfInput(void** notify) {
    if (notify)
        *notify = nullptr;
    // A seek that has found its picture but not yet shown it ends too: the last pictures
    // may run out before the clocks agree or its time limit is checked again.
    if (state_ != kSought && state_ != kLanded)
        return false;
    land(notify);
    return true;
}

void SeekQueue::reset() {
    *this = SeekQueue();
}

} // namespace playseek
