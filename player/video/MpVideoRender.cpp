#include "video/MpVideoRender.h"

#include "video/SubtitleBlend.h"
#include "video/TFrameConverter.h"
#include "video/TPixelFormat.h"
#include "video/TPlanarBuffer.h"
#include "video/VideoEditText.h"

#include "avEditor.h"
#include "avMediaInput.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

constexpr auto kQueueWait = std::chrono::milliseconds(50);

double secondsOf(int64_t microseconds) {
    return static_cast<double>(microseconds) / 1000000.0;
}

// The planes of a widget picture labelled width x height: as large as the picture is shown
// in a view of viewWidth x viewHeight, never larger than the label nor than the source, and
// of the label's shape. A sink that does not know its view (0) gets the label's size, as
// it always did.
void shownPlaneSize(int width, int height, int sourceWidth, int sourceHeight, int viewWidth,
                    int viewHeight, int* planeWidth, int* planeHeight) {
    double scale = 1.0;
    if (viewWidth > 0 && viewHeight > 0) {
        scale = std::min({scale, static_cast<double>(viewWidth) / width,
                          static_cast<double>(viewHeight) / height});
        if (sourceWidth > 0 && sourceHeight > 0)
            scale = std::min({scale, static_cast<double>(sourceWidth) / width,
                              static_cast<double>(sourceHeight) / height});
    }
    *planeWidth = scale < 1.0 ? std::max(1, static_cast<int>(width * scale + 0.5)) : width;
    *planeHeight = scale < 1.0 ? std::max(1, static_cast<int>(height * scale + 0.5)) : height;
}

} // namespace

void EditorSlot::reset() {
    editor = nullptr;
    settings = AVEditConf{};
    props = SRC_ST_PROP{};
    watermarkInput = nullptr;
    watermarkStream = nullptr;
}

void EditorSlot::close() {
    if (editor) {
        avEditor_discardAll(editor);
        avEditor_closeEditor(&editor);
    }
    editor = nullptr;
    if (watermarkInput)
        avMedia_CloseInputFile(watermarkInput);
    watermarkInput = nullptr;
    watermarkStream = nullptr;
}

std::unique_ptr<IVideoOutput> createVideoRender(IRenderHost& host, QObject* parent) {
    return std::make_unique<MpVideoRender>(host, parent);
}

MpVideoRender::MpVideoRender(IRenderHost& host, QObject* parent)
    : QObject(parent), host_(host), converter_(std::make_unique<TFrameConverter>()),
      sinkLink_(std::make_shared<VideoSinkLink>(static_cast<IVideoSinkList*>(this))) {
    clock_ = [this] { return secondsOf(host_.nowMicros()); };
    frameTimer_.store(now());
}

MpVideoRender::~MpVideoRender() {
    // Cut first: a sink going away now finds no list to tell, and none of them is touched
    // again (one may be half destroyed already).
    sinkLink_->cut();
    {
        std::lock_guard<std::mutex> lock(widgetLock_);
        widgets_.clear();
    }
    for (PictureEntry& e : pictures_)
        e.frame.reset();
    onScreen_.frame.reset();
    {
        std::lock_guard<std::mutex> lock(subtitleLock_);
        for (SubtitleEntry& e : subtitles_)
            freeSubtitle(e);
    }
    {
        std::lock_guard<std::mutex> lock(editorLock_);
        slots_[0].close();
        slots_[1].close();
        av_freep(&canvas_[0]);
        overlayScaler_.release();
    }
    closeOutputs();
}

void MpVideoRender::setWallClock(WallClock clock) {
    clock_ = std::move(clock);
    frameTimer_.store(now());
}

double MpVideoRender::now() const {
    return clock_();
}

// ---- streams and clocks ----

bool MpVideoRender::openStreams(avMediaInputStream* video, avMediaInputStream* subtitle) {
    videoStream_.store(video);
    subtitleStream_.store(subtitle);
    {
        std::lock_guard<std::mutex> lock(editorLock_);
        SRC_ST_PROP props{};
        if (video)
            avEditor_getStreamProp(video, &props);
        slots_[current_].props = props;
        slots_[1 - current_].props = props;
    }
    std::lock_guard<std::mutex> lock(pictureLock_);
    lastPictureTime_ = mpvideo::kTimeUnset;
    lastPictureDuration_.store(0.0);
    currentPosition_.store(-1);
    currentPictureTime_.store(0.0);
    driftSet_.store(false);
    frameTimer_.store(now());
    lastDroppedTime_ = mpvideo::kTimeUnset;
    return true;
}

