/*
 * Turns the packets of one demuxed stream into what the host takes: edited frames, subtitles, or
 * the packets themselves when the stream is copied. Packets wait in a queue until hasOutput or
 * flushOutput pulls them through decodePacket, which corrects their times, keeps a running
 * prediction of the next ones and passes them to the decoder or the copy queue. Decoded pictures
 * and sound go into the editor and are taken from it later; subtitles wait in a queue of their
 * own. What the getters hand out of these two is cut at the window's end. A seek must reset
 * decoder, predictions, window and editor together, and a stereo pair shares the base stream's
 * decoder context.
 */
#include "FfMediaStream.h"

#include "AssRenderer.h"
#include "CLocale.h"
#include "EditConf.h"
#include "FfHandles.h"
#include "FfStandIns.h"
#include "InputRecords.h"
#include "LoopShift.h"
#include "MediaInputBase.h"
#include "MiLog.h"
#include "MiLogTags.h"
#include "StreamEditor.h"
#include "StreamParamCopy.h"
#include "StreamTiming.h"
#include "TextSubtitleRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

const char* kTag = mitag::kFfStream;
using ff::kMicros;

// Gives 0 for a layout without a native mask, so two such layouts look alike here and callers
// compare the channel count as well.
uint64_t layoutMask(const AVChannelLayout& layout) {
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

// Goes by the decoder's name, not by the codec id: another decoder for the same codec, under a
// different name, does not wait. decodeVideo uses this to drop pictures after a seek.
bool waitsForKeyFrame(const AVCodec* codec) {
    if (!codec || !codec->name)
        return false;
    return !av_strcasecmp(codec->name, "vc1") || !av_strcasecmp(codec->name, "kmvc") ||
           !av_strcasecmp(codec->name, "h264");
}

// Times pass between the timing helpers and FFmpeg's fields without translation, so both must mark
// an unknown time with the same value.
static_assert(timing::kUnknown == AV_NOPTS_VALUE, "one unknown time on both sides");
// Teletext pages come without a display time; each shows for about four seconds unless the
// next page replaces it sooner.
constexpr uint32_t kTeletextPageMs = 4096;

using timing::satAdd;
using timing::satSub;
using timing::scaleTimestamp;

} // namespace

// The format context and the stream are borrowed and not freed here. The stream must outlive this
// object, because the destructor's close() may read its parameters once more for a fresh context.
FfMediaStream::FfMediaStream(MediaInputBase* owner, AVFormatContext* fmt, AVStream* st, int index)
    : MediaStream(owner, index), fmt_(fmt), st_(st) {
    resetContext();
    mediaType_ = st_->codecpar->codec_type;
    codecId_ = st_->codecpar->codec_id;
}

// Closes first, while the links between a pair still stand, since close() uses them to give a
// companion its own context back.
FfMediaStream::~FfMediaStream() {
    close();
    // Neither side of a pair may reach the other once one of them is gone.
    if (partner_)
        partner_->companion_ = nullptr;
    if (companion_) {
        companion_->partner_ = nullptr;
        companion_->ctx_ = companion_->ownCtx_.get();
    }
    if (parser_)
        av_parser_close(parser_);
}

// A fresh decoder context from the demuxed stream's parameters.
void FfMediaStream::resetContext() {
    // When the parameters cannot be copied the context is dropped and ctx_ becomes null, which the
    // methods using it test for.
    ownCtx_.reset(avcodec_alloc_context3(nullptr));
    if (ownCtx_ && avcodec_parameters_to_context(ownCtx_.get(), st_->codecpar) < 0)
        ownCtx_.reset();
    // The codec parameters carry no time base, so the decoder has to be told separately in which
    // unit the packet times count.
    if (ownCtx_)
        ownCtx_->pkt_timebase = st_->time_base;
    ctx_ = ownCtx_.get();
}

// Sound decoders keep state that a flush leaves (AC-3's overlap, AAC's noise generator):
// back at the start a fresh one decodes, so that a later loop pass hands out the samples of
// the first.
bool FfMediaStream::restartSoundDecoder() {
    // Anything but an unpaired sound stream that decodes on its own context is refused. False
    // tells seekto to fall back to a plain flush.
    if (mediaType_ != AVMEDIA_TYPE_AUDIO || !decoding_ || !decoder_ || paired_ || partner_ ||
        companion_ || !ownCtx_ || ctx_ != ownCtx_.get())
        return false;
    // openDecoder ends in takeCodecParams, which overwrites these four with the fresh context's
    // values. If they then differed from the next frame, decodeAudio would see a format change and
    // rebuild the editor's input for nothing.
    const int format = sampleFmt_, rate = sampleRate_, channels = channels_;
    const uint64_t layout = channelLayout_;
    resetContext();
    const bool ok = openDecoder(decoder_);
    // The editor was built for what the frames carried; the fresh decoder gives the same.
    sampleFmt_ = format;
    sampleRate_ = rate;
    channels_ = channels;
    channelLayout_ = layout;
    return ok;
}

void FfMediaStream::setTextRenderer(std::unique_ptr<TextSubtitleRenderer> renderer) {
    renderer_ = std::move(renderer);
}

void FfMediaStream::setDecoderOptions(AVDictionary* options) {
    decoderOpts_.reset(options);
}

void FfMediaStream::takeCodecParams() {
    if (!ctx_)
        return;
    if (mediaType_ == AVMEDIA_TYPE_VIDEO) {
        width_ = ctx_->width;
        height_ = ctx_->height;
        pixFmt_ = ctx_->pix_fmt;
    } else if (mediaType_ == AVMEDIA_TYPE_AUDIO) {
        sampleFmt_ = ctx_->sample_fmt;
        sampleRate_ = ctx_->sample_rate;
        channels_ = ctx_->ch_layout.nb_channels;
        channelLayout_ = layoutMask(ctx_->ch_layout);
    }
}

// Without a lock to take, the guard returned is empty: it holds nothing and releases nothing, so
// callers need no case of their own.
std::unique_lock<DemuxLock> FfMediaStream::lockDemux() {
    return demuxLock_ ? std::unique_lock<DemuxLock>(*demuxLock_) : std::unique_lock<DemuxLock>();
}

void FfMediaStream::setUsed(bool used) {
    used_ = used;
    // The reading thread's demuxer reads the setting more than once per packet; a change
    // between two of those reads loses the packet it was filling.
    const auto demux = lockDemux();
    st_->discard = used ? AVDISCARD_NONE : AVDISCARD_ALL;
}

