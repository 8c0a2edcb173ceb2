// The render between a fake controller and fake widgets, on a clock the test moves:
// queueing and early drop, the refresh's timing and late drop, snapshots and sizes,
// widget formats and planes, the subtitle ring, and the seek flush.
#include "VideoTestKit.h"

#include "video/TPixelFormat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace {

using namespace mp::test;

// Unlike a passive fake, the host here asks the render for its video clock, so sync decisions use
// the real value. Tests that need no correction against the master set that callback to null.
class VideoRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        videoApp();
        render = std::make_unique<MpVideoRender>(host);
        render->setWallClock(clock.fn());
        stream = videoStreamRecord(64, 48, AVRational{1, 25});
        render->openStreams(&stream, nullptr);
        host.videoClock = [this] { return render->videoClock(); };
    }
    // The callback captures the fixture and reaches into the render. It is dropped before the
    // members are destroyed, because the render goes before the host does.
    void TearDown() override { host.videoClock = nullptr; }

    // Queues without showing; a refresh is needed before the picture reaches the screen. The
    // ASSERT also means that a full queue fails the test here.
    void push(double seconds, AVPixelFormat format = AV_PIX_FMT_YUV420P) {
        FramePtr f = makeFrame(64, 48, static_cast<int64_t>(seconds * 1000000), format);
        ASSERT_TRUE(render->onVideoFrame(f.get()));
    }
    // Sound as the master, a display with an original output, three pictures queued.
    void queueWithSoundAsMaster() {
        // Sync 0 together with audio makes the sound the master. At 25 pictures a second the three
        // pushes below fill the queue, so a fourth before a refresh would be refused.
        host.audio = true;
        host.sync = 0;
        render->setOriginalViewSize(32, 24);
        push(0.0);
        push(0.04);
        push(0.08);
    }
    // A stream without a rate: the queue takes as many pictures as it may, which the
    // cases that queue six pictures before the first refresh need.
    void openWithoutRate() {
        // With no rate the limit is eight pictures instead of three. The record is a member, so it
        // lives as long as the render that is given its address.
        unrated = videoStreamRecord(64, 48, AVRational{0, 1});
        render->openStreams(&unrated, nullptr);
    }
    void pushWithoutTime() {
        FramePtr f = makeFrame(64, 48, AV_NOPTS_VALUE);
        ASSERT_TRUE(render->onVideoFrame(f.get()));
    }
    // Shows the first picture just as it is due and returns its time.
    double showFirst() {
        // The clock is set exactly on the frame timer, so the first picture is neither early nor
        // late.
        clock.now = render->frameTimer();
        render->refreshTick();
        return render->currentPictureTime();
    }

    FakeRenderHost host;
    ManualClock clock;
    avMediaInputStream stream;
    avMediaInputStream unrated;
    std::unique_ptr<MpVideoRender> render;
};

// The first push leaves the stored clock at 1.0 + 0.04 = 1.04. The untimed picture takes that as
// its time and moves the clock on by another frame to 1.08.
TEST_F(VideoRenderTest, APictureWithoutATimestampTakesTheVideoClock) {
    push(1.0);
    pushWithoutTime();
    EXPECT_NEAR(render->storedClock(), 1.08, 1e-9);
    EXPECT_DOUBLE_EQ(showFirst(), 1.0);
    clock.now = clock.now + 1.0;
    render->refreshTick();
    EXPECT_NEAR(render->currentPictureTime(), 1.04, 1e-9);
}

// Zero is a real timestamp and must not be confused with a missing one; the stored clock then
// stands at the end of that picture, 0.04.
TEST_F(VideoRenderTest, APictureAtTimeZeroKeepsItsTime) {
    push(0.0);
    EXPECT_NEAR(render->storedClock(), 0.04, 1e-9);
    push(0.04);
    EXPECT_DOUBLE_EQ(showFirst(), 0.0);
}

