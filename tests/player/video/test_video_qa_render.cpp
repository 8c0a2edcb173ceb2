// The render with a fake controller side and fake widgets, on pictures that change size
// or format while they flow, odd sizes, and hostile subtitles.
#include "TestMedia.h"
#include "VideoTestKit.h"

#include "avMediaInput.h"

#include "video/TPixelFormat.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

namespace {

using namespace mp::test;

// Each test drives the render by hand on the test's own thread. The members the render refers to,
// host, clock and stream, are declared before it, so they also outlive it.
class QaRenderTest : public ::testing::Test {
protected:
    // The wall clock is replaced before any stream is opened, so picture timing never depends on
    // the speed of the machine.
    void SetUp() override {
        videoApp();
        render = std::make_unique<MpVideoRender>(host);
        render->setWallClock(clock.fn());
        stream = videoStreamRecord(64, 48, AVRational{1, 25});
    }
    // The render goes first because openClip gives it a stream that belongs to the file; closing
    // the file before that would leave it with a dead pointer.
    void TearDown() override {
        render.reset();
        avMedia_CloseInputFile(file);
    }
    void open(avMediaInputStream* subs = nullptr) { render->openStreams(&stream, subs); }
    // The video stream of a generated clip, so that editors can be built on it.
    void openClip(avMediaInputStream* subs = nullptr) {
        // A failed ASSERT in this helper returns from the helper only, so the calling test still
        // goes on to its next line.
        file = avMedia_ParseInputFileSimple(mediaPath("h264_aac.mp4").c_str());
        ASSERT_NE(file, nullptr);
        avMediaInputStream* video = nullptr;
        // The first video stream wins; later ones are passed over because video is already set.
        for (int i = 0; i < file->streamCount; ++i)
            if (!video && file->streams[i]->mediaType == AVMEDIA_TYPE_VIDEO)
                video = file->streams[i];
        ASSERT_NE(video, nullptr);
        render->openStreams(video, subs);
    }
    // Queues a picture and shows it at once with both snapshots.
    void show(int w, int h, double seconds, AVPixelFormat format = AV_PIX_FMT_YUV420P) {
        // Seconds become microseconds here, so 0.04 is passed on as 40000.
        FramePtr f = makeFrame(w, h, static_cast<int64_t>(seconds * 1000000), format);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(render->onVideoFrame(f.get()));
        // Value 3 sets both snapshot bits, and refreshes use them up, so they are set again for
        // each picture.
        render->setSnapshotBits(3);
        // One second past the frame timer is far more than the 0.04 between pictures, so the
        // refresh finds the new picture due without any real waiting.
        clock.now = render->frameTimer() + 1.0;
        render->refreshTick();
    }

