// Composite descriptions read through the exported functions as a player reads them: the
// stream records, what each stream delivers up to the end, the reported length and where
// a seek lands. Every frame must carry an index inside its record and the record's type.
#include "LogCapture.h"
#include "TestMedia.h"
#include "avMediaInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace {

constexpr int V = AVMEDIA_TYPE_VIDEO;
constexpr int A = AVMEDIA_TYPE_AUDIO;
constexpr int S = AVMEDIA_TYPE_SUBTITLE;

// {a} 320x240 25 fps 3 s stereo, {b} 640x360 30 fps 2 s mono, {c} 2 s video and 4 s audio,
// {s} 3 s with text subtitles, {w} 2 s of audio only, {p} a small RGBA picture, {srt} the
// subtitles alone (no known length).
std::string expand(std::string text) {
    const std::pair<const char*, const char*> names[] = {
        {"{a}", "h264_aac.mp4"},  {"{b}", "b640_mono.mp4"}, {"{c}", "video2s_audio4s.mp4"},
        {"{s}", "video_srt.mkv"}, {"{w}", "audio.wav"},     {"{p}", "rgba.png"},
        {"{srt}", "subs.srt"},
    };
    for (const auto& [key, file] : names)
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, std::strlen(key), mp::test::mediaPath(file));
    return text;
}

struct Seen {
    int frames = 0;
    double first = -1, last = -1; // seconds
    int changes = 0;              // frames that reported a changed format
};

struct Reading {
    std::map<int, Seen> streams;
    int result = 0;
    int strayFrames = 0; // index outside the record or a type other than the record's
};

// Reads until the end, an error, maxFrames frames or the deadline.
Reading readUntilEnd(avMediainputfile* file, int maxFrames) {
    Reading r;
    int total = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (total < maxFrames) {
        avMediaInputPacket pkt{};
        const int ret = avMedia_GetInputPkt(file, &pkt);
        if (ret == AVERROR(EAGAIN)) {
            if (std::chrono::steady_clock::now() > deadline) {
                r.result = ret;
                return r;
            }
            std::this_thread::yield();
            continue;
        }
        if (ret < 0) {
            r.result = ret;
            return r;
        }
        if (pkt.kind == AVMI_PACKET_FRAME) {
            const AVFrame* f = pkt.payload.frame;
            const int type = f->nb_samples > 0 ? A : V;
            const int i = pkt.streamIndex;
            if (i < 0 || i >= file->streamCount || file->streams[i]->mediaType != type)
                ++r.strayFrames;
            Seen& s = r.streams[i];
            const double t = f->pts / 1e6;
            if (s.frames++ == 0)
                s.first = t;
            s.last = t;
            s.changes += pkt.geometryChanged;
            ++total;
        }
        EXPECT_EQ(avMedia_ReleaseInputPkt(file, &pkt), 0);
    }
    r.result = AVERROR(EAGAIN);
    return r;
}

struct Want {
    int position;
    int minFrames, maxFrames;
    double lastMin = -1, lastMax = 1e9; // seconds of the last frame
    int changes = -1;                   // frames that reported a changed format, -1 any
};

struct SeekWant {
    int afterFrames = 0; // 0 no seek, -1 once the input ended
    double to = 0;       // seconds
    int position = 0;    // whose first frame is checked
    double firstMin = 0, firstMax = 0;
    int minFramesAfter = 1;
};

struct CaseRow {
    const char* name;
    const char* description;
    std::vector<int> recordTypes;
    double duration; // seconds, NAN when not checked
    std::vector<Want> streams;
    SeekWant seek = {};
};

void PrintTo(const CaseRow& row, std::ostream* os) {
    *os << row.name;
}

class CompositeCase : public testing::TestWithParam<CaseRow> {};