// Opening twice is harmless: the second call returns at once and keeps the decoder and the
// predicted times.
bool FfMediaStream::open() {
    if (opened_)
        return true;
    // A copied stream needs no decoder. Forgetting the predicted times is enough, and decodePacket
    // seeds them again from the first packet.
    if (!decoding_) {
        nextDts_ = nextPts_ = AV_NOPTS_VALUE;
        opened_ = true;
        closed_ = false;
        return true;
    }
    // Data and attachment streams can be copied but not decoded, so asking to decode one fails
    // here.
    if (mediaType_ != AVMEDIA_TYPE_VIDEO && mediaType_ != AVMEDIA_TYPE_AUDIO &&
        mediaType_ != AVMEDIA_TYPE_SUBTITLE)
        return false;
    const bool ok = openDecoder(decoder_);
    if (mediaType_ == AVMEDIA_TYPE_VIDEO && ctx_) {
        pixFmt_ = ctx_->pix_fmt;
        updateGeometry(width_, height_, pixFmt_);
    }
    return ok;
}

bool FfMediaStream::stillPicture() const {
    if (st_->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return true;
    const char* demuxer = fmt_ && fmt_->iformat ? fmt_->iformat->name : nullptr;
    if (!demuxer)
        return false;
    // The length test keeps the pointer arithmetic inside the string and asks for a name before
    // the suffix: "png_pipe" has 8 characters, so the tail compared starts at 3.
    const size_t length = std::strlen(demuxer);
    // The image demuxers: "image2", "image2pipe" and one "<codec>_pipe" per image codec.
    return !std::strcmp(demuxer, "image2") || !std::strcmp(demuxer, "image2pipe") ||
           (length > 5 && !std::strcmp(demuxer + length - 5, "_pipe"));
}

bool FfMediaStream::decodesInThreads() const {
    // A preview's video decodes in frame and slice threads.
    // Information reads decode a picture or two, where starting threads costs more than it
    // gives, and a still picture has nothing to overlap: each frame thread would only hold
    // another context and delay the one picture until the drain.
    if (mediaType_ != AVMEDIA_TYPE_VIDEO || !owner_ || owner_->appType() == AV_APP_TYPE_INFO)
        return false;
    return !stillPicture();
}

// Used by open() and by restartSoundDecoder. A context that is already open, such as one a
// companion borrowed from its base, is not opened again; just this stream's own fields are set up
// from it.
bool FfMediaStream::openDecoder(const AVCodec* decoder) {
    if (!decoder) {
        miLog(kTag, MI_LOG_ERROR, "Decoder (codec %s) not found for input stream #%d:%d",
              avcodec_get_name(static_cast<AVCodecID>(codecId_)), 0, index_);
        return false;
    }
    if (!ctx_)
        return false;
    decoder_ = decoder;
    ff::Dictionary opts;
    // avcodec_open2 removes the entries it uses from the dictionary it gets. Working on a copy
    // leaves decoderOpts_ whole for the reopening in restartSoundDecoder.
    av_dict_copy(opts.out(), decoderOpts_.get(), 0);
    // With showall the h264 decoder also gives pictures from before the first key frame.
    // decodeVideo drops those while keyWait_ lasts, so a stream without key frames still shows
    // something once the wait has run out. A flags2 given by the caller wins.
    if (codecId_ == AV_CODEC_ID_H264 && owner_ && owner_->appType() != AV_APP_TYPE_INFO)
        av_dict_set(opts.out(), "flags2", "+showall", AV_DICT_DONT_OVERWRITE);
    // Only a decoder that opens now takes its share of the preview threads.
    if (!av_dict_get(opts.get(), "threads", nullptr, 0)) {
        // A thread count given by the caller is left alone. Otherwise sound, subtitles, still
        // pictures and information reads get one thread, and so does a context that is open
        // already.
        const bool shared = decodesInThreads() && !avcodec_is_open(ctx_);
        av_dict_set_int(opts.out(), "threads", shared ? threadShare_.take() : 1, 0);
    }
    // A forced decoder of another codec takes over the stream's codec id.
    if (ctx_->codec_id != decoder->id && !avcodec_is_open(ctx_))
        ctx_->codec_id = decoder->id;
    int ret = 0;
    if (!avcodec_is_open(ctx_)) {
        CLocaleScope locale; // decoder options of float type are read with strtod
        ret = avcodec_open2(ctx_, decoder, opts.out());
    }
    // The share taken above goes back at once, so a decoder that failed to open holds no threads
    // of the preview.
    if (ret < 0) {
        threadShare_.reset();
        miLog(kTag, MI_LOG_ERROR, "Error while opening decoder for input stream #%d:%d", 0, index_);
        return false;
    }
    if (!frame_)
        frame_.reset(av_frame_alloc());
    if (!frame_)
        return false;
    if (mediaType_ == AVMEDIA_TYPE_VIDEO || mediaType_ == AVMEDIA_TYPE_AUDIO) {
        takeCodecParams();
    } else if (mediaType_ == AVMEDIA_TYPE_SUBTITLE) {
        // Bitmap codecs that know their canvas draw on it, not on the video's size.
        if ((codecId_ == AV_CODEC_ID_DVB_SUBTITLE || codecId_ == AV_CODEC_ID_DVD_SUBTITLE) &&
            ctx_->width > 0 && ctx_->height > 0) {
            width_ = ctx_->width;
            height_ = ctx_->height;
        }
        // This has to follow avcodec_open2, since text decoders fill subtitle_header while
        // opening. A renderer handed in through setTextRenderer is kept.
        if (renderSubtitle_ && !renderer_ && ffIsTextSubtitleCodec(codecId_))
            renderer_ = AssRenderer::create(width_, height_, ctx_->subtitle_header,
                                            ctx_->subtitle_header_size,
                                            st_->disposition & AV_DISPOSITION_FORCED);
    }
    nextDts_ = nextPts_ = AV_NOPTS_VALUE;
    opened_ = true;
    closed_ = false;
    return true;
}

// Gives back decoder, queues and renderer but keeps a described, unopened context, so that the
// stream can still be asked for its properties. Calling it again does no harm.
void FfMediaStream::close() {
    if (decoding_) {
        // A companion lets go of the base's context and returns to its own, so the base can go on
        // decoding.
        if (paired_ && partner_)
            ctx_ = ownCtx_.get();
        if (opened_ && ctx_ == ownCtx_.get()) {
            // The companion borrowed this context; it must not decode with a freed one.
            if (companion_)
                companion_->ctx_ = companion_->ownCtx_.get();
            // A closed context cannot be opened again; keep a fresh one for the descriptions.
            resetContext();
        }
        // From here on the stream counts as a copied one: open() would succeed without a decoder,
        // and outputReady looks at the copy queue.
        if (opened_)
            decoding_ = false;
    }
    freeQueues();
    frame_.reset();
    decoderOpts_.reset();
    threadShare_.reset();
    renderer_.reset();
    // Stays set once the stream was open, also over a second close(); closing a stream that was
    // not opened leaves it false. This must be worked out before opened_ is cleared.
    closed_ = closed_ || opened_;
    opened_ = false;
}

void FfMediaStream::freeQueues() {
    packets_.clear();
    copyQueue_.clear();
    subtitles_.clear();
}

bool FfMediaStream::decoderPixelFormat(int* format) {
    if (!ctx_)
        return false;
    *format = ctx_->pix_fmt;
    return true;
}

// A companion has no end of its own, as its pictures come out through the base stream.
bool FfMediaStream::isEOF() {
    if (isPairedCompanion())
        return partner_->isEOF();
    return ended_;
}

// Tells whether a decoded time lies at or after the seek target. Times here already have the
// window's start taken off, so the target must lose it too: a seek to 5,000,000 in a window
// starting at 2,000,000 lets through times from 3,000,000, or from 13,000,000 in a pass shifted by
// 10,000,000. Unknown times pass, as does everything in an information read.
bool FfMediaStream::inWindow(int64_t timestamp) {
    if (timestamp == AV_NOPTS_VALUE || !owner_ || owner_->appType() == AV_APP_TYPE_INFO)
        return true;
    // Frames of a later loop pass count from their pass's start.
    return timestamp >= satAdd(satSub(seekTarget_, windowStart_), loopShift_);
}

// Brings the stream's decoding state to the new position. Packets still in the queues are not
// touched here; flushOutput(false) is what drops them.
void FfMediaStream::seekto(int64_t microseconds) {
    // With the predictions unknown, decodePacket starts them again from dts_ and pts_, that is
    // from 0, until a packet brings a decoding time.
    nextDts_ = nextPts_ = AV_NOPTS_VALUE;
    dts_ = pts_ = 0;
    // A seek to the start tries a fresh sound decoder first and flushes when that is refused. The
    // second codecOpen() matters when the restart failed halfway: the new context is then not open
    // and must not be flushed.
    if (codecOpen() && (microseconds > 0 || !restartSoundDecoder()) && codecOpen())
        avcodec_flush_buffers(ctx_);
    seekTarget_ = microseconds;
    // The decoder may land between key frames, so the wait in decodeVideo starts over.
    keyWait_ = kKeyFrameWait;
    ended_ = false;
    // Takes up again the thread share that sendEndOfStream released when the decoder was drained.
    threadShare_.resume();
    // A seek back into the window must deliver again.
    window_ = timing::WindowCut{};
    if (renderer_)
        renderer_->flush();
    // What the editor still holds is from before the seek (de-interlacing keeps a picture
    // back), and after the end of stream it takes nothing more.
    if (editor_ && (eosSent_ || editor_->holdsInput())) {
        // eosSent_ is cleared once the restart has worked. An editor that holds nothing and has
        // not seen the end is left running, which saves the rebuild.
        if (editor_->restartForSeek(editorInputName_) < 0)
            miLog(kTag, MI_LOG_ERROR, "Error reinitializing filters!\n");
        else
            eosSent_ = false;
    } else if (!editor_) {
        eosSent_ = false;
    }
}

// False means the queue is full and the packet is untouched, so the caller may offer it again
// later. True means the packet was taken or dropped, and the caller's one is blank.
bool FfMediaStream::pushPacket(AVPacket* packet) {
    if (static_cast<int>(packets_.size()) >= kPacketQueueSize)
        return false;
    ff::PacketPtr queued(av_packet_alloc());
    // The packet outlives this call in the queue. Data without a reference count might belong to
    // the demuxer and be overwritten by its next read, so it is copied into a counted buffer
    // first.
    if (!queued || av_packet_make_refcounted(packet) < 0) {
        // Nothing we can keep; dropping it is better than offering it forever.
        av_packet_unref(packet);
        return true;
    }
    av_packet_move_ref(queued.get(), packet);
    packets_.push_back(std::move(queued));
    return true;
}

// Returns how many bytes at the front of the buffer are codec headers, or 0 when the codec has no
// parser or its parser cannot split. The parser is made at the first call and kept until the
// destructor.
int FfMediaStream::parserSplit(AVCodecContext* codec, const uint8_t* buffer, int size) {
    if (!parser_)
        parser_ = av_parser_init(codecId_);
    if (!parser_ || !parser_->parser || !parser_->parser->split)
        return 0;
    return parser_->parser->split(codec, buffer, size);
}

bool FfMediaStream::fifoHasSpace() {
    return static_cast<int>(packets_.size()) < kPacketQueueSize;
}

bool FfMediaStream::fifoNotEmpty() {
    return !packets_.empty();
}

// Looks where finished output would wait, without decoding anything. Which place that is depends
// on copying or decoding and on the kind of stream.
bool FfMediaStream::outputReady() {
    if (!decoding_)
        return !copyQueue_.empty();
    // The companion's view is decoded into the shared context and comes out with the base, so it
    // has nothing to offer itself.
    if (mediaType_ == AVMEDIA_TYPE_VIDEO && isPairedCompanion())
        return false;
    if (mediaType_ == AVMEDIA_TYPE_VIDEO || mediaType_ == AVMEDIA_TYPE_AUDIO)
        return editor_ && editor_->hasOutput();
    if (mediaType_ == AVMEDIA_TYPE_SUBTITLE)
        return !subtitles_.empty();
    return false;
}

// With pump set, queued packets are decoded one by one until something comes out. The rest stay
// queued, which keeps the editor from filling up and lets a full queue hold back pushPacket. A
// packet that fails to decode is passed over and the next one is tried.
bool FfMediaStream::hasOutput(bool pump) {
    // Past the window's end nothing further is decoded, even when packets are still waiting; a
    // seek resets window_ and opens the way again.
    if (window_.state == timing::WindowState::PastEnd) {
        ended_ = true;
        return false;
    }
    if (outputReady())
        return true;
    if (!pump)
        return false;
    // The companion's waiting packets enter the shared context ahead of this stream's next one. As
    // a video companion reports no output of its own, this call empties its whole queue.
    if (companion_)
        companion_->hasOutput(true);
    while (!packets_.empty()) {
        ff::PacketPtr pkt = std::move(packets_.front());
        packets_.pop_front();
        decodePacket(pkt.get());
        if (outputReady())
            return true;
    }
    return false;
}

// With decode set this is one step of draining at the end of the input: queued packets first, and
// the null packet when they give nothing more. The caller takes the output and calls again.
// Without it, everything held is thrown away.
void FfMediaStream::flushOutput(bool decode) {
    if (decode) {
        if (hasOutput(true))
            return;
        if (decoding_)
            decodePacket(nullptr);
        return;
    }
    packets_.clear();
    if (decoding_) {
        if (editor_)
            editor_->discardAll();
        subtitles_.clear();
        // The flush also lets a drained decoder accept packets again, which is why its thread
        // share is resumed right after.
        if (codecOpen())
            avcodec_flush_buffers(ctx_);
        threadShare_.resume();
    } else {
        copyQueue_.clear();
    }
}

// The unknown mark must not be rescaled, or it would turn into an ordinary looking time. In a
// 1/90000 time base 180,000 becomes 2,000,000.
int64_t FfMediaStream::toMicros(int64_t ts) const {
    return ts == AV_NOPTS_VALUE ? ts : av_rescale_q(ts, st_->time_base, kMicros);
}

// The shift, in the stream's own ticks, that puts the window's start at 0. With an input offset of
// -1,000,000 and a window start of 2,000,000 microseconds it is -270,000 ticks of 1/90000.
int64_t FfMediaStream::correctionOffset() const {
    return av_rescale_q((inputOffset_ ? *inputOffset_ : 0) - windowStart_, kMicros, st_->time_base);
}

// The time a packet will get from correctTimestamps, apart from wraps and jumps. It changes no
// state, so it can be asked ahead of decoding.
int64_t FfMediaStream::packetTime(int64_t pts) {
    if (pts == AV_NOPTS_VALUE)
        return pts;
    return toMicros(scaleTimestamp(satAdd(pts, correctionOffset()), tsScale_));
}

// Works in a fixed order: undo a wrap, add the offset, scale, then compare with the predicted
// time. The comparison needs corrected times, because nextDts_ was built from corrected ones.
void FfMediaStream::correctTimestamps(AVPacket* pkt) {
    const AVRational tb = st_->time_base;
    // Undo a timestamp wrap that happened before the file's start.
    if (!wrapDone_ && fmt_ && fmt_->start_time != AV_NOPTS_VALUE && st_->pts_wrap_bits > 0 &&
        st_->pts_wrap_bits < 64) {
        // Set first and cleared again when a time had to be folded back, so the test goes on with
        // the following packets until one needs no folding.
        wrapDone_ = true;
        const int64_t start = av_rescale_q(fmt_->start_time, kMicros, tb);
        // Half the range, taken off twice: a 63-bit counter's range is no int64_t.
        const int64_t half = int64_t(1) << (st_->pts_wrap_bits - 1);
        // A time more than half the counter's range after the file's start is taken as one from
        // before it. With 33 bits and a start of 0, 8,589,934,000 exceeds 4,294,967,296 and
        // becomes -592.
        for (int64_t* ts : {&pkt->dts, &pkt->pts}) {
            if (*ts != AV_NOPTS_VALUE && *ts > satAdd(start, half)) {
                *ts = satSub(satSub(*ts, half), half);
                wrapDone_ = false;
            }
        }
    }
    const int64_t offset = correctionOffset();
    if (pkt->dts != AV_NOPTS_VALUE)
        pkt->dts = satAdd(pkt->dts, offset);
    if (pkt->pts != AV_NOPTS_VALUE)
        pkt->pts = satAdd(pkt->pts, offset);
    pkt->dts = scaleTimestamp(pkt->dts, tsScale_);
    pkt->pts = scaleTimestamp(pkt->pts, tsScale_);

    // Without a decoding time or a prediction there is nothing to measure a jump against.
    if (pkt->dts == AV_NOPTS_VALUE || nextDts_ == AV_NOPTS_VALUE)
        return;
    const bool subtitle = mediaType_ == AVMEDIA_TYPE_SUBTITLE;
    const int64_t pktDts = av_rescale_q(pkt->dts, tb, kMicros);
    int64_t delta = satSub(pktDts, nextDts_);
    // Formats that allow breaks in their times, MPEG-TS for one, get the break closed. In the
    // others a stray time is a damaged one and is discarded further down.
    if (fmt_ && fmt_->iformat && (fmt_->iformat->flags & AVFMT_TS_DISCONT)) {
        if (timing::isJump(delta, timing::kDiscontinuityJump, subtitle, pktDts, pts_)) {
            // A jump in the source: shift every stream of the input by it.
            if (inputOffset_)
                *inputOffset_ = satSub(*inputOffset_, delta);
            // The new input offset acts from the next packet on, since this one already had the
            // old offset added. Its own times are therefore moved by hand: with 10,000,000
            // predicted and 95,000,000 found, both lose 85,000,000 microseconds' worth of ticks.
            const int64_t shift = av_rescale_q(delta, kMicros, tb);
            pkt->dts = satSub(pkt->dts, shift);
            if (pkt->pts != AV_NOPTS_VALUE)
                pkt->pts = satSub(pkt->pts, shift);
        }
        return;
    }
    // A time too far from the prediction is made unknown rather than corrected, so decoding goes
    // on with the predicted one. Both times are measured against nextDts_.
    const int64_t limit = timing::kImplausibleJump;
    if (timing::isJump(delta, limit, subtitle, pktDts, pts_))
        pkt->dts = AV_NOPTS_VALUE;
    if (pkt->pts != AV_NOPTS_VALUE) {
        const int64_t pktPts = av_rescale_q(pkt->pts, tb, kMicros);
        delta = satSub(pktPts, nextDts_);
        if (timing::isJump(delta, limit, subtitle, pktDts, pts_))
            pkt->pts = AV_NOPTS_VALUE;
    }
}

// Takes one packet through correction, prediction and decoding or copying; a null packet drains
// the decoder and marks the stream as ended.
int FfMediaStream::decodePacket(AVPacket* pkt) {
    // A stream that should decode but has no open decoder swallows its packets, so that its queue
    // does not fill up and block the input.
    if (decoding_ && !codecOpen())
        return 0;
    // Both views of a pair pass through one context, so the flag has to say before each packet
    // which view it belongs to.
    if (mediaType_ == AVMEDIA_TYPE_VIDEO && ctx_) {
        if (isPairedCompanion())
            ctx_->flags2 |= kFlag2CompanionView;
        else
            ctx_->flags2 &= ~kFlag2CompanionView;
    }
    if (pkt) {
        // Read before anything can move the packet away. inWindow and keepAtWindowEnd use the
        // shift to judge this packet's output by its own loop pass.
        loopShift_ = ff::loopShiftOf(pkt);
        correctTimestamps(pkt);
    }
    // The first decoding time lies ahead of the first picture by the decoder's reordering delay: 2
    // held pictures at 25 frames per second give -80,000. A copied stream also starts from its
    // first packet's display time.
    if (!firstTsSeen_) {
        const AVRational rate = st_->avg_frame_rate;
        const int delay = ctx_ ? ctx_->has_b_frames : 0;
        dts_ =
            rate.num > 0 && rate.den > 0 ? -int64_t(delay) * AV_TIME_BASE * rate.den / rate.num : 0;
        pts_ = 0;
        if (!decoding_ && pkt && pkt->pts != AV_NOPTS_VALUE) {
            dts_ += toMicros(pkt->pts);
            pts_ += toMicros(pkt->pts);
        }
        firstTsSeen_ = true;
    }
    if (nextDts_ == AV_NOPTS_VALUE)
        nextDts_ = dts_;
    if (nextPts_ == AV_NOPTS_VALUE)
        nextPts_ = pts_;
    if (pkt && pkt->dts != AV_NOPTS_VALUE) {
        nextDts_ = dts_ = toMicros(pkt->dts);
        // Decoded video keeps its display time apart, because packets come in decoding order and a
        // picture's time is known once it comes out. Elsewhere the two are treated as one.
        if (mediaType_ != AVMEDIA_TYPE_VIDEO || !decoding_)
            nextPts_ = pts_ = dts_;
    }
    if (!pkt)
        ended_ = true;
    if (!decoding_) {
        if (pkt)
            queueCopyPacket(pkt);
        return 0;
    }
    return decodeFrames(pkt);
}

// Prefers the packet's own duration, then a forced rate, then the stream's rate; 25 frames per
// second give 40,000. With no usable rate it is 0, which callers take as unknown.
int64_t FfMediaStream::videoFrameDuration(const AVPacket* pkt) const {
    if (pkt && pkt->duration > 0)
        return av_rescale_q(pkt->duration, st_->time_base, kMicros);
    const AVRational rate = forcedRate_.num > 0 ? forcedRate_ : ffFrameRate(st_);
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    return av_rescale_q(1, av_inv_q(rate), kMicros);
}

int FfMediaStream::decodeFrames(AVPacket* pkt) {
    if (mediaType_ == AVMEDIA_TYPE_SUBTITLE) {
        pts_ = nextPts_;
        dts_ = nextDts_;
        return decodeSubtitle(pkt);
    }
    if (mediaType_ != AVMEDIA_TYPE_VIDEO && mediaType_ != AVMEDIA_TYPE_AUDIO)
        return -1;
    const bool video = mediaType_ == AVMEDIA_TYPE_VIDEO;
    int ret = avcodec_send_packet(ctx_, pkt);
    // A decoder that was drained before reports its end here. The loop still runs then, and
    // sendEndOfStream ignores the repeat.
    if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
        return ret;
    // Counts the rounds for this packet. The first one runs even without a picture, so that the
    // predicted decoding time moves on for a packet the decoder is still holding. After a picture,
    // the next empty answer ends the loop, except at the end of a drain.
    int passes = 0;
    for (;;) {
        pts_ = nextPts_;
        dts_ = nextDts_;
        ret = avcodec_receive_frame(ctx_, frame_.get());
        if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
            return ret;
        const bool got = ret >= 0;
        // The decoder's end closes the editor's input even when the drain gave frames:
        // a frame-threaded decoder gives its last pictures only then.
        if (!got && passes > 0 && (pkt || ret != AVERROR_EOF))
            break;
        if (got && passes == 1 && pkt && !multiWarned_) {
            miLog(kTag, MI_LOG_INFO, "Multiple frames in a packet from stream %d\n", index_);
            multiWarned_ = true;
        }
        const int r = video ? decodeVideo(pkt, got) : decodeAudio(pkt, got);
        if (video) {
            // The decoding time advances on every round that gets here, the display time just for
            // a picture that came out. Without a known duration the decoding time becomes unknown,
            // and the next packet seeds it again.
            const int64_t duration = videoFrameDuration(pkt);
            if (dts_ != AV_NOPTS_VALUE && duration != 0 && nextDts_ != AV_NOPTS_VALUE)
                nextDts_ += duration;
            else
                nextDts_ = AV_NOPTS_VALUE;
            if (got && nextPts_ != AV_NOPTS_VALUE)
                nextPts_ += duration;
        }
        ++passes;
        if (r < 0)
            return r;
        if (!got)
            break;
    }
    // Rearms the message once a packet gives at most one frame, so a run of packets with several
    // frames is logged once.
    if (passes <= 1)
        multiWarned_ = false;
    return 0;
}

// Both callers store the new format in the stream's fields first, as getSrcProp describes the
// stream from them. Without an editor there is nothing to rebuild, which counts as success.
int FfMediaStream::rebuildEditorInput() {
    return editor_ ? editor_->changeInput(editorInputName_, nullptr) : 0;
}

// Closes the editor's input with a null frame, once until a seek or a restarted editor clears
// eosSent_.
void FfMediaStream::sendEndOfStream() {
    if (eosSent_)
        return;
    eosSent_ = true;
    // Drained: its threads have nothing more to decode until a seek.
    threadShare_.release();
    if (editor_)
        editor_->pushFrame(editorInputName_, nullptr);
}

// Takes the decoder's picture in frame_, gives it its time and passes it to the editor if it lies
// in the window. The frame is released on every way out, so the next receive finds it empty.
int FfMediaStream::decodeVideo(AVPacket* pkt, bool gotFrame) {
    // An empty answer to a real packet is just decoder delay. At the drain the base closes the
    // editor's input, so its companion must not do it as well.
    if (!gotFrame) {
        if (!pkt && !isPairedCompanion())
            sendEndOfStream();
        return 0;
    }
    // Raised ahead of the key frame and window tests, so a picture that is dropped below counts
    // too.
    if (pictureDecoded_)
        *pictureDecoded_ = true;
    if (isPairedCompanion()) {
        if (companionFrames_++ % 1000 == 0)
            miLog(kTag, MI_LOG_ERROR, "why got a frame in right-eye stream?");
    }
    if (fieldOrder_ >= 0) {
        frame_->interlaced_frame = 1;
        frame_->top_field_first = fieldOrder_;
    }
    // The decoder's estimate fills in times that are missing or out of order. The stream's
    // position is taken from it before a forced rate changes the frame's unit.
    if (frame_->best_effort_timestamp != AV_NOPTS_VALUE) {
        frame_->pts = frame_->best_effort_timestamp;
        pts_ = nextPts_ = toMicros(frame_->pts);
    }
    // Counts the time in frames of the forced rate, the unit getSrcProp announces for it: 180,000
    // ticks of 1/90000 at 25 frames per second become 50.
    if (forcedRate_.num > 0 && frame_->pts != AV_NOPTS_VALUE)
        frame_->pts = av_rescale_q(frame_->pts, st_->time_base, av_inv_q(forcedRate_));

    if (keyWait_ > 0 && waitsForKeyFrame(decoder_)) {
        const bool playback = owner_ && owner_->appType() != AV_APP_TYPE_INFO;
        // Playback skips pictures up to the first key frame, at most keyWait_ of them. An
        // information read takes what comes first, except from vc1.
        if (!frame_->key_frame && (playback || !av_strcasecmp(decoder_->name, "vc1"))) {
            --keyWait_;
            av_frame_unref(frame_.get());
            return 0;
        }
        keyWait_ = 0;
    }

    int ret = 0;
    // Pictures before the window are decoded all the same, since later ones may refer to them;
    // they are just not handed on.
    if (inWindow(pts_)) {
        // The container's pixel shape comes first, then the frame's own, and last the decoder
        // context's.
        if (st_->sample_aspect_ratio.num)
            frame_->sample_aspect_ratio = st_->sample_aspect_ratio;
        // The editor's input must match the frame before the frame is pushed. If the rebuild fails
        // the frame is dropped and the error goes back to the caller.
        if (frame_->width != width_ || frame_->height != height_ || frame_->format != pixFmt_) {
            const char* oldName = av_get_pix_fmt_name(static_cast<AVPixelFormat>(pixFmt_));
            const char* newName = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame_->format));
            miLog(kTag, MI_LOG_INFO,
                  "Input stream #%d:%d frame changed from size:%dx%d fmt:%s to size:%dx%d "
                  "fmt:%s\n",
                  0, index_, width_, height_, oldName ? oldName : "none", frame_->width,
                  frame_->height, newName ? newName : "none");
            width_ = frame_->width;
            height_ = frame_->height;
            pixFmt_ = frame_->format;
            if (rebuildEditorInput() < 0) {
                miLog(kTag, MI_LOG_ERROR, "Error reinitializing filters!\n");
                ret = AVERROR_EXIT;
            }
        }
        if (ret == 0 && !frame_->sample_aspect_ratio.num)
            frame_->sample_aspect_ratio = ctx_->sample_aspect_ratio;
        if (ret == 0 && editor_ && editor_->pushFrame(editorInputName_, frame_.get()) < 0) {
            miLog(kTag, MI_LOG_ERROR, "Failed to inject frame into filter network\n");
            ret = AVERROR_EXIT;
        }
    }
    av_frame_unref(frame_.get());
    return ret;
}

