// Seeks outside the input, host threads that race on one preview and odd places to
// close it from.

#include "PlayTestKit.h"

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

using namespace playtest;

namespace {

const char* const kClip = "h264_aac.mp4"; // 320x240, 25 fps and AAC, 3 s

struct OutsideRow {
    const char* name;
    const char* media;
    int flags;
    double target;
};

void PrintTo(const OutsideRow& row, std::ostream* os) {
    *os << row.name;
}

class SeekOutsideTheInput : public ::testing::TestWithParam<OutsideRow> {};

// A seek that finds no picture or sound at its target must still end, or every later
// seek would wait behind it for good.
TEST_P(SeekOutsideTheInput, endsAndLetsTheNextSeekRun) {
    const OutsideRow& row = GetParam();
    Preview p(row.media, row.flags);
    ASSERT_TRUE(p);
    p->start(false, true);
    p->pause(true, true);
    int far = 0, back = 0;
    p->seek(row.target, &far, 0);
    ASSERT_TRUE(p.listener.waitForSeekDone(&far, 20s));
    p->seek(1.0, &back, 0);
    ASSERT_TRUE(p.listener.waitForSeekDone(&back, 20s));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SeekOutsideTheInput,
    ::testing::Values(OutsideRow{"videoPastTheEnd", kClip, kPreviewPlayVideo, 100.0},
                      OutsideRow{"soundAndVideoPastTheEnd", kClip,
                                 kPreviewPlayVideo | kPreviewPlayAudio, 100.0},
                      OutsideRow{"soundOnlyPastTheEnd", "audio.wav", kPreviewPlayAudio, 100.0},
                      OutsideRow{"videoBeforeTheStart", kClip, kPreviewPlayVideo, -5.0},
                      OutsideRow{"soundOnlyBeforeTheStart", "audio.wav", kPreviewPlayAudio, -5.0}),
    [](const ::testing::TestParamInfo<OutsideRow>& info) { return info.param.name; });

} // namespace

namespace {

// The sound stands still on the frozen clock, so the pictures at the target never meet
// it; the input ends with the seek landed but not done. The end must answer it, or the
// next seek waits behind it for good.
TEST(SeekAtTheEnd, aSeekWhosePicturesRunOutBeforeTheyMeetTheSoundEndsWithTheInput) {
    FrozenClock frozen;
    FakeRenders renders;
    renders.clock = &frozen;
    renders.audioRealTime = true;
    MpPlayController* c = startFaked(mp::test::mediaPath(kClip), renders, playContext(kPlayAll));
    ASSERT_NE(c, nullptr);
    Recorder listener;
    c->setEventListener(&listener, false);
    c->start(false, true);
    ASSERT_TRUE(eventually([&] { return renders.audio->audioClock() > 0; }));
    int nearTheEnd = 0, back = 0;
    c->seek(2.9, &nearTheEnd, 0);
    EXPECT_TRUE(listener.waitForSeekDone(&nearTheEnd));
    // The next one is taken up and reads again (the sound, frozen, never lets it land).
    const int flushes = renders.video->flushes.load();
    c->seek(0.5, &back, 0);
    c->start(false, true);
    c->pause(false, true);
    EXPECT_TRUE(eventually([&] { return renders.video->flushes.load() > flushes; }));
    IPlayController* host = c;
    EXPECT_TRUE(MpPlayCtrlThread::closePreview(&host));
}

} // namespace

namespace {

// Two host threads that both close one preview: one closes it, the other is refused, and
// neither touches what the first has deleted.
TEST(ClosePreviewTwice, fromTwoThreadsAtOnceClosesItOnceAndRefusesTheOther) {
    Preview p(kClip);
    ASSERT_TRUE(p);
    p->start(false, true);
    IPlayController* shared = p.controller;
    p.controller = nullptr;
    std::atomic<int> closed{0};
    std::atomic<bool> go{false};
    auto closer = [&] {
        IPlayController* mine = shared;
        while (!go.load())
            std::this_thread::yield();
        if (MpPlayCtrlThread::closePreview(&mine))
            ++closed;
        EXPECT_EQ(mine, nullptr);
    };
    std::thread a(closer), b(closer);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(closed.load(), 1);
    IPlayController* stale = shared;
    EXPECT_FALSE(MpPlayCtrlThread::closePreview(&stale)) << "a closed preview is closed once";
    EXPECT_EQ(stale, nullptr);
}

// The close is posted to the control thread, which may run it before the post has woken it;
// under ThreadSanitizer an ending thread that frees what the post still uses shows here.
TEST(ClosePreviewAtOnce, endsEachPreviewCleanlyRightAfterItOpened) {
    for (int i = 0; i < 40; ++i) {
        Preview p(kClip);
        ASSERT_TRUE(p);
        ASSERT_TRUE(p.close()) << "preview " << i;
    }
}

} // namespace

