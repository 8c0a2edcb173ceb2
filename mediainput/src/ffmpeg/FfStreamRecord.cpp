// Filling the host's stream record from an FFmpeg stream, beside the stream's decoding.
#include "FfMediaStream.h"
#include "FfStandIns.h"
#include "InputRecords.h"
#include "MiLog.h"
#include "MiLogTags.h"
#include "StreamEditor.h"

#include <algorithm>
#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

const char* const kTag = mitag::kFfStream;

} // namespace

// Later steps override earlier ones, so their order matters: values of the stream and its decoder
// come first, then the edited size and audio format, and last the blanking of unsupported
// subtitles. Without a decoder context the codec parameters stand in for it.
void FfMediaStream::fillStreamInfo(avMediaInputStream* info) {
    // Held until the function returns, so the stream's fields are read under one lock, the
    // metadata walk at the end included.
    const auto demux = lockDemux();
    const AVCodecParameters* par = st_->codecpar;
    const AVCodecContext* c = ctx_;
    info->index = st_->index;
    info->streamId = st_->id;
    const AVCodec* dec = avcodec_find_decoder(par->codec_id);
    info->hasDecoder = dec != nullptr;
    copyRecordText(info->decoderName, dec ? dec->name : "");
    const AVDictionaryEntry* lang = av_dict_get(st_->metadata, "language", nullptr, 0);
    copyRecordText(info->language, lang ? lang->value : "");

    // A decoder context that knows no average rate falls back to its maximum rate; without a
    // context the parameters' value stays, even when it is 0.
    int64_t bitRate = c ? c->bit_rate : par->bit_rate;
    if (bitRate <= 0 && c)
        bitRate = c->rc_max_rate;
    // Codecs with a fixed sample size, such as PCM, have an exact rate that replaces the declared
    // one: 2 channels at 48000 Hz with 16 bits give 1536000. The product is taken in 64 bits and
    // held at INT32_MAX below, because the record's value is cast to int.
    const int bitsPerSample = av_get_bits_per_sample(par->codec_id);
    if (mediaType_ == AVMEDIA_TYPE_AUDIO && bitsPerSample > 0)
        bitRate = int64_t(channels_) * sampleRate_ * bitsPerSample;
    info->bitRate = static_cast<int>(std::min<int64_t>(bitRate, INT32_MAX));

    const bool av = mediaType_ == AVMEDIA_TYPE_VIDEO || mediaType_ == AVMEDIA_TYPE_AUDIO;
    info->probeFrameCount = av ? ffProbeFrameCount(par) : 1;
    // The time base is microseconds for edited streams and for subtitles, the stream's own
    // otherwise. startTime and firstDts below are copied as they are, in the stream's own time
    // base.
    if (editor_ || mediaType_ == AVMEDIA_TYPE_SUBTITLE)
        info->timeBase = ff::kMicros;
    else
        info->timeBase = st_->time_base;
    info->startTime = st_->start_time;
    info->firstDts = st_->start_time;
    info->mediaType = c ? c->codec_type : par->codec_type;
    info->textSubtitle = 0;
    info->codecTimeBase = ffCodecTimeBase(st_, c ? c->ticks_per_frame : 1);
    info->codecFlags = c ? c->flags : 0;
    const uint8_t* extradata = c ? c->extradata : par->extradata;
    const int extradataSize = c ? c->extradata_size : par->extradata_size;
    setInputStreamExtradata(info, extradata, extradataSize);
    info->disposition = st_->disposition;
    info->debugFlags = c ? c->debug : 0;
    info->bitsPerRawSample = c ? c->bits_per_raw_sample : par->bits_per_raw_sample;
    info->avgFrameRate = st_->avg_frame_rate;
    info->hasBFrames = c ? c->has_b_frames : par->video_delay;
    info->realFrameRate = st_->r_frame_rate;
    info->ticksPerFrame = c ? c->ticks_per_frame : 1;
    info->chromaSampleLocation = c ? c->chroma_sample_location : par->chroma_location;
    info->frameSize = c ? c->frame_size : par->frame_size;
    // Passing null and 0 covers both a missing context and a context without a header, so the
    // setter runs on either path.
    if (c && c->subtitle_header_size > 0)
        setInputStreamSubtitleHeader(info, c->subtitle_header, c->subtitle_header_size);
    else
        setInputStreamSubtitleHeader(info, nullptr, 0);
    info->metadata = st_->metadata;
    info->profile = c ? c->profile : par->profile;
    info->level = c ? c->level : par->level;

    info->width = width_;
    info->height = height_;
    int w = 0, h = 0;
    // For video with an editor the editor's size wins, and if it reports none the stream's own
    // size stays: the crop size in the else branch is then not consulted. The crop size serves the
    // cases without an editor or without video.
    if (editor_ && mediaType_ == AVMEDIA_TYPE_VIDEO) {
        editor_->getVideoSize(&w, &h);
        if (w > 0 && h > 0) {
            info->width = w;
            info->height = h;
        }
    } else if (editConf_ && editConf_->cropOn && editConf_->outWidth > 0 &&
               editConf_->outHeight > 0) {
        info->width = editConf_->outWidth;
        info->height = editConf_->outHeight;
    }
    info->pixFmt = pixFmt_;
    if (mediaType_ == AVMEDIA_TYPE_SUBTITLE && info->pixFmt < 0)
        info->pixFmt = AV_PIX_FMT_BGRA;
    // Runs after the BGRA default for subtitles, so a recorded last pixel format overrides both
    // that default and pixFmt_; -1 means none was recorded.
    if (lastPixFmt_ != -1)
        info->pixFmt = lastPixFmt_;
    // A zero numerator means the aspect ratio is unknown, and then the decoder's ratio is used if
    // there is a context.
    AVRational sar = st_->sample_aspect_ratio;
    if (!sar.num && c)
        sar = c->sample_aspect_ratio;
    info->sampleAspectRatio = sar;
    info->interlaced = 0;

    info->sampleFmt = sampleFmt_;
    info->sampleRate = sampleRate_;
    info->channels = channels_;
    info->channelLayout = channelLayout_;
    if (mediaType_ == AVMEDIA_TYPE_AUDIO) {
        AUDIOPROP out{};
        bool haveOut = false;
        // The configured output format goes before the editor's. The editor is asked only without
        // one, and its answer counts when it returns 0; otherwise the source format set above
        // stays.
        if (editConf_ && editConf_->audioFormatOn) {
            out = editConf_->audioFormat;
            haveOut = true;
        } else if (editor_ && editor_->getAudioFormat(&out) == 0) {
            haveOut = true;
        }
        if (haveOut) {
            info->sampleFmt = out.sampleFmt;
            info->sampleRate = out.sampleRate;
            info->channels = out.channels;
            info->channelLayout = static_cast<uint32_t>(out.channelLayout);
        }
    }
    // Built from the record's final values, so the text describes the edited format when there is
    // one. A zero mask falls back to the default layout for the channel count, for example stereo
    // for 2; without channels the text is empty.
    AVChannelLayout layout{};
    if (info->channelLayout)
        av_channel_layout_from_mask(&layout, info->channelLayout);
    else
        av_channel_layout_default(&layout, info->channels);
    copyRecordText(info->channelLayoutText, info->channels > 0 ? ffLayoutText(layout).c_str() : "");
    av_channel_layout_uninit(&layout);

    if (mediaType_ == AVMEDIA_TYPE_SUBTITLE) {
        // An unsupported subtitle stream still gets a filled record, but without decoder and with
        // a probe count of 0. This has to come after the general assignments, which would
        // otherwise set those fields again.
        if (!ffIsTextSubtitleCodec(codecId_) && !ffIsBitmapSubtitleCodec(codecId_)) {
            info->streamId = 0;
            info->hasDecoder = 0;
            copyRecordText(info->decoderName, "");
            info->probeFrameCount = 0;
            miLog(kTag, MI_LOG_INFO, "Filter the un-supported subtitle stream");
        } else {
            info->textSubtitle = ffIsTextSubtitleCodec(codecId_);
        }
    }
    const AVDictionaryEntry* e = nullptr;
    // Passing the previous entry resumes the search behind it, and null ends the loop.
    while ((e = av_dict_get(st_->metadata, "", e, AV_DICT_IGNORE_SUFFIX)))
        miLog(kTag, MI_LOG_INFO, "Got a stream metadata %s:%s", e->key, e->value);
    info->stream = this;
}
