/*
 * Passes stream calls on to an inner stream that can be swapped or missing, with a neutral answer
 * when there is none. Decoded frames also go through keepBeforeOutputEnd(), which drops or
 * shortens what reaches outputEnd_ and keeps its progress in cut_; isEOF() reads that state, and a
 * seek or a new end resets it. With ownGeometry_ set, frame size and pixel format are held here
 * instead of being taken from the inner stream.
 */
#include "BaseStreamProxy.h"

#include "MiLog.h"
#include "MiLogTags.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
}

MediaStream* BaseStreamProxy::innermostStream(MediaStream* stream) {
    // Bounded walk: a proxy chain that loops back on itself gives null, not a hang.
    for (int depth = 0; stream && depth < 4096; ++depth) {
        // A stream that is no proxy is returned at once, so callers need not check first. Up to
        // 4095 proxies in a row can be passed.
        auto* proxy = dynamic_cast<BaseStreamProxy*>(stream);
        if (!proxy)
            return stream;
        stream = proxy->inner_;
    }
    return nullptr;
}

MediaInputBase* BaseStreamProxy::owner() {
    // This names the input that holds the inner stream, not the composite input that holds the
    // proxy.
    return inner_ ? inner_->owner() : nullptr;
}

int BaseStreamProxy::mediaType() {
    return inner_ ? inner_->mediaType() : -1;
}

int BaseStreamProxy::codecId() {
    return inner_ ? inner_->codecId() : 0;
}

bool BaseStreamProxy::isUsed() {
    // An empty proxy counts as unused, which makes BaseInputProxy::findSlowestStream() pass over
    // it.
    return inner_ && inner_->isUsed();
}

void BaseStreamProxy::setUsed(bool used) {
    if (inner_)
        inner_->setUsed(used);
}

bool BaseStreamProxy::isCopy() {
    return inner_ && inner_->isCopy();
}

bool BaseStreamProxy::isFileStream() {
    return inner_ && inner_->isFileStream();
}

void BaseStreamProxy::setCopy(bool copy) {
    if (inner_)
        inner_->setCopy(copy);
}

bool BaseStreamProxy::open() {
    return inner_ && inner_->open();
}

void BaseStreamProxy::close() {
    if (inner_)
        inner_->close();
}

bool BaseStreamProxy::isEOF() {
    // The cut is looked at first: once it is past the end, the proxy has ended even if the inner
    // stream still has frames.
    return cut_.state == timing::WindowState::PastEnd || !inner_ || inner_->isEOF();
}

void BaseStreamProxy::seekto(int64_t microseconds) {
    // After a seek, frames before the end may come again; with the old state kept, isEOF() would
    // go on returning true.
    cut_ = timing::WindowCut{};
    if (inner_)
        inner_->seekto(microseconds);
}

void BaseStreamProxy::setOutputEnd(int64_t end) {
    outputEnd_ = end;
    // Progress measured against the former end says nothing about the new one.
    cut_ = timing::WindowCut{};
}

// Frame times include the offset given by the enclosing input, while outputEnd_ does not, so the
// offset is taken off first. With an end of 5000000, an offset of 2000000 and a pts of 6000000,
// the value compared is 4000000, which lies before the end.
bool BaseStreamProxy::keepBeforeOutputEnd(AVFrame** frame, bool audio) {
    AVFrame* f = *frame;
    // A frame without a timestamp cannot be placed against the end and passes uncut.
    if (outputEnd_ == INT64_MAX || !f || f->pts == AV_NOPTS_VALUE)
        return true;
    // The same cut as a trim window's inside a timeline.
    const timing::CutResult cut =
        timing::cutAtPartEnd(cut_, f->pts - givenOffset_, outputEnd_, audio,
                             audio ? f->sample_rate : 0, audio ? f->nb_samples : 0);
    if (cut.keep) {
        // Only the sample count shrinks; the buffer keeps its size and the samples past the count
        // are left unread.
        if (audio)
            f->nb_samples = cut.samples;
        return true;
    }
    // av_frame_free() also sets the caller's pointer to null, so nothing is left to release after
    // the false result.
    av_frame_free(frame);
    return false;
}

bool BaseStreamProxy::pushPacket(AVPacket* packet) {
    return inner_ && inner_->pushPacket(packet);
}

int BaseStreamProxy::parserSplit(AVCodecContext* codec, const uint8_t* buffer, int size) {
    return inner_ ? inner_->parserSplit(codec, buffer, size) : 0;
}

void BaseStreamProxy::flushOutput(bool decode) {
    if (inner_)
        inner_->flushOutput(decode);
}

bool BaseStreamProxy::fifoHasSpace() {
    return inner_ && inner_->fifoHasSpace();
}

bool BaseStreamProxy::fifoNotEmpty() {
    return inner_ && inner_->fifoNotEmpty();
}

bool BaseStreamProxy::hasOutput(bool pump) {
    return inner_ && inner_->hasOutput(pump);
}

bool BaseStreamProxy::getPacket(AVPacket* packet) {
    return inner_ && inner_->getPacket(packet);
}

bool BaseStreamProxy::getVideoFrame(AVFrame** frame) {
    // False means either that the inner stream gave no frame or that its frame was dropped at the
    // end; isEOF() helps to tell these apart. The order of the tests matters, as the cut may only
    // see a frame that was delivered.
    return inner_ && inner_->getVideoFrame(frame) && keepBeforeOutputEnd(frame, false);
}

bool BaseStreamProxy::getAudioFrame(AVFrame** frame) {
    return inner_ && inner_->getAudioFrame(frame) && keepBeforeOutputEnd(frame, true);
}