double MpVideoRender::videoClock() const {
    // Before the first picture the wall clock alone would read the machine's uptime.
    if (host_.is_paused() || !driftSet_.load())
        return currentPictureTime_.load();
    return now() + currentDrift_.load();
}

void MpVideoRender::togglePauseClock() {
    if (!host_.is_paused())
        return;
    const double wall = now();
    const double shown = currentPictureTime_.load();
    frameTimer_.store(frameTimer_.load() + (wall + currentDrift_.load() - shown));
    currentDrift_.store(shown - wall);
}

void MpVideoRender::clearEndMarks() {
    inputEnded_.store(false);
    endReported_.store(false);
}

void MpVideoRender::setOriginalViewSize(int width, int height) {
    originalWidth_.store(width);
    originalHeight_.store(height);
}

void MpVideoRender::setRenderViewSize(int width, int height) {
    renderWidth_.store(width);
    renderHeight_.store(height);
}

int MpVideoRender::queuedPictures() const {
    std::lock_guard<std::mutex> lock(pictureLock_);
    return pictureCount_;
}

int MpVideoRender::queuedSubtitles() const {
    std::lock_guard<std::mutex> lock(subtitleLock_);
    return subtitleCount_;
}

// ---- the producer side ----

bool MpVideoRender::frameDropOn() const {
    const int drop = host_.frameDrop();
    return drop > 0 || (drop < 0 && host_.hasAudioOutput());
}

bool MpVideoRender::earlyDropApplies() const {
    const int sync = host_.syncType();
    // Sound that is not playing (a gap, ended) leads nothing: against its standing clock
    // every picture would look late.
    const bool videoIsSlave = (sync == 0 && host_.soundLeads()) || sync == 2;
    return videoIsSlave && frameDropOn();
}

bool MpVideoRender::checkEarlyDrop(double time, int64_t position) {
    // While a seek is under way the sound's clock still reads the position from before
    // it: against it every picture at the target would look late.
    if (!earlyDropApplies() || host_.needProcSeekRequest())
        return false;
    const double diff = videoClock() - host_.get_master_clock();
    std::lock_guard<std::mutex> lock(pictureLock_);
    if (!mpvideo::timeIsSet(lastPictureTime_))
        return false;
    if (!mpvideo::dropsEarly(diff, time - lastPictureTime_))
        return false;
    lastDroppedTime_ = time;
    lastDroppedPosition_ = position;
    return true;
}

bool MpVideoRender::onVideoFrame(const AVFrame* frame) {
    if (!frame)
        return true;
    const bool hasTime = frame->pts != AV_NOPTS_VALUE;
    // A picture without a time follows the one before it.
    const double time = hasTime ? secondsOf(frame->pts) : videoClock_.load();
    const int64_t position = frame->pkt_pos;
    if (hasTime && checkEarlyDrop(time, position))
        return true;
    // A step pauses again once its picture is shown (refreshTick): pausing once it is
    // queued left the picture in the queue behind the one on screen.
    return enqueuePicture(frame, time, position) != -1;
}

double MpVideoRender::pictureDuration() const {
    avMediaInputStream* stream = videoStream_.load();
    if (!stream)
        return 0.0;
    for (const AVRational rate : {stream->avgFrameRate, stream->realFrameRate})
        if (rate.num > 0 && rate.den > 0)
            return av_q2d(av_inv_q(rate));
    return mpvideo::frameDuration(stream->codecTimeBase);
}

