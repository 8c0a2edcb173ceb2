#include "PaddedInput.h"

#include "MiLog.h"
#include "MiLogTags.h"

#include <algorithm>
#include <climits>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

namespace {

// Beyond these a generated frame would not fit the engine's int sizes.
bool audioDescriptionFits(int fmt, uint64_t layout, int rate) {
    if (fmt < 0 || fmt >= AV_SAMPLE_FMT_NB || rate <= 0 || layout == 0)
        return false;
    const int64_t bytes = int64_t(rate) / 2 * __builtin_popcountll(layout) *
                          av_get_bytes_per_sample(AVSampleFormat(fmt));
    return bytes > 0 && bytes <= INT_MAX / 2;
}

// A format without pictures in memory (hardware, bitstream) or one the scaler cannot
// produce would leave the stream stuck on a frame it never makes.
bool videoDescriptionFits(int pix, int width, int height, int num, int den) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(pix));
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)))
        return false;
    if (pix != AV_PIX_FMT_YUV420P && !sws_isSupportedOutput(AVPixelFormat(pix)))
        return false;
    return num > 0 && den > 0 && width > 0 && height > 0 &&
           av_image_check_size(unsigned(width), unsigned(height), 0, nullptr) == 0;
}

} // namespace

PaddedInput::PaddedInput()
    : BaseInputProxy(false), lastPushed_(AV_NOPTS_VALUE), firstPts_(AV_NOPTS_VALUE) {
    removeKey("fn");
    removeKey("sts");
    registerKey("pa", [this](const std::string& value) {
        std::vector<int> v;
        splitInts(value, &v);
        // Sign-extended on purpose: a layout written as a negative int keeps its high bits.
        const uint64_t layout = v.size() == 3 ? static_cast<uint64_t>(int64_t(v[1])) : 0;
        if (v.size() != 3 || !audioDescriptionFits(v[0], layout, v[2])) {
            miLog(mitag::kInput, MI_LOG_ERROR, "Can not parse pa option in padded input");
            return;
        }
        SRC_ST_PROP prop{};
        prop.audio.timeBaseNum = 1;
        prop.audio.timeBaseDen = 1000000;
        prop.audio.sampleRate = v[2];
        prop.audio.sampleFmtName = av_get_sample_fmt_name(AVSampleFormat(v[0]));
        prop.audio.channelLayout = layout;
        descs_.emplace_back(AVMEDIA_TYPE_AUDIO, prop);
    });
    registerKey("pv", [this](const std::string& value) {
        std::vector<int> v;
        splitInts(value, &v);
        if (v.size() != 5 || !videoDescriptionFits(v[0], v[1], v[2], v[3], v[4])) {
            miLog(mitag::kInput, MI_LOG_ERROR, "Can not parse pv option in padded input");
            return;
        }
        SRC_ST_PROP prop{};
        prop.video.pixFmt = v[0];
        prop.video.width = v[1];
        prop.video.height = v[2];
        prop.video.timeBaseNum = 1;
        prop.video.timeBaseDen = 1000000;
        prop.video.frameRateNum = v[3];
        prop.video.frameRateDen = v[4];
        prop.video.sarNum = 0;
        prop.video.sarDen = 1;
        prop.video.swsFlags = 0;
        descs_.emplace_back(AVMEDIA_TYPE_VIDEO, prop);
    });
    registerKey("dur", [this](const std::string& value) {
        std::vector<std::string> v = splitStrings(value);
        limit_ = v.empty() ? 0 : int64_t(parseIntC32(v[0])) * 1000;
    });
}

PaddedInput::~PaddedInput() {
    // The table must not point at the streams once they are gone.
    streamCount_ = 0;
}

void PaddedInput::onParsed() {
    for (const auto& desc : descs_) {
        const int index = static_cast<int>(padded_.size());
        auto st = std::make_unique<PaddedStream>(this, index, desc.first, desc.second);
        if (addStream(st.get()) < 0)
            break;
        padded_.push_back(std::move(st));
    }
}

int PaddedInput::getPacket(AVPacket* packet) {
    slowest_ = -1;
    findSlowestStream();
    MediaStream* st = slowest_ >= 0 ? streamAt(slowest_) : nullptr;
    if (!st) {
        // Without a used stream nothing will ever come: that is the end, not a failure.
        miLog(mitag::kPad, MI_LOG_ERROR, "Why can not find a slowest one in getPacket");
        return AVERROR_EOF;
    }
    // The slowest stream reached the length: so did every other. Checked here as well as
    // in the output choice, which an enclosing input does not call.
    if (pastLimit(st))
        return AVERROR_EOF;
    if (st->getPacket(packet)) {
        if (firstPts_ == AV_NOPTS_VALUE)
            firstPts_ = packet->pts;
        return 0;
    }
    if (limit_ < 0)
        return AVERROR(EAGAIN);
    // The held packet was cleared before this read, so the last handed-back timestamp
    // says how far the input got.
    const int64_t reached = packet->pts != AV_NOPTS_VALUE ? packet->pts : lastPushed_;
    if (limit_ > 0 && reached != AV_NOPTS_VALUE && reached > limit_)
        return AVERROR_EOF;
    return AVERROR(EAGAIN);
}

int PaddedInput::pushPacket(AVPacket* packet) {
    if (!packet)
        return 0;
    auto* st = dynamic_cast<PaddedStream*>(streamAt(packet->stream_index));
    if (!st)
        return 0;
    const int64_t pts = packet->pts;
    const bool taken = st->pushPacket(packet);
    lastPushed_ = pts;
    for (auto& p : padded_)
        p->setAllowed(p->index() == slowest_);
    return taken ? 0 : AVERROR(EAGAIN);
}

MediaStream* PaddedInput::checkOutputStream(int unused) {
    MediaStream* st = MediaInputBase::checkOutputStream(unused);
    if (st && dynamic_cast<PaddedStream*>(st) && pastLimit(st))
        return nullptr;
    return st;
}

bool PaddedInput::pastLimit(MediaStream* st) const {
    // A frame that would start at the length lies outside it; an enclosing merge's time
    // offset is not part of the pad's own time.
    return limit_ > 0 && st->nextTimestamp() - st->timeOffset() >= limit_;
}

int64_t PaddedInput::duration() {
    return limit_ > 0 ? limit_ : getConvertedDuration();
}

int64_t PaddedInput::getConvertedDuration() {
    if (lastPushed_ == AV_NOPTS_VALUE || firstPts_ == AV_NOPTS_VALUE)
        return 0;
    // Like a file's, the pad ends where its last frames stop, not where the last one starts.
    int64_t end = lastPushed_;
    for (const auto& p : padded_)
        if (p->isUsed())
            end = std::max(end, p->nextTimestamp() - p->timeOffset());
    return end - firstPts_;
}