int FfMediaStream::decodeAudio(AVPacket* pkt, bool gotFrame) {
    if (!gotFrame) {
        if (!pkt)
            sendEndOfStream();
        return 0;
    }
    // The rate divides below and serves as the frame's time base, so a frame without a valid one
    // is refused here.
    if (frame_->sample_rate < 1) {
        miLog(kTag, MI_LOG_ERROR, "Sample rate %d invalid\n", frame_->sample_rate);
        av_frame_unref(frame_.get());
        return AVERROR_INVALIDDATA;
    }
    // In microseconds, rounded down: 1024 samples at 48,000 Hz last 21,333.
    const int64_t duration = int64_t(frame_->nb_samples) * AV_TIME_BASE / frame_->sample_rate;
    AVRational tb = st_->time_base;
    int64_t t;
    if (frame_->pts != AV_NOPTS_VALUE) {
        t = frame_->pts;
        dts_ = pts_ = toMicros(t);
    } else if (pkt && pkt->pts != AV_NOPTS_VALUE) {
        // The packet's time belongs to its first frame. Clearing it makes further frames of the
        // same packet use the predicted time instead of repeating this one.
        t = pkt->pts;
        pkt->pts = AV_NOPTS_VALUE;
    } else {
        t = dts_;
        tb = kMicros;
    }
    // The next frame of the same packet follows this one.
    if (dts_ != AV_NOPTS_VALUE)
        nextDts_ = nextPts_ = dts_ + duration;
    // The editor gets sound times counted in samples, matching the time base in getSrcProp: two
    // seconds at 48,000 Hz are 96,000.
    frame_->pts = t == AV_NOPTS_VALUE ? AV_NOPTS_VALUE
                                      : av_rescale_q(t, tb, AVRational{1, frame_->sample_rate});

    int ret = 0;
    // An mp3 frame whose rate differs from the context's is left out, so it neither reaches the
    // editor nor makes it rebuild its input.
    const bool mp3RateGlitch =
        codecId_ == AV_CODEC_ID_MP3 && frame_->sample_rate != ctx_->sample_rate;
    if ((nextDts_ == AV_NOPTS_VALUE || inWindow(pts_)) && !mp3RateGlitch) {
        const bool changed =
            frame_->format != sampleFmt_ || frame_->ch_layout.nb_channels != channels_ ||
            layoutMask(frame_->ch_layout) != channelLayout_ || frame_->sample_rate != sampleRate_;
        if (changed) {
            // A bare channel count is given its usual layout, so two channels become stereo. A
            // count that has no native layout ends with an error.
            if (frame_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
                const int n = frame_->ch_layout.nb_channels;
                av_channel_layout_uninit(&frame_->ch_layout);
                av_channel_layout_default(&frame_->ch_layout, n);
                if (frame_->ch_layout.order != AV_CHANNEL_ORDER_NATIVE) {
                    miLog(kTag, MI_LOG_ERROR,
                          "Unable to find default channel layout for Input Stream #%d.%d\n", 0,
                          index_);
                    av_frame_unref(frame_.get());
                    return AVERROR_EXIT;
                }
            }
            const char* oldFmt = av_get_sample_fmt_name(static_cast<AVSampleFormat>(sampleFmt_));
            const char* newFmt =
                av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame_->format));
            AVChannelLayout oldLayout{};
            av_channel_layout_from_mask(&oldLayout, channelLayout_);
            miLog(kTag, MI_LOG_INFO,
                  "Input stream #%d:%d frame changed from rate:%d fmt:%s ch:%d chl:%s to "
                  "rate:%d fmt:%s ch:%d chl:%s\n",
                  0, index_, sampleRate_, oldFmt ? oldFmt : "none", channels_,
                  ffLayoutText(oldLayout).c_str(), frame_->sample_rate, newFmt ? newFmt : "none",
                  frame_->ch_layout.nb_channels, ffLayoutText(frame_->ch_layout).c_str());
            av_channel_layout_uninit(&oldLayout);
            sampleFmt_ = frame_->format;
            channels_ = frame_->ch_layout.nb_channels;
            channelLayout_ = layoutMask(frame_->ch_layout);
            sampleRate_ = frame_->sample_rate;
            if (rebuildEditorInput() < 0) {
                miLog(kTag, MI_LOG_ERROR, "Error reinitializing filters!\n");
                ret = AVERROR_EXIT;
            }
        }
        if (ret == 0) {
            if (!editor_) {
                miLog(kTag, MI_LOG_ERROR, "No stream editor while using ffmpeg input");
            } else if (editor_->pushFrame(editorInputName_, frame_.get()) < 0) {
                miLog(kTag, MI_LOG_ERROR, "Failed to inject frame into filter network\n");
                ret = AVERROR_EXIT;
            }
        }
    }
    av_frame_unref(frame_.get());
    return ret;
}

