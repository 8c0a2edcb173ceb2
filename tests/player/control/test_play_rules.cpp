// The clock, progress, seek and edit-setting rules of a preview, row by row, on hand-set
// clock values.

#include "control/ForcedRefresh.h"
#include "control/PlayEditRules.h"
#include "control/PlaySeekQueue.h"
#include "control/PlayTiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace playtiming;
using namespace playseek;

namespace {

// ---- compute_target_delay ----

struct DelayRow {
    const char* name;
    // The nominal time in seconds until the next picture; the rule keeps it, sets it to 0 or
    // doubles it.
    double delay;
    bool videoMaster;
    double video;
    double master;
    double expected;
};

// The gap is video minus master, and its limit is the delay itself but at least 10 ms. With a
// delay of 0.04, a gap of 0.02 changes nothing, 0.04 behind gives 0 and 0.04 ahead gives 0.08.
// With a delay of 0.005, 9 ms ahead is still in step and 11 ms ahead doubles it to 0.01. A gap of
// 10 s either way is not corrected at all, so clocks that far apart cannot stall or rush the
// pictures.
const DelayRow kDelayRows[] = {
    {"video_master_keeps_the_delay", 0.04, true, 5.0, 1.0, 0.04},
    {"in_step_keeps_the_delay", 0.04, false, 1.00, 1.02, 0.04},
    {"video_behind_by_the_threshold_shows_at_once", 0.04, false, 1.00, 1.04, 0.0},
    {"video_far_behind_shows_at_once", 0.04, false, 1.0, 3.0, 0.0},
    {"video_ahead_by_the_threshold_doubles", 0.04, false, 1.04, 1.00, 0.08},
    {"small_delay_uses_the_10ms_threshold", 0.005, false, 1.009, 1.0, 0.005},
    {"small_delay_ahead_by_10ms_doubles", 0.005, false, 1.011, 1.0, 0.01},
    {"clocks_10s_apart_keep_the_delay", 0.04, false, 20.0, 10.0, 0.04},
    {"clocks_10s_behind_keep_the_delay", 0.04, false, 0.0, 10.0, 0.04},
};

class TargetDelay : public testing::TestWithParam<DelayRow> {};

// In binary 1.04 - 1.00 comes out a hair above 0.04, so the two threshold rows lie just past the
// limit rather than exactly on it.
TEST_P(TargetDelay, followsTheMasterClock) {
    const DelayRow& r = GetParam();
    EXPECT_DOUBLE_EQ(targetDelay(r.delay, r.videoMaster, r.video, r.master), r.expected);
}

// The row name becomes part of the test name, so it must be unique in its table and hold only
// letters, digits and underscores. The other tables here follow the same rule.
INSTANTIATE_TEST_SUITE_P(Rows, TargetDelay, testing::ValuesIn(kDelayRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- get_master_clock and the sync type ----

struct MasterRow {
    const char* name;
    int sync;
    // Whether there is sound or video to lead; a sync type whose own stream is absent falls back
    // to the other stream's clock.
    bool audio;
    bool video;
    double expected;
};

// Audio, video and external clock, in that order. The three values differ, so the number returned
// tells which clock was read.
const Clocks kClocks{1.0, 2.0, 3.0};

const MasterRow kMasterRows[] = {
    {"audio_sync_with_sound_reads_audio", kSyncAudio, true, true, 1.0},
    {"audio_sync_without_sound_reads_video", kSyncAudio, false, true, 2.0},
    {"video_sync_with_video_reads_video", kSyncVideo, true, true, 2.0},
    {"video_sync_without_video_reads_audio", kSyncVideo, true, false, 1.0},
    {"external_sync_reads_external", kSyncExternal, true, true, 3.0},
};

class MasterClock : public testing::TestWithParam<MasterRow> {};

TEST_P(MasterClock, readsTheLeadingClock) {
    const MasterRow& r = GetParam();
    EXPECT_DOUBLE_EQ(masterClock(r.sync, r.audio, r.video, kClocks), r.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, MasterClock, testing::ValuesIn(kMasterRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Sound is preferred whenever there is some, with or without video. The -1 for neither stream is a
// failure result that a caller has to check before it uses the value as a sync type.
TEST(SyncType, soundLeadsThenVideoAndNothingPlayableFails) {
    EXPECT_EQ(chooseSyncType(true, true), kSyncAudio);
    EXPECT_EQ(chooseSyncType(true, false), kSyncAudio);
    EXPECT_EQ(chooseSyncType(false, true), kSyncVideo);
    EXPECT_EQ(chooseSyncType(false, false), -1);
}

// ---- getProgress ----

struct ProgressRow {
    const char* name;
    ProgressInput in;
    double expected;
};

// Fills the input field by field, so the rows below don't depend on the order in which
// ProgressInput declares its members.
ProgressInput progressInput(int state, bool seeking, double target, double master, double video,
                            bool hasVideo, int sync) {
    ProgressInput in;
    in.state = state;
    in.seeking = seeking;
    in.seekTarget = target;
    in.master = master;
    in.video = video;
    in.hasVideo = hasVideo;
    in.syncType = sync;
    return in;
}

// The states in these rows are 0 stopped, 1 paused, 2 playing and 3 failed to start. A running
// seek wins over the clocks, so the position doesn't jump back to the old place while it is under
// way. Otherwise the master counts, unless the video is more than 2 s ahead and doesn't lead
// itself: 3.5 against 1 reads 3.5, while 3.0 against 1 is exactly 2 s and still reads 1. A
// negative clock is raised to 0.
const ProgressRow kProgressRows[] = {
    {"stopped_reads_zero", progressInput(0, false, 0, 5, 5, true, 0), 0},
    {"start_failed_reads_zero", progressInput(3, false, 0, 5, 5, true, 0), 0},
    {"playing_reads_the_master", progressInput(2, false, 0, 5, 5.5, true, 0), 5},
    {"seeking_reads_the_target", progressInput(2, true, 7.5, 5, 5, true, 0), 7.5},
    {"seeking_while_paused_reads_the_target", progressInput(1, true, 1.25, 5, 5, true, 0), 1.25},
    {"video_more_than_2s_ahead_reads_video", progressInput(2, false, 0, 1, 3.5, true, 0), 3.5},
    {"video_2s_ahead_reads_the_master", progressInput(2, false, 0, 1, 3.0, true, 0), 1},
    {"video_ahead_under_video_sync_reads_the_master", progressInput(2, false, 0, 1, 3.5, true, 1),
     1},
    {"negative_master_reads_zero", progressInput(2, false, 0, -0.3, -0.3, true, 0), 0},
};

class Progress : public testing::TestWithParam<ProgressRow> {};

TEST_P(Progress, readsTheRightClock) {
    EXPECT_DOUBLE_EQ(progress(GetParam().in), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, Progress, testing::ValuesIn(kProgressRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- seek_check ----

struct SeekCheckRow {
    const char* name;
    // The picture's time, the position the seek left from and the position it goes to, all in
    // seconds.
    double pts, start, target;
    bool expected;
};

// A picture just short of a forward target counts as new: for 5.0, 4.95 passes and 4.8 doesn't. On
// a backward seek it is not enough to lie before the start, since old pictures can do that too.
// For a jump from 5.36 to 4.44, a picture at 5.0 is 0.36 from the start but 0.56 from the target,
// so it is taken for an old one.
const SeekCheckRow kSeekCheckRows[] = {
    {"before_the_target_window_is_old", 4.8, 1.0, 5.0, false},
    {"forward_nearer_the_target_is_new", 4.95, 1.0, 5.0, true},
    {"forward_nearer_the_start_is_old", 2.0, 1.0, 1.5, true},
    {"forward_far_past_start_but_nearer_start", 5.0, 1.0, 10.0, false},
    {"backward_before_the_start_is_new", 2.0, 8.0, 2.0, true},
    {"backward_not_before_the_start_is_old", 8.5, 8.0, 2.0, false},
    {"backward_just_behind_the_start_is_old", 7.9, 8.0, 2.0, false},
    {"short_backward_jump_at_its_target_is_new", 4.44, 5.36, 4.44, true},
    {"short_backward_jump_nearer_the_start_is_old", 5.0, 5.36, 4.44, false},
    {"short_jump_is_new_once_in_the_target_window", 5.35, 5.0, 5.4, true},
    {"short_jump_before_the_target_window_is_old", 5.2, 5.0, 5.4, false},
};

class SeekCheck : public testing::TestWithParam<SeekCheckRow> {};

TEST_P(SeekCheck, tellsPicturesAfterTheSeekFromOldOnes) {
    const SeekCheckRow& r = GetParam();
    EXPECT_EQ(seekCheck(r.pts, r.start, r.target), r.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, SeekCheck, testing::ValuesIn(kSeekCheckRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the seek queue ----

int tag[12];

// The addresses of the tag elements serve as distinct user data; the ints behind them are never
// read here. The second argument of offer is the current play position.
TEST(SeekQueuePolicy, tenSeeksWithDistinctUserDataQueueAndTheEleventhIsDropped) {
    SeekQueue q;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(q.offer(Request{1.0 + i, &tag[i], 0}, 0), SeekQueue::kQueued);
    // The eleventh request matches no queued user data, so it needs a place of its own and finds
    // none. The ten entries before it stay as they were.
    EXPECT_EQ(q.offer(Request{20.0, &tag[10], 0}, 0), SeekQueue::kDropped);
    ASSERT_EQ(q.count(), 10);
    EXPECT_EQ(q.entry(9).userData, &tag[9]);
}

TEST(SeekQueuePolicy, aFullQueueStillTakesARequestThatReplacesAnEntry) {
    SeekQueue q;
    for (int i = 0; i < 10; ++i)
        q.offer(Request{1.0 + i, &tag[i], 0}, 0);
    EXPECT_EQ(q.offer(Request{30.0, &tag[4], 7}, 0), SeekQueue::kEntryReplaced);
    EXPECT_DOUBLE_EQ(q.entry(4).target, 30.0);
    EXPECT_EQ(q.entry(4).flags, 7);
}

TEST(SeekQueuePolicy, twoSeeksWithoutUserDataQueueAsOne) {
    SeekQueue q;
    q.offer(Request{3.0, nullptr, 0}, 0);
    EXPECT_EQ(q.offer(Request{6.0, nullptr, 1}, 0), SeekQueue::kEntryReplaced);
    ASSERT_EQ(q.count(), 1);
    EXPECT_DOUBLE_EQ(q.entry(0).target, 6.0);
}

// Nobody waits for an answer to the entry at 4.0, so the newer request removes it. The count is
// therefore 2 and not 3, yet the result is kQueued, because the new request has a different key.
TEST(SeekQueuePolicy, aTrailingEntryWithoutUserDataMakesWayForTheNextRequest) {
    SeekQueue q;
    q.offer(Request{3.0, &tag[0], 0}, 0);
    q.offer(Request{4.0, nullptr, 0}, 0);
    EXPECT_EQ(q.offer(Request{5.0, &tag[1], 0}, 0), SeekQueue::kQueued);
    ASSERT_EQ(q.count(), 2);
    EXPECT_EQ(q.entry(1).userData, &tag[1]);
}

struct NearRow {
    const char* name;
    double target;
    void* userData;
    SeekQueue::Offer expected;
};

// The position is 5.0 in these rows, so 5.15 and 4.85 are both 0.15 s away and not worth a seek.
// User data lifts that limit, because a dropped request would never report its pointer back.
const NearRow kIdleRows[] = {
    {"under_0_2s_without_user_data_is_dropped", 5.15, nullptr, SeekQueue::kDropped},
    {"under_0_2s_behind_without_user_data_is_dropped", 4.85, nullptr, SeekQueue::kDropped},
    {"0_2s_away_runs", 5.2, nullptr, SeekQueue::kQueued},
    {"under_0_2s_with_user_data_runs", 5.1, &tag[0], SeekQueue::kQueued},
};

class IdleSeek : public testing::TestWithParam<NearRow> {};

TEST_P(IdleSeek, nearTheCurrentPosition) {
    SeekQueue q;
    // Nothing has been taken from this queue, so nearness is measured from the position passed in,
    // not from the target of a running seek.
    EXPECT_EQ(q.offer(Request{GetParam().target, GetParam().userData, 0}, 5.0),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, IdleSeek, testing::ValuesIn(kIdleRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Once a seek is taken, nearness is measured from its target, 8.0, and no longer from the play
// position, which is still 0.
TEST(SeekQueuePolicy, aNearSeekDuringASeekOnlyReplacesItsUserData) {
    SeekQueue q;
    q.offer(Request{8.0, &tag[0], 0}, 0);
    // The arguments are the time now, the play position and where to copy the request; null is
    // accepted when the copy isn't needed.
    ASSERT_TRUE(q.take(100.0, 0, nullptr));
    EXPECT_EQ(q.offer(Request{8.1, nullptr, 0}, 0), SeekQueue::kDropped);
    // The running seek goes on to 8.0 and not to 7.9; only the pointer it will report changes.
    // Nothing is queued, so there is one answer, for tag[1], and none for tag[0].
    EXPECT_EQ(q.offer(Request{7.9, &tag[1], 0}, 0), SeekQueue::kUserDataReplaced);
    EXPECT_EQ(q.count(), 0);
    EXPECT_DOUBLE_EQ(q.current().target, 8.0);
    EXPECT_EQ(q.current().userData, &tag[1]);
    // 12.0 is too far from 8.0 to be covered by the running seek, so it queues even without user
    // data.
    EXPECT_EQ(q.offer(Request{12.0, nullptr, 0}, 0), SeekQueue::kQueued);
}

// ---- the seek states, on a hand-set clock ----

TEST(SeekStates, aVideoSeekGoesThroughAllFourStates) {
    // The order is kIdle, kSeeking after take, kSought after repositioned, kLanded once a picture
    // fits, and kIdle again when doneForVideo hands out the user data.
    SeekQueue q;
    Request taken;
    EXPECT_FALSE(q.take(0, 0, &taken));
    q.offer(Request{10.0, &tag[2], 3}, 1.0);
    ASSERT_TRUE(q.take(100.0, 1.0, &taken));
    EXPECT_EQ(taken.userData, &tag[2]);
    EXPECT_EQ(q.state(), kSeeking);
    EXPECT_TRUE(q.pending());
    // Starts as a wrong pointer on purpose: the call must overwrite it with null when the seek
    // isn't done, so a caller can't report stale user data.
    void* done = &tag[0];
    EXPECT_FALSE(q.doneForVideo(&done));
    EXPECT_EQ(done, nullptr);
    q.repositioned(true);
    EXPECT_EQ(q.state(), kSought);
    // Pictures that end before the target are dropped; the one covering it lands the seek.
    EXPECT_FALSE(q.syncForVideo(9.0, 0.04, 100.1));
    // 9.96 + 0.04 ends right at 10.0, which is still too early, while 9.98 + 0.04 reaches 10.02
    // and covers the target.
    EXPECT_FALSE(q.syncForVideo(9.96, 0.04, 100.1));
    EXPECT_EQ(q.state(), kSought);
    EXPECT_TRUE(q.syncForVideo(9.98, 0.04, 100.2));
    EXPECT_EQ(q.state(), kLanded);
    // The stage time is the clock value given to the call that landed the seek, not the 100.0 at
    // which it was taken.
    EXPECT_DOUBLE_EQ(q.stageTime(), 100.2);
    // It is shown at once, whatever the clocks read.
    EXPECT_TRUE(q.doneForVideo(&done));
    EXPECT_EQ(done, &tag[2]);
    EXPECT_EQ(q.state(), kIdle);
    EXPECT_FALSE(q.pending());
}

struct CoverRow {
    const char* name;
    // A duration of 0 stands for an unknown length; such a picture fits only if it starts on the
    // target or later.
    double pts, duration, target;
    bool covers;
};

// Regression: an 8 fps picture 0.0625 s before its target was dropped, and one 0.09 s
// before a 25 fps target shown, since both went by a fixed 0.1 s window.
const CoverRow kCoverRows[] = {
    {"eight_fps_picture_covering_a_target_between_frames", 25.625, 0.125, 25.6875, true},
    {"eight_fps_picture_that_ends_before_the_target", 25.5, 0.125, 25.6875, false},
    {"picture_on_the_target", 6.64, 0.04, 6.64, true},
    {"picture_ending_on_the_target", 6.60, 0.04, 6.64, false},
    {"picture_one_microsecond_off_the_target", 6.639999, 0.04, 6.64, true},
    {"picture_after_the_target", 7.0, 0.04, 6.64, true},
    {"picture_of_unknown_length_before_the_target", 6.6, 0.0, 6.64, false},
    {"picture_of_unknown_length_on_the_target", 6.64, 0.0, 6.64, true},
};

class CoversTarget : public testing::TestWithParam<CoverRow> {};

// A picture fits if it ends after the target, so its end is exclusive: 25.625 + 0.125 is 25.75 and
// covers 25.6875, but 25.5 + 0.125 is 25.625 and doesn't. A picture that starts after the target
// fits as well, otherwise a gap in the input would leave the seek without a picture.
TEST_P(CoversTarget, tellsThePictureOnScreenAtTheTarget) {
    const CoverRow& r = GetParam();
    EXPECT_EQ(coversTarget(r.pts, r.duration, r.target), r.covers);
}

INSTANTIATE_TEST_SUITE_P(Rows, CoversTarget, testing::ValuesIn(kCoverRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SeekStates, noPictureAtTheTargetLandsAfterFiveSeconds) {
    SeekQueue q;
    q.offer(Request{10.0, nullptr, 0}, 1.0);
    q.take(0, 1.0, nullptr);
    q.repositioned(true);
    // The wait counts from the time given to take, here 0, and has to exceed 5 s: 5.0 still drops
    // the picture and 5.01 lands on whatever has arrived, though 3.04 is far from 10.0.
    EXPECT_FALSE(q.syncForVideo(3.0, 0.04, 5.0));
    EXPECT_TRUE(q.syncForVideo(3.04, 0.04, 5.01));
    EXPECT_EQ(q.state(), kLanded);
}

TEST(SeekStates, aBackwardSeekLandsOnThePictureCoveringItsTarget) {
    SeekQueue q;
    q.offer(Request{3.0, nullptr, 0}, 9.0);
    q.take(0, 9.0, nullptr);
    q.repositioned(true);
    // 2.5 + 0.5 ends exactly on 3.0, and halves are exact in binary, so this checks the exclusive
    // end without rounding.
    EXPECT_FALSE(q.syncForVideo(2.5, 0.5, 0.1));
    EXPECT_TRUE(q.syncForVideo(3.0, 0.5, 0.1));
    EXPECT_EQ(q.state(), kLanded);
}

TEST(SeekStates, aFailedRepositioningEndsTheSeekSilently) {
    SeekQueue q;
    q.offer(Request{3.0, &tag[0], 0}, 9.0);
    q.take(0, 9.0, nullptr);
    // A failure leads from kSeeking straight to kIdle, so the queue is free for the next request.
    q.repositioned(false);
    EXPECT_EQ(q.state(), kIdle);
}

// Sound has no separate display step: the call that lands the seek also hands out the user data.
// Its result tells whether to play the chunk, and landed tells whether this very call ended the
// seek.
TEST(SeekStates, anAudioSeekLandsOnTheAudioClockOrAfterOneSecond) {
    SeekQueue q;
    q.offer(Request{10.0, &tag[3], 0}, 1.0);
    q.take(50.0, 1.0, nullptr);
    void* done = nullptr;
    bool landed = true;
    EXPECT_TRUE(q.syncForAudio(1.0, 50.0, &done, &landed)) << "still repositioning: plays";
    q.repositioned(true);
    // Sound that ends before the target goes; the frame across it is cut there.
    EXPECT_TRUE(q.dropAudioBefore(9.9));
    EXPECT_TRUE(q.dropAudioBefore(10.0));
    // The argument is the end of a piece of sound. At 10.0 nothing of it reaches past the target,
    // but at 10.02 the last 0.02 s are needed, so the piece is kept.
    EXPECT_FALSE(q.dropAudioBefore(10.02));
    // 0.5 s short of the target and only 0.2 s after the take, so the chunk is held back. At 9.95
    // the clock is near enough to land.
    EXPECT_FALSE(q.syncForAudio(9.5, 50.2, &done, &landed));
    EXPECT_FALSE(landed);
    EXPECT_TRUE(q.syncForAudio(9.95, 50.3, &done, &landed)) << "the landing chunk plays";
    EXPECT_TRUE(landed);
    EXPECT_EQ(done, &tag[3]);
    // The seek is over by now, so sound plays without a check against a target.
    EXPECT_TRUE(q.syncForAudio(10.0, 50.4, &done, &landed));

    q.offer(Request{20.0, nullptr, 0}, 10.0);
    q.take(60.0, 10.0, nullptr);
    q.repositioned(true);
    // The clock stays 8 s short, so only the time limit can end this seek. Exactly 1 s after the
    // take at 60.0 is not enough; 1.01 s is.
    EXPECT_FALSE(q.syncForAudio(12.0, 61.0, &done, &landed));
    EXPECT_FALSE(landed);
    EXPECT_TRUE(q.syncForAudio(12.0, 61.01, &done, &landed));
    EXPECT_TRUE(landed) << "more than 1 s after the seek was taken up";
}

// ---- edit settings ----

AVEditConf zeroConf() {
    AVEditConf c;
    std::memset(&c, 0, sizeof(c));
    return c;
}

struct CropRow {
    const char* name;
    // Left, top, width, height and mode of the cut.
    CICropAndZoom crop;
    int outW, outH, darNum, darDen;
    bool enabled;
};

// The input is 320x240. An output size of 0x0 and an aspect with a zero side count as not set, and
// an output size equal to the input changes nothing.
const CropRow kCropRows[] = {
    {"whole_picture_mode_0_is_off", {0, 0, 320, 240, 0}, 0, 0, 0, 0, false},
    {"same_output_size_is_off", {0, 0, 320, 240, 0}, 320, 240, 0, 0, false},
    {"aspect_with_one_zero_side_is_off", {0, 0, 320, 240, 0}, 0, 0, 16, 0, false},
    {"keep_aspect_mode_is_on", {0, 0, 320, 240, 1}, 0, 0, 0, 0, true},
    {"a_cut_is_on", {10, 0, 300, 240, 0}, 0, 0, 0, 0, true},
    {"another_output_size_is_on", {0, 0, 320, 240, 0}, 640, 480, 0, 0, true},
    {"an_aspect_is_on", {0, 0, 320, 240, 0}, 0, 0, 16, 9, true},
};

class CropSwitch : public testing::TestWithParam<CropRow> {};

TEST_P(CropSwitch, isOffOnlyForTheUnchangedPicture) {
    const CropRow& r = GetParam();
    AVEditConf c = zeroConf();
    c.cropZoom = r.crop;
    c.outWidth = r.outW;
    c.outHeight = r.outH;
    c.aspectNum = r.darNum;
    c.aspectDen = r.darDen;
    // The enableCropZoom switch stays 0 in all rows, so the answer comes from the values alone and
    // not from the switch.
    EXPECT_EQ(playedit::cropZoomEnabled(c, 320, 240), r.enabled);
}

INSTANTIATE_TEST_SUITE_P(Rows, CropSwitch, testing::ValuesIn(kCropRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Each record has its own neutral value. For the volume it is 256, so 0 is a real change, namely
// silence. A negative effect value counts as well as a positive one, a watermark needs a path that
// isn't empty, and the 3D numbers have no effect while the output layout is 0.
TEST(EditSwitches, followTheirRecords) {
    EXPECT_FALSE(playedit::effectVEnabled(CIEffectV{0, 0, 0, 0, 0}));
    EXPECT_TRUE(playedit::effectVEnabled(CIEffectV{0, 0, 0, 0, 1}));
    EXPECT_TRUE(playedit::effectVEnabled(CIEffectV{0, 0, -3, 0, 0}));
    EXPECT_FALSE(playedit::effectAEnabled(CIEffectA{256}));
    EXPECT_TRUE(playedit::effectAEnabled(CIEffectA{0}));
    AVWaterMark w{};
    EXPECT_FALSE(playedit::waterMarkEnabled(w));
    w.path[0] = 'x';
    EXPECT_TRUE(playedit::waterMarkEnabled(w));
    EXPECT_FALSE(playedit::video3DEnabled(AVVideo3D{0, 5, 5, 0, 50, 1}));
    EXPECT_TRUE(playedit::video3DEnabled(AVVideo3D{0, 0, 0, STEREO_OUT_SBS, 0, 0}));
}

TEST(EditComparison, ignoresPaddingBytes) {
    AVEditConf a;
    AVEditConf b;
    std::memset(&a, 0x00, sizeof(a));
    std::memset(&b, 0xA5, sizeof(b));
    // The same fields; the padding after the switches keeps its 0xA5 bytes.
    b.outWidth = b.outHeight = b.aspectNum = b.aspectDen = 0;
    // Fields are set one by one because a memset would wipe the padding too. A field added to
    // AVEditConf needs a value here as well, or it keeps its 0xA5 bytes and the two sides really
    // differ.
    b.enableEffectV = b.enableCropZoom = b.enableWaterMark = b.enable3D = b.enableEffectA = 0;
    b.effectV = CIEffectV{0, 0, 0, 0, 0};
    b.cropZoom = CICropAndZoom{0, 0, 0, 0, 0};
    b.waterMark = AVWaterMark{};
    b.video3D = AVVideo3D{};
    b.effectA = CIEffectA{0};
    b.effectS = CIEffectS{0, 0};
    // Proves that the bytes do differ; without that, the comparison below would pass even if it
    // compared raw memory.
    ASSERT_NE(std::memcmp(&a, &b, sizeof(a)), 0);
    EXPECT_TRUE(playedit::same(a, b));
}

// A string function would run past a path that has no terminator and into the memory behind it.
// The length limit must still let byte 255 count, which the second check shows.
TEST(EditComparison, aWatermarkPathIsReadOnlyUpToItsLength) {
    AVWaterMark a{};
    AVWaterMark b{};
    std::memset(a.path, 'p', sizeof(a.path)); // no terminating zero
    std::memset(b.path, 'p', sizeof(b.path));
    EXPECT_TRUE(playedit::same(a, b));
    b.path[255] = 'q';
    EXPECT_FALSE(playedit::same(a, b));
}

// A NaN never equals itself; compared that way, one setting would rebuild the editors on
// every pass of the pusher and the idle dispatcher.
TEST(EditComparison, aNaNInTheVideoEffectEqualsItselfAndRebuildsNothingAgain) {
    AVEditConf a = zeroConf();
    a.effectV.saturation = std::nan("");
    // The effect has to be on, since changes to a record that is switched off are ignored and the
    // NaN would never be compared.
    a.enableEffectV = 1;
    const AVEditConf b = a;
    EXPECT_TRUE(playedit::same(a.effectV, b.effectV));
    EXPECT_TRUE(playedit::same(a, b));
    EXPECT_FALSE(playedit::videoEditChanged(a, b));
    AVEditConf c = a;
    // Treating NaN as equal to itself must not make it equal to a number, or the host could not
    // set a proper value afterwards.
    c.effectV.saturation = 0;
    EXPECT_FALSE(playedit::same(a, c));
}

struct ChangeRow {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(AVEditConf&);
    bool audio;
    bool video;
};

// A switch counts as soon as it flips, but the record behind it only while it is on, so preparing
// values for an effect that is off costs no rebuild. Volume concerns the audio editor alone, and
// the subtitle effect concerns neither.
const ChangeRow kChangeRows[] = {
    {"nothing", [](AVEditConf&) {}, false, false},
    {"output_size", [](AVEditConf& c) { c.outWidth = 640; }, false, true},
    {"aspect", [](AVEditConf& c) { c.aspectDen = 9; }, false, true},
    {"crop_switch", [](AVEditConf& c) { c.enableCropZoom = 1; }, false, true},
    {"crop_record_while_off", [](AVEditConf& c) { c.cropZoom.x = 4; }, false, false},
    {"effect_record_while_on",
     [](AVEditConf& c) {
         c.enableEffectV = 1;
         c.effectV.hue = 1;
     },
     false, true},
    {"watermark_switch", [](AVEditConf& c) { c.enableWaterMark = 1; }, false, true},
    {"3d_record_while_off", [](AVEditConf& c) { c.video3D.outputLayout = 2; }, false, false},
    {"subtitle_effect_alone", [](AVEditConf& c) { c.effectS.forcedOnly = 1; }, false, false},
    {"volume_switch", [](AVEditConf& c) { c.enableEffectA = 1; }, true, false},
    {"volume_while_off", [](AVEditConf& c) { c.effectA.volume = 100; }, false, false},
};

class EditChange : public testing::TestWithParam<ChangeRow> {};

TEST_P(EditChange, rebuildsOnlyWhatItTouches) {
    const AVEditConf before = zeroConf();
    AVEditConf now = before;
    GetParam().change(now);
    EXPECT_EQ(playedit::audioEditChanged(before, now), GetParam().audio);
    EXPECT_EQ(playedit::videoEditChanged(before, now), GetParam().video);
}

INSTANTIATE_TEST_SUITE_P(Rows, EditChange, testing::ValuesIn(kChangeRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the switch is on both before and after, so the volume is the only difference. The table
// can't express this, as its rows start from a configuration with all switches off.
TEST(EditChange, aVolumeChangeWhileOnRebuildsTheAudioEditor) {
    AVEditConf before = zeroConf();
    before.enableEffectA = 1;
    before.effectA.volume = 100;
    AVEditConf now = before;
    now.effectA.volume = 300;
    EXPECT_TRUE(playedit::audioEditChanged(before, now));
}

// ---- targets from outside the input ----

TEST(SeekQueuePolicy, aTargetBeforeTheStartSeeksToTheStartAndOneThatIsNoNumberIsDropped) {
    SeekQueue q;
    EXPECT_EQ(q.offer(Request{-5.0, &tag[0], 0}, 2.0), SeekQueue::kQueued);
    EXPECT_DOUBLE_EQ(q.entry(0).target, 0.0);
    EXPECT_EQ(q.offer(Request{std::nan(""), &tag[1], 0}, 2.0), SeekQueue::kDropped);
    EXPECT_EQ(q.offer(Request{HUGE_VAL, &tag[1], 0}, 2.0), SeekQueue::kDropped);
    EXPECT_EQ(q.count(), 1);
}

TEST(SeekStates, theEndOfTheInputEndsASeekThatFoundNothingAndTellsItsUserData) {
    SeekQueue q;
    q.offer(Request{100.0, &tag[3], 0}, 1.0);
    ASSERT_TRUE(q.take(10.0, 1.0, nullptr));
    void* done = &tag[0];
    // An end reported in this state belongs to the old read position, so it must not end the seek;
    // the user data comes out null.
    EXPECT_FALSE(q.endOfInput(&done)) << "still repositioning";
    EXPECT_EQ(done, nullptr);
    q.repositioned(true);
    EXPECT_TRUE(q.endOfInput(&done));
    EXPECT_EQ(done, &tag[3]);
    EXPECT_EQ(q.state(), kIdle);
    // The user data is handed out once; a second end of input finds no seek and reports nothing.
    EXPECT_FALSE(q.endOfInput(&done));
}

// The last pictures of a seek that found its picture can run out before the clocks agree;
// a seek left in progress there would hold back every later seek.
TEST(SeekStates, theEndOfTheInputEndsALandedSeekSoTheNextOneRuns) {
    SeekQueue q;
    q.offer(Request{1.5, &tag[1], 0}, 0.75);
    q.take(10.0, 0.75, nullptr);
    q.repositioned(true);
    ASSERT_TRUE(q.syncForVideo(1.5, 0.04, 10.1));
    ASSERT_EQ(q.state(), kLanded);
    // Queued behind the running seek, since 0.0 is far from its target of 1.5. Ending that seek
    // must leave this entry in place.
    q.offer(Request{0.0, &tag[2], 0}, 0.75);
    void* done = nullptr;
    EXPECT_TRUE(q.endOfInput(&done));
    EXPECT_EQ(done, &tag[1]);
    EXPECT_EQ(q.state(), kIdle);
    Request next;
    ASSERT_TRUE(q.take(10.5, 1.5, &next));
    EXPECT_EQ(next.userData, &tag[2]);
}

struct MicrosRow {
    const char* name;
    double seconds;
    int64_t micros;
};

// Values are limited to 2^61 either way, so a sum of three, such as origin, start and length of a
// range, still fits in 64 bits: 3 * 2^61 is below 2^63. NaN becomes 0, because converting it to an
// integer is undefined.
const MicrosRow kMicrosRows[] = {
    {"plain", 1.5, 1500000},
    {"negative", -2.25, -2250000},
    {"far_too_large", 1e300, INT64_C(1) << 61},
    {"far_too_small", -1e300, -(INT64_C(1) << 61)},
    {"no_number", std::nan(""), 0},
};

class HostSeconds : public testing::TestWithParam<MicrosRow> {};

TEST_P(HostSeconds, becomeMicrosecondsWithoutOverflow) {
    EXPECT_EQ(playtiming::toMicros(GetParam().seconds), GetParam().micros);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostSeconds, testing::ValuesIn(kMicrosRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// beginTick marks the requests made so far and serveTick clears just those. A single flag cleared
// at display time would also lose a request that came in between.
TEST(ForcedRefresh, aRequestMadeWhileATickRunsOutlivesThatTicksDisplay) {
    ForcedRefresh refresh;
    EXPECT_FALSE(refresh.pending());
    refresh.ask();
    refresh.beginTick();
    EXPECT_TRUE(refresh.serveTick());
    EXPECT_FALSE(refresh.pending());

    refresh.ask();
    refresh.beginTick();
    refresh.ask(); // a seek repositions while the tick shows the last picture
    EXPECT_TRUE(refresh.serveTick());
    EXPECT_TRUE(refresh.pending());
    // The request left over from the previous tick is picked up by this one, so it is delayed by
    // one tick but not lost.
    refresh.beginTick();
    refresh.serveTick();
    EXPECT_FALSE(refresh.pending());

    // What was served stays served: a display of an older tick does not bring it back.
    refresh.ask();
    refresh.beginTick();
    refresh.ask();
    // Covers both requests, also the one made after beginTick, so the serveTick that follows finds
    // nothing left and returns false.
    refresh.serveAll();
    EXPECT_FALSE(refresh.serveTick());
    EXPECT_FALSE(refresh.pending());
}
