/*
 * Generates black pictures or silent audio without end, and hands out packets that carry no data,
 * only the time of the next frame. The calls form a cycle kept in state_: making a frame allows
 * one getPacket, and that packet must come back through pushPacket, which sets the time of the
 * next frame. next_ holds this time in microseconds. It leaves out timeOffset_, which is added
 * only to the timestamps of the frames.
 */
#include "PaddedStream.h"

#include "FfHandles.h"
#include "InputRecords.h"
#include "MediaInputRecords.h"
#include "MiLog.h"
#include "MiLogTags.h"

#include <algorithm>
#include <climits>
#include <cstring>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/channel_layout.h>
#include <libavutil/common.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

namespace {

// Black in limited-range YUV 4:2:0. Chroma covers the rounded-up halves so that odd
// sizes leave no uninitialised edge.
void fillBlackYuv420(AVFrame* f) {
    // Filled row by row, because linesize can be larger than the width.
    for (int y = 0; y < f->height; ++y)
        std::memset(f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0], 16, f->width);
    // Rounded up: a 5x3 picture has chroma planes of 3x2.
    const int cw = AV_CEIL_RSHIFT(f->width, 1);
    const int ch = AV_CEIL_RSHIFT(f->height, 1);
    for (int p = 1; p <= 2; ++p)
        for (int y = 0; y < ch; ++y)
            std::memset(f->data[p] + static_cast<ptrdiff_t>(y) * f->linesize[p], 128, cw);
}

using SwsFree = ff::ScalerFree;

} // namespace

// For video only the description is kept; the rest of the constructor works out the audio frame
// size.
PaddedStream::PaddedStream(MediaInputBase* owner, int index, int mediaType, const SRC_ST_PROP& prop)
    : MediaStream(owner, index), prop_(prop), packetIndex_(index) {
    mediaType_ = mediaType;
    if (mediaType != AVMEDIA_TYPE_AUDIO)
        return;
    const char* name = prop_.audio.sampleFmtName;
    // Without a known format name this is AV_SAMPLE_FMT_NONE, which is negative, and getAudioFrame
    // then refuses.
    sampleFmt_ = name ? av_get_sample_fmt(name) : AV_SAMPLE_FMT_NONE;
    channels_ = __builtin_popcountll(prop_.audio.channelLayout);
    bytesPerSample_ = sampleFmt_ >= 0 ? av_get_bytes_per_sample(AVSampleFormat(sampleFmt_)) : 0;
    // One frame lasts half a second: 48000 Hz gives 24000 samples, which in 16-bit stereo are
    // 96000 bytes. The products are 64-bit so that they cannot overflow before the clamp.
    const int64_t samples = int64_t(prop_.audio.sampleRate) * 500 / 1000;
    const int64_t bytes = samples * bytesPerSample_ * channels_;
    // The pad input refuses descriptions beyond these; the clamp only keeps ints sound.
    samplesPerFrame_ = static_cast<int>(std::clamp<int64_t>(samples, 0, INT_MAX));
    frameBytes_ = static_cast<int>(std::clamp<int64_t>(bytes, 0, INT_MAX));
}

PaddedStream::~PaddedStream() = default;

bool PaddedStream::getPacket(AVPacket* packet) {
    // Refuses until a frame has been made since the last packet, so a second call in a row gets
    // nothing.
    if (!packet || state_ != kReady)
        return false;
    // Drops whatever the caller's packet still held before it is reused.
    av_packet_unref(packet);
    packet->pts = packet->dts = next_;
    packet->stream_index = packetIndex_;
    state_ = kGiven;
    return true;
}

bool PaddedStream::pushPacket(AVPacket* packet) {
    // Accepts a packet only while one is out; a refused packet is left untouched for the caller.
    if (!packet || state_ != kGiven)
        return false;
    // The time is taken from the packet, so whoever returns it with another pts moves the stream
    // there. It has to be read before the unref, which resets it.
    next_ = packet->pts;
    av_packet_unref(packet);
    state_ = kTakenBack;
    return true;
}

