#include "MergeMediaInput.h"

#include "MediaStream.h"
#include "MiLog.h"
#include "MiLogTags.h"
#include "NormalInputFile.h"

#include <algorithm>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

void MergeMediaInput::onParsed() {
    NormalInputFile::markTimelineParts(this);
    selectInput(currentIndex_);
    rebuildStreamTable();
    const int count = streamCount();
    kinds_.clear();
    for (int p = 0; p < count; ++p) {
        MediaStream* st = streamAt(p);
        kinds_.push_back(st ? st->mediaType() : AVMEDIA_TYPE_UNKNOWN);
    }
    innerToPosition_.clear();
    for (int p = 0; p < count; ++p)
        innerToPosition_.push_back(p);
    lengths_.assign(inputs_.size(), -1);
    started_.assign(inputs_.size(), 0);
}

bool MergeMediaInput::start() {
    if (currentIndex_ >= 0 && currentIndex_ < static_cast<int>(started_.size()))
        started_[currentIndex_] = 1;
    return BaseInputProxy::start();
}

int64_t MergeMediaInput::lengthOf(int index) const {
    if (index >= 0 && index < static_cast<int>(lengths_.size()) && lengths_[index] >= 0)
        return lengths_[index];
    MediaInputBase* in = inputAt(index);
    return in ? std::max<int64_t>(0, in->duration()) : 0;
}

bool MergeMediaInput::eof() {
    return (failed_ || currentIndex_ >= inputCount() - 1) && BaseInputProxy::eof();
}

int MergeMediaInput::getPacket(AVPacket* packet) {
    for (;;) {
        // A switch that failed half-way leaves an input that must not be read.
        if (failed_)
            return AVERROR_EOF;
        const int ret = BaseInputProxy::getPacket(packet);
        if (ret >= 0) {
            if (!sts_.empty())
                return ret;
            // The caller sees the position, the inner input gets its own index back.
            const int inner = packet->stream_index;
            const int position = inner >= 0 && inner < static_cast<int>(innerToPosition_.size())
                                     ? innerToPosition_[inner]
                                     : -1;
            if (position < 0) {
                av_packet_unref(packet);
                continue;
            }
            packet->stream_index = position;
            return ret;
        }
        if (ret != AVERROR_EOF)
            return ret;
        // The current input's decoders still hold frames: let the caller take them first.
        if (BaseInputProxy::flushStreams() >= 0)
            return AVERROR(EAGAIN);
        if (currentIndex_ >= inputCount() - 1)
            return AVERROR_EOF;
        if (MediaInputBase* finished = currentInput())
            if (lengths_[currentIndex_] < 0)
                lengths_[currentIndex_] = finished->getConvertedDuration();
        const int64_t next = compensation_ + lengthOf(currentIndex_);
        miLog(mitag::kMerge, MI_LOG_INFO, "Meet a EOF, the compensation %lld",
              static_cast<long long>(next));
        if (!switchTo(currentIndex_ + 1, next, true)) {
            failed_ = true;
            return AVERROR_EOF;
        }
    }
}

void MergeMediaInput::mapStreamsByKind() {
    const int inner = current_ ? current_->streamCount() : 0;
    innerToPosition_.assign(static_cast<size_t>(std::max(inner, 0)), -1);
    if (!sts_.empty()) {
        for (int i = 0; i < inner; ++i)
            innerToPosition_[i] = i;
        return;
    }
    const int positions = static_cast<int>(kinds_.size());
    for (int p = 0; p < positions && p < kMaxStreams; ++p) {
        MediaStream* chosen = nullptr;
        for (int i = 0; i < inner && !chosen; ++i) {
            MediaStream* st = current_->streamAt(i);
            if (innerToPosition_[i] < 0 && st && st->mediaType() == kinds_[p]) {
                innerToPosition_[i] = p;
                chosen = st;
            }
        }
        // Every position keeps its wrapper; one without a stream of its kind stays empty.
        if (auto* wrapper = dynamic_cast<BaseStreamProxy*>(streams_[p])) {
            wrapper->setInnerStream(chosen);
            wrapper->setIndex(p);
        }
        streamInput_[p] = current_;
    }
    streamCount_ = positions;
    for (int i = 0; i < inner; ++i)
        if (innerToPosition_[i] < 0)
            if (MediaStream* st = current_->streamAt(i))
                st->setUsed(false);
}

bool MergeMediaInput::switchTo(int index, int64_t offset, bool rewind) {
    int imposedFormat = -1;
    // Per position, the size of the last picture before the seam (0 without one).
    std::vector<std::pair<int, int>> sizes(streamCount(), {0, 0});
    for (int p = 0; p < streamCount(); ++p) {
        MediaStream* st = streamAt(p);
        if (!st || st->mediaType() != AVMEDIA_TYPE_VIDEO)
            continue;
        if (imposedFormat == -1)
            imposedFormat = st->pixFmt();
        sizes[p] = {st->lastWidth(), st->lastHeight()};
    }
    clearCurPacket();
    if (!selectInput(index))
        return false;
    currentIndex_ = index;
    compensation_ = offset;
    mapStreamsByKind();

    const int count = streamCount();
    // Streams the caller discarded in the previous input are new streams here; subtitles
    // burnt in over the merge are drawn in every part (decided before the decoder opens).
    for (int p = 0; p < count; ++p)
        if (MediaStream* st = streamAt(p)) {
            st->setUsed(true);
            if (st->renderSubtitle())
                st->setRenderSubtitle(true);
        }
    for (int p = 0; p < count; ++p) {
        MediaStream* st = streamAt(p);
        if (st && st->isUsed() && !st->open()) {
            miLog(mitag::kMerge, MI_LOG_ERROR, "Can not init stream %d:%d", currentIndex_, p);
            return false;
        }
    }
    if (!started_[index]) {
        started_[index] = 1;
        BaseInputProxy::start();
    } else if (rewind) {
        // It played before (a seek went back past it): from its start again.
        seekCurrent(0, -1);
        seekTarget_ = 0;
    }
    for (int p = 0; p < count; ++p) {
        MediaStream* st = streamAt(p);
        if (!st || !st->isUsed())
            continue;
        if (st->mediaType() == AVMEDIA_TYPE_VIDEO) {
            const bool sized = p < static_cast<int>(sizes.size()) && sizes[p].first > 0;
            const int format = imposedFormat != -1 ? imposedFormat : st->pixFmt();
            // The part's first picture is compared with the last one before the seam, so a
            // size change there is told (and the record refreshed) like any other.
            if (sized && format != -1)
                st->updateGeometry(sizes[p].first, sizes[p].second, format);
            else if (imposedFormat != -1)
                st->setPixFmt(imposedFormat);
        }
        st->setTimeOffset(compensation_);
    }
    return true;
}

bool MergeMediaInput::seekTo(int64_t microseconds, int stream) {
    const int count = inputCount();
    if (count == 0)
        return false;
    int index = 0;
    int64_t start = 0;
    while (index < count - 1) {
        const int64_t length = lengthOf(index);
        if (length <= 0 || microseconds < start + length)
            break;
        start += length;
        ++index;
    }
    if (index != currentIndex_ || failed_) {
        if (!switchTo(index, start, false)) {
            failed_ = true;
            return false;
        }
    }
    failed_ = false;
    const int64_t local = std::max<int64_t>(0, microseconds - start);
    // The streams count their own time; the offset puts them back on the merge's.
    if (!seekCurrent(local, stream))
        return false;
    seekTarget_ = microseconds;
    return true;
}
