#pragma once

// The timing rules of the picture queue, as plain functions of times in seconds, so that
// the render and its tests share them without a clock.

#include <cstdint>
#include <limits>

extern "C" {
#include <libavutil/rational.h>
}

namespace mpvideo {

// "No time yet": the int64 minimum as a double, as the queue's clocks start.
constexpr double kTimeUnset = static_cast<double>(std::numeric_limits<int64_t>::min());

inline bool timeIsSet(double t) {
    return t != kTimeUnset;
}

// Seconds of one frame from a codec time base; 0 when the base is empty (0/0, n/0, 0/n).
double frameDuration(AVRational codecTimeBase);

// The video clock after a picture at time, repeated repeatPict half frames.
double clockAfterPicture(double time, double duration, int repeatPict);

// A picture decoded too late to matter: the video clock trails the master by more than
// the gap to the last picture shown. clockDiff = video clock - master clock, gap = picture
// time - last picture time.
bool dropsEarly(double clockDiff, double gap);

// A plausible gap between two pictures becomes the new picture duration.
double nextPictureDuration(double gap, double previous);

// Whether a picture whose delay is delay is due at now.
inline bool isDue(double now, double frameTimer, double delay) {
    return now >= frameTimer + delay;
}

// The frame timer after a due picture: forward by whole delays, at least one, so that a
// timer far behind catches up at once.
double advanceFrameTimer(double frameTimer, double delay, double now);

// A queued picture is dropped when a later one is queued and even that one's time has
// passed. nextGap = next picture time - this picture time.
bool dropsLate(int queued, bool dropOn, double now, double frameTimer, double nextGap);

// The first queued subtitle is done when its end has passed, or when a second one is
// queued and the picture reached it. An unset time has no end of its own.
struct SubtitleTimes {
    double time = kTimeUnset; // seconds
    uint32_t endDisplayMs = 0;
};
bool subtitleExpired(const SubtitleTimes& first, const SubtitleTimes* second, double pictureTime);

// Whether a subtitle starts showing at pictureTime. An unset time shows at once.
bool subtitleStarted(const SubtitleTimes& sub, uint32_t startDisplayMs, double pictureTime);

} // namespace mpvideo
