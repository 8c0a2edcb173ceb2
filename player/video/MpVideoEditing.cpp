// The video editor of the render: building it into the spare slot, running pictures
// through it, and the subtitle overlay on its output.
#include "video/MpVideoRender.h"

#include "video/SubtitleBlend.h"
#include "video/VideoEditText.h"

#include "avEditor.h"
#include "avMediaInput.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

#include <chrono>
#include <cstring>
#include <thread>

#include <sys/stat.h>

namespace {

// Compares raw bytes, so a difference in any field of the video part counts. applyEditor therefore
// starts from a copy of the slot's own properties and overwrites just the fields a picture can
// change.
bool sameVideoProps(const SRC_ST_PROP& a, const SRC_ST_PROP& b) {
    return std::memcmp(&a.video, &b.video, sizeof(a.video)) == 0;
}

// The rect goes last because its members are reached through it. Taking the pointer by reference
// leaves null in the caller's array, not a dangling address.
void freeRect(AVSubtitleRect*& rect) {
    av_freep(&rect->data[0]);
    av_freep(&rect->data[1]);
    av_freep(&rect->text);
    av_freep(&rect->ass);
    av_freep(&rect);
}

// A watermark is a picture file or an address the engine reads: a FIFO, device or folder
// named as one would hold the thread that opens it.
bool watermarkSourceAllowed(const AVWaterMark& mark) {
    // The path sits in a fixed array that may be full to the last byte, so the length is bounded
    // instead of trusting a terminator.
    const std::string path(mark.path, strnlen(mark.path, sizeof mark.path));
    const char* protocol = avio_find_protocol_name(path.c_str());
    if (protocol && std::strcmp(protocol, "file") != 0)
        return true;
    // stat knows nothing of URL prefixes, so the five characters are skipped: "file:/tmp/a.png" is
    // checked as "/tmp/a.png".
    const char* local = path.compare(0, 5, "file:") ? path.c_str() : path.c_str() + 5;
    struct stat st {};
    return stat(local, &st) == 0 && S_ISREG(st.st_mode);
}

// The pointer must be the IRenderHost that rebuildEditor registers along with this callback.
int abortRequested(void* host) {
    return static_cast<const IRenderHost*>(host)->is_abort_request() ? 1 : 0;
}

} // namespace

bool MpVideoRender::hasCurrentEditor() const {
    std::lock_guard<std::mutex> lock(editorLock_);
    return slots_[current_].editor != nullptr;
}

// Returns a copy made under the lock, so the caller's text stays valid while a rebuild replaces
// the member.
std::string MpVideoRender::lastFilterText() const {
    std::lock_guard<std::mutex> lock(editorLock_);
    return lastFilterText_;
}

// Empty when the last completed build had no watermark enabled. A watermark that was refused or
// failed to open still leaves its description here.
std::string MpVideoRender::lastWatermarkDescription() const {
    std::lock_guard<std::mutex> lock(editorLock_);
    return lastWatermarkDescription_;
}

// The pending swap is withdrawn before the slots close, under the same lock, so a closed spare is
// not announced as ready.
void MpVideoRender::releaseEditors() {
    std::lock_guard<std::mutex> lock(editorLock_);
    swapPending_ = false;
    slots_[0].close();
    slots_[1].close();
}

