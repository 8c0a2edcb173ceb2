// Reading through the FFmpeg input's own thread: every frame in order, seeks for each
// application type, stream windows, a picture size change, stopping, and damaged files.
#include "test_ff_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace mp::test;

namespace {

std::string tempPath(const std::string& name) {
    const char* tmp = std::getenv("MP_TEST_TMP");
    return std::string(tmp ? tmp : "/tmp") + "/" + name;
}

int ffprobeFrames(const std::string& path, const char* stream) {
    const auto lines = ffprobe(std::string("-count_frames -select_streams ") + stream +
                               " -show_entries stream=nb_read_frames -of csv=p=0 \"" + path + "\"");
    return lines.empty() ? -1 : std::atoi(lines[0].c_str());
}

std::vector<Output> ofStream(const std::vector<Output>& outs, int stream) {
    std::vector<Output> r;
    std::copy_if(outs.begin(), outs.end(), std::back_inserter(r),
                 [stream](const Output& o) { return o.stream == stream; });
    return r;
}

TEST(FfMediaInputReading, DeliversEveryFrameInTimestampOrderAsFfprobeCountsThem) {
    struct Row {
        const char* file;
        std::vector<const char*> specs; // ffprobe's name for each stream, in order
    };
    const Row rows[] = {
        {"h264_aac.mp4", {"v:0", "a:0"}},
        {"two_audio_srt.mkv", {"v:0", "a:0", "a:1", "s:0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = mediaPath(row.file);
        OpenedInput in;
        ASSERT_TRUE(in.open(path, AV_APP_TYPE_INFO,
                            {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE}));
        ASSERT_TRUE(in.input->start());
        int result = 0;
        const auto outs = readAll(in.input.get(), &result);
        EXPECT_EQ(result, AVERROR_EOF);
        EXPECT_TRUE(in.input->eof());
        for (size_t i = 0; i < row.specs.size(); ++i) {
            SCOPED_TRACE(row.specs[i]);
            const auto mine = ofStream(outs, static_cast<int>(i));
            EXPECT_EQ(static_cast<int>(mine.size()), ffprobeFrames(path, row.specs[i]));
            for (size_t k = 1; k < mine.size(); ++k)
                ASSERT_LT(mine[k - 1].pts, mine[k].pts) << "output " << k;
            EXPECT_TRUE(in.input->streamAt(static_cast<int>(i))->isEOF());
        }
    }
}

TEST(FfMediaInputReading, CopyModeDeliversEveryPacketInMicroseconds) {
    const std::string path = mediaPath("h264_aac.mp4");
    OpenedInput in;
    in.input = std::make_unique<FfMediaInput>();
    ASSERT_TRUE(in.input->open(path.c_str(), nullptr));
    for (int i = 0; i < in.input->streamCount(); ++i) {
        MediaStream* s = in.input->streamAt(i);
        s->setCopy(true);
        s->setUsed(true);
        ASSERT_TRUE(s->open());
    }
    ASSERT_TRUE(in.input->start());
    int result = 0;
    const auto outs = readAll(in.input.get(), &result);
    EXPECT_EQ(result, AVERROR_EOF);
    const auto packets =
        ffprobe("-count_packets -show_entries stream=nb_read_packets -of csv=p=0 \"" + path + "\"");
    ASSERT_EQ(packets.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto mine = ofStream(outs, i);
        EXPECT_EQ(static_cast<int>(mine.size()), std::atoi(packets[i].c_str()));
        ASSERT_FALSE(mine.empty());
        EXPECT_NEAR(mine.back().pts / 1e6, 3.0, 0.1);
    }
}

TEST(FfMediaInputReading, SeeksLandWhereTheApplicationTypeWantsThem) {
    struct Row {
        AVAppType app;
        int64_t target;
        int64_t firstVideo; // key frames lie 1 s apart, frames 40 ms
        int64_t audioAtLeast;
    };
    const Row rows[] = {
        {AV_APP_TYPE_INFO, 1500000, 1000000, 900000},
        {AV_APP_TYPE_INFO, 500000, 0, 0},
        {AV_APP_TYPE_PLAYBACK, 1500000, 1520000, 1500000},
        {AV_APP_TYPE_PLAYBACK, 500000, 520000, 500000},
        {AV_APP_TYPE_UNSET, 2200000, 2200000, 2200000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.app << " " << row.target);
        OpenedInput in;
        ASSERT_TRUE(in.open(mediaPath("h264_aac.mp4"), row.app));
        ASSERT_TRUE(in.input->start());
        Output first;
        ASSERT_EQ(nextOutput(in.input.get(), &first), 0);
        ASSERT_TRUE(in.input->seekTo(row.target, -1));
        EXPECT_EQ(in.input->seekPoint(), row.target);
        const auto outs = readAll(in.input.get(), nullptr, 40);
        const auto video = ofStream(outs, 0);
        const auto audio = ofStream(outs, 1);
        ASSERT_FALSE(video.empty());
        ASSERT_FALSE(audio.empty());
        EXPECT_EQ(video.front().pts, row.firstVideo);
        EXPECT_GE(audio.front().pts, row.audioAtLeast);
        EXPECT_LT(audio.front().pts, row.target + 100000);
    }
}

TEST(FfMediaInputReading, TheWindowCutsAndShiftsTheOutput) {
    struct Row {
        int64_t start, end, offset;
        int64_t firstVideo, lastVideoAtMost;
    };
    const Row rows[] = {
        {0, 1000000, 0, 0, 1040000},
        {1000000, 1000000, 5000000, 5000000, 6040000},
        {0, INT64_MAX, -500000, -500000, 2500000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << " " << row.end << " " << row.offset);
        OpenedInput in;
        ASSERT_TRUE(in.open(mediaPath("h264_aac.mp4"), AV_APP_TYPE_PLAYBACK));
        ASSERT_TRUE(in.input->start());
        if (row.start > 0) {
            ASSERT_TRUE(in.input->seekTo(row.start, -1));
        }
        for (int i = 0; i < in.input->streamCount(); ++i) {
            MediaStream* s = in.input->streamAt(i);
            s->setWindowStart(row.start);
            s->setWindowEnd(row.end);
            s->setTimeOffset(row.offset);
        }
        int result = 0;
        const auto outs = readAll(in.input.get(), &result);
        EXPECT_EQ(result, AVERROR_EOF);
        const auto video = ofStream(outs, 0);
        const auto audio = ofStream(outs, 1);
        ASSERT_FALSE(video.empty());
        ASSERT_FALSE(audio.empty());
        EXPECT_EQ(video.front().pts, row.firstVideo);
        EXPECT_LE(video.back().pts, row.lastVideoAtMost);
        // Audio never reaches far beyond the window's end.
        if (row.end != INT64_MAX) {
            const Output& last = audio.back();
            EXPECT_LE(last.pts + int64_t(last.samples) * 1000000 / 44100,
                      row.end + row.offset + 340000);
        }
    }
}

TEST(FfMediaInputReading, EndedWindowDeliversAgainAfterASeekBackIntoIt) {
    OpenedInput in;
    ASSERT_TRUE(in.open(mediaPath("h264_aac.mp4"), AV_APP_TYPE_PLAYBACK));
    ASSERT_TRUE(in.input->start());
    for (int i = 0; i < in.input->streamCount(); ++i)
        in.input->streamAt(i)->setWindowEnd(500000);
    int result = 0;
    const auto before = readAll(in.input.get(), &result);
    ASSERT_EQ(result, AVERROR_EOF);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(in.input->seekTo(0, -1));
    const auto after = readAll(in.input.get(), &result);
    EXPECT_EQ(result, AVERROR_EOF);
    ASSERT_FALSE(ofStream(after, 0).empty());
    EXPECT_EQ(ofStream(after, 0).front().pts, 0);
    EXPECT_EQ(countOf(after, AVMEDIA_TYPE_VIDEO), countOf(before, AVMEDIA_TYPE_VIDEO));
}

TEST(FfMediaInputReading, FollowsAPictureSizeChangeThroughTheEditor) {
    const std::string a = tempPath("big.ts"), b = tempPath("small.ts"),
                      joined = tempPath("sizes.ts");
    const std::string enc = " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 10 -an -f mpegts ";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:"
                           "duration=1" +
                           enc + "\"" + a + "\"")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=160x120:rate=25:"
                           "duration=1" +
                           enc + "-output_ts_offset 1 \"" + b + "\"")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("cat \"" + a + "\" \"" + b + "\" > \"" + joined + "\"").c_str()), 0);

    OpenedInput in;
    ASSERT_TRUE(in.open(joined, AV_APP_TYPE_INFO, {AVMEDIA_TYPE_VIDEO}));
    ASSERT_TRUE(in.input->start());
    int result = 0;
    const auto outs = readAll(in.input.get(), &result);
    EXPECT_EQ(result, AVERROR_EOF);
    ASSERT_EQ(outs.size(), 50u);
    int changes = 0;
    for (size_t i = 0; i < outs.size(); ++i) {
        const bool small = i >= 25;
        EXPECT_EQ(outs[i].width, small ? 160 : 320) << i;
        EXPECT_EQ(outs[i].height, small ? 120 : 240) << i;
        changes += outs[i].geometryChanged;
        if (i == 25) {
            EXPECT_TRUE(outs[i].geometryChanged);
        }
    }
    EXPECT_EQ(changes, 1);
    for (const std::string& p : {a, b, joined})
        std::remove(p.c_str());
}

