// Bitmap subtitles made in memory over pictures without an editor, and over a 3D
// editor of a real clip: when a subtitle starts, forced-only filtering, both eyes of a
// side-by-side picture, and the decoded picture staying untouched.
#include "TestMedia.h"
#include "VideoTestKit.h"

#include "avMediaInput.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace {

using namespace mp::test;

// One opaque white rectangle of w x h at (x, y) on the subtitle canvas.
AVSubtitle bitmapSubtitle(double seconds, uint32_t startMs, uint32_t endMs, int x, int y, int w,
                          int h, bool forced) {
    SubRectSpec rect;
    rect.x = x;
    rect.y = y;
    rect.w = w;
    rect.h = h;
    rect.forced = forced;
    return makeBitmapSubtitle(static_cast<int64_t>(seconds * 1000000), startMs, endMs, {rect});
}

int differing(const Picture& a, const Picture& b, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = x0; x < x1; ++x)
            n += std::memcmp(a.bytes.data() + y * a.lineSize + x * 3,
                             b.bytes.data() + y * b.lineSize + x * 3, 3) != 0;
    return n;
}

class SubtitleOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        videoApp();
        render = std::make_unique<MpVideoRender>(host);
        render->setWallClock(clock.fn());
        video = videoStreamRecord(64, 48, AVRational{1, 25});
        subs = videoStreamRecord(64, 48, AVRational{0, 1});
        subs.mediaType = AVMEDIA_TYPE_SUBTITLE;
        render->openStreams(&video, &subs);
    }
    void queue(AVSubtitle s) { ASSERT_TRUE(render->enqueueSubtitle(&s)); }
    // Shows a picture at seconds; returns how many pixels the subtitle changed.
    int showAt(double seconds) {
        FramePtr f = makeFrame(64, 48, static_cast<int64_t>(seconds * 1000000));
        EXPECT_TRUE(render->onVideoFrame(f.get()));
        return showQueued();
    }
    // x0, x1: the columns counted (x1 0: to the right edge).
    int showQueued(int x0 = 0, int x1 = 0) {
        const size_t before = host.snapshotsCopy().size();
        render->setSnapshotBits(3);
        clock.now = render->frameTimer() + 1.0;
        render->refreshTick();
        const auto shots = host.snapshotsCopy();
        if (shots.size() != before + 2)
            return -1;
        return differing(shots[before], shots[before + 1], x0, x1 ? x1 : shots[before].width);
    }

    FakeRenderHost host;
    ManualClock clock;
    avMediaInputStream video, subs;
    std::unique_ptr<MpVideoRender> render;
};

TEST_F(SubtitleOverlayTest, ASubtitleShowsFromItsStartDisplayTimeUntilItsEnd) {
    queue(bitmapSubtitle(1.0, 500, 1000, 8, 30, 48, 10, false));
    EXPECT_EQ(showAt(1.0), 0);
    EXPECT_EQ(showAt(1.48), 0);
    EXPECT_GT(showAt(1.52), 100);
    EXPECT_GT(showAt(1.96), 100);
    // Expired before the picture after its end.
    EXPECT_EQ(showAt(2.04), 0);
    EXPECT_EQ(render->queuedSubtitles(), 0);
}

TEST_F(SubtitleOverlayTest, WithForcedOnlyAnUnforcedSubtitleShowsNothing) {
    host.forcedOnly = 1;
    queue(bitmapSubtitle(0.0, 0, 5000, 8, 30, 48, 10, false));
    EXPECT_EQ(showAt(0.2), 0);
    EXPECT_EQ(showAt(0.24), 0);
}

TEST_F(SubtitleOverlayTest, WithForcedOnlyAForcedSubtitleStillShows) {
    host.forcedOnly = 1;
    queue(bitmapSubtitle(0.0, 0, 5000, 8, 30, 48, 10, true));
    EXPECT_GT(showAt(0.2), 100);
}

