#pragma once

// The timestamp arithmetic of an FFmpeg stream, apart from any FFmpeg object so that it can
// be checked row by row: saturated sums, the jump tests of timestamp repair, the cut at the
// window's end and the end-time estimate. Times are microseconds unless a name says else.

#include <cstdint>

namespace timing {

constexpr int64_t kSecond = 1000000;
// The unknown time, FFmpeg's AV_NOPTS_VALUE, named here without FFmpeg's headers.
constexpr int64_t kUnknown = INT64_MIN;
// A stream of a format that allows discontinuities (MPEG-TS) jumped when a packet lies this
// far from the expected time; real gaps between packets stay well below it.
constexpr int64_t kDiscontinuityJump = 10 * kSecond;
// Elsewhere a timestamp this far (10 hours) from the expected one is damage, not a jump.
constexpr int64_t kImplausibleJump = 36000 * kSecond;
// Audio is cut up to a third of a second past the window's end: the sound of the window's
// last picture goes on until that picture's display time is over.
constexpr int64_t kAudioCutSlack = 333333;
// An end time at most this far behind the largest output time is the expected next time.
constexpr int64_t kEndTimeSlack = 5 * kSecond;

// a + b and a - b, held at the ends of the range: damaged files carry any timestamp.
int64_t satAdd(int64_t a, int64_t b);
int64_t satSub(int64_t a, int64_t b);
// Multiplies a timestamp by the scale; a result outside the 64-bit range is unknown.
int64_t scaleTimestamp(int64_t ts, double scale);

// True when a packet delta off the expected time is a jump: behind it by more than limit,
// ahead by more than limit (subtitles may come far ahead, they are never jumps that way), or
// a packet time before the last presentation time.
bool isJump(int64_t delta, int64_t limit, bool subtitle, int64_t packetTime, int64_t lastPts);

enum class WindowState {
    Inside,       // outputs still lie inside the window
    FirstPastEnd, // the first output past the end was given, or audio was cut at it
    PastEnd,      // every further output is dropped and the stream has ended
};

struct WindowCut {
    WindowState state = WindowState::Inside;
    int64_t cutTime = 0; // where cut audio ends, 0 when nothing was cut
    int64_t lastOut = 0; // the time the stream reports as its last output
};

struct CutResult {
    bool keep = true;
    int samples = 0;           // audio samples kept of the output
    bool audioPastEnd = false; // audio came past the end without a cut frame before it
};

// The cut of one output at time t (unknown: kept) for a window ending at windowEnd. Audio
// outputs give their sample rate and count (a rate of 0 is not cut); others pass 0 for both.
CutResult cutAtWindowEnd(WindowCut& cut, int64_t t, int64_t windowEnd, bool audio, int rate,
                         int samples);

// The cut of a window that is one part of a timeline: it ends at its end, so that the next
// part can start there. Outputs from windowEnd on are dropped (the first ends the stream),
// and a sound frame across it keeps only its samples before it.
CutResult cutAtPartEnd(WindowCut& cut, int64_t t, int64_t windowEnd, bool audio, int rate,
                       int samples);

// The stream's end time from the expected next time and the largest output time.
int64_t streamEndTime(int64_t nextTime, int64_t largestOut);

} // namespace timing
