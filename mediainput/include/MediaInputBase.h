// The interface of every media input of the engine: the FFmpeg file input, the DirectShow
// input and the composite inputs. Times are microseconds.
#pragma once

#include "MediaInputRecords.h"
#include "MpMediaInputExport.h"

#include <cstdint>

struct AVPacket;
class EditConf;
class MediaStream;

class MPMI_API MediaInputBase {
public:
    enum { kMaxStreams = 1024 };

    MediaInputBase();
    // Copies share the stream pointers; each copy holds its own reference to the held packet.
    MediaInputBase(const MediaInputBase& other);
    MediaInputBase& operator=(const MediaInputBase& other);

    // The virtual operations keep this order; it is part of the exported layout.
    virtual ~MediaInputBase();
    virtual bool open(const char* path, FnInputParams* options) = 0;
    virtual void stop() = 0;
    virtual bool eof();
    // Drains the used streams at the end: 0 while one still has output, else -1.
    virtual int flushStreams();
    virtual int programCount();
    virtual int streamCount();
    virtual int streamCountInProgram(int program);
    // Null for a negative index or one not below streamCount().
    virtual MediaStream* streamAt(int index);
    virtual MediaStream* streamInProgramAt(int program, int position);
    // 1 match, 0 no match, -1 bad specifier. The base reads a plain stream index.
    virtual int checkStreamSpecifier(MediaStream* stream, const char* spec);
    virtual bool seekable();
    virtual int64_t duration();
    virtual int64_t getConvertedDuration();
    virtual void setEditConf(EditConf* conf);
    virtual bool start() = 0;
    virtual int64_t seekPoint() const;
    // The base drops the held packet and resets every stream; subclasses move their
    // source first and then call it.
    virtual bool seekTo(int64_t microseconds, int stream);
    // The used stream whose next output comes first, reading packets as the streams need
    // them; null when none has output or the source ended. The argument is not used.
    virtual MediaStream* checkOutputStream(int unused);
    // 0, EAGAIN or AVERROR_EOF.
    virtual int getPacket(AVPacket* packet) = 0;
    // 0 when the packet was taken or dropped, EAGAIN when its stream cannot take it now
    // (the packet then stays with the caller).
    virtual int pushPacket(AVPacket* packet) = 0;
    virtual void pairStreams(int companionIndex, int baseIndex) = 0;
    virtual void fillFileInfo(avMediainputfile* info) = 0;
    virtual int getSpecInfo(int what, int argument) = 0;
    virtual void setAppType(AVAppType type);
    virtual AVAppType appType();

    // Moves one demuxed packet to its stream, reading a new one when none is held.
    // Subclasses overriding pushPacket(AVPacket*) bring it back with a using-declaration.
    int pushPacket();
    void clearCurPacket();
    bool hasHeldPacket() const;

protected:
    // Appends a stream to the table; its position, or -1 when the table is full or the
    // stream is null.
    int addStream(MediaStream* stream);

    int64_t seekTarget_ = 0;
    int seekStream_ = 0; // -1 lets the input choose
    bool seekable_ = false;
    int64_t duration_ = 0;
    int streamCount_ = 0;
    MediaStream* streams_[kMaxStreams] = {}; // owned by the subclass that created them
    int programCount_ = 0;
    bool eof_ = false;
    EditConf* editConf_ = nullptr;  // borrowed
    AVPacket* curPacket_ = nullptr; // held while its data is not null
    AVAppType appType_ = AV_APP_TYPE_UNSET;

private:
    // Bodies of checkOutputStream() and pushPacket(), which keep exceptions inside.
    MediaStream* nextOutputStream();
    int pushHeldPacket();
};
