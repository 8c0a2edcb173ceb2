/*
 * Runs the video of an inner stream through the first editor attached to it, or hands the frames
 * straight on while there is none. The work happens in hasOutput: it collects finished pictures
 * from the editor and, when none waits, feeds in one inner frame and looks again; getVideoFrame
 * then only takes what is ready. Calls that concern this input alone name it by chainName, as the
 * editor may serve other inputs too. closed_, set by close and cleared by a successful open, makes
 * the stream report its end and give nothing more.
 */
#include "EditChainStream.h"

#include "FfHandles.h"
#include "MediaInputRecords.h"
#include "MiLog.h"
#include "MiLogTags.h"
#include "StreamEditor.h"

extern "C" {
#include <libavutil/frame.h>
}

EditChainStream::EditChainStream(MediaStream* inner) {
    inner_ = inner;
    ownGeometry_ = true;
}

const std::string& EditChainStream::chainName() const {
    // Returned by reference, so the empty name has to outlive the call.
    static const std::string none;
    return editors_.empty() ? none : editors_[0].second;
}

void EditChainStream::addEditor(StreamEditor* editor, const std::string& name) {
    editors_.emplace_back(editor, name);
}

bool EditChainStream::open() {
    if (!inner_ || !inner_->open())
        return false;
    closed_ = false;
    SRC_ST_PROP prop{};
    inner_->getSrcProp(&prop);
    lastInputPixFmt_ = prop.video.pixFmt;
    // A format set on this stream before it was opened wins over the inner stream's own; -1 means
    // that none was set.
    setPixFmt(lastPixFmt_ != -1 ? lastPixFmt_ : inner_->pixFmt());
    return true;
}

void EditChainStream::close() {
    BaseStreamProxy::close();
    closed_ = true;
    if (StreamEditor* ed = chainEditor())
        ed->dropPending();
}

bool EditChainStream::isEOF() {
    return closed_ || BaseStreamProxy::isEOF();
}

void EditChainStream::seekto(int64_t microseconds) {
    BaseStreamProxy::seekto(microseconds);
    if (StreamEditor* ed = chainEditor())
        if (ed->restartForSeek(chainName()) < 0)
            miLog(mitag::kEditChain, MI_LOG_ERROR, "Can not restart the editor after a seek");
}

bool EditChainStream::pendingOutput() {
    StreamEditor* ed = chainEditor();
    if (!ed || closed_)
        return false;
    // Finished pictures have to be pulled out of the graphs before the editor can tell whether one
    // waits.
    ed->pullOutputs();
    return ed->hasPendingOutput();
}

// One inner frame becomes editor input; a changed source format rebuilds the graphs first.
void EditChainStream::feedOneFrame() {
    StreamEditor* ed = chainEditor();
    AVFrame* raw = nullptr;
    const bool got = inner_->getVideoFrame(&raw);
    // Owned from here on, so the frame is freed on every way out, the failed read included.
    ff::FramePtr frame(raw);
    if (!got || !frame)
        return;
    // The rebuild comes before the push, so the new frame never enters graphs made for the old
    // format. Noting the format keeps it to one rebuild: if it goes from 0 to 5, the first frame
    // with 5 triggers it and the next one does not.
    if (inner_->geometryChanged() || frame->format != lastInputPixFmt_) {
        lastInputPixFmt_ = frame->format;
        ed->changeInput(chainName(), nullptr);
    }
    ed->pushFrame(chainName(), frame.get());
}

bool EditChainStream::hasOutput(bool pump) {
    if (pendingOutput())
        return true;
    if (!inner_ || closed_)
        return false;
    bool inner = inner_->hasOutput(pump);
    if (inner) {
        if (!chainEditor())
            return true;
        feedOneFrame();
    }
    // A frame fed in need not yield a picture at once, so the editor's answer counts here, not the
    // inner stream's.
    if (chainEditor())
        return pendingOutput();
    return inner;
}

void EditChainStream::flushOutput(bool decode) {
    if (inner_)
        inner_->flushOutput(decode);
    // hasOutput may itself feed one more frame, so the null frame goes in after it, and only when
    // no picture is waiting.
    if (decode && chainEditor() && !hasOutput(true))
        chainEditor()->pushFrame(chainName(), nullptr);
}

bool EditChainStream::getVideoFrame(AVFrame** out) {
    *out = nullptr;
    AVFrame* frame = nullptr;
    if (closed_)
        return false;
    // With an editor nothing is fed here: a caller that skips hasOutput gets only pictures that
    // are already finished.
    if (StreamEditor* ed = chainEditor())
        frame = ed->takeOutput();
    else if (inner_ && !inner_->getVideoFrame(&frame))
        frame = nullptr;
    if (!frame)
        return false;
    lastOutputTime_ = frame->pts;
    updateGeometry(frame->width, frame->height, frame->format);
    *out = frame;
    return true;
}

bool EditChainStream::getAudioFrame(AVFrame**) {
    miLog(mitag::kEditChain, MI_LOG_ERROR, "Can not get the edited chain for audio");
    return false;
}

bool EditChainStream::getSubtitle(AVSubtitle*) {
    miLog(mitag::kEditChain, MI_LOG_ERROR, "Can not get the edited chain for subtitle");
    return false;
}

int64_t EditChainStream::nextTimestamp() {
    // The pts of the last picture handed out, 0 before the first one.
    return lastOutputTime_;
}

bool EditChainStream::editorSize(int* width, int* height) const {
    StreamEditor* ed = chainEditor();
    if (!ed)
        return false;
    ed->getVideoSize(width, height);
    return true;
}

void EditChainStream::getSrcProp(SRC_ST_PROP* prop) {
    if (!inner_)
        return;
    // The source of this chain is what the inner stream puts out, hence its output properties; the
    // pixel format is then replaced by that of the last frame fed in.
    inner_->getOutProp(prop);
    prop->video.pixFmt = lastInputPixFmt_;
}

void EditChainStream::getOutProp(SRC_ST_PROP* prop) {
    getSrcProp(prop);
    // Preset with the source size, which stands if the editor does not know its own yet.
    int w = prop->video.width, h = prop->video.height;
    if (editorSize(&w, &h)) {
        prop->video.width = w;
        prop->video.height = h;
        prop->video.timeBaseDen = 1000000;
        prop->video.timeBaseNum = 1;
    }
    if (pixFmt() != -1)
        prop->video.pixFmt = pixFmt();
}

void EditChainStream::fillStreamInfo(avMediaInputStream* info) {
    if (!inner_)
        return;
    inner_->fillStreamInfo(info);
    int w = info->width, h = info->height;
    if (editorSize(&w, &h)) {
        info->width = w;
        info->height = h;
        info->timeBase = AVRational{1, 1000000};
        // An unset format (-1) is reported as 0, which is YUV420P in FFmpeg.
        info->pixFmt = pixFmt() != -1 ? pixFmt() : 0;
    }
}

StreamEditor* OverlayEditor::create(std::unique_ptr<StreamEditor>& slot, EditChainStream* chain,
                                    const Attach& attachOverlay) {
    // Frees any editor the slot held. The chain uses the first pair it was ever given, so it
    // should come here without one.
    slot.reset(new StreamEditor());
    attachOverlay(slot.get(), "i1");
    chain->addEditor(slot.get(), "i0");
    return slot.get();
}

int OverlayEditor::init(StreamEditor* editor, const std::string& graph, EditChainStream* chain,
                        MediaStream* overlay, const EditConf* overlayConf) {
    const EditConf plain;
    return editor->init(graph, {"i0", "i1"}, {chain, overlay},
                        {&plain, overlayConf ? overlayConf : &plain});
}