// Does the slow work, such as opening the watermark, without editorLock_, which is held just to
// claim the spare slot and to publish the result. rebuildLock_ keeps two builds off the same spare
// and is taken first. True means a swap is now pending; on false the current slot is untouched.
bool MpVideoRender::rebuildEditor(const AVEditConf& settings) {
    std::lock_guard<std::mutex> rebuilding(rebuildLock_);
    int spareIndex;
    {
        std::lock_guard<std::mutex> lock(editorLock_);
        // An earlier build that was never swapped in is dropped here: the flag falls first, then
        // its slot is closed for reuse.
        swapPending_ = false;
        spareIndex = 1 - current_;
        slots_[spareIndex].close();
    }
    // The display leaves the spare slot alone while no swap is pending.
    EditorSlot& spare = slots_[spareIndex];
    avMediaInputStream* video = videoStream_.load();
    if (!video)
        return false;

    // The engine takes pointers to mutable settings, so it gets a copy and the caller's stay
    // unchanged. The position in these arrays is the input number used later: 0 for the video, 1
    // for the watermark.
    AVEditConf mainConf = settings;
    AVEditConf markConf{};
    SRC_ST_PROP markProps{};
    const char* names[2] = {"i0", "i1"};
    avMediaInputStream* streams[2] = {video, nullptr};
    AVEditConf* confs[2] = {&mainConf, &markConf};
    SRC_ST_PROP* props[2] = {&spare.props, &markProps};
    int count = 1;

    std::string description;
    if (settings.enableWaterMark && settings.waterMark.path[0] != '\0') {
        description = mpvideo::watermarkDescription(settings.waterMark);
        if (watermarkSourceAllowed(settings.waterMark)) {
            // The preview's close interrupts the open and every later read of the picture.
            avMedia_SetInterruptCheck(&abortRequested, &host_);
            spare.watermarkInput = avMedia_ParseInputFileSimple(description.c_str());
            // Clears the callback once the open is over, so it does not stay registered for
            // whatever is opened next.
            avMedia_SetInterruptCheck(nullptr, nullptr);
        }
        // Null when the source was refused or could not be opened. The build then carries on with
        // the video as its single input.
        if (avMediainputfile* mark = spare.watermarkInput) {
            for (int i = 0; i < mark->streamCount; ++i) {
                avMediaInputStream* s = mark->streams[i];
                if (!spare.watermarkStream && s && s->mediaType == AVMEDIA_TYPE_VIDEO)
                    spare.watermarkStream = s;
            }
            for (int i = 0; i < mark->streamCount; ++i)
                if (mark->streams[i])
                    avMedia_SetDiscardFlag(mark->streams[i],
                                           mark->streams[i] == spare.watermarkStream ? 1 : 0);
        }
        if (spare.watermarkStream) {
            avEditor_getStreamProp(spare.watermarkStream, &markProps);
            // A watermark without a size of its own keeps the picture's.
            if (settings.waterMark.width > 0 && settings.waterMark.height > 0) {
                // Both sides must be positive to count: a setting of 200 by 0 keeps the picture's
                // own size.
                markProps.video.width = settings.waterMark.width;
                markProps.video.height = settings.waterMark.height;
            }
            streams[1] = spare.watermarkStream;
            count = 2;
        } else if (spare.watermarkInput) {
            // The file opened but holds no video stream. Closing it and clearing the pointer keeps
            // the later start call from touching it.
            avMedia_CloseInputFile(spare.watermarkInput);
            spare.watermarkInput = nullptr;
        }
    }
    // The filter must agree with the input count, so watermark settings are passed on only when a
    // second input really exists.
    const std::string filter =
        mpvideo::editorFilterText(count == 2 ? &settings.waterMark : nullptr);
    const int ret =
        avEditor_createEditor(&spare.editor, filter.c_str(), count, names, streams, confs, props);
    const bool created = ret >= 0 && spare.editor;
    // Reading starts only once there is an editor to consume the pictures.
    if (created && spare.watermarkInput)
        avMedia_StartInputFile(spare.watermarkInput);
    if (!created)
        spare.close();
    // Stored after the possible close, and kept with the slot because subtitle placement must use
    // the settings this editor was built with.
    spare.settings = settings;

    // The texts are recorded for failed builds too. The swap flag is raised only after the slot is
    // completely filled in.
    std::lock_guard<std::mutex> lock(editorLock_);
    lastFilterText_ = filter;
    lastWatermarkDescription_ = description;
    if (created)
        swapPending_ = true;
    return created;
}

