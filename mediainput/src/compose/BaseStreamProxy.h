// A stream that stands in for another inside a composite input. It never owns its inner
// stream; without one it reports an ended, unused, empty stream, so that it can keep its
// place in the table while the composite input switches inner inputs.
#pragma once

#include "MediaStream.h"
#include "StreamTiming.h"

class BaseStreamProxy : public MediaStream {
public:
    BaseStreamProxy() = default;
    ~BaseStreamProxy() override = default;

    MediaStream* innerStream() const { return inner_; }
    void setInnerStream(MediaStream* inner) { inner_ = inner; }
    bool ownGeometry() const { return ownGeometry_; }
    // Outputs at or after end (microseconds on the owner's time, without the offset an
    // enclosing input gives this proxy) are dropped and a sound frame across it is cut
    // there; INT64_MAX cuts nothing. The proxy has ended once it dropped one.
    void setOutputEnd(int64_t end);

    // The first stream behind any number of proxies that is no proxy itself; null when a
    // proxy on the way has no inner stream.
    static MediaStream* innermostStream(MediaStream* stream);

    MediaInputBase* owner() override;
    int mediaType() override;
    int codecId() override;
    bool isUsed() override;
    void setUsed(bool used) override;
    bool isCopy() override;
    bool isFileStream() override;
    void setCopy(bool copy) override;
    bool open() override;
    void close() override;
    bool isEOF() override;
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
    bool geometryChanged() override;
    int onEditorChanged(StreamEditor* editor, const std::string& changedName,
                        SRC_ST_PROP* changedProps) override;
    int64_t nextTimestamp() override;
    int64_t currentTime() override;
    int64_t endTime() override;
    AVRational getTimebase() override;
    AVRational packetTimebase() override;
    int64_t packetTime(int64_t pts) override;
    void setTimeOffset(int64_t offset) override;
    int64_t timeOffset() override;
    void setWindowStart(int64_t start) override;
    void setWindowEnd(int64_t end) override;
    int64_t windowEnd() const override;
    int lastWidth() const override;
    int lastHeight() const override;
    void setEditConf(EditConf* conf) override;
    EditConf* editConf() override;
    void getSrcProp(SRC_ST_PROP* prop) override;
    void getOutProp(SRC_ST_PROP* prop) override;
    StreamEditor* editor() override;
    void setEditor(StreamEditor* editor, const std::string& inputName) override;
    std::string editorInputName() override;
    void setRenderSubtitle(bool render) override;
    void fillStreamInfo(avMediaInputStream* info) override;
    int copyStreamParams(AVFormatContext* outFormat, AVStream* outStream,
                         int copyTimebaseMode) override;
    void updateGeometry(int width, int height, int pixelFormat) override;
    int pixFmt() override;
    void setPixFmt(int pixelFormat) override;

protected:
    MediaStream* inner_ = nullptr;

    // Proxies whose frames differ in size or format from the inner stream's keep the
    // geometry fields for themselves instead of forwarding them.
    bool ownGeometry_ = false;

private:
    // false when the frame lies at or after the output end (then it is freed).
    bool keepBeforeOutputEnd(AVFrame** frame, bool audio);

    int64_t outputEnd_ = INT64_MAX;
    int64_t givenOffset_ = 0; // what an enclosing input last set as this stream's offset
    timing::WindowCut cut_;   // past the end once a frame was dropped
};
