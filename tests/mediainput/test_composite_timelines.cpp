// Composite timelines read through the exported functions and held against a timeline built
// from what ffprobe decodes of their parts: per stream strictly rising times, seams without
// a gap or an overlap of more than one frame, the pictures and the seconds of sound the parts
// add up to, and every loop pass the first one again, picture for picture.
#include "LogCapture.h"
#include "TestMedia.h"
#include "avMediaInput.h"
#include "test_ff_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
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
constexpr int64_t kSecond = 1000000;

// One picture or sound frame on a timeline, in microseconds.
struct Piece {
    int64_t t = 0;
    int64_t d = 0;
    int source = -1;   // the decoded frame of a part it repeats (-1: made up, as a pad's)
    bool seam = false; // the first of its stream in a part (or a loop pass)
};

struct Timeline {
    std::vector<Piece> video, audio;
    int64_t length = 0; // where the next part would start

    std::vector<Piece>& of(int type) { return type == V ? video : audio; }
    const std::vector<Piece>& of(int type) const { return type == V ? video : audio; }
};
using Timelines = std::vector<Timeline>;

int nextSource = 0;

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string item;
    while (std::getline(ss, item, sep))
        out.push_back(item);
    return out;
}

int64_t micros(const std::string& seconds) {
    return std::llround(std::atof(seconds.c_str()) * 1e6);
}

// What ffprobe decodes of the file's first video and first audio stream, counted from the
// file's start. A picture lasts one frame of its stream's rate, a sound frame its samples.
Timeline probePart(const std::string& path) {
    Timeline part;
    int64_t start = INT64_MAX;
    const std::string q = "'" + path + "'";
    const auto rate = mp::test::ffprobe("-select_streams v:0 -show_entries stream=r_frame_rate "
                                        "-of csv=p=0 " +
                                        q);
    int64_t frame = 0;
    if (!rate.empty()) {
        const auto nd = split(rate[0], '/');
        if (nd.size() == 2 && std::atoll(nd[0].c_str()) > 0)
            frame = std::llround(1e6 * std::atof(nd[1].c_str()) / std::atof(nd[0].c_str()));
    }
    for (const auto& line : mp::test::ffprobe(
             "-select_streams v:0 -show_entries frame=best_effort_timestamp_time -of csv=p=0 " +
             q)) {
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])))
            continue;
        Piece p;
        p.t = micros(line);
        p.d = frame;
        p.source = nextSource++;
        part.video.push_back(p);
    }
    const auto sampleRate =
        mp::test::ffprobe("-select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 " + q);
    const int hz = sampleRate.empty() ? 0 : std::atoi(sampleRate[0].c_str());
    for (const auto& line : mp::test::ffprobe(
             "-select_streams a:0 -show_entries frame=best_effort_timestamp_time,nb_samples "
             "-of csv=p=0 " +
             q)) {
        const auto f = split(line, ',');
        if (f.size() < 2 || hz <= 0)
            continue;
        Piece p;
        p.t = micros(f[0]);
        p.d = std::atoll(f[1].c_str()) * kSecond / hz;
        p.source = nextSource++;
        part.audio.push_back(p);
    }
    std::sort(part.video.begin(), part.video.end(),
              [](const Piece& a, const Piece& b) { return a.t < b.t; });
    for (int type : {V, A})
        if (!part.of(type).empty())
            start = std::min(start, part.of(type).front().t);
    for (int type : {V, A})
        for (Piece& p : part.of(type)) {
            p.t -= start;
            part.length = std::max(part.length, p.t + p.d);
        }
    for (int type : {V, A})
        if (!part.of(type).empty())
            part.of(type).front().seam = true;
    return part;
}

