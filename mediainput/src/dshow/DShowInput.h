// The input that plays a file through the DirectShow plug-in library. The library is
// loaded at run time from the engine library's own folder; without it every open fails
// and the normal input falls back to FFmpeg. Each stream turns the plug-in's raw pictures
// and audio buffers into frames and pushes them into its stream editor.
#pragma once

#include "DShowPlugin.h"
#include "MediaInputBase.h"
#include "MediaStream.h"

#include <memory>
#include <string>
#include <vector>

class DShowInput;

class DShowStream : public MediaStream {
public:
    DShowStream(DShowInput* owner, int index, int kind);

    // Copies the plug-in's format block for this stream's kind and reads its values.
    void takeFormat(const void* block);
    // The plug-in's video subtype; unknown ones leave the pixel format unset.
    void setSubtype(int subtype);
    // true when the sample became a frame that the editor took.
    bool acceptSample(const DShowSample& sample);

    int kind() const { return kind_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    int bitsPerSample() const { return bitsPerSample_; }

    bool open() override;
    void seekto(int64_t microseconds) override;
    bool pushPacket(AVPacket* packet) override;
    int parserSplit(AVCodecContext* codec, const uint8_t* buffer, int size) override;
    void flushOutput(bool decode) override;
    bool hasOutput(bool pump) override;
    bool getPacket(AVPacket* packet) override;
    bool getVideoFrame(AVFrame** frame) override;
    bool getAudioFrame(AVFrame** frame) override;
    bool getSubtitle(AVSubtitle* subtitle) override;
    AVRational getTimebase() override;
    void getSrcProp(SRC_ST_PROP* prop) override;
    void fillStreamInfo(avMediaInputStream* info) override;
    int copyStreamParams(AVFormatContext* outFormat, AVStream* outStream,
                         int copyTimebaseMode) override;

private:
    bool takeEditedFrame(AVFrame** frame);
    AVFrame* videoFrameFrom(const DShowSample& sample);
    AVFrame* audioFrameFrom(const DShowSample& sample);
    // Either version of the video information header.
    template <typename Header> void readVideoHeader(const Header& vih);

    int kind_;
    std::vector<uint8_t> format_; // copy of the plug-in's block
    int width_ = 0;
    int height_ = 0;
    int pixFmt_ = -1;
    int sarNum_ = 1;
    int sarDen_ = 1;
    int bitRate_ = 0;
    int64_t avgTimePerFrame_ = 0; // 100 ns units
    int formatTag_ = 0;
    int channels_ = 0;
    int sampleRate_ = 0;
    int avgBytesPerSec_ = 0;
    int bitsPerSample_ = 0;
};

class DShowInput : public MediaInputBase {
public:
    // The library's file name in the folder it is loaded from.
    static const char* const kLibraryName;
    // Where the plug-in library is looked for; empty (the default) means the engine
    // library's own folder. Tests point it at a fake plug-in.
    static void setPluginFolder(const std::string& folder);
    static std::string pluginFolder();

    DShowInput();
    ~DShowInput() override;
    DShowInput(const DShowInput&) = delete;
    DShowInput& operator=(const DShowInput&) = delete;

    bool open(const char* path, FnInputParams* options) override;
    void stop() override;
    bool start() override;
    bool seekable() override;
    int64_t duration() override;
    bool seekTo(int64_t microseconds, int stream) override;
    int getPacket(AVPacket* packet) override;
    using MediaInputBase::pushPacket;
    int pushPacket(AVPacket* packet) override;
    void pairStreams(int companionIndex, int baseIndex) override;
    void fillFileInfo(avMediainputfile* info) override;
    int getSpecInfo(int what, int argument) override;

    bool pluginLoaded() const { return plugin_ != nullptr; }

private:
    bool loadPlugin();
    bool openStreams(FnInputParams* options);

    void* library_ = nullptr;
    DShowPluginObject* plugin_ = nullptr;
    std::vector<std::unique_ptr<DShowStream>> owned_;
};

// The factory the normal input tries before FFmpeg.
MediaInputBase* createDShowInput();
