// The timing rules of the picture queue as tables of times in seconds.
#include "video/VideoTiming.h"

#include <gtest/gtest.h>

namespace {

using namespace mpvideo;

// clockDiff is the video clock minus the master clock in seconds, so a negative value means the
// video is behind.
struct EarlyRow {
    const char* name;
    double clockDiff, gap;
    bool dropped;
};

// The comparison is strict: 0.10 behind with a gap of 0.04 drops, exactly 0.04 behind does not.
// Gaps of zero or less, and gaps or differences of ten seconds or more, never drop a picture.
TEST(EarlyDrop, DropsAPictureOnlyWhenTheVideoTrailsTheMasterByMoreThanItsGap) {
    const EarlyRow rows[] = {
        {"trails by more than the gap", -0.10, 0.04, true},
        {"trails by less than the gap", -0.03, 0.04, false},
        {"trails by exactly the gap", -0.04, 0.04, false},
        {"leads the master", 0.10, 0.04, false},
        {"gap not positive", -0.10, 0.0, false},
        {"gap of ten seconds or more is a jump", -20.0, 10.0, false},
        {"clock difference of ten seconds is no drift", -10.0, 0.04, false},
    };
    for (const EarlyRow& r : rows)
        EXPECT_EQ(dropsEarly(r.clockDiff, r.gap), r.dropped) << r.name;
}

struct TimerRow {
    const char* name;
    double timer, delay, now, expected;
};

// The timer moves by the whole delays that fit: from 10.0 to 10.13 there are 3.25 delays of 0.04,
// so it goes to 10.12 and the remainder is not lost. With less than one delay passed it still
// moves by one, and a delay of zero or less leaves it alone.
TEST(FrameTimer, AdvancesByWholeDelaysAndAtLeastOne) {
    const TimerRow rows[] = {
        {"due at once", 10.0, 0.04, 10.04, 10.04},
        {"three delays behind catches up", 10.0, 0.04, 10.13, 10.12},
        {"not yet one delay behind still moves one", 10.0, 0.04, 10.01, 10.04},
        {"no delay leaves it", 10.0, 0.0, 11.0, 10.0},
        {"negative delay leaves it", 10.0, -0.04, 11.0, 10.0},
    };
    for (const TimerRow& r : rows)
        EXPECT_NEAR(advanceFrameTimer(r.timer, r.delay, r.now), r.expected, 1e-9) << r.name;
}

// The arguments are now, timer, delay, unlike advanceFrameTimer, which takes now last. The exact
// moment counts as due.
TEST(FrameTimer, APictureIsDueOnceTheDelayHasPassed) {
    EXPECT_FALSE(isDue(10.03, 10.0, 0.04));
    EXPECT_TRUE(isDue(10.04, 10.0, 0.04));
    EXPECT_TRUE(isDue(10.5, 10.0, 0.04));
}

struct LateRow {
    const char* name;
    int queued;
    bool dropOn;
    double now, timer, nextGap;
    bool dropped;
};

// With the timer at 10.0 and a next gap of 0.04, the next picture is overdue after 10.04. The last
// picture in the queue is kept however late it is, since nothing could take its place.
TEST(LateDrop, DropsWhenEvenTheNextPictureIsOverdue) {
    const LateRow rows[] = {
        {"next one overdue", 3, true, 10.10, 10.0, 0.04, true},
        {"next one not yet due", 3, true, 10.03, 10.0, 0.04, false},
        {"only one queued", 1, true, 10.10, 10.0, 0.04, false},
        {"dropping off", 3, false, 10.10, 10.0, 0.04, false},
    };
    for (const LateRow& r : rows)
        EXPECT_EQ(dropsLate(r.queued, r.dropOn, r.now, r.timer, r.nextGap), r.dropped) << r.name;
}

struct DurationRow {
    const char* name;
    AVRational base;
    double seconds;
};

TEST(FrameDuration, ComesFromTheCodecTimeBaseAndNeverDividesByZero) {
    const DurationRow rows[] = {
        {"25 per second", {1, 25}, 0.04}, {"NTSC", {1001, 30000}, 1001.0 / 30000},
        {"empty base", {0, 0}, 0.0},      {"no denominator", {1, 0}, 0.0},
        {"no numerator", {0, 25}, 0.0},
    };
    for (const DurationRow& r : rows)
        EXPECT_DOUBLE_EQ(frameDuration(r.base), r.seconds) << r.name;
    // Each repeat adds half a picture's duration: 2.0 + 0.04 + 0.02 gives 2.06.
    EXPECT_DOUBLE_EQ(clockAfterPicture(2.0, 0.04, 0), 2.04);
    EXPECT_DOUBLE_EQ(clockAfterPicture(2.0, 0.04, 1), 2.06);
    // The second argument stands in when the measured duration is negative or, like 12 seconds,
    // too long to be believed.
    EXPECT_DOUBLE_EQ(nextPictureDuration(0.04, 0.5), 0.04);
    EXPECT_DOUBLE_EQ(nextPictureDuration(-0.04, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(nextPictureDuration(12.0, 0.5), 0.5);
}

// A subtitle's times are its start in seconds and its length in milliseconds, so {1.0, 2000} ends
// at 3.0.
struct ExpiryRow {
    const char* name;
    SubtitleTimes first;
    bool hasSecond;
    SubtitleTimes second;
    double picture;
    bool expired;
};

TEST(SubtitleExpiry, TheFirstSubtitleGoesAtItsEndOrWhenTheNextOneIsReached) {
    const ExpiryRow rows[] = {
        {"before its end", {1.0, 2000}, false, {}, 2.5, false},
        {"after its end", {1.0, 2000}, false, {}, 3.1, true},
        {"a real time of 0 ends too", {0.0, 500}, false, {}, 0.6, true},
        {"next one reached", {1.0, 9000}, true, {4.0, 1000}, 4.1, true},
        {"next one not reached", {1.0, 9000}, true, {4.0, 1000}, 3.9, false},
        {"no time has no end of its own", {kTimeUnset, 500}, false, {}, 50.0, false},
        {"no time still gives way to the next", {kTimeUnset, 500}, true, {4.0, 100}, 4.5, true},
    };
    for (const ExpiryRow& r : rows)
        EXPECT_EQ(subtitleExpired(r.first, r.hasSecond ? &r.second : nullptr, r.picture), r.expired)
            << r.name;
}

// The start delay is in milliseconds: 1.0 plus 500 gives 1.5, and a picture at exactly 1.5 already
// shows the subtitle. One without a time counts as started at once, whatever its delay.
TEST(SubtitleStart, ASubtitleShowsFromItsTimePlusItsStartDisplayTime) {
    EXPECT_FALSE(subtitleStarted({1.0, 3000}, 500, 1.49));
    EXPECT_TRUE(subtitleStarted({1.0, 3000}, 500, 1.5));
    EXPECT_TRUE(subtitleStarted({0.0, 3000}, 0, 0.0));
    EXPECT_TRUE(subtitleStarted({kTimeUnset, 3000}, 500, 0.0));
}

} // namespace