// A trim inside a loop or a merge: what its file shows from its start until its end, the
// sound cut at the end.
Timeline trim(Timeline part, int64_t fromMs, int64_t toMs) {
    const int64_t from = fromMs * 1000, end = (toMs - fromMs) * 1000;
    Timeline out;
    for (int type : {V, A}) {
        for (Piece p : part.of(type)) {
            p.t -= from;
            if (p.t < 0 || p.t >= end)
                continue;
            if (type == A)
                p.d = std::min(p.d, end - p.t);
            p.seam = false;
            out.of(type).push_back(p);
            out.length = std::max(out.length, p.t + p.d);
        }
        if (!out.of(type).empty())
            out.of(type).front().seam = true;
    }
    return out;
}

// Black pictures and silence in frames of half a second, while they start before the length.
Timeline pad(int fps, int64_t ms) {
    Timeline out;
    const int64_t frame = kSecond / fps;
    for (int64_t t = 0; t < ms * 1000; t += frame)
        out.video.push_back({t, frame, -1, t == 0});
    for (int64_t t = 0; t < ms * 1000; t += kSecond / 2)
        out.audio.push_back({t, std::min(kSecond / 2, ms * 1000 - t), -1, t == 0});
    out.length = ms * 1000;
    return out;
}

// Appends part, shifted to start at the timeline's length.
void append(Timeline& to, const Timeline& part, int64_t cut = INT64_MAX) {
    const int64_t at = to.length;
    for (int type : {V, A})
        for (Piece p : part.of(type)) {
            p.t += at;
            if (p.t >= cut)
                break;
            p.d = std::min(p.d, cut - p.t);
            to.of(type).push_back(p);
        }
    to.length = std::min(cut, at + part.length);
}

Timeline merge(const std::vector<Timeline>& parts) {
    Timeline out;
    for (const Timeline& p : parts)
        append(out, p);
    return out;
}

// Passes of the inner timeline until the length, the last one cut at it.
Timeline loop(int64_t ms, const Timeline& inner) {
    Timeline out;
    while (inner.length > 0 && out.length < ms * 1000)
        append(out, inner, ms * 1000);
    return out;
}

int64_t endOf(const std::vector<Piece>& pieces) {
    return pieces.empty() ? 0 : pieces.back().t + pieces.back().d;
}

// Parts that each expose several timelines (mixes of every stream): the n-th timeline of
// each part follows the n-th of the part before, all shifted by the longest of that part.
Timelines mergeTogether(const std::vector<Timelines>& parts) {
    Timelines out(parts.empty() ? 0 : parts.front().size());
    for (const Timelines& part : parts) {
        int64_t longest = 0;
        for (const Timeline& t : part)
            longest = std::max(longest, t.length);
        for (size_t n = 0; n < out.size() && n < part.size(); ++n) {
            Timeline t = part[n];
            t.length = longest;
            append(out[n], t);
        }
    }
    return out;
}

// Every timeline of a mix that exposes all its streams, looped with the mix's pass: as long
// as the longest of them.
Timelines loopTogether(int64_t ms, Timelines parts) {
    int64_t pass = 0;
    for (const Timeline& t : parts)
        pass = std::max(pass, t.length);
    Timelines out;
    for (Timeline& t : parts) {
        t.length = pass;
        out.push_back(loop(ms, t));
    }
    return out;
}

// The video of one part beside the sound of another: it lasts while either plays.
Timeline mix(const Timeline& video, const Timeline& audio) {
    Timeline out;
    out.video = video.video;
    out.audio = audio.audio;
    out.length = std::max(endOf(out.video), endOf(out.audio));
    return out;
}

// --- what the engine hands out ---

struct Read {
    std::map<int, std::vector<Piece>> streams; // by position
    std::map<int, std::vector<uint32_t>> hashes;
    std::map<int, int> types;
    int result = 0;
};

uint32_t pictureHash(const AVFrame* f) {
    uint32_t h = 2166136261u;
    for (int y = 0; y < f->height; ++y) {
        const uint8_t* row = f->data[0] + int64_t(y) * f->linesize[0];
        for (int x = 0; x < f->width; ++x)
            h = (h ^ row[x]) * 16777619u;
    }
    return h;
}

