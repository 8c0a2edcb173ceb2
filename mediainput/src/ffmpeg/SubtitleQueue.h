#pragma once

// The decoded subtitles of a stream waiting to be taken, and the one held back while its
// display time is shortened to end where the next one starts. It owns every subtitle it
// holds and frees them when cleared or destroyed.

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstddef>
#include <deque>

class SubtitleQueue {
public:
    SubtitleQueue() = default;
    ~SubtitleQueue() { clear(); }
    SubtitleQueue(const SubtitleQueue&) = delete;
    SubtitleQueue& operator=(const SubtitleQueue&) = delete;

    // Frees the queued subtitles and the held one.
    void clear();
    bool empty() const { return queue_.empty(); }
    size_t size() const { return queue_.size(); }
    // Takes the subtitle over; sub is left empty.
    void push(AVSubtitle& sub);
    // The oldest subtitle, now the caller's; false when none waits.
    bool pop(AVSubtitle* out);

    // Holds sub until the next one is known and gives back the one held before, its display
    // time cut to end where sub starts; false (nothing given) for the first subtitle.
    bool hold(AVSubtitle& sub, AVSubtitle* released);
    // The held subtitle, with its own end, once nothing follows; false when none is held.
    bool releaseHeld(AVSubtitle* released);

private:
    std::deque<AVSubtitle> queue_;
    bool held_ = false;
    AVSubtitle heldSub_{};
};