int MpVideoRender::pictureHighWater() const {
    // Each queued picture keeps a decoded one of the source's size, so the queue holds what
    // reaches a little ahead and no more: the sound is read beside the pictures and keeps
    // only as much lead on the one shown. A stream without a rate queues as many as it may.
    // Pictures that set their own pace need no lead: the one queued and the one the
    // dispatcher decodes behind it ride out an uneven decoder.
    if (host_.picturesAlone())
        return kAlonePictures;
    const double duration = pictureDuration();
    if (!(duration > 0))
        return kPictureHighWater;
    const double wanted = std::ceil(kQueueAheadSeconds / duration - 1e-6);
    if (!(wanted < kPictureHighWater))
        return kPictureHighWater;
    return std::max(kPictureLowWater, static_cast<int>(wanted));
}

int MpVideoRender::enqueuePicture(const AVFrame* frame, double time, int64_t position) {
    if (!host_.procSeekSyncForVideo(time, pictureDuration()))
        return 0;
    double duration = 0.0;
    if (avMediaInputStream* stream = videoStream_.load())
        duration = mpvideo::frameDuration(stream->codecTimeBase);
    videoClock_.store(mpvideo::clockAfterPicture(time, duration, frame->repeat_pict));

    const int highWater = pictureHighWater();
    std::unique_lock<std::mutex> lock(pictureLock_);
    const bool room = pictureCond_.wait_for(
        lock, kQueueWait, [&] { return pictureCount_ < highWater || host_.is_abort_request(); });
    if (host_.is_abort_request())
        return 0;
    if (!room)
        return -1;
    lock.unlock();

    PictureEntry& e = pictures_[pictureWrite_];
    FramePtr ref(av_frame_alloc());
    if (!ref || av_frame_ref(ref.get(), frame) < 0)
        return 0;
    e.frame = std::move(ref);
    e.time = time;
    e.position = position;
    e.skip.store(false);
    pictureWrite_ = (pictureWrite_ + 1) % kPictureSlots;

    lock.lock();
    ++pictureCount_;
    return 1;
}

bool MpVideoRender::enqueueSubtitle(AVSubtitle* subtitle) {
    if (!subtitle)
        return true;
    std::lock_guard<std::mutex> lock(subtitleLock_);
    if (host_.is_abort_request()) {
        // Nobody will show it any more.
        avsubtitle_free(subtitle);
        std::memset(subtitle, 0, sizeof(*subtitle));
        return true;
    }
    if (subtitleCount_ == kSubtitleSlots) {
        // A stalled display must not stall the reading: the oldest one goes.
        freeSubtitle(subtitles_[subtitleRead_]);
        subtitleRead_ = (subtitleRead_ + 1) % kSubtitleSlots;
        --subtitleCount_;
    }
    SubtitleEntry& e = subtitles_[subtitleWrite_];
    freeSubtitle(e);
    e.time = subtitle->pts == AV_NOPTS_VALUE ? mpvideo::kTimeUnset : secondsOf(subtitle->pts);
    e.sequence = subtitleSequence_++;
    e.subtitle = *subtitle;
    e.used = true;
    std::memset(subtitle, 0, sizeof(*subtitle));
    subtitleWrite_ = (subtitleWrite_ + 1) % kSubtitleSlots;
    ++subtitleCount_;
    return true;
}

void MpVideoRender::freeSubtitle(SubtitleEntry& entry) {
    if (entry.used)
        avsubtitle_free(&entry.subtitle);
    std::memset(&entry.subtitle, 0, sizeof(entry.subtitle));
    entry.used = false;
}

void MpVideoRender::flushForSeek() {
    // The picture on screen is from before the seek: nothing may show it again.
    flushGeneration_.fetch_add(1);
    {
        std::unique_lock<std::mutex> lock(pictureLock_);
        for (PictureEntry& e : pictures_)
            e.skip.store(true);
        pictureCond_.notify_all();
        // The refresh takes them out.
        lock.unlock();
        host_.videoQueueChanged();
        lock.lock();
        while (!pictureCond_.wait_for(
            lock, kQueueWait, [&] { return pictureCount_ == 0 || host_.is_abort_request(); })) {
        }
        lastPictureTime_ = mpvideo::kTimeUnset;
        currentPosition_.store(-1);
        lastPictureDuration_.store(0.0);
        frameTimer_.store(now());
        lastDroppedTime_ = mpvideo::kTimeUnset;
    }
    std::lock_guard<std::mutex> lock(editorLock_);
    EditorSlot& slot = slots_[current_];
    if (slot.editor) {
        avEditor_discardAll(slot.editor);
        // De-interlacing keeps a picture back and a watermark overlay what it has not
        // matched yet: none of it may be shown after the seek, so the graphs start afresh.
        avEditor_changeStreamProp(slot.editor, 0, &slot.props);
    }
}