// Feeds input 1 for as long as the editor asks for it. False means only that time ran out; the end
// of the watermark or a read error still returns true, so the video goes on.
bool MpVideoRender::feedWatermark(EditorSlot& slot) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole loop, not each wait, so several slow reads share the same
    // allowance.
    const auto giveUp = Clock::now() + std::chrono::milliseconds(watermarkPatienceMs_);
    while (avEditor_chooseInputID(slot.editor) == 1) {
        avMediaInputPacket pkt;
        std::memset(&pkt, 0, sizeof(pkt));
        const int ret = avMedia_GetInputPkt(slot.watermarkInput, &pkt);
        if (ret == AVERROR(EAGAIN)) {
            // The picture is still being read: wait a little, not without end.
            if (Clock::now() >= giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (ret < 0) {
            avEditor_pushFrames(slot.editor, 1, nullptr);
            return true;
        }
        // Packets of another kind or stream are passed over, yet still reach the release below.
        if (pkt.kind == AVMI_PACKET_FRAME && pkt.payload.frame &&
            pkt.streamIndex == slot.watermarkStream->index)
            avEditor_pushFrames(slot.editor, 1, pkt.payload.frame);
        avMedia_ReleaseInputPkt(slot.watermarkInput, &pkt);
    }
    return true;
}

// Without an editor the picture itself comes back and owned is left alone; overlaySubtitles relies
// on an empty owned to know the frame is not its own. Otherwise the result belongs to owned, or is
// null when the watermark was late or the editor had no output.
AVFrame* MpVideoRender::applyEditor(AVFrame* picture, FramePtr* owned) {
    EditorSlot& slot = slots_[current_];
    if (!slot.editor)
        return picture;
    SRC_ST_PROP props = slot.props;
    props.video.width = picture->width;
    props.video.height = picture->height;
    props.video.pixFmt = picture->format;
    // The new properties are remembered only if the editor accepted them, so a refused change is
    // tried again with the next picture.
    if (!sameVideoProps(props, slot.props) &&
        avEditor_changeStreamProp(slot.editor, 0, &props) >= 0)
        slot.props = props;
    avEditor_pushFrames(slot.editor, 0, picture);
    if (slot.watermarkStream && !feedWatermark(slot))
        return nullptr;
    AVFrame* out = nullptr;
    avEditor_getOutput(slot.editor, &out);
    // One picture in, one shown: a second view (two-output 3D) left in the editor would
    // pile up there and put every later picture further behind.
    if (out)
        avEditor_discardAll(slot.editor);
    owned->reset(out);
    return out;
}

// Paints the subtitle at its own resolution; placeSubtitle scales it afterwards. The canvas is
// allocated while there is none and then reused, sized by the subtitle stream or, lacking that, by
// the video.
bool MpVideoRender::drawCanvas(const AVSubtitle& subtitle, int64_t sequence) {
    if (!canvas_[0]) {
        avMediaInputStream* subs = subtitleStream_.load();
        avMediaInputStream* video = videoStream_.load();
        int w = subs ? subs->width : 0, h = subs ? subs->height : 0;
        if ((w <= 0 || h <= 0) && video) {
            w = video->width;
            h = video->height;
        }
        if (w <= 0 || h <= 0 ||
            av_image_alloc(canvas_, canvasLineSize_, w, h, AV_PIX_FMT_BGRA, 32) < 0) {
            // Null marks the canvas as missing, so the next subtitle tries the allocation again.
            canvas_[0] = nullptr;
            return false;
        }
        canvasWidth_ = w;
        canvasHeight_ = h;
    }
    // Zeroed BGRA is fully transparent. The row length, not the width, sets the size because rows
    // are padded to 32 bytes: 721 pixels need 2884 bytes but occupy 2912.
    std::memset(canvas_[0], 0, static_cast<size_t>(canvasLineSize_[0]) * canvasHeight_);
    for (unsigned i = 0; i < subtitle.num_rects; ++i)
        avUtil_renderSubRect(canvas_[0], canvasLineSize_[0], canvasWidth_, canvasHeight_,
                             subtitle.rects[i]);
    canvasSequence_ = sequence;
    return true;
}

bool MpVideoRender::placeSubtitle(const AVFrame* edited, int layout, bool canvasChanged) {
    const EditorSlot& slot = slots_[current_];
    AVCropAndPad editorPad{};
    avEditor_getStreamPadding(slot.editor, 0, &editorPad);
    int eyeW, eyeH;
    mpvideo::eyeSize(edited->width, edited->height, layout, &eyeW, &eyeH);
    // Scaling is skipped while the canvas, the eye size and the bottom padding are the same as
    // last time.
    if (!canvasChanged && placement_.valid && placement_.pictureWidth == eyeW &&
        placement_.pictureHeight == eyeH && placement_.bottomPad == editorPad.padBottom)
        return true;
    // Cleared before the work, so any early return below forces a full attempt on the next call.
    placement_.valid = false;

    _vfd target{0, 0, 1.0};
    mpvideo::overlayTarget(edited->width, edited->height, layout, &target.width, &target.height);
    const AVEditConf& s = slot.settings;
    // Pixel shape is the display aspect times height over width. For 16:9 at 1440 by 1080 that is
    // 17280 / 12960, about 1.33. The products are 64-bit to avoid overflow, and a zero term leaves
    // square pixels.
    const int64_t aspectDen = static_cast<int64_t>(s.aspectDen) * s.outWidth;
    if (static_cast<int64_t>(s.aspectNum) * s.aspectDen != 0 && aspectDen != 0)
        target.sar = static_cast<double>(static_cast<int64_t>(s.aspectNum) * s.outHeight) /
                     static_cast<double>(aspectDen);
    _vfd source{canvasWidth_, canvasHeight_, 1.0};
    if (avMediaInputStream* video = videoStream_.load()) {
        const AVRational sar = video->sampleAspectRatio;
        if (sar.num > 0 && sar.den > 0)
            source.sar = av_q2d(sar);
    }
    CICropAndZoom whole{0, 0, canvasWidth_, canvasHeight_, CROPZOOM_KEEP_ASPECT};
    AVCropAndPad fit{};
    if (avUtil_parseCropAndZoom(&whole, &source, &target, &fit) < 0)
        return false;
    const mpvideo::OverlayPlacement p =
        mpvideo::placeOverlay(target.width, target.height, fit, editorPad.padBottom, layout);
    if (p.width <= 0 || p.height <= 0)
        return false;

    // A borrowed view of the canvas: no buffer reference is attached, so freeing this frame does
    // not free the pixels.
    FramePtr canvas(av_frame_alloc());
    if (!canvas)
        return false;
    canvas->width = canvasWidth_;
    canvas->height = canvasHeight_;
    canvas->format = AV_PIX_FMT_BGRA;
    canvas->data[0] = canvas_[0];
    canvas->linesize[0] = canvasLineSize_[0];
    if (!overlayScaler_.scale(canvas.get(), p.width, p.height))
        return false;
    // Written last, when the scaler already holds pixels of exactly this size.
    placement_ = {true, eyeW, eyeH, editorPad.padBottom, p.x, p.y, p.width, p.height};
    return true;
}

void MpVideoRender::overlaySubtitles(AVFrame** edited, FramePtr* owned, double pictureTime,
                                     bool forcedOnly) {
    if (!subtitleStream_.load() || !*edited)
        return;
    // Held to the end, since the entry, its rects and the canvas are all used while drawing.
    std::lock_guard<std::mutex> lock(subtitleLock_);
    if (subtitleCount_ == 0)
        return;
    SubtitleEntry& entry = subtitles_[subtitleRead_];
    AVSubtitle& sub = entry.subtitle;
    // Rects are removed from the queued subtitle itself, so turning forcedOnly off later does not
    // bring them back.
    if (forcedOnly) {
        unsigned kept = 0;
        for (unsigned i = 0; i < sub.num_rects; ++i) {
            if (sub.rects[i]->flags & AV_SUBTITLE_FLAG_FORCED)
                sub.rects[kept++] = sub.rects[i];
            else
                freeRect(sub.rects[i]);
        }
        // The canvas may still show what was just removed.
        if (kept != sub.num_rects && entry.sequence == canvasSequence_)
            canvasSequence_ = 0;
        // Compaction can leave a stale duplicate past the end: with one normal rect and then a
        // forced one, the forced pointer sits in both places. The lower count keeps it from being
        // used or freed twice.
        sub.num_rects = kept;
    }
    const mpvideo::SubtitleTimes times{entry.time, sub.end_display_time};
    if (!mpvideo::subtitleStarted(times, sub.start_display_time, pictureTime) || sub.num_rects == 0)
        return;
    bool canvasChanged = false;
    // The same subtitle over many pictures is drawn once; a new sequence number or a missing
    // canvas triggers a redraw.
    if (!canvas_[0] || entry.sequence != canvasSequence_) {
        if (!drawCanvas(sub, entry.sequence))
            return;
        canvasChanged = true;
    }
    const EditorSlot& slot = slots_[current_];
    const int layout = slot.settings.enable3D ? slot.settings.video3D.outputLayout : 0;
    if (!placeSubtitle(*edited, layout, canvasChanged))
        return;
    if ((*edited)->format != AV_PIX_FMT_YUV420P)
        return;
    // Never draw into a frame someone else still holds (the decoder's, or a shared one).
    if (!owned->get()) {
        // The clone shares its pixels with the original, which is why making it writable copies
        // them. The caller's pointers change only after both steps succeed, so a failure shows the
        // picture without subtitles.
        FramePtr copy(av_frame_clone(*edited));
        if (!copy || av_frame_make_writable(copy.get()) < 0)
            return;
        *owned = std::move(copy);
        *edited = owned->get();
    } else if (av_frame_make_writable(owned->get()) < 0) {
        return;
    }
    AVFrame* pic = *edited;
    mpvideo::YuvPlanes picture;
    for (int i = 0; i < 3; ++i) {
        picture.data[i] = pic->data[i];
        picture.lineSize[i] = pic->linesize[i];
    }
    picture.width = pic->width;
    picture.height = pic->height;
    mpvideo::YuvPlanes overlay;
    for (int i = 0; i < 4; ++i) {
        overlay.data[i] = overlayScaler_.data()[i];
        overlay.lineSize[i] = overlayScaler_.lineSize()[i];
    }
    overlay.width = placement_.width;
    overlay.height = placement_.height;
    mpvideo::BlendRegion regions[2];
    const int n = mpvideo::blendRegions(pic->width, pic->height, layout, regions);
    // The same offset is applied within each region, so in a two-view layout the text lands at the
    // same spot in both.
    for (int i = 0; i < n; ++i)
        mpvideo::blendOverlay(picture, regions[i], overlay, placement_.x, placement_.y);
}
