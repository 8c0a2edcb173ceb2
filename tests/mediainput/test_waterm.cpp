// The "waterm" input: a watermark file opened as an input of its own and overlaid on
// every video stream of the main input.
#include "EditChainStream.h"
#include "InputRegistry.h"
#include "LogCapture.h"
#include "MediaInputBase.h"
#include "StreamEditor.h"
#include "TestMedia.h"
#include "WaterMarkInput.h"
#include "avMediaInput.h"
#include "test_waterm_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace {

// Checks the watermark input from its text forms down to decoded pixels. The first tests compare
// the nested description, the overlay graph and the parsed options with exact values and decode
// nothing. The fixture tests then open a clip through a "waterm" description, take the per-stream
// WaterMStream and overlay editor from the WaterMarkInput, and judge the frames that firstFrame
// returns. Those frames belong to the test, which frees them, while the input and its streams live
// until the file is closed in TearDown.
struct DescriptionRow {
    const char* file;
    WaterMarkPlacement placement;
    const char* expected;
};

TEST(WaterMarkDescription, NestsAnFfmpegOnlyInputScaledWhenASizeIsSetAndEscapesCommas) {
    // A placement is x, y, width, height, transparency. Only the size reaches the description: in
    // the second row 100 and 50 appear in the crop option, while 10, 20 and the transparency of 50
    // are left to the overlay graph.
    const DescriptionRow rows[] = {
        {"/m/logo.png", {10, 20, 0, 0, 0}, "normal=raw:ffmpeg,fn:file:/m/logo.png"},
        {"/m/logo.png",
         {10, 20, 100, 50, 50},
         "normal=raw:ffmpeg,crop:0:0:0:0:100:50:100:50:0,fn:file:/m/logo.png"},
        {"/m/a,b,,c.png", {0, 0, 0, 0, 0}, "normal=raw:ffmpeg,fn:file:/m/a\\,b\\,\\,c.png"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WaterMStream::watermarkDescription(row.file, row.placement), row.expected)
            << row.file;
    // Built whole, however long the name.
    const std::string longName(5000, 'x');
    // An all-zero placement adds no crop and a name of x's needs no escaping, so the length is
    // exactly prefix plus name: 26 + 5000 = 5026.
    EXPECT_EQ(WaterMStream::watermarkDescription(longName, {}).size(),
              std::string("normal=raw:ffmpeg,fn:file:").size() + longName.size());
}

TEST(WaterMarkGraph, OpaqueOverlaysDirectlyElseDividesTheAlphaWithOneDecimal) {
    // The expected divisors fit 100 / (100 - transparency) with one decimal: 100/99 prints as 1.0
    // and 100/50 as 2.0. At 100 that would divide by zero, so the row expects 100.0, the value
    // that 99 gives.
    const struct {
        int transparency;
        const char* expected;
    } rows[] = {
        {0, "[i0] [i1] overlay=10:20 "},
        {-3, "[i0] [i1] overlay=10:20 "},
        {1, "[i1] format=rgba,lutrgb=a=val/1.0 [over_o]; [i0] [over_o] overlay=10:20 "},
        {50, "[i1] format=rgba,lutrgb=a=val/2.0 [over_o]; [i0] [over_o] overlay=10:20 "},
        {100, "[i1] format=rgba,lutrgb=a=val/100.0 [over_o]; [i0] [over_o] overlay=10:20 "},
        // Past 100 the divisor would be zero or negative.
        {250, "[i1] format=rgba,lutrgb=a=val/100.0 [over_o]; [i0] [over_o] overlay=10:20 "},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WaterMarkInput::overlayGraph({10, 20, 0, 0, row.transparency}), row.expected)
            << row.transparency;
}

TEST(WaterMarkKeys, WrongPlacementCountIsLoggedAndIgnoredAndTheLastFileWins) {
    // The capture has to exist before the parsing, because the message is logged during it.
    mp::test::LogCapture log;
    std::unique_ptr<MediaInputBase> input(
        parseInputDescription("waterm=wopt:1:2:3:4:5,wopt:7:8:9,wf:first.png,wf:second.png"));
    auto* wm = dynamic_cast<WaterMarkInput*>(input.get());
    ASSERT_NE(wm, nullptr);
    EXPECT_TRUE(log.contains("INPUT:WM", "the params number is not correct for WM"));
    // The three-number wopt comes after the valid one, so x still being 1 and not 7 shows that a
    // rejected option changes nothing already set.
    EXPECT_EQ(wm->placement().x, 1);
    EXPECT_EQ(wm->placement().transparency, 5);
    EXPECT_EQ(wm->watermarkFile(), "second.png");
    // The description has no fn: part, so there is no main input to take streams from.
    EXPECT_EQ(wm->streamCount(), 0);
}

TEST_F(WaterMarkOnFile, AnImageIsOverlaidUnscaledAtItsPlaceAndAudioPassesUnchanged) {
    const std::string clip = mp::test::mediaPath("h264_aac.mp4");
    openAndStart(clip);
    // The clip's own first frame is the reference; it is kept after the file is closed and
    // compared with the marked one below.
    AVFrame* plain = firstFrame();
    ASSERT_NE(plain, nullptr);
    // openAndStart overwrites file_ without closing what it held, and TearDown closes only the
    // last one, so the first file is closed here.
    avMedia_CloseInputFile(file_);
    file_ = nullptr;

    openAndStart("waterm=wf:" + mp::test::mediaPath("rgba.png") + ",wopt:10:20:0:0:0,fn:" + clip);
    WaterMarkInput* wm = waterMark();
    ASSERT_NE(wm, nullptr);
    ASSERT_EQ(file_->streamCount, 2);
    // Only the video stream is replaced by an edit chain; stream 1 is the sound and keeps its own
    // stream object, with no watermark beside it.
    EXPECT_NE(dynamic_cast<EditChainStream*>(file_->streams[0]->stream), nullptr);
    EXPECT_EQ(dynamic_cast<EditChainStream*>(file_->streams[1]->stream), nullptr);
    EXPECT_EQ(wm->watermarkStream(1), nullptr);
    ASSERT_NE(wm->overlayEditor(0), nullptr);
    // Transparency 0 takes the direct overlay, so no alpha division may show up in the graph.
    EXPECT_EQ(wm->overlayEditor(0)->graphText().find("lutrgb"), std::string::npos);

    AVFrame* marked = firstFrame();
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->width, plain->width);
    EXPECT_EQ(marked->height, plain->height);
    // The 64x48 picture covers 10..73 x 20..67; outside it the frame is the clip's own.
    EXPECT_GT(lumaDifference(marked, plain, 12, 22, 70, 66), 0);
    // Both areas stay clear of the picture: the first ends at row 17, above row 20, and the second
    // starts at (76, 70), past the last covered pixel (73, 67).
    EXPECT_EQ(lumaDifference(marked, plain, 0, 0, 320, 18), 0);
    EXPECT_EQ(lumaDifference(marked, plain, 76, 70, 320, 240), 0);
    av_frame_free(&plain);
    av_frame_free(&marked);
}