// Makes the black picture in the wanted format once; getVideoFrame copies it into each later
// frame, so the scaler does not run per frame.
bool PaddedStream::makeConvertedPicture() {
    const SRC_ST_PROP::Video& v = prop_.video;
    FramePtr black(av_frame_alloc());
    FramePtr out(av_frame_alloc());
    if (!black || !out)
        return false;
    black->format = AV_PIX_FMT_YUV420P;
    out->format = v.pixFmt;
    black->width = out->width = v.width;
    black->height = out->height = v.height;
    if (av_frame_get_buffer(black.get(), 32) < 0 || av_frame_get_buffer(out.get(), 32) < 0)
        return false;
    fillBlackYuv420(black.get());
    // The size is the same on both sides, so only the pixel format changes.
    std::unique_ptr<SwsContext, SwsFree> sws(
        sws_getContext(v.width, v.height, AV_PIX_FMT_YUV420P, v.width, v.height,
                       AVPixelFormat(v.pixFmt), SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws)
        return false;
    sws_scale(sws.get(), black->data, black->linesize, 0, v.height, out->data, out->linesize);
    ++conversions_;
    // Stored only when complete: after a failure converted_ stays empty and the next frame tries
    // again.
    converted_ = std::move(out);
    return true;
}

// On success the caller owns the frame; on failure it gets null, and neither the time nor the
// state has moved.
bool PaddedStream::getVideoFrame(AVFrame** frame) {
    if (!frame)
        return false;
    *frame = nullptr;
    if (mediaType_ != AVMEDIA_TYPE_VIDEO)
        return false;
    const SRC_ST_PROP::Video& v = prop_.video;
    FramePtr f(av_frame_alloc());
    if (!f)
        return false;
    f->format = v.pixFmt;
    f->width = v.width;
    f->height = v.height;
    f->sample_aspect_ratio = AVRational{v.sarNum, v.sarDen};
    if (av_frame_get_buffer(f.get(), 32) < 0)
        return false;
    if (v.pixFmt == AV_PIX_FMT_YUV420P) {
        fillBlackYuv420(f.get());
    } else {
        if (!converted_ && !makeConvertedPicture())
            return false;
        // A copy into the frame's own buffer, so a caller that draws on its frame does not change
        // the stored picture.
        av_frame_copy(f.get(), converted_.get());
    }
    f->pts = next_ + timeOffset_;
    // The rate is inverted to get the length of one frame: 25/1 adds 40000 microseconds,
    // 30000/1001 adds 33367 after rounding.
    next_ += av_rescale_q(1, AVRational{v.frameRateDen, v.frameRateNum}, AVRational{1, 1000000});
    *frame = f.release();
    state_ = kReady;
    updateGeometry(v.width, v.height, v.pixFmt);
    return true;
}

bool PaddedStream::getAudioFrame(AVFrame** frame) {
    if (!frame)
        return false;
    *frame = nullptr;
    if (mediaType_ != AVMEDIA_TYPE_AUDIO || sampleFmt_ < 0)
        return false;
    const auto fmt = AVSampleFormat(sampleFmt_);
    const bool planar = av_sample_fmt_is_planar(fmt) != 0;
    FramePtr f(av_frame_alloc());
    if (!f)
        return false;
    // The sample count, format and layout have to be set before the buffer is requested, because
    // its size is computed from them.
    f->nb_samples = samplesPerFrame_;
    f->sample_rate = prop_.audio.sampleRate;
    f->format = sampleFmt_;
    av_channel_layout_from_mask(&f->ch_layout, prop_.audio.channelLayout);
    if (av_frame_get_buffer(f.get(), 0) < 0) {
        if (planar)
            miLog(mitag::kInput, MI_LOG_ERROR, "Can not alloc enough data for audio in plane %d",
                  0);
        else
            miLog(mitag::kPad, MI_LOG_ERROR, "Can not alloc enough data for audio");
        return false;
    }
    // 0x80 for unsigned 8-bit samples, zero for the rest.
    av_samples_set_silence(f->extended_data, 0, samplesPerFrame_, channels_, fmt);
    // As with video, the offset goes into the frame only, and next_ advances only once nothing can
    // fail any more.
    f->pts = next_ + timeOffset_;
    next_ += frameDuration_;
    *frame = f.release();
    state_ = kReady;
    return true;
}

void PaddedStream::getSrcProp(SRC_ST_PROP* prop) {
    if (prop)
        *prop = prop_;
}

void PaddedStream::fillStreamInfo(avMediaInputStream* info) {
    if (!info)
        return;
    // A merge may hand this stream a record that described a released input's stream:
    // its borrowed metadata and other leftovers must not survive.
    setInputStreamExtradata(info, nullptr, 0);
    setInputStreamSubtitleHeader(info, nullptr, 0);
    // These two fields are kept across the reset below; everything else in the record is built
    // anew. The two calls above come before it, because the reset overwrites the pointers they
    // look after.
    MediaStream* const back = info->stream;
    const int companion = info->companionStream;
    *info = avMediaInputStream{};
    info->stream = back;
    info->companionStream = companion;
    info->index = index_;
    info->mediaType = mediaType_;
    info->streamId = 0;
    // Generated frames need no decoder, and the stream is as usable as a decoded one.
    info->hasDecoder = 1;
    info->decoderName[0] = '\0';
    // Matches the microseconds used in the packets and frames.
    info->timeBase = info->codecTimeBase = AVRational{1, 1000000};
    info->startTime = info->firstDts = 0;
    info->hasBFrames = 0;
    info->codecFlags = 0;
    info->disposition = 0;
    info->bitRate = 0;
    if (mediaType_ == AVMEDIA_TYPE_VIDEO) {
        const SRC_ST_PROP::Video& v = prop_.video;
        info->width = v.width;
        info->height = v.height;
        info->pixFmt = v.pixFmt;
        info->sampleAspectRatio = AVRational{v.sarNum, v.sarDen};
        info->avgFrameRate = info->realFrameRate = AVRational{v.frameRateNum, v.frameRateDen};
        return;
    }
    info->sampleRate = prop_.audio.sampleRate;
    info->channels = channels_;
    info->sampleFmt = sampleFmt_;
    info->channelLayout = prop_.audio.channelLayout;
    AVChannelLayout layout{};
    av_channel_layout_from_mask(&layout, prop_.audio.channelLayout);
    // If FFmpeg cannot describe the layout, the text is left empty instead of half written.
    if (av_channel_layout_describe(&layout, info->channelLayoutText, AVMI_TEXT_LEN) < 0)
        info->channelLayoutText[0] = '\0';
    av_channel_layout_uninit(&layout);
    // The record counts samples per frame.
    info->frameSize = samplesPerFrame_;
    info->bitsPerRawSample = 8 * bytesPerSample_;
    // 16-bit stereo at 48000 Hz gives 1536000 bits per second. The 64-bit product is capped,
    // because the record's field takes an int.
    const int64_t rate = int64_t(channels_) * prop_.audio.sampleRate * 8 * bytesPerSample_;
    info->bitRate = static_cast<int>(std::min<int64_t>(rate, INT_MAX));
}