// Every frame up to the end; eachFrame (when set) also sees each one as it comes.
Read readAll(const std::string& description,
             const std::function<void(int, const AVFrame*)>& eachFrame) {
    Read r;
    avMediainputfile* file = avMedia_ParseInputFile(description.c_str(), nullptr);
    if (!file) {
        r.result = -1;
        return r;
    }
    for (int i = 0; i < file->streamCount; ++i) {
        const int type = file->streams[i]->mediaType;
        avMedia_SetDiscardFlag(file->streams[i], type == V || type == A);
        r.types[i] = type;
    }
    if (avMedia_StartInputFileEx(file, AV_APP_TYPE_PLAYBACK) != 0) {
        avMedia_CloseInputFile(file);
        r.result = -1;
        return r;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int total = 0; total < 20000;) {
        avMediaInputPacket pkt{};
        const int ret = avMedia_GetInputPkt(file, &pkt);
        if (ret == AVERROR(EAGAIN)) {
            if (std::chrono::steady_clock::now() > deadline) {
                r.result = ret;
                break;
            }
            std::this_thread::yield();
            continue;
        }
        r.result = ret;
        if (ret < 0)
            break;
        if (pkt.kind == AVMI_PACKET_FRAME && pkt.streamIndex >= 0 &&
            pkt.streamIndex < file->streamCount) {
            const AVFrame* f = pkt.payload.frame;
            Piece p;
            p.t = f->pts;
            if (f->nb_samples > 0)
                p.d = int64_t(f->nb_samples) * kSecond / std::max(1, f->sample_rate);
            else
                r.hashes[pkt.streamIndex].push_back(pictureHash(f));
            r.streams[pkt.streamIndex].push_back(p);
            if (eachFrame)
                eachFrame(pkt.streamIndex, f);
            ++total;
        }
        avMedia_ReleaseInputPkt(file, &pkt);
    }
    avMedia_CloseInputFile(file);
    return r;
}

std::string describe(const std::vector<Piece>& pieces, size_t around) {
    std::ostringstream os;
    const size_t from = around > 3 ? around - 3 : 0;
    for (size_t i = from; i < pieces.size() && i < around + 3; ++i)
        os << (i == around ? " [" : " ") << pieces[i].t << "+" << pieces[i].d
           << (i == around ? "]" : "");
    return os.str();
}

// --- the table ---

// {a} H.264 at 25 fps, 44.1 kHz stereo AAC, 2 s; {b} MJPEG at 30 fps, 48 kHz mono PCM in
// Matroska, 2 s; {c} H.264 with B-frames at 8 fps, 48 kHz 5.1 AAC, 13 s; {t} open-GOP
// MPEG-2 at 29.97 fps with 11,025 Hz mono AAC in a transport stream whose times start at
// 1.4 s; {p} MPEG-2 with MPEG audio in a program stream, 2 s.
const std::pair<const char*, const char*> kClips[] = {
    {"{a}", "tl_a25.mp4"}, {"{b}", "tl_b30.mkv"}, {"{c}", "tl_c8_51.mp4"},
    {"{t}", "tl_late.ts"}, {"{p}", "tl_dvd.mpg"},
};

std::string expand(std::string text) {
    for (const auto& [key, file] : kClips)
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, std::strlen(key), mp::test::mediaPath(file));
    return text;
}

Timeline clip(const char* key) {
    static std::map<std::string, Timeline> probed;
    auto it = probed.find(key);
    if (it == probed.end())
        it = probed.emplace(key, probePart(expand(key))).first;
    return it->second;
}

struct TimelineRow {
    const char* name;
    const char* description;
    // The n-th timeline holds the record's n-th video and n-th audio stream (a mix that
    // exposes every stream has one per inner input).
    std::function<Timelines()> expected;
    // Positions of the record and the kind each must carry, in order.
    std::vector<int> types;
    // Further checks of the row on each frame as it comes (a burnt-in cue, say).
    std::function<void(int position, const AVFrame* frame)> eachFrame = {};
};

