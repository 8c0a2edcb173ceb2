// Seeks through the exports land at the target: the first frame of each stream after a
// seek is at or after it and within one frame of it, also through editors that hold frames
// (de-interlacing, overlays) and in transport streams whose times start late. Subtitles
// burnt in from an external file mixed with a video show inside their display time only.
#include "TestMedia.h"
#include "test_seek_kit.h"
#include "test_sub2v_kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

std::string testFolder() {
    const char* tmp = std::getenv("MP_TEST_TMP");
    return tmp ? tmp : "/tmp";
}

// A clip made once per test process with the ffmpeg tool; empty when that failed.
std::string madeClip(const std::string& name, const std::string& args) {
    static std::map<std::string, std::string> made;
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    const std::string path = testFolder() + "/" + name;
    const std::string cmd =
        "ffmpeg -nostdin -v error -y " + args + " \"" + path + "\" > /dev/null 2>&1";
    return made[name] = std::system(cmd.c_str()) == 0 ? path : std::string();
}

// 4 s of MPEG-2 in a transport stream, whose times start at 1.44 s as the muxer sets them.
std::string lateTransportStream() {
    return madeClip("late.ts", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=4 "
                               "-c:v mpeg2video -q:v 4 -f mpegts");
}

// The same with MP2 sound at 48 kHz.
std::string lateTransportStreamWithSound() {
    return madeClip("late_av.ts", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=4 "
                                  "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 "
                                  "-c:v mpeg2video -q:v 4 -c:a mp2 -f mpegts");
}

// One cue from 1 s to 3 s.
std::string oneCue() {
    const std::string path = testFolder() + "/one_cue.srt";
    std::ofstream(path) << "1\n00:00:01,000 --> 00:00:03,000\nThe only line\n";
    return path;
}

// "{clip}", "{subs}", "{mark}", "{ts}", "{tsav}" and "{srt}" stand for the files of the rows.
std::string expand(std::string text) {
    // Made only when a row names them.
    const std::map<std::string, std::string (*)()> names{
        {"{clip}", [] { return mp::test::mediaPath("h264_aac.mp4"); }},
        {"{subs}", [] { return mp::test::mediaPath("video_srt.mkv"); }},
        {"{mark}", [] { return mp::test::mediaPath("rgba.png"); }},
        {"{ts}", lateTransportStream},
        {"{tsav}", lateTransportStreamWithSound},
        {"{srt}", oneCue},
    };
    for (const auto& [key, make] : names) {
        if (text.find(key) == std::string::npos)
            continue;
        const std::string value = make();
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    }
    return text;
}

struct SeekRow {
    const char* name;
    const char* description;
    double target;    // seconds
    int framesBefore; // read before the seek, so that editors hold frames
    int streams;      // positions that deliver after the seek
};

class SeekLanding : public ::testing::TestWithParam<SeekRow> {};

TEST_P(SeekLanding, TheFirstFrameOfEveryStreamIsAtTheTargetOrWithinOneFrameAfterIt) {
    const SeekRow& row = GetParam();
    const std::string description = expand(row.description);
    mp::test::FilePtr file = mp::test::parseKept(description);
    ASSERT_NE(file, nullptr) << description;
    const int64_t target = static_cast<int64_t>(row.target * 1e6);
    mp::test::expectLandedAt(mp::test::landAfterSeek(file.get(), target, row.framesBefore), target,
                             row.streams);
}

// h264_aac.mp4: 3 s, 25 fps, AAC at 44.1 kHz; the transport streams: 4 s from 1.44 s.
const SeekRow kSeekRows[] = {
    {"PlainFileForward", "{clip}", 1.5, 10, 2},
    {"PlainFileBackward", "{clip}", 0.52, 60, 2},
    {"DeinterlacedForward", "normal=effect:0:0:0:0:1,fn:{clip}", 1.5, 10, 2},
    {"DeinterlacedBackward", "normal=effect:0:0:0:0:1,fn:{clip}", 0.52, 60, 2},
    {"WatermarkOverlayBackward", "waterm=wf:{mark},fn:{clip}", 0.52, 60, 2},
    {"WatermarkOverlayForward", "waterm=wf:{mark},fn:{clip}", 2.0, 10, 2},
    {"BurntInSubtitlesBackward", "sub2v=sub:2:0,fn:normal=fn:{subs}", 0.6, 60, 2},
    {"StereoFrom2DBackward", "3do=fn:{clip},vst:0,3d:0:1:10:0", 0.52, 60, 2},
    {"TransportStreamStartingLateForward", "{tsav}", 2.5, 10, 2},
    {"TransportStreamStartingLateBackward", "{tsav}", 0.6, 80, 2},
    {"SubtitlesOverAMixBackward", "sub2v=sub:1:0,fn:mix=fn:normal=fn:{ts}\\,fn:normal=fn:{srt}",
     1.2, 80, 1},
};

