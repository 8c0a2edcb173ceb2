// A preview shown smaller than its source keeps the colours of the picture: the widget's
// pixels match a bare libswscale scale of the same decoded frame to the shown size, read
// with the frame's own matrix and range, on both canvases and with the YUV shader, whether
// the picture is written straight into the widget's framebuffer or drawn as a quad, and in
// a widget with bars beside it or larger than the picture.
#include "IPlayController.h"
#include "MpPlayer.h"
#include "MpPlayerRecords.h"
#include "MpVideoWidget.h"
#include "TestMedia.h"
#include "WidgetTestKit.h"
#include "widget/MpVideoCanvas.h"
#include "widget/TCanvasGeometry.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kShownWidth = 160;
constexpr int kShownHeight = 120;

struct Oracle {
    std::vector<uint8_t> bgr; // kShownWidth x kShownHeight, 3 bytes a pixel
    bool ok = false;
};

// The clip's first picture decoded and scaled straight to BGR24 at the shown size.
Oracle bareFirstPicture(const std::string& path) {
    Oracle o;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return o;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> fmtOwner(
        fmt, [](AVFormatContext* f) { avformat_close_input(&f); });
    const AVCodec* codec = nullptr;
    if (avformat_find_stream_info(fmt, nullptr) < 0)
        return o;
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return o;
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> ctx(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> pkt(av_packet_alloc(),
                                                       [](AVPacket* p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
    if (!ctx || !pkt || !frame ||
        avcodec_parameters_to_context(ctx.get(), fmt->streams[index]->codecpar) < 0 ||
        avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return o;
    bool got = false;
    while (!got && av_read_frame(fmt, pkt.get()) >= 0) {
        if (pkt->stream_index == index && avcodec_send_packet(ctx.get(), pkt.get()) >= 0)
            got = avcodec_receive_frame(ctx.get(), frame.get()) >= 0;
        av_packet_unref(pkt.get());
    }
    if (!got && avcodec_send_packet(ctx.get(), nullptr) >= 0)
        got = avcodec_receive_frame(ctx.get(), frame.get()) >= 0;
    if (!got)
        return o;
    SwsContext* sws = sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), kShownWidth,
        kShownHeight, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws)
        return o;
    const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG ||
                           frame->format == AV_PIX_FMT_YUVJ420P ||
                           frame->format == AV_PIX_FMT_YUVJ422P;
    sws_setColorspaceDetails(sws, sws_getCoefficients(frame->colorspace), fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    o.bgr.resize(static_cast<size_t>(kShownWidth) * kShownHeight * 3);
    uint8_t* planes[4] = {o.bgr.data(), nullptr, nullptr, nullptr};
    int lines[4] = {kShownWidth * 3, 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, lines);
    sws_freeContext(sws);
    o.ok = true;
    return o;
}

int channel(const Oracle& o, int x, int y, int c) {
    return o.bgr[(static_cast<size_t>(y) * kShownWidth + x) * 3 + c];
}

// Points inside flat areas of the picture, where a pixel's place cannot shift its colour.
std::vector<std::pair<int, int>> flatPoints(const Oracle& o) {
    std::vector<std::pair<int, int>> points;
    for (int y = 6; y < kShownHeight - 6; y += 9)
        for (int x = 6; x < kShownWidth - 6; x += 9) {
            bool flat = true;
            for (int dy = -3; dy <= 3 && flat; ++dy)
                for (int dx = -3; dx <= 3 && flat; ++dx)
                    for (int c = 0; c < 3 && flat; ++c)
                        flat = std::abs(channel(o, x + dx, y + dy, c) - channel(o, x, y, c)) <= 2;
            if (flat)
                points.emplace_back(x, y);
        }
    return points;
}

struct ColourRow {
    const char* name;
    const char* clip;
    TCanvasChoice canvas;
    int widgetWidth = kShownWidth;
    int widgetHeight = kShownHeight;
};

void PrintTo(const ColourRow& row, std::ostream* out) {
    *out << row.name;
}

class WidgetColours : public ::testing::TestWithParam<ColourRow> {
protected:
    void SetUp() override {
        widgettest::app();
        setCanvasChoice(GetParam().canvas);
    }
    void TearDown() override { setCanvasChoice(TCanvasChoice()); }
};

TEST_P(WidgetColours, APreviewShownSmallerThanItsSourceKeepsThePicturesColours) {
    const std::string clip = mp::test::mediaPath(GetParam().clip);
    const Oracle oracle = bareFirstPicture(clip);
    ASSERT_TRUE(oracle.ok);
    const auto points = flatPoints(oracle);
    ASSERT_GE(points.size(), 5u);

    ASSERT_TRUE(MpPlayer::init());
    {
        MpPlayer player(nullptr);
        MpVideoWidget widget;
        widget.resize(kShownWidth, kShownHeight);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        AVPreviewContext ctx;
        std::memset(&ctx, 0, sizeof ctx);
        ctx.flags = kPreviewPlayVideo;
        ctx.videoIndex = ctx.subtitleIndex = kPreviewFirstStream;
        ctx.audioIndex = -1;
        ctx.renderViewWidth = kShownWidth;
        ctx.renderViewHeight = kShownHeight;
        IPlayController* c = player.playFnInput("player -i " + QString::fromStdString(clip), &ctx);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->addPreviewWidget(&widget));
        EXPECT_TRUE(c->start(true, true)); // paused on the first picture
        EXPECT_TRUE(widgettest::waitFor([&] { return widget.imageWidth() == kShownWidth; }));
        // The row's path is the one drawn.
        EXPECT_EQ(widget.acceptsPlanarYuv(),
                  GetParam().canvas.planarYuv == TCanvasChoice::Planar::Always);
        // The paused picture stays the one made for the first size.
        const int ww = GetParam().widgetWidth, wh = GetParam().widgetHeight;
        widget.resize(ww, wh);
        const QImage shot = widget.grabFramebuffer();
        ASSERT_EQ(shot.width(), ww);
        // Where the picture sits in the widget, top-left origin.
        const TViewRect view = viewRect(kShownWidth, kShownHeight, ww, wh);
        const int top = wh - view.y - view.height;
        if (view.x > 0) {
            EXPECT_EQ(shot.pixel(view.x / 2, wh / 2) & 0xffffff, 0u) << "bar beside the picture";
        }
        for (const auto& [x, y] : points) {
            const QRgb p = shot.pixel(view.x + (2 * x + 1) * view.width / (2 * kShownWidth),
                                      top + (2 * y + 1) * view.height / (2 * kShownHeight));
            SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
            EXPECT_NEAR(qBlue(p), channel(oracle, x, y, 0), 6);
            EXPECT_NEAR(qGreen(p), channel(oracle, x, y, 1), 6);
            EXPECT_NEAR(qRed(p), channel(oracle, x, y, 2), 6);
        }
        EXPECT_TRUE(c->removePreviewWidget(&widget));
        EXPECT_TRUE(player.closePlayer(&c));
    }
    MpPlayer::uninit();
}

constexpr auto kPacked = TCanvasChoice::Planar::Never;
constexpr auto kShader = TCanvasChoice::Planar::Always;
constexpr auto kWrite = TCanvasChoice::Use::Always;
constexpr auto kQuad = TCanvasChoice::Use::Never;

// BT.601 and BT.709 limited range, and full-range MJPEG; pictures written into the
// framebuffer and drawn as quads, in widgets of the picture's size, wider (bars) and larger
// (the written-through picture drawn scaled after all).
const ColourRow kColourRows[] = {
    {"rectangle", "h264_aac.mp4", {false, 0, kPacked, kWrite}},
    {"rectangle_quad", "h264_aac.mp4", {false, 0, kPacked, kQuad}},
    {"rectangle_with_bars", "h264_aac.mp4", {false, 0, kPacked, kWrite}, 200, 120},
    {"rectangle_with_bars_quad", "h264_aac.mp4", {false, 0, kPacked, kQuad}, 200, 120},
    {"rectangle_scaled_up", "h264_aac.mp4", {false, 0, kPacked, kWrite}, 200, 150},
    {"tiled", "h264_aac.mp4", {true, 64, kPacked}},
    {"shader", "h264_aac.mp4", {false, 0, kShader}},
    {"rectangle_bt709", "colours_bt709.mp4", {false, 0, kPacked}},
    {"shader_bt709", "colours_bt709.mp4", {false, 0, kShader}},
    {"rectangle_full_range", "tl_b30.mkv", {false, 0, kPacked}},
    {"shader_full_range", "tl_b30.mkv", {false, 0, kShader}},
};

INSTANTIATE_TEST_SUITE_P(Canvases, WidgetColours, ::testing::ValuesIn(kColourRows),
                         [](const ::testing::TestParamInfo<ColourRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