void MpVideoRender::abortWait() {
    {
        std::lock_guard<std::mutex> lock(pictureLock_);
        pictureCond_.notify_all();
    }
    std::lock_guard<std::mutex> lock(widgetLock_);
    clearWidgetsLocked(widgetFormat_.load());
}

// ---- the refresh ----

void MpVideoRender::takeOutFirst() {
    PictureEntry& e = pictures_[pictureRead_];
    e.frame.reset();
    pictureRead_ = (pictureRead_ + 1) % kPictureSlots;
    std::lock_guard<std::mutex> lock(pictureLock_);
    --pictureCount_;
    pictureCond_.notify_all();
}

void MpVideoRender::keepOnScreen(PictureEntry& entry, uint64_t generation) {
    // The ring's slot takes the old picture's buffers, to be released or reused.
    std::swap(onScreen_.frame, entry.frame);
    std::swap(onScreen_.widgetWidth, entry.widgetWidth);
    std::swap(onScreen_.widgetHeight, entry.widgetHeight);
    onScreen_.time = entry.time;
    onScreen_.position = entry.position;
    onScreenGeneration_ = generation;
}

void MpVideoRender::redrawOnScreen() {
    // The same picture again (a snapshot, an edit, a widget's new size): the screen does
    // not move on.
    if (onScreen_.frame)
        displayPicture(onScreen_);
}

void MpVideoRender::refreshTick() {
    if (!videoStream_.load())
        return;
    const uint64_t generation = flushGeneration_.load();
    if (onScreenGeneration_ != generation) {
        onScreen_.frame.reset();
        onScreenGeneration_ = generation;
    }
    for (;;) {
        // Paused: a redraw (a snapshot, an edit) shows the picture on screen again, and
        // the next one waits for a step or the resume. A seek under way goes on.
        const bool still = !host_.procForNextDisplay();
        int queued;
        {
            std::lock_guard<std::mutex> lock(pictureLock_);
            queued = pictureCount_;
            if (queued == 0) {
                // A picture dropped early still moves the position on.
                if (mpvideo::timeIsSet(lastDroppedTime_) &&
                    (!mpvideo::timeIsSet(lastPictureTime_) ||
                     lastDroppedTime_ > lastPictureTime_)) {
                    currentPictureTime_.store(lastDroppedTime_);
                    currentPosition_.store(lastDroppedPosition_);
                    currentDrift_.store(lastDroppedTime_ - now());
                    driftSet_.store(true);
                    lastPictureTime_ = lastDroppedTime_;
                    lastDroppedTime_ = mpvideo::kTimeUnset;
                }
            }
        }
        if (queued == 0) {
            if (still)
                redrawOnScreen();
            // A seek waiting to be taken up reads on from its target: the end it would
            // report is the one before it, and would stop the preview just resumed.
            if (inputEnded_.load() && !endReported_.load() && !host_.needProcSeekRequest()) {
                endReported_.store(true);
                host_.procStreamEOFReached(false);
            }
            return;
        }
        PictureEntry& entry = pictures_[pictureRead_];
        if (entry.skip.load()) {
            takeOutFirst();
            continue;
        }
        if (still && onScreen_.frame) {
            redrawOnScreen();
            return;
        }
        // A step shows the next picture at once and pauses again; so does a paused
        // preview with nothing on screen yet.
        const bool atOnce = still || (host_.is_step() && !host_.is_paused());

        double lastTime;
        {
            std::lock_guard<std::mutex> lock(pictureLock_);
            lastTime = lastPictureTime_;
        }
        if (mpvideo::timeIsSet(lastTime))
            lastPictureDuration_.store(
                mpvideo::nextPictureDuration(entry.time - lastTime, lastPictureDuration_.load()));
        if (!mpvideo::timeIsSet(lastTime) || atOnce)
            // The first picture after a start or a seek sets the pace: however long its
            // decoding took, it is not late.
            frameTimer_.store(now());
        const double delay = atOnce ? 0.0 : host_.compute_target_delay(lastPictureDuration_.load());
        const double wall = now();
        double timer = frameTimer_.load();
        if (!mpvideo::isDue(wall, timer, delay))
            return;
        timer = mpvideo::advanceFrameTimer(timer, delay, wall);
        frameTimer_.store(timer);

        bool hasNext = false;
        double nextTime = 0;
        {
            std::lock_guard<std::mutex> lock(pictureLock_);
            currentPictureTime_.store(entry.time);
            currentPosition_.store(entry.position);
            currentDrift_.store(entry.time - wall);
            driftSet_.store(true);
            lastPictureTime_ = entry.time;
            queued = pictureCount_;
            if (queued > 1) {
                hasNext = true;
                nextTime = pictures_[(pictureRead_ + 1) % kPictureSlots].time;
            }
        }
        // The first picture after a start or a seek is never late: after a seek it is the
        // one at the target, which a stall of the display must not throw away.
        if (!atOnce && hasNext && mpvideo::timeIsSet(lastTime) &&
            mpvideo::dropsLate(queued, frameDropOn(), now(), timer, nextTime - entry.time)) {
            takeOutFirst();
            continue;
        }
        expireSubtitles();
        const bool shown = displayPicture(entry);
        // The first display also sets up the scalers and the converter; the pictures
        // after it count from its end, and so does the clock of the picture shown: left
        // at the start of a slow display, it would run ahead of the sound and hold the
        // next picture back twice as long.
        if (!mpvideo::timeIsSet(lastTime) || atOnce) {
            const double end = now();
            frameTimer_.store(end);
            std::lock_guard<std::mutex> lock(pictureLock_);
            currentDrift_.store(entry.time - end);
        }
        // A picture shown stays the one on screen: a paused redraw shows it, not the
        // next one in the queue.
        if (shown) {
            keepOnScreen(entry, generation);
            host_.pictureShown();
        }
        takeOutFirst();
        if (shown && host_.is_step())
            host_.stream_toggle_pause();
        return;
    }
}

