// A preview of a generated clip with sound through the controller, the audio render and
// this render, into a widget stand-in: pictures arrive in order on the way and the
// preview stops by itself at the end.
#include "PreviewKit.h"
#include "TestMedia.h"
#include "VideoTestKit.h"

#include "control/MpPlayController.h"
#include "control/MpPlayCtrlThread.h"

#include "IPlayController.h"
#include "MpPlayer.h"
#include "MpPlayerRecords.h"
#include "avMediaInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace mp::test;

class EndWatch : public IPlayEventListener {
public:
    void onStateChanged(int state) override {
        std::lock_guard<std::mutex> g(lock);
        playing = playing || state == PLAY_STATE_PLAYING;
        ended = ended || (playing && state == PLAY_STATE_STOPPED);
        changed.notify_all();
    }
    void onSnapshot(const unsigned char*, int, int, int, int, double) override {}
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char*, int width, int, int, double position) override {
        std::lock_guard<std::mutex> g(lock);
        ++renders;
        inOrder = inOrder && position >= lastPosition;
        lastPosition = position;
        lastWidth = width;
    }
    void onSeekDone(void*) override {}

    std::mutex lock;
    std::condition_variable changed;
    bool playing = false, ended = false, inOrder = true;
    int renders = 0, lastWidth = 0;
    double lastPosition = -1;
};

// Plays the clip to its end into the sink, the pictures at the given render size; ready
// sees the controller and the video render before the start.
void playToTheEnd(const char* clip, int width, int height, IVideoSink* sink, EndWatch* watch,
                  bool videoCallback,
                  const std::function<void(MpPlayController*, MpVideoRender*)>& ready = {},
                  bool sound = true) {
    videoApp();
    ASSERT_TRUE(MpPlayer::init());
    avMediainputfile* input = avMedia_ParseInputFileSimple(mediaPath(clip).c_str());
    ASSERT_NE(input, nullptr);
    AVPreviewContext ctx = soundAndPictureContext(width, height);
    if (!sound) {
        ctx.flags &= ~kPreviewPlayAudio;
        ctx.audioIndex = -1;
    }
    MpVideoRender* render = nullptr;
    MpPlayController::Options options = keepingVideoRender(&render);
    MpPlayController* controller = MpPlayCtrlThread::startPreview(input, &ctx, options);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(render, nullptr);
    if (ready)
        ready(controller, render);
    render->addWidget(sink);
    controller->setEventListener(watch, videoCallback);
    controller->start(false, true);
    {
        std::unique_lock<std::mutex> g(watch->lock);
        EXPECT_TRUE(
            watch->changed.wait_for(g, std::chrono::seconds(60), [&] { return watch->ended; }));
    }
    render->removeWidget(sink);
    IPlayController* c = controller;
    EXPECT_TRUE(MpPlayCtrlThread::closePreview(&c));
    MpPlayer::uninit();
}

TEST(VideoPlayback, APreviewWithSoundShowsItsPicturesInOrderAndStopsAtTheEnd) {
    FakeSink sink;
    EndWatch watch;
    playToTheEnd("h264_aac.mp4", 160, 120, &sink, &watch, true);

    std::lock_guard<std::mutex> g(watch.lock);
    EXPECT_GT(watch.renders, 10);
    EXPECT_TRUE(watch.inOrder);
    EXPECT_EQ(watch.lastWidth, 160);
    EXPECT_GT(watch.lastPosition, 2.5);
    EXPECT_GE(sink.calls, watch.renders);
    EXPECT_EQ(sink.seenWidth, 160);
}

// Notes, for each picture that reaches it, how many pictures the render queues at most.
class QueueSink : public IVideoSink {
public:
    ~QueueSink() override { leaveList(); }
    bool render(const TPlanarBuffer* buffer, int, int, int, int, int) override {
        MpVideoRender* r = videoRender.load();
        if (!buffer || !r)
            return true;
        std::lock_guard<std::mutex> g(lock);
        mostQueued = std::max(mostQueued, r->queuedPictures());
        water = r->pictureHighWater();
        return true;
    }
    bool isExtensionSupportedYUYV422() const override { return false; }

