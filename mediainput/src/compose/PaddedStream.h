// A generated stream of the pad input: black pictures or silence in the format of its
// description, one frame per packet that travels out and back through the pad input.
#pragma once

#include "EditConf.h"
#include "FfHandles.h"
#include "MediaStream.h"

#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

class PaddedStream : public MediaStream {
public:
    // mediaType is AVMEDIA_TYPE_VIDEO or AVMEDIA_TYPE_AUDIO.
    PaddedStream(MediaInputBase* owner, int index, int mediaType, const SRC_ST_PROP& prop);
    ~PaddedStream() override;

    bool open() override { return true; }
    void close() override {}
    bool isCopy() override { return false; }
    bool isFileStream() override { return false; }
    void setCopy(bool) override {}
    void seekto(int64_t) override {}
    bool pushPacket(AVPacket* packet) override;
    int parserSplit(AVCodecContext*, const uint8_t*, int) override { return 0; }
    void flushOutput(bool) override {}
    bool fifoHasSpace() override { return false; }
    bool fifoNotEmpty() override { return false; }
    bool hasOutput(bool) override { return state_ == kTakenBack && allowed_; }
    bool getPacket(AVPacket* packet) override;
    bool getVideoFrame(AVFrame** frame) override;
    bool getAudioFrame(AVFrame** frame) override;
    bool getSubtitle(AVSubtitle*) override { return false; }
    int onEditorChanged(StreamEditor*, const std::string&, SRC_ST_PROP*) override { return 0; }
    int64_t nextTimestamp() override { return next_ + timeOffset_; }
    AVRational getTimebase() override { return AVRational{1, 1000000}; }
    void getSrcProp(SRC_ST_PROP* prop) override;
    void fillStreamInfo(avMediaInputStream* info) override;
    int copyStreamParams(AVFormatContext*, AVStream*, int) override { return 0; }

    void setAllowed(bool allowed) { allowed_ = allowed; }
    bool allowed() const { return allowed_; }
    int state() const { return state_; }
    int samplesPerFrame() const { return samplesPerFrame_; }
    int frameBytes() const { return frameBytes_; }
    // Conversions made for the cached picture; it is made once per stream.
    int conversions() const { return conversions_; }

private:
    enum State { kReady = 0, kGiven = 1, kTakenBack = 2 };
    using FramePtr = ff::FramePtr;

    bool makeConvertedPicture();

    SRC_ST_PROP prop_;
    int64_t next_ = 0;
    // Audio layout, from the description once.
    int sampleFmt_ = -1;
    int channels_ = 0;
    int frameBytes_ = 0;
    int64_t frameDuration_ = 500000;
    int samplesPerFrame_ = 0;
    int bytesPerSample_ = 0;
    int packetIndex_;
    bool allowed_ = false;
    int state_ = kReady;
    FramePtr converted_;
    int conversions_ = 0;
};
