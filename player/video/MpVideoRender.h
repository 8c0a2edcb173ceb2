#pragma once

// The video render of a preview: a ring of decoded pictures that the dispatcher fills and
// the control thread's refresh empties when each picture is due, the video clock, a ring
// of subtitles, the video editor in two slots, and the outputs of a displayed picture
// (listener frames, snapshots, preview widgets).

#include "IVideoSink.h"
#include "control/PlayHandles.h"
#include "control/PlayInterfaces.h"
#include "video/ScalerBlock.h"
#include "video/TPlanarBuffer.h"
#include "video/VideoTiming.h"

#include "EditConf.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

struct avMediainputfile;
class TFrameConverter;

// One video editor with what it was built from.
struct EditorSlot {
    void* editor = nullptr;
    AVEditConf settings{};
    SRC_ST_PROP props{};
    avMediainputfile* watermarkInput = nullptr;
    avMediaInputStream* watermarkStream = nullptr;

    void reset();
    // Discards and closes the editor and closes the watermark input; the settings and the
    // stream properties stay.
    void close();
};

class MpVideoRender : public QObject, public IVideoOutput, private IVideoSinkList {
    Q_OBJECT
public:
    static constexpr int kPictureSlots = 10;
    // The most pictures queued, and the fewest the queue takes before the dispatcher waits.
    static constexpr int kPictureHighWater = 8;
    static constexpr int kPictureLowWater = 3;
    // What a preview queues whose pictures alone set the pace.
    static constexpr int kAlonePictures = 1;
    // How far the queued pictures reach past the one shown.
    static constexpr double kQueueAheadSeconds = 0.1;
    static constexpr int kSubtitleSlots = 40;

    using WallClock = std::function<double()>;

    MpVideoRender(IRenderHost& host, QObject* parent = nullptr);
    ~MpVideoRender() override;

    // Seconds on the preview's wall clock (the host's, unless a test puts its own).
    void setWallClock(WallClock clock);
    // How long the editor waits for the watermark input per picture before it skips the
    // picture's edited outputs.
    void setWatermarkPatienceMs(int ms) { watermarkPatienceMs_ = ms; }

    bool openStreams(avMediaInputStream* video, avMediaInputStream* subtitle) override;
    bool onVideoFrame(const AVFrame* frame) override;
    bool enqueueSubtitle(AVSubtitle* subtitle) override;
    void flushForSeek() override;
    void refreshTick() override;
    double videoClock() const override;
    double storedClock() const override { return videoClock_.load(); }
    void togglePauseClock() override;
    double pictureSeconds() const override { return pictureDuration(); }

    bool rebuildEditor(const AVEditConf& settings) override;
    void releaseEditors() override;

    void setOriginalViewSize(int width, int height) override;
    void setRenderViewSize(int width, int height) override;
    void setSnapshotBits(int bits) override { snapshotBits_.store(bits); }
    void setInputEnded(bool ended) override { inputEnded_.store(ended); }
    void clearEndMarks() override;

    bool addWidget(IVideoSink* widget) override;
    bool removeWidget(IVideoSink* widget) override;
    void abortWait() override;
    void closeOutputs() override;

    // How many pictures the queue takes before the dispatcher waits for room.
    int pictureHighWater() const;

    // What the tests look at.
    int queuedPictures() const;
    int queuedSubtitles() const;
    int widgetFormat() const { return widgetFormat_.load(); }
    double currentPictureTime() const { return currentPictureTime_.load(); }
    int64_t currentPosition() const { return currentPosition_.load(); }
    double frameTimer() const { return frameTimer_.load(); }
    double lastPictureDuration() const { return lastPictureDuration_.load(); }
    bool hasCurrentEditor() const;
    // The filter text the last rebuild used.
    std::string lastFilterText() const;
    std::string lastWatermarkDescription() const;

    // The editing part of a display, on the control thread under the editor lock.
    AVFrame* applyEditor(AVFrame* picture, FramePtr* owned);
    void overlaySubtitles(AVFrame** edited, FramePtr* owned, double pictureTime, bool forcedOnly);

private:
    struct PictureEntry {
        double time = 0;
        int64_t position = -1;
        std::atomic<bool> skip{false};
        FramePtr frame;
        // The size the widgets are told the picture has (the render size, or the edited
        // picture's own).
        int widgetWidth = 0;
        int widgetHeight = 0;
    };
    struct SubtitleEntry {
        double time = mpvideo::kTimeUnset;
        AVSubtitle subtitle{};
        int64_t sequence = 0;
        bool used = false;
    };