    FakeRenderHost host;
    ManualClock clock;
    avMediaInputStream stream;
    std::unique_ptr<MpVideoRender> render;
    avMediainputfile* file = nullptr;
};

struct Shape {
    int w, h;
    AVPixelFormat format;
};

// No render size is set, so the widget must be told the picture's own size, down to 1x1 and up to
// a width of 4097. Odd sizes such as 33x17 matter because halved chroma planes have to be rounded
// there.
TEST_F(QaRenderTest, PicturesThatChangeSizeAndFormatReachTheWidgetsAtTheirOwnSize) {
    open();
    FakeSink sink;
    render->addWidget(&sink);
    host.videoCallback = true;
    const Shape shapes[] = {{64, 48, AV_PIX_FMT_YUV420P}, {33, 17, AV_PIX_FMT_YUV420P},
                            {1, 1, AV_PIX_FMT_YUV420P},   {64, 48, AV_PIX_FMT_RGBA},
                            {65, 49, AV_PIX_FMT_GRAY8},   {4097, 3, AV_PIX_FMT_YUV422P},
                            {64, 48, AV_PIX_FMT_PAL8},    {31, 7, AV_PIX_FMT_YUV420P10LE},
                            {64, 48, AV_PIX_FMT_NV12},    {2, 2, AV_PIX_FMT_YUVA420P}};
    double t = 0;
    for (const Shape& s : shapes) {
        show(s.w, s.h, t);
        t += 0.04;
        // The lock lasts to the end of the loop body, so it is free again before the next picture
        // is shown.
        std::lock_guard<std::mutex> g(sink.lock);
        EXPECT_EQ(sink.seenWidth, s.w) << av_get_pix_fmt_name(s.format);
        EXPECT_EQ(sink.seenHeight, s.h) << av_get_pix_fmt_name(s.format);
    }
    // The sink is a local that dies before TearDown destroys the render, so it is taken off the
    // list here.
    render->removeWidget(&sink);
}

// A render size of 50x30 is set, so the widget must see that size whatever the source measures.
// The same editor serves the whole row of sizes without being rebuilt by the test.
TEST_F(QaRenderTest, PicturesThatChangeSizeAndFormatGoThroughTheEditor) {
    openClip();
    AVEditConf conf;
    // Cleared as a block so that no field carries a leftover stack value into the editor.
    std::memset(&conf, 0, sizeof(conf));
    ASSERT_TRUE(render->rebuildEditor(conf));
    FakeSink sink(true);
    render->addWidget(&sink);
    host.videoCallback = true;
    render->setRenderViewSize(50, 30);
    const Shape shapes[] = {{64, 48, AV_PIX_FMT_YUV420P},    {33, 17, AV_PIX_FMT_YUV420P},
                            {1, 1, AV_PIX_FMT_YUV420P},      {64, 48, AV_PIX_FMT_RGBA},
                            {65, 49, AV_PIX_FMT_GRAY8},      {4097, 3, AV_PIX_FMT_YUV422P},
                            {31, 7, AV_PIX_FMT_YUV420P10LE}, {64, 48, AV_PIX_FMT_NV12}};
    double t = 0;
    size_t shots = 0;
    for (const Shape& s : shapes) {
        show(s.w, s.h, t);
        t += 0.04;
        // Both snapshot bits give two shots per picture, so the running total is 2, 4, 6 and so
        // on; a picture lost in the editor would break the count at its own size.
        shots += 2;
        EXPECT_EQ(host.snapshotsCopy().size(), shots) << s.w << "x" << s.h;
        std::lock_guard<std::mutex> g(sink.lock);
        EXPECT_EQ(sink.seenWidth, 50);
        EXPECT_EQ(sink.seenHeight, 30);
    }
    render->removeWidget(&sink);
}

// Geometry, line size, colour count and pixel index are set separately, so a row can make them
// contradict each other.
struct HostileRow {
    const char* name;
    int x, y, w, h, linesize, colours;
    uint8_t index;
};

class HostileSubtitleTest : public QaRenderTest,
                            public ::testing::WithParamInterface<HostileRow> {};

// The checks count snapshots: two after the pass without an editor, four after the pass with one.
// An access outside a buffer would show up as a crash or a sanitizer report, not as a failed
// comparison.
TEST_P(HostileSubtitleTest, AHostileRectangleNeverReachesOutsideItsBuffers) {
    const HostileRow& r = GetParam();
    avMediaInputStream subs = videoStreamRecord(64, 48, AVRational{0, 1});
    subs.mediaType = AVMEDIA_TYPE_SUBTITLE;
    openClip(&subs);
    // The second pass keeps the same render and adds an editor, so both ways of drawing the
    // subtitle meet the same rectangle.
    for (int editor = 0; editor < 2; ++editor) {
        if (editor) {
            AVEditConf conf;
            std::memset(&conf, 0, sizeof(conf));
            ASSERT_TRUE(render->rebuildEditor(conf));
        }
        SubRectSpec rect;
        rect.x = r.x;
        rect.y = r.y;
        rect.w = r.w;
        rect.h = r.h;
        rect.lineSize = r.linesize;
        rect.colours = r.colours;
        rect.index = r.index;
        AVSubtitle s = makeBitmapSubtitle(AV_NOPTS_VALUE, 0, 0xFFFFFFFFu, {rect});
        ASSERT_TRUE(render->enqueueSubtitle(&s));
        show(64, 48, 0.04 * editor);
        EXPECT_EQ(host.snapshotsCopy().size(), 2u * (editor + 1));
    }
}

// All rows are drawn on a 64x48 picture. In "negative", x runs from -30 to 9, so only a 10x10
// corner overlaps; in "small_canvas_wide", 2 + 70 = 72 passes the right edge by 8; in
// "index_beyond_palette", index 200 meets two colours.
INSTANTIATE_TEST_SUITE_P(
    Rows, HostileSubtitleTest,
    ::testing::Values(HostileRow{"outside", 500, 500, 10, 10, 10, 2, 1},
                      HostileRow{"negative", -30, -30, 40, 40, 40, 2, 1},
                      HostileRow{"zero_size", 5, 5, 0, 0, 0, 2, 1},
                      HostileRow{"wider_than_picture", 0, 0, 200, 10, 200, 2, 1},
                      HostileRow{"taller_than_picture", 0, 0, 10, 300, 10, 2, 1},
                      HostileRow{"small_canvas_wide", 2, 2, 70, 4, 70, 2, 1},
                      HostileRow{"index_beyond_palette", 4, 4, 10, 10, 10, 2, 200},
                      HostileRow{"no_colours", 4, 4, 10, 10, 10, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

struct RenderSizeRow {
    const char* name;
    int width, height;
};

// A subclass is needed because gtest takes the parameter type from the fixture; the setup itself
// is inherited unchanged.
class NoRenderSizeTest : public QaRenderTest,
                         public ::testing::WithParamInterface<RenderSizeRow> {};

// Regression: a negative render size made planes of a negative size, whose exception
// left the control thread's refresh.
TEST_P(NoRenderSizeTest, ARenderSizeWithoutAreaLabelsTheWidgetFrameWithThePictureSize) {
    const RenderSizeRow& r = GetParam();
    open();
    FakeSink sink;
    render->addWidget(&sink);
    host.videoCallback = true;
    render->setRenderViewSize(r.width, r.height);
    EXPECT_NO_THROW(show(64, 48, 0.0));
    render->removeWidget(&sink);
    // Removal hands the sink an empty picture, but the seen values still describe the last real
    // one, so they can be read here.
    EXPECT_EQ(sink.seenWidth, 64);
    EXPECT_EQ(sink.seenHeight, 48);
    ASSERT_EQ(sink.seenPlanes.size(), 1u);
    // This sink does not ask for packed YUV and gets three bytes a pixel: 64 * 3 = 192 bytes a
    // line.
    EXPECT_EQ(sink.seenPlanes[0].lineBytes, 64 * 3);
    EXPECT_EQ(sink.seenPlanes[0].rows, 48);
    // The host has its video callback on, yet without a usable render size it must receive no
    // render frame.
    EXPECT_TRUE(host.renders.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, NoRenderSizeTest,
                         ::testing::Values(RenderSizeRow{"none", 0, 0},
                                           RenderSizeRow{"no_height", 50, 0},
                                           RenderSizeRow{"both_negative", -1, -1},
                                           RenderSizeRow{"negative_width", -5, 7},
                                           RenderSizeRow{"negative_height", 7, -5}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Regression: with two 3D outputs the editor kept the second view of each picture, so
// the shown picture fell one further behind every second picture and the editor grew.
TEST_F(QaRenderTest, AnEditorWithTwoOutputsShowsEachPictureAsItComes) {
    openClip();
    AVEditConf conf;
    std::memset(&conf, 0, sizeof(conf));
    // Side-by-side input split into two outputs makes the editor produce two views from one
    // picture, which is the case where a leftover view can pile up.
    conf.enable3D = 1;
    conf.video3D.inputLayout = STEREO_IN_SBS;
    conf.video3D.outputLayout = STEREO_OUT_TWO_OUTPUTS;
    ASSERT_TRUE(render->rebuildEditor(conf));
    for (int i = 0; i < 8; ++i) {
        // The fill value rises from 40 to 180 in steps of 20, so neighbouring pictures differ and
        // a late one can be told from the current one.
        FramePtr f =
            makeFrame(320, 240, i * 40000, AV_PIX_FMT_YUV420P, static_cast<uint8_t>(40 + 20 * i));
        ASSERT_TRUE(render->onVideoFrame(f.get()));
        const size_t before = host.snapshotsCopy().size();
        render->setSnapshotBits(3);
        clock.now = render->frameTimer() + 1.0;
        render->refreshTick();
        const auto shots = host.snapshotsCopy();
        // This has to be fatal, since the next line indexes two shots past the old count.
        ASSERT_EQ(shots.size(), before + 2) << "picture " << i;
        // The first shot is the decoded picture and the second the edited one. Equal first bytes
        // mean that the editor returned this picture and not an earlier one.
        EXPECT_EQ(shots[before + 1].bytes[0], shots[before].bytes[0]) << "picture " << i;
    }
}

} // namespace
