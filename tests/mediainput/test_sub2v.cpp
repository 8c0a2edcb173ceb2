// The "sub2v" input: subtitle streams drawn onto canvases and overlaid on video streams.
#include "EditChainStream.h"
#include "InputRegistry.h"
#include "LogCapture.h"
#include "StreamEditor.h"
#include "Sub2VInput.h"
#include "TestMedia.h"
#include "test_sub2v_kit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace {

TEST(Sub2VKeys, SubListsReplaceEarlierOnesAndTooShortOnesAreRefused) {
    mp::test::LogCapture log;
    std::unique_ptr<MediaInputBase> input(
        parseInputDescription("sub2v=sub:2:0,sub:5:1:0,sub:2:3:4,sub:7"));
    auto* sub = dynamic_cast<Sub2VInput*>(input.get());
    ASSERT_NE(sub, nullptr);
    const std::map<int, std::vector<int>> expected{{2, {3, 4}}, {5, {1, 0}}};
    EXPECT_EQ(sub->burnInTable(), expected);
    EXPECT_TRUE(log.contains("INPUT:SUB2VINPUT", "sub opt number is wrong"));
}

TEST(Sub2VGraph, CentresTheCanvasAboveTheBottomBarButNeverAboveTheMiddle) {
    EXPECT_EQ(Sub2VInput::overlayGraph(60),
              "[i0] [i1] overlay=(W-w)/2:max(H-h-60\\,max((H-h)/2\\,0)) ");
    EXPECT_EQ(Sub2VInput::overlayGraph(0),
              "[i0] [i1] overlay=(W-w)/2:max(H-h-0\\,max((H-h)/2\\,0)) ");
    // A negative bar would put a double minus into the expression.
    EXPECT_EQ(Sub2VInput::overlayGraph(-8), Sub2VInput::overlayGraph(0));
}

// One 4x2 bitmap rectangle of palette colour 1 (opaque white) at (x, y).
struct OneRect {
    AVSubtitle sub{};
    AVSubtitleRect rect{};
    AVSubtitleRect* rects[1] = {&rect};
    uint8_t pixels[8];
    uint32_t palette[256] = {0, 0xffffffffu};
    OneRect(int64_t pts, uint32_t startMs, uint32_t endMs, int x, int y) {
        std::memset(pixels, 1, sizeof(pixels));
        rect.type = SUBTITLE_BITMAP;
        rect.x = x;
        rect.y = y;
        rect.w = 4;
        rect.h = 2;
        rect.nb_colors = 2;
        rect.data[0] = pixels;
        rect.linesize[0] = 4;
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
        sub.pts = pts;
        sub.start_display_time = startMs;
        sub.end_display_time = endMs;
        sub.num_rects = 1;
        sub.rects = rects;
    }
};

int opaquePixels(const AVFrame* canvas) {
    int n = 0;
    for (int y = 0; y < canvas->height; ++y)
        for (int x = 0; x < canvas->width; ++x)
            n += canvas->data[0][y * canvas->linesize[0] + 4 * x + 3] != 0;
    return n;
}

TEST(Sub2VCanvas, ASubtitleShowsFromItsStartAndTheHeartbeatClearsItAtItsEnd) {
    mp::test::LogCapture log;
    Sub2VStream stream;
    stream.addEditor(nullptr, "i1");
    stream.setCanvasSize(32, 16, 1, 1, nullptr);
    Sub2VStream::Target& target = stream.targets()[0];

    OneRect shown(10000000, 0, 2000, 3, 5);
    stream.renderSubtitle(target, &shown.sub);
    ASSERT_NE(target.canvas.get(), nullptr);
    EXPECT_EQ(target.canvas->format, AV_PIX_FMT_BGRA);
    EXPECT_EQ(target.lastPushed, 10000000);
    EXPECT_EQ(target.expiry, 12000000);
    EXPECT_EQ(opaquePixels(target.canvas.get()), 8);

    // At exactly its end plus nothing the subtitle is still valid.
    stream.heartbeat(12000000);
    EXPECT_EQ(opaquePixels(target.canvas.get()), 8);
    stream.heartbeat(12000001);
    EXPECT_EQ(opaquePixels(target.canvas.get()), 0);
    EXPECT_EQ(target.lastPushed, 12000000);
    EXPECT_EQ(target.expiry, INT64_MAX);
    // Without an editor nothing asks for the canvas.
    EXPECT_TRUE(log.contains("INPUT:SUB2VST", "Can not select a valid id"));
}

