// Pictures at the size they are shown: the widgets get planes no larger than their views
// show, labelled with the picture's whole size; queued pictures that nothing needs whole
// are kept at that size; listeners and snapshots see the same pictures as before.
#include "VideoTestKit.h"

#include "video/TPixelFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace mp::test;

// The source is 4:3, so a 160 x 120 view is filled exactly, while a 400 x 120 view is limited by
// its height: 120 * 4 / 3 gives 160 columns.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A picture whose luma and chroma change across it, so that a different scaling path
// shows in its bytes.
FramePtr gradient(int64_t ptsMicros, AVPixelFormat format = AV_PIX_FMT_YUV420P) {
    FramePtr f = makeFrame(kWidth, kHeight, ptsMicros, format);
    // The loops below assume three 8-bit planes with chroma halved both ways, so a picture in
    // another format goes back just as makeFrame filled it.
    if (!f || format != AV_PIX_FMT_YUV420P)
        return f;
    // Luma rises by 7 per column and 3 per row and wraps at 256: in row 0, column 36 holds 252 and
    // column 37 holds 3. Such hard edges come out differently when a picture is scaled twice
    // instead of once.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>((x * 7 + y * 3) & 0xff);
    // The factor p gives the two chroma planes different slopes, and the values stay within 64 to
    // 191.
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < kWidth / 2; ++x)
                f->data[p][y * f->linesize[p] + x] = static_cast<uint8_t>(64 + (x + y * p) % 128);
    return f;
}

// Holds one render driven by hand: pictures go in through push, the manual clock is moved on by
// showNext, and sink records what a listed widget was given.
class ShownSizeTest : public ::testing::Test {
public:
    void SetUp() override {
        videoApp();
        render = std::make_unique<MpVideoRender>(host);
        render->setWallClock(clock.fn());
        stream = videoStreamRecord(kWidth, kHeight, AVRational{1, 25});
        render->openStreams(&stream, nullptr);
    }
    void TearDown() override {
        // The render was given the sink's bare address, so the sink comes off the list while both
        // still exist. This also runs after tests that never listed it, so removeWidget has to
        // accept a widget it does not know.
        render->removeWidget(&sink);
        render.reset();
    }
    // A failed ASSERT in here ends only this helper, not the test that called it; the test goes on
    // with the failure recorded.
    void push(double seconds, AVPixelFormat format = AV_PIX_FMT_YUV420P) {
        FramePtr f = gradient(static_cast<int64_t>(seconds * 1000000), format);
        ASSERT_TRUE(f);
        ASSERT_TRUE(render->onVideoFrame(f.get()));
    }
    void showNext() {
        // One second past the later of the clock and the frame timer is well beyond the 0.04 s
        // between pictures, so the next one is due. Taking the larger of the two keeps the clock
        // from ever running backwards.
        clock.now = std::max(clock.now.load(), render->frameTimer()) + 1.0;
        render->refreshTick();
    }
    // The view size is filled in before the widget is listed, so the render never meets the sink
    // with an old size. Zeros stand for a view that is not known.
    void listSink(int viewWidth, int viewHeight) {
        sink.viewWidth = viewWidth;
        sink.viewHeight = viewHeight;
        render->addWidget(&sink);
    }
    // A render of its own over the fixture's stream and clock, with a widget that shows its
    // pictures at 64 x 48 listed when asked: for comparing what the outputs give either way.
    struct SideRender {
        SideRender(ShownSizeTest& t, bool withWidget) : render(host) {
            render.setWallClock(t.clock.fn());
            render.openStreams(&t.stream, nullptr);
            sink.viewWidth = 64;
            sink.viewHeight = 48;
            if (withWidget)
                render.addWidget(&sink);
        }
        // The sink is the last member and so is destroyed first; it must leave the render's list
        // before that. It is called for an unlisted sink too.
        ~SideRender() { render.removeWidget(&sink); }
        // Declared ahead of render, which is built on it and has to be destroyed before it.
        FakeRenderHost host;
        MpVideoRender render;
        FakeSink sink;
    };

    FakeRenderHost host;
    ManualClock clock;
    avMediaInputStream stream;
    FakeSink sink;
    std::unique_ptr<MpVideoRender> render;
};

// Planes and label are separate expectations: the label is the host's render size, or the source
// size when none is set, while the planes may be smaller than that.
struct PlaneRow {
    const char* name;
    int renderW, renderH; // the host's render size, 0 none
    int viewW, viewH;     // the widget's view, 0 not known
    int planeW, planeH;
    int labelW, labelH;
};

class WidgetPlanes : public ShownSizeTest, public ::testing::WithParamInterface<PlaneRow> {};