// Regression: the canvas kept the rectangles that forced-only had just removed, so they
// stayed on screen until the next subtitle.
TEST_F(SubtitleOverlayTest, SwitchingForcedOnlyOnTakesTheUnforcedRectanglesOffAtOnce) {
    SubRectSpec unforced, forced;
    unforced.x = 2;
    forced.x = 40;
    unforced.y = forced.y = 30;
    unforced.w = forced.w = 20;
    unforced.h = forced.h = 10;
    forced.forced = true;
    queue(makeBitmapSubtitle(0, 0, 5000, {unforced, forced}));
    for (int i = 0; i < 3; ++i) {
        FramePtr f = makeFrame(64, 48, 200000 + i * 40000);
        ASSERT_TRUE(render->onVideoFrame(f.get()));
    }
    EXPECT_GT(showQueued(0, 30), 100);
    host.forcedOnly = 1;
    EXPECT_EQ(showQueued(0, 30), 0);
    EXPECT_GT(showQueued(34, 64), 100);
}

TEST_F(SubtitleOverlayTest, RepeatedRefreshesWhilePausedNeverBlendIntoTheDecodedPicture) {
    queue(bitmapSubtitle(0.0, 0, 5000, 8, 30, 48, 10, false));
    FramePtr f = makeFrame(64, 48, 200000);
    ASSERT_TRUE(render->onVideoFrame(f.get()));
    FramePtr g = makeFrame(64, 48, 240000);
    ASSERT_TRUE(render->onVideoFrame(g.get()));
    EXPECT_GT(showQueued(), 100);
    host.paused = true;
    const int first = showQueued();
    const int second = showQueued();
    EXPECT_GT(first, 100);
    EXPECT_EQ(first, second);
    const auto shots = host.snapshotsCopy();
    ASSERT_GE(shots.size(), 6u);
    // The decoded snapshots of the two paused refreshes are the same picture.
    EXPECT_EQ(shots[2].bytes, shots[4].bytes);
    EXPECT_EQ(shots[3].bytes, shots[5].bytes);
    // And the frame the caller handed in was never drawn on.
    EXPECT_EQ(g->data[0][35 * g->linesize[0] + 20], 100);
}

TEST(SubtitleOverlay3D, ASideBySidePictureGetsTheSubtitleInBothHalves) {
    videoApp();
    FakeRenderHost host;
    ManualClock clock;
    MpVideoRender render(host);
    render.setWallClock(clock.fn());
    avMediainputfile* file = avMedia_ParseInputFileSimple(mediaPath("h264_aac.mp4").c_str());
    ASSERT_NE(file, nullptr);
    avMediaInputStream* video = nullptr;
    for (int i = 0; i < file->streamCount; ++i) {
        const bool isVideo = file->streams[i]->mediaType == AVMEDIA_TYPE_VIDEO;
        if (isVideo && !video)
            video = file->streams[i];
        avMedia_SetDiscardFlag(file->streams[i], isVideo ? 1 : 0);
    }
    ASSERT_NE(video, nullptr);
    avMediaInputStream subs = videoStreamRecord(320, 240, AVRational{0, 1});
    subs.mediaType = AVMEDIA_TYPE_SUBTITLE;
    render.openStreams(video, &subs);
    AVEditConf conf;
    std::memset(&conf, 0, sizeof(conf));
    conf.enable3D = 1;
    conf.video3D.inputLayout = STEREO_IN_SBS;
    conf.video3D.outputLayout = STEREO_OUT_SBS_DOUBLE;
    ASSERT_TRUE(render.rebuildEditor(conf));
    AVSubtitle s = bitmapSubtitle(0.0, 0, 10000, 40, 200, 240, 20, false);
    ASSERT_TRUE(render.enqueueSubtitle(&s));

    // A picture of the clip's own size; the editor gives both eyes side by side.
    FramePtr frame = makeFrame(320, 240, 0);
    ASSERT_TRUE(render.onVideoFrame(frame.get()));
    render.setSnapshotBits(3);
    clock.now = render.frameTimer() + 1.0;
    render.refreshTick();
    const auto shots = host.snapshotsCopy();
    avMedia_CloseInputFile(file);
    ASSERT_EQ(shots.size(), 2u);
    const Picture& edited = shots[1];
    ASSERT_EQ(edited.width % 2, 0);
    const int half = edited.width / 2;
    // The doubled picture is flat grey apart from the subtitle.
    auto bright = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < edited.height; ++y)
            for (int x = x0; x < x1; ++x)
                n += edited.bytes[y * edited.lineSize + x * 3] > 200;
        return n;
    };
    const int left = bright(0, half), right = bright(half, edited.width);
    EXPECT_GT(left, 100);
    EXPECT_GT(right, 100);
    EXPECT_NEAR(left, right, left / 10);
}

} // namespace
