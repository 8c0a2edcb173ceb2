// Composite timelines read through the exported functions and held against a timeline built
// from what ffprobe decodes of their parts: per stream strictly rising times, seams without
// a gap or an overlap of more than one frame, the pictures and the seconds of sound the parts
// add up to, and every loop pass the first one again, picture for picture.
#include "TestMedia.h"
#include "test_timeline_kit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace mp::test::timeline;

// {a} H.264 at 25 fps, 44.1 kHz stereo AAC, 2 s; {b} MJPEG at 30 fps, 48 kHz mono PCM in
// Matroska, 2 s; {c} H.264 with B-frames at 8 fps, 48 kHz 5.1 AAC, 13 s; {t} open-GOP
// MPEG-2 at 29.97 fps with 11,025 Hz mono AAC in a transport stream whose times start at
// 1.4 s; {p} MPEG-2 with MPEG audio in a program stream, 2 s; {l} Matroska whose pictures
// start 0.4 s after its 48 kHz AC-3 sound, 2.4 s.
std::string expand(const std::string& text) {
    static const std::vector<std::pair<std::string, std::string>> clips = {
        {"{a}", mp::test::mediaPath("tl_a25.mp4")},   {"{b}", mp::test::mediaPath("tl_b30.mkv")},
        {"{c}", mp::test::mediaPath("tl_c8_51.mp4")}, {"{t}", mp::test::mediaPath("tl_late.ts")},
        {"{p}", mp::test::mediaPath("tl_dvd.mpg")},   {"{l}", mp::test::mediaPath("tl_latev.mkv")},
    };
    return expandKeys(text, clips);
}

Timeline clip(const char* key) {
    return probedOnce(expand(key)).front();
}

class CompositeTimeline : public testing::TestWithParam<TimelineRow> {};

TEST_P(CompositeTimeline, EveryStreamRisesMeetsAtItsSeamsAndAddsUpToItsParts) {
    checkTimelineRow(GetParam(), expand(GetParam().description));
}

