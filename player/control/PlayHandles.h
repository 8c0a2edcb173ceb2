#pragma once

// The owning handle for the decoded frames the renders queue: it frees a frame with
// av_frame_free, so no path frees one by hand.

extern "C" {
#include <libavutil/frame.h>
}

#include <memory>

struct AVFrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, AVFrameFree>;