// At 0.03 after the timer the first picture stays, at 0.04 the second replaces it. The timer then
// moves by the delay, which keeps later pictures on an even beat.
TEST_F(VideoRenderTest, TheRefreshWaitsForTheFrameTimerPlusTheDelay) {
    push(0.0);
    push(0.04);
    push(0.08);
    EXPECT_DOUBLE_EQ(showFirst(), 0.0);
    const double timer = render->frameTimer();
    // The gap of 0.04 is the delay now.
    clock.now = timer + 0.03;
    render->refreshTick();
    EXPECT_DOUBLE_EQ(render->currentPictureTime(), 0.0);
    clock.now = timer + 0.04;
    render->refreshTick();
    EXPECT_DOUBLE_EQ(render->currentPictureTime(), 0.04);
    EXPECT_NEAR(render->frameTimer(), timer + 0.04, 1e-9);
    EXPECT_NEAR(render->lastPictureDuration(), 0.04, 1e-9);
}

// In these rows sync 0 follows the sound, or the video when there is no sound, and sync 2 follows
// an external clock. Drop 0 turns dropping off, 1 turns it on, and -1 lets it depend on the
// master, so video as master drops nothing.
struct LateRow {
    const char* name;
    bool audio;
    int sync, drop;
    double behind; // how far the master leads the video
    double shown;
    int left;
};

class LateDropTest : public VideoRenderTest, public ::testing::WithParamInterface<LateRow> {};

// Worked row, 0.10 behind: the video clock reads about 0.05 and the master 0.15. Pictures 0.04,
// 0.08 and 0.12 lie behind that and are dropped, 0.16 is shown and 0.20 stays queued. With a lead
// of 5.0 all are late, yet the last one, 0.20, is kept so that something is shown.
TEST_P(LateDropTest, DropsQueuedPicturesUntilOneIsDue) {
    const LateRow& r = GetParam();
    host.audio = r.audio;
    host.sync = r.sync;
    host.drop = r.drop;
    openWithoutRate();
    for (int i = 0; i < 6; ++i)
        push(i * 0.04);
    showFirst();
    // This is 0.01 past the second picture's due time, so the refresh has a picture to judge in
    // every row.
    clock.now = render->frameTimer() + 0.05;
    // Read after the clock has moved, so the lead is measured from the video's position at the
    // moment of the refresh.
    host.master = render->videoClock() + r.behind;
    render->refreshTick();
    EXPECT_NEAR(render->currentPictureTime(), r.shown, 1e-9);
    EXPECT_EQ(render->queuedPictures(), r.left);
}

