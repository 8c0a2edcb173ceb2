#include "MergeMediaInput.h"

#include "MediaStream.h"
#include "MiLog.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

void MergeMediaInput::onParsed() {
    selectInput(currentIndex_);
    rebuildStreamTable();
}

int64_t MergeMediaInput::duration() {
    return BaseInputProxy::duration() + releasedDuration_;
}

int64_t MergeMediaInput::getConvertedDuration() {
    return BaseInputProxy::getConvertedDuration() + releasedConverted_;
}

int MergeMediaInput::getPacket(AVPacket* packet) {
    // A switch that failed half-way leaves an input that must not be read.
    if (failed_)
        return AVERROR_EOF;
    const int ret = BaseInputProxy::getPacket(packet);
    if (ret != AVERROR_EOF)
        return ret;
    // The current input's decoders still hold frames: let the caller take them first.
    if (BaseInputProxy::flushStreams() >= 0)
        return AVERROR(EAGAIN);
    if (currentIndex_ >= inputCount() - 1)
        return AVERROR_EOF;
    const int switched = switchToNext();
    if (switched < 0) {
        failed_ = true;
        return switched;
    }
    return BaseInputProxy::getPacket(packet);
}

int MergeMediaInput::switchToNext() {
    int imposedFormat = -1;
    const int count = streamCount();
    for (int p = 0; p < count; ++p) {
        MediaStream* st = streamAt(p);
        if (st && st->mediaType() == AVMEDIA_TYPE_VIDEO) {
            imposedFormat = st->pixFmt();
            break;
        }
    }

    MediaInputBase* finished = currentInput();
    if (finished) {
        compensation_ += finished->getConvertedDuration();
        releasedDuration_ += finished->duration();
        releasedConverted_ += finished->getConvertedDuration();
    }
    clearCurPacket();
    miLog("INPUT:MERGE", MI_LOG_INFO, "Meet a EOF, the compensation %lld",
          static_cast<long long>(compensation_));

    deleteInput(currentIndex_);
    ++currentIndex_;
    if (!selectInput(currentIndex_))
        return AVERROR_BUG;

    const int next = streamCount();
    // Streams the caller discarded in the previous input are new streams here.
    for (int p = 0; p < next; ++p)
        if (MediaStream* st = streamAt(p))
            st->setUsed(true);
    for (int p = 0; p < next; ++p) {
        MediaStream* st = streamAt(p);
        if (st && st->isUsed() && !st->open()) {
            miLog("INPUT:MERGE", MI_LOG_ERROR, "Can not init stream %d:%d", currentIndex_, p);
            return AVERROR_EOF;
        }
    }
    BaseInputProxy::start();
    for (int p = 0; p < next; ++p) {
        MediaStream* st = streamAt(p);
        if (!st || !st->isUsed())
            continue;
        if (st->mediaType() == AVMEDIA_TYPE_VIDEO && imposedFormat != -1)
            st->setPixFmt(imposedFormat);
        st->setTimeOffset(compensation_);
    }
    return 0;
}