INSTANTIATE_TEST_SUITE_P(Rows, SeekLanding, ::testing::ValuesIn(kSeekRows),
                         [](const testing::TestParamInfo<SeekRow>& info) {
                             return std::string(info.param.name);
                         });

struct CueRow {
    const char* name;
    const char* plain;    // the mix as it is
    const char* burnt;    // the same under the burn-in
    int framesBeforeSeek; // 0: read from the start; else read that far and seek back to 0
    std::vector<ShownAt> shown;
    int videoPosition = 0;
};

class BurntInCue : public ::testing::TestWithParam<CueRow> {};

TEST_P(BurntInCue, ShowsExactlyWhileTheOutputTimelineIsInsideItsDisplayTime) {
    const CueRow& row = GetParam();
    expectSubtitlesShownIn(expand(row.plain), expand(row.burnt), row.shown, row.framesBeforeSeek,
                           row.videoPosition);
}

// The cue runs from 1 s to 3 s of the output timeline, whatever the video's own start.
const std::vector<ShownAt> kAroundTheCue{{0.5, false}, {0.96, false}, {1.0, true}, {2.0, true},
                                         {2.96, true}, {3.0, false},  {3.5, false}};
// With sound the pictures sit 10 ms later on the timeline (the sound starts first).
const std::vector<ShownAt> kAroundTheCueLoosely{{0.5, false}, {1.05, true},  {2.0, true},
                                                {2.9, true},  {3.05, false}, {3.5, false}};

const CueRow kCueRows[] = {
    {"ATransportStreamStartingLate", "mix=fn:normal=fn:{ts},fn:normal=fn:{srt}",
     "sub2v=sub:1:0,fn:mix=fn:normal=fn:{ts}\\,fn:normal=fn:{srt}", 0, kAroundTheCue},
    {"ATransportStreamWithSound", "mix=fn:normal=fn:{tsav},fn:normal=fn:{srt}",
     "sub2v=sub:2:0,fn:mix=fn:normal=fn:{tsav}\\,fn:normal=fn:{srt}", 0, kAroundTheCueLoosely},
    {"AnMp4StartingAtZero",
     "mix=fn:normal=fn:{clip},fn:normal=fn:{srt}",
     "sub2v=sub:2:0,fn:mix=fn:normal=fn:{clip}\\,fn:normal=fn:{srt}",
     0,
     {{0.5, false}, {1.0, true}, {2.0, true}, {2.96, true}}},
    {"TheSubtitleFileMixedInFirst", "mix=fn:normal=fn:{srt},fn:normal=fn:{ts}",
     "sub2v=sub:0:1,fn:mix=fn:normal=fn:{srt}\\,fn:normal=fn:{ts}", 0, kAroundTheCue, 1},
    {"AfterASeekBackFromTheMiddle", "mix=fn:normal=fn:{ts},fn:normal=fn:{srt}",
     "sub2v=sub:1:0,fn:mix=fn:normal=fn:{ts}\\,fn:normal=fn:{srt}", 60, kAroundTheCue},
    {"AfterASeekBackFromTheEnd", "mix=fn:normal=fn:{ts},fn:normal=fn:{srt}",
     "sub2v=sub:1:0,fn:mix=fn:normal=fn:{ts}\\,fn:normal=fn:{srt}", 100000, kAroundTheCue},
};

INSTANTIATE_TEST_SUITE_P(Rows, BurntInCue, ::testing::ValuesIn(kCueRows),
                         [](const testing::TestParamInfo<CueRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
