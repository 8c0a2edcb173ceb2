#include "MediaInputBase.h"

#include "FfHandles.h"
#include "MediaStream.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/error.h>
}

namespace {

// A packet of our own that refers to the same data as a held one (empty when none is held).
ff::PacketPtr copyHeldPacket(const AVPacket* held) {
    ff::PacketPtr pkt(av_packet_alloc());
    if (pkt && held && held->data && av_packet_ref(pkt.get(), held) < 0)
        av_packet_unref(pkt.get());
    return pkt;
}

// The held packet stays a plain pointer, since its place is part of the exported layout;
// this is the one place that frees it, taking next in its stead.
void replaceHeldPacket(AVPacket*& held, ff::PacketPtr next) {
    const ff::PacketPtr old(held);
    held = next.release();
}

} // namespace

MediaInputBase::MediaInputBase() : curPacket_(av_packet_alloc()) {}

MediaInputBase::MediaInputBase(const MediaInputBase& other)
    : seekTarget_(other.seekTarget_), seekStream_(other.seekStream_), seekable_(other.seekable_),
      duration_(other.duration_), streamCount_(other.streamCount_),
      programCount_(other.programCount_), eof_(other.eof_), editConf_(other.editConf_),
      curPacket_(copyHeldPacket(other.curPacket_).release()), appType_(other.appType_) {
    for (int i = 0; i < kMaxStreams; ++i)
        streams_[i] = other.streams_[i];
}

MediaInputBase& MediaInputBase::operator=(const MediaInputBase& other) {
    if (this == &other)
        return *this;
    seekTarget_ = other.seekTarget_;
    seekStream_ = other.seekStream_;
    seekable_ = other.seekable_;
    duration_ = other.duration_;
    streamCount_ = other.streamCount_;
    for (int i = 0; i < kMaxStreams; ++i)
        streams_[i] = other.streams_[i];
    programCount_ = other.programCount_;
    eof_ = other.eof_;
    editConf_ = other.editConf_;
    // A shared held packet would be freed twice; take a reference of our own instead.
    replaceHeldPacket(curPacket_, copyHeldPacket(other.curPacket_));
    appType_ = other.appType_;
    return *this;
}

MediaInputBase::~MediaInputBase() {
    replaceHeldPacket(curPacket_, nullptr);
}

bool MediaInputBase::eof() {
    return eof_;
}

int MediaInputBase::flushStreams() {
    try {
        const int count = streamCount();
        for (int i = 0; i < count; ++i) {
            MediaStream* st = streamAt(i);
            if (!st || !st->isUsed())
                continue;
            st->flushOutput(true);
            if (st->hasOutput(true))
                return 0;
        }
    } catch (...) {
        // Nothing may leave the library; a stream that failed this way has nothing left.
    }
    return -1;
}

int MediaInputBase::programCount() {
    return programCount_;
}

int MediaInputBase::streamCount() {
    return streamCount_;
}

int MediaInputBase::streamCountInProgram(int) {
    return 0;
}

MediaStream* MediaInputBase::streamAt(int index) {
    if (index < 0 || index >= streamCount_ || index >= kMaxStreams)
        return nullptr;
    return streams_[index];
}

MediaStream* MediaInputBase::streamInProgramAt(int, int) {
    return nullptr;
}

int MediaInputBase::checkStreamSpecifier(MediaStream* stream, const char* spec) {
    if (!spec || !std::isdigit(static_cast<unsigned char>(spec[0])) || !stream)
        return -1;
    // strtoll with base 0: "0x" reads hexadecimal, a leading 0 octal, else decimal.
    errno = 0;
    const long long wanted = std::strtoll(spec, nullptr, 0);
    if (errno == ERANGE)
        return 0;
    return wanted == stream->index() ? 1 : 0;
}

bool MediaInputBase::seekable() {
    return seekable_;
}

int64_t MediaInputBase::duration() {
    return duration_;
}

int64_t MediaInputBase::getConvertedDuration() {
    return duration();
}

void MediaInputBase::setEditConf(EditConf* conf) {
    editConf_ = conf;
}

int64_t MediaInputBase::seekPoint() const {
    return seekTarget_;
}

bool MediaInputBase::seekTo(int64_t microseconds, int stream) {
    seekTarget_ = microseconds;
    seekStream_ = stream;
    clearCurPacket();
    try {
        const int count = streamCount();
        for (int i = 0; i < count; ++i)
            if (MediaStream* st = streamAt(i))
                st->seekto(microseconds);
    } catch (...) {
        return false;
    }
    return true;
}

MediaStream* MediaInputBase::checkOutputStream(int) {
    try {
        return nextOutputStream();
    } catch (...) {
        return nullptr;
    }
}

MediaStream* MediaInputBase::nextOutputStream() {
    const int count = streamCount();
    for (int i = 0; i < count; ++i) {
        MediaStream* st = streamAt(i);
        if (!st || !st->isUsed())
            continue;
        while (!st->hasOutput(true)) {
            const int ret = pushPacket();
            if (ret == AVERROR_EOF)
                return nullptr;
            if (ret < 0)
                break;
        }
    }

    // Strict less-than: the lower index wins a tie, and INT64_MAX never comes out.
    MediaStream* best = nullptr;
    int64_t bestTs = INT64_MAX;
    for (int i = 0; i < count; ++i) {
        MediaStream* st = streamAt(i);
        if (!st || !st->isUsed() || !st->hasOutput(false))
            continue;
        const int64_t ts = st->nextTimestamp();
        if (ts < bestTs) {
            bestTs = ts;
            best = st;
        }
    }
    return best;
}

void MediaInputBase::setAppType(AVAppType type) {
    appType_ = type;
}

AVAppType MediaInputBase::appType() {
    return appType_;
}

int MediaInputBase::pushPacket() {
    try {
        return pushHeldPacket();
    } catch (...) {
        return AVERROR(ENOMEM);
    }
}

int MediaInputBase::pushHeldPacket() {
    if (!curPacket_) {
        curPacket_ = av_packet_alloc();
        if (!curPacket_)
            return AVERROR(ENOMEM);
    }
    if (!curPacket_->data) {
        // Whatever an empty packet still carries (side data) is not ours to keep.
        av_packet_unref(curPacket_);
        const int ret = getPacket(curPacket_);
        if (ret == AVERROR_EOF) {
            av_packet_unref(curPacket_);
            const int count = streamCount();
            for (int i = 0; i < count; ++i)
                if (MediaStream* st = streamAt(i))
                    st->setEnded(true);
            return AVERROR_EOF;
        }
        if (ret < 0) {
            av_packet_unref(curPacket_);
            return ret;
        }
    }
    const int ret = pushPacket(curPacket_);
    if (ret >= 0)
        av_packet_unref(curPacket_); // handed over or dropped: never offered again
    return ret;
}

void MediaInputBase::clearCurPacket() {
    if (curPacket_)
        av_packet_unref(curPacket_);
}

bool MediaInputBase::hasHeldPacket() const {
    return curPacket_ && curPacket_->data;
}

int MediaInputBase::addStream(MediaStream* stream) {
    if (!stream || streamCount_ < 0 || streamCount_ >= kMaxStreams)
        return -1;
    streams_[streamCount_] = stream;
    return streamCount_++;
}
