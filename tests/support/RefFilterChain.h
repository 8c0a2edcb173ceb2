// A plain libavfilter chain between one buffer source and one buffer sink, with none of
// the project's code in between: the reference that tests and benchmarks compare with.
#pragma once

#include <cstdint>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <string>

namespace mp::test {

class RefFilterChain {
public:
    // sourceArgs are the "buffer" source's options, chain the filters between the two.
    RefFilterChain(const std::string& sourceArgs, const std::string& chain, int threads = 1)
        : graph_(avfilter_graph_alloc()) {
        if (!graph_)
            return;
        graph_->nb_threads = threads;
        if (avfilter_graph_create_filter(&src_, avfilter_get_by_name("buffer"), "in",
                                         sourceArgs.c_str(), nullptr, graph_) < 0 ||
            avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr,
                                         nullptr, graph_) < 0)
            return;
        AVFilterInOut* outs = avfilter_inout_alloc();
        AVFilterInOut* ins = avfilter_inout_alloc();
        if (outs && ins) {
            outs->name = av_strdup("in");
            outs->filter_ctx = src_;
            ins->name = av_strdup("out");
            ins->filter_ctx = sink_;
            const std::string text = "[in] " + chain + " [out]";
            ok_ = avfilter_graph_parse_ptr(graph_, text.c_str(), &ins, &outs, nullptr) >= 0 &&
                  avfilter_graph_config(graph_, nullptr) >= 0;
        }
        avfilter_inout_free(&ins);
        avfilter_inout_free(&outs);
    }
    ~RefFilterChain() { avfilter_graph_free(&graph_); }
    RefFilterChain(const RefFilterChain&) = delete;
    RefFilterChain& operator=(const RefFilterChain&) = delete;

    bool ok() const { return ok_; }
    // By reference, as the project's editor pushes; null ends the stream.
    int push(AVFrame* frame) {
        return av_buffersrc_add_frame_flags(
            src_, frame, frame ? AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH : 0);
    }
    int pull(AVFrame* out) { return av_buffersink_get_frame(sink_, out); }

private:
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* src_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    bool ok_ = false;
};

} // namespace mp::test
