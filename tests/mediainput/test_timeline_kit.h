// Composite timelines read through the exported functions and held against a timeline built
// from what ffprobe decodes of their parts: per stream strictly rising times, seams without
// a gap or an overlap of more than one frame, the pictures and the seconds of sound the parts
// add up to, and every loop pass the first one again, picture for picture. The tables over
// generated clips and over real files share it.
#pragma once

#include "LogCapture.h"
#include "avMediaInput.h"
#include "test_ff_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace mp::test::timeline {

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

inline int nextSource = 0;

inline std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string item;
    while (std::getline(ss, item, sep))
        out.push_back(item);
    return out;
}

inline int64_t micros(const std::string& seconds) {
    return std::llround(std::atof(seconds.c_str()) * 1e6);
}

// The key=value fields of one line of ffprobe's compact output.
inline std::map<std::string, std::string> fields(const std::string& line) {
    std::map<std::string, std::string> out;
    for (const std::string& f : split(line, '|')) {
        const size_t eq = f.find('=');
        if (eq != std::string::npos)
            out[f.substr(0, eq)] = f.substr(eq + 1);
    }
    return out;
}

// What ffprobe decodes of the file's video and audio streams, counted from the file's start
// (the earliest of them): the n-th timeline holds its n-th video and n-th audio stream. A
// picture lasts one frame of its stream's rate, a sound frame its samples.
inline Timelines probeFile(const std::string& path) {
    const std::string q = "'" + path + "'";
    struct Kind {
        int type = -1, order = 0;
        int64_t frame = 0; // a picture's duration
        int hz = 0;
    };
    // A transport stream lists its streams under each program too: the last listing holds.
    std::map<int, std::map<std::string, std::string>> listed;
    for (const auto& line :
         mp::test::ffprobe("-show_entries stream=index,codec_type,r_frame_rate,sample_rate:"
                           "stream_disposition=attached_pic -of compact=p=0 " +
                           q)) {
        auto f = fields(line);
        if (f.count("index"))
            listed[std::atoi(f["index"].c_str())] = f;
    }
    std::map<int, Kind> kinds;
    std::map<int, int> counts;
    for (auto& [index, f] : listed) {
        Kind k;
        k.type = f["codec_type"] == "video" ? V : f["codec_type"] == "audio" ? A : -1;
        if (k.type < 0 || f["disposition:attached_pic"] == "1")
            continue;
        k.order = counts[k.type]++;
        const auto nd = split(f["r_frame_rate"], '/');
        if (k.type == V && nd.size() == 2 && std::atoll(nd[0].c_str()) > 0)
            k.frame = std::llround(1e6 * std::atof(nd[1].c_str()) / std::atof(nd[0].c_str()));
        k.hz = std::atoi(f["sample_rate"].c_str());
        kinds[index] = k;
    }
    Timelines parts(std::max(counts[V], counts[A]));
    for (const auto& line :
         mp::test::ffprobe("-show_entries frame=stream_index,best_effort_timestamp_time,nb_samples "
                           "-of compact=p=0 " +
                           q)) {
        auto f = fields(line);
        const auto k = kinds.find(std::atoi(f["stream_index"].c_str()));
        const std::string& time = f["best_effort_timestamp_time"];
        if (f.count("stream_index") == 0 || k == kinds.end() || time.empty() ||
            !(std::isdigit(static_cast<unsigned char>(time[0])) || time[0] == '-'))
            continue;
        Piece p;
        p.t = micros(time);
        if (k->second.type == V)
            p.d = k->second.frame;
        else if (k->second.hz > 0)
            p.d = std::atoll(f["nb_samples"].c_str()) * kSecond / k->second.hz;
        else
            continue;
        p.source = nextSource++;
        parts[k->second.order].of(k->second.type).push_back(p);
    }
    int64_t start = INT64_MAX;
    for (Timeline& part : parts) {
        std::sort(part.video.begin(), part.video.end(),
                  [](const Piece& a, const Piece& b) { return a.t < b.t; });
        for (int type : {V, A})
            if (!part.of(type).empty())
                start = std::min(start, part.of(type).front().t);
    }
    for (Timeline& part : parts)
        for (int type : {V, A}) {
            for (Piece& p : part.of(type)) {
                p.t -= start;
                part.length = std::max(part.length, p.t + p.d);
            }
            if (!part.of(type).empty())
                part.of(type).front().seam = true;
        }
    return parts;
}

// A file's timelines, probed once.
inline const Timelines& probedOnce(const std::string& path) {
    static std::map<std::string, Timelines> probed;
    auto it = probed.find(path);
    if (it == probed.end())
        it = probed.emplace(path, probeFile(path)).first;
    return it->second;
}

