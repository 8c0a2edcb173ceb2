// One demuxed stream of an FFmpeg input: queues the packets the input hands it, decodes
// them on demand with a decoder context of its own, keeps the timestamps continuous, cuts
// the output to the stream's window and pushes every frame into the stream's editor, from
// which the caller takes the edited frames. In copy mode it hands out demuxed packets with
// timestamps in microseconds instead.
#pragma once

#include "DecoderThreadShare.h"
#include "DemuxLock.h"
#include "FfHandles.h"
#include "MediaStream.h"
#include "StreamTiming.h"
#include "SubtitleQueue.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

class TextSubtitleRenderer;

class FfMediaStream : public MediaStream {
public:
    enum {
        kPacketQueueSize = 150,
        kKeyFrameWait = 20,
    };
    // Bits of the decoder's flags2 that the stereo decoder build reads.
    static constexpr int kFlag2CompanionView = 0x800000;
    static constexpr int kFlag2StereoDecoding = 0x1000000;

    // st belongs to fmt; both outlive the stream.
    FfMediaStream(MediaInputBase* owner, AVFormatContext* fmt, AVStream* st, int index);
    ~FfMediaStream() override;

    void setUsed(bool used) override;
    bool isCopy() override { return !decoding_; }
    bool isFileStream() override { return true; }
    bool openWithDecoder(const AVCodec* decoder) override { return openDecoder(decoder); }
    bool decoderPixelFormat(int* format) override;
    void setCopy(bool copy) override { decoding_ = !copy; }
    bool open() override;
    void close() override;
    bool isEOF() override;
    bool inWindow(int64_t timestamp) override;
    void seekto(int64_t microseconds) override;
    bool pushPacket(AVPacket* packet) override;
    int parserSplit(AVCodecContext* codec, const uint8_t* buffer, int size) override;
    void flushOutput(bool decode) override;
    bool fifoHasSpace() override;
    bool fifoNotEmpty() override;
    bool hasOutput(bool pump) override;
    bool getPacket(AVPacket* packet) override;
    bool getVideoFrame(AVFrame** frame) override;
    bool getAudioFrame(AVFrame** frame) override;
    bool getSubtitle(AVSubtitle* subtitle) override;
    int onEditorChanged(StreamEditor* editor, const std::string& changedName,
                        SRC_ST_PROP* changedProps) override;
    int64_t nextTimestamp() override;
    int64_t currentTime() override;
    int64_t endTime() override;
    AVRational getTimebase() override;
    AVRational packetTimebase() override { return st_->time_base; }
    int64_t packetTime(int64_t pts) override;
    void getSrcProp(SRC_ST_PROP* prop) override;
    void fillStreamInfo(avMediaInputStream* info) override;
    int copyStreamParams(AVFormatContext* outFormat, AVStream* outStream,
                         int copyTimebaseMode) override;

    // Set up by the input while it creates its streams.
    void setDecoder(const AVCodec* decoder) { decoder_ = decoder; }
    const AVCodec* decoder() const { return decoder_; }
    // Takes ownership of the dictionary.
    void setDecoderOptions(AVDictionary* options);
    void setTimestampScale(double scale) { tsScale_ = scale; }
    void setInputOffset(int64_t* offset) { inputOffset_ = offset; }
    // Raised at each decoded picture, for the input that reads on the caller's thread until
    // the first.
    void setPictureFlag(std::atomic<bool>* decoded) { pictureDecoded_ = decoded; }
    // The input's demuxer lock, taken while the record is filled from the stream and while
    // the discard setting changes.
    void setDemuxLock(DemuxLock* lock) { demuxLock_ = lock; }
    void setStartOffset(int64_t offset) { startOffset_ = offset; }
    int64_t startOffset() const { return startOffset_; }
    void setForcedFrameRate(AVRational rate) { forcedRate_ = rate; }
    void setFieldOrder(int topFieldFirst) { fieldOrder_ = topFieldFirst; }
    void setFixSubDuration(int fix) { fixSubDuration_ = fix; }
    // The window is one part of a timeline: nothing of it reaches past its end.
    void setWindowIsPart(bool part) { windowIsPart_ = part; }
    // Takes size and format (video) or audio format from the decoder context.
    void takeCodecParams();
    // A cover, an attached picture or a file of one image.
    bool stillPicture() const;
    // Whether the decoder opens with automatic threads unless the host set a count.
    bool decodesInThreads() const;
    void setSize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    int width() const { return width_; }
    int height() const { return height_; }
    // Opened and closed again: the host is done with it.
    bool closedAfterUse() const { return closed_; }

