// Synthetic frames and source descriptions for the stream editor suites.
#pragma once

#include "EditConf.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

#include <cstring>
#include <memory>
#include <vector>

namespace mp::test {

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

inline SRC_ST_PROP videoProps(int w, int h, int fmt = AV_PIX_FMT_YUV420P, int tbNum = 1,
                              int tbDen = 25) {
    SRC_ST_PROP p{};
    p.video.width = w;
    p.video.height = h;
    p.video.pixFmt = fmt;
    p.video.timeBaseNum = tbNum;
    p.video.timeBaseDen = tbDen;
    p.video.sarNum = 1;
    p.video.sarDen = 1;
    return p;
}

inline SRC_ST_PROP audioProps(int rate, AVSampleFormat fmt, uint64_t layout) {
    SRC_ST_PROP p{};
    p.audio.timeBaseNum = 1;
    p.audio.timeBaseDen = rate;
    p.audio.sampleRate = rate;
    p.audio.sampleFmtName = av_get_sample_fmt_name(fmt);
    p.audio.channelLayout = layout;
    return p;
}

// A planar YUV (or any 8-bit) picture: luma filled with y, or with leftY and rightY
// for the two halves (sideBySide) or the top and bottom halves.
inline Frame videoFrame(int w, int h, int64_t pts, int y, int fmt = AV_PIX_FMT_YUV420P,
                        int otherY = -1, bool sideBySide = true) {
    Frame f(av_frame_alloc());
    f->width = w;
    f->height = h;
    f->format = fmt;
    f->pts = pts;
    if (av_frame_get_buffer(f.get(), 32) < 0)
        return nullptr;
    for (int p = 0; p < 4 && f->data[p]; ++p) {
        const int rows = p == 0 ? h : (h + 1) / 2;
        for (int r = 0; r < rows; ++r)
            std::memset(f->data[p] + r * f->linesize[p], p == 0 ? y : 128, f->linesize[p]);
    }
    if (otherY >= 0)
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (sideBySide ? c >= w / 2 : r >= h / 2)
                    f->data[0][r * f->linesize[0] + c] = static_cast<uint8_t>(otherY);
    return f;
}

inline int lumaAt(const AVFrame* f, int x, int y) {
    return f->data[0][y * f->linesize[0] + x];
}

// Interleaved s16 audio with every sample set to value.
inline Frame audioFrame(int rate, int channels, int samples, int16_t value, int64_t pts) {
    Frame f(av_frame_alloc());
    f->format = AV_SAMPLE_FMT_S16;
    f->sample_rate = rate;
    f->nb_samples = samples;
    f->pts = pts;
    av_channel_layout_default(&f->ch_layout, channels);
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return nullptr;
    int16_t* d = reinterpret_cast<int16_t*>(f->data[0]);
    for (int i = 0; i < samples * channels; ++i)
        d[i] = value;
    return f;
}

inline EditConf cropConf(CICropAndZoom rect, int outW, int outH, int aspectNum, int aspectDen,
                         bool pad = true) {
    EditConf c;
    c.cropOn = true;
    c.cropZoom = rect;
    c.outWidth = outW;
    c.outHeight = outH;
    c.aspectNum = aspectNum;
    c.aspectDen = aspectDen;
    c.padAllowed = pad;
    return c;
}

} // namespace mp::test