// The description with each clip's key replaced by its path.
inline std::string expandKeys(std::string text,
                              const std::vector<std::pair<std::string, std::string>>& paths) {
    for (const auto& [key, path] : paths)
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), path);
    return text;
}

// A trim inside a loop or a merge: what its file shows from its start until its end, the
// sound cut at the end.
inline Timeline trim(Timeline part, int64_t fromMs, int64_t toMs) {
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
inline Timeline pad(int fps, int64_t ms) {
    Timeline out;
    // Counted in frames, not in rounded steps: 24 fps gives 24 pictures a second.
    for (int64_t n = 0; n * kSecond / fps < ms * 1000; ++n)
        out.video.push_back({n * kSecond / fps, kSecond / fps, -1, n == 0});
    for (int64_t t = 0; t < ms * 1000; t += kSecond / 2)
        out.audio.push_back({t, std::min(kSecond / 2, ms * 1000 - t), -1, t == 0});
    out.length = ms * 1000;
    return out;
}

// Appends part, shifted to start at the timeline's length.
inline void append(Timeline& to, const Timeline& part, int64_t cut = INT64_MAX) {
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

inline Timeline merge(const std::vector<Timeline>& parts) {
    Timeline out;
    for (const Timeline& p : parts)
        append(out, p);
    return out;
}

// Passes of the inner timeline until the length, the last one cut at it.
inline Timeline loop(int64_t ms, const Timeline& inner) {
    Timeline out;
    while (inner.length > 0 && out.length < ms * 1000)
        append(out, inner, ms * 1000);
    return out;
}

inline int64_t endOf(const std::vector<Piece>& pieces) {
    return pieces.empty() ? 0 : pieces.back().t + pieces.back().d;
}

// Parts that each expose several timelines (mixes of every stream): the n-th timeline of
// each part follows the n-th of the part before, all shifted by the longest of that part.
inline Timelines mergeTogether(const std::vector<Timelines>& parts) {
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
inline Timelines loopTogether(int64_t ms, Timelines parts) {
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

// The pieces counted from the first of them: a file whose other streams go unused starts
// where its used ones do.
inline std::vector<Piece> fromFirst(std::vector<Piece> pieces) {
    const int64_t first = pieces.empty() ? 0 : pieces.front().t;
    for (Piece& p : pieces)
        p.t -= first;
    return pieces;
}

// Where a stream of a mix stands before its k-th piece: where the piece before it ends (a
// picture lasting until the next one, so the step from the one before it), 0 before the
// first.
inline int64_t standingBefore(const std::vector<Piece>& pieces, size_t k, int type) {
    if (k == 0)
        return 0;
    const Piece& last = pieces[k - 1];
    if (type == A)
        return last.t + last.d;
    return k >= 2 ? 2 * last.t - pieces[k - 2].t : last.t;
}

// A mix of streams, each {part, type, pieces}, in the mix's order. The streams take turns by
// where they stand, the lower place first on a tie, and the mix ends when the part that
// holds the slowest stream runs out: the stream whose pieces end first (the lower place on
// a tie) plays whole with every stream of its part; every other stream keeps its pieces
// while it stands before that end (or at it, from a lower place).
struct MixedStream {
    int part;
    int type;
    std::vector<Piece>* pieces;
};

inline void endMixWithItsSlowestPart(const std::vector<MixedStream>& streams) {
    int first = -1;
    int64_t end = INT64_MAX;
    for (size_t i = 0; i < streams.size(); ++i)
        if (!streams[i].pieces->empty() && endOf(*streams[i].pieces) < end) {
            end = endOf(*streams[i].pieces);
            first = static_cast<int>(i);
        }
    if (first < 0)
        return;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].part == streams[first].part)
            continue;
        std::vector<Piece>& pieces = *streams[i].pieces;
        size_t keep = 0;
        while (keep < pieces.size()) {
            const int64_t at = standingBefore(pieces, keep, streams[i].type);
            if (at > end || (at == end && static_cast<int>(i) > first))
                break;
            ++keep;
        }
        pieces.resize(keep);
    }
}

// The video of one part beside the sound of another, in this order: it ends with the one
// that ends first, the other cut where that one ends.
inline Timeline mix(const Timeline& video, const Timeline& audio) {
    Timeline out;
    out.video = fromFirst(video.video);
    out.audio = fromFirst(audio.audio);
    endMixWithItsSlowestPart({{0, V, &out.video}, {1, A, &out.audio}});
    out.length = std::max(endOf(out.video), endOf(out.audio));
    return out;
}

// A mix of every stream of its parts, each part's picture before its sound: the part that
// ends first plays whole and cuts the others where it ends. Every timeline lasts as long as
// the longest of what is left.
inline Timelines mixAll(Timelines parts) {
    std::vector<MixedStream> streams;
    for (size_t n = 0; n < parts.size(); ++n)
        for (int type : {V, A})
            if (!parts[n].of(type).empty())
                streams.push_back({static_cast<int>(n), type, &parts[n].of(type)});
    endMixWithItsSlowestPart(streams);
    int64_t longest = 0;
    for (const Timeline& t : parts)
        longest = std::max({longest, endOf(t.video), endOf(t.audio)});
    for (Timeline& t : parts)
        t.length = longest;
    return parts;
}

// --- what the engine hands out ---

struct Read {
    std::map<int, std::vector<Piece>> streams; // by position
    std::map<int, std::vector<uint32_t>> hashes;
    std::map<int, int> types;
    int result = 0;
};

inline uint32_t pictureHash(const AVFrame* f) {
    uint32_t h = 2166136261u;
    for (int y = 0; y < f->height; ++y) {
        const uint8_t* row = f->data[0] + int64_t(y) * f->linesize[0];
        for (int x = 0; x < f->width; ++x)
            h = (h ^ row[x]) * 16777619u;
    }
    return h;
}

// The samples of a sound frame, every channel.
inline uint32_t soundHash(const AVFrame* f) {
    const auto format = static_cast<AVSampleFormat>(f->format);
    const bool planar = av_sample_fmt_is_planar(format);
    const int channels = f->ch_layout.nb_channels;
    const int64_t bytes =
        int64_t(f->nb_samples) * av_get_bytes_per_sample(format) * (planar ? 1 : channels);
    uint32_t h = 2166136261u;
    for (int c = 0; c < (planar ? channels : 1); ++c)
        for (int64_t i = 0; i < bytes; ++i)
            h = (h ^ f->extended_data[c][i]) * 16777619u;
    return h;
}

// Every frame up to the end; eachFrame (when set) also sees each one as it comes.
inline Read readAll(const std::string& description,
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
            if (f->nb_samples > 0) {
                p.d = int64_t(f->nb_samples) * kSecond / std::max(1, f->sample_rate);
            }
            r.hashes[pkt.streamIndex].push_back(f->nb_samples > 0 ? soundHash(f) : pictureHash(f));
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

inline std::string describe(const std::vector<Piece>& pieces, size_t around) {
    std::ostringstream os;
    const size_t from = around > 3 ? around - 3 : 0;
    for (size_t i = from; i < pieces.size() && i < around + 3; ++i)
        os << (i == around ? " [" : " ") << pieces[i].t << "+" << pieces[i].d
           << (i == around ? "]" : "");
    return os.str();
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

inline void PrintTo(const TimelineRow& row, std::ostream* os) {
    *os << row.name;
}

// A repeat of a decoded sound frame (a later loop pass) is that frame again: where the first
// one came at its time, the repeat comes at its own with the same samples.
inline void checkSoundRepeats(const std::vector<Piece>& got, const std::vector<uint32_t>& hashes,
                              const std::vector<Piece>& want) {
    std::map<int, std::pair<uint32_t, int64_t>> bySource; // samples, duration
    // Times rounded to microseconds drift by a little over the passes: a quarter of the
    // stream's longest frame.
    int64_t near = 1000;
    for (const Piece& w : want)
        near = std::max(near, w.d / 4);
    for (const Piece& w : want) {
        if (w.source < 0)
            continue;
        auto at = std::lower_bound(got.begin(), got.end(), w.t - near,
                                   [](const Piece& p, int64_t t) { return p.t < t; });
        const bool found = at != got.end() && std::llabs(at->t - w.t) <= near;
        const auto seen = bySource.find(w.source);
        if (seen == bySource.end()) {
            if (found)
                bySource.emplace(w.source, std::make_pair(hashes[at - got.begin()], at->d));
            continue;
        }
        ASSERT_TRUE(found) << "no sound at " << w.t
                           << " repeating an earlier frame:" << describe(got, at - got.begin());
        if (at->d != seen->second.second)
            continue; // cut at the loop's length
        EXPECT_EQ(hashes[at - got.begin()], seen->second.first)
            << "sound at " << w.t << " is not the frame it repeats";
    }
}

// Sound frames are cut and regrouped by the editors: their seconds are held, not each frame.
inline void checkSound(const std::vector<Piece>& got, const std::vector<Piece>& want) {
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

// Reads the row's description (its clips' keys already replaced) and holds every stream
// against the row's timelines.
inline void checkTimelineRow(const TimelineRow& row, const std::string& description) {
    const Timelines want = row.expected();
    mp::test::LogCapture log;
    const Read got = readAll(description, row.eachFrame);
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
            checkSoundRepeats(pieces, got.hashes.at(position), expect);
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

} // namespace mp::test::timeline