void MpVideoRender::expireSubtitles() {
    if (!subtitleStream_.load())
        return;
    const double shown = currentPictureTime_.load();
    std::lock_guard<std::mutex> lock(subtitleLock_);
    if (subtitleCount_ == 0)
        return;
    SubtitleEntry& first = subtitles_[subtitleRead_];
    const mpvideo::SubtitleTimes firstTimes{first.time, first.subtitle.end_display_time};
    mpvideo::SubtitleTimes secondTimes;
    if (subtitleCount_ > 1) {
        const SubtitleEntry& second = subtitles_[(subtitleRead_ + 1) % kSubtitleSlots];
        secondTimes = {second.time, second.subtitle.end_display_time};
    }
    if (!mpvideo::subtitleExpired(firstTimes, subtitleCount_ > 1 ? &secondTimes : nullptr, shown))
        return;
    freeSubtitle(first);
    subtitleRead_ = (subtitleRead_ + 1) % kSubtitleSlots;
    --subtitleCount_;
}

// ---- display ----

bool MpVideoRender::editedOutputsWanted() const {
    if (snapshotBits_.load() & 2)
        return true;
    if (host_.usingVideoCallback() &&
        static_cast<int64_t>(renderWidth_.load()) * renderHeight_.load() != 0)
        return true;
    std::lock_guard<std::mutex> lock(widgetLock_);
    return !widgets_.empty();
}

void MpVideoRender::outputSnapshot(const AVFrame* frame, int which, double position) {
    ScalerBlock shot(AV_PIX_FMT_BGR24);
    if (shot.scale(frame, frame->width, frame->height))
        host_.outputSnapshot(shot.data()[0], shot.width(), shot.height(), shot.lineSize()[0], which,
                             position);
    snapshotBits_.fetch_and(~which);
}