TEST_P(WidgetPlanes, AWidgetGetsPlanesAsLargeAsItShowsThePictureLabelledWithItsWholeSize) {
    const PlaneRow& r = GetParam();
    // The view and the render size are both in place before the picture is pushed, so they already
    // hold when it is queued as well as when it is shown.
    listSink(r.viewW, r.viewH);
    render->setRenderViewSize(r.renderW, r.renderH);
    push(0.0);
    showNext();
    ASSERT_TRUE(sink.hasBuffer);
    EXPECT_EQ(sink.seenFormat, TPIX_FMT_BGR24);
    EXPECT_EQ(sink.seenWidth, r.planeW);
    EXPECT_EQ(sink.seenHeight, r.planeH);
    EXPECT_EQ(sink.seenLabelWidth, r.labelW);
    EXPECT_EQ(sink.seenLabelHeight, r.labelH);
    ASSERT_EQ(sink.seenPlanes.size(), 1u);
    // BGR24 packs three bytes per pixel, and the row is expected without padding: 160 columns make
    // 480 bytes.
    EXPECT_EQ(sink.seenPlanes[0].lineBytes, r.planeW * 3);
    EXPECT_EQ(sink.seenPlanes[0].rows, r.planeH);
}

// A view shrinks the picture by the tighter of its two ratios, never above 1: 400 x 120 over 320 x
// 240 gives 1.25 and 0.5, so the planes are 160 x 120. A render size of 640 x 480 is scaled up for
// real only when no view is known; with a view, the planes stop at the source's 320 x 240.
INSTANTIATE_TEST_SUITE_P(
    Rows, WidgetPlanes,
    ::testing::Values(
        PlaneRow{"view_not_known_takes_the_whole_picture", 0, 0, 0, 0, 320, 240, 320, 240},
        PlaneRow{"smaller_view_of_the_same_shape", 0, 0, 160, 120, 160, 120, 320, 240},
        PlaneRow{"wide_view_fits_by_its_height", 0, 0, 400, 120, 160, 120, 320, 240},
        PlaneRow{"larger_view_never_enlarges", 0, 0, 640, 480, 320, 240, 320, 240},
        PlaneRow{"render_size_above_the_source_stops_at_the_source", 640, 480, 1000, 1000, 320, 240,
                 640, 480},
        PlaneRow{"render_size_above_the_source_without_a_view_is_made_real", 640, 480, 0, 0, 640,
                 480, 640, 480},
        PlaneRow{"render_size_shown_smaller", 160, 90, 80, 45, 80, 45, 160, 90}),
    [](const auto& info) { return std::string(info.param.name); });

// Originals at 200 x 150 and renders at 160 x 120 are both larger than the side widget's 64 x 48.
// Were either made from a picture already shrunk for the widget, its bytes would differ from the
// run without one.
TEST_F(ShownSizeTest, ListenerFramesAreTheSameWithASmallWidgetListedAsWithout) {
    const auto listenerFrames = [this](bool withWidget) {
        SideRender side(*this, withWidget);
        FakeRenderHost& h = side.host;
        MpVideoRender& r = side.render;
        h.videoCallback = true;
        r.setOriginalViewSize(200, 150);
        r.setRenderViewSize(160, 120);
        FramePtr f = gradient(0);
        EXPECT_TRUE(r.onVideoFrame(f.get()));
        // Both runs share the fixture's clock, so each sets it from its own render's timer and
        // does not depend on where the other left it.
        clock.now = r.frameTimer() + 1.0;
        r.refreshTick();
        // The lists are copied under the host's lock, before the side render and its host end with
        // the lambda.
        std::lock_guard<std::mutex> g(h.lock);
        return std::make_pair(h.originals, h.renders);
    };
    const auto bare = listenerFrames(false);
    const auto listed = listenerFrames(true);
    ASSERT_EQ(bare.first.size(), 1u);
    ASSERT_EQ(bare.second.size(), 1u);
    ASSERT_EQ(listed.first.size(), 1u);
    ASSERT_EQ(listed.second.size(), 1u);
    EXPECT_EQ(listed.first[0].width, 200);
    EXPECT_EQ(listed.second[0].width, 160);
    EXPECT_TRUE(listed.first[0].bytes == bare.first[0].bytes) << "original frames differ";
    EXPECT_TRUE(listed.second[0].bytes == bare.second[0].bytes) << "render frames differ";
}

// A paused picture was queued while playing: its snapshots are the decoded picture in full
// detail, whatever size the widgets show it at.
TEST_F(ShownSizeTest, ASnapshotWithASmallWidgetListedIsTheDecodedPictureInFullDetail) {
    const auto snapshots = [this](bool withWidget) {
        SideRender side(*this, withWidget);
        FakeRenderHost& h = side.host;
        MpVideoRender& r = side.render;
        FramePtr first = gradient(0);
        FramePtr second = gradient(40000);
        EXPECT_TRUE(r.onVideoFrame(first.get()));
        // Two pictures are queued while playing, so one is still waiting when the pause begins
        // after the first refresh.
        EXPECT_TRUE(r.onVideoFrame(second.get()));
        clock.now = r.frameTimer() + 1.0;
        r.refreshTick();
        h.paused = true;
        // One request yields two snapshots in all, even though the picture is refreshed twice
        // afterwards.
        r.setSnapshotBits(3);
        r.refreshTick();
        r.refreshTick();
        return h.snapshotsCopy();
    };
    const auto bare = snapshots(false);
    const auto listed = snapshots(true);
    ASSERT_EQ(bare.size(), 2u);
    ASSERT_EQ(listed.size(), 2u);
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(listed[i].which);
        EXPECT_EQ(listed[i].width, kWidth);
        EXPECT_EQ(listed[i].height, kHeight);
        EXPECT_TRUE(listed[i].bytes == bare[i].bytes) << "snapshots differ";
    }
}