TEST_F(WaterMarkOnFile, EveryFrameIsMarkedToTheEndAndARebuiltGraphReopensTheEndedImage) {
    openAndStart("waterm=wf:" + mp::test::mediaPath("rgba.png") +
                 ",fn:" + mp::test::mediaPath("h264_aac.mp4"));
    WaterMarkInput* wm = waterMark();
    ASSERT_NE(wm, nullptr);
    WaterMStream* mark = wm->watermarkStream(0);
    ASSERT_NE(mark, nullptr);

    // Without a wopt the mark sits over the top-left corner, where the chroma sample (4, 4) is
    // read.
    auto isMarked = [](const AVFrame* f) { return redChromaAtCorner(f) > 160; };
    int frames = 0;
    // The counter lives outside the loop because the later loop goes on from 10.
    for (; frames < 10; ++frames) {
        AVFrame* frame = firstFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(isMarked(frame)) << frames;
        av_frame_free(&frame);
    }
    // The image must have ended by now, or the rebuild below would not prove that it is opened
    // again.
    ASSERT_TRUE(mark->isEOF());
    // Started only here, so that the message from the first opening cannot satisfy the check.
    mp::test::LogCapture log;
    ASSERT_EQ(wm->overlayEditor(0)->changeInput("i0", nullptr), 0);
    EXPECT_TRUE(log.contains("INPUT:normal", "Ready to open file: file:"));
    EXPECT_FALSE(mark->isEOF());

    // firstFrame returns null at the end of the input but also after its deadline; the total of 10
    // + 65 = 75 tells a full read from one that stalled.
    while (AVFrame* frame = firstFrame()) {
        EXPECT_TRUE(isMarked(frame)) << frames;
        av_frame_free(&frame);
        ++frames;
    }
    EXPECT_EQ(frames, 75);
    // All editors finished: nothing more, and the main file is not read again.
    AVPacket* packet = av_packet_alloc();
    EXPECT_EQ(wm->getPacket(packet), AVERROR_EOF);
    av_packet_free(&packet);
}

