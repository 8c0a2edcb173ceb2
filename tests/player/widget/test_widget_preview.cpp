// A host's whole order with a real window: init, a player, a video widget in a host
// widget, a preview of a generated clip, close, take the widget out, uninit.

#include "IPlayController.h"
#include "MpPlayer.h"
#include "MpVideoWidget.h"
#include "TestMedia.h"
#include "WidgetTestKit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <cstring>
#include <functional>

namespace {

::testing::Environment* const kEnd =
    ::testing::AddGlobalTestEnvironment(new widgettest::EndBeforeLeakCheck);

using widgettest::app;
using widgettest::waitFor;

// Every callback is empty: the test judges the preview by the widget's pixels and only needs a
// listener to register.
class Listener : public IPlayEventListener {
public:
    void onStateChanged(int) override {}
    void onSnapshot(const unsigned char*, int, int, int, int, double) override {}
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char*, int, int, int, double) override {}
    void onSeekDone(void*) override {}
};

AVPreviewContext videoAndAudio() {
    AVPreviewContext c;
    // Zeroing comes first because the assignments below set only some of the fields; those left
    // out, such as the render view size, stay 0.
    std::memset(&c, 0, sizeof c);
    c.flags = kPreviewPlayVideo | kPreviewPlayAudio;
    c.videoIndex = c.audioIndex = c.subtitleIndex = kPreviewFirstStream;
    c.effectA.volume = 256;
    return c;
}

TEST(WidgetPreview, AClipPlayedIntoAWidgetChangesItsPixelsWithTheFrames) {
    app();
    ASSERT_TRUE(MpPlayer::init());
    {
        // The inner scope destroys the player and the host before MpPlayer::uninit() runs.
        MpPlayer player(nullptr);
        QWidget host;
        host.resize(320, 240);
        QPointer<MpVideoWidget> widget = player.createVideoWidget(&host);
        ASSERT_TRUE(widget);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

        AVPreviewContext ctx = videoAndAudio();
        const QString clip = QString::fromStdString(mp::test::mediaPath("h264_aac.mp4"));
        IPlayController* c = player.playFnInput("player -i " + clip, &ctx);
        ASSERT_NE(c, nullptr);
        Listener listener;
        c->setEventListener(&listener, false);
        EXPECT_TRUE(c->addPreviewWidget(widget));
        EXPECT_TRUE(c->start(false, true));

        // The width turns 320 once a picture has arrived. Without this wait the baseline grab
        // could be the empty canvas, and the first picture alone would then count as a change.
        ASSERT_TRUE(waitFor([&] { return widget->imageWidth() == 320; }));
        const QImage first = widget->grabFramebuffer();
        // The test pattern moves, so a later picture differs from the first one.
        EXPECT_TRUE(waitFor([&] { return widget->grabFramebuffer() != first; }));
        EXPECT_NE(first.pixel(160, 120), qRgb(0, 0, 0)) << "a picture, not the black canvas";

        // The player is closed while the widget still exists, and only then is the widget taken
        // out of its host.
        EXPECT_TRUE(player.closePlayer(&c));
        EXPECT_TRUE(player.destroyVideoWidget(&host));
        // destroyVideoWidget leaves the deletion to a posted event, which is delivered here so
        // that the QPointer can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(widget.isNull());
    }
    MpPlayer::uninit();
}

TEST(WidgetPreview, AWidgetDeletedDuringAPreviewGetsNoMorePictures) {
    app();
    ASSERT_TRUE(MpPlayer::init());
    {
        MpPlayer player(nullptr);
        // A plain pointer without a parent, because the test itself deletes the widget in the
        // middle of the preview.
        auto* widget = new MpVideoWidget;
        widget->resize(160, 120);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        AVPreviewContext ctx = videoAndAudio();
        const QString clip = QString::fromStdString(mp::test::mediaPath("h264_aac.mp4"));
        IPlayController* c = player.playFnInput("player -i " + clip, &ctx);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->addPreviewWidget(widget));
        EXPECT_TRUE(c->start(false, true));
        // The picture is 320 wide although the widget is 160, so this waits for the decoded
        // picture and not for the widget's own size. It also makes sure that pictures are already
        // flowing when the widget is deleted.
        ASSERT_TRUE(waitFor([&] { return widget->imageWidth() == 320; }));
        delete widget;
        // Pictures go on for a while; none may reach the deleted widget (ASan watches).
        const double at = c->getProgress();
        // Progress has to pass its value at the deletion by more than 0.3, for example from 0.5 to
        // beyond 0.8. This shows that playback really went on without the widget, so the test
        // cannot pass merely because the preview stopped.
        EXPECT_TRUE(waitFor([&] { return c->getProgress() > at + 0.3; }));
        EXPECT_TRUE(player.closePlayer(&c));
    }
    MpPlayer::uninit();
}

} // namespace