class ResizedWidget : public ShownSizeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ResizedWidget, AWidgetResizedWhilePlayingOrPausedGetsThePictureAtItsNewSize) {
    const bool paused = GetParam();
    listSink(160, 120);
    push(0.0);
    // Both pictures are queued while the view is 160 x 120. The smaller size asked for below
    // therefore has to be made from pictures that were queued for the larger one.
    push(0.04);
    showNext();
    ASSERT_EQ(sink.seenWidth, 160);
    sink.viewWidth = 80;
    sink.viewHeight = 60;
    host.paused = paused;
    showNext(); // paused: the same picture again; playing: the next one
    EXPECT_EQ(sink.seenWidth, 80);
    EXPECT_EQ(sink.seenHeight, 60);
    EXPECT_EQ(sink.seenLabelWidth, kWidth);
    // Grown again: the pictures queued from now on come at the larger size.
    sink.viewWidth = 320;
    sink.viewHeight = 240;
    host.paused = false;
    push(0.08);
    // After a pause the picture at 0.04 may still be waiting, whereas in play it has been shown,
    // so the number of refreshes needed to reach the picture at 0.08 is not fixed.
    while (render->queuedPictures() > 1)
        showNext();
    showNext();
    EXPECT_EQ(sink.seenWidth, kWidth);
    EXPECT_EQ(sink.seenHeight, kHeight);
}

INSTANTIATE_TEST_SUITE_P(States, ResizedWidget, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "paused" : "playing"; });

TEST_F(ShownSizeTest, AWidgetKeepsThePictureItselfAndTheRenderNeverWritesIntoOneItHolds) {
    listSink(160, 120);
    push(0.0);
    showNext();
    std::shared_ptr<const TPlanarBuffer> first;
    std::vector<uint8_t> firstBytes;
    {
        // The scope lets go of the sink's lock before the next picture is delivered. Both the
        // buffer itself and a copy of its bytes are kept, so a later write into the buffer can be
        // noticed.
        std::lock_guard<std::mutex> g(sink.lock);
        first = sink.held;
        ASSERT_TRUE(first);
        firstBytes = sink.seenPlanes[0].bytes;
    }
    // A different picture: a flat one.
    FramePtr flat = makeFrame(kWidth, kHeight, 40000, AV_PIX_FMT_YUV420P, 30);
    ASSERT_TRUE(render->onVideoFrame(flat.get()));
    showNext();
    std::lock_guard<std::mutex> g(sink.lock);
    ASSERT_TRUE(sink.held);
    // The test still holds the first buffer, so the second picture must arrive in another one; the
    // differing bytes show that a new picture really came.
    EXPECT_NE(sink.held.get(), first.get());
    EXPECT_NE(sink.seenPlanes[0].bytes, firstBytes);
    const size_t bytes = static_cast<size_t>(first->lineBytes(0)) * first->rows(0);
    EXPECT_TRUE(std::equal(firstBytes.begin(), firstBytes.end(), first->planeData(0)) &&
                firstBytes.size() == bytes)
        << "the held picture was written to";
}

// Follows one buffer by its address: taken, shared, given back, then taken again.
TEST(PlanarBufferPool, ABufferIsTakenAgainOnlyOnceItsLastHolderLetItGo) {
    const int lineBytes[1] = {64};
    const int rows[1] = {8};
    std::shared_ptr<TPlanarBuffer> kept;
    {
        auto pool = TPlanarBufferPool::create(2);
        auto a = pool->take(1, lineBytes, rows);
        auto b = pool->take(1, lineBytes, rows);
        EXPECT_NE(a.get(), b.get());
        // A bare pointer remembers which buffer this was without counting as a holder, which would
        // keep it from going idle.
        TPlanarBuffer* const first = a.get();
        std::shared_ptr<TPlanarBuffer> alsoA = a;
        a.reset();
        EXPECT_EQ(pool->idle(), 0) << "still held";
        alsoA.reset();
        EXPECT_EQ(pool->idle(), 1);
        auto c = pool->take(1, lineBytes, rows);
        EXPECT_EQ(c.get(), first);
        EXPECT_EQ(c->lineBytes(0), 64);
        EXPECT_EQ(c->rows(0), 8);
        // This holder is declared outside the scope, so it outlives the local handle to the pool.
        kept = b;
    }
    // The pool went first; the buffer still holds its planes and goes with its holder.
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->planeData(0), nullptr);
}

} // namespace
