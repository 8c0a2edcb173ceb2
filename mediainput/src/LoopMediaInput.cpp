#include "LoopMediaInput.h"

#include "MediaStream.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

namespace {

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN + 1;
    return sum;
}

} // namespace

LoopMediaInput::LoopMediaInput() : BaseInputProxy(false) {
    registerKey("duration", [this](const std::string& value) {
        const int64_t ms = parseIntC(value);
        int64_t us;
        loopLength_ =
            __builtin_mul_overflow(ms, int64_t(1000), &us) ? (ms > 0 ? INT64_MAX : INT64_MIN) : us;
    });
}

int LoopMediaInput::getPacket(AVPacket* packet) {
    int ret = BaseInputProxy::getPacket(packet);
    if (ret == AVERROR_EOF) {
        if (loopLength_ <= 0)
            return AVERROR_EOF;
        const int64_t pass = BaseInputProxy::duration();
        // An inner input without a length would replay at the same times forever.
        if (pass <= 0)
            return AVERROR_EOF;
        timeOffset_ = saturatingAdd(timeOffset_, pass);
        BaseInputProxy::seekTo(0, -1);
        ret = BaseInputProxy::getPacket(packet);
    }
    if (ret < 0)
        return ret;
    int64_t shift = 0;
    int64_t length = 0;
    if (timeOffset_ > 0) {
        MediaStream* st = streamAt(packet->stream_index);
        const AVRational tb = st ? st->getTimebase() : AVRational{1, 1000000};
        if (tb.num > 0 && tb.den > 0) {
            shift = av_rescale_q(timeOffset_, AVRational{1, 1000000}, tb);
            length = av_rescale_q(loopLength_, AVRational{1, 1000000}, tb);
        }
    }
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts = saturatingAdd(packet->dts, shift);
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts = saturatingAdd(packet->pts, shift);
    if (packet->pts != AV_NOPTS_VALUE && length > 0 && packet->pts > length)
        return AVERROR_EOF;
    return ret;
}
