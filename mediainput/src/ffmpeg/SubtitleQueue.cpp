/*
 * Passes decoded subtitles on by shallow struct copy, clearing the source wherever it stays
 * reachable, so that each subtitle's rectangles have one owner and are freed once. The queue and
 * the held subtitle are independent: what hold and releaseHeld give back goes to the caller, not
 * into the queue.
 */
#include "SubtitleQueue.h"

#include "MiLog.h"
#include "MiLogTags.h"

#include <utility>

extern "C" {
#include <libavutil/mathematics.h>
}

void SubtitleQueue::clear() {
    for (AVSubtitle& s : queue_)
        avsubtitle_free(&s);
    queue_.clear();
    if (held_)
        avsubtitle_free(&heldSub_);
    held_ = false;
}

void SubtitleQueue::push(AVSubtitle& sub) {
    queue_.push_back(sub);
    sub = AVSubtitle{};
}

bool SubtitleQueue::pop(AVSubtitle* out) {
    if (queue_.empty())
        return false;
    *out = queue_.front();
    queue_.pop_front();
    return true;
}

bool SubtitleQueue::hold(AVSubtitle& sub, AVSubtitle* released) {
    if (held_ && heldSub_.pts != AV_NOPTS_VALUE && sub.pts != AV_NOPTS_VALUE) {
        // pts is in microseconds, the display time in milliseconds after it. A held subtitle shown
        // for 2000 ms is cut to 1500 when the next starts 1.5 s later; a later start or one that
        // goes backwards leaves it unchanged.
        const int64_t gap = av_rescale(sub.pts - heldSub_.pts, 1000, AV_TIME_BASE);
        if (gap >= 0 && gap < heldSub_.end_display_time) {
            miLog(mitag::kFfStream, MI_LOG_INFO, "Subtitle duration reduced from %d to %d\n",
                  static_cast<int>(heldSub_.end_display_time), static_cast<int>(gap));
            heldSub_.end_display_time = static_cast<uint32_t>(gap);
        }
    }
    const bool hadHeld = held_;
    *released = heldSub_;
    heldSub_ = sub;
    sub = AVSubtitle{};
    held_ = true;
    if (!hadHeld)
        *released = AVSubtitle{};
    return hadHeld;
}

bool SubtitleQueue::releaseHeld(AVSubtitle* released) {
    if (!held_)
        return false;
    held_ = false;
    *released = heldSub_;
    heldSub_ = AVSubtitle{};
    return true;
}