// Takes over the subtitle: it is freed here when it lies before the window, otherwise it goes to
// the queue. Text is fed to the renderer now and drawn later, in getSubtitle.
void FfMediaStream::queueSubtitle(AVSubtitle& sub) {
    if (!inWindow(sub.pts)) {
        avsubtitle_free(&sub);
        return;
    }
    // Just a note in the log at 10, 20 and so on; nothing is dropped and the queue goes on
    // growing.
    if (subtitles_.size() % 10 == 0 && !subtitles_.empty())
        miLog(kTag, MI_LOG_INFO, "Need extend the subtitles buffer size");
    if (renderer_ && ffIsTextSubtitleCodec(codecId_) && sub.num_rects > 0)
        renderer_->feed(sub, forcedOnly_, st_->disposition & AV_DISPOSITION_FORCED);
    subtitles_.push(sub);
}

int FfMediaStream::decodeSubtitle(AVPacket* pkt) {
    ff::PacketPtr empty;
    // The subtitle decoder wants a packet even for draining, so a null one is replaced by an empty
    // one.
    if (!pkt) {
        empty.reset(av_packet_alloc());
        if (!empty)
            return AVERROR(ENOMEM);
    }
    AVSubtitle sub{};
    int got = 0;
    int ret = avcodec_decode_subtitle2(ctx_, &sub, &got, pkt ? pkt : empty.get());
    AVSubtitle held{};
    if (!pkt && subtitles_.releaseHeld(&held))
        queueSubtitle(held); // nothing follows the held subtitle any more: its own end stands
    if (ret < 0 || !got)
        return ret;
    if (fixSubDuration_) {
        // The first subtitle comes out with the second, once its end is known.
        AVSubtitle released{};
        if (!subtitles_.hold(sub, &released))
            return ret;
        sub = released;
    }
    queueSubtitle(sub);
    return ret;
}