TEST_P(CompositeCase, DeliversWhatItsRecordDescribesEndsAndSeeksWhereAsked) {
    const CaseRow& row = GetParam();
    mp::test::LogCapture log;
    avMediainputfile* file = avMedia_ParseInputFile(expand(row.description).c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    std::vector<int> types;
    for (int i = 0; i < file->streamCount; ++i) {
        types.push_back(file->streams[i]->mediaType);
        if (types.back() != S) {
            EXPECT_EQ(avMedia_IsUsableInputStream(file->streams[i]), 1) << "stream " << i;
        }
        avMedia_SetDiscardFlag(file->streams[i], 1);
    }
    EXPECT_EQ(types, row.recordTypes);
    if (!std::isnan(row.duration)) {
        EXPECT_NEAR(file->duration, row.duration, 0.05);
    }
    ASSERT_EQ(avMedia_StartInputFileEx(file, AV_APP_TYPE_PLAYBACK), 0);

    const int before = row.seek.afterFrames > 0 ? row.seek.afterFrames : 5000;
    Reading r = readUntilEnd(file, before);
    if (row.seek.afterFrames <= 0) {
        EXPECT_EQ(r.result, AVERROR_EOF);
    }
    EXPECT_EQ(r.strayFrames, 0);
    if (row.seek.afterFrames == 0) {
        for (const Want& w : row.streams) {
            SCOPED_TRACE(testing::Message() << "stream " << w.position);
            const Seen& s = r.streams[w.position];
            EXPECT_GE(s.frames, w.minFrames);
            EXPECT_LE(s.frames, w.maxFrames);
            EXPECT_GE(s.last, w.lastMin);
            EXPECT_LE(s.last, w.lastMax);
            if (w.changes >= 0) {
                EXPECT_EQ(s.changes, w.changes);
            }
        }
    } else {
        ASSERT_EQ(avMedia_SeekInputFile(file, int64_t(row.seek.to * 1e6), -1), 0);
        Reading after = readUntilEnd(file, 5000);
        EXPECT_EQ(after.result, AVERROR_EOF);
        EXPECT_EQ(after.strayFrames, 0);
        const Seen& s = after.streams[row.seek.position];
        EXPECT_GE(s.frames, row.seek.minFramesAfter);
        EXPECT_GE(s.first, row.seek.firstMin);
        EXPECT_LE(s.first, row.seek.firstMax);
    }
    avMedia_CloseInputFile(file);
}

const CaseRow kCases[] = {
    // The pad's length ends it inside a merge too: 3 s of a (until its last sound frame
    // is over), then 1 s of black and silence.
    {"MergeEndsAtTheLengthOfAPaddedPart",
     "merge=fn:normal=fn:{a},fn:pad=pv:0:320:240:25:1\\,pa:8:3:44100\\,dur:1000",
     {V, A},
     4.0,
     {{0, 99, 101, 3.9, 3.99}, {1, 130, 140, 3.4, 4.0}}},
    // A video named as the subtitle, or subtitles aimed at audio: the pair is refused and
    // the file plays as it is.
    {"Sub2vRefusesAVideoNamedAsTheSubtitle",
     "sub2v=sub:0:0,fn:normal=fn:{s}",
     {V, A, S},
     3.0,
     {{0, 75, 75}, {1, 125, 135}}},
    {"Sub2vRefusesSubtitlesAimedAtAudio",
     "sub2v=sub:2:1,fn:normal=fn:{s}",
     {V, A, S},
     3.0,
     {{0, 75, 75}, {1, 125, 135}}},
    // sts picks a's video and b's audio: they come out as positions 0 and 1. b's sound
    // ends first and ends the mix: a's video plays up to the picture at its end, 2 s.
    {"MixWithStsDeliversUnderTheListedPositions",
     "mix=sts:0:3,fn:normal=fn:{a},fn:normal=fn:{b}",
     {V, A},
     2.0,
     {{0, 51, 51, 2.0, 2.0}, {1, 94, 94}}},
    // Only a's audio continues the audio-only merge; its video has no place in the record.
    // The switch from 16-bit samples to a's float planes is reported once.
    {"MergeMapsTheNextInputsStreamsByType",
     "merge=fn:normal=fn:{w},fn:normal=fn:{a}",
     {A},
     5.0,
     {{0, 150, 400, 4.9, 5.0, 1}}},
    // The main input's audio plays to its end after the marked video ended.
    {"WatermarkDrainsTheMainInputsOtherStreams",
     "waterm=wf:{p},fn:normal=fn:{c}",
     {V, A},
     4.0,
     {{0, 50, 50}, {1, 170, 175, 3.95, 4.0}}},
    // Two passes over c cut at 7 s: 2 x 2 s of video, audio up to 7 s.
    {"LoopAudioRunsToTheLoopLength",
     "loop=duration:7000,fn:normal=fn:{c}",
     {V, A},
     4.0,
     {{0, 100, 100, 5.9, 6.0}, {1, 295, 305, 6.9, 7.0}}},
    // Two passes of a then b, the second cut at 10 s.
    {"LoopOverAMergeReplaysEveryPartUpToTheLength",
     "loop=duration:10000,fn:merge=fn:normal=fn:{a}\\,fn:normal=fn:{b}",
     {V, A},
     5.0,
     {{0, 265, 272, 9.9, 10.0}}},
    {"MergeSeekBackIntoTheFirstPart",
     "merge=fn:normal=fn:{a},fn:normal=fn:{b}",
     {V, A},
     5.0,
     {},
     {300, 1.0, 0, 1.0, 1.1, 100}},
    {"MergeSeekIntoTheSecondPart",
     "merge=fn:normal=fn:{a},fn:normal=fn:{b}",
     {V, A},
     5.0,
     {},
     {20, 4.0, 0, 4.0, 4.1, 25}},
    // Parts of two sizes: the seam tells the change once, and an overlay over the merge
    // rebuilds for it instead of dropping the second part's pictures.
    {"MergeOfTwoSizesTellsTheChangeAtTheSeam",
     "merge=fn:normal=fn:{a},fn:normal=fn:{b}",
     {V, A},
     5.0,
     {{0, 135, 135, 4.9, 5.0, 1}}},
    {"WatermarkOverAMergeOfTwoSizesMarksBothParts",
     "waterm=wf:{p},fn:merge=fn:normal=fn:{a}\\,fn:normal=fn:{b}",
     {V, A},
     5.0,
     {{0, 135, 135, 4.9, 5.0}}},
    // A video watermark's threaded decoder gives its last pictures only when drained; the
    // end that follows them must still reach the overlay, or it waits on the mark for ever.
    {"WatermarkWhoseLastPicturesComeFromTheDrainMarksBothParts",
     "waterm=wf:{b},fn:merge=fn:normal=fn:{a}\\,fn:normal=fn:{b}",
     {V, A},
     5.0,
     {{0, 135, 135, 4.9, 5.0}}},
    // The trimmed part's streams land at the target, not before the trim's start.
    {"MergeSeekBackIntoATrimmedPart",
     "merge=fn:normal=trim:1000:2000\\,fn:{a},fn:normal=fn:{b}",
     {V, A},
     NAN,
     {},
     {-1, 0.5, 0, 0.5, 0.55, 10}},
    {"LoopSeekIntoTheSecondPass",
     "loop=duration:10000,fn:normal=fn:{a}",
     {V, A},
     NAN,
     {},
     {20, 4.0, 0, 4.0, 4.1, 140}},
    {"LoopSeekToTheStartAfterItsEnd",
     "loop=duration:10000,fn:normal=fn:{a}",
     {V, A},
     NAN,
     {},
     {-1, 0.0, 0, 0.0, 0.05, 245}},
    {"MixSeekToTheStartAfterItsEnd",
     "mix=fn:normal=fn:{a},fn:normal=fn:{b}",
     {V, A, V, A},
     2.0,
     {},
     {-1, 0.0, 2, 0.0, 0.05, 55}},
    // A generated stream is usable and ends with the end of file at its length.
    {"PadVideoEndsAtItsLength",
     "pad=pv:0:320:240:25:1,dur:1000",
     {V},
     1.0,
     {{0, 25, 25, 0.96, 0.96}}},
    {"PadAudioEndsAtItsLength", "pad=pa:8:3:44100,dur:2000", {A}, 2.0, {{0, 4, 4, 1.5, 1.5, 0}}},
    // The burnt-in position is a video as far as the host can see.
    {"Sub2vBurntInStreamIsRecordedAsVideo",
     "sub2v=sub:2:0,fn:normal=fn:{s}",
     {V, A, V},
     3.0,
     {{0, 74, 76}}},
    // Layouts and pairs that cannot work are refused: the video plays untouched.
    {"Gen3dRefusesUnknownLayouts",
     "3do=3d:99:99:99:99,vst:0,fn:normal=fn:{a}",
     {V, A},
     3.0,
     {{0, 75, 75}}},
    {"Gen3dRefusesOneStreamAsBothViews",
     "3do=lrst:0:0,fn:normal=fn:{a}",
     {V, A},
     3.0,
     {{0, 75, 75}}},
    // The subtitles have no length of their own: a's decides.
    {"MixIgnoresAnUnknownLength", "mix=fn:normal=fn:{a},fn:normal=fn:{srt}", {V, A, S}, 3.0, {}},
};

INSTANTIATE_TEST_SUITE_P(Descriptions, CompositeCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CaseRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
