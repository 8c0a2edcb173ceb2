#pragma once

// Owning handles for the FFmpeg objects the engine keeps, and the constants every part of it
// shares. A handle frees its object with the matching FFmpeg call, so no error path frees by
// hand.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace ff {

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Frees a filter graph and nulls the pointer. avfilter_graph_request_oldest() leaves the
// frame it peeked at with the graph's sink, and the buffer sinks of FFmpeg 5.1 do not free
// that frame with the graph: it is taken out first.
inline void freeFilterGraph(AVFilterGraph*& graph) {
    if (!graph)
        return;
    std::unique_ptr<AVFrame, FrameFree> peeked;
    for (unsigned i = 0; i < graph->nb_filters; ++i) {
        AVFilterContext* f = graph->filters[i];
        if (!f || f->nb_inputs < 1 || !f->inputs[0] ||
            (std::strcmp(f->filter->name, "buffersink") != 0 &&
             std::strcmp(f->filter->name, "abuffersink") != 0))
            continue;
        if (!peeked)
            peeked.reset(av_frame_alloc());
        // Nothing parked there is just as good.
        if (peeked &&
            av_buffersink_get_frame_flags(f, peeked.get(), AV_BUFFERSINK_FLAG_NO_REQUEST) >= 0)
            av_frame_unref(peeked.get());
    }
    avfilter_graph_free(&graph);
}

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
// An input opened by avformat_open_input; closing it also frees the context.
struct InputContextClose {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct DictionaryFree {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};
struct FilterGraphFree {
    void operator()(AVFilterGraph* g) const { freeFilterGraph(g); }
};
struct FilterInOutFree {
    void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};
struct ScalerFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct ResamplerFree {
    void operator()(SwrContext* c) const { swr_free(&c); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextClose>;
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryFree>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphFree>;
using FilterInOutPtr = std::unique_ptr<AVFilterInOut, FilterInOutFree>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFree>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFree>;

using PacketQueue = std::deque<PacketPtr>;

// A dictionary that FFmpeg's calls fill through out() (they take AVDictionary**), freed at
// the end of its scope or by reset(); release() hands it on.
class Dictionary {
public:
    Dictionary() = default;
    ~Dictionary() { reset(); }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    AVDictionary** out() { return &dict_; }
    AVDictionary* get() const { return dict_; }
    void reset() { av_dict_free(&dict_); }
    AVDictionary* release() {
        AVDictionary* d = dict_;
        dict_ = nullptr;
        return d;
    }

private:
    AVDictionary* dict_ = nullptr;
};

// One dictionary per stream, laid out as the AVDictionary** array FFmpeg reads; each entry
// is freed with the array.
class DictionaryArray {
public:
    explicit DictionaryArray(size_t count) : dicts_(count, nullptr) {}
    ~DictionaryArray() {
        for (AVDictionary*& d : dicts_)
            av_dict_free(&d);
    }
    DictionaryArray(const DictionaryArray&) = delete;
    DictionaryArray& operator=(const DictionaryArray&) = delete;
    AVDictionary*& operator[](size_t i) { return dicts_[i]; }
    AVDictionary** data() { return dicts_.data(); }

private:
    std::vector<AVDictionary*> dicts_;
};
using FrameQueue = std::deque<FramePtr>;

// The engine's clock: every time in its records is in microseconds.
constexpr AVRational kMicros{1, AV_TIME_BASE};

// The stereo companion codec of the FFmpeg build the engine was first made for; a stock
// build never reports it, so streams that carry it are skipped where it is named.
constexpr int kStereoCompanionCodecId = 0x57415834;

// Frees the pictures and texts of one subtitle rectangle, then the rectangle.
inline void freeSubtitleRect(AVSubtitleRect*& rect) {
    if (!rect)
        return;
    av_freep(&rect->data[0]);
    av_freep(&rect->data[1]);
    av_freep(&rect->text);
    av_freep(&rect->ass);
    av_freep(&rect);
}

} // namespace ff
