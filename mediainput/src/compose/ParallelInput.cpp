#include "ParallelInput.h"

#include "MediaStream.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

void ParallelInput::findSlowestStream() {
    int64_t smallest = INT64_MAX;
    int found = -1;
    const int count = streamCount();
    for (int p = 0; p < count; ++p) {
        MediaStream* st = streamAt(p);
        if (!st || !st->isUsed())
            continue;
        const bool subtitle = st->mediaType() == AVMEDIA_TYPE_SUBTITLE;
        if (subtitle && subtitlesDone_.count(inputForPosition(p)))
            continue;
        // Subtitles win a tie: they are read ahead of the pictures they go on, or a burn-in
        // would move its overlay past a cue that is still to be read.
        const int64_t ts = st->nextTimestamp();
        if (ts < smallest || (subtitle && ts == smallest && ts != INT64_MAX)) {
            smallest = ts;
            found = p;
        }
    }
    if (found >= 0)
        slowest_ = found;
}

int ParallelInput::getPacket(AVPacket* packet) {
    if (ended_)
        return AVERROR_EOF;
    for (;;) {
        const int ret = BaseInputProxy::getPacket(packet);
        if (ret != AVERROR_EOF)
            return ret;
        // A subtitle stream stands still between its cues, so it is often the slowest; its
        // file running out (an external subtitle file after its last cue) says nothing about
        // where the pictures and the sound end.
        MediaStream* st = slowest_ >= 0 ? streamAt(slowest_) : nullptr;
        MediaInputBase* source = inputForPosition(slowest_);
        if (!st || !source || st->mediaType() != AVMEDIA_TYPE_SUBTITLE ||
            !subtitlesDone_.insert(source).second)
            break;
        const int before = slowest_;
        findSlowestStream();
        if (slowest_ == before)
            break; // nothing but subtitles left
    }
    ended_ = true;
    return AVERROR_EOF;
}

bool ParallelInput::seekTo(int64_t microseconds, int stream) {
    if (!BaseInputProxy::seekTo(microseconds, stream))
        return false;
    ended_ = false;
    subtitlesDone_.clear();
    return true;
}