    // The renderer of a text subtitle stream that is to be drawn; the stream owns it.
    void setTextRenderer(std::unique_ptr<TextSubtitleRenderer> renderer);
    TextSubtitleRenderer* textRenderer() const { return renderer_.get(); }

    // Opens the decoder context with the given decoder (the 3D input picks its own).
    bool openDecoder(const AVCodec* decoder);

    // Stereo pairing: the companion borrows its base's decoder context.
    void pairAsCompanionOf(FfMediaStream* base);
    void setCompanion(FfMediaStream* companion) { companion_ = companion; }
    bool isPairedCompanion() const { return paired_ && partner_; }

    AVStream* avStream() const { return st_; }
    AVCodecContext* codecContext() const { return ctx_; }

private:
    // The demuxer lock, held (when the input gave one) until the result goes.
    std::unique_lock<DemuxLock> lockDemux();
    bool codecOpen() const { return ctx_ && avcodec_is_open(ctx_); }
    bool outputReady();
    int decodePacket(AVPacket* pkt);
    int decodeFrames(AVPacket* pkt);
    int decodeVideo(AVPacket* pkt, bool gotFrame);
    int decodeAudio(AVPacket* pkt, bool gotFrame);
    int decodeSubtitle(AVPacket* pkt);
    void queueSubtitle(AVSubtitle& sub);
    void queueCopyPacket(AVPacket* pkt);
    void correctTimestamps(AVPacket* pkt);
    // The input's timestamp offset minus the window start, in the demuxed time base.
    int64_t correctionOffset() const;
    void sendEndOfStream();
    int64_t videoFrameDuration(const AVPacket* pkt) const;
    // false: the output lies past the window end and is dropped.
    bool keepAtWindowEnd(int64_t t, AVFrame* audio);
    bool takeEditedFrame(AVFrame** frame, bool audio);
    int rebuildEditorInput();
    void freeQueues();
    void resetContext();
    bool restartSoundDecoder();
    int64_t toMicros(int64_t ts) const;

    AVFormatContext* fmt_;
    AVStream* st_;
    AVCodecContext* ctx_ = nullptr; // the one in use: our own, or the partner's when paired
    ff::CodecContextPtr ownCtx_;
    AVCodecParserContext* parser_ = nullptr;
    bool decoding_ = true;
    ff::PacketQueue packets_;
    ff::PacketQueue copyQueue_;
    SubtitleQueue subtitles_;
    const AVCodec* decoder_ = nullptr;
    ff::DictionaryPtr decoderOpts_;
    DecoderThreadShare threadShare_;
    ff::FramePtr frame_;
    bool opened_ = false;
    bool closed_ = false;

    bool paired_ = false;
    FfMediaStream* partner_ = nullptr;
    FfMediaStream* companion_ = nullptr;
    int companionFrames_ = 0;

    int64_t nextDts_ = AV_NOPTS_VALUE;
    int64_t dts_ = 0;
    int64_t nextPts_ = AV_NOPTS_VALUE;
    int64_t pts_ = 0;
    int64_t largestOut_ = 0;
    int64_t largestEnd_ = 0; // the largest output time plus that output's duration
    bool firstTsSeen_ = false;
    bool wrapDone_ = false;
    bool multiWarned_ = false;

    double tsScale_ = 1.0;
    int64_t* inputOffset_ = nullptr;
    std::atomic<bool>* pictureDecoded_ = nullptr;
    DemuxLock* demuxLock_ = nullptr;
    int64_t startOffset_ = 0;

    int width_ = 0;
    int height_ = 0;
    int pixFmt_ = -1;
    AVRational forcedRate_{0, 1};
    int fieldOrder_ = -1;

    int sampleFmt_ = -1;
    int sampleRate_ = 0;
    int channels_ = 0;
    uint64_t channelLayout_ = 0;

    std::unique_ptr<TextSubtitleRenderer> renderer_;
    int fixSubDuration_ = 0;

    int64_t seekTarget_ = 0;
    int64_t loopShift_ = 0; // microseconds enclosing loops added to the packets being decoded
    int keyWait_ = kKeyFrameWait;
    bool eosSent_ = false;
    bool windowIsPart_ = false;
    timing::WindowCut window_;
};
