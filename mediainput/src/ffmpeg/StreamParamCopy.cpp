/*
 * Copies what remuxing needs from a decoder context into an output stream: codec identity, tag,
 * extradata, then the time base, then the fields of the media type. The time base is the demuxer's
 * unless the output format and the mode together call for one derived from the frame rate. A
 * failure returns before the time base is touched, but may leave the first fields already written.
 */
#include "StreamParamCopy.h"

#include "FfStandIns.h"
#include "MiLog.h"
#include "MiLogTags.h"

#include <cstdint>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

int copyDecoderParams(const AVCodecContext* ctx, const AVStream* in, AVFormatContext* outFormat,
                      AVStream* outStream, int copyTimebaseMode) {
    if (!ctx || !in || !outStream)
        return -1;
    AVCodecParameters* out = outStream->codecpar;
    // The sum is formed in 64 bits, so a size near INT32_MAX is refused here rather than
    // overflowing in the allocation below.
    if (int64_t(ctx->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE > INT32_MAX)
        return AVERROR(EINVAL);
    out->codec_id = ctx->codec_id;
    out->codec_type = ctx->codec_type;
    // A tag already set on the output stays. Otherwise the source tag is taken if the format has
    // no tag table, if the table maps the tag to this codec, or if it has no tag for the codec at
    // all. In the remaining case the tag stays 0 and the muxer picks its own.
    if (!out->codec_tag) {
        const AVOutputFormat* of = outFormat ? outFormat->oformat : nullptr;
        const unsigned tag = ctx->codec_tag;
        unsigned mapped = 0;
        if (!of || !of->codec_tag || av_codec_get_id(of->codec_tag, tag) == ctx->codec_id ||
            !av_codec_get_tag2(of->codec_tag, ctx->codec_id, &mapped))
            out->codec_tag = tag;
    }
    out->bit_rate = ctx->bit_rate;
    out->field_order = ctx->field_order;
    // The old buffer goes first and the size is zeroed with it, so a failed allocation leaves no
    // size without data. The zeroed padding behind the copy is what FFmpeg's bitstream readers
    // require, as they may read past the end.
    av_freep(&out->extradata);
    out->extradata_size = 0;
    if (ctx->extradata_size > 0) {
        out->extradata =
            static_cast<uint8_t*>(av_mallocz(ctx->extradata_size + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!out->extradata)
            return AVERROR(ENOMEM);
        std::memcpy(out->extradata, ctx->extradata, ctx->extradata_size);
        out->extradata_size = ctx->extradata_size;
    }
    out->bits_per_coded_sample = ctx->bits_per_coded_sample;
    outStream->time_base = in->time_base;

    const AVOutputFormat* of = outFormat ? outFormat->oformat : nullptr;
    const char* name = of && of->name ? of->name : "";
    const bool isAvi = !std::strcmp(name, "avi");
    const bool keepsVfr = of && (of->flags & AVFMT_VARIABLE_FPS);
    static const char* const kVfrOk[] = {"mov", "mp4", "3gp", "3g2", "psp", "ipod", "f4v"};
    bool vfrFamily = false;
    for (const char* n : kVfrOk)
        vfrFamily = vfrFamily || !std::strcmp(name, n);
    // Modes 0 and 2 force the frame-rate time base, a negative mode lets the rule below
    // decide, any other keeps the demuxer's.
    const bool forced = copyTimebaseMode == 0 || copyTimebaseMode == 2;
    // Without outFormat both format tests fail, so this branch is entered as for a format of
    // constant frame rate.
    if (isAvi || (!keepsVfr && !vfrFamily) || forced) {
        // The frame-rate time base replaces a stream time base that is far finer than
        // half a frame.
        const AVRational codecTb = ffCodecTimeBase(in, isAvi ? 2 : ctx->ticks_per_frame);
        const AVRational rate = ffFrameRate(in);
        const double streamTb = av_q2d(in->time_base);
        // At 25 fps half a frame is 0.02 s. A 1/90000 time base is below that and below 0.002, so
        // it counts as finer; 1/50 equals half a frame and is kept. The rate test comes first to
        // avoid dividing by zero.
        const bool finer = rate.num > 0 && 0.5 / av_q2d(rate) > streamTb && streamTb < 0.002;
        // Mode 1 meets neither condition, so it keeps the demuxer's time base even for AVI.
        if (codecTb.num > 0 && (forced || (copyTimebaseMode < 0 && finer)))
            outStream->time_base = codecTb;
    }
    switch (ctx->codec_type) {
    case AVMEDIA_TYPE_VIDEO: {
        out->format = ctx->pix_fmt;
        out->width = ctx->width;
        out->height = ctx->height;
        out->video_delay = ctx->has_b_frames;
        AVRational sar = in->sample_aspect_ratio;
        // The stream's ratio goes before the decoder's, and 0/1 states that neither is known.
        if (!sar.num)
            sar = ctx->sample_aspect_ratio.num ? ctx->sample_aspect_ratio : AVRational{0, 1};
        out->sample_aspect_ratio = outStream->sample_aspect_ratio = sar;
        outStream->avg_frame_rate = in->avg_frame_rate;
        break;
    }
    case AVMEDIA_TYPE_AUDIO:
        av_channel_layout_uninit(&out->ch_layout);
        av_channel_layout_copy(&out->ch_layout, &ctx->ch_layout);
        out->sample_rate = ctx->sample_rate;
        out->frame_size = ctx->frame_size;
        out->block_align = ctx->block_align;
        if ((ctx->codec_id == AV_CODEC_ID_MP3 &&
             (ctx->block_align == 1 || ctx->block_align == 1152)) ||
            ctx->codec_id == AV_CODEC_ID_AC3)
            out->block_align = 0;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        out->width = ctx->width;
        out->height = ctx->height;
        break;
    case AVMEDIA_TYPE_DATA:
    case AVMEDIA_TYPE_ATTACHMENT:
        break;
    // An unknown type is logged and still returns 0, with the common fields and the time base set.
    default:
        miLog(mitag::kFfStream, MI_LOG_ERROR, "Unknown codec type while copying stream");
        break;
    }
    return 0;
}