TEST_F(WaterMarkOnFile, EachVideoAfterAnAudioStreamGetsAWatermarkOfItsOwn) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    const std::string twoVideos = (dir / "audio_then_two_videos.mkv").string();
    // Mapping the sound first and the same video twice gives stream 0 audio and streams 1 and 2
    // video. -y replaces a file left by an earlier run.
    const std::string remux = "ffmpeg -v error -y -i '" + mp::test::mediaPath("h264_aac.mp4") +
                              "' -map 0:a -map 0:v -map 0:v -c copy '" + twoVideos + "'";
    if (std::system(remux.c_str()) != 0)
        GTEST_SKIP() << "ffmpeg could not make the two-video file";
    // The default would use only stream 0, which is the sound here, so both videos are named.
    openAndStart("waterm=wf:" + mp::test::mediaPath("rgba.png") + ",fn:" + twoVideos, {1, 2});
    WaterMarkInput* wm = waterMark();
    ASSERT_NE(wm, nullptr);
    ASSERT_EQ(file_->streamCount, 3);
    EXPECT_EQ(wm->watermarkStream(0), nullptr);
    ASSERT_NE(wm->watermarkStream(1), nullptr);
    ASSERT_NE(wm->watermarkStream(2), nullptr);
    // Each video has its own image input instead of sharing one.
    EXPECT_NE(wm->watermarkStream(1)->watermarkInput(), wm->watermarkStream(2)->watermarkInput());
    EXPECT_NE(wm->overlayEditor(1), nullptr);
    EXPECT_NE(wm->overlayEditor(2), nullptr);
    EXPECT_EQ(dynamic_cast<EditChainStream*>(file_->streams[0]->stream), nullptr);

    // Reading the two videos in turn shows that neither loses its mark while the other advances.
    for (int round = 0; round < 5; ++round) {
        for (int stream : {1, 2}) {
            AVFrame* frame = firstFrame(stream);
            ASSERT_NE(frame, nullptr) << stream;
            EXPECT_GT(redChromaAtCorner(frame), 160) << stream;
            av_frame_free(&frame);
        }
    }
    fs::remove(twoVideos);
}

TEST_F(WaterMarkOnFile, StartingAgainKeepsTheOverlayEditorTheEditChainReads) {
    openAndStart("waterm=wf:" + mp::test::mediaPath("rgba.png") +
                 ",fn:" + mp::test::mediaPath("h264_aac.mp4"));
    WaterMarkInput* wm = waterMark();
    ASSERT_NE(wm, nullptr);
    StreamEditor* editor = wm->overlayEditor(0);
    ASSERT_NE(editor, nullptr);
    // openAndStart has already started the input, so this is the second start; it must succeed and
    // leave the editor in place.
    ASSERT_TRUE(wm->start());
    EXPECT_EQ(wm->overlayEditor(0), editor);
    AVFrame* frame = firstFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_GT(redChromaAtCorner(frame), 160);
    av_frame_free(&frame);
}

TEST_F(WaterMarkOnFile, AFileNameWithACommaOpensThroughTheEscapedDescription) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    const fs::path copy = dir / "water,mark.png";
    // The file on disk has a bare comma in its name; overwriting lets the test run again over a
    // leftover copy.
    fs::copy_file(mp::test::mediaPath("rgba.png"), copy, fs::copy_options::overwrite_existing);
    // One level of the outer description removes one backslash.
    openAndStart("waterm=wf:" + (dir / "water\\,mark.png").string() +
                 ",wopt:0:0:32:24:0,fn:" + mp::test::mediaPath("h264_aac.mp4"));
    WaterMarkInput* wm = waterMark();
    ASSERT_NE(wm, nullptr);
    ASSERT_NE(wm->watermarkStream(0), nullptr);
    // The outer parser turns "water\,mark.png" into "water,mark.png"; the nested description has
    // to escape that comma again for the image to open.
    EXPECT_EQ(wm->watermarkStream(0)->fileName(), copy.string());
    AVFrame* frame = firstFrame();
    ASSERT_NE(frame, nullptr);
    av_frame_free(&frame);
    fs::remove(copy);
}

TEST_F(WaterMarkOnFile, AMissingWatermarkIsLoggedAndTheVideoPlaysUnmarked) {
    mp::test::LogCapture log;
    openAndStart("waterm=wf:/nonexistent/wm.png,fn:" + mp::test::mediaPath("h264_aac.mp4"));
    EXPECT_TRUE(log.contains("WATERMINPUT", "can not start wm file for vid 0"));
    EXPECT_EQ(waterMark()->watermarkStream(0), nullptr);
    // With no watermark the video stream is not wrapped in an edit chain, and frames come straight
    // from the clip at its own width of 320.
    EXPECT_EQ(dynamic_cast<EditChainStream*>(file_->streams[0]->stream), nullptr);
    AVFrame* frame = firstFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 320);
    av_frame_free(&frame);
}

} // namespace
