/*
 * Drives the video widget in real windows and judges it mainly by pixels sampled from
 * grabFramebuffer. A test shows a widget, hands it a picture, runs the event loop until imageWidth
 * reports the expected display width, and only then samples. The canvas choice is state shared
 * between tests: it is set before the widget is created and put back after each test. Upload tests
 * run twice, once with the default canvas and once with the tiled one forced.
 */
#include "MpVideoWidget.h"
#include "WidgetTestKit.h"
#include "video/TPixelFormat.h"
#include "video/TPlanarBuffer.h"
#include "widget/MpVideoCanvas.h"
#include "widget/VideoWidgetHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

::testing::Environment* const kEnd =
    ::testing::AddGlobalTestEnvironment(new widgettest::EndBeforeLeakCheck);

using widgettest::app;
using widgettest::ProbeWidget;
using widgettest::solid;
using widgettest::waitFor;

struct Rgb {
    int r, g, b;
};

Rgb at(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return Rgb{qRed(p), qGreen(p), qBlue(p)};
}

// The tolerance is per channel and absorbs rounding in the GL pipeline; bars and cleared areas are
// checked with 0, as no picture data is involved there.
void expectNear(const Rgb& got, const Rgb& want, int tolerance, const char* where) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

const Rgb kBlack{0, 0, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kGrey{179, 179, 179};
const Rgb kWhite{255, 255, 255};

class VideoWidget : public ::testing::Test {
protected:
    // Qt needs the application object before the first QWidget is constructed.
    void SetUp() override { app(); }
    // Without this, a canvas forced by one test would carry over into the next.
    void TearDown() override { setCanvasChoice(TCanvasChoice()); }

    // A shown top-level widget of the given size with its canvas in place.
    std::unique_ptr<ProbeWidget> shown(int width, int height) {
        auto w = std::make_unique<ProbeWidget>();
        w->resize(width, height);
        w->show();
        // These are EXPECTs because the ASSERT macros contain a plain return, which does not
        // compile in a function that returns a value. On failure the caller still receives the
        // widget.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        EXPECT_TRUE(waitFor([&] { return w->isValid(); }));
        return w;
    }

    // Renders and waits until the canvas holds a picture of the expected display width.
    static void renderAndWait(MpVideoWidget& w, const TPlanarBuffer* b, int format, int width,
                              int height, int displayWidth) {
        // The aspect 0 / 1 means no correction, so the display width equals the width passed in.
        // The wait looks at the width alone, so it tells nothing if the widget already holds a
        // picture that wide.
        w.render(b, format, width, height, 0, 1);
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(waitFor([&] { return w.imageWidth() == displayWidth; }));
    }
};

TEST_F(VideoWidget, ABgr24PictureIsCentredBetweenBlackBars) {
    auto w = shown(400, 200);
    auto blue = solid(100, 100, {255, 0, 0}); // B, G, R
    renderAndWait(*w, blue.get(), TPIX_FMT_BGR24, 100, 100, 100);
    const QImage image = w->grabFramebuffer();
    ASSERT_EQ(image.width(), 400);
    // The square picture grows to 200 x 200 and covers columns 100 to 299. The samples at 102 and
    // 297 lie just inside that range, and the one at 97 just outside.
    expectNear(at(image, 200, 100), kBlue, 2, "centre");
    expectNear(at(image, 102, 10), kBlue, 2, "just inside the left edge");
    expectNear(at(image, 297, 190), kBlue, 2, "just inside the right edge");
    expectNear(at(image, 50, 100), kBlack, 0, "left bar");
    expectNear(at(image, 97, 100), kBlack, 0, "left bar at the edge");
    expectNear(at(image, 350, 100), kBlack, 0, "right bar");
    EXPECT_EQ(w->imageWidth(), 100);
    EXPECT_EQ(w->imageHeight(), 100);
}

TEST_F(VideoWidget, ATransparentBgraPictureShowsTheCheckerboard) {
    auto w = shown(96, 96);
    // Red with alpha 0: if alpha were ignored, the samples would be red instead of the
    // checkerboard colours.
    auto clear = solid(96, 96, {0, 0, 255, 0});
    renderAndWait(*w, clear.get(), TPIX_FMT_BGRA, 96, 96, 96);
    const QImage image = w->grabFramebuffer();
    // The squares are 24 pixels wide, so 5 falls in the first and 24 + 5 = 29 in the second, clear
    // of the edges.
    expectNear(at(image, 5, 5), kGrey, 2, "top-left square");
    expectNear(at(image, 24 + 5, 5), kWhite, 2, "second square of the first row");
    expectNear(at(image, 5, 24 + 5), kWhite, 2, "first square of the second row");
    expectNear(at(image, 24 + 5, 24 + 5), kGrey, 2, "second square of the second row");
}

TEST_F(VideoWidget, AGray8PictureShowsGrey) {
    auto w = shown(64, 64);
    auto grey = solid(64, 64, {128});
    renderAndWait(*w, grey.get(), TPIX_FMT_GRAY8, 64, 64, 64);
    expectNear(at(w->grabFramebuffer(), 32, 32), Rgb{128, 128, 128}, 2, "centre");
}

TEST_F(VideoWidget, RenderCopiesThePictureAndReusesPlanesOfTheSameGeometry) {
    auto w = shown(64, 64);
    auto picture = solid(64, 64, {255, 0, 0});
    renderAndWait(*w, picture.get(), TPIX_FMT_BGR24, 64, 64, 64);
    const TPlanarBuffer* pending = w->pendingFrame();
    ASSERT_NE(pending, nullptr);
    const uint8_t* plane = pending->planeData(0);
    EXPECT_NE(plane, picture->planeData(0));

    // Changing the source afterwards changes nothing on screen.
    std::memset(picture->planeData(0), 0, 64 * 3 * 64);
    // Forces a repaint, so a widget still reading the caller's memory would now turn black.
    w->update();
    expectNear(at(w->grabFramebuffer(), 32, 32), kBlue, 2, "after the source changed");

    // The same geometry again must keep both the buffer object and its plane address, which shows
    // that no new memory was allocated for the second picture.
    w->render(picture.get(), TPIX_FMT_BGR24, 64, 64, 0, 1);
    EXPECT_EQ(w->pendingFrame(), pending);
    EXPECT_EQ(w->pendingFrame()->planeData(0), plane);
}

TEST_F(VideoWidget, RenderWithoutABufferClearsToBlack) {
    auto w = shown(64, 64);
    auto picture = solid(64, 64, {255, 255, 255});
    renderAndWait(*w, picture.get(), TPIX_FMT_BGR24, 64, 64, 64);
    // The size is still 64 x 64, so it is the null buffer alone that clears the picture.
    w->render(nullptr, TPIX_FMT_BGR24, 64, 64, 1, 1);
    ASSERT_TRUE(waitFor([&] { return w->imageWidth() == 0; }));
    EXPECT_EQ(w->pendingFrame(), nullptr);
    expectNear(at(w->grabFramebuffer(), 32, 32), kBlack, 0, "centre");
}

TEST_F(VideoWidget, APictureRenderedBeforeTheWidgetIsShownIsDrawnOnceItIs) {
    ProbeWidget w;
    auto blue = solid(32, 32, {255, 0, 0});
    // Rendering before there is a canvas must succeed and keep the picture; the image width stays
    // 0 until a canvas takes it over.
    EXPECT_TRUE(w.render(blue.get(), TPIX_FMT_BGR24, 32, 32, 0, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.imageWidth(), 0);
    w.resize(32, 32);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(waitFor([&] { return w.imageWidth() == 32; }));
    expectNear(at(w.grabFramebuffer(), 16, 16), kBlue, 2, "centre");
}

TEST_F(VideoWidget, PicturesFromAnotherThreadArriveOnTheGuiThread) {
    auto w = shown(64, 64);
    auto blue = solid(64, 64, {255, 0, 0});
    std::thread producer([&] {
        for (int i = 0; i < 50; ++i)
            w->render(blue.get(), TPIX_FMT_BGR24, 64, 64, 0, 1);
    });
    // Joining blocks the GUI thread before it has run any events. A render that waited for the GUI
    // thread would therefore hang here. The buffer is captured by reference and outlives the
    // producer.
    producer.join();
    ASSERT_TRUE(waitFor([&] { return w->imageWidth() == 64; }));
    expectNear(at(w->grabFramebuffer(), 32, 32), kBlue, 2, "centre");
}

// The upload rules hold for both canvases (the tiled one forced, with small tiles).
class EachCanvas : public VideoWidget, public ::testing::WithParamInterface<bool> {
protected:
    // The base must run first, as it creates the application. The choice is made here because the
    // test bodies create their widgets later.
    void SetUp() override {
        VideoWidget::SetUp();
        if (GetParam())
            setCanvasChoice(TCanvasChoice{true, 64});
    }
};

TEST_P(EachCanvas, APictureLabelledLargerThanItsBufferUploadsOnlyWhatIsThere) {
    auto w = shown(64, 64);
    // 64 x 64 claimed, 32 x 16 held: the upload must stay inside the plane (ASan).
    auto small = solid(32, 16, {255, 0, 0});
    // The display width follows the label, 64, and not the 32 columns held.
    renderAndWait(*w, small.get(), TPIX_FMT_BGR24, 64, 64, 64);
    // The sample lies within the 32 x 16 pixels that exist; what shows elsewhere is left open.
    expectNear(at(w->grabFramebuffer(), 4, 4), kBlue, 2, "held part");
}

TEST_P(EachCanvas, PaddedLinesAreReadAtTheirLineBytes) {
    // 90 columns exceed the 64 of the forced tiles, so the tiled run needs more than one across.
    const int width = 90;
    const int height = 60;
    auto w = shown(width, height);
    // Left half blue, right half red, each row followed by 18 bytes of padding: a canvas
    // that read rows at the picture width would slant the border.
    auto b = solid(width, height, {255, 0, 0}, 18);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x) {
            // A line is 90 * 3 + 18 = 288 bytes. Stepping by 270 instead would shift each further
            // row by 18 bytes, or 6 pixels.
            uint8_t* p = b->planeData(0) + y * b->lineBytes(0) + x * 3;
            p[0] = 0;
            p[2] = 255;
        }
    renderAndWait(*w, b.get(), TPIX_FMT_BGR24, width, height, width);
    const QImage image = w->grabFramebuffer();
    // At row 2 such a shift is already 12 pixels, more than the 4 pixel margin around the border.
    for (int y : {2, height / 2, height - 3}) {
        expectNear(at(image, width / 2 - 4, y), kBlue, 2, "left of the border");
        expectNear(at(image, width / 2 + 4, y), Rgb{255, 0, 0}, 2, "right of the border");
    }
}

TEST_P(EachCanvas, ASharedPictureWithSmallerPlanesFillsTheDisplaySizeOfItsLabel) {
    auto w = shown(200, 100);
    // Planes of 50 x 25, left half blue and right half red, standing for 400 x 200.
    std::shared_ptr<TPlanarBuffer> b = solid(50, 25, {255, 0, 0});
    for (int y = 0; y < 25; ++y)
        for (int x = 25; x < 50; ++x) {
            uint8_t* p = b->planeData(0) + y * b->lineBytes(0) + x * 3;
            p[0] = 0;
            p[2] = 255;
        }
    // The first pair of sizes describes the planes and the second the display size, which alone
    // decides imageWidth and imageHeight.
    w->renderShared(b, TPIX_FMT_BGR24, 50, 25, 400, 200, 0, 1);
    ASSERT_TRUE(waitFor([&] { return w->imageWidth() == 400; }));
    EXPECT_EQ(w->imageHeight(), 200);
    EXPECT_EQ(w->pendingFrame(), b.get()) << "kept, not copied";
    const QImage image = w->grabFramebuffer();
    // Each plane pixel covers 4 widget pixels, so the border at 100 is blurred by filtering over a
    // few columns. Samples at 90 and 110 keep clear of that.
    expectNear(at(image, 10, 50), kBlue, 2, "left edge");
    expectNear(at(image, 90, 50), kBlue, 2, "left of the middle");
    expectNear(at(image, 110, 50), Rgb{255, 0, 0}, 2, "right of the middle");
    expectNear(at(image, 190, 95), Rgb{255, 0, 0}, 2, "bottom right corner");
}

TEST_P(EachCanvas, AWidgetResizedAfterItsPictureShowsItOverTheNewSize) {
    auto w = shown(100, 50);
    auto blue = solid(100, 50, {255, 0, 0});
    renderAndWait(*w, blue.get(), TPIX_FMT_BGR24, 100, 50, 100);
    int vw = 0, vh = 0;
    ASSERT_TRUE(w->viewSize(&vw, &vh));
    // The view size is in device pixels, rounded to nearest: at a ratio of 1.5 the expected width
    // is 150.
    EXPECT_EQ(vw, static_cast<int>(100 * w->devicePixelRatioF() + 0.5));
    w->resize(300, 150);
    // The canvas learns of the new size through the event loop, so grabbing at once could still
    // give the old one.
    ASSERT_TRUE(waitFor([&] {
        return w->viewSize(&vw, &vh) && vh == static_cast<int>(150 * w->devicePixelRatioF() + 0.5);
    }));
    const QImage image = w->grabFramebuffer();
    ASSERT_EQ(image.width(), 300);
    // Both widget sizes are 2:1 like the picture, so it must reach the corners with no bars.
    expectNear(at(image, 5, 5), kBlue, 2, "top left of the new size");
    expectNear(at(image, 295, 145), kBlue, 2, "bottom right of the new size");
}

INSTANTIATE_TEST_SUITE_P(Canvases, EachCanvas, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "tiled" : "rectangle";
                         });

