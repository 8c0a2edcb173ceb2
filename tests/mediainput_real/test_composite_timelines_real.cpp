// Composite timelines over real files nobody here made, held against what ffprobe decodes of
// their parts like the table over generated clips: rates, layouts, start times, rotations,
// variable frame rates and several sound tracks these files have and the clips do not.
#include "TestMedia.h"
#include "test_timeline_kit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace mp::test::timeline;

constexpr int S = AVMEDIA_TYPE_SUBTITLE;

// {w} VP9 at 24 fps with 48 kHz 5.1 Opus whose pre-skip starts before its pictures, 1 s;
// {r} H.264 turned a quarter, 24 fps, 48 kHz 5.1 AAC, 2 s; {v} MPEG-4 ASP at 23.976 fps
// with MP3 in AVI, 4 s; {k} H.264 at 60 fps with 44.1 kHz mono AC-3 and SubRip in
// Matroska, 1.2 s; {m} two 48 kHz 5.1 AAC tracks and no picture, 5 s; {f} a
// screen recording at a variable frame rate, 8.7 s; {p} a DVD-like program stream made
// here (MPEG-2 with MPEG audio), 2 s.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"{w}", "vp9_opus51_480p_bbb.webm"}, {"{r}", "mp4_h264_rotate90_bbb.mp4"},
    {"{v}", "avi_mpeg4asp_mp3.avi"},     {"{k}", "mkv_h264_ac3_srt_eng.mkv"},
    {"{m}", "mp4_two_aac51_tracks.mp4"}, {"{f}", "mp4_h264_vfr_screenrec.mp4"},
};

// The paths of the row's files; empty when a real file is absent.
std::vector<std::pair<std::string, std::string>> paths() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, name] : kFiles)
        out.emplace_back(key, mp::test::sharedMediaPath(name));
    out.emplace_back("{p}", mp::test::mediaPath("tl_dvd.mpg"));
    return out;
}

std::string expand(const std::string& text) {
    return expandKeys(text, paths());
}

Timelines all(const char* key) {
    return probedOnce(expand(key));
}

Timeline clip(const char* key) {
    return all(key).front();
}

class CompositeTimelineOfRealFiles : public testing::TestWithParam<TimelineRow> {};

TEST_P(CompositeTimelineOfRealFiles, EveryStreamRisesMeetsAtItsSeamsAndAddsUpToItsParts) {
    const std::string description = GetParam().description;
    for (const auto& [key, path] : paths())
        if (path.empty() && description.find(key) != std::string::npos)
            GTEST_SKIP() << "a real file of " << key << " is not available";
    checkTimelineRow(GetParam(), expand(description));
}

const TimelineRow kRows[] = {
    {"MergeOfVp9AndARotatedMp4MeetsAtTheSeam",
     "merge=fn:normal=fn:{w},fn:normal=fn:{r}",
     [] {
         return Timelines{merge({clip("{w}"), clip("{r}")})};
     },
     {V, A}},
    {"LoopOfARotatedMp4RepeatsItsPass",
     "loop=duration:5000,fn:normal=fn:{r}",
     [] { return Timelines{loop(5000, clip("{r}"))}; },
     {V, A}},
    {"MergeOfAviAndMatroskaMeetsAtTheSeam",
     "merge=fn:normal=fn:{v},fn:normal=fn:{k}",
     [] {
         return Timelines{merge({clip("{v}"), clip("{k}")})};
     },
     {V, A}},
    {"LoopOfMatroskaRepeatsItsPictureAndSound",
     "loop=duration:3000,fn:normal=fn:{k}",
     [] { return Timelines{loop(3000, clip("{k}"))}; },
     {V, A, S}},
    {"LoopOfTwoSoundTracksRepeatsBoth",
     "loop=duration:11000,fn:normal=fn:{m}",
     [] { return loopTogether(11000, all("{m}")); },
     {A, A}},
    {"LoopOfAVariableFrameRateRecordingRepeatsItsPictures",
     "loop=duration:12000,fn:normal=fn:{f}",
     [] { return Timelines{loop(12000, clip("{f}"))}; },
     {V}},
    {"MergeOfAProgramStreamAndARealMp4MeetsAtTheSeam",
     "merge=fn:normal=fn:{p},fn:normal=fn:{r}",
     [] {
         return Timelines{merge({clip("{p}"), clip("{r}")})};
     },
     {V, A}},
    {"LoopOfVp9WhoseSoundStartsFirstRepeatsItsPass",
     "loop=duration:3000,fn:normal=fn:{w}",
     [] { return Timelines{loop(3000, clip("{w}"))}; },
     {V, A}},
    {"MergeWithAPadBetweenTwoRealFilesHoldsThePadsLength",
     "merge=fn:normal=fn:{r},fn:pad=pv:0:1080:720:24:1\\,pa:8:6:48000\\,dur:1000,"
     "fn:normal=fn:{w}",
     [] {
         return Timelines{merge({clip("{r}"), pad(24, 1000), clip("{w}")})};
     },
     {V, A}},
    {"LoopOfAMergeOfATrimNestsTwoLevels",
     "loop=duration:7000,fn:merge=fn:normal=fn:{w}\\,fn:normal=fn:{v}\\\\,trim:1000:3000",
     [] {
         return Timelines{loop(7000, merge({clip("{w}"), trim(clip("{v}"), 1000, 3000)}))};
     },
     {V, A}},
    {"MergeOfMixesOfRealFilesPlaysEachMixAsLongAsItsParts",
     "merge=fn:mix=sts:0:3\\,fn:normal=fn:{w}\\,fn:normal=fn:{r},"
     "fn:mix=sts:0:3\\,fn:normal=fn:{r}\\,fn:normal=fn:{w}",
     [] {
         return Timelines{merge({mix(clip("{w}"), clip("{r}")), mix(clip("{r}"), clip("{w}"))})};
     },
     {V, A}},
    {"LoopOfAMixOfEveryStreamOfRealFilesDeliversThemAllInEveryPass",
     "loop=duration:4000,fn:mix=fn:normal=fn:{w}\\,fn:normal=fn:{k}",
     [] {
         return loopTogether(4000, mixAll({clip("{w}"), clip("{k}")}));
     },
     {V, A, V, A, S}},
};

INSTANTIATE_TEST_SUITE_P(Rows, CompositeTimelineOfRealFiles, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<TimelineRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
