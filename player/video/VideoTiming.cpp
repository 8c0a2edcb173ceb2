/*
 * Decides when queued pictures and subtitles are shown, skipped or finished, from the times passed
 * in and without keeping state.
 */
#include "video/VideoTiming.h"

#include <algorithm>
#include <cmath>

namespace mpvideo {

double frameDuration(AVRational codecTimeBase) {
    if (codecTimeBase.num == 0 || codecTimeBase.den == 0)
        return 0.0;
    return av_q2d(codecTimeBase);
}

double clockAfterPicture(double time, double duration, int repeatPict) {
    // At 2.0 s with a 0.04 s duration, repeatPict 1 gives 2.06.
    return time + duration + repeatPict * (duration * 0.5);
}

bool dropsEarly(double clockDiff, double gap) {
    // A clock 0.5 s behind with a 0.04 s gap drops the picture; 0.02 s behind keeps it.
    // Differences of 10 s or more do not cause a drop.
    return std::fabs(clockDiff) < 10.0 && gap > 0.0 && gap < 10.0 && clockDiff + gap < 0.0;
}

double nextPictureDuration(double gap, double previous) {
    return gap > 0.0 && gap < 10.0 ? gap : previous;
}

double advanceFrameTimer(double frameTimer, double delay, double now) {
    if (delay <= 0.0)
        return frameTimer;
    // Timer 1.0, delay 0.04 and now 1.1 give floor(2.5) = 2, so the timer moves to 1.08.
    const double behind = std::floor((now - frameTimer) / delay);
    return frameTimer + delay * std::max(1.0, behind);
}

bool dropsLate(int queued, bool dropOn, double now, double frameTimer, double nextGap) {
    return queued > 1 && dropOn && now > frameTimer + nextGap;
}

bool subtitleExpired(const SubtitleTimes& first, const SubtitleTimes* second, double pictureTime) {
    if (timeIsSet(first.time) && first.time + first.endDisplayMs / 1000.0 < pictureTime)
        return true;
    return second && timeIsSet(second->time) && pictureTime > second->time;
}

bool subtitleStarted(const SubtitleTimes& sub, uint32_t startDisplayMs, double pictureTime) {
    if (!timeIsSet(sub.time))
        return true;
    return sub.time + startDisplayMs / 1000.0 <= pictureTime;
}

} // namespace mpvideo
