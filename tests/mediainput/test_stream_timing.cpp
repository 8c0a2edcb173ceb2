// The timestamp arithmetic of the FFmpeg streams: the jump tests of timestamp repair, the cut
// at the window's end and the end-time estimate, row by row.
#include "StreamTiming.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace timing;

// One call of isJump and its expected answer. Times are in microseconds; delta is signed, with a
// negative value meaning a step back.
struct JumpRow {
    const char* name;
    int64_t delta, limit;
    bool subtitle;
    int64_t packetTime, lastPts;
    bool jump;
};

class TimestampJump : public ::testing::TestWithParam<JumpRow> {};

TEST_P(TimestampJump, IsAJumpOnlyBeyondTheLimitOrBehindTheLastPresentation) {
    const JumpRow& r = GetParam();
    EXPECT_EQ(isJump(r.delta, r.limit, r.subtitle, r.packetTime, r.lastPts), r.jump);
}

constexpr int64_t kTen = kDiscontinuityJump;
// A step of exactly the limit is no jump; one microsecond more is. Subtitles may lie any tested
// distance ahead but not behind. Apart from delta, a packet time of 10 against a last presentation
// of 12 is a jump, while 11 is still accepted. The other rows use 5 against 0 to keep that rule
// out of play. The last two place kImplausibleJump between nine and eleven hours.
INSTANTIATE_TEST_SUITE_P(
    Rows, TimestampJump,
    ::testing::Values(JumpRow{"small_step_forward", kSecond, kTen, false, 5, 0, false},
                      JumpRow{"exactly_the_limit_ahead", kTen, kTen, false, 5, 0, false},
                      JumpRow{"past_the_limit_ahead", kTen + 1, kTen, false, 5, 0, true},
                      JumpRow{"subtitle_far_ahead", kTen + 1, kTen, true, 5, 0, false},
                      JumpRow{"past_the_limit_behind", -kTen - 1, kTen, false, 5, 0, true},
                      JumpRow{"subtitle_far_behind", -kTen - 1, kTen, true, 5, 0, true},
                      JumpRow{"before_the_last_presentation", 0, kTen, false, 10, 12, true},
                      JumpRow{"just_at_the_last_presentation", 0, kTen, false, 11, 12, false},
                      JumpRow{"nine_hours_is_no_damage", 9 * 3600 * kSecond, kImplausibleJump,
                              false, 5, 0, false},
                      JumpRow{"eleven_hours_is_damage", 11 * 3600 * kSecond, kImplausibleJump,
                              false, 5, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Sums and differences stop at INT64_MAX above and INT64_MIN + 1 below. Scaling behaves
// differently: a product out of range becomes unknown instead of being held at the end.
TEST(SaturatedTime, SumsAndDifferencesHoldAtTheEndsOfTheRange) {
    EXPECT_EQ(satAdd(1, 2), 3);
    EXPECT_EQ(satAdd(INT64_MAX, 1), INT64_MAX);
    EXPECT_EQ(satAdd(INT64_MIN + 1, -5), INT64_MIN + 1); // never the unknown time
    EXPECT_EQ(satSub(INT64_MIN + 1, 5), INT64_MIN + 1);
    EXPECT_EQ(satSub(INT64_MAX, -1), INT64_MAX);
    EXPECT_EQ(scaleTimestamp(1000, 2.0), 2000);
    EXPECT_EQ(scaleTimestamp(kUnknown, 2.0), kUnknown);
    EXPECT_EQ(scaleTimestamp(INT64_MAX / 2, 4.0), kUnknown);
}

// One output given to the cut, followed by what is expected of it: the result of the call, then
// the state and lastOut of the cut after it.
struct Output {
    int64_t t;
    int samples; // 0 for a picture
    bool keep;
    int keptSamples;
    WindowState state;
    int64_t lastOut;
};

// The outputs go in order through one WindowCut, so each expectation depends on the entries before
// it, and reordering them changes the results.
struct WindowRow {
    const char* name;
    int64_t windowEnd;
    int rate;
    std::vector<Output> outputs;
};

class WindowEnd : public ::testing::TestWithParam<WindowRow> {};

TEST_P(WindowEnd, KeepsOneOutputPastTheEndThenDropsTheRest) {
    const WindowRow& r = GetParam();
    WindowCut cut;
    for (size_t i = 0; i < r.outputs.size(); ++i) {
        const Output& o = r.outputs[i];
        SCOPED_TRACE(i);
        // The sample count alone tells sound from pictures, and pictures are passed with a rate of
        // 0.
        const bool audio = o.samples > 0;
        const CutResult res =
            cutAtWindowEnd(cut, o.t, r.windowEnd, audio, audio ? r.rate : 0, o.samples);
        EXPECT_EQ(res.keep, o.keep);
        EXPECT_EQ(res.samples, o.keptSamples);
        EXPECT_EQ(cut.state, o.state);
        EXPECT_EQ(cut.lastOut, o.lastOut);
    }
}

constexpr int64_t kEnd = 2 * kSecond;
// A picture exactly at the end still counts as inside; the first one later is kept, and the next
// is dropped but still moves lastOut. After that lastOut stays put. For sound, 433333 microseconds
// at 48000 a second make 20799.98 samples, rounded down to 20799, and the following dropped frame
// moves lastOut to the end of those samples. Sound that starts past the end is kept with 0
// samples, so the state still advances. A dropped frame reports its full sample count.
INSTANTIATE_TEST_SUITE_P(
    Rows, WindowEnd,
    ::testing::Values(
        WindowRow{"pictures_one_past_the_end_then_none",
                  kEnd,
                  0,
                  {{kEnd - 40000, 0, true, 0, WindowState::Inside, kEnd - 40000},
                   {kEnd + 0, 0, true, 0, WindowState::Inside, kEnd},
                   {kEnd + 40000, 0, true, 0, WindowState::FirstPastEnd, kEnd + 40000},
                   {kEnd + 80000, 0, false, 0, WindowState::PastEnd, kEnd + 80000},
                   {kEnd + 120000, 0, false, 0, WindowState::PastEnd, kEnd + 80000}}},
        // 48000 samples a second: a frame of 48000 samples at 1.9 s reaches 2.9 s; the cut
        // keeps 0.1 s and the third of a second beyond it, 20799 samples.
        WindowRow{"audio_cut_a_third_of_a_second_past_the_end",
                  kEnd,
                  48000,
                  {{kEnd - 100000, 48000, true, 20799, WindowState::FirstPastEnd, kEnd - 100000},
                   {kEnd + 900000, 48000, false, 48000, WindowState::PastEnd,
                    kEnd - 100000 + 20799 * kSecond / 48000}}},
        WindowRow{"audio_first_seen_past_the_end_keeps_nothing",
                  kEnd,
                  48000,
                  {{kEnd + 500000, 1024, true, 0, WindowState::FirstPastEnd, kEnd},
                   {kEnd + 600000, 1024, false, 1024, WindowState::PastEnd, kEnd}}},
        WindowRow{"unknown_times_are_kept_and_change_nothing",
                  kEnd,
                  0,
                  {{kUnknown, 0, true, 0, WindowState::Inside, 0},
                   {kEnd + 1, 0, true, 0, WindowState::FirstPastEnd, kEnd + 1},
                   {kUnknown, 0, true, 0, WindowState::FirstPastEnd, kEnd + 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reuses the window rows for the stricter cut between parts, which allows neither an extra picture
// nor a third of a second of sound.
class PartEnd : public ::testing::TestWithParam<WindowRow> {};

TEST_P(PartEnd, KeepsNothingFromTheEndOn) {
    const WindowRow& r = GetParam();
    WindowCut cut;
    for (size_t i = 0; i < r.outputs.size(); ++i) {
        const Output& o = r.outputs[i];
        SCOPED_TRACE(i);
        const bool audio = o.samples > 0;
        const CutResult res =
            cutAtPartEnd(cut, o.t, r.windowEnd, audio, audio ? r.rate : 0, o.samples);
        EXPECT_EQ(res.keep, o.keep);
        EXPECT_EQ(res.samples, o.keptSamples);
        EXPECT_EQ(cut.state, o.state);
        EXPECT_EQ(cut.lastOut, o.lastOut);
    }
}

// Here a picture exactly at the end is already dropped, and lastOut stops at kEnd. For sound,
// 10000 microseconds at 48000 a second are 480 samples. The next frame starts at kEnd + 11333
// because 1024 samples last 21333 microseconds. Sound first seen past the end is dropped at once,
// where the window cut would keep an empty frame.
INSTANTIATE_TEST_SUITE_P(
    Rows, PartEnd,
    ::testing::Values(WindowRow{"a_picture_at_the_end_is_the_next_parts",
                                kEnd,
                                0,
                                {{kEnd - 40000, 0, true, 0, WindowState::Inside, kEnd - 40000},
                                 {kEnd + 0, 0, false, 0, WindowState::PastEnd, kEnd},
                                 {kEnd + 40000, 0, false, 0, WindowState::PastEnd, kEnd}}},
                      // 1024 samples at 48 kHz from 1.99 s: 480 of them lie before 2 s.
                      WindowRow{
                          "sound_across_the_end_is_cut_there",
                          kEnd,
                          48000,
                          {{kEnd - 10000, 1024, true, 480, WindowState::FirstPastEnd, kEnd - 10000},
                           {kEnd + 11333, 1024, false, 1024, WindowState::PastEnd, kEnd}}},
                      WindowRow{"sound_first_seen_past_the_end_ends_the_stream",
                                kEnd,
                                48000,
                                {{kEnd + 500000, 1024, false, 1024, WindowState::PastEnd, kEnd}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first argument is the expected next time, the second the largest output time. The expected
// time wins while the largest is at most kEndTimeSlack beyond it, that limit included: 12 s
// against 10 s gives 10 s, but 16 s gives 16 s. A largest time before the expected one is taken as
// it is, and so is one with no expected time to compare.
TEST(StreamEndTime, IsTheExpectedNextTimeWhenTheLargestOutputIsJustPastIt) {
    EXPECT_EQ(streamEndTime(10 * kSecond, 12 * kSecond), 10 * kSecond);
    EXPECT_EQ(streamEndTime(10 * kSecond, 10 * kSecond + kEndTimeSlack), 10 * kSecond);
    EXPECT_EQ(streamEndTime(10 * kSecond, 16 * kSecond), 16 * kSecond);
    EXPECT_EQ(streamEndTime(10 * kSecond, 9 * kSecond), 9 * kSecond);
    EXPECT_EQ(streamEndTime(kUnknown, 9 * kSecond), 9 * kSecond);
}

} // namespace