TEST(Sub2VCanvas, ASubtitleDecodedLateStartsAtTheLastPushAndOneAlreadyOverIsDropped) {
    Sub2VStream stream;
    stream.addEditor(nullptr, "i1");
    stream.setCanvasSize(32, 16, 0, 0, nullptr);
    Sub2VStream::Target& target = stream.targets()[0];
    OneRect first(5000000, 0, 1000, 0, 0);
    stream.renderSubtitle(target, &first.sub);
    // Nothing asks for the canvas: only the expiry clears it.
    stream.heartbeat(8000000);
    ASSERT_EQ(target.lastPushed, 6000000);

    OneRect over(5200000, 0, 800, 0, 0);
    stream.renderSubtitle(target, &over.sub);
    EXPECT_EQ(target.lastPushed, 6000000);
    EXPECT_EQ(opaquePixels(target.canvas.get()), 0);

    OneRect late(5500000, 0, 3000, 0, 0);
    stream.renderSubtitle(target, &late.sub);
    EXPECT_EQ(target.lastPushed, 6000000);
    EXPECT_EQ(target.expiry, 8500000);
    EXPECT_EQ(opaquePixels(target.canvas.get()), 8);
}

TEST(Sub2VCanvas, SubtitlesBeforeTheOldPositionShowAgainAfterASeekBack) {
    Sub2VStream stream;
    stream.addEditor(nullptr, "i1");
    stream.setCanvasSize(32, 16, 1, 1, nullptr);
    Sub2VStream::Target& target = stream.targets()[0];
    OneRect later(30000000, 0, 2000, 0, 0);
    stream.renderSubtitle(target, &later.sub);
    ASSERT_EQ(target.lastPushed, 30000000);

    stream.seekto(0);
    OneRect earlier(5000000, 0, 2000, 0, 0);
    stream.renderSubtitle(target, &earlier.sub);
    EXPECT_EQ(target.lastPushed, 5000000);
    EXPECT_EQ(target.expiry, 7000000);
    EXPECT_EQ(opaquePixels(target.canvas.get()), 8);
}

TEST(Sub2VCanvas, ResizingReallocatesExistingCanvasesOfThatEditorOnly) {
    Sub2VStream stream;
    StreamEditor a, b;
    stream.addEditor(&a, "i1");
    stream.addEditor(&b, "i1");
    stream.setCanvasSize(32, 16, 0, 0, nullptr);
    for (auto& t : stream.targets())
        stream.prepareCanvas(t);
    stream.setCanvasSize(64, 48, 4, 3, &b);
    EXPECT_EQ(stream.targets()[0].canvas->width, 32);
    EXPECT_EQ(stream.targets()[1].canvas->width, 64);
    EXPECT_EQ(stream.targets()[1].canvas->height, 48);
    // A canvas of no size is never allocated.
    stream.setCanvasSize(0, 0, 0, 0, nullptr);
    EXPECT_EQ(stream.targets()[0].canvas, nullptr);
    stream.flushOutput(true);
}

class Sub2VOnFile : public ::testing::Test {
protected:
    void TearDown() override {
        if (file_)
            avMedia_CloseInputFile(file_);
    }
    Sub2VInput* input() const { return dynamic_cast<Sub2VInput*>(file_->input); }
    avMediainputfile* file_ = nullptr;
};

