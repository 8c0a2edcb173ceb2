/*
 * Runs pictures through a filter graph that setUp builds and keeps until the size, formats or
 * filter text change. A caller pushes a frame into the buffer source and pulls converted frames
 * from the sink; both calls give false while no graph stands. Errors go through fail, which prints
 * and returns false, and a failed setUp also resets, so once it returns source_ and sink_ are set
 * only beside a configured graph.
 */
#include "TFrameConverter.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cstdio>
#include <locale.h>
#include <memory>

namespace {

struct InOutFree {
    // Frees the whole linked list; the call nulls just the local copy of the pointer.
    void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};
using InOutPtr = std::unique_ptr<AVFilterInOut, InOutFree>;

// FFmpeg reads the numbers of filter options with strtod, which follows the thread's
// locale; a host that set a decimal-comma locale would break "eq=contrast=1.5".
class CLocaleGuard {
public:
    // When newlocale fails, the guard does nothing and the thread keeps its locale.
    CLocaleGuard() : c_(newlocale(LC_ALL_MASK, "C", nullptr)) {
        if (c_)
            previous_ = uselocale(c_);
    }
    ~CLocaleGuard() {
        if (c_) {
            // The thread must leave the locale before it is freed.
            uselocale(previous_);
            freelocale(c_);
        }
    }
    CLocaleGuard(const CLocaleGuard&) = delete;
    CLocaleGuard& operator=(const CLocaleGuard&) = delete;

private:
    locale_t c_;
    locale_t previous_ = nullptr;
};

std::string textOf(const char* text) {
    return text ? std::string(text) : std::string();
}

std::string ratio(AVRational r) {
    return std::to_string(r.num) + "/" + std::to_string(r.den);
}

} // namespace

TFrameConverter::TFrameConverter() = default;

TFrameConverter::~TFrameConverter() {
    reset();
}

bool TFrameConverter::fail(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    std::fprintf(stderr, "AVERROR: %s\n", text);
    return false;
}

// The time base and pixel aspect are not compared, so a change in them alone keeps the graph.
// After reset the formats are -1 and no real picture matches.
bool TFrameConverter::isSetUp(int width, int height, int sourceFormat, int targetFormat,
                              const char* filterText) const {
    return width == width_ && height == height_ && sourceFormat == formats_[0] &&
           targetFormat == formats_[1] && textOf(filterText) == filterText_;
}

void TFrameConverter::reset() {
    // Freeing the graph also frees its filter contexts, so source_ and sink_ are just cleared.
    avfilter_graph_free(&graph_);
    source_ = nullptr;
    sink_ = nullptr;
    width_ = height_ = 0;
    timeBase_ = AVRational{0, 1};
    pixelAspect_ = AVRational{0, 1};
    formats_[0] = formats_[1] = formats_[2] = -1;
    filterText_.clear();
    graphText_.clear();
}

bool TFrameConverter::setUp(int width, int height, AVRational timeBase, AVRational pixelAspect,
                            int sourceFormat, int targetFormat, const char* filterText,
                            bool* changed) {
    const bool same = isSetUp(width, height, sourceFormat, targetFormat, filterText);
    // Set before the build, so it reads true also when the build then fails.
    if (changed)
        *changed = !same;
    if (same)
        return true;

    reset();
    width_ = width;
    height_ = height;
    timeBase_ = timeBase;
    pixelAspect_ = pixelAspect;
    formats_[0] = sourceFormat;
    formats_[1] = targetFormat;
    formats_[2] = -1;
    filterText_ = textOf(filterText);

    // A failed set-up leaves the converter reset, so that the same values are tried (and
    // reported) again instead of passing for a working graph.
    const auto failReset = [this](int error) {
        reset();
        return fail(error);
    };

    const char* sourceName = av_get_pix_fmt_name(static_cast<AVPixelFormat>(sourceFormat));
    const char* targetName = av_get_pix_fmt_name(static_cast<AVPixelFormat>(targetFormat));
    // Unknown format numbers have no name.
    if (!sourceName || !targetName)
        return failReset(AVERROR(EINVAL));

    graph_ = avfilter_graph_alloc();
    if (!graph_)
        return failReset(AVERROR(ENOMEM));
    // One picture at a time through a scaler: a pool of a thread per core costs more to
    // start and to wake than it shares out, and the first picture waited for it.
    graph_->nb_threads = 1;

    const std::string args = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                             ":pix_fmt=" + sourceName + ":time_base=" + ratio(timeBase) +
                             ":pixel_aspect=" + ratio(pixelAspect);
    // Lives to the end of the function, so the filter text parsed below is covered too.
    CLocaleGuard cLocale;
    int ret = avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in",
                                           args.c_str(), nullptr, graph_);
    if (ret < 0)
        return failReset(ret);

    // Allocated and initialised in two steps, because the sink's format list has to be set before
    // its init.
    sink_ = avfilter_graph_alloc_filter(graph_, avfilter_get_by_name("buffersink"), "out");
    if (!sink_)
        return failReset(AVERROR(ENOMEM));
    // Reads from the target format up to the -1 in formats_[2].
    ret = av_opt_set_int_list(sink_, "pix_fmts", &formats_[1], -1, AV_OPT_SEARCH_CHILDREN);
    if (ret >= 0)
        ret = avfilter_init_str(sink_, nullptr);
    if (ret < 0)
        return failReset(ret);

    InOutPtr outputs(avfilter_inout_alloc());
    InOutPtr inputs(avfilter_inout_alloc());
    if (!outputs || !inputs)
        return failReset(AVERROR(ENOMEM));
    // The names are seen from the parsed text: the source's open output feeds its "in", and the
    // sink's open input takes its "out".
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    outputs->pad_idx = 0;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    inputs->pad_idx = 0;
    if (!outputs->name || !inputs->name)
        return failReset(AVERROR(ENOMEM));

    std::string text;
    // The text "null" counts as no filter. With "hflip" and a bgra target the result is
    // "hflip,format=bgra".
    if (!filterText_.empty() && filterText_ != "null")
        text = filterText_ + ",";
    text += "format=";
    text += targetName;

    // The parser takes over the lists and may change both pointers, so ownership is released first
    // and whatever it leaves is taken back to be freed.
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    ret = avfilter_graph_parse_ptr(graph_, text.c_str(), &in, &out, nullptr);
    inputs.reset(in);
    outputs.reset(out);
    if (ret >= 0)
        ret = avfilter_graph_config(graph_, nullptr);
    if (ret < 0)
        return failReset(ret);
    graphText_ = text;
    return true;
}

bool TFrameConverter::push(AVFrame* frame) {
    if (!source_)
        return false;
    const int ret = av_buffersrc_add_frame_flags(source_, frame, 0);
    if (ret < 0)
        return fail(ret);
    return true;
}

// The caller's pointer is written only on success.
bool TFrameConverter::pull(AVFrame** out) {
    if (!out || !sink_)
        return false;
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        return fail(AVERROR(ENOMEM));
    const int ret = av_buffersink_get_frame(sink_, frame);
    if (ret < 0) {
        av_frame_free(&frame);
        // More input needed or input ended: both are normal answers, so nothing is printed.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return false;
        return fail(ret);
    }
    *out = frame;
    return true;
}
