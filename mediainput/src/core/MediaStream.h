// One elementary stream of a media input: the FFmpeg stream, the DirectShow stream, the
// generated filler and the stream proxies all implement it. Internal to the engine.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct AVSubtitle;
struct avMediaInputStream;
union SRC_ST_PROP;
class EditConf;
class MediaInputBase;
class StreamEditor;
struct PadGeometry;

class MediaStream {
public:
    MediaStream();
    MediaStream(MediaInputBase* owner, int index);
    MediaStream(const MediaStream&) = delete;
    MediaStream& operator=(const MediaStream&) = delete;

    // The virtual operations keep this order; subclasses rely on it.
    virtual ~MediaStream();
    virtual MediaInputBase* owner();
    virtual int index();
    virtual void setIndex(int index);
    virtual int mediaType();
    virtual int codecId();
    virtual bool isUsed();
    virtual void setUsed(bool used);
    virtual bool isCopy();
    virtual bool isFileStream();
    // The decoder of a demuxed file stream, for inputs that drive it themselves (the stereo
    // split): opens it with this decoder, and tells the pixel format it gives. Streams
    // without a decoder of their own open none and know none (false).
    virtual bool openWithDecoder(const AVCodec* decoder);
    virtual bool decoderPixelFormat(int* format);
    virtual void setCopy(bool copy);
    virtual bool open();
    virtual void close();
    virtual bool isEOF();
    virtual bool inWindow(int64_t timestamp);
    virtual void seekto(int64_t microseconds) = 0;
    // Queues a demuxed packet (taking its data); false when the queue is full.
    virtual bool pushPacket(AVPacket* packet) = 0;
    virtual int parserSplit(AVCodecContext* codec, const uint8_t* buffer, int size) = 0;
    // true: decode what is queued (drains the decoder at the end); false: drop it.
    virtual void flushOutput(bool decode) = 0;
    virtual bool fifoHasSpace();
    virtual bool fifoNotEmpty();
    // Whether an output is ready; with pump, queued packets are decoded first.
    virtual bool hasOutput(bool pump) = 0;
    virtual bool getPacket(AVPacket* packet) = 0;
    // The receiver owns the frame handed out.
    virtual bool getVideoFrame(AVFrame** frame) = 0;
    virtual bool getAudioFrame(AVFrame** frame) = 0;
    virtual bool getSubtitle(AVSubtitle* subtitle) = 0;
    virtual bool geometryChanged();
    // Called by the stream's editor after it rebuilt its graphs for another input.
    virtual int onEditorChanged(StreamEditor* editor, const std::string& changedName,
                                SRC_ST_PROP* changedProps);
    // Microseconds, time offset included.
    virtual int64_t nextTimestamp();
    virtual int64_t currentTime();
    virtual int64_t endTime();
    virtual AVRational getTimebase() = 0;
    // The time base of the packets the stream is given (a file's subtitle packets keep
    // the demuxer's while their output counts in microseconds).
    virtual AVRational packetTimebase();
    // Microseconds on the stream's own timeline (time offset not included) that a packet
    // presentation timestamp in the stream's time base comes to once the stream has
    // corrected it: a file's start time and the window start are taken off.
    virtual int64_t packetTime(int64_t pts);
    virtual void setTimeOffset(int64_t offset);
    virtual int64_t timeOffset();
    virtual void setWindowStart(int64_t start);
    virtual void setWindowEnd(int64_t end);
    virtual void setEditConf(EditConf* conf);
    virtual EditConf* editConf();
    virtual void getSrcProp(SRC_ST_PROP* prop) = 0;
    virtual void getOutProp(SRC_ST_PROP* prop);
    virtual StreamEditor* editor();
    virtual void setEditor(StreamEditor* editor, const std::string& inputName);
    virtual std::string editorInputName();
    // The pads this stream's editor adds around its picture; none without an editor.
    PadGeometry editorPadding();
    virtual void setRenderSubtitle(bool render);
    virtual void setForcedOnly(bool forcedOnly);
    virtual void fillStreamInfo(avMediaInputStream* info) = 0;
    virtual int copyStreamParams(AVFormatContext* outFormat, AVStream* outStream,
                                 int copyTimebaseMode) = 0;
    virtual void updateGeometry(int width, int height, int pixelFormat);
    virtual int pixFmt();
    virtual void setPixFmt(int pixelFormat);

    // Set by the input when its source ended before the stream got what it waited for.
    void setEnded(bool ended) { ended_ = ended; }
    bool renderSubtitle() const { return renderSubtitle_; }
    bool forcedOnly() const { return forcedOnly_; }
    int64_t windowStart() const { return windowStart_; }
    // Read through proxies: the window is the innermost stream's.
    virtual int64_t windowEnd() const { return windowEnd_; }
    // The last picture's size, read through proxies like the geometry they report.
    virtual int lastWidth() const { return lastWidth_; }
    virtual int lastHeight() const { return lastHeight_; }
    // Free text for diagnostics; nothing reads it.
    const std::string& label() const { return label_; }
    void setLabel(const std::string& label) { label_ = label; }

protected:
    int index_;
    MediaInputBase* owner_;
    int mediaType_ = -1; // AVMediaType, unknown until set
    int codecId_ = 0;
    bool used_ = false;
    bool geometryChanged_ = false;
    EditConf* editConf_ = nullptr;
    StreamEditor* editor_ = nullptr;
    std::string editorInputName_;
    bool ended_ = false;
    int64_t timeOffset_ = 0;
    int64_t windowStart_ = 0;
    int64_t windowEnd_ = INT64_MAX; // no end
    bool renderSubtitle_ = false;
    bool forcedOnly_ = false;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    int lastPixFmt_ = -1; // no frame yet
    std::string label_;
};