void MpVideoRender::renderSize(int* width, int* height) const {
    // Only called under the editor lock.
    const EditorSlot& slot = slots_[current_];
    const bool stereo = slot.settings.enable3D != 0;
    const int layout = slot.settings.video3D.outputLayout;
    *width = renderWidth_.load();
    *height = renderHeight_.load();
    // A doubled view beyond what an int holds is no size at all: no render output.
    const auto doubled = [](int* side) {
        if (*side > INT_MAX / 2 || *side < INT_MIN / 2)
            *side = 0;
        else
            *side *= 2;
    };
    if (stereo && layout == STEREO_OUT_SBS_DOUBLE)
        doubled(width);
    if (stereo && layout == STEREO_OUT_TB_DOUBLE)
        doubled(height);
}

bool MpVideoRender::displayPicture(PictureEntry& entry) {
    if (!host_.procSeekDoneForVideo(entry.time))
        return false;
    AVFrame* picture = entry.frame.get();
    if (!picture)
        return false;
    const double position = picture->pts == AV_NOPTS_VALUE ? entry.time : secondsOf(picture->pts);
    host_.forceRefreshDone();
    host_.checkAutoPause(false);

    {
        std::lock_guard<std::mutex> lock(outputLock_);
        const int ow = originalWidth_.load(), oh = originalHeight_.load();
        if (static_cast<int64_t>(ow) * oh != 0 && originalOutput_.scale(picture, ow, oh))
            host_.outputOriginal(originalOutput_.data()[0], ow, oh, originalOutput_.lineSize()[0],
                                 position);
    }
    if (snapshotBits_.load() & 1)
        outputSnapshot(picture, 1, position);
    if (!editedOutputsWanted())
        return true;

    AVEditConf conf{};
    host_.getEditConf(&conf);
    const bool forcedOnly = conf.effectS.forcedOnly == 1;
    FramePtr owned;
    AVFrame* edited = nullptr;
    int renderW = 0, renderH = 0;
    {
        std::lock_guard<std::mutex> lock(editorLock_);
        if (swapPending_) {
            swapPending_ = false;
            current_ = 1 - current_;
            slots_[1 - current_].close();
        }
        edited = applyEditor(picture, &owned);
        if (!edited)
            return true;
        overlaySubtitles(&edited, &owned, entry.time, forcedOnly);
        renderSize(&renderW, &renderH);
    }

    if (snapshotBits_.load() & 2)
        outputSnapshot(edited, 2, position);
    if (host_.usingVideoCallback() && static_cast<int64_t>(renderW) * renderH != 0) {
        std::lock_guard<std::mutex> lock(outputLock_);
        if (renderOutput_.scale(edited, renderW, renderH))
            host_.outputRender(renderOutput_.data()[0], renderW, renderH,
                               renderOutput_.lineSize()[0], position);
    }
    entry.widgetWidth = renderW;
    entry.widgetHeight = renderH;
    deliverToWidgets(entry, edited);
    return true;
}

void MpVideoRender::closeOutputs() {
    std::lock_guard<std::mutex> lock(outputLock_);
    originalOutput_.release();
    renderOutput_.release();
    if (converter_)
        converter_->reset();
}

// ---- widgets ----

bool MpVideoRender::addWidget(IVideoSink* widget) {
    if (!widget)
        return false;
    std::lock_guard<std::mutex> lock(widgetLock_);
    if (std::find(widgets_.begin(), widgets_.end(), widget) != widgets_.end())
        return false;
    widgets_.push_back(widget);
    widget->joinList(sinkLink_);
    return true;
}

bool MpVideoRender::removeWidget(IVideoSink* widget) {
    std::lock_guard<std::mutex> lock(widgetLock_);
    const auto it = std::find(widgets_.begin(), widgets_.end(), widget);
    if (it == widgets_.end())
        return false;
    widget->render(nullptr, -1, 0, 0, 1, 1);
    widget->dropList(sinkLink_.get());
    widgets_.erase(it);
    return true;
}

void MpVideoRender::forgetSink(IVideoSink* sink) {
    std::lock_guard<std::mutex> lock(widgetLock_);
    widgets_.erase(std::remove(widgets_.begin(), widgets_.end(), sink), widgets_.end());
}

void MpVideoRender::clearWidgetsLocked(int format) {
    for (IVideoSink* w : widgets_)
        w->render(nullptr, format, 0, 0, 1, 1);
}