    double now() const;
    bool frameDropOn() const;
    bool earlyDropApplies() const;
    bool checkEarlyDrop(double time, int64_t position);
    int enqueuePicture(const AVFrame* frame, double time, int64_t position);
    // Seconds one picture lasts by the stream's frame rate; 0 when unknown.
    double pictureDuration() const;
    void takeOutFirst();
    // Moves a picture just shown out of its slot into the one on screen.
    void keepOnScreen(PictureEntry& entry, uint64_t generation);
    // Paused: shows the picture on screen again.
    void redrawOnScreen();
    // false when a seek holds the picture back.
    bool displayPicture(PictureEntry& entry);
    void expireSubtitles();
    void freeSubtitle(SubtitleEntry& entry);
    void outputSnapshot(const AVFrame* frame, int which, double position);
    void renderSize(int* width, int* height) const;
    bool editedOutputsWanted() const;
    void deliverToWidgets(PictureEntry& entry, AVFrame* edited);
    bool prepareWidgetFormat(const AVFrame* edited, int width, int height);
    std::shared_ptr<TPlanarBuffer> loadWidgetFrame(PictureEntry& entry, AVFrame* edited,
                                                   int viewWidth, int viewHeight, int* planeWidth,
                                                   int* planeHeight);
    void clearWidgetsLocked(int format);
    // The largest view among the listed widgets; false (0 x 0) when one does not know its
    // own. Under the widget lock.
    bool widgetsViewLocked(int* width, int* height) const;
    void forgetSink(IVideoSink* sink) override;
    bool placeSubtitle(const AVFrame* edited, int layout, bool canvasChanged);
    bool drawCanvas(const AVSubtitle& subtitle, int64_t sequence);
    bool feedWatermark(EditorSlot& slot);

    IRenderHost& host_;
    WallClock clock_;

    std::atomic<avMediaInputStream*> videoStream_{nullptr};
    std::atomic<avMediaInputStream*> subtitleStream_{nullptr};
    std::atomic<bool> inputEnded_{false};
    std::atomic<bool> endReported_{false};

    // Picture ring: the count, the waits and the clock fields both sides touch are under
    // pictureLock_; the write index is the dispatcher's, the read index the control
    // thread's.
    mutable std::mutex pictureLock_;
    std::condition_variable pictureCond_;
    PictureEntry pictures_[kPictureSlots];
    int pictureCount_ = 0;
    int pictureRead_ = 0;
    int pictureWrite_ = 0;
    double lastPictureTime_ = mpvideo::kTimeUnset;
    // The picture on screen, control thread only; a seek's flush makes it stale by moving
    // the generation on.
    PictureEntry onScreen_;
    uint64_t onScreenGeneration_ = 0;
    std::atomic<uint64_t> flushGeneration_{0};
    double lastDroppedTime_ = mpvideo::kTimeUnset;
    int64_t lastDroppedPosition_ = -1;
    std::atomic<double> lastPictureDuration_{0.0};
    std::atomic<double> frameTimer_{0.0};
    std::atomic<double> videoClock_{0.0};
    std::atomic<double> currentPictureTime_{0.0};
    std::atomic<double> currentDrift_{0.0};
    // The drift counts from a shown picture only once there is one.
    std::atomic<bool> driftSet_{false};
    std::atomic<int64_t> currentPosition_{-1};

    // Subtitle ring, all under subtitleLock_.
    mutable std::mutex subtitleLock_;
    SubtitleEntry subtitles_[kSubtitleSlots];
    int subtitleCount_ = 0;
    int subtitleRead_ = 0;
    int subtitleWrite_ = 0;
    int64_t subtitleSequence_ = 1;

    // Editors.
    mutable std::mutex editorLock_;
    std::mutex rebuildLock_; // one rebuild at a time, whichever thread asks
    EditorSlot slots_[2];
    int current_ = 0;
    bool swapPending_ = false;
    std::string lastFilterText_;
    std::string lastWatermarkDescription_;
    int watermarkPatienceMs_ = 200;

    // Subtitle canvas and the scaled overlay, control thread under the editor lock.
    uint8_t* canvas_[4] = {nullptr, nullptr, nullptr, nullptr};
    int canvasLineSize_[4] = {0, 0, 0, 0};
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    int64_t canvasSequence_ = 0;
    ScalerBlock overlayScaler_{AV_PIX_FMT_YUVA420P};
    struct Placement {
        bool valid = false;
        int pictureWidth = 0, pictureHeight = 0, bottomPad = 0;
        int x = 0, y = 0, width = 0, height = 0;
    } placement_;

    // Outputs, control thread; closeOutputs takes the same lock.
    std::mutex outputLock_;
    ScalerBlock originalOutput_{AV_PIX_FMT_BGR24};
    ScalerBlock renderOutput_{AV_PIX_FMT_BGR24};
    std::unique_ptr<TFrameConverter> converter_;
    std::atomic<int> widgetFormat_{-1};
    int planeCount_ = 0;
    int planeSizes_[4] = {0, 0, 0, 0};
    int lineSizes_[4] = {0, 0, 0, 0};
    int planeWidth_ = 0;
    int planeHeight_ = 0;
    // Widget pictures at the size they are shown, handed to the widgets by reference:
    // one being filled, one a widget holds, and one on its way.
    std::shared_ptr<TPlanarBufferPool> widgetFrames_ = TPlanarBufferPool::create(2);

    std::atomic<int> originalWidth_{0};
    std::atomic<int> originalHeight_{0};
    std::atomic<int> renderWidth_{0};
    std::atomic<int> renderHeight_{0};
    std::atomic<int> snapshotBits_{0};

    mutable std::mutex widgetLock_;
    std::vector<IVideoSink*> widgets_;
    std::shared_ptr<VideoSinkLink> sinkLink_;
};
