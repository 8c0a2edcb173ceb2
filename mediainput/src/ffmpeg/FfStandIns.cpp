/*
 * Answers questions about a demuxed stream from FFmpeg's public fields: whether its parameters are
 * complete, its frame rate, the codec time base derived from that rate, its subtitle kind and its
 * channel layout as text. ffCodecTimeBase builds on ffFrameRate, and both give 0/1 for a stream
 * without a usable rate, so callers test the numerator before dividing.
 */
#include "FfStandIns.h"

#include <algorithm>
#include <iterator>

extern "C" {
#include <libavutil/channel_layout.h>
}

int ffProbeFrameCount(const AVCodecParameters* par) {
    if (!par)
        return 0;
    switch (par->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        return par->width > 0 && par->height > 0 && par->format != AV_PIX_FMT_NONE;
    case AVMEDIA_TYPE_AUDIO:
        return par->sample_rate > 0 && par->ch_layout.nb_channels > 0 &&
               par->format != AV_SAMPLE_FMT_NONE;
    default:
        return 0;
    }
}

AVRational ffFrameRate(const AVStream* st) {
    if (!st)
        return AVRational{0, 1};
    if (st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0)
        return st->r_frame_rate;
    if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
        return st->avg_frame_rate;
    return AVRational{0, 1};
}

AVRational ffCodecTimeBase(const AVStream* st, int ticksPerFrame) {
    const AVRational rate = ffFrameRate(st);
    if (rate.num <= 0)
        return AVRational{0, 1};
    AVRational tb{0, 1};
    // The 64-bit product keeps a large rate times the ticks from overflowing before av_reduce fits
    // it into 32 bits. 25/1 with 2 ticks gives 1/50, and 30000/1001 with 1 tick gives 1001/30000.
    av_reduce(&tb.num, &tb.den, rate.den,
              static_cast<int64_t>(rate.num) * std::max(1, ticksPerFrame), INT32_MAX);
    return tb;
}

namespace {

const AVCodecID kTextSubtitles[] = {
    AV_CODEC_ID_ASS,          AV_CODEC_ID_SSA,        AV_CODEC_ID_SUBRIP,   AV_CODEC_ID_TEXT,
    AV_CODEC_ID_SRT,          AV_CODEC_ID_MOV_TEXT,   AV_CODEC_ID_JACOSUB,  AV_CODEC_ID_MICRODVD,
    AV_CODEC_ID_MPL2,         AV_CODEC_ID_PJS,        AV_CODEC_ID_REALTEXT, AV_CODEC_ID_SAMI,
    AV_CODEC_ID_SUBVIEWER,    AV_CODEC_ID_SUBVIEWER1, AV_CODEC_ID_VPLAYER,  AV_CODEC_ID_WEBVTT,
    AV_CODEC_ID_DVB_TELETEXT,
};

const AVCodecID kBitmapSubtitles[] = {
    AV_CODEC_ID_DVD_SUBTITLE,
    AV_CODEC_ID_DVB_SUBTITLE,
    AV_CODEC_ID_HDMV_PGS_SUBTITLE,
    AV_CODEC_ID_XSUB,
};

template <size_t N> bool contains(const AVCodecID (&table)[N], int id) {
    return std::find(std::begin(table), std::end(table), static_cast<AVCodecID>(id)) !=
           std::end(table);
}

} // namespace

bool ffIsTextSubtitleCodec(int codecId) {
    return contains(kTextSubtitles, codecId);
}

bool ffIsBitmapSubtitleCodec(int codecId) {
    return contains(kBitmapSubtitles, codecId);
}

std::string ffLayoutText(const AVChannelLayout& layout) {
    char text[128] = "";
    // A failed describe may leave part of a name behind, so the text is emptied. A layout
    // description longer than the buffer is no failure and comes back cut to 127 characters.
    if (av_channel_layout_describe(&layout, text, sizeof(text)) < 0)
        text[0] = '\0';
    return text;
}
