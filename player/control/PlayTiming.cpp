/*
 * Picks the leading clock, pulls picture delays towards it, and turns clock values into a position
 * or whole microseconds. The playtiming functions keep no state and work only on the values passed
 * in.
 */
#include "PlayTiming.h"

#include "PlayClock.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/time.h>
}

namespace {

class SystemPlayClock : public IPlayClock {
public:
    int64_t nowMicros() const override { return av_gettime_relative(); }
};

} // namespace

IPlayClock& systemPlayClock() {
    static SystemPlayClock clock;
    return clock;
}

namespace playtiming {

int chooseSyncType(bool hasAudio, bool hasVideo) {
    if (hasAudio)
        return kSyncAudio;
    if (hasVideo)
        return kSyncVideo;
    return -1;
}

double masterClock(int syncType, bool hasAudio, bool hasVideo, const Clocks& clocks) {
    switch (syncType) {
    case kSyncVideo:
        return hasVideo ? clocks.video : clocks.audio;
    case kSyncAudio:
        return hasAudio ? clocks.audio : clocks.video;
    // The -1 that chooseSyncType returns for no streams ends here too.
    default:
        return clocks.external;
    }
}

bool videoIsMaster(int syncType, bool hasAudio) {
    return syncType == kSyncVideo || (syncType == kSyncAudio && !hasAudio);
}

double targetDelay(double delay, bool videoMaster, double videoClock, double masterClock) {
    if (videoMaster)
        return delay;
    const double diff = videoClock - masterClock;
    // With a delay of 0.04, pictures 0.05 behind get 0, 0.05 ahead get 0.08, and 0.03 either way
    // keep 0.04. The floor of 0.01 stops very short delays from being corrected for tiny
    // differences; gaps of 10 seconds or more are left alone.
    const double threshold = std::max(delay, 0.01);
    if (std::fabs(diff) < 10.0) {
        if (diff <= -threshold)
            return 0;
        if (diff >= threshold)
            return 2 * delay;
    }
    return delay;
}

double progress(const ProgressInput& in) {
    if (in.state == 0 || in.state == 3)
        return 0;
    double position = in.master;
    // A seek reports its target at once, whatever the clocks read. Otherwise pictures over 2
    // seconds ahead of the sound give the position: sound at 10 and video at 12.5 report 12.5.
    if (in.seeking)
        position = in.seekTarget;
    else if (in.hasVideo && in.syncType == kSyncAudio && in.video - in.master > 2.0)
        position = in.video;
    return std::max(position, 0.0);
}

int64_t toMicros(double seconds) {
    // Far beyond any input, and small enough that origin plus start, plus a target or
    // plus a length, stays within 64 bits.
    constexpr int64_t kLimit = INT64_C(1) << 61;
    const double micros = seconds * 1000000.0;
    // NaN fails both limit checks below and would reach the cast, so it is caught first.
    if (std::isnan(micros))
        return 0;
    // The cast of a value outside the range is undefined; hosts hand in what they like.
    if (micros >= static_cast<double>(kLimit))
        return kLimit;
    if (micros <= -static_cast<double>(kLimit))
        return -kLimit;
    return static_cast<int64_t>(micros);
}

} // namespace playtiming
