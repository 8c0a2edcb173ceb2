// Seeks outside the input, host threads that race on one preview and odd places to
// close it from.

#include "PlayTestKit.h"

#include <thread>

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

} // namespace