// 25 pictures a second from 0 s; the first one is on screen.
INSTANTIATE_TEST_SUITE_P(
    Rows, LateDropTest,
    ::testing::Values(LateRow{"on time shows the next", true, 0, -1, 0.0, 0.04, 4},
                      LateRow{"behind the audio drops until one is due", true, 0, -1, 0.10, 0.16,
                              1},
                      LateRow{"far behind keeps the last queued one", true, 0, -1, 5.0, 0.20, 0},
                      LateRow{"video as master drops nothing", false, 0, -1, 0.10, 0.04, 4},
                      LateRow{"external clock with dropping on", false, 2, 1, 0.10, 0.16, 1},
                      LateRow{"dropping off shows the next at once", true, 0, 0, 0.10, 0.04, 4}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in a parameter name, so the spaces of
        // the readable row names are replaced. The cast matters because isalnum is undefined for a
        // negative char.
        std::string n = info.param.name;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

// Half a second passes before the first refresh, longer than all three pictures last. Timing must
// start from the first display: 0.04 after it, the second picture comes and one is left, where
// counting from the old timer would make them overdue.
TEST_F(VideoRenderTest, TheFirstPictureIsNotLateHoweverLongItsDecodingTook) {
    host.audio = true;
    host.sync = 0;
    host.videoClock = nullptr; // no correction against the master
    push(0.0);
    push(0.04);
    push(0.08);
    clock.now = clock.now + 0.5;
    render->refreshTick();
    EXPECT_DOUBLE_EQ(render->currentPictureTime(), 0.0);
    clock.now = clock.now + 0.04;
    render->refreshTick();
    EXPECT_NEAR(render->currentPictureTime(), 0.04, 1e-9);
    EXPECT_EQ(render->queuedPictures(), 1);
}

// Regression: on a loaded machine the display stalled between a seek's first picture
// coming due and its late check, and that picture, the one at the target, was dropped.
TEST_F(VideoRenderTest, TheFirstPictureIsNotDroppedAsLateWhenTheDisplayStalls) {
    host.audio = true;
    host.sync = 0;
    host.videoClock = nullptr;
    push(1.0);
    push(1.04);
    push(1.08);
    double wall = 100.0;
    // Each reading moves the time on by 0.1 s, so more than a frame passes between any two
    // readings inside one refresh. That recreates the stall without a real delay.
    render->setWallClock([&wall] { return wall += 0.1; });
    render->refreshTick();
    EXPECT_DOUBLE_EQ(render->currentPictureTime(), 1.0);
    // Two left means that only the picture at 1.0 was taken out and nothing after it was dropped.
    EXPECT_EQ(render->queuedPictures(), 2);
}

// The display takes 0.1 s, so the next picture is due at start + 0.1 + 0.04 = start + 0.14.
// Counted from the start of the display instead, 0.04 and 0.08 would both be overdue by then and
// the second picture would be skipped.
TEST_F(VideoRenderTest, APictureAfterASlowFirstDisplayIsNotDroppedAsLate) {
    queueWithSoundAsMaster();
    const double start = render->frameTimer();
    clock.now = start;
    // The sound runs 50 ms ahead of the first picture, as it does after a start.
    host.master = 0.05;
    host.duringDisplay = [&] { clock.now = clock.now + 0.1; };
    render->refreshTick();
    // Only the first display is slow; with the hook left in place the next refresh would move the
    // clock again.
    host.duringDisplay = nullptr;
    EXPECT_DOUBLE_EQ(render->currentPictureTime(), 0.0);
    clock.now = start + 0.14;
    // The sound kept playing during the slow display, so the master moves by the same 0.14 as the
    // wall clock.
    host.master = 0.05 + 0.14;
    render->refreshTick();
    EXPECT_NEAR(render->currentPictureTime(), 0.04, 1e-9);
    EXPECT_EQ(render->queuedPictures(), 1);
}

// The sound is still silent while the first picture takes 100 ms to show; once it
// plays, the second picture comes one frame after the end of that display, not two.
TEST_F(VideoRenderTest, AfterASlowFirstDisplayTheVideoClockCountsFromItsEnd) {
    queueWithSoundAsMaster();
    clock.now = render->frameTimer();
    host.master = 0.0;
    host.duringDisplay = [&] { clock.now = clock.now + 0.1; };
    render->refreshTick();
    host.duringDisplay = nullptr;
    const double end = clock.now;
    // The wall clock has moved 0.1 s, but the video clock still reads the picture's own time,
    // because it counts from the moment the display ended.
    EXPECT_NEAR(render->videoClock(), 0.0, 1e-9);
    clock.now = end + 0.04;
    host.master = 0.04;
    render->refreshTick();
    EXPECT_NEAR(render->currentPictureTime(), 0.04, 1e-9);
}

// The early drop happens as the picture arrives. onVideoFrame still returns true, so the producer
// does not offer it again, although the queue stays empty.
TEST_F(VideoRenderTest, APictureFarBehindTheAudioIsDroppedBeforeItIsQueued) {
    host.sync = 0;
    host.audio = true;
    push(1.0);
    showFirst();
    // The video clock reads 1.0 + drift; the master is a second ahead.
    host.master = render->videoClock() + 1.0;
    push(1.04);
    EXPECT_EQ(render->queuedPictures(), 0);
    // The dropped picture still moves the position on.
    render->refreshTick();
    EXPECT_NEAR(render->currentPictureTime(), 1.04, 1e-9);
}

// The same lead of one second as in the early drop case, but sync 1 makes the video its own
// master, so there is nothing to be late against and the picture is queued.
TEST_F(VideoRenderTest, NoEarlyDropWhileTheVideoIsTheMaster) {
    host.sync = 1;
    host.audio = true;
    push(1.0);
    showFirst();
    host.master = render->videoClock() + 1.0;
    push(1.04);
    EXPECT_EQ(render->queuedPictures(), 1);
}

// False means that the picture was not taken and the caller may offer the same one again; the
// queue is left as it was.
TEST_F(VideoRenderTest, AFullQueueRefusesAPictureAfterItsWait) {
    for (int i = 0; i < render->pictureHighWater(); ++i)
        push(i * 0.04);
    FramePtr f = makeFrame(64, 48, 1000000);
    EXPECT_FALSE(render->onVideoFrame(f.get()));
    EXPECT_EQ(render->queuedPictures(), render->pictureHighWater());
}

// How many pictures the queue takes before the producer waits, by the stream's rate: each
// one keeps a decoded picture alive, so the queue reaches a tenth of a second ahead of the
// one shown, never fewer than three pictures nor more than eight; pictures that alone set
// the pace (no sound read beside them) queue one.
struct HighWaterRow {
    const char* name;
    AVRational rate;
    int water;
    // Defaulted so that rows for a stream with sound can leave it out.
    bool alone = false;
};

class QueueDepthTest : public VideoRenderTest, public ::testing::WithParamInterface<HighWaterRow> {
protected:
    // A member and not a local, so the record stays alive while the render is open on it.
    avMediaInputStream rated;
};

TEST_P(QueueDepthTest, TheQueueTakesPicturesForATenthOfASecondAhead) {
    const HighWaterRow& row = GetParam();
    // Set before openStreams, so that the limit already takes it into account when the stream is
    // opened.
    host.alone = row.alone;
    rated = videoStreamRecord(64, 48, AVRational{0, 1});
    // The record is made without a rate and the row's rate is put in afterwards, so the average
    // frame rate alone tells the rows apart.
    rated.avgFrameRate = row.rate;
    render->openStreams(&rated, nullptr);
    EXPECT_EQ(render->pictureHighWater(), row.water);
    // The pictures lie 0.01 s apart whatever the rate says: the limit must come from the stream's
    // rate and not from the timestamps.
    for (int i = 0; i < row.water; ++i)
        push(i * 0.01);
    FramePtr f = makeFrame(64, 48, 1000000);
    EXPECT_FALSE(render->onVideoFrame(f.get()));
    EXPECT_EQ(render->queuedPictures(), row.water);
}

// A tenth of a second at 60 a second is 6 pictures. At 120 it would be 12, cut to 8; at 25 it is
// 2.5 and at 5 it is 0.5, both brought to 3. An unknown rate takes the upper limit, and pictures
// alone queue one whatever the rate.
const HighWaterRow kHighWaterRows[] = {
    {"TwentyFivePerSecondQueueThree", {25, 1}, 3},
    {"NtscRateQueuesThree", {30000, 1001}, 3},
    {"ThirtyPerSecondQueueThree", {30, 1}, 3},
    {"SixtyPerSecondQueueSix", {60, 1}, 6},
    {"AHundredTwentyPerSecondQueueEight", {120, 1}, 8},
    {"FivePerSecondQueueThree", {5, 1}, 3},
    {"AStreamWithoutARateQueuesEight", {0, 1}, 8},
    {"PicturesAloneQueueOne", {25, 1}, 1, true},
    {"PicturesAloneWithoutARateQueueOne", {0, 1}, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, QueueDepthTest, ::testing::ValuesIn(kHighWaterRows),
                         [](const ::testing::TestParamInfo<HighWaterRow>& info) {
                             return std::string(info.param.name);
                         });

// Regression: pausing once the step's picture was queued left it behind the picture on
// screen, so the step showed nothing new.
TEST_F(VideoRenderTest, AStepShowsTheNextPictureAtOnceAndPausesAgain) {
    host.step = true;
    push(0.0);
    push(0.04);
    EXPECT_EQ(host.togglePauses.load(), 0);
    render->refreshTick();
    EXPECT_EQ(host.togglePauses.load(), 1);
    EXPECT_DOUBLE_EQ(render->currentPictureTime(), 0.0);
    EXPECT_EQ(render->queuedPictures(), 1);
}

TEST_F(VideoRenderTest, TheEndIsReportedOnceWhenTheQueueRunsEmpty) {
    push(0.0);
    render->setInputEnded(true);
    showFirst();
    // The refresh that takes the last picture out does not report the end; the next one, which
    // finds the queue empty, does.
    EXPECT_EQ(host.eofReports.load(), 0);
    render->refreshTick();
    // A second refresh on the empty queue guards against a repeated report.
    render->refreshTick();
    EXPECT_EQ(host.eofReports.load(), 1);
    // Clearing the marks arms the report again, which is what playing on after an end needs.
    render->clearEndMarks();
    render->setInputEnded(true);
    render->refreshTick();
    EXPECT_EQ(host.eofReports.load(), 2);
}

// The first picture is taken off the queue while the seek is pending but gives no output. After
// the seek the second gives exactly one, so the held-back picture is not delivered late.
TEST_F(VideoRenderTest, NoPictureIsShownBeforeTheSeekHasLanded) {
    render->setOriginalViewSize(32, 24);
    host.seekDone = false;
    push(0.0);
    showFirst();
    EXPECT_TRUE(host.originals.empty());
    host.seekDone = true;
    push(0.04);
    clock.now = clock.now + 1.0;
    render->refreshTick();
    EXPECT_EQ(host.originals.size(), 1u);
}

// The wall clock stands at 100 s here, as a machine's uptime would: until a picture has
// been shown the clock reads the start, not that.
TEST_F(VideoRenderTest, BeforeTheFirstPictureIsShownTheClockReadsTheStartNotTheWallClock) {
    // Three states are checked: nothing queued and queued but not shown both read 0.0, while a
    // shown picture reads its time plus the wall time since, here 0.5 + 0.2 = 0.7.
    EXPECT_DOUBLE_EQ(render->videoClock(), 0.0);
    push(0.5);
    clock.now = clock.now + 0.3;
    EXPECT_DOUBLE_EQ(render->videoClock(), 0.0) << "queued, not shown";
    showFirst();
    EXPECT_NEAR(render->videoClock(), 0.5, 1e-9);
    clock.now = clock.now + 0.2;
    EXPECT_NEAR(render->videoClock(), 0.7, 1e-9);
}

// Three seconds of pause must not count as lateness. Moving the timer by the same 3.0 keeps the
// queued picture at its old distance, and the clock goes on from 2.0 instead of jumping to 5.0.
TEST_F(VideoRenderTest, TheClockStandsWhilePausedAndTheTimerMovesOverThePause) {
    push(2.0);
    push(2.04);
    showFirst();
    const double timer = render->frameTimer();
    host.paused = true;
    EXPECT_DOUBLE_EQ(render->videoClock(), 2.0);
    clock.now = clock.now + 3.0;
    EXPECT_DOUBLE_EQ(render->videoClock(), 2.0);
    // Called while the host still reports the pause, so that the render can tell a pause that is
    // ending from one that is beginning.
    render->togglePauseClock();
    host.paused = false;
    EXPECT_NEAR(render->frameTimer(), timer + 3.0, 1e-9);
    EXPECT_NEAR(render->videoClock(), 2.0, 1e-9);
}

// The bits are used up by the first refresh, so the second adds no shots. The picture count stays
// at one because a snapshot in pause reuses the picture on screen and takes nothing from the
// queue.
TEST_F(VideoRenderTest, ASnapshotWhilePausedOutputsTheDecodedThenTheEditedPictureOnce) {
    push(0.0);
    push(0.04);
    showFirst();
    host.paused = true;
    render->setSnapshotBits(3);
    render->refreshTick();
    render->refreshTick();
    const auto shots = host.snapshotsCopy();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].which, 1);
    EXPECT_EQ(shots[1].which, 2);
    EXPECT_EQ(shots[0].width, 64);
    EXPECT_EQ(shots[0].height, 48);
    EXPECT_EQ(render->queuedPictures(), 1);
}

// One 64x48 picture feeds both outputs, shrunk to 32x24 for one and enlarged to 160x90 for the
// other, so neither size may leak into the other.
TEST_F(VideoRenderTest, OriginalAndRenderFramesComeInTheirViewSizes) {
    render->setOriginalViewSize(32, 24);
    render->setRenderViewSize(160, 90);
    host.videoCallback = true;
    push(0.0);
    showFirst();
    ASSERT_EQ(host.originals.size(), 1u);
    EXPECT_EQ(host.originals[0].width, 32);
    EXPECT_EQ(host.originals[0].height, 24);
    ASSERT_EQ(host.renders.size(), 1u);
    EXPECT_EQ(host.renders[0].width, 160);
    EXPECT_EQ(host.renders[0].height, 90);
}

// The single call after two adds shows that the widget is not listed twice. Removal hands it an
// empty picture: no buffer, format -1, width 0 and a neutral 1:1 aspect, so it holds on to nothing
// from the render.
TEST_F(VideoRenderTest, AWidgetAddedTwiceStaysListedOnceAndRemovingItClearsItsPicture) {
    FakeSink sink;
    EXPECT_TRUE(render->addWidget(&sink));
    EXPECT_FALSE(render->addWidget(&sink));
    push(0.0);
    showFirst();
    EXPECT_EQ(sink.calls, 1);
    EXPECT_TRUE(render->removeWidget(&sink));
    EXPECT_FALSE(render->removeWidget(&sink));
    EXPECT_FALSE(sink.hasBuffer);
    EXPECT_EQ(sink.format, -1);
    EXPECT_EQ(sink.width, 0);
    EXPECT_EQ(sink.aspectNum, 1);
    EXPECT_EQ(sink.aspectDen, 1);
}

TEST_F(VideoRenderTest, AWidgetDeletedWhileListedLeavesTheList) {
    auto sink = std::make_unique<FakeSink>();
    ASSERT_TRUE(render->addWidget(sink.get()));
    // The widget is destroyed without removeWidget, so its own destruction has to take it off the
    // list before the next refresh walks it.
    sink.reset();
    push(0.0);
    showFirst(); // would reach the freed widget
    FakeSink other;
    EXPECT_TRUE(render->addWidget(&other));
}

// The yuyv flag says whether the widget takes packed YUV; a render size of 0x0 means none is set.
// The last four fields are what the widget must be told and given.
struct FormatRow {
    const char* name;
    AVPixelFormat source;
    bool yuyv;
    int renderW, renderH;
    int format;
    int width, height, lineBytes;
};

class WidgetFormatTest : public VideoRenderTest, public ::testing::WithParamInterface<FormatRow> {};

TEST_P(WidgetFormatTest, TheWidgetGetsItsFormatInPlanesOfTheLabelledSize) {
    const FormatRow& r = GetParam();
    FakeSink sink(r.yuyv);
    render->addWidget(&sink);
    render->setRenderViewSize(r.renderW, r.renderH);
    push(0.0, r.source);
    showFirst();
    render->removeWidget(&sink);
    // The last picture before the clearing one.
    ASSERT_EQ(sink.calls, 2);
    EXPECT_EQ(sink.seenFormat, r.format);
    EXPECT_EQ(sink.seenWidth, r.width);
    EXPECT_EQ(sink.seenHeight, r.height);
    EXPECT_EQ(sink.seenAspect, 0);
    ASSERT_EQ(sink.seenPlanes.size(), 1u);
    EXPECT_EQ(sink.seenPlanes[0].lineBytes, r.lineBytes);
    EXPECT_EQ(sink.seenPlanes[0].rows, r.height);
}

// Line sizes follow the bytes per pixel: BGR24 64 * 3 = 192, YUYV 64 * 2 = 128, BGRA 64 * 4 = 256,
// grey 64. The alpha row also offers packed YUV but must get BGRA, since YUYV has no room for
// transparency. The last row scales for real: 160 * 3 = 480 bytes in 90 rows.
INSTANTIATE_TEST_SUITE_P(
    Rows, WidgetFormatTest,
    ::testing::Values(FormatRow{"yuv_without_packed_texture_is_bgr24", AV_PIX_FMT_YUV420P, false, 0,
                                0, TPIX_FMT_BGR24, 64, 48, 64 * 3},
                      FormatRow{"yuv_with_packed_texture_is_yuyv", AV_PIX_FMT_YUV420P, true, 0, 0,
                                TPIX_FMT_YUYV422, 64, 48, 64 * 2},
                      FormatRow{"alpha_without_an_editor_is_bgra", AV_PIX_FMT_YUVA420P, true, 0, 0,
                                TPIX_FMT_BGRA, 64, 48, 64 * 4},
                      FormatRow{"grey_stays_grey", AV_PIX_FMT_GRAY8, false, 0, 0, TPIX_FMT_GRAY8,
                                64, 48, 64},
                      FormatRow{"render_size_is_made_real", AV_PIX_FMT_YUV420P, false, 160, 90,
                                TPIX_FMT_BGR24, 160, 90, 160 * 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The first picture leaves a 64x48 BGR24 frame behind. After the size change the second must
// arrive in planes of 32 * 3 = 96 bytes and 24 rows, because a reused frame would carry the old
// line size under the new label.
TEST_F(VideoRenderTest, TheWidgetFrameIsMadeAnewOnlyWhenTheFormatOrSizeChanges) {
    FakeSink sink;
    render->addWidget(&sink);
    push(0.0);
    push(0.04);
    showFirst();
    EXPECT_EQ(render->widgetFormat(), TPIX_FMT_BGR24);
    render->setRenderViewSize(32, 24);
    clock.now = clock.now + 1.0;
    render->refreshTick();
    render->removeWidget(&sink);
    EXPECT_EQ(sink.seenWidth, 32);
    ASSERT_EQ(sink.seenPlanes.size(), 1u);
    EXPECT_EQ(sink.seenPlanes[0].lineBytes, 32 * 3);
    EXPECT_EQ(sink.seenPlanes[0].rows, 24);
}

TEST_F(VideoRenderTest, AbortClearsEveryWidgetAndReleasesAWaitingProducer) {
    FakeSink sink;
    render->addWidget(&sink);
    // The queue is filled first so that the producer below has no room and can return only by
    // waiting out its time or by the abort.
    for (int i = 0; i < render->pictureHighWater(); ++i)
        push(i * 0.04);
    std::atomic<bool> accepted{false};
    std::thread producer([&] {
        FramePtr f = makeFrame(64, 48, 2000000);
        accepted = render->onVideoFrame(f.get());
    });
    // The flag is raised before the wake-up, so a producer that wakes finds it set and does not go
    // back to waiting.
    host.abort = true;
    render->abortWait();
    producer.join();
    // At abort the picture counts as taken, which keeps a producer from offering it again, yet the
    // queue does not grow.
    EXPECT_TRUE(accepted.load());
    EXPECT_EQ(render->queuedPictures(), render->pictureHighWater());
    EXPECT_FALSE(sink.hasBuffer);
    EXPECT_EQ(sink.width, 0);
    render->removeWidget(&sink);
}

// The flush does not empty the queue itself but waits for refreshes to do it, so it needs a second
// thread: on the thread that runs refreshTick it would wait for itself. Afterwards the position is
// -1 and the last duration 0, so nothing of the old place enters the timing after the seek.
TEST_F(VideoRenderTest, ASeekFlushWaitsUntilTheRefreshHasTakenEveryPictureOut) {
    openWithoutRate();
    for (int i = 0; i < 6; ++i)
        push(i * 0.04);
    showFirst();
    std::atomic<bool> flushed{false};
    std::thread control([&] {
        // Real time is used for the limit because the test's own clock stands still here.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!flushed && std::chrono::steady_clock::now() < deadline) {
            render->refreshTick();
            std::this_thread::yield();
        }
    });
    std::thread dispatcher([&] {
        render->flushForSeek();
        flushed = true;
    });
    dispatcher.join();
    control.join();
    EXPECT_TRUE(flushed.load());
    EXPECT_EQ(render->queuedPictures(), 0);
    EXPECT_EQ(render->currentPosition(), -1);
    EXPECT_DOUBLE_EQ(render->lastPictureDuration(), 0.0);
}

TEST_F(VideoRenderTest, PicturesFlowFromTheDispatcherThreadToTheControlThread) {
    FakeSink sink;
    render->addWidget(&sink);
    constexpr int kPictures = 40;
    std::atomic<bool> done{false};
    std::thread dispatcher([&] {
        for (int i = 0; i < kPictures; ++i) {
            FramePtr f = makeFrame(64, 48, i * 40000);
            // False means the queue stayed full for the whole wait, so the same picture is offered
            // again; the abort flag ends the loop if the test gives up.
            while (!render->onVideoFrame(f.get()) && !host.abort) {
            }
        }
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Both conditions are needed: the queue can be empty for a moment while the dispatcher is
    // still making the next picture.
    while (std::chrono::steady_clock::now() < deadline &&
           !(done && render->queuedPictures() == 0)) {
        // One frame period per turn, so pictures fall due at about the pace of their 0.04 spacing.
        clock.now = clock.now + 0.04;
        render->refreshTick();
        std::this_thread::yield();
    }
    // If the time limit ended the loop, the dispatcher may still be waiting for room; without the
    // abort the join would hang.
    host.abort = true;
    render->abortWait();
    dispatcher.join();
    // Late pictures may be dropped on the way, but the last one must arrive: 39 * 0.04 = 1.56.
    EXPECT_NEAR(render->currentPictureTime(), (kPictures - 1) * 0.04, 1e-9);
    render->removeWidget(&sink);
}

// ---- subtitles ----

AVSubtitle textlessSubtitle(int64_t ptsMicros, uint32_t endMs) {
    // The result owns its rectangle, and whoever receives it must free it. The render takes that
    // over in enqueueSubtitle.
    AVSubtitle s;
    std::memset(&s, 0, sizeof(s));
    s.pts = ptsMicros;
    s.end_display_time = endMs;
    // One small rectangle, so that nothing but the ring owns memory.
    s.num_rects = 1;
    // FFmpeg's allocator is used because subtitles are released with its matching free. Zeroed
    // memory leaves the rectangle without text, bitmap or size.
    s.rects = static_cast<AVSubtitleRect**>(av_mallocz(sizeof(AVSubtitleRect*)));
    s.rects[0] = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
    return s;
}

// One subtitle more than the ring holds is offered, and the last is still accepted at once. The
// count stays at the number of slots because the oldest makes way.
TEST_F(VideoRenderTest, AFullSubtitleRingDropsItsOldestEntryInsteadOfStalling) {
    avMediaInputStream subs = videoStreamRecord(64, 48, AVRational{0, 1});
    subs.mediaType = AVMEDIA_TYPE_SUBTITLE;
    render->openStreams(&stream, &subs);
    for (int i = 0; i < MpVideoRender::kSubtitleSlots + 1; ++i) {
        AVSubtitle s = textlessSubtitle(i * 1000000LL, 500);
        ASSERT_TRUE(render->enqueueSubtitle(&s));
        // A null pointer shows that ownership has moved to the ring, so the local copy may go out
        // of scope without a free.
        EXPECT_EQ(s.rects, nullptr);
    }
    EXPECT_EQ(render->queuedSubtitles(), MpVideoRender::kSubtitleSlots);
}

// True is returned although nothing is queued, as for pictures at abort. The caller's copy is
// emptied all the same, so it has nothing left to free.
TEST_F(VideoRenderTest, ASubtitleOfferedAtAbortIsFreed) {
    host.abort = true;
    AVSubtitle s = textlessSubtitle(0, 500);
    EXPECT_TRUE(render->enqueueSubtitle(&s));
    EXPECT_EQ(s.rects, nullptr);
    EXPECT_EQ(render->queuedSubtitles(), 0);
}

TEST_F(VideoRenderTest, SubtitlesExpireOnePerDisplayedPicture) {
    avMediaInputStream subs = videoStreamRecord(64, 48, AVRational{0, 1});
    subs.mediaType = AVMEDIA_TYPE_SUBTITLE;
    render->openStreams(&stream, &subs);
    // Shown at 0, 0.1 and 0.2 s for 50 ms each, all three are over long before the picture at 1.0.
    for (int64_t t : {0LL, 100000LL, 200000LL}) {
        AVSubtitle s = textlessSubtitle(t, 50);
        render->enqueueSubtitle(&s);
    }
    push(1.0);
    push(1.04);
    showFirst();
    // Three have expired but the first display removes one, leaving 2, and the next leaves 1.
    EXPECT_EQ(render->queuedSubtitles(), 2);
    clock.now = clock.now + 1.0;
    render->refreshTick();
    EXPECT_EQ(render->queuedSubtitles(), 1);
}

} // namespace