namespace {

struct InputRow {
    const char* name;
    const char* sample;      // a real sample, or empty
    const char* description; // else a description over generated files ({a}, {b}, {s}, {png})
};

void PrintTo(const InputRow& row, std::ostream* os) {
    *os << row.name;
}

std::string expand(std::string s) {
    const std::pair<const char*, const char*> files[] = {{"{a}", "h264_aac.mp4"},
                                                         {"{b}", "two_audio_srt.mkv"},
                                                         {"{s}", "video_srt.mkv"},
                                                         {"{png}", "rgba.png"}};
    for (const auto& f : files)
        for (size_t p; (p = s.find(f.first)) != std::string::npos;)
            s.replace(p, std::strlen(f.first), mp::test::mediaPath(f.second));
    return s;
}

class StormedPreview : public ::testing::TestWithParam<InputRow> {};

// Two host threads drive one preview at once; afterwards a seek with user data is still
// answered and the preview closes.
TEST_P(StormedPreview, answersItsLastSeekAndCloses) {
    const InputRow& row = GetParam();
    std::string description;
    if (*row.sample) {
        MP_REQUIRE_SHARED_MEDIA(path, row.sample);
        description = path;
    } else {
        description = expand(row.description);
    }
    FakeRenders renders;
    MpPlayController* c = startFaked(description, renders, playContext(kPlayAll));
    ASSERT_NE(c, nullptr);
    Recorder listener;
    c->setEventListener(&listener, false);
    c->start(false, true);
    int tags[8];
    auto storm = [&](int seed) {
        for (int i = 0; i < 40; ++i) {
            switch ((i + seed) % 6) {
            case 0:
                c->seek(0.3 * (i % 9) - 0.5, &tags[i % 4 + seed * 4], 0);
                break;
            case 1:
                c->pause(true, i % 3 == 0);
                break;
            case 2:
                c->stepFrame();
                break;
            case 3:
                c->seek(1e4, nullptr, 0);
                break;
            case 4:
                c->takeSnapshot(3);
                break;
            default:
                c->pause(false, i % 2 == 0);
            }
        }
    };
    std::thread other(storm, 1);
    storm(0);
    other.join();
    int last = 0;
    c->pause(false, true);
    c->seek(0.5, &last, 0);
    // Seeks still queued go first; in the DVB sample, whose pictures start after most
    // targets, each waits out the 5 s limit, up to nine of them.
    EXPECT_TRUE(listener.waitForSeekDone(&last, 90s));
    IPlayController* host = c;
    EXPECT_TRUE(MpPlayCtrlThread::closePreview(&host));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StormedPreview,
    ::testing::Values(InputRow{"rotated", "mp4_h264_rotate90_bbb.mp4", ""},
                      InputRow{"variableFrameRate", "mp4_h264_vfr_screenrec.mp4", ""},
                      InputRow{"truncated", "broken_truncated_h264.mp4", ""},
                      InputRow{"eightPrograms", "mpegts_8services_mpeg2i_dvbt.ts", ""},
                      InputRow{"dvbSubtitles", "mpegts_h264i_3eac3_2dvbsub.ts", ""},
                      InputRow{"assSubtitles", "mkv_h264_ac3_ass.mkv", ""},
                      InputRow{"loopOverMerge", "",
                               "loop=duration:5000,fn:merge=fn:normal=fn:{a}\\,fn:normal=fn:{a}"},
                      InputRow{"mix", "", "mix=fn:normal=fn:{a},fn:normal=fn:{b}"},
                      InputRow{"sub2v", "", "sub2v=sub:2:1,fn:normal=fn:{s}"},
                      InputRow{"watermark", "", "waterm=wf:{png},fn:normal=fn:{a}"}),
    [](const ::testing::TestParamInfo<InputRow>& info) { return info.param.name; });

} // namespace

namespace {

// Without video, onSeekDone comes from the sound device's thread; closing from there
// would wait for that thread to end.
class ClosingOnSeekDone : public Recorder {
public:
    IPlayController* controller = nullptr;
    std::atomic<int> result{-1};
    void onSeekDone(void* userData) override {
        IPlayController* c = controller;
        result = MpPlayCtrlThread::closePreview(&c) ? 1 : 0;
        Recorder::onSeekDone(userData);
    }
};

TEST(ClosePreviewFromACallback, onTheSoundThreadIsRefusedInsteadOfWaitingForItself) {
    FakeRenders renders;
    MpPlayController* c =
        startFaked(mp::test::mediaPath("audio.wav"), renders, playContext(kPreviewPlayAudio));
    ASSERT_NE(c, nullptr);
    ClosingOnSeekDone listener;
    listener.controller = c;
    c->setEventListener(&listener, false);
    c->start(false, true);
    int tag = 0;
    c->seek(1.0, &tag, 0);
    ASSERT_TRUE(listener.waitForSeekDone(&tag));
    EXPECT_EQ(listener.result.load(), 0);
    IPlayController* host = c;
    EXPECT_TRUE(MpPlayCtrlThread::closePreview(&host));
}

} // namespace

namespace {

struct RangeRow {
    const char* name;
    double origin, start, length;
};

void PrintTo(const RangeRow& row, std::ostream* os) {
    *os << row.name;
}

class HostileRange : public ::testing::TestWithParam<RangeRow> {};

// Whatever the host puts in the range, the preview plays or ends, and its sums of
// microseconds never overflow.
TEST_P(HostileRange, endsThePreviewWithoutOverflow) {
    const RangeRow& row = GetParam();
    AVPreviewContext ctx = playContext(kPreviewPlayVideo | kPreviewRange);
    ctx.rangeOrigin = row.origin;
    ctx.rangeStart = row.start;
    ctx.rangeLength = row.length;
    Preview p(kClip, ctx);
    ASSERT_TRUE(p);
    p->start(false, true);
    ASSERT_TRUE(p.listener.waitForState(PLAY_STATE_STOPPED, 30s));
    int tag = 0;
    p->seek(1e300, &tag, 0);
    p->seek(-1e300, &tag, 0);
    p->start(false, true);
    p->pause(false, true);
    EXPECT_TRUE(p.listener.waitForSeekDone(&tag));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostileRange,
    ::testing::Values(RangeRow{"everythingHuge", 1e300, 1e300, 1e300},
                      RangeRow{"hugeBothWays", 1e300, -1e300, 1e300},
                      RangeRow{"negativeOriginAndLength", -1e300, 1.0, -1e300},
                      RangeRow{"noNumbers", std::nan(""), std::nan(""), std::nan("")}),
    [](const ::testing::TestParamInfo<RangeRow>& info) { return info.param.name; });

} // namespace
