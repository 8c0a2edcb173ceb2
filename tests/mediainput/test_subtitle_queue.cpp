// The subtitles a stream holds: queued in order, the held one shortened to end where the
// next starts, and every one freed when the queue goes (the leak checker watches).
#include "SubtitleQueue.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/mem.h>
}

namespace {

// A subtitle at pts (microseconds) shown for durationMs, with one text rectangle to free.
AVSubtitle makeSubtitle(int64_t pts, uint32_t durationMs) {
    AVSubtitle s{};
    s.pts = pts;
    s.end_display_time = durationMs;
    s.rects = static_cast<AVSubtitleRect**>(av_mallocz(sizeof(AVSubtitleRect*)));
    s.rects[0] = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
    s.rects[0]->type = SUBTITLE_ASS;
    s.rects[0]->ass = av_strdup("Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,hi");
    s.num_rects = 1;
    return s;
}

struct HoldRow {
    const char* name;
    int64_t firstPts;
    uint32_t firstMs;
    int64_t secondPts;
    uint32_t expectedMs; // of the first, once the second came
};

class SubtitleHold : public ::testing::TestWithParam<HoldRow> {};

TEST_P(SubtitleHold, TheHeldSubtitleEndsWhereTheNextOneStarts) {
    const HoldRow& r = GetParam();
    SubtitleQueue q;
    AVSubtitle first = makeSubtitle(r.firstPts, r.firstMs);
    AVSubtitle released{};
    EXPECT_FALSE(q.hold(first, &released)); // nothing to give before the second
    AVSubtitle second = makeSubtitle(r.secondPts, 5000);
    ASSERT_TRUE(q.hold(second, &released));
    EXPECT_EQ(released.pts, r.firstPts);
    EXPECT_EQ(released.end_display_time, r.expectedMs);
    avsubtitle_free(&released);
    AVSubtitle last{};
    ASSERT_TRUE(q.releaseHeld(&last)); // the end of the stream lets the second go as it is
    EXPECT_EQ(last.pts, r.secondPts);
    EXPECT_EQ(last.end_display_time, 5000u);
    avsubtitle_free(&last);
    EXPECT_FALSE(q.releaseHeld(&last));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SubtitleHold,
    ::testing::Values(HoldRow{"overlap_is_cut", 1000000, 4000, 2500000, 1500},
                      HoldRow{"gap_keeps_the_duration", 1000000, 1000, 3000000, 1000},
                      HoldRow{"next_before_the_held_keeps_it", 3000000, 2000, 1000000, 2000},
                      HoldRow{"unknown_time_keeps_it", AV_NOPTS_VALUE, 2000, 1000000, 2000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubtitleQueue, GivesSubtitlesInOrderAndFreesWhatIsLeft) {
    SubtitleQueue q;
    for (int64_t pts : {1, 2, 3}) {
        AVSubtitle s = makeSubtitle(pts, 100);
        q.push(s);
        EXPECT_EQ(s.num_rects, 0u); // the queue took it over
    }
    AVSubtitle held = makeSubtitle(9, 100);
    AVSubtitle none{};
    EXPECT_FALSE(q.hold(held, &none));
    EXPECT_EQ(q.size(), 3u);
    AVSubtitle out{};
    ASSERT_TRUE(q.pop(&out));
    EXPECT_EQ(out.pts, 1);
    avsubtitle_free(&out);
    // Two queued and one held are freed with the queue.
}

} // namespace