TEST_F(VideoWidget, ThePixelAspectWidensTheDisplaySize) {
    auto w = shown(200, 100);
    auto blue = solid(50, 50, {255, 0, 0});
    // 50 * 2 / 1 = 100 wide and still 50 high, which fills the 200 x 100 widget. Drawn square, it
    // would leave 50 pixel bars and the samples at 5 and 195 would be black.
    w->render(blue.get(), TPIX_FMT_BGR24, 50, 50, 2, 1);
    ASSERT_TRUE(waitFor([&] { return w->imageWidth() == 100; }));
    double width = 0;
    double height = 0;
    EXPECT_DOUBLE_EQ(w->imageAspectRatio(width, height), 2.0);
    EXPECT_DOUBLE_EQ(width, 100);
    EXPECT_DOUBLE_EQ(height, 50);
    const QImage image = w->grabFramebuffer();
    expectNear(at(image, 5, 50), kBlue, 2, "left end");
    expectNear(at(image, 195, 50), kBlue, 2, "right end");
}

TEST_F(VideoWidget, TheLegacyCanvasShowsAWideGradientWithoutASeam) {
    // With textures limited to 1024, the 1500 columns need at least two, so there is a joint to
    // inspect.
    setCanvasChoice(TCanvasChoice{true, 1024});
    const int width = 1500;
    const int height = 8;
    auto w = shown(width, height);
    auto b = std::make_unique<TPlanarBuffer>(1);
    b->setPlane(0, width * 3, height, 32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = b->planeData(0) + y * width * 3 + x * 3;
            // The ramp rises by at most 1 per column; column 1023, for instance, holds 1023 * 255
            // / 1499 = 174. A step above 2 between neighbours therefore points to a joint and not
            // to the picture.
            p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 255 / (width - 1));
        }
    renderAndWait(*w, b.get(), TPIX_FMT_BGR24, width, height, width);
    const QImage image = w->grabFramebuffer();
    ASSERT_EQ(image.width(), width);
    int previous = -1;
    for (int x = 0; x < width; ++x) {
        const int v = qGreen(image.pixel(x, height / 2));
        EXPECT_NEAR(v, x * 255 / (width - 1), 2) << "x " << x;
        // The first column has no left neighbour, which the starting value -1 marks.
        if (previous >= 0) {
            EXPECT_LE(std::abs(v - previous), 2) << "jump at x " << x;
        }
        previous = v;
    }
}