    std::atomic<MpVideoRender*> videoRender{nullptr};
    std::mutex lock;
    int mostQueued = 0, water = 0;
};

// A preview without sound needs no lead on the picture shown: it queues one picture, each
// a decoded one of the source's size, and still shows every picture of the clip.
TEST(VideoPlayback, APreviewWithoutSoundQueuesOnePictureAndShowsEveryOne) {
    struct Row {
        const char* name;
        bool sound;
        int water;
        int fewestShown; // of the clip's 75
    };
    const Row rows[] = {{"with sound", true, 3, 11}, {"without sound", false, 1, 75}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QueueSink sink;
        EndWatch watch;
        playToTheEnd(
            "h264_aac.mp4", 160, 120, &sink, &watch, true,
            [&](MpPlayController*, MpVideoRender* r) { sink.videoRender = r; }, row.sound);
        std::lock_guard<std::mutex> g(watch.lock);
        EXPECT_GE(watch.renders, row.fewestShown);
        EXPECT_TRUE(watch.inOrder);
        std::lock_guard<std::mutex> s(sink.lock);
        EXPECT_EQ(sink.water, row.water);
        EXPECT_LE(sink.mostQueued, row.water);
    }
}

// Notes, for each picture that reaches it, how far the audio clock is from the picture's
// time at that moment.
class OffsetSink : public IVideoSink {
public:
    ~OffsetSink() override { leaveList(); }
    bool render(const TPlanarBuffer* buffer, int, int, int, int, int) override {
        MpPlayController* c = controller.load();
        MpVideoRender* r = videoRender.load();
        if (!buffer || !c || !r)
            return true;
        const double time = r->currentPictureTime();
        const double gap = std::fabs(c->get_audio_clock() - time);
        std::lock_guard<std::mutex> g(lock);
        if (time >= 0.5 && time <= 10.5)
            gaps.push_back(gap);
        return true;
    }
    bool isExtensionSupportedYUYV422() const override { return false; }

    std::atomic<MpPlayController*> controller{nullptr};
    std::atomic<MpVideoRender*> videoRender{nullptr};
    std::mutex lock;
    std::vector<double> gaps;
};

TEST(VideoPlayback, PicturesReachTheWidgetsWithinAFrameOfTheAudioClock) {
    OffsetSink sink;
    EndWatch watch;
    playToTheEnd("av_12s.mp4", 320, 240, &sink, &watch, false,
                 [&](MpPlayController* controller, MpVideoRender* render) {
                     sink.controller = controller;
                     sink.videoRender = render;
                 });

    std::lock_guard<std::mutex> g(sink.lock);
    std::vector<double> gaps = sink.gaps;
    ASSERT_GT(gaps.size(), 200u) << "about 25 pictures a second over ten seconds";
    std::sort(gaps.begin(), gaps.end());
    // The controller lets the pictures trail the sound by up to a frame (40 ms) before it
    // catches up, and SDL's dummy driver takes the sound a little fast, so the trail walks
    // up to that frame; a picture reaches the widgets a display (a few ms) after it was
    // due. A loaded machine may miss a tick now and then, hence the 95th percentile.
    EXPECT_LT(gaps[gaps.size() * 95 / 100], 0.050);
    EXPECT_LT(gaps[gaps.size() / 2], 0.040);
}

// The positions of the pictures rendered for the host and the seeks answered.
class PictureWatch : public IPlayEventListener {
public:
    void onStateChanged(int) override {}
    void onSnapshot(const unsigned char*, int, int, int, int, double) override {}
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char*, int, int, int, double position) override {
        std::lock_guard<std::mutex> g(lock);
        positions.push_back(position);
        changed.notify_all();
    }
    void onSeekDone(void* userData) override {
        std::lock_guard<std::mutex> g(lock);
        answered.push_back(userData);
        changed.notify_all();
    }
    bool waitFor(const std::function<bool()>& condition) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::seconds(20), condition);
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<double> positions;
    std::vector<void*> answered;
};

