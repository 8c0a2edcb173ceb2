#include "LoopMediaInput.h"

#include "FfHandles.h"
#include "LoopShift.h"
#include "MediaStream.h"
#include "NormalInputFile.h"
#include "StreamTiming.h"

#include <algorithm>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

namespace {

constexpr int64_t kMeasureSlack = 1000000; // microseconds

} // namespace

LoopMediaInput::LoopMediaInput() : BaseInputProxy(false) {
    registerKey("duration", [this](const std::string& value) {
        const int64_t ms = parseIntC(value);
        int64_t us;
        loopLength_ =
            __builtin_mul_overflow(ms, int64_t(1000), &us) ? (ms > 0 ? INT64_MAX : INT64_MIN) : us;
    });
}

void LoopMediaInput::onParsed() {
    NormalInputFile::markTimelineParts(this);
    selectInput(0);
}

int64_t LoopMediaInput::passLength() {
    return playedPass_ > 0 ? playedPass_ : BaseInputProxy::duration();
}

void LoopMediaInput::measurePass() {
    // The inner input counts the loop's time: what it reached, less this pass's start.
    const int64_t played = current_->getConvertedDuration() - timeOffset_;
    // A reading that went further before a seek back is no pass.
    const int64_t whole = BaseInputProxy::duration();
    if (played > 0 && (whole <= 0 || played <= whole + kMeasureSlack))
        playedPass_ = played;
}

bool LoopMediaInput::shiftIntoPass(AVPacket* packet) {
    // The first pass plays the inner input whole, whatever its length.
    if (timeOffset_ <= 0)
        return true;
    MediaStream* st = streamAt(packet->stream_index);
    AVRational tb = st ? st->packetTimebase() : ff::kMicros;
    if (tb.num <= 0 || tb.den <= 0)
        tb = ff::kMicros;
    const int64_t shift = av_rescale_q(timeOffset_, ff::kMicros, tb);
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts = timing::satAdd(packet->dts, shift);
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts = timing::satAdd(packet->pts, shift);
    // As the time base holds it, so that the stream moves its window by what it gets.
    ff::addLoopShift(packet, av_rescale_q(shift, tb, ff::kMicros));
    // Packets go by their decoding time: a reference picture shown after the length may be
    // what earlier pictures need. The streams cut what is shown from the length on.
    const int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (ts == AV_NOPTS_VALUE || loopLength_ <= 0)
        return true;
    if (!st)
        return ts < loopLength_;
    // Measured where the stream will put the packet: a file's start time is no part of
    // the loop's time, a merge's offset for its later parts is.
    const int64_t at = st->packetTime(ts);
    if (at == AV_NOPTS_VALUE || timing::satAdd(at, st->timeOffset()) < loopLength_)
        return true;
    // Read ahead beyond a trimmed inner input's window, the packet is the stream's to drop:
    // it says nothing about the loop's length.
    return at > timing::satAdd(st->windowEnd(), ff::loopShiftOf(packet));
}

bool LoopMediaInput::allUsedStreamsPast() {
    const int count = streamCount();
    for (int p = 0; p < count; ++p) {
        MediaStream* st = streamAt(p);
        if (st && st->isUsed() && !past_.count(p))
            return false;
    }
    return true;
}

int LoopMediaInput::getPacket(AVPacket* packet) {
    for (;;) {
        if (draining_)
            return BaseInputProxy::flushStreams() >= 0 ? AVERROR(EAGAIN) : AVERROR_EOF;
        int ret = BaseInputProxy::getPacket(packet);
        if (ret == AVERROR_EOF) {
            // What the decoders still hold belongs to this pass: a seek back would drop it.
            if (BaseInputProxy::flushStreams() >= 0)
                return AVERROR(EAGAIN);
            if (loopLength_ <= 0 || !past_.empty())
                return AVERROR_EOF;
            if (playedPass_ <= 0 && current_)
                measurePass();
            const int64_t pass = passLength();
            // An inner input without a length would replay at the same times forever; a
            // pass that would start at the length has nothing to give.
            if (pass <= 0 || timing::satAdd(timeOffset_, pass) >= loopLength_)
                return AVERROR_EOF;
            timeOffset_ = timing::satAdd(timeOffset_, pass);
            if (!seekCurrent(0, -1))
                return AVERROR_EOF;
            seekTarget_ = 0;
            cutOutputsAtLength();
            continue;
        }
        if (ret < 0)
            return ret;
        if (shiftIntoPass(packet))
            return ret;
        // Beyond the length: the other streams may still have time left before it.
        past_.insert(packet->stream_index);
        av_packet_unref(packet);
        if (allUsedStreamsPast())
            draining_ = true;
    }
}

bool LoopMediaInput::seekTo(int64_t microseconds, int stream) {
    const int64_t pass = passLength();
    int64_t offset = 0;
    if (loopLength_ > 0 && pass > 0 && microseconds > 0) {
        const int64_t target = std::min(microseconds, loopLength_ - 1);
        offset = target / pass * pass;
    }
    const int64_t local = std::max<int64_t>(0, microseconds - offset);
    if (!seekCurrent(local, stream))
        return false;
    timeOffset_ = offset;
    seekTarget_ = microseconds;
    past_.clear();
    draining_ = false;
    cutOutputsAtLength();
    return true;
}

void LoopMediaInput::cutOutputsAtLength() {
    // The first pass plays whole; a later one ends at the length, within a frame too.
    const int64_t end = timeOffset_ > 0 && loopLength_ > 0 ? loopLength_ : INT64_MAX;
    const int count = streamCount();
    for (int p = 0; p < count; ++p)
        if (auto* wrapper = dynamic_cast<BaseStreamProxy*>(streamAt(p)))
            wrapper->setOutputEnd(end);
}