bool BaseStreamProxy::getSubtitle(AVSubtitle* subtitle) {
    return inner_ && inner_->getSubtitle(subtitle);
}

bool BaseStreamProxy::geometryChanged() {
    if (ownGeometry_)
        return geometryChanged_;
    return inner_ && inner_->geometryChanged();
}

int BaseStreamProxy::onEditorChanged(StreamEditor* editor, const std::string& changedName,
                                     SRC_ST_PROP* changedProps) {
    return inner_ ? inner_->onEditorChanged(editor, changedName, changedProps) : 0;
}

int64_t BaseStreamProxy::nextTimestamp() {
    // AV_NOPTS_VALUE is the smallest int64_t, so code looking for the earliest stream has to test
    // isUsed() before comparing.
    return inner_ ? inner_->nextTimestamp() : AV_NOPTS_VALUE;
}

int64_t BaseStreamProxy::currentTime() {
    return inner_ ? inner_->currentTime() : AV_NOPTS_VALUE;
}

int64_t BaseStreamProxy::endTime() {
    return inner_ ? inner_->endTime() : AV_NOPTS_VALUE;
}

AVRational BaseStreamProxy::getTimebase() {
    return inner_ ? inner_->getTimebase() : AVRational{1, 1};
}

AVRational BaseStreamProxy::packetTimebase() {
    return inner_ ? inner_->packetTimebase() : MediaStream::packetTimebase();
}

int64_t BaseStreamProxy::packetTime(int64_t pts) {
    return inner_ ? inner_->packetTime(pts) : MediaStream::packetTime(pts);
}

void BaseStreamProxy::setTimeOffset(int64_t offset) {
    // Kept even without an inner stream, because the output end is measured with it. timeOffset()
    // does not read this copy: it asks the inner stream, or gives 0.
    givenOffset_ = offset;
    if (inner_)
        inner_->setTimeOffset(offset);
}

int64_t BaseStreamProxy::timeOffset() {
    return inner_ ? inner_->timeOffset() : 0;
}

void BaseStreamProxy::setWindowStart(int64_t start) {
    if (inner_)
        inner_->setWindowStart(start);
}

void BaseStreamProxy::setWindowEnd(int64_t end) {
    if (inner_)
        inner_->setWindowEnd(end);
}

int64_t BaseStreamProxy::windowEnd() const {
    return inner_ ? inner_->windowEnd() : MediaStream::windowEnd();
}

void BaseStreamProxy::setEditConf(EditConf* conf) {
    if (inner_)
        inner_->setEditConf(conf);
}

EditConf* BaseStreamProxy::editConf() {
    return inner_ ? inner_->editConf() : nullptr;
}

void BaseStreamProxy::getSrcProp(SRC_ST_PROP* prop) {
    if (inner_)
        inner_->getSrcProp(prop);
}

void BaseStreamProxy::getOutProp(SRC_ST_PROP* prop) {
    if (inner_)
        inner_->getOutProp(prop);
}

StreamEditor* BaseStreamProxy::editor() {
    return inner_ ? inner_->editor() : nullptr;
}

void BaseStreamProxy::setEditor(StreamEditor* editor, const std::string& inputName) {
    if (inner_)
        inner_->setEditor(editor, inputName);
}

std::string BaseStreamProxy::editorInputName() {
    if (inner_)
        return inner_->editorInputName();
    miLog(mitag::kBaseProxyStream, MI_LOG_ERROR, "Why no id in editor");
    return std::string();
}

void BaseStreamProxy::setRenderSubtitle(bool render) {
    // Kept here too: a merge hands it on to the stream of its next part.
    MediaStream::setRenderSubtitle(render);
    if (inner_)
        inner_->setRenderSubtitle(render);
}

void BaseStreamProxy::fillStreamInfo(avMediaInputStream* info) {
    if (inner_)
        inner_->fillStreamInfo(info);
}

int BaseStreamProxy::copyStreamParams(AVFormatContext* outFormat, AVStream* outStream,
                                      int copyTimebaseMode) {
    return inner_ ? inner_->copyStreamParams(outFormat, outStream, copyTimebaseMode) : 0;
}

void BaseStreamProxy::updateGeometry(int width, int height, int pixelFormat) {
    // Frames that differ from the inner stream's must not overwrite the size recorded there, so
    // just one side is updated.
    if (ownGeometry_)
        MediaStream::updateGeometry(width, height, pixelFormat);
    else if (inner_)
        inner_->updateGeometry(width, height, pixelFormat);
}

int BaseStreamProxy::lastWidth() const {
    // The field held here also serves when there is no inner stream to ask.
    if (ownGeometry_ || !inner_)
        return lastWidth_;
    return inner_->lastWidth();
}

int BaseStreamProxy::lastHeight() const {
    if (ownGeometry_ || !inner_)
        return lastHeight_;
    return inner_->lastHeight();
}

int BaseStreamProxy::pixFmt() {
    // -1 stands for not set: until a format is stored here, even a proxy with its own geometry
    // reports the inner stream's.
    if (ownGeometry_ && lastPixFmt_ != -1)
        return lastPixFmt_;
    return inner_ ? inner_->pixFmt() : -1;
}

void BaseStreamProxy::setPixFmt(int pixelFormat) {
    // Storing -1 here makes pixFmt() fall back to the inner stream again.
    if (ownGeometry_)
        lastPixFmt_ = pixelFormat;
    else if (inner_)
        inner_->setPixFmt(pixelFormat);
}
