#include "ParallelInput.h"

#include "MediaStream.h"

extern "C" {
#include <libavutil/error.h>
}

void ParallelInput::findSlowestStream() {
    // A stream times itself by its last output, so one whose next frame already waits may
    // well look slowest (all do at the start, level at 0). Reading its input then gives
    // the waiting stream nothing: that input is read ahead as fast as its reader queued
    // it, and past the mix's end, while the other inputs wait.
    int64_t slowestAll = INT64_MAX, slowestWaiting = INT64_MAX;
    int all = -1, waiting = -1;
    const int count = streamCount();
    for (int p = 0; p < count; ++p) {
        MediaStream* st = streamAt(p);
        if (!st || !st->isUsed())
            continue;
        const int64_t ts = st->nextTimestamp();
        if (ts < slowestAll) {
            slowestAll = ts;
            all = p;
        }
        // Packets queued but not decoded yet are not a reason to read more for it.
        if (ts < slowestWaiting && !st->hasOutput(false) && !st->fifoNotEmpty()) {
            slowestWaiting = ts;
            waiting = p;
        }
    }
    const int found = waiting >= 0 ? waiting : all;
    if (found >= 0)
        slowest_ = found;
    slowestOfAll_ = all;
}

int ParallelInput::getPacket(AVPacket* packet) {
    if (ended_)
        return AVERROR_EOF;
    const int ret = BaseInputProxy::getPacket(packet);
    if (ret != AVERROR_EOF)
        return ret;
    // An input read for a waiting stream that ran out ends the mix only when it also holds
    // the slowest stream; until then the others catch up (one whose reader fell behind, say).
    if (slowestOfAll_ >= 0 && inputForPosition(slowestOfAll_) != inputForPosition(slowest_))
        return AVERROR(EAGAIN);
    ended_ = true;
    return ret;
}

bool ParallelInput::seekTo(int64_t microseconds, int stream) {
    if (!BaseInputProxy::seekTo(microseconds, stream))
        return false;
    ended_ = false;
    return true;
}
