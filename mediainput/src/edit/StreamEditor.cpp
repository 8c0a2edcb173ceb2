/*
 * Runs decoded pictures or sound through FFmpeg filter graphs whose text is put together from each
 * input's edit settings. init stores the inputs, numbers them in name order and has
 * composeAndBuild write one filter chain per input and build the graph. After that pushFrame feeds
 * the graph, and hasOutput or takeOutput pulls finished frames into a pending slot. For stereo
 * pictures whose two eyes are both needed, a second graph with the same text runs beside the
 * first, and the two results are paired or merged after filtering. A change of source properties,
 * or a seek while filters still hold frames, goes through changeInput, which drops the graphs and
 * builds them again.
 */
#include "StreamEditor.h"

#include "CLocale.h"
#include "CropZoom.h"
#include "FfHandles.h"
#include "MiLog.h"
#include "MiLogTags.h"
#include "Stereo3D.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cinttypes>
#include <cmath>

namespace {

constexpr const char* kTag = mitag::kEditor;
constexpr const char* kBuildTag = mitag::kInput;

using ff::FramePtr;
using InOutPtr = ff::FilterInOutPtr;

// Limits a setting to -100..100 and cuts off the fraction, so 250.0 gives 100 and -3.7 gives -3.
// NaN has to be caught first: std::clamp would hand it through, and converting it to int is
// undefined.
int clampSetting(double v) {
    if (!(v == v)) // NaN
        return 0;
    return static_cast<int>(std::clamp(v, -100.0, 100.0));
}

// 0..60 for positive settings, 300..360 for negative ones.
int hueDegrees(int h) {
    h = std::clamp(h, -100, 100);
    if (h == 0)
        return 0;
    if (h > 0)
        return static_cast<int>(h / 100.0 * 60);
    // Negative settings turn the other way round the colour circle: -50 gives 50 / 100 * 60 + 300
    // = 330 degrees, and -1 gives 359 after the cut to int.
    return static_cast<int>((h + 100) / 100.0 * 60 + 300);
}

// A new frame that owns a copy of img and carries like's timing and properties.
FramePtr frameFromImage(const StereoImage& img, const AVFrame* like) {
    // Size and format must be set before av_frame_get_buffer, which works out the plane sizes from
    // them. The result is null when allocation or copying the properties fails.
    FramePtr f(av_frame_alloc());
    if (!f)
        return nullptr;
    f->width = img.width;
    f->height = img.height;
    f->format = img.format;
    if (av_frame_get_buffer(f.get(), 32) < 0 || av_frame_copy_props(f.get(), like) < 0)
        return nullptr;
    const uint8_t* planes[4] = {img.data[0], img.data[1], img.data[2], img.data[3]};
    av_image_copy(f->data, f->linesize, planes, img.linesize,
                  static_cast<AVPixelFormat>(img.format), img.width, img.height);
    return f;
}

// Like frameFromImage but with the pixels left unset: the caller has to fill the whole picture
// before handing it on.
FramePtr blankFrameLike(const AVFrame* like, int w, int h) {
    FramePtr f(av_frame_alloc());
    if (!f)
        return nullptr;
    f->width = w;
    f->height = h;
    f->format = like->format;
    if (av_frame_get_buffer(f.get(), 32) < 0 || av_frame_copy_props(f.get(), like) < 0)
        return nullptr;
    return f;
}

// Replaces whole "[label]" occurrences of input names by their chain outputs, in one pass,
// so that "i1" never touches "[i10]" and a replaced label is never replaced again.
std::string rewriteLabels(const std::string& text, const std::map<std::string, int>& outputs) {
    // With outputs {i1: 0, i2: 1}, "[i1][i2]overlay[x]" becomes "[O0][O1]overlay[x]". A label that
    // is not an input name, or a bracket that is never closed, is copied character by character.
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '[') {
            const size_t close = text.find(']', i + 1);
            if (close != std::string::npos) {
                const auto it = outputs.find(text.substr(i + 1, close - i - 1));
                if (it != outputs.end()) {
                    out += formatC("[O%d]", it->second);
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

bool isStereoSplitLayout(int layout) {
    return layout == STEREO_IN_SBS || layout == STEREO_IN_SBS_ALT1 || layout == STEREO_IN_SBS_ALT2;
}

} // namespace

// The sources and the sink are plain pointers to filter contexts that the graph owns and frees, so
// they must be cleared along with it or they would dangle.
void StreamEditor::Graph::reset() {
    graph.reset();
    sources.clear();
    sink = nullptr;
}

StreamEditor::StreamEditor() = default;

StreamEditor::~StreamEditor() {
    main_.reset();
    aux_.reset();
    dropPending();
}

bool StreamEditor::hasGraph() const {
    return main_.graph != nullptr;
}

// Finds an input by its number in name order, which is also the index of its buffer source in
// Graph::sources. Null when no input has that number.
const StreamEditor::Input* StreamEditor::inputAt(int position) const {
    for (const auto& [name, in] : inputs_)
        if (in.position == position)
            return &in;
    return nullptr;
}

// Takes as many inputs as the shortest of names, streams and confs has. All must share one media
// type, taken from the stream if there is one and otherwise from mediaTypes. Returns a negative
// value on failure; 0 can also mean that the graph still waits for a pixel format.
int StreamEditor::init(const std::string& customGraph, const std::vector<std::string>& names,
                       const std::vector<MediaStream*>& streams,
                       const std::vector<const EditConf*>& confs,
                       const std::vector<SRC_ST_PROP>* props, const std::vector<int>* mediaTypes) {
    customGraph_ = customGraph;
    const size_t count = std::min({names.size(), streams.size(), confs.size()});
    for (size_t i = 0; i < count; ++i) {
        Input in;
        in.stream = editorSourceOf(streams[i]);
        if (confs[i])
            in.conf = *confs[i];
        if (props && i < props->size()) {
            in.props = (*props)[i];
            in.hasProps = true;
        }
        int type = -1;
        if (in.stream)
            type = in.stream->mediaType();
        else if (mediaTypes && i < mediaTypes->size())
            type = (*mediaTypes)[i];
        if (i == 0) {
            mediaType_ = type;
        } else if (type != mediaType_) {
            miLog(kTag, MI_LOG_ERROR, "Media type is not the same in the streams");
            inputs_.clear();
            return -1;
        }
        if (in.conf.stereoOn && mediaType_ == AVMEDIA_TYPE_VIDEO) {
            const AVVideo3D& v = in.conf.video3D;
            miLog(kTag, MI_LOG_INFO, "Need a aux graph to do edit?");
            inLayout_ = v.inputLayout;
            outLayout_ = v.outputLayout;
            // A second graph is needed only when the source already holds two eyes and the output
            // uses both. A 2D source is filtered once and split afterwards, and a left or right
            // output needs just one view. These stereo members exist once per editor, so the last
            // stereo input in the list sets them.
            auxOn_ = v.inputLayout != STEREO_IN_2D && v.outputLayout != STEREO_OUT_NONE &&
                     v.outputLayout != STEREO_OUT_LEFT && v.outputLayout != STEREO_OUT_RIGHT;
            swapEyes_ = v.swapEyes != 0;
            if (!stereo_)
                stereo_ = std::make_unique<Stereo3DConverter>();
            stereo_->configure(v.inputLayout, v.outputLayout, v.depthPercent, v.swapEyes);
        }
        inputs_[names[i]] = std::move(in);
    }
    // A repeated name overwrites its earlier map entry, so fewer entries than inputs read means a
    // duplicate.
    if (inputs_.size() != count) {
        miLog(kTag, MI_LOG_ERROR, "Input names of a stream editor must differ");
        inputs_.clear();
        return -1;
    }
    if (inputs_.empty())
        return -1;
    // Chains and sources follow the map's order of names, so positions do too.
    int position = 0;
    for (auto& entry : inputs_)
        entry.second.position = position++;
    return composeAndBuild(std::string());
}

// Writes the arguments of the audio source into in.sourceArgs and returns the chain: volume, then
// format conversion, then a time base of microseconds. With volume 128 and float samples and no
// conversion the chain is "volume=0.50:float,asettb=AVTB ".
std::string StreamEditor::composeAudio(Input& in) {
    const SRC_ST_PROP::Audio& a = in.props.audio;
    const char* fmtName = a.sampleFmtName ? a.sampleFmtName : "";
    in.sourceArgs =
        formatC("time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channel_layout=0x%" PRIx64,
                a.timeBaseNum, a.timeBaseDen, a.sampleRate, fmtName, a.channelLayout);
    std::string chain;
    const EditConf& c = in.conf;
    if (c.volumeOn) {
        // The volume filter is told to calculate in the kind of number the samples have; an empty
        // format name counts as float. A name FFmpeg does not know leaves precision null, and the
        // volume step is then left out with an error logged. Volume 256 means unchanged and needs
        // no filter.
        const AVSampleFormat fmt = av_get_sample_fmt(fmtName);
        const char* precision = nullptr;
        if (!*fmtName || fmt == AV_SAMPLE_FMT_FLT || fmt == AV_SAMPLE_FMT_FLTP)
            precision = "float";
        else if (fmt == AV_SAMPLE_FMT_DBL || fmt == AV_SAMPLE_FMT_DBLP)
            precision = "double";
        else if (fmt != AV_SAMPLE_FMT_NONE)
            precision = "fixed";
        if (!precision)
            miLog(mitag::kEditorGraph, MI_LOG_ERROR, "sample fmt is unknown when adjust volume");
        else if (c.volume != 256)
            // A negative gain would turn the sound upside down; below 0 is silence.
            chain += formatC("volume=%1.2f:%s,", std::max(c.volume, 0) / 256.0, precision);
    }
    if (c.audioFormatOn) {
        const AUDIOPROP& f = c.audioFormat;
        const char* name = av_get_sample_fmt_name(static_cast<AVSampleFormat>(f.sampleFmt));
        AVChannelLayout layout = {};
        // A channel mask of 0 means that only the number of channels is known, so FFmpeg's default
        // layout for that number is used.
        if (f.channelLayout != 0)
            av_channel_layout_from_mask(&layout, static_cast<uint32_t>(f.channelLayout));
        else
            av_channel_layout_default(&layout, f.channels);
        char layoutText[64] = "";
        av_channel_layout_describe(&layout, layoutText, sizeof(layoutText));
        av_channel_layout_uninit(&layout);
        if (name)
            chain += formatC("aformat=sample_fmts=%s:channel_layouts=%s:sample_rates=%d,", name,
                             layoutText, f.sampleRate);
        else
            miLog(kTag, MI_LOG_ERROR, "audio output format %d is unknown", f.sampleFmt);
    }
    return chain + "asettb=AVTB ";
}

// Returns the scale and pad filters that fit the crop into the output size, or an empty text when
// neither is needed. It also sets in.pads and the input's output size. The rectangle is passed by
// reference because the geometry may adjust it, so the caller must build its crop filter after
// this call.
std::string StreamEditor::scaleAndPad(Input& in, CICropAndZoom& rect, int srcWidth, int srcHeight) {
    const SRC_ST_PROP::Video& v = in.props.video;
    const EditConf& c = in.conf;
    const double sar =
        (v.sarNum != 0 && v.sarDen != 0) ? static_cast<double>(v.sarNum) / v.sarDen : 1.0;
    int outW = c.outWidth, outH = c.outHeight;
    if (outW <= 0 || outH <= 0) {
        // No output size: keep the crop's own size.
        outW = rect.width;
        outH = rect.height;
    }
    // The sample aspect ratio that gives the output its display aspect. For 720x576 shown at 16:9
    // it is 576 * 16 / (720 * 9) = 1.42; for 1920x1080 it is 1.0. The negated test below also
    // catches NaN, as well as zero and negative ratios.
    const double den = static_cast<double>(outW) * c.aspectDen;
    double dsar = den != 0 ? outH * static_cast<double>(c.aspectNum) / den : 1.0;
    if (!(dsar > 0))
        dsar = 1.0;
    const _vfd src{srcWidth, srcHeight, sar};
    const _vfd dst{outW, outH, dsar};
    cropZoomGeometry(rect, src, dst, in.pads);
    // The pads are in the order left, top, right, bottom. An output of 1920x1080 with pads 240, 0,
    // 240, 0 gives "scale=w=1440:h=1080,pad=1920:1080:240:0:black".
    const int scaledW = static_cast<int>(outW - in.pads[0] - in.pads[2]);
    const int scaledH = static_cast<int>(outH - in.pads[1] - in.pads[3]);
    std::string text;
    if (scaledW != rect.width || scaledH != rect.height)
        text = formatC("scale=w=%d:h=%d", scaledW, scaledH);
    if (c.padAllowed && (in.pads[0] != 0 || in.pads[1] != 0)) {
        if (!text.empty())
            text += ",";
        text += formatC("pad=%d:%d:%d:%d:black", outW, outH, static_cast<int>(in.pads[0]),
                        static_cast<int>(in.pads[1]));
        in.outWidth = outW;
        in.outHeight = outH;
    } else {
        // Without a pad filter the picture leaves the chain at its scaled size, so that is the
        // size to report.
        in.outWidth = scaledW;
        in.outHeight = scaledH;
    }
    return text;
}

// Writes the source arguments and the filter chain of one video input, and records the size its
// pictures will have at the end. The filters run in the order they are appended: de-interlace,
// crop, scale and pad, colour, pixel format and time base. With a custom graph the chain is
// wrapped in the input's name and its [O<position>] label, so that the custom text can refer to
// it.
std::string StreamEditor::composeVideo(const std::string& name, Input& in) {
    const SRC_ST_PROP::Video& v = in.props.video;
    EditConf& c = in.conf;
    // changeInput scales the stored crop by the ratio of the new source size to this one, so these
    // hold the full source size and not the size of one eye.
    in.lastSrcWidth = v.width;
    in.lastSrcHeight = v.height;
    miLog(kBuildTag, MI_LOG_INFO, "Before correct src, w x h: %d x %d", v.width, v.height);
    miLog(kBuildTag, MI_LOG_INFO, "correctSrcPropBaseOn3D, b3d: %d, type: %d", c.stereoOn ? 1 : 0,
          c.video3D.inputLayout);
    int srcW = v.width, srcH = v.height;
    // The graph sees one eye: what the split at push time hands it.
    if (c.stereoOn && isStereoSplitLayout(c.video3D.inputLayout))
        srcW /= 2;
    else if (c.stereoOn && c.video3D.inputLayout == STEREO_IN_TB)
        srcH /= 2;

    // A zero denominator is not a valid ratio; 0/1 is FFmpeg's way of saying that the pixel aspect
    // is unknown.
    const int sarNum = v.sarDen != 0 ? v.sarNum : 0;
    const int sarDen = v.sarDen != 0 ? v.sarDen : 1;
    in.sourceArgs = formatC("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", srcW,
                            srcH, v.pixFmt, v.timeBaseNum, v.timeBaseDen, sarNum, sarDen);
    if (v.frameRateNum != 0 && v.frameRateDen != 0)
        in.sourceArgs += formatC(":frame_rate=%d/%d", v.frameRateNum, v.frameRateDen);

    std::string chain;
    if (!customGraph_.empty())
        chain += formatC("[%s] ", name.c_str());
    if (c.effectOn && c.effect.deinterlace)
        chain += "yadif=mode=0,";
    if (c.cropOn) {
        CICropAndZoom& stored = c.cropZoom;
        const bool hasRect = stored.height > 0;
        if (hasRect && stored.x < srcW && stored.y < srcH) {
            // The origin is corrected before the size, whose limit depends on it: with a 1920 wide
            // source, x 1800 and width 400 the width becomes 120.
            stored.x = std::max(stored.x, 0);
            stored.y = std::max(stored.y, 0);
            stored.width = std::clamp(stored.width, 0, srcW - stored.x);
            stored.height = std::clamp(stored.height, 0, srcH - stored.y);
        }
        // The zoom works on a copy: rebuilding must not move an adjusted crop again.
        CICropAndZoom rect = hasRect ? stored : CICropAndZoom{0, 0, srcW, srcH, stored.mode};
        rect.mode = stored.mode;
        // The scale text is made before the crop text but appended after it: the geometry may
        // change rect, and the picture has to be cropped before it is scaled.
        const std::string scale = scaleAndPad(in, rect, srcW, srcH);
        if (hasRect && rect.x < srcW && rect.y < srcH && rect.width > 0 && rect.height > 0 &&
            (rect.x * rect.y != 0 || rect.width != srcW || rect.height != srcH))
            chain += formatC("crop=%d:%d:%d:%d,", rect.width, rect.height, rect.x, rect.y);
        if (!scale.empty())
            chain += scale + ",";
    } else {
        in.outWidth = srcW;
        in.outHeight = srcH;
    }
    if (c.stereoOn) {
        int w = in.outWidth, h = in.outHeight;
        // Merging happens after the graph, so only the reported size changes here, not the chain.
        // When mergedSize has no factor for the layout, the size of a single view stays.
        if (Stereo3DConverter::mergedSize(c.video3D.outputLayout, w, h, &w, &h)) {
            in.outWidth = w;
            in.outHeight = h;
        }
    }
    if (c.effectOn) {
        const CIEffectV& e = c.effect;
        if (e.brightness != 0 || e.contrast != 0) {
            const int b = clampSetting(e.brightness);
            const int k = clampSetting(e.contrast);
            // Settings of -100..100 become a contrast of 0.5..1.5 and a brightness of -0.5..0.5. A
            // contrast of 50 gives 1.25, and a brightness of 50 gives 0.25.
            const float contrast = 1.0f + k / 200.0f;
            const float brightness = b / 200.0f;
            chain += formatC("eq=gamma=1.0:contrast=%1.2f:brightness=%1.2f,", contrast, brightness);
        }
        if (e.hue != 0 || e.saturation != 0) {
            const int s = clampSetting(e.saturation);
            // Saturation falls three times as fast below zero as it rises above: 50 gives 1.50,
            // and -20 gives 3 * -20 / 100 + 1 = 0.40.
            const double k = s > 0 ? 1.0 : 3.0;
            chain +=
                formatC("hue=h=%d:s=%.2f,", hueDegrees(clampSetting(e.hue)), k * s / 100.0 + 1);
        }
    }
    // Palette pictures are turned into yuv420p at the end of the chain. settb puts all timestamps
    // in microseconds, whatever time base the source had.
    chain += v.pixFmt == AV_PIX_FMT_PAL8 ? "format=yuv420p,settb=AVTB" : "settb=AVTB";
    if (!customGraph_.empty())
        chain += formatC(" [O%d]", in.position);
    return chain;
}

// Composes the chains of all inputs and builds the graphs from them. An empty name asks every
// stream whose properties are not fixed yet; otherwise only the named input may be asked, and the
// others keep what they have. For inputs a and b without edits and the custom graph
// "[a][b]overlay" the text is "[a] settb=AVTB [O0];[b] settb=AVTB [O1];[O0][O1]overlay".
int StreamEditor::composeAndBuild(const std::string& name) {
    // FFmpeg's graph syntax separates filters with commas, so numbers such as 0.50 must be printed
    // with a point and not with a locale's decimal comma.
    CLocaleScope locale;
    // The graphs built here hold nothing yet, whatever the old ones held.
    framesIn_ = framesOut_ = 0;
    endIn_ = false;
    mainText_.clear();
    auxText_.clear();
    std::map<std::string, int> outputs;
    for (auto& [inName, in] : inputs_) {
        if (!in.hasProps && (name.empty() || name == inName) && in.stream)
            in.stream->getSrcProp(&in.props);
        if (!mainText_.empty())
            mainText_ += ";";
        mainText_ += mediaType_ == AVMEDIA_TYPE_AUDIO ? composeAudio(in) : composeVideo(inName, in);
        outputs[inName] = in.position;
    }
    if (!customGraph_.empty())
        mainText_ += ";" + rewriteLabels(customGraph_, outputs);
    auxText_ = mainText_;

    // A stream whose decoder has not named its pixel format yet gives it with its first
    // picture, whose change of format rebuilds the graph; until then there is nothing to edit.
    if (mediaType_ == AVMEDIA_TYPE_VIDEO) {
        for (const auto& [inName, in] : inputs_) {
            if (in.stream && !in.hasProps && in.props.video.pixFmt < 0) {
                miLog(kBuildTag, MI_LOG_INFO,
                      "Pixel format of %s not known yet, the graph waits for its first frame",
                      inName.c_str());
                return 0;
            }
        }
    }
    miLog(kBuildTag, MI_LOG_INFO, "Ready to construct a filter graph: %s", mainText_.c_str());
    int ret = buildGraph(main_, mainText_);
    if (ret < 0)
        return ret;
    if (auxOn_ && mediaType_ == AVMEDIA_TYPE_VIDEO) {
        miLog(kBuildTag, MI_LOG_INFO, "Ready to construct an aux filter graph: %s",
              auxText_.c_str());
        ret = buildGraph(aux_, auxText_);
        // The two eyes are only useful together, so without the second graph the first is dropped
        // too and hasGraph reports false.
        if (ret < 0)
            main_.reset();
    }
    return ret;
}

// Parses the text, then ties a buffer source to each open input and a sink to the open output, and
// configures the whole. On any error the graph is emptied and the negative code returned, so a
// Graph is either complete or empty.
int StreamEditor::buildGraph(Graph& g, const std::string& text) {
    g.reset();
    auto fail = [&](int ret) {
        miLog(kBuildTag, MI_LOG_ERROR, "Can not init grash");
        g.reset();
        return ret;
    };
    g.graph.reset(avfilter_graph_alloc());
    if (!g.graph)
        return fail(AVERROR(ENOMEM));
    g.graph->nb_threads = 1;

    AVFilterInOut* rawIns = nullptr;
    AVFilterInOut* rawOuts = nullptr;
    int ret = avfilter_graph_parse2(g.graph.get(), text.c_str(), &rawIns, &rawOuts);
    // The parser hands over ownership of both lists. Wrapping them before the first return frees
    // them on the error paths as well.
    InOutPtr ins(rawIns), outs(rawOuts);
    if (ret < 0)
        return fail(ret);
    if (!ins || !outs) {
        miLog(kBuildTag, MI_LOG_ERROR, "No input or output found");
        return fail(AVERROR(EINVAL));
    }
    int position = 0;
    // The open inputs come in the order of the chains in the text, which is the order of
    // positions, so the n-th one takes the arguments of input n. If there is no such input, r
    // keeps EINVAL and the build fails.
    for (AVFilterInOut* cur = ins.get(); cur; cur = cur->next, ++position) {
        const Input* in = inputAt(position);
        const char* args = in ? in->sourceArgs.c_str() : "";
        miLog(kBuildTag, MI_LOG_INFO, "Construct a source: %s", args);
        const AVMediaType type = avfilter_pad_get_type(cur->filter_ctx->input_pads, cur->pad_idx);
        const AVFilter* filter = nullptr;
        if (type == AVMEDIA_TYPE_VIDEO)
            filter = avfilter_get_by_name("buffer");
        else if (type == AVMEDIA_TYPE_AUDIO)
            filter = avfilter_get_by_name("abuffer");
        else
            miLog(kBuildTag, MI_LOG_ERROR, "Can not configure input filter because of wrong type");
        AVFilterContext* src = nullptr;
        int r = AVERROR(EINVAL);
        if (filter && in) {
            const std::string srcName = formatC("src%d", position);
            r = avfilter_graph_create_filter(&src, filter, srcName.c_str(), args, nullptr,
                                             g.graph.get());
            if (r < 0)
                miLog(kBuildTag, MI_LOG_ERROR, "Can not create a filter. errno: %d", r);
            else if ((r = avfilter_link(src, 0, cur->filter_ctx, cur->pad_idx)) < 0)
                miLog(kBuildTag, MI_LOG_ERROR, "Can not link a filter. errno: %d", r);
        }
        if (r < 0) {
            miLog(kBuildTag, MI_LOG_ERROR, "Failed to set the source filter %d", position);
            return fail(r);
        }
        g.sources.push_back(src);
    }
    // Only the first open output gets a sink, and avfilter_graph_config refuses pads left
    // unlinked. A graph over several inputs therefore has to join them into one output.
    const AVMediaType outType = avfilter_pad_get_type(outs->filter_ctx->output_pads, outs->pad_idx);
    const char* sinkFilter = nullptr;
    const char* sinkName = nullptr;
    if (outType == AVMEDIA_TYPE_VIDEO) {
        sinkFilter = "buffersink";
        sinkName = "ffbuffersink";
    } else if (outType == AVMEDIA_TYPE_AUDIO) {
        sinkFilter = "abuffersink";
        sinkName = "ffabuffersink";
    } else {
        return fail(AVERROR_INVALIDDATA);
    }
    ret = avfilter_graph_create_filter(&g.sink, avfilter_get_by_name(sinkFilter), sinkName, nullptr,
                                       nullptr, g.graph.get());
    if (ret < 0)
        return fail(ret);
    if ((ret = avfilter_link(outs->filter_ctx, outs->pad_idx, g.sink, 0)) < 0)
        return fail(ret);
    // Formats and sizes are negotiated here, so this must come after all sources and the sink have
    // been linked.
    if ((ret = avfilter_graph_config(g.graph.get(), nullptr)) < 0)
        return fail(ret);
    return 0;
}

// Compares a frame with the properties the graph was built from. For stereo sources this is the
// full picture, since the split comes later.
bool StreamEditor::frameMatches(const Input& in, const AVFrame* frame) const {
    if (mediaType_ == AVMEDIA_TYPE_VIDEO) {
        const SRC_ST_PROP::Video& v = in.props.video;
        return frame->width == v.width && frame->height == v.height && frame->format == v.pixFmt;
    }
    const SRC_ST_PROP::Audio& a = in.props.audio;
    const AVSampleFormat fmt = av_get_sample_fmt(a.sampleFmtName ? a.sampleFmtName : "");
    if (frame->format != fmt || frame->sample_rate != a.sampleRate)
        return false;
    // A layout of 0 accepts any number of channels. Otherwise only the channel counts are
    // compared, so two different layouts of six channels match.
    if (a.channelLayout == 0)
        return true;
    AVChannelLayout layout = {};
    av_channel_layout_from_mask(&layout, a.channelLayout);
    const bool same = frame->ch_layout.nb_channels == layout.nb_channels;
    av_channel_layout_uninit(&layout);
    return same;
}

// Returns 1 when the graph took the frame, 0 when it has no source at that position and a negative
// value on failure. A null frame marks the end of the input.
int StreamEditor::pushInto(Graph& g, int position, AVFrame* frame, const char* which) {
    if (position < 0 || position >= static_cast<int>(g.sources.size()))
        return 0;
    // KEEP_REF leaves the caller's frame untouched, where the call would otherwise take over its
    // reference. PUSH runs the frame through the filters at once, so that a result can be fetched
    // straight after.
    const int ret = av_buffersrc_add_frame_flags(
        g.sources[position], frame,
        frame ? AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH : 0);
    if (ret < 0 && frame) {
        miLog(kTag, MI_LOG_ERROR, "Can not add frame to %s FG. ret %d", which, ret);
        return AVERROR_EXIT;
    }
    return ret < 0 ? ret : 1;
}

// Returns 1 when the frame or the end mark was handled, 0 when there is no graph or no such input,
// and a negative value on failure. The caller keeps its frame. A frame that does not match the
// known properties is refused; changeInput has to rebuild the graph before it can go in.
int StreamEditor::pushFrame(const std::string& name, AVFrame* frame) {
    if (main_.sources.empty())
        return 0;
    const auto it = inputs_.find(name);
    if (it == inputs_.end())
        return 0;
    Input& in = it->second;
    CLocaleScope locale;
    if (!frame) {
        miLog(mitag::kFfStream, MI_LOG_INFO, "Ready to send EOF to filter from stream id: %s",
              name.c_str());
        endIn_ = true;
        pushInto(main_, in.position, nullptr, "main");
        if (auxOn_)
            pushInto(aux_, in.position, nullptr, "aux");
        return 1;
    }
    if (!frameMatches(in, frame)) {
        miLog(kTag, MI_LOG_ERROR, "Can not add frame to main FG. ret %d", AVERROR(EINVAL));
        return AVERROR_EXIT;
    }
    AVFrame* toMain = frame;
    AVFrame* toAux = frame;
    FramePtr left, right;
    if (mediaType_ == AVMEDIA_TYPE_VIDEO && stereo_ && in.conf.stereoOn &&
        in.conf.video3D.inputLayout != STEREO_IN_2D) {
        StereoImage l, r;
        int vw = 0, vh = 0;
        if (stereo_->split(stereoImageOf(frame), &vw, &vh, &l, &r)) {
            // The views may lie in the converter's buffers, which the next split overwrites, while
            // filters can hold on to frames for longer. Each eye is therefore copied into a frame
            // of its own.
            left = frameFromImage(l, frame);
            right = frameFromImage(r, frame);
        }
        if (!left || !right) {
            miLog(kTag, MI_LOG_ERROR, "Can not create a sub image");
            return -1;
        }
        // With a single graph only toMain is used, so a right-eye output must send the right view
        // through the main graph.
        toMain = outLayout_ == STEREO_OUT_RIGHT ? right.get() : left.get();
        toAux = right.get();
    }
    int ret = pushInto(main_, in.position, toMain, "main");
    if (ret < 0)
        return ret;
    ++framesIn_;
    if (auxOn_ && (ret = pushInto(aux_, in.position, toAux, "aux")) < 0)
        return ret;
    return 1;
}

// Turns filtered pictures into the pending output and takes ownership of both frames. With auxRef
// the two are the left and right eye; without it a 2D picture is split now, or the main frame is
// already the wanted view. When a step fails, the picture is dropped and nothing becomes pending.
void StreamEditor::pullStereo(AVFrame* mainRef, AVFrame* auxRef) {
    FramePtr m(mainRef), a(auxRef);
    StereoImage left, right;
    int vw = m->width, vh = m->height;
    if (a) {
        if (a->width != m->width || a->height != m->height || a->format != m->format) {
            miLog(kBuildTag, MI_LOG_ERROR, "Can not merge image");
            return;
        }
        left = stereoImageOf(m.get());
        right = stereoImageOf(a.get());
    } else if (inLayout_ == STEREO_IN_2D) {
        if (!stereo_->split(stereoImageOf(m.get()), &vw, &vh, &left, &right)) {
            miLog(kTag, MI_LOG_ERROR, "Can not create a sub image");
            return;
        }
    } else {
        // The push already gave the graph the one view wanted.
        pendingMain_ = std::move(m);
        return;
    }
    if (outLayout_ == STEREO_OUT_LEFT || outLayout_ == STEREO_OUT_RIGHT) {
        FramePtr view = frameFromImage(outLayout_ == STEREO_OUT_LEFT ? left : right, m.get());
        pendingMain_ = std::move(view);
        return;
    }
    if (swapEyes_)
        std::swap(left, right);
    // Reached only for 2D sources, as pullOutputs pairs the frames of two graphs itself. The
    // copies are needed because the views point into m or the converter's buffers. Both are stored
    // or neither, so that the pair stays together.
    if (outLayout_ == STEREO_OUT_TWO_OUTPUTS) {
        FramePtr l = frameFromImage(left, m.get());
        FramePtr r = frameFromImage(right, m.get());
        if (l && r) {
            pendingMain_ = std::move(l);
            pendingAux_ = std::move(r);
        }
        return;
    }
    int ow = 0, oh = 0;
    FramePtr merged;
    if (Stereo3DConverter::mergedSize(outLayout_, vw, vh, &ow, &oh))
        merged = blankFrameLike(m.get(), ow, oh);
    if (!merged || !stereo_->merge(left, right, vw, vh, stereoImageOf(merged.get()))) {
        miLog(kBuildTag, MI_LOG_ERROR, "Can not merge image");
        return;
    }
    pendingMain_ = std::move(merged);
}

// Fetches at most one result, and only when the last one has been taken completely, so pictures
// are neither overwritten nor reordered. A negative answer from the sink, be it no frame yet, the
// end or an error, just leaves nothing pending.
void StreamEditor::pullOutputs() {
    if (!main_.sink || hasPendingOutput())
        return;
    CLocaleScope locale;
    // Most pulls find nothing; the empty frame is kept for the next try.
    FramePtr m = spare_ ? std::move(spare_) : FramePtr(av_frame_alloc());
    if (!m)
        return;
    if (av_buffersink_get_frame(main_.sink, m.get()) < 0) {
        spare_ = std::move(m);
        return;
    }
    m->time_base = av_buffersink_get_time_base(main_.sink);
    // Counted as soon as the main graph gives the picture up, even if the stereo step after it
    // fails, because holdsInput asks what is still inside the filters.
    ++framesOut_;
    if (auxOn_ && aux_.sink) {
        FramePtr a(av_frame_alloc());
        if (!a || av_buffersink_get_frame(aux_.sink, a.get()) < 0) {
            miLog(kTag, MI_LOG_ERROR, " we should got a aux pic at the same time");
            return;
        }
        a->time_base = av_buffersink_get_time_base(aux_.sink);
        if (outLayout_ == STEREO_OUT_TWO_OUTPUTS) {
            pendingMain_ = std::move(m);
            pendingAux_ = std::move(a);
            if (swapEyes_)
                std::swap(pendingMain_, pendingAux_);
            return;
        }
        pullStereo(m.release(), a.release());
        return;
    }
    if (stereo_ && outLayout_ != STEREO_OUT_NONE) {
        pullStereo(m.release(), nullptr);
        return;
    }
    pendingMain_ = std::move(m);
}

bool StreamEditor::hasOutput() {
    pullOutputs();
    return hasPendingOutput();
}

// Hands ownership of the frame to the caller, or returns null when there is none. With two outputs
// the first call gives the main picture and the next the aux one, before anything new is pulled.
AVFrame* StreamEditor::takeOutput() {
    pullOutputs();
    return (pendingMain_ ? pendingMain_ : pendingAux_).release();
}

void StreamEditor::dropPending() {
    pendingMain_.reset();
    pendingAux_.reset();
}

void StreamEditor::discardAll() {
    for (;;) {
        pullOutputs();
        if (!hasPendingOutput())
            return;
        dropPending();
    }
}

bool StreamEditor::holdsInput() const {
    if (!main_.graph)
        return false;
    // A buffer source that has been told of the end takes no more frames, so the graph counts as
    // used even when it is empty.
    if (endIn_)
        return true;
    // A single video chain hands out a picture for each one it takes unless a filter keeps
    // some back (de-interlacing keeps one); sound may be cut anew, and a graph over several
    // inputs (an overlay) keeps what it has not matched yet.
    if (mediaType_ == AVMEDIA_TYPE_VIDEO && inputs_.size() == 1)
        return framesIn_ > framesOut_;
    return framesIn_ > 0;
}

// Clears out everything from before the seek. Finished pictures are drained first so that they do
// not count as held; if nothing remains inside, the graph can be kept. Otherwise it is rebuilt,
// which is what empties the filters.
int StreamEditor::restartForSeek(const std::string& name) {
    discardAll();
    if (!holdsInput())
        return 0;
    return changeInput(name, nullptr);
}

// Names the input that should be fed next. Asking the graph for output makes sources without data
// count a failed request, and the source with the most is the one holding things up: counts of 0
// and 3 choose the second. Ties go to the lower position, and streams at their end are passed
// over. Empty when there is no graph, the graph has ended or no source was asked.
std::string StreamEditor::chooseInput() {
    if (!main_.graph)
        return std::string();
    if (avfilter_graph_request_oldest(main_.graph.get()) == AVERROR_EOF)
        return std::string();
    unsigned best = 0;
    std::string chosen;
    for (int pos = 0; pos < static_cast<int>(main_.sources.size()); ++pos) {
        const Input* in = inputAt(pos);
        if (!in) {
            miLog(kTag, MI_LOG_INFO, "not found the idx:%d ", pos);
            return std::string();
        }
        if (in->stream && in->stream->isEOF())
            continue;
        const unsigned failed = av_buffersrc_get_nb_failed_requests(main_.sources[pos]);
        if (failed > best) {
            best = failed;
            for (const auto& [name, candidate] : inputs_)
                if (&candidate == in)
                    chosen = name;
        }
    }
    return chosen;
}

// Takes new properties for one input, from props or else from its stream, and rebuilds the graphs.
// Frames inside the old graphs are lost, but a pending output stays. An unknown name changes
// nothing and returns EINVAL.
int StreamEditor::changeInput(const std::string& name, const SRC_ST_PROP* props) {
    const auto it = inputs_.find(name);
    if (it == inputs_.end()) {
        miLog(kTag, MI_LOG_ERROR, "stream %s is not an input of the stream editor", name.c_str());
        return AVERROR(EINVAL);
    }
    Input& in = it->second;
    if (props)
        in.props = *props;
    else if (in.stream)
        in.stream->getSrcProp(&in.props);
    in.hasProps = true;
    CICropAndZoom& rect = in.conf.cropZoom;
    if (mediaType_ == AVMEDIA_TYPE_VIDEO && in.conf.cropOn && rect.height > 0 &&
        in.lastSrcWidth > 0 && in.lastSrcHeight > 0) {
        // Keeps the crop on the same part of the picture when the source size changes: from 1920
        // to 960 wide, x 100 and width 800 become 50 and 400. This has to happen before
        // composeAndBuild, which overwrites the last source size.
        const double sx = static_cast<double>(in.props.video.width) / in.lastSrcWidth;
        const double sy = static_cast<double>(in.props.video.height) / in.lastSrcHeight;
        rect.x = static_cast<int>(rect.x * sx);
        rect.width = static_cast<int>(rect.width * sx);
        rect.y = static_cast<int>(rect.y * sy);
        rect.height = static_cast<int>(rect.height * sy);
    }
    if (inputs_.size() > 1) {
        for (auto& [otherName, other] : inputs_) {
            if (otherName == name || !other.stream)
                continue;
            // Other inputs may adapt to the change; those that report that they did are asked for
            // their properties again before the common graph is composed.
            if (other.stream->onEditorChanged(this, name, &in.props)) {
                other.stream->getSrcProp(&other.props);
                other.hasProps = true;
            }
        }
    }
    // Dropped before composing, because composeAndBuild can return early to wait for a pixel
    // format, and the old graph must not go on taking frames then.
    main_.reset();
    aux_.reset();
    miLog(kTag, MI_LOG_INFO, "stream %s changed in stream editor", name.c_str());
    return composeAndBuild(name);
}

// Gives the largest width and the largest height over all inputs, each taken separately: 1280x720
// and 640x960 give 1280x960. The caller's values stay as they were when no size is known yet.
void StreamEditor::getVideoSize(int* width, int* height) const {
    if (mediaType_ != AVMEDIA_TYPE_VIDEO) {
        miLog(kTag, MI_LOG_ERROR, "you can only get the video size on a video stream editor");
        return;
    }
    int w = 0, h = 0;
    for (const auto& entry : inputs_) {
        w = std::max(w, entry.second.outWidth);
        h = std::max(h, entry.second.outHeight);
    }
    if (w != 0 && h != 0 && width && height) {
        *width = w;
        *height = h;
    }
}

// Reports the format asked for by the input that is first in name order. Returns -1 when that
// input has no format conversion; out may be null to test just for this.
int StreamEditor::getAudioFormat(AUDIOPROP* out) const {
    if (mediaType_ != AVMEDIA_TYPE_AUDIO)
        miLog(kTag, MI_LOG_ERROR, "you can only get the audio format on a audio stream editor");
    const Input* first = inputAt(0);
    if (!first || !first->conf.audioFormatOn)
        return -1;
    if (out)
        *out = first->conf.audioFormat;
    return 0;
}

PadGeometry StreamEditor::inputPadding(const std::string& name) const {
    double pads[4];
    getInputPadding(name, pads);
    return PadGeometry{pads[0], pads[1], pads[2], pads[3]};
}

// Fills in left, top, right and bottom as the last composed geometry left them, or zeros for an
// unknown name.
void StreamEditor::getInputPadding(const std::string& name, double pads[4]) const {
    const auto it = inputs_.find(name);
    for (int i = 0; i < 4; ++i)
        pads[i] = it == inputs_.end() ? 0 : it->second.pads[i];
}