// False means that nothing is queued or that the window has ended, in which case the subtitle is
// freed here. On success the caller owns what it gets.
bool FfMediaStream::getSubtitle(AVSubtitle* subtitle) {
    AVSubtitle sub{};
    if (!subtitles_.pop(&sub))
        return false;
    if (!keepAtWindowEnd(sub.pts, nullptr)) {
        avsubtitle_free(&sub);
        return false;
    }
    if (renderSubtitle_ && renderer_ && ffIsTextSubtitleCodec(codecId_) &&
        sub.pts != AV_NOPTS_VALUE) {
        // The picture halfway through the display time; events were fed with the
        // subtitle's own timestamp, so no window shift is added here.
        int64_t t =
            sub.pts + (int64_t(sub.end_display_time) - int64_t(sub.start_display_time)) * 1000 / 2;
        // The renderer counts in milliseconds. A subtitle at 10,000,000 shown from 0 to 3000 ms is
        // drawn as it looks at 11,500.
        renderer_->render(&sub, t / 1000);
    }
    if (sub.pts != AV_NOPTS_VALUE)
        sub.pts += timeOffset_;
    if (codecId_ == AV_CODEC_ID_DVB_TELETEXT) {
        // Teletext pages sit at the bottom, moved halfway towards the centre.
        sub.end_display_time = kTeletextPageMs;
        for (unsigned i = 0; i < sub.num_rects; ++i) {
            AVSubtitleRect* r = sub.rects[i];
            if (r->type != SUBTITLE_BITMAP)
                continue;
            r->y = height_ - r->h;
            // Adds half of the room left on the right: on a canvas 1920 wide, a page of 800 at x 0
            // moves to 560.
            r->x = r->x + (width_ - r->w - r->x) / 2;
        }
    }
    // Closes the gaps in place and keeps the order. Rectangles left out must be freed here,
    // because a later avsubtitle_free walks no further than num_rects. None may remain, and the
    // subtitle is still delivered.
    if (forcedOnly_) {
        unsigned kept = 0;
        for (unsigned i = 0; i < sub.num_rects; ++i) {
            AVSubtitleRect* r = sub.rects[i];
            if (r->flags & AV_SUBTITLE_FLAG_FORCED) {
                sub.rects[kept++] = r;
                continue;
            }
            ff::freeSubtitleRect(sub.rects[i]);
        }
        sub.num_rects = kept;
    }
    *subtitle = sub;
    return true;
}