TEST_F(VideoWidget, ClearShowsBlackAndForgetsTheImage) {
    auto w = shown(64, 64);
    auto picture = solid(64, 64, {255, 255, 255});
    renderAndWait(*w, picture.get(), TPIX_FMT_BGR24, 64, 64, 64);
    w->clear();
    // Checked without running the event loop, so clear has to take effect before it returns.
    EXPECT_EQ(w->imageWidth(), 0);
    expectNear(at(w->grabFramebuffer(), 32, 32), kBlack, 0, "centre");
}

TEST_F(VideoWidget, YuyvIsNotDrawnWithoutTheAppleYcbcrExtension) {
    auto w = shown(64, 64);
    // The black result holds only where the format cannot be uploaded, so the test does not apply
    // elsewhere.
    if (w->isExtensionSupportedYUYV422())
        GTEST_SKIP() << "this GL draws YUYV";
    auto yuyv = solid(64, 64, {235, 128}); // white luma, neutral chroma
    // The display size is reported even though nothing can be drawn, otherwise this wait would
    // time out.
    renderAndWait(*w, yuyv.get(), TPIX_FMT_YUYV422, 64, 64, 64);
    expectNear(at(w->grabFramebuffer(), 32, 32), kBlack, 0, "centre");
}

TEST_F(VideoWidget, AWidgetMovedToAnotherWindowDrawsItsPictureAgain) {
    auto w = shown(64, 64);
    auto blue = solid(64, 64, {255, 0, 0});
    renderAndWait(*w, blue.get(), TPIX_FMT_BGR24, 64, 64, 64);
    // A new top level gives the widget a new context: the canvas goes with the old one.
    QWidget window;
    window.resize(64, 64);
    w->setParent(&window);
    w->move(0, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Validity and width are awaited together: the new context must exist and the kept picture
    // must have reached its canvas without another render call.
    ASSERT_TRUE(waitFor([&] { return w->isValid() && w->imageWidth() == 64; }));
    expectNear(at(w->grabFramebuffer(), 32, 32), kBlue, 2, "centre");
    // The window is destroyed before w, and a parent deletes its children. Detaching leaves the
    // unique_ptr as the only owner and prevents a double delete.
    w->setParent(nullptr);
}

} // namespace
