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

#include <chrono>
#include <condition_variable>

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

TEST(VideoPlayback, APreviewWithSoundShowsItsPicturesInOrderAndStopsAtTheEnd) {
    videoApp();
    ASSERT_TRUE(MpPlayer::init());
    avMediainputfile* input = avMedia_ParseInputFileSimple(mediaPath("h264_aac.mp4").c_str());
    ASSERT_NE(input, nullptr);
    AVPreviewContext ctx = soundAndPictureContext(160, 120);
    MpVideoRender* render = nullptr;
    MpPlayController::Options options = keepingVideoRender(&render);
    MpPlayController* controller = MpPlayCtrlThread::startPreview(input, &ctx, options);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(render, nullptr);
    FakeSink sink;
    render->addWidget(&sink);
    EndWatch watch;
    controller->setEventListener(&watch, true);
    controller->start(false, true);
    {
        std::unique_lock<std::mutex> g(watch.lock);
        EXPECT_TRUE(
            watch.changed.wait_for(g, std::chrono::seconds(60), [&] { return watch.ended; }));
    }
    render->removeWidget(&sink);
    IPlayController* c = controller;
    EXPECT_TRUE(MpPlayCtrlThread::closePreview(&c));
    MpPlayer::uninit();

    std::lock_guard<std::mutex> g(watch.lock);
    EXPECT_GT(watch.renders, 10);
    EXPECT_TRUE(watch.inOrder);
    EXPECT_EQ(watch.lastWidth, 160);
    EXPECT_GT(watch.lastPosition, 2.5);
    EXPECT_GE(sink.calls, watch.renders);
    EXPECT_EQ(sink.seenWidth, 160);
}

} // namespace
