/*
 * Keeps the state that streams of different kinds share and gives default answers for the
 * operations a subclass may leave alone. Handing out data is pure virtual in the class, so the
 * defaults here refuse, do nothing or report that no time is known. While the library loads, a
 * static object registers the factory through which editors get an EditorSource, an adapter that
 * passes their questions on to a stream. The owner, the editor and the edit settings are borrowed
 * pointers: nothing here frees them.
 */
#include "MediaStream.h"

#include "EditConf.h"
#include "EditorSource.h"
#include "StreamEditor.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

// What an editor asks of the stream behind its input, answered by the stream itself.
class StreamAsEditorSource final : public EditorSource {
public:
    // The stream is borrowed, so the adapter must not be used after the stream is gone.
    explicit StreamAsEditorSource(MediaStream* stream) : stream_(stream) {}
    int mediaType() override { return stream_->mediaType(); }
    void getSrcProp(SRC_ST_PROP* props) override { stream_->getSrcProp(props); }
    bool isEOF() override { return stream_->isEOF(); }
    int onEditorChanged(StreamEditor* editor, const std::string& changedName,
                        SRC_ST_PROP* changedProps) override {
        return stream_->onEditorChanged(editor, changedName, changedProps);
    }

private:
    MediaStream* stream_;
};

std::unique_ptr<EditorSource> makeEditorSource(MediaStream* stream) {
    return std::make_unique<StreamAsEditorSource>(stream);
}

// Every stream is built here, so the editors can ask streams as soon as one exists.
const struct EditorSourceInstaller {
    // The work is done by this constructor during static initialisation. The object is not named
    // again, yet removing it would leave the maker uninstalled.
    EditorSourceInstaller() { installEditorSourceMaker(&makeEditorSource); }
} kEditorSourceInstaller;

} // namespace

MediaStream::MediaStream() : MediaStream(nullptr, 0) {}

MediaStream::MediaStream(MediaInputBase* owner, int index) : index_(index), owner_(owner) {}

MediaStream::~MediaStream() = default;

MediaInputBase* MediaStream::owner() {
    return owner_;
}

int MediaStream::index() {
    return index_;
}

void MediaStream::setIndex(int index) {
    index_ = index;
}

int MediaStream::mediaType() {
    return mediaType_;
}

int MediaStream::codecId() {
    return codecId_;
}

bool MediaStream::isUsed() {
    return used_;
}

void MediaStream::setUsed(bool used) {
    used_ = used;
}

bool MediaStream::isCopy() {
    return false;
}

bool MediaStream::openWithDecoder(const AVCodec*) {
    return false;
}

bool MediaStream::decoderPixelFormat(int*) {
    return false;
}

bool MediaStream::isFileStream() {
    return false;
}

void MediaStream::setCopy(bool) {}

bool MediaStream::open() {
    return false;
}

void MediaStream::close() {}

bool MediaStream::isEOF() {
    return ended_;
}

// Looks at the sign alone: 0 passes, while AV_NOPTS_VALUE, the lowest 64-bit value, fails like any
// negative time. The window bounds play no part here.
bool MediaStream::inWindow(int64_t timestamp) {
    return timestamp >= 0;
}

bool MediaStream::fifoHasSpace() {
    return false;
}

bool MediaStream::fifoNotEmpty() {
    return false;
}

bool MediaStream::geometryChanged() {
    return geometryChanged_;
}

int MediaStream::onEditorChanged(StreamEditor*, const std::string&, SRC_ST_PROP*) {
    return 0;
}

int64_t MediaStream::nextTimestamp() {
    return AV_NOPTS_VALUE;
}

int64_t MediaStream::currentTime() {
    return AV_NOPTS_VALUE;
}

int64_t MediaStream::endTime() {
    return AV_NOPTS_VALUE;
}

AVRational MediaStream::packetTimebase() {
    return getTimebase();
}

// With a time base of 1/90000, a pts of 180000 comes to 2000000. No start time is taken off at
// this level; a stream that has one to correct for must override this.
int64_t MediaStream::packetTime(int64_t pts) {
    const AVRational tb = packetTimebase();
    if (pts == AV_NOPTS_VALUE || tb.num <= 0 || tb.den <= 0)
        return AV_NOPTS_VALUE;
    return av_rescale_q(pts, tb, AVRational{1, 1000000});
}

void MediaStream::setTimeOffset(int64_t offset) {
    timeOffset_ = offset;
}

int64_t MediaStream::timeOffset() {
    return timeOffset_;
}

void MediaStream::setWindowStart(int64_t start) {
    windowStart_ = start;
}

void MediaStream::setWindowEnd(int64_t end) {
    windowEnd_ = end;
}

void MediaStream::setEditConf(EditConf* conf) {
    editConf_ = conf;
}

EditConf* MediaStream::editConf() {
    return editConf_;
}

// The record is a union, so the video fields may be written only for a video stream; in any other
// they would overwrite what getSrcProp filled in.
void MediaStream::getOutProp(SRC_ST_PROP* prop) {
    if (!prop)
        return;
    getSrcProp(prop);
    if (!editor_ || mediaType() != AVMEDIA_TYPE_VIDEO)
        return;
    // What leaves an editor has the editor's size and the microsecond time base.
    editor_->getVideoSize(&prop->video.width, &prop->video.height);
    prop->video.timeBaseDen = AV_TIME_BASE;
    prop->video.timeBaseNum = 1;
}

StreamEditor* MediaStream::editor() {
    return editor_;
}

// Asks through the virtual getters instead of reading the fields, so a subclass that overrides
// them answers for its own editor.
PadGeometry MediaStream::editorPadding() {
    StreamEditor* e = editor();
    return e ? e->inputPadding(editorInputName()) : PadGeometry{};
}

void MediaStream::setEditor(StreamEditor* editor, const std::string& inputName) {
    editor_ = editor;
    editorInputName_ = inputName;
}

std::string MediaStream::editorInputName() {
    return editorInputName_;
}

void MediaStream::setRenderSubtitle(bool render) {
    renderSubtitle_ = render;
}

void MediaStream::setForcedOnly(bool forcedOnly) {
    forcedOnly_ = forcedOnly;
}

// Each call after the first renews the flag: 1280x720 followed by 1920x1080 sets it, and a second
// 1920x1080 clears it again. It has to be read before the next picture arrives.
void MediaStream::updateGeometry(int width, int height, int pixelFormat) {
    // The first frame only sets the reference; later ones compare against the previous.
    if (lastPixFmt_ != -1)
        geometryChanged_ =
            width != lastWidth_ || height != lastHeight_ || pixelFormat != lastPixFmt_;
    lastWidth_ = width;
    lastHeight_ = height;
    lastPixFmt_ = pixelFormat;
}

int MediaStream::pixFmt() {
    return lastPixFmt_;
}

// This also counts as a reference for updateGeometry: once the value is not -1, the next picture
// is compared with the stored size and format.
void MediaStream::setPixFmt(int pixelFormat) {
    lastPixFmt_ = pixelFormat;
}