// Notes how many pictures the render held when the first one reached the widget.
class FirstPictureSink : public FakeSink {
public:
    bool renderShared(const std::shared_ptr<const TPlanarBuffer>& buffer, int format,
                      int planeWidth, int planeHeight, int width, int height, int aspectNum,
                      int aspectDen) override {
        if (buffer && render && queuedAtFirst.load() < 0)
            queuedAtFirst = render.load()->queuedPictures();
        return FakeSink::renderShared(buffer, format, planeWidth, planeHeight, width, height,
                                      aspectNum, aspectDen);
    }
    std::atomic<MpVideoRender*> render{nullptr};
    std::atomic<int> queuedAtFirst{-1};
};

// The pictures after the first are decoded only once it was shown: decoding them beside
// its conversion took the processor from it and brought it later.
TEST(VideoPlayback, NoPictureIsDecodedAfterTheFirstUntilItWasShown) {
    struct Row {
        const char* name;
        int flags;
    };
    const Row rows[] = {
        {"with sound", kPreviewPlayVideo | kPreviewPlayAudio},
        {"video only", kPreviewPlayVideo},
    };
    videoApp();
    ASSERT_TRUE(MpPlayer::init());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        avMediainputfile* input = avMedia_ParseInputFileSimple(mediaPath("h264_aac.mp4").c_str());
        ASSERT_NE(input, nullptr);
        AVPreviewContext ctx = soundAndPictureContext(160, 120);
        ctx.flags = row.flags;
        MpVideoRender* render = nullptr;
        MpPlayController* controller =
            MpPlayCtrlThread::startPreview(input, &ctx, keepingVideoRender(&render));
        ASSERT_NE(controller, nullptr);
        FirstPictureSink sink;
        sink.render = render;
        render->addWidget(&sink);
        controller->start(false, true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (sink.queuedAtFirst.load() < 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(sink.queuedAtFirst.load(), 1) << "only the picture on its way to the screen";
        render->removeWidget(&sink);
        IPlayController* c = controller;
        EXPECT_TRUE(MpPlayCtrlThread::closePreview(&c));
    }
    MpPlayer::uninit();
}

// With the refresher stepping once an hour, only a picture itself can bring the tick that
// shows it: the first one of a start and the one at a paused seek's target reach the host
// and the widget through the library's render all the same, and the close does not wait
// for the step.
TEST(VideoPlayback, TheFirstPicturesOfAStartAndOfAPausedSeekAreShownWithoutTheRefreshersStep) {
    videoApp();
    ASSERT_TRUE(MpPlayer::init());
    avMediainputfile* input = avMedia_ParseInputFileSimple(mediaPath("h264_aac.mp4").c_str());
    ASSERT_NE(input, nullptr);
    AVPreviewContext ctx = soundAndPictureContext(160, 120);
    MpVideoRender* render = nullptr;
    MpPlayController::Options options = keepingVideoRender(&render);
    options.refreshStep = std::chrono::hours(1);
    MpPlayController* controller = MpPlayCtrlThread::startPreview(input, &ctx, options);
    ASSERT_NE(controller, nullptr);
    FakeSink sink;
    PictureWatch watch;
    render->addWidget(&sink);
    controller->setEventListener(&watch, true);
    controller->start(false, true);
    EXPECT_TRUE(watch.waitFor([&] { return !watch.positions.empty(); }));
    controller->pause(true, true);
    int tag = 0;
    controller->seek(2.0, &tag, 0);
    EXPECT_TRUE(watch.waitFor([&] {
        return !watch.answered.empty() && watch.positions.back() >= 1.9 &&
               watch.positions.back() < 2.2;
    }));
    {
        std::lock_guard<std::mutex> g(sink.lock);
        EXPECT_EQ(sink.seenWidth, 160);
    }
    render->removeWidget(&sink);
    IPlayController* c = controller;
    EXPECT_TRUE(MpPlayCtrlThread::closePreview(&c));
    MpPlayer::uninit();
}

} // namespace