TEST_F(Sub2VOnFile, SubtitlesAppearInTheLowerHalfOfTheVideoOnlyWhileTheyAreShown) {
    const std::string clip = mp::test::mediaPath("two_audio_srt.mkv");
    WholeRead reference;
    ASSERT_NO_FATAL_FAILURE(readPlain(clip, &reference));

    file_ = openUsed("sub2v=sub:3:0,fn:" + clip, {0, 1, 3});
    ASSERT_NE(file_, nullptr);
    ASSERT_NE(input(), nullptr);
    ASSERT_NE(input()->subtitleStream(3), nullptr);
    EXPECT_EQ(file_->streams[3]->stream->mediaType(), AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(input()->overlayEditor(0), nullptr);
    EXPECT_EQ(input()->editChain(0), file_->streams[0]->stream);
    WholeRead burnt;
    readWhole(file_, 0, &burnt);
    ASSERT_TRUE(burnt.finished);
    EXPECT_GT(burnt.audioFrames, 0);
    // When the main input ends before the last canvas was used, the overlay repeats the
    // last picture once for it.
    ASSERT_GE(burnt.video.size(), reference.video.size());
    EXPECT_LE(burnt.video.size(), reference.video.size() + 1);
    ASSERT_GE(burnt.video.size(), 70u);

    const int h = reference.video[0]->height;
    // 25 fps; subtitles from 0.5 to 1.5 s and from 1.8 to 2.6 s.
    for (int k : {5, 41, 70}) {
        EXPECT_EQ(lumaRowsDiffer(burnt.video[k], reference.video[k], 0, h), 0) << "frame " << k;
    }
    for (int k : {25, 55}) {
        EXPECT_EQ(lumaRowsDiffer(burnt.video[k], reference.video[k], 0, h / 2), 0) << k;
        EXPECT_GT(lumaRowsDiffer(burnt.video[k], reference.video[k], h / 2, h), 50) << k;
    }
    Sub2VStream* subs = input()->subtitleStream(3);
    ASSERT_EQ(subs->targets().size(), 1u);
    EXPECT_TRUE(subs->targets()[0].ended);
}

// A host's read decodes the subtitles well ahead of the pictures they go on, so their ends
// cannot wait for the other streams to catch up.
TEST(Sub2VPlayback, BurntInSubtitlesLeaveThePictureAtTheirEndWhileTheHostReadsAhead) {
    // 25 fps from 0.023 s; "First line" 0.523-1.523 s, "Second line" 1.823-2.623 s.
    expectSubtitlesShownAt(mp::test::mediaPath("video_srt.mkv"), 2,
                           {{0.40, false},
                            {0.60, true},
                            {1.45, true},
                            {1.56, false},
                            {1.70, false},
                            {1.90, true},
                            {2.55, true},
                            {2.66, false},
                            {2.90, false}});
}

// The read ahead has long reached the end of the subtitles when the host seeks back.
TEST(Sub2VPlayback, SubtitlesShowAgainAfterASeekBackFromTheMiddleOrTheEnd) {
    for (const int framesBeforeSeek : {90, 100000}) {
        SCOPED_TRACE(framesBeforeSeek);
        expectSubtitlesShownAt(
            mp::test::mediaPath("video_srt.mkv"), 2,
            {{0.40, false}, {1.00, true}, {1.70, false}, {2.00, true}, {2.80, false}},
            framesBeforeSeek);
    }
}

// A merge drains its first part before the second starts: that is not the end of the
// subtitles, which show in the second part on the merge's timeline, also after a change of
// size there (which rebuilds the overlay).
TEST(Sub2VPlayback, SubtitlesOverAMergeShowInEveryPart) {
    const std::string clip = mp::test::mediaPath("video_srt.mkv");
    const std::string other = mp::test::mediaPath("b640_mono.mp4");
    // The second part starts where the first one's pictures and sound ended, 3.019 s.
    expectSubtitlesShownIn("merge=fn:normal=fn:" + clip + ",fn:normal=fn:" + clip,
                           "sub2v=sub:2:0,fn:merge=fn:normal=fn:" + clip + "\\,fn:normal=fn:" +
                               clip,
                           {{1.00, true}, {1.70, false}, {3.62, true}, {4.72, false},
                            {5.02, true}, {5.82, false}});
    // A second part without subtitles, of another size, plays on without any.
    expectSubtitlesShownIn("merge=fn:normal=fn:" + clip + ",fn:normal=fn:" + other,
                           "sub2v=sub:2:0,fn:merge=fn:normal=fn:" + clip + "\\,fn:normal=fn:" +
                               other,
                           {{2.00, true}, {3.50, false}, {4.90, false}});
}

TEST_F(Sub2VOnFile, ALetterboxedVideoGetsItsSubtitlesAboveTheBottomBar) {
    // 320x240 shown in 320x360: 60 black rows above and below.
    file_ = openUsed("sub2v=sub:3:0,fn:normal=crop:0:0:0:0:320:360:320:360:1\\,fn:" +
                         mp::test::mediaPath("two_audio_srt.mkv"),
                     {0, 3});
    ASSERT_NE(file_, nullptr);
    ASSERT_NE(input()->overlayEditor(0), nullptr);
    EXPECT_NE(input()->overlayEditor(0)->graphText().find("overlay=(W-w)/2:max(H-h-60\\,"),
              std::string::npos)
        << input()->overlayEditor(0)->graphText();
    WholeRead burnt;
    readWhole(file_, 0, &burnt, 1);
    ASSERT_EQ(burnt.video.size(), 1u);
    EXPECT_EQ(burnt.video[0]->height, 360);
}

TEST_F(Sub2VOnFile, AnAudioNamedAsSubtitlesIsRefusedAndMissingPositionsAreSkipped) {
    mp::test::LogCapture log;
    const std::string clip = mp::test::mediaPath("two_audio_srt.mkv");
    std::unique_ptr<MediaInputBase> parsed(
        parseInputDescription("sub2v=sub:3:0:9,sub:1:0,sub:12:0,fn:" + clip));
    auto* sub = dynamic_cast<Sub2VInput*>(parsed.get());
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->editChain(0), nullptr);
    EXPECT_EQ(sub->editChain(0)->label(), "sub2v for vid 0, sid 3");
    EXPECT_NE(sub->subtitleStream(3), nullptr);
    EXPECT_EQ(sub->subtitleStream(1), nullptr);
    EXPECT_EQ(sub->subtitleStream(12), nullptr);
    EXPECT_EQ(sub->editChain(9), nullptr);
    EXPECT_TRUE(log.contains("INPUT:SUB2VINPUT", "stream 1 is not a subtitle stream"));
}

} // namespace