const TimelineRow kRows[] = {
    {"MergeOfTwoFilesStartsTheSecondWhereTheFirstEnds",
     "merge=fn:normal=fn:{a},fn:normal=fn:{a}",
     [] {
         return Timelines{merge({clip("{a}"), clip("{a}")})};
     },
     {V, A}},
    {"MergeOfOtherRatesAndLayoutsMeetsAtTheSeam",
     "merge=fn:normal=fn:{a},fn:normal=fn:{b}",
     [] {
         return Timelines{merge({clip("{a}"), clip("{b}")})};
     },
     {V, A}},
    {"MergeOfAProgramStreamAndAFileMeetsAtTheSeam",
     "merge=fn:normal=fn:{p},fn:normal=fn:{a}",
     [] {
         return Timelines{merge({clip("{p}"), clip("{a}")})};
     },
     {V, A}},
    {"MergeOfALateTransportStreamCountsFromItsStart",
     "merge=fn:normal=fn:{t},fn:normal=fn:{b}",
     [] {
         return Timelines{merge({clip("{t}"), clip("{b}")})};
     },
     {V, A}},
    {"MergeWithAPadBetweenPartsHoldsThePadsLength",
     "merge=fn:normal=fn:{a},fn:pad=pv:0:320:240:25:1\\,pa:8:3:44100\\,dur:1000,fn:normal=fn:{a}",
     [] {
         return Timelines{merge({clip("{a}"), pad(25, 1000), clip("{a}")})};
     },
     {V, A}},
    {"LoopOfAFileRepeatsItsPassWithoutARepeatedTime",
     "loop=duration:4000,fn:normal=fn:{a}",
     [] { return Timelines{loop(4000, clip("{a}"))}; },
     {V, A}},
    {"LoopOfMatroskaWhosePicturesStartLateKeepsItsFirstSoundInEveryPass",
     "loop=duration:6000,fn:normal=fn:{l}",
     [] { return Timelines{loop(6000, clip("{l}"))}; },
     {V, A}},
    {"LoopCutsItsLastPassAtItsLength",
     "loop=duration:5000,fn:normal=fn:{b}",
     [] { return Timelines{loop(5000, clip("{b}"))}; },
     {V, A}},
    {"LoopOfAnOpenGopTransportStreamRepeatsItsPictures",
     "loop=duration:4000,fn:normal=fn:{t}",
     [] { return Timelines{loop(4000, clip("{t}"))}; },
     {V, A}},
    {"LoopOfATrimmedWindowRepeatsTheWindow",
     "loop=duration:6000,fn:normal=fn:{c}\\,trim:10000:12000",
     [] { return Timelines{loop(6000, trim(clip("{c}"), 10000, 12000))}; },
     {V, A}},
    {"LoopOfAMergeRepeatsBothParts",
     "loop=duration:6000,fn:merge=fn:normal=fn:{a}\\,fn:normal=fn:{b}",
     [] {
         return Timelines{loop(6000, merge({clip("{a}"), clip("{b}")}))};
     },
     {V, A}},
    {"LoopOfAMixDeliversEveryStreamInEveryPass",
     "loop=duration:4000,fn:mix=sts:0:3\\,fn:normal=fn:{a}\\,fn:normal=fn:{b}",
     [] { return Timelines{loop(4000, mix(clip("{a}"), clip("{b}")))}; },
     {V, A}},
    {"LoopOfAMixOfEveryStreamDeliversThemAllInEveryPass",
     "loop=duration:4000,fn:mix=fn:normal=fn:{a}\\,fn:normal=fn:{b}",
     [] {
         return loopTogether(4000, mixAll({clip("{a}"), clip("{b}")}));
     },
     {V, A, V, A}},
    {"MergeOfMixesPlaysEachMixAsLongAsItsParts",
     "merge=fn:mix=sts:0:3\\,fn:normal=fn:{a}\\,fn:normal=fn:{b},"
     "fn:mix=sts:0:3\\,fn:normal=fn:{b}\\,fn:normal=fn:{a}",
     [] {
         return Timelines{merge({mix(clip("{a}"), clip("{b}")), mix(clip("{b}"), clip("{a}"))})};
     },
     {V, A}},
    {"MergeOfMixesOfEveryStreamMeetsAtTheLongestStream",
     "merge=fn:mix=fn:normal=fn:{a}\\,fn:normal=fn:{b},fn:mix=fn:normal=fn:{b}\\,fn:normal=fn:{a}",
     [] {
         return mergeTogether(
             {mixAll({clip("{a}"), clip("{b}")}), mixAll({clip("{b}"), clip("{a}")})});
     },
     {V, A, V, A}},
    // Parts of unequal lengths: the one that ends first ends the mix, the other is cut
    // where it ends, pictures and sound alike.
    {"MixOfAShortVideoAndALongerSoundEndsWithThePictures",
     "mix=sts:0:3,fn:normal=fn:{a},fn:normal=fn:{c}",
     [] { return Timelines{mix(clip("{a}"), clip("{c}"))}; },
     {V, A}},
    {"MixOfALongVideoAndAShorterSoundEndsWithTheSound",
     "mix=sts:0:3,fn:normal=fn:{c},fn:normal=fn:{a}",
     [] { return Timelines{mix(clip("{c}"), clip("{a}"))}; },
     {V, A}},
    {"MixOfEveryStreamOfAShortAndALongFileEndsWithTheShortOne",
     "mix=fn:normal=fn:{l},fn:normal=fn:{c}",
     [] {
         return mixAll({clip("{l}"), clip("{c}")});
     },
     {V, A, V, A}},
    // The loop's length cuts the second pass while both parts still play: what the streams
    // hold up to it comes out.
    {"LoopOfAnUnequalMixOfEveryStreamCutsItsLastPassAtTheLength",
     "loop=duration:3000,fn:mix=fn:normal=fn:{l}\\,fn:normal=fn:{a}",
     [] {
         return loopTogether(3000, mixAll({clip("{l}"), clip("{a}")}));
     },
     {V, A, V, A}},
    {"MergeOfUnequalMixesStartsEachWhereTheOneBeforeEnded",
     "merge=fn:mix=sts:0:3\\,fn:normal=fn:{c}\\,fn:normal=fn:{a},"
     "fn:mix=sts:0:3\\,fn:normal=fn:{a}\\,fn:normal=fn:{c}",
     [] {
         return Timelines{merge({mix(clip("{c}"), clip("{a}")), mix(clip("{a}"), clip("{c}"))})};
     },
     {V, A}},
    {"MergeOfTrimsInALoopNestsTwoLevels",
     "loop=duration:5000,fn:merge=fn:normal=fn:{c}\\\\,trim:2000:3000\\,fn:normal=fn:{p}",
     [] {
         return Timelines{loop(5000, merge({trim(clip("{c}"), 2000, 3000), clip("{p}")}))};
     },
     {V, A}},
};

INSTANTIATE_TEST_SUITE_P(Rows, CompositeTimeline, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<TimelineRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
