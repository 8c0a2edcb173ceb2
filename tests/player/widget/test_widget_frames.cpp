// What the video widget does with pictures before any GL is involved: the copy render
// keeps, its reuse of planes, clearing, pictures from other threads, and placing the
// widget in a host widget. No display: these run under the leak checker.

#include "MpVideoWidget.h"
#include "WidgetTestKit.h"
#include "video/TPixelFormat.h"
#include "video/TPlanarBuffer.h"
#include "widget/VideoWidgetHost.h"

#include <gtest/gtest.h>

#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <cstring>
#include <thread>

namespace {

using widgettest::app;
using widgettest::ProbeWidget;
using widgettest::solid;

// Each test builds its widgets only after app() has run here, since a QWidget cannot be
// constructed before the application object exists.
class VideoWidgetFrames : public ::testing::Test {
protected:
    void SetUp() override { app(); }
};

TEST_F(VideoWidgetFrames, RenderKeepsACopyThatLaterChangesOfTheSourceDoNotReach) {
    ProbeWidget w;
    auto picture = solid(16, 8, {1, 2, 3}, 5);
    EXPECT_TRUE(w.render(picture.get(), TPIX_FMT_BGR24, 16, 8, 0, 1));
    const TPlanarBuffer* pending = w.pendingFrame();
    ASSERT_NE(pending, nullptr);
    ASSERT_NE(pending->planeData(0), picture->planeData(0));
    // Equal line sizes let one memcmp over lineBytes * 8 compare the whole plane, including any
    // bytes past the 48 that 16 BGR24 pixels take.
    EXPECT_EQ(pending->lineBytes(0), picture->lineBytes(0));
    EXPECT_EQ(pending->rows(0), 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pending->planeData(0)) % 32, 0u);
    const size_t bytes = static_cast<size_t>(picture->lineBytes(0)) * 8;
    EXPECT_EQ(std::memcmp(pending->planeData(0), picture->planeData(0), bytes), 0);
    // Overwriting the source after render tells a copy from a kept reference: the first byte must
    // still be 1, not 0xee.
    std::memset(picture->planeData(0), 0xee, bytes);
    EXPECT_EQ(pending->planeData(0)[0], 1);
}

TEST_F(VideoWidgetFrames, TheSameGeometryReusesThePlanesAndAnotherRemakesThem) {
    ProbeWidget w;
    auto a = solid(16, 8, {1, 2, 3});
    w.render(a.get(), TPIX_FMT_BGR24, 16, 8, 0, 1);
    const TPlanarBuffer* pending = w.pendingFrame();
    const uint8_t* plane = pending->planeData(0);
    auto b = solid(16, 8, {4, 5, 6});
    w.render(b.get(), TPIX_FMT_BGR24, 16, 8, 0, 1);
    // Same buffer object and same plane address, yet the first byte goes from 1 to 4: the second
    // picture was copied into the memory of the first.
    EXPECT_EQ(w.pendingFrame(), pending);
    EXPECT_EQ(w.pendingFrame()->planeData(0), plane);
    EXPECT_EQ(w.pendingFrame()->planeData(0)[0], 4);

    // 4:2:0 halves chroma both ways, so 16x8 luma comes with two 8x4 planes. Going from packed
    // BGR24 to this layout must rebuild the planes, and the plane count is asserted first because
    // rows(2) is only meaningful with three of them.
    TPlanarBuffer yuv(3);
    yuv.setPlane(0, 16, 8, 32);
    yuv.setPlane(1, 8, 4, 32);
    yuv.setPlane(2, 8, 4, 32);
    w.render(&yuv, TPIX_FMT_YUV420P, 16, 8, 0, 1);
    ASSERT_EQ(w.pendingFrame()->planeCount(), 3);
    EXPECT_EQ(w.pendingFrame()->rows(2), 4);
}

TEST_F(VideoWidgetFrames, RenderWithoutABufferDropsThePendingPicture) {
    ProbeWidget w;
    auto a = solid(16, 8, {1, 2, 3});
    w.render(a.get(), TPIX_FMT_BGR24, 16, 8, 0, 1);
    // A null buffer is a request to clear, so render still reports success.
    EXPECT_TRUE(w.render(nullptr, TPIX_FMT_NONE, 0, 0, 1, 1));
    EXPECT_EQ(w.pendingFrame(), nullptr);
    EXPECT_EQ(w.imageWidth(), 0);
    // Starting from -1 shows that the call writes zeros itself, rather than leaving the arguments
    // untouched when there is no picture.
    double width = -1;
    double height = -1;
    EXPECT_EQ(w.imageAspectRatio(width, height), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST_F(VideoWidgetFrames, PicturesFromManyThreadsLeaveOneWholePicture) {
    ProbeWidget w;
    // Every channel of a picture has the same value, 7 or 9, so one byte that differs from the
    // first gives away a mix of both. Which thread wins does not matter.
    auto a = solid(32, 16, {7, 7, 7});
    auto b = solid(32, 16, {9, 9, 9});
    std::thread one([&] {
        for (int i = 0; i < 200; ++i)
            w.render(a.get(), TPIX_FMT_BGR24, 32, 16, 0, 1);
    });
    std::thread two([&] {
        for (int i = 0; i < 200; ++i)
            w.render(b.get(), TPIX_FMT_BGR24, 32, 16, 0, 1);
    });
    one.join();
    two.join();
    // Events posted to this thread while the writers ran are handled before the pending picture is
    // examined.
    QCoreApplication::processEvents();
    const TPlanarBuffer* pending = w.pendingFrame();
    ASSERT_NE(pending, nullptr);
    const uint8_t first = pending->planeData(0)[0];
    for (int i = 0; i < pending->lineBytes(0) * pending->rows(0); ++i)
        ASSERT_EQ(pending->planeData(0)[i], first) << "a picture mixed from two";
    EXPECT_FALSE(w.isExtensionSupportedYUYV422()) << "no context has been asked yet";
}

TEST_F(VideoWidgetFrames, AttachingFillsTheHostAndDetachingDeletesTheWidget) {
    EXPECT_EQ(attachVideoWidget(nullptr), nullptr);
    EXPECT_FALSE(detachVideoWidget(nullptr));
    QWidget host;
    EXPECT_FALSE(detachVideoWidget(&host)) << "no video widget yet";

    // QPointer turns null when the widget is destroyed, so the check after detaching never touches
    // freed memory.
    QPointer<MpVideoWidget> widget = attachVideoWidget(&host);
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->parentWidget(), &host);
    EXPECT_EQ(widget->objectName(), "Canvas");
    ASSERT_NE(host.layout(), nullptr);
    EXPECT_EQ(host.layout()->count(), 1);
    EXPECT_EQ(host.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(host.layout()->spacing(), 0);

    EXPECT_TRUE(detachVideoWidget(&host));
    EXPECT_EQ(host.layout(), nullptr);
    // The layout is gone as soon as detaching returns, but the widget's deletion is deferred. No
    // event loop runs here, so the deferred delete has to be delivered by hand before the pointer
    // can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
    EXPECT_FALSE(detachVideoWidget(&host));
}
} // namespace