// Moves the predicted times on by one packet and queues the packet with its own times unchanged.
// Sound advances by the codec's frame size. The packet is moved into the queue, or dropped when
// memory runs out.
void FfMediaStream::queueCopyPacket(AVPacket* pkt) {
    dts_ = nextDts_;
    if (mediaType_ == AVMEDIA_TYPE_VIDEO) {
        const int64_t duration = videoFrameDuration(pkt);
        if (nextDts_ != AV_NOPTS_VALUE)
            nextDts_ += duration;
    } else if (mediaType_ == AVMEDIA_TYPE_AUDIO && ctx_ && ctx_->sample_rate > 0 &&
               nextDts_ != AV_NOPTS_VALUE) {
        nextDts_ += int64_t(ctx_->frame_size) * AV_TIME_BASE / ctx_->sample_rate;
    }
    pts_ = dts_;
    nextPts_ = nextDts_;
    ff::PacketPtr queued(av_packet_alloc());
    if (!queued) {
        av_packet_unref(pkt);
        return;
    }
    av_packet_move_ref(queued.get(), pkt);
    copyQueue_.push_back(std::move(queued));
}

bool FfMediaStream::getPacket(AVPacket* packet) {
    if (decoding_ || copyQueue_.empty())
        return false;
    ff::PacketPtr queued = std::move(copyQueue_.front());
    copyQueue_.pop_front();
    // Releases whatever the caller's packet still held, since the move that follows would
    // overwrite it without freeing it.
    av_packet_unref(packet);
    av_packet_move_ref(packet, queued.get());
    // Inside the stream times stay in its own ticks; the host gets microseconds, and the packet's
    // time base is set to match.
    packet->pts = toMicros(packet->pts);
    packet->dts = toMicros(packet->dts);
    packet->duration = toMicros(packet->duration);
    packet->time_base = kMicros;
    packet->opaque = nullptr; // the loops' note is ours, not the host's
    return true;
}

