/*
 * Pure arithmetic on microsecond timestamps, with no state but the WindowCut a caller passes in.
 * The two cut functions take a stream's outputs one after another and move that state from Inside
 * towards PastEnd, recording in lastOut the time to report as the end. Unknown times pass through
 * uncut and leave the state alone.
 */
#include "StreamTiming.h"

#include <cmath>

namespace timing {

// A sum overflows only when both operands have the same sign, so b tells the direction. The lower
// end is INT64_MIN + 1 because INT64_MIN means unknown.
int64_t satAdd(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? INT64_MAX : INT64_MIN + 1;
    return r;
}

int64_t satSub(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? INT64_MAX : INT64_MIN + 1;
    return r;
}

int64_t scaleTimestamp(int64_t ts, double scale) {
    if (ts == kUnknown || scale == 1.0)
        return ts;
    const double v = static_cast<double>(ts) * scale;
    // The bounds lie just inside the 64-bit range, since converting a double beyond it is
    // undefined.
    if (!std::isfinite(v) || v >= 9.2e18 || v <= -9.2e18)
        return kUnknown;
    return static_cast<int64_t>(v);
}

// A packet may lie one microsecond before lastPts, which absorbs rounding: 999 against 1000
// passes, 998 is a jump.
bool isJump(int64_t delta, int64_t limit, bool subtitle, int64_t packetTime, int64_t lastPts) {
    return delta < -limit || (delta > limit && !subtitle) || packetTime + 1 < lastPts;
}

CutResult cutAtWindowEnd(WindowCut& cut, int64_t t, int64_t windowEnd, bool audio, int rate,
                         int samples) {
    CutResult r;
    r.samples = samples;
    if (t == kUnknown)
        return r;
    if (t <= windowEnd) {
        cut.lastOut = t;
        if (audio && rate > 0) {
            const int64_t end = t + int64_t(samples) * kSecond / rate;
            if (end > windowEnd) {
                // With the end at 1000000, a 1024-sample frame at 990000 and 48000 Hz ends at
                // 1011333. The slack allows 16479 samples, so it stays whole, but cutTime becomes
                // 1011333 and the next output past the end is dropped.
                const int64_t k = (windowEnd - t + kAudioCutSlack) * rate / kSecond;
                r.samples = k < samples ? static_cast<int>(k) : samples;
                cut.cutTime = t + int64_t(r.samples) * kSecond / rate;
                cut.state = WindowState::FirstPastEnd;
            }
        }
        return r;
    }
    // The first picture past the end is still given. Sound there is kept with 0 samples and the
    // end is set to windowEnd.
    if (cut.state == WindowState::Inside) {
        cut.lastOut = t;
        cut.state = WindowState::FirstPastEnd;
        if (audio) {
            r.samples = 0;
            r.audioPastEnd = true;
            cut.cutTime = cut.lastOut = windowEnd;
        }
        return r;
    }
    if (cut.state == WindowState::FirstPastEnd)
        cut.lastOut = cut.cutTime > 0 ? cut.cutTime : t;
    cut.state = WindowState::PastEnd;
    r.keep = false;
    return r;
}

CutResult cutAtPartEnd(WindowCut& cut, int64_t t, int64_t windowEnd, bool audio, int rate,
                       int samples) {
    CutResult r;
    r.samples = samples;
    if (t == kUnknown)
        return r;
    if (t < windowEnd) {
        cut.lastOut = t;
        if (audio && rate > 0 && t + int64_t(samples) * kSecond / rate > windowEnd) {
            // No slack here: the same frame at 990000 keeps 480 samples and ends exactly at
            // 1000000.
            const int64_t k = (windowEnd - t) * rate / kSecond;
            r.samples = k < samples ? static_cast<int>(k) : samples;
            cut.cutTime = t + int64_t(r.samples) * kSecond / rate;
            cut.state = WindowState::FirstPastEnd;
        }
        // A frame cut to nothing is past the end as well.
        if (!audio || r.samples > 0)
            return r;
    }
    // Set on the first drop only, so later outputs cannot move the reported end.
    if (cut.state != WindowState::PastEnd)
        cut.lastOut = cut.cutTime > 0 ? cut.cutTime : audio ? windowEnd : t;
    cut.state = WindowState::PastEnd;
    r.keep = false;
    return r;
}

int64_t streamEndTime(int64_t nextTime, int64_t largestOut) {
    // With 10 s expected next, a largest output of 12 s gives 10 s, while 16 s exceeds the slack
    // and is returned itself.
    if (nextTime != kUnknown && largestOut >= nextTime && largestOut <= nextTime + kEndTimeSlack)
        return nextTime;
    return largestOut;
}

} // namespace timing