bool MpVideoRender::prepareWidgetFormat(const AVFrame* edited, int width, int height) {
    const AVPixelFormat source = static_cast<AVPixelFormat>(edited->format);
    const TPixelFormatId sourceId = toPixelFormatId(source);
    const TPixelFormatDescriptor* d = pixelFormatDescriptor(sourceId);
    bool packed422 = false, planar = false;
    {
        std::lock_guard<std::mutex> lock(widgetLock_);
        const auto all = [this](bool (IVideoSink::*can)() const) {
            return !widgets_.empty() &&
                   std::all_of(widgets_.begin(), widgets_.end(),
                               [can](const IVideoSink* w) { return (w->*can)(); });
        };
        packed422 = all(&IVideoSink::isExtensionSupportedYUYV422);
        planar = all(&IVideoSink::acceptsPlanarYuv);
    }
    TPixelFormatId target = TPIX_FMT_GRAY8;
    if (planar && isPlanarYuv8(sourceId))
        target = sourceId; // drawn as decoded, converted on the GPU
    else if (d && (d->flags & TPIX_FLAG_ALPHA) && (d->flags & (TPIX_FLAG_YUV | TPIX_FLAG_RGB)))
        target = TPIX_FMT_BGRA;
    else if (d && (d->flags & (TPIX_FLAG_PAL | TPIX_FLAG_RGB | TPIX_FLAG_YUV)))
        target = packed422 ? TPIX_FMT_YUYV422 : TPIX_FMT_BGR24;
    else if (!d) {
        // A format outside the widget's table: go by FFmpeg's own description.
        const AVPixFmtDescriptor* fd = av_pix_fmt_desc_get(source);
        if (fd && (fd->flags & AV_PIX_FMT_FLAG_ALPHA))
            target = TPIX_FMT_BGRA;
        else if (fd && fd->nb_components >= 3)
            target = packed422 ? TPIX_FMT_YUYV422 : TPIX_FMT_BGR24;
    }
    // A render size that differs from the edited one is made real, so the planes always
    // have the size they are labelled with.
    std::string filter = "null";
    if (width != edited->width || height != edited->height) {
        filter = "scale=" + std::to_string(width) + ":" + std::to_string(height);
        // Planar YUV is scaled as it is and only then converted at the shown size: one
        // scaler that also converts takes swscale's slow generic path to packed RGB.
        const AVPixFmtDescriptor* fd = av_pix_fmt_desc_get(source);
        if (fd && !(fd->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) &&
            fd->nb_components >= 3 && (fd->flags & AV_PIX_FMT_FLAG_PLANAR) &&
            toAVPixelFormat(target) != source)
            filter += std::string(",format=") + av_get_pix_fmt_name(source);
    }
    const int avTarget = toAVPixelFormat(target);
    if (widgetFormat_.load() == target &&
        converter_->isSetUp(edited->width, edited->height, source, avTarget, filter.c_str()))
        return true;
    bool changed = false;
    if (!converter_->setUp(edited->width, edited->height, AVRational{1, 1000000},
                           edited->sample_aspect_ratio, source, avTarget, filter.c_str(), &changed))
        return false;
    widgetFormat_.store(target);
    // Plane geometry of the target at the labelled size.
    const TPixelFormatDescriptor* td = pixelFormatDescriptor(target);
    int bits[4] = {0, 0, 0, 0};
    planeCount_ = planeBits(td, bits);
    const int hf = std::max<int>(1, td->horizontalFactor),
              vf = std::max<int>(1, td->verticalFactor);
    const int w = (width + hf - 1) / hf * hf;
    const int h = (height + vf - 1) / vf * vf;
    for (int i = 0; i < 4; ++i)
        planeSizes_[i] = lineSizes_[i] = 0;
    for (int i = 0; i < planeCount_; ++i) {
        int perStep = 1;
        for (int c = 0; c < td->componentCount; ++c)
            if (td->plane[c] == i) {
                perStep = std::max<int>(1, td->perStep[c]);
                break;
            }
        lineSizes_[i] = bits[i] / perStep * w / 8;
        planeSizes_[i] = lineSizes_[i] * h;
        if (i > 0 && hf * vf > 1 && !(td->flags & TPIX_FLAG_PACKED)) {
            planeSizes_[i] /= hf * vf;
            lineSizes_[i] /= hf;
        }
    }
    planeWidth_ = width;
    planeHeight_ = height;
    return true;
}

