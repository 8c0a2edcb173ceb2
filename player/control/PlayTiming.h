#pragma once

#include <cstdint>

// The clock rules of a preview as plain functions of the clock values, so they can be
// checked row by row without threads.

namespace playtiming {

enum SyncType : int { kSyncAudio = 0, kSyncVideo = 1, kSyncExternal = 2 };

// The master clock for the played streams: audio leads when there is sound, else video;
// -1 when nothing can be played.
int chooseSyncType(bool hasAudio, bool hasVideo);

struct Clocks {
    double audio = 0;
    double video = 0;
    double external = 0;
};

double masterClock(int syncType, bool hasAudio, bool hasVideo, const Clocks& clocks);

// Whether pictures follow their own clock (no correction towards another clock).
bool videoIsMaster(int syncType, bool hasAudio);

// Stretches or shrinks a picture's delay to pull the video clock towards the master.
double targetDelay(double delay, bool videoMaster, double videoClock, double masterClock);

struct ProgressInput {
    int state = 0;
    bool seeking = false;
    double seekTarget = 0;
    double master = 0;
    double video = 0;
    bool hasVideo = false;
    int syncType = kSyncAudio;
};

double progress(const ProgressInput& in);

// Seconds from the host as engine microseconds: truncated, saturated at +-2^61 so that
// two of them add up without overflow, 0 for a value that is no number.
int64_t toMicros(double seconds);

} // namespace playtiming