void PrintTo(const TimelineRow& row, std::ostream* os) {
    *os << row.name;
}

// Sound frames are cut and regrouped by the editors: their seconds are held, not each frame.
void checkSound(const std::vector<Piece>& got, const std::vector<Piece>& want) {
    int64_t most = 0, gotSum = 0, wantSum = 0;
    for (const Piece& p : want) {
        most = std::max(most, p.d);
        wantSum += p.d;
    }
    for (const Piece& p : got) {
        most = std::max(most, p.d);
        gotSum += p.d;
    }
    EXPECT_NEAR(gotSum / 1e6, wantSum / 1e6, most / 1e6)
        << "seconds of sound, ending:" << describe(got, got.size() - 1) << " against"
        << describe(want, want.size() - 1);
    // Each seam: the sound of the next part starts where the timeline says, within a frame.
    for (const Piece& w : want) {
        if (!w.seam)
            continue;
        auto at = std::lower_bound(got.begin(), got.end(), w.t - most,
                                   [](const Piece& p, int64_t t) { return p.t < t; });
        ASSERT_NE(at, got.end()) << "no sound after the seam at " << w.t;
        EXPECT_LE(std::llabs(at->t - w.t), most)
            << "sound of the part at " << w.t << ":" << describe(got, at - got.begin());
    }
}

class CompositeTimeline : public testing::TestWithParam<TimelineRow> {};

TEST_P(CompositeTimeline, EveryStreamRisesMeetsAtItsSeamsAndAddsUpToItsParts) {
    const TimelineRow& row = GetParam();
    const Timelines want = row.expected();
    mp::test::LogCapture log;
    const Read got = readAll(expand(row.description), row.eachFrame);
    ASSERT_EQ(got.result, AVERROR_EOF);
    std::vector<int> types;
    for (const auto& [position, type] : got.types)
        types.push_back(type);
    ASSERT_EQ(types, row.types);

    std::map<int, size_t> ofKind;
    for (const auto& [position, type] : got.types) {
        if (type != V && type != A)
            continue;
        const size_t n = ofKind[type]++;
        ASSERT_LT(n, want.size()) << "stream " << position << " has no timeline";
        SCOPED_TRACE(testing::Message() << "stream " << position);
        const auto found = got.streams.find(position);
        const std::vector<Piece> none;
        const std::vector<Piece>& pieces = found == got.streams.end() ? none : found->second;
        const std::vector<Piece>& expect = want[n].of(type);

        for (size_t i = 1; i < pieces.size(); ++i)
            ASSERT_GT(pieces[i].t, pieces[i - 1].t) << "times rise:" << describe(pieces, i);
        if (type == A) {
            checkSound(pieces, expect);
            continue;
        }
        ASSERT_EQ(pieces.size(), expect.size()) << "pictures";
        const std::vector<uint32_t>& hashes = got.hashes.at(position);
        std::map<int, uint32_t> bySource;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const Piece& g = pieces[i];
            const Piece& w = expect[i];
            // Within a frame of the timeline: a seam that repeats or skips shows here.
            EXPECT_LE(std::llabs(g.t - w.t), std::max<int64_t>(w.d / 2, 1000))
                << "picture " << i << " at " << g.t << ", expected " << w.t << ":"
                << describe(pieces, i);
            if (w.source < 0)
                continue;
            // A repeat of a decoded picture (a later loop pass) is that picture.
            const auto [it, first] = bySource.emplace(w.source, hashes[i]);
            EXPECT_TRUE(first || it->second == hashes[i])
                << "picture " << i << " is not the one it repeats";
        }
    }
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
         return loopTogether(4000, {clip("{a}"), clip("{b}")});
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
         return mergeTogether({{clip("{a}"), clip("{b}")}, {clip("{b}"), clip("{a}")}});
     },
     {V, A, V, A}},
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