// Decides whether output at t still belongs to the window, and marks the stream as ended when it
// does not. INT64_MAX stands for an open end and must not be shifted.
bool FfMediaStream::keepAtWindowEnd(int64_t t, AVFrame* audio) {
    // In a later loop pass the window ends that much later.
    const int64_t end = windowEnd_ == INT64_MAX ? windowEnd_ : satAdd(windowEnd_, loopShift_);
    const auto cutAt = windowIsPart_ ? timing::cutAtPartEnd : timing::cutAtWindowEnd;
    const timing::CutResult cut =
        cutAt(window_, t, end, audio != nullptr, audio ? audio->sample_rate : 0,
              audio ? audio->nb_samples : 0);
    // A sound frame that reaches over the end is kept but shortened, so the sound stops at the
    // window's end and not at the end of a frame.
    if (audio)
        audio->nb_samples = cut.samples;
    if (cut.audioPastEnd)
        miLog(kTag, MI_LOG_INFO, "Audio stream pts is not continous?");
    if (!cut.keep)
        ended_ = true;
    return cut.keep;
}

// True with a null frame means nothing is ready yet; false means the window has ended. Until the
// release below, the frame is freed on any return.
bool FfMediaStream::takeEditedFrame(AVFrame** frame, bool audio) {
    *frame = nullptr;
    if (!editor_)
        return true;
    ff::FramePtr owned(editor_->takeOutput());
    AVFrame* out = owned.get();
    if (!out)
        return true;
    if (!keepAtWindowEnd(out->pts, audio ? out : nullptr))
        return false;
    if (out->pts != AV_NOPTS_VALUE) {
        // Both maxima are kept in the stream's own time, before timeOffset_ is added, and are what
        // endTime works from. A last picture at 9,960,000 lasting 40,000 puts the end at
        // 10,000,000.
        largestOut_ = std::max(largestOut_, out->pts);
        // Where this output stops showing or sounding: the part's end is that, never the
        // start of its last frame, or the next part starts inside it.
        const int64_t lasts =
            audio ? (out->sample_rate > 0
                         ? av_rescale(out->nb_samples, AV_TIME_BASE, out->sample_rate)
                         : 0)
                  : videoFrameDuration(nullptr);
        largestEnd_ = std::max(largestEnd_, timing::satAdd(out->pts, lasts));
        out->pts += timeOffset_;
    }
    // Sizes may differ from the decoder's here, as these are the editor's output.
    if (!audio)
        updateGeometry(out->width, out->height, out->format);
    *frame = owned.release();
    return true;
}