TEST(FfMediaInputReading, StopsPromptlyWhileTheQueueIsFull) {
    OpenedInput in;
    ASSERT_TRUE(in.open(mediaPath("bench_1080p.mp4"), AV_APP_TYPE_PLAYBACK));
    ASSERT_TRUE(in.input->start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (in.input->queuedPackets() < FfMediaInput::kPacketQueueSize &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(in.input->queuedPackets(), FfMediaInput::kPacketQueueSize);
    Output o;
    ASSERT_EQ(nextOutput(in.input.get(), &o), 0);
    EXPECT_LE(in.input->queuedPackets(), FfMediaInput::kPacketQueueSize);
    in.input->stop();
    EXPECT_EQ(in.input->queuedPackets(), 0);
    in.input->stop(); // a second stop finds nothing to do
    // Without the thread a seek runs on the caller and fails nowhere near a hang.
    in.input->seekTo(0, -1);
}

// Truncated and bit-flipped copies of a good file open, read and seek without a crash,
// a hang or a leak; each read ends at the end of file or with an error.
TEST(FfMediaInputReading, SurvivesTruncatedAndCorruptFiles) {
    for (const char* name : {"h264_aac.mp4", "two_audio_srt.mkv"}) {
        std::ifstream src(mediaPath(name), std::ios::binary);
        const std::vector<char> good((std::istreambuf_iterator<char>(src)),
                                     std::istreambuf_iterator<char>());
        ASSERT_FALSE(good.empty());
        std::mt19937 rng(1234);
        std::vector<std::vector<char>> variants;
        for (double cut : {0.02, 0.3, 0.7, 0.97})
            variants.emplace_back(good.begin(),
                                  good.begin() + static_cast<long>(good.size() * cut));
        for (int v = 0; v < 4; ++v) {
            std::vector<char> bad = good;
            for (int k = 0; k < 40; ++k)
                bad[rng() % bad.size()] ^= static_cast<char>(1 + rng() % 255);
            variants.push_back(bad);
        }
        for (size_t v = 0; v < variants.size(); ++v) {
            SCOPED_TRACE(testing::Message() << name << " variant " << v);
            const std::string path = tempPath("damaged_" + std::to_string(v) + "_" + name);
            std::ofstream(path, std::ios::binary).write(variants[v].data(), variants[v].size());
            OpenedInput in;
            if (!in.open(path, AV_APP_TYPE_PLAYBACK)) {
                std::remove(path.c_str());
                continue;
            }
            ASSERT_TRUE(in.input->start());
            int result = 0;
            readAll(in.input.get(), &result, 200);
            EXPECT_NE(result, AVERROR(EAGAIN)) << "reading hung";
            in.input->seekTo(1000000, -1);
            readAll(in.input.get(), &result, 50);
            EXPECT_NE(result, AVERROR(EAGAIN)) << "reading hung after the seek";
            in.input->stop();
            std::remove(path.c_str());
        }
    }
}

} // namespace
