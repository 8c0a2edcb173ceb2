// The loop input: passes over its inner input with growing timestamps until the loop
// length, on a scripted input and on a generated file.
#include "FakeMedia.h"
#include "LoopMediaInput.h"
#include "TestMedia.h"
#include "test_mix_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

using mp::test::FakeMediaInput;
using mp::test::FakeMediaStream;

namespace {

constexpr int64_t kTicks = 90000; // a second in the inner stream's time base

struct TickStream : FakeMediaStream {
    using FakeMediaStream::FakeMediaStream;
    AVRational getTimebase() override { return AVRational{1, 90000}; }
};

// One stream whose packets start over when the input is sought to the start.
class RewindingInput : public FakeMediaInput {
public:
    RewindingInput(std::vector<int64_t> pts, int64_t durationUs) : pts_(std::move(pts)) {
        stream_ = std::make_unique<TickStream>(this, 0, AVMEDIA_TYPE_VIDEO);
        putStream(0, stream_.get());
        setStreamCount(1);
        setDuration(durationUs);
    }
    int getPacket(AVPacket* packet) override {
        if (next_ >= pts_.size())
            return AVERROR_EOF;
        av_new_packet(packet, 4);
        packet->stream_index = 0;
        packet->pts = packet->dts = pts_[next_++];
        return 0;
    }
    bool seekTo(int64_t us, int stream) override {
        next_ = 0;
        ++seeks;
        return MediaInputBase::seekTo(us, stream);
    }
    int seeks = 0;

private:
    std::unique_ptr<TickStream> stream_;
    std::vector<int64_t> pts_;
    size_t next_ = 0;
};

// Pts of every packet read until the end, after the inner input's seeks.
std::vector<int64_t> readLoop(const std::string& items, std::vector<int64_t> inner,
                              int64_t innerSeconds, int* seeks = nullptr) {
    LoopMediaInput loop;
    loop.parseParams(items);
    auto* in = new RewindingInput(std::move(inner), innerSeconds * 1000000);
    loop.addInput(in);
    loop.onParsed();
    std::vector<int64_t> out;
    AVPacket* pkt = av_packet_alloc();
    for (int i = 0; i < 1000; ++i) {
        const int ret = loop.getPacket(pkt);
        if (ret < 0) {
            EXPECT_EQ(ret, AVERROR_EOF);
            break;
        }
        out.push_back(pkt->pts);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    if (seeks)
        *seeks = in->seeks;
    return out;
}

std::vector<int64_t> seconds(int from, int to, int step = 1) {
    std::vector<int64_t> out;
    for (int s = from; s <= to; s += step)
        out.push_back(s * kTicks);
    return out;
}

struct LoopRow {
    const char* items;
    int innerSeconds, innerStep;
    std::vector<int64_t> expected;
    int seeks;
};

TEST(LoopInput, PassesRepeatUpToTheLength) {
    const LoopRow rows[] = {
        {"", 10, 1, seconds(0, 9), 0},
        {"duration:0", 10, 1, seconds(0, 9), 0},
        // Offsets 0, 10 s and 20 s; a packet at 25 s lies at the length, outside it.
        {"duration:25000", 10, 1, seconds(0, 24), 2},
        // A longer inner input plays whole once; a second pass would start past the length.
        {"duration:25000", 60, 10, seconds(0, 50, 10), 0},
        {"duration:1000,duration:15000", 10, 1, seconds(0, 14), 1}, // the last item counts
    };
    for (const LoopRow& row : rows) {
        SCOPED_TRACE(row.items);
        int seeks = -1;
        EXPECT_EQ(readLoop(row.items, seconds(0, row.innerSeconds - 1, row.innerStep),
                           row.innerSeconds, &seeks),
                  row.expected);
        EXPECT_EQ(seeks, row.seeks);
    }
}

TEST(LoopInput, ShiftsAreInTheStreamTimeBaseAndMissingTimestampsStayMissing) {
    auto out = readLoop("duration:25000", {kTicks, AV_NOPTS_VALUE}, 10);
    EXPECT_EQ(out, (std::vector<int64_t>{kTicks, AV_NOPTS_VALUE, 11 * kTicks, AV_NOPTS_VALUE,
                                         21 * kTicks, AV_NOPTS_VALUE}));
}

TEST(LoopInput, InnerInputWithoutALengthEndsInsteadOfReplayingForever) {
    EXPECT_EQ(readLoop("duration:25000", seconds(0, 2), 0), seconds(0, 2));
}

TEST(LoopInput, GeneratedFileLoopsWithContinuingTimestampsAndReportsItsOwnDuration) {
    auto file = mp::test::parseKept("loop=duration:5000,fn:" + mp::test::mediaPath("h264_aac.mp4"));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->streamCount, 2);
    EXPECT_NEAR(file->duration, 3.0, 0.1); // the inner input's, not the loop length
    ASSERT_EQ(avMedia_StartInputFile(file.get()), 0);
    auto seen = mp::test::readFrames(file.get());
    const auto video = mp::test::ptsOf(seen, 0);
    // A pass and a bit: 75 frames, then about two more seconds.
    EXPECT_GT(video.size(), 110u);
    EXPECT_LT(video.size(), 140u);
    for (size_t i = 1; i < video.size(); ++i)
        ASSERT_LT(video[i - 1], video[i]) << "frame " << i;
    EXPECT_FALSE(mp::test::ptsOf(seen, 1).empty());
}

// Files whose streams do not start at 0, whose subtitle packets count in another time base
// than their output, or trimmed: every pass lands on the loop's own timeline.
struct FileLoopRow {
    const char* name;
    const char* inner;       // "{}" stands for the file
    const char* file;
    int lengthMs;
    double seekTo;           // seconds, once the first frames came; negative: no seek
    int stream;              // whose frames are checked
    int minFrames, maxFrames; // after the seek, if any
    double firstMin, firstMax, lastMin, lastMax; // seconds
    int minSubtitles;        // subtitles seen, all before the length
};

struct LoopReading {
    std::vector<std::vector<int64_t>> pts; // per position, frames with a timestamp
    std::vector<int64_t> subtitles;
};

LoopReading readLoopFile(avMediainputfile* file, int maxFrames) {
    LoopReading r;
    r.pts.resize(file->streamCount);
    int frames = 0;
    while (frames < maxFrames) {
        avMediaInputPacket pkt{};
        const int ret = avMedia_GetInputPkt(file, &pkt);
        if (ret == AVERROR(EAGAIN)) {
            std::this_thread::yield();
            continue;
        }
        EXPECT_TRUE(ret >= 0 || ret == AVERROR_EOF) << ret;
        if (ret < 0)
            break;
        if (pkt.kind == AVMI_PACKET_FRAME && pkt.payload.frame->pts != AV_NOPTS_VALUE) {
            r.pts[pkt.streamIndex].push_back(pkt.payload.frame->pts);
            ++frames;
        }
        if (pkt.kind == AVMI_PACKET_SUBTITLE)
            r.subtitles.push_back(pkt.payload.subtitle.pts);
        EXPECT_EQ(avMedia_ReleaseInputPkt(file, &pkt), 0);
    }
    return r;
}

TEST(LoopInput, FilesLoopOnTheLoopsTimelineWhateverTheirStartTimeBaseOrTrim) {
    const FileLoopRow rows[] = {
        // Starting at 1.4 s: three passes of 2 s, cut at 5 s.
        {"transport stream", "{}", "info_programs.ts", 5000, -1, 0, 120, 126, 0, 0.05, 4.9, 5.0,
         0},
        // Two subtitles per 3 s pass, shown again in every pass.
        {"subtitles", "{}", "video_srt.mkv", 7000, -1, 0, 170, 176, 0, 0.05, 6.9, 7.0, 5},
        // Passes of the trimmed second: five of them, none starting with frames before it.
        {"trim", "normal=trim:1000:2000\\,fn:{}", "h264_aac.mp4", 5000, -1, 0, 120, 126, 0,
         0.05, 4.9, 5.0, 0},
        {"trim, its audio", "normal=trim:1000:2000\\,fn:{}", "h264_aac.mp4", 5000, -1, 1, 200,
         240, 0, 0.05, 4.9, 5.0, 0},
        {"trim to the end", "normal=trim:2000\\,fn:{}", "h264_aac.mp4", 3500, -1, 0, 85, 88, 0,
         0.05, 3.4, 3.5, 0},
        // Trimmed parts of a merge, the later one behind the merge's own offset.
        {"merge of trims",
         "merge=fn:normal=trim:500:1500\\\\,fn:{}\\,fn:normal=trim:0:1000\\\\,fn:{}",
         "h264_aac.mp4", 6000, -1, 0, 145, 152, 0, 0.05, 5.9, 6.0, 0},
        // A seek into the fourth pass before the first one ended plays on to the length.
        {"trim, seek", "normal=trim:1000:2000\\,fn:{}", "h264_aac.mp4", 5000, 3.5, 0, 35, 38,
         3.5, 3.55, 4.9, 5.0, 0},
    };
    for (const FileLoopRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string inner = row.inner;
        for (size_t at; (at = inner.find("{}")) != std::string::npos;)
            inner.replace(at, 2, mp::test::mediaPath(row.file));
        auto file = mp::test::parseKept("loop=duration:" + std::to_string(row.lengthMs) +
                                        ",fn:" + inner);
        ASSERT_TRUE(file);
        ASSERT_EQ(avMedia_StartInputFile(file.get()), 0);
        if (row.seekTo >= 0) {
            readLoopFile(file.get(), 5);
            ASSERT_EQ(avMedia_SeekInputFile(file.get(), int64_t(row.seekTo * 1e6), -1), 0);
        }
        const LoopReading r = readLoopFile(file.get(), 100000);
        const std::vector<int64_t>& pts = r.pts[row.stream];
        ASSERT_FALSE(pts.empty());
        EXPECT_GE(static_cast<int>(pts.size()), row.minFrames);
        EXPECT_LE(static_cast<int>(pts.size()), row.maxFrames);
        EXPECT_GE(pts.front() / 1e6, row.firstMin);
        EXPECT_LE(pts.front() / 1e6, row.firstMax);
        EXPECT_GE(pts.back() / 1e6, row.lastMin);
        EXPECT_LE(pts.back() / 1e6, row.lastMax);
        for (size_t i = 1; i < pts.size(); ++i)
            ASSERT_LT(pts[i - 1], pts[i]) << "frame " << i;
        EXPECT_GE(static_cast<int>(r.subtitles.size()), row.minSubtitles);
        for (int64_t t : r.subtitles)
            EXPECT_LT(t, row.lengthMs * int64_t(1000));
    }
}

} // namespace