std::shared_ptr<TPlanarBuffer> MpVideoRender::loadWidgetFrame(PictureEntry& entry, AVFrame* edited,
                                                              int viewWidth, int viewHeight,
                                                              int* planeWidth, int* planeHeight) {
    // A render size the host left out, or gave as no size at all, labels with the frame's
    // own: planes of a negative size cannot be made.
    if (entry.widgetWidth <= 0 || entry.widgetHeight <= 0) {
        entry.widgetWidth = edited->width;
        entry.widgetHeight = edited->height;
    }
    int width = 0, height = 0;
    shownPlaneSize(entry.widgetWidth, entry.widgetHeight, edited->width, edited->height, viewWidth,
                   viewHeight, &width, &height);
    std::lock_guard<std::mutex> lock(outputLock_);
    if (!prepareWidgetFormat(edited, width, height))
        return nullptr;
    *planeWidth = planeWidth_;
    *planeHeight = planeHeight_;
    int rows[4] = {0, 0, 0, 0};
    for (int i = 0; i < planeCount_; ++i)
        rows[i] = lineSizes_[i] ? planeSizes_[i] / lineSizes_[i] : 0;
    std::shared_ptr<TPlanarBuffer> frame;
    try {
        frame = widgetFrames_->take(planeCount_, lineSizes_, rows);
    } catch (...) {
        return nullptr; // no room for this picture; the next one tries again
    }
    frame->setColour(TYuvColour{edited->colorspace, edited->color_range == AVCOL_RANGE_JPEG});
    FramePtr in(av_frame_clone(edited));
    if (!in || !converter_->push(in.get()))
        return nullptr;
    AVFrame* raw = nullptr;
    if (!converter_->pull(&raw))
        return nullptr;
    FramePtr out(raw);
    const AVPixFmtDescriptor* od = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(out->format));
    for (int i = 0; i < planeCount_ && i < AV_NUM_DATA_POINTERS && out->data[i]; ++i) {
        uint8_t* dst = frame->planeData(i);
        if (!dst || out->linesize[i] <= 0)
            continue;
        const int bytes = std::min(frame->lineBytes(i), out->linesize[i]);
        const bool chroma = i == 1 || i == 2;
        const int outRows =
            chroma && od ? AV_CEIL_RSHIFT(out->height, od->log2_chroma_h) : out->height;
        const int planeRows = std::min(frame->rows(i), outRows);
        for (int r = 0; r < planeRows; ++r)
            std::memcpy(dst + static_cast<ptrdiff_t>(r) * frame->lineBytes(i),
                        out->data[i] + static_cast<ptrdiff_t>(r) * out->linesize[i], bytes);
    }
    return frame;
}

bool MpVideoRender::widgetsViewLocked(int* width, int* height) const {
    *width = *height = 0;
    for (const IVideoSink* w : widgets_) {
        int vw = 0, vh = 0;
        if (!w->viewSize(&vw, &vh) || vw <= 0 || vh <= 0) {
            *width = *height = 0;
            return false;
        }
        *width = std::max(*width, vw);
        *height = std::max(*height, vh);
    }
    return true;
}

void MpVideoRender::deliverToWidgets(PictureEntry& entry, AVFrame* edited) {
    // The picture is made as large as the largest view shows it; a widget that does not
    // know its size gets it whole.
    int viewWidth = 0, viewHeight = 0;
    {
        std::lock_guard<std::mutex> lock(widgetLock_);
        if (widgets_.empty())
            return;
        widgetsViewLocked(&viewWidth, &viewHeight);
    }
    int planeWidth = 0, planeHeight = 0;
    std::shared_ptr<const TPlanarBuffer> frame =
        loadWidgetFrame(entry, edited, viewWidth, viewHeight, &planeWidth, &planeHeight);
    if (!frame)
        return;
    std::lock_guard<std::mutex> lock(widgetLock_);
    for (IVideoSink* w : widgets_)
        w->renderShared(frame, widgetFormat_.load(), planeWidth, planeHeight, entry.widgetWidth,
                        entry.widgetHeight, 0, 1);
}