bool FfMediaStream::getVideoFrame(AVFrame** frame) {
    return takeEditedFrame(frame, false);
}

bool FfMediaStream::getAudioFrame(AVFrame** frame) {
    return takeEditedFrame(frame, true);
}

// A stream that had already ended would give the changed editor nothing, so the input is sent back
// to the start.
int FfMediaStream::onEditorChanged(StreamEditor*, const std::string&, SRC_ST_PROP*) {
    if (ended_) {
        if (owner_)
            owner_->seekTo(0, -1);
        ended_ = false;
    }
    return 1;
}

// A companion reports one microsecond more than its base and so sorts right behind it. An unknown
// time stays unknown, as adding to it would make it look real.
int64_t FfMediaStream::nextTimestamp() {
    if (isPairedCompanion()) {
        const int64_t t = partner_->nextTimestamp();
        return t == AV_NOPTS_VALUE ? t : t + 1;
    }
    return window_.lastOut + timeOffset_;
}

int64_t FfMediaStream::currentTime() {
    if (isPairedCompanion())
        return partner_->currentTime();
    return pts_;
}

// Uses the measured end of the output when there was any, and otherwise an estimate from the
// predicted time.
int64_t FfMediaStream::endTime() {
    if (isPairedCompanion())
        return partner_->endTime();
    if (largestEnd_ > 0)
        return largestEnd_;
    return timing::streamEndTime(nextPts_, largestOut_);
}

// Decoded subtitles carry their times in microseconds, whatever the container's time base is.
AVRational FfMediaStream::getTimebase() {
    if (mediaType_ == AVMEDIA_TYPE_SUBTITLE)
        return kMicros;
    return st_->time_base;
}

// Borrows the base's decoder context and links both streams. The own context stays in ownCtx_,
// ready for when either side closes or goes away. A null base, or the stream itself, is ignored.
void FfMediaStream::pairAsCompanionOf(FfMediaStream* base) {
    if (!base || base == this)
        return;
    ctx_ = base->ctx_;
    paired_ = true;
    partner_ = base;
    base->setCompanion(this);
    if (ctx_)
        ctx_->flags2 |= kFlag2StereoDecoding;
}

// Describes what the stream will feed the editor. Fields that do not apply stay 0, and the time
// base must agree with the unit decodeVideo and decodeAudio give the frames.
void FfMediaStream::getSrcProp(SRC_ST_PROP* prop) {
    std::memset(prop, 0, sizeof(*prop));
    if (mediaType_ == AVMEDIA_TYPE_AUDIO) {
        prop->audio.timeBaseNum = 1;
        prop->audio.timeBaseDen = sampleRate_;
        prop->audio.sampleRate = sampleRate_;
        prop->audio.sampleFmtName = av_get_sample_fmt_name(static_cast<AVSampleFormat>(sampleFmt_));
        prop->audio.channelLayout = channelLayout_;
        return;
    }
    prop->video.width = width_;
    prop->video.height = height_;
    prop->video.pixFmt = pixFmt_;
    AVRational tb = st_->time_base;
    if (mediaType_ == AVMEDIA_TYPE_SUBTITLE)
        tb = kMicros;
    else if (forcedRate_.num > 0)
        tb = av_inv_q(forcedRate_);
    prop->video.timeBaseNum = tb.num;
    prop->video.timeBaseDen = tb.den;
    // 0/1 means the pixel shape is unknown. The container's value wins over the decoder's, as it
    // does for the frames in decodeVideo.
    AVRational sar{0, 1};
    if (st_->sample_aspect_ratio.num)
        sar = st_->sample_aspect_ratio;
    else if (ctx_ && ctx_->sample_aspect_ratio.num)
        sar = ctx_->sample_aspect_ratio;
    prop->video.sarNum = sar.num;
    prop->video.sarDen = sar.den;
    prop->video.swsFlags = SWS_BICUBIC;
    if (ctx_ && (ctx_->flags & AV_CODEC_FLAG_BITEXACT))
        prop->video.swsFlags |= SWS_BITEXACT;
}

int FfMediaStream::copyStreamParams(AVFormatContext* outFormat, AVStream* outStream,
                                    int copyTimebaseMode) {
    return copyDecoderParams(ctx_, st_, outFormat, outStream, copyTimebaseMode);
}
