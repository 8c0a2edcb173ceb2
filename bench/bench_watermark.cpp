// The "waterm" input over the 1080p clip with the RGBA PNG watermark, read to the end,
// beside a bare libavfilter overlay graph laying the same picture over the same decoded
// frames in the same process.
#include "../tests/mediainput/test_3d_kit.h"
#include "BareVideo.h"
#include "avMediaInput.h"

#include <Rezorez.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace {

using bench::Clock;
using bench::secondsSince;

// Frames of the marked video read to the end; -1 when the input does not open.
int projectFrames(const std::string& description) {
    avMediainputfile* file = avMedia_ParseInputFileSimple(description.c_str());
    if (!file)
        return -1;
    int video = -1;
    for (int i = 0; i < file->streamCount; ++i) {
        const bool first = video < 0 && file->streams[i]->mediaType == AVMEDIA_TYPE_VIDEO;
        if (first)
            video = i;
        avMedia_SetDiscardFlag(file->streams[i], first);
    }
    if (video < 0 || avMedia_StartInputFileEx(file, AV_APP_TYPE_INFO) != 0) {
        avMedia_CloseInputFile(file);
        return -1;
    }
    // Far more frames than the clip holds: read to the end.
    AVFrame* last = nullptr;
    const int frames =
        mp::test::readFrames(file->input, file->streams[video]->stream, 1 << 20, &last);
    av_frame_free(&last);
    avMedia_CloseInputFile(file);
    return frames;
}

// A buffer source for pictures like this one.
AVFilterContext* bufferFor(AVFilterGraph* graph, const char* name, const AVFrame* f,
                           AVRational timeBase) {
    char args[256];
    std::snprintf(args, sizeof(args),
                  "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=1/1", f->width,
                  f->height, f->format, timeBase.num, timeBase.den);
    AVFilterContext* ctx = nullptr;
    return avfilter_graph_create_filter(&ctx, avfilter_get_by_name("buffer"), name, args, nullptr,
                                        graph) >= 0
               ? ctx
               : nullptr;
}

// The same work bare: both files decoded with one thread, the picture laid over every
// frame by one overlay filter in one thread, read to the end; the frames out or -1.
int referenceFrames(const std::string& clip, const std::string& png) {
    bench::BareVideo main(clip, 1), mark(png, 1);
    int64_t t = 0;
    const AVFrame* picture = mark.ok() ? mark.next(&t) : nullptr;
    const AVFrame* first = main.ok() ? main.next(&t) : nullptr;
    if (!picture || !first)
        return -1;
    std::unique_ptr<AVFilterGraph, void (*)(AVFilterGraph*)> graph(
        avfilter_graph_alloc(), [](AVFilterGraph* g) { avfilter_graph_free(&g); });
    if (!graph)
        return -1;
    graph->nb_threads = 1;
    AVFilterContext* over = nullptr;
    AVFilterContext* sink = nullptr;
    AVFilterContext* in0 = bufferFor(graph.get(), "i0", first, main.stream()->time_base);
    AVFilterContext* in1 = bufferFor(graph.get(), "i1", picture, AVRational{1, 25});
    if (!in0 || !in1 ||
        avfilter_graph_create_filter(&over, avfilter_get_by_name("overlay"), "over", "10:10",
                                     nullptr, graph.get()) < 0 ||
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                     nullptr, graph.get()) < 0 ||
        avfilter_link(in0, 0, over, 0) < 0 || avfilter_link(in1, 0, over, 1) < 0 ||
        avfilter_link(over, 0, sink, 0) < 0 || avfilter_graph_config(graph.get(), nullptr) < 0)
        return -1;
    AVFrame* still = av_frame_clone(picture);
    if (!still || av_buffersrc_add_frame(in1, still) < 0) {
        av_frame_free(&still);
        return -1;
    }
    av_frame_free(&still);
    // The one picture stays over every frame.
    if (av_buffersrc_add_frame(in1, nullptr) < 0)
        return -1;
    AVFrame* out = av_frame_alloc();
    int frames = 0;
    auto drain = [&] {
        while (av_buffersink_get_frame(sink, out) >= 0) {
            ++frames;
            av_frame_unref(out);
        }
    };
    for (const AVFrame* f = first; f; f = main.next(&t)) {
        AVFrame* copy = av_frame_clone(f);
        copy->pts = f->best_effort_timestamp;
        const int r = av_buffersrc_add_frame(in0, copy);
        av_frame_free(&copy);
        if (r < 0)
            break;
        drain();
    }
    if (av_buffersrc_add_frame(in0, nullptr) >= 0)
        drain();
    av_frame_free(&out);
    return frames;
}

} // namespace

int main() {
    const char* dir = std::getenv("MP_TEST_MEDIA_DIR");
    const std::string media = dir ? dir : "build/release/media";
    const std::string clip = media + "/bench_1080p.mp4", png = media + "/rgba.png";
    av_log_set_level(AV_LOG_ERROR);
    SetLogLevel(3); // the plug-in input is tried first for the picture and logs its absence
    const std::string description = "waterm=wf:" + png + ",wopt:10:10:0:0:0,fn:" + clip;

    // Best of alternating runs, so that a busy machine hurts both sides alike. The engine
    // decodes with one thread unless told otherwise: the bare side is held to the same.
    double project = 0, reference = 0;
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        const int frames = projectFrames(description);
        const double p = secondsSince(t0);
        t0 = Clock::now();
        const int bare = referenceFrames(clip, png);
        const double r = secondsSince(t0);
        if (frames <= 0 || bare <= 0) {
            std::fprintf(stderr, "cannot read %s\n", description.c_str());
            return 1;
        }
        if (frames != bare)
            std::fprintf(stderr, "watermark: %d frames against %d\n", frames, bare);
        project = std::max(project, frames / p);
        reference = std::max(reference, bare / r);
    }
    bench::printLine("watermark", project, reference, "fps", true);
    return 0;
}
