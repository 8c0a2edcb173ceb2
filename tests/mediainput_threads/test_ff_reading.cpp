// Reading through the FFmpeg input's own thread: every frame in order, seeks for each
// application type, stream windows, a picture size change, stopping, and damaged files.
#include "LogCapture.h"
#include "TextSubtitleRenderer.h"
#include "test_ff_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace mp::test;

namespace {

// Builds the name without creating anything, under MP_TEST_TMP or, when that is unset, /tmp. The
// names are fixed per test, so runs at the same time need a directory of their own, and each test
// removes what it wrote.
std::string tempPath(const std::string& name) {
    const char* tmp = std::getenv("MP_TEST_TMP");
    return std::string(tmp ? tmp : "/tmp") + "/" + name;
}

// Counting frames makes ffprobe decode the stream, so this is the number of decoded frames, not a
// value from the container header. Without any output the result is -1, which no container size
// can equal, so a failed probe cannot pass as an empty stream.
int ffprobeFrames(const std::string& path, const char* stream) {
    const auto lines = ffprobe(std::string("-count_frames -select_streams ") + stream +
                               " -show_entries stream=nb_read_frames -of csv=p=0 \"" + path + "\"");
    return lines.empty() ? -1 : std::atoi(lines[0].c_str());
}

// Copies the outputs of one stream and keeps their delivery order, which the callers rely on when
// they compare neighbours or take front() and back(). A stream that gave nothing yields an empty
// vector, so callers check for that before using front().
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
        ASSERT_TRUE(openEveryKindAndStart(in, path, AV_APP_TYPE_INFO));
        int result = 0;
        const auto outs = readAll(in.input.get(), &result);
        EXPECT_EQ(result, AVERROR_EOF);
        EXPECT_TRUE(in.input->eof());
        // The position in specs doubles as the input's stream index, so the names must be listed
        // in the order of the file's streams: in the second row index 2 means the second audio
        // track, a:1.
        for (size_t i = 0; i < row.specs.size(); ++i) {
            SCOPED_TRACE(row.specs[i]);
            const auto mine = ofStream(outs, static_cast<int>(i));
            EXPECT_EQ(static_cast<int>(mine.size()), ffprobeFrames(path, row.specs[i]));
            // The comparison is strict, so a frame delivered twice fails as well as one out of
            // order. With no or one output the loop does not run; the count above covers that
            // case.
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
    // No stream is selected here, so ffprobe prints one line per stream in file order and
    // packets[i] belongs to stream i of the input.
    const auto packets =
        ffprobe("-count_packets -show_entries stream=nb_read_packets -of csv=p=0 \"" + path + "\"");
    ASSERT_EQ(packets.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto mine = ofStream(outs, i);
        EXPECT_EQ(static_cast<int>(mine.size()), std::atoi(packets[i].c_str()));
        ASSERT_FALSE(mine.empty());
        // The clip lasts three seconds, so the last timestamp must be close to 3000000. One left
        // in a time base of 1/44100, for example, would be about 132300 and come out as 0.13
        // instead of 3.0.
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
    // An information read lands on the key frame before the target: 1.5 s gives 1.0 s. Playback
    // drops pictures up to the target and begins with the next one on the 40 ms grid: 1.5 s lies
    // between 1.48 and 1.52, so 1.52 comes first. The last target, 2.2 s, is exactly picture 55
    // and is delivered itself.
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
        // One output is taken before the seek, so the seek meets an input that is already
        // delivering. Anything read ahead from the start of the clip must be gone afterwards, or
        // the first timestamps below would be near zero.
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
        // Audio may begin a little after the target but not by much: an AAC frame of 1024 samples
        // at 44.1 kHz lasts about 23 ms, so the 100 ms leave room for some four frames.
        EXPECT_LT(audio.front().pts, row.target + 100000);
    }
}

TEST(FfMediaInputReading, TheWindowCutsAndShiftsTheOutput) {
    struct Row {
        int64_t start, end, offset;
        int64_t firstVideo, lastVideoAtMost;
    };
    // The first output is the source time minus the window start plus the offset: 1.0 s - 1.0 s +
    // 5.0 s = 5.0 s in the second row. The upper bounds count the end from the window's start and
    // allow one more picture, so 1000000 + 5000000 + 40000 gives 6040000.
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
        // The window is set on all streams after the start and the seek, while the input is
        // already running, so it has to take effect on the frames handed out from here on.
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
            // The end of the last frame is its timestamp plus its samples turned into
            // microseconds: 1024 samples at 44100 Hz are 23219. The cast to 64 bits comes before
            // the multiplication because from 2148 samples on the product would no longer fit an
            // int.
            const Output& last = audio.back();
            EXPECT_LE(last.pts + int64_t(last.samples) * 1000000 / 44100,
                      row.end + row.offset + 340000);
        }
    }
}

TEST(FfMediaInputReading, AudioAtTheWindowEndIsKeptWholeOrEmptiedOnce) {
    const std::string path = tempPath("tone48k.mkv");
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i sine=sample_rate=48000:"
                           "duration=7 -c:a aac -f matroska \"" +
                           path + "\"")
                              .c_str()),
              0);
    std::vector<Output> all;
    {
        OpenedInput in;
        ASSERT_TRUE(in.open(path, AV_APP_TYPE_PLAYBACK, {AVMEDIA_TYPE_AUDIO}));
        ASSERT_TRUE(in.input->start());
        all = readAll(in.input.get());
    }
    // A frame near 5 s that ends before the next one starts (timestamps are rounded).
    auto endOf = [](const Output& o) { return o.pts + int64_t(o.samples) * 1000000 / 48000; };
    size_t k = 0;
    while (k + 1 < all.size() && all[k + 1].pts <= 5000000)
        ++k;
    // Matroska stores these timestamps in milliseconds, while a frame of 1024 samples lasts 21.333
    // ms. Starts at 0, 21 and 43 ms thus make the first frame overlap the second by a third of a
    // millisecond and leave a gap after the second. The second row below needs such a gap, so the
    // search steps back until frame k ends before its successor starts.
    while (k > 0 && endOf(all[k]) >= all[k + 1].pts)
        --k;
    ASSERT_GT(k, 0u);
    // Frame k + 1 is the one that may come out empty and k + 2 must still exist, so that the
    // stream ends because of the window and not because the file ran out.
    ASSERT_LT(k + 2, all.size());
    struct Row {
        const char* name;
        int64_t windowEnd;
        size_t outputs;    // frames handed out
        int lastSamples;   // samples of the last one
        bool notContinous; // the message about the emptied frame
    };
    // Frames 0 to k make k + 1 outputs. In the second row the end lies one microsecond before
    // frame k + 1, which is not earlier than the end of frame k because the search above made sure
    // of a gap; the emptied frame is the additional output with 0 samples.
    const Row rows[] = {
        // The end falls inside frame k: it stays whole and the next one ends the stream.
        {"inside", all[k].pts + 5000, k + 1, 1024, false},
        // The end falls between two frames: the next one comes out empty, then the end.
        {"between", all[k + 1].pts - 1, k + 2, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new capture for each row keeps a message logged in one row from deciding the check of
        // another.
        LogCapture log;
        OpenedInput in;
        ASSERT_TRUE(in.open(path, AV_APP_TYPE_PLAYBACK, {AVMEDIA_TYPE_AUDIO}));
        // Set before the start, so that the window already applies to the first frame read.
        in.input->streamAt(0)->setWindowEnd(row.windowEnd);
        ASSERT_TRUE(in.input->start());
        int result = 0;
        const auto outs = readAll(in.input.get(), &result);
        EXPECT_EQ(result, AVERROR_EOF);
        ASSERT_EQ(outs.size(), row.outputs);
        EXPECT_EQ(outs.back().samples, row.lastSamples);
        EXPECT_EQ(log.contains("INPUT:FFST", "Audio stream pts is not continous?"),
                  row.notContinous);
        EXPECT_TRUE(in.input->streamAt(0)->isEOF());
    }
    std::remove(path.c_str());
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
    // The streams have ended through their window, not through the file. The seek has to take back
    // that state, or the second read would report the end at once and deliver nothing.
    ASSERT_TRUE(in.input->seekTo(0, -1));
    const auto after = readAll(in.input.get(), &result);
    EXPECT_EQ(result, AVERROR_EOF);
    ASSERT_FALSE(ofStream(after, 0).empty());
    EXPECT_EQ(ofStream(after, 0).front().pts, 0);
    // Equal counts show that the window's end still holds after the seek. Had the seek dropped it,
    // the second read would have run on to the end of the three second clip.
    EXPECT_EQ(countOf(after, AVMEDIA_TYPE_VIDEO), countOf(before, AVMEDIA_TYPE_VIDEO));
}

// Two one-second H.264 transport streams, one after the other in one file: sizes and
// timestamp offsets (seconds) of each part.
bool writeJoinedTs(const std::string& path, const char* size1, int offset1, const char* size2,
                   int offset2) {
    // The two parts lie beside the target under its name with .1 and .2 added, so a test needs to
    // remove only the joined file.
    const std::string part[2] = {path + ".1", path + ".2"};
    const char* sizes[2] = {size1, size2};
    const int offsets[2] = {offset1, offset2};
    bool ok = true;
    for (int i = 0; i < 2 && ok; ++i) {
        // Each part holds 25 pictures. The offset moves its timestamps: with 0 and 1 the second
        // part carries on where the first ends, with 30 and 11 it begins at 11 s although the
        // first ended at 31 s.
        const std::string cmd =
            std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=") + sizes[i] +
            ":rate=25:duration=1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 10 -an "
            "-output_ts_offset " +
            std::to_string(offsets[i]) + " -f mpegts \"" + part[i] + "\"";
        ok = std::system(cmd.c_str()) == 0;
    }
    // A transport stream is a run of self-contained packets without a file header or index, so
    // plain concatenation gives a readable file. If a part could not be written, the step is
    // skipped and ok stays false.
    ok = ok && std::system(
                   ("cat \"" + part[0] + "\" \"" + part[1] + "\" > \"" + path + "\"").c_str()) == 0;
    // Runs after a failure too, so no part is left behind; removing a part that was never written
    // does no harm, as the result is not looked at.
    for (const std::string& p : part)
        std::remove(p.c_str());
    return ok;
}

TEST(FfMediaInputReading, FollowsAPictureSizeChangeThroughTheEditor) {
    const std::string joined = tempPath("sizes.ts");
    ASSERT_TRUE(writeJoinedTs(joined, "320x240", 0, "160x120", 1));

    OpenedInput in;
    ASSERT_TRUE(in.open(joined, AV_APP_TYPE_INFO, {AVMEDIA_TYPE_VIDEO}));
    ASSERT_TRUE(in.input->start());
    int result = 0;
    const auto outs = readAll(in.input.get(), &result);
    EXPECT_EQ(result, AVERROR_EOF);
    ASSERT_EQ(outs.size(), 50u);
    int changes = 0;
    for (size_t i = 0; i < outs.size(); ++i) {
        // One second at 25 pictures a second puts outputs 0 to 24 in the first part and 25 to 49
        // in the second. Output 25 must already have the new size, so no small picture may be
        // scaled to the old one.
        const bool small = i >= 25;
        EXPECT_EQ(outs[i].width, small ? 160 : 320) << i;
        EXPECT_EQ(outs[i].height, small ? 120 : 240) << i;
        changes += outs[i].geometryChanged;
        if (i == 25) {
            EXPECT_TRUE(outs[i].geometryChanged);
        }
    }
    // Together with the check at output 25 this pins the flag to the first small picture: it is
    // not raised for the very first output, nor repeated for the pictures after the change.
    EXPECT_EQ(changes, 1);
    std::remove(joined.c_str());
}

TEST(FfMediaInputReading, FollowsASoundFormatChangeThroughTheEditor) {
    // Two ADTS streams back to back: 44.1 kHz stereo, then 48 kHz mono.
    const std::string part[2] = {tempPath("rate1.aac"), tempPath("rate2.aac")};
    // Each string finishes the sine source's options and goes on with -ac, an option of the
    // output, because it is pasted in the middle of the command. ADTS frames each carry a header
    // with rate and channels, so the concatenated file stays decodable while its format changes
    // halfway.
    const char* formats[2] = {"r=44100:d=1 -ac 2", "r=48000:d=1 -ac 1"};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(std::system((std::string("ffmpeg -nostdin -v error -y -f lavfi -i sine=") +
                               formats[i] + " -c:a aac -f adts \"" + part[i] + "\"")
                                  .c_str()),
                  0);
    const std::string joined = tempPath("rates.aac");
    ASSERT_EQ(
        std::system(("cat \"" + part[0] + "\" \"" + part[1] + "\" > \"" + joined + "\"").c_str()),
        0);
    LogCapture log;
    OpenedInput in;
    ASSERT_TRUE(in.open(joined, AV_APP_TYPE_INFO, {AVMEDIA_TYPE_AUDIO}));
    ASSERT_TRUE(in.input->start());
    int result = 0;
    const auto outs = readAll(in.input.get(), &result);
    EXPECT_EQ(result, AVERROR_EOF);
    // No frame may be lost or added at the change, although the filters are rebuilt there; ffprobe
    // counts the same joined file.
    EXPECT_EQ(static_cast<int>(outs.size()), ffprobeFrames(joined, "a:0"));
    for (size_t k = 1; k < outs.size(); ++k)
        ASSERT_LT(outs[k - 1].pts, outs[k].pts) << "output " << k;
    EXPECT_TRUE(log.contains("INPUT:FFST", "frame changed from rate:44100 fmt:fltp ch:2 chl:stereo "
                                           "to rate:48000 fmt:fltp ch:1 chl:mono"));
    EXPECT_FALSE(log.contains("INPUT:FFST", "Error reinitializing filters!"));
    for (const std::string& p : part)
        std::remove(p.c_str());
    std::remove(joined.c_str());
}

TEST(FfMediaInputReading, ATimestampJumpInATransportStreamShiftsTheInputOffset) {
    const std::string joined = tempPath("jump.ts");
    ASSERT_TRUE(writeJoinedTs(joined, "160x120", 30, "160x120", 11));

    OpenedInput in;
    ASSERT_TRUE(in.open(joined, AV_APP_TYPE_INFO, {AVMEDIA_TYPE_VIDEO}));
    ASSERT_TRUE(in.input->start());
    // Taken after the start, so the difference measured at the end holds just the correction made
    // while reading, not the offset the input began with.
    const int64_t offsetBefore = in.input->timestampOffset();
    int result = 0;
    const auto outs = readAll(in.input.get(), &result);
    EXPECT_EQ(result, AVERROR_EOF);
    ASSERT_EQ(outs.size(), 50u);
    // The second part follows the first without the 20 s step back.
    for (size_t i = 1; i < outs.size(); ++i) {
        EXPECT_GT(outs[i].pts, outs[i - 1].pts) << i;
        // Pictures are 40 ms apart, so 200 ms tolerate a rough joint but neither the 20 s step nor
        // a correction that overshoots by much.
        EXPECT_LT(outs[i].pts - outs[i - 1].pts, 200000) << i;
    }
    // The second part was expected at about 31 s and begins at 11 s. The input makes up for that
    // by raising its offset by 20 s, here in microseconds, give or take 0.2 s.
    EXPECT_NEAR(static_cast<double>(in.input->timestampOffset() - offsetBefore), 20e6, 0.2e6);
    std::remove(joined.c_str());
}

// The threads of this process, the test's own included.
int threadCount() {
    // Linux lists one directory per thread there. The entries "." and ".." are skipped by their
    // leading dot, and if the directory cannot be opened the count is 0.
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

TEST(FfMediaInputReading, AnInformationReadOfALocalFileStartsItsThreadOnlyAfterItsFirstPicture) {
    struct Row {
        const char* name;
        AVAppType app;
        const char* decoderThreads; // null for the application type's own
        bool threadAtStart;
    };
    const Row rows[] = {
        {"information", AV_APP_TYPE_INFO, nullptr, false},
        {"information decoding in threads", AV_APP_TYPE_INFO, "2", true},
        {"playback", AV_APP_TYPE_PLAYBACK, nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FnInputParams params{};
        // Asking for two decoder threads is what sets the second row apart from the first: with
        // them an information read is expected to have its reading thread from the start.
        if (row.decoderThreads)
            av_dict_set(&params.codecOpts, "threads", row.decoderThreads, 0);
        OpenedInput in;
        ASSERT_TRUE(in.open(mediaPath("h264_aac.mp4"), row.app, {}, &params));
        // Counted after the decoders opened, with whatever threads they decode in.
        const int before = threadCount();
        ASSERT_TRUE(in.input->start());
        // Counted as more or none: a sanitizer starts a thread of its own beside the first.
        EXPECT_EQ(threadCount() > before, row.threadAtStart);
        // Past the first picture the reading thread reads on; the frames still come in order.
        const size_t count = 2 * FfMediaInput::kCallerReads;
        const auto outs = readAll(in.input.get(), nullptr, count);
        // Twice kCallerReads outputs take even the plain information read past the point where its
        // thread starts. The count is made before stop(), while that thread is still there.
        EXPECT_GT(threadCount(), before);
        in.input->stop();
        // The dictionary belongs to the test. It is freed after the input has stopped and ahead of
        // the assertions below, which leave the function when they fail.
        av_dict_free(&params.codecOpts);
        ASSERT_EQ(outs.size(), count);
        for (int stream : {0, 1}) {
            const auto frames = ofStream(outs, stream);
            ASSERT_FALSE(frames.empty());
            for (size_t i = 1; i < frames.size(); ++i)
                EXPECT_GT(frames[i].pts, frames[i - 1].pts) << stream << " " << i;
        }
    }
}

// Waits until the input's reading thread has read as far ahead as it may.
bool waitUntilReadAheadFull(FfMediaInput* input) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A yielding loop with a deadline, so a read-ahead that never fills gives false instead of
    // hanging the test. The state is asked once more after the loop, which makes a queue that
    // filled right at the deadline count as full.
    while (!input->readAheadFull() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return input->readAheadFull();
}

TEST(FfMediaInputReading, StopsPromptlyWhileTheQueueIsFull) {
    OpenedInput in;
    ASSERT_TRUE(in.open(mediaPath("bench_1080p.mp4"), AV_APP_TYPE_PLAYBACK));
    ASSERT_TRUE(in.input->start());
    ASSERT_TRUE(waitUntilReadAheadFull(in.input.get()));
    Output o;
    ASSERT_EQ(nextOutput(in.input.get(), &o), 0);
    // An upper bound only: the output just taken made room, and the thread may or may not have
    // filled it again by now.
    EXPECT_LE(in.input->queuedPackets(), FfMediaInput::kPacketQueueSize);
    in.input->stop();
    // Stopping also has to empty the queue; packets left in it would be handed out after a later
    // start or seek as if they were current.
    EXPECT_EQ(in.input->queuedPackets(), 0);
    in.input->stop(); // a second stop finds nothing to do
    // Without the thread a seek runs on the caller and fails nowhere near a hang.
    in.input->seekTo(0, -1);
}

// A preview of a local file reads half a second of packets ahead, so ten previews do not
// hold seconds of packets each; an information read keeps the whole queue.
TEST(FfMediaInputReading, APreviewReadsHalfASecondAheadAndInformationTheWholeQueue) {
    struct Row {
        const char* name;
        AVAppType app;
        int fewest, most;
    };
    // The clip's video alone: 25 packets a second.
    const Row rows[] = {
        {"preview", AV_APP_TYPE_PLAYBACK, static_cast<int>(ReadAhead::kMinPackets), 14},
        {"information", AV_APP_TYPE_INFO, FfMediaInput::kPacketQueueSize,
         FfMediaInput::kPacketQueueSize},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedInput in;
        ASSERT_TRUE(in.open(mediaPath("bench_1080p.mp4"), row.app, {AVMEDIA_TYPE_VIDEO}));
        ASSERT_TRUE(in.input->start());
        // An information read starts its reading thread with the take after its first
        // picture.
        Output o;
        for (int taken = 0; taken < 2; ++taken)
            ASSERT_EQ(nextOutput(in.input.get(), &o), 0);
        ASSERT_TRUE(waitUntilReadAheadFull(in.input.get()));
        EXPECT_GE(in.input->queuedPackets(), row.fewest);
        EXPECT_LE(in.input->queuedPackets(), row.most);
        // Taking a packet makes room again.
        ASSERT_EQ(nextOutput(in.input.get(), &o), 0);
        EXPECT_TRUE(waitUntilReadAheadFull(in.input.get()));
        in.input->stop();
    }
}

// The caller drops and takes back a stream while the reading thread demuxes: the demuxer
// must never see the stream's discard setting change under it, or it loses the packet it
// was filling, which the leak check at the end of the test reports.
TEST(FfMediaInputReading, DroppingAStreamWhileTheThreadReadsLosesNoPacket) {
    const std::string path = mediaPath("h264_aac.mp4");
    OpenedInput in;
    in.input = std::make_unique<FfMediaInput>();
    ASSERT_TRUE(in.input->open(path.c_str(), nullptr));
    MediaStream* audio = nullptr;
    // The streams are marked as used but not opened: the test takes packets with getPacket(), so
    // no decoder is involved and the demuxer is under load almost without pause.
    for (int i = 0; i < in.input->streamCount(); ++i) {
        MediaStream* s = in.input->streamAt(i);
        s->setUsed(true);
        if (s->mediaType() == AVMEDIA_TYPE_AUDIO)
            audio = s;
    }
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(in.input->start());
    ff::PacketPtr pkt(av_packet_alloc());
    for (int pass = 0; pass < 100; ++pass) {
        ASSERT_TRUE(in.input->seekTo(0, -1));
        bool used = true;
        int ret = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // A read that hangs leaves the loop through the deadline with ret still 0 or EAGAIN, and
        // the assertion after the loop reports it together with the pass.
        while (ret != AVERROR_EOF && std::chrono::steady_clock::now() < deadline) {
            // Toggled before each call, so the audio is dropped for the first call, taken back for
            // the second and so on. Calls that end in EAGAIN toggle it too, which moves the change
            // to ever different moments of the thread's reading.
            used = !used;
            audio->setUsed(used);
            ret = in.input->getPacket(pkt.get());
            if (ret == 0)
                av_packet_unref(pkt.get());
            else if (ret == AVERROR(EAGAIN))
                in.input->waitForPackets(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(ret, AVERROR_EOF) << "pass " << pass;
        // The file may end while the audio is dropped. It is taken back here so that the next pass
        // begins in the state its own variable assumes.
        audio->setUsed(true);
    }
}

// The clip's H.264 stream in Annex B form, cut so that it starts at slice `first` (its
// parameter sets kept in front).
bool writeCutH264(const std::string& path, int first) {
    const std::string full = tempPath("full.h264");
    // MP4 puts a length in front of each NAL unit, while the search below looks for start codes.
    // The bitstream filter swaps one for the other and also puts the parameter sets into the
    // stream.
    const std::string cmd = "ffmpeg -nostdin -v error -y -i \"" + mediaPath("h264_aac.mp4") +
                            "\" -an -c:v copy -bsf:v h264_mp4toannexb -f h264 \"" + full + "\"";
    if (std::system(cmd.c_str()) != 0)
        return false;
    std::ifstream src(full, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(src)), std::istreambuf_iterator<char>());
    std::vector<size_t> slices;
    // The length is given explicitly because the pattern begins with a zero byte; built from the
    // bare literal, the string would be empty and match everywhere.
    for (size_t i = d.find(std::string("\0\0\1", 3)); i != std::string::npos;
         i = d.find(std::string("\0\0\1", 3), i + 3)) {
        // The low five bits of the byte after the start code are the NAL unit type: 1 is a slice
        // of an ordinary picture and 5 one of an IDR picture. For example 0x65 & 0x1f is 5,
        // whereas 0x67, a sequence parameter set, gives 7 and is passed over.
        const int type = static_cast<unsigned char>(d[i + 3]) & 0x1f;
        if (type == 1 || type == 5)
            slices.push_back(i > 0 && d[i - 1] == '\0' ? i - 1 : i);
    }
    std::remove(full.c_str());
    // Also covers a stream without slices, as first is at least 0 in the calls here. Past this
    // check both slices[0] and slices[first] exist.
    if (static_cast<int>(slices.size()) <= first)
        return false;
    std::ofstream out(path, std::ios::binary);
    // Everything ahead of the first slice is kept, then the stream goes on at the wanted one. With
    // first = 10, slices 0 to 9 are missing and the decoder meets pictures whose references it
    // never saw.
    out << d.substr(0, slices[0]) << d.substr(slices[first]);
    return static_cast<bool>(out);
}

TEST(FfMediaInputReading, PlaybackStartsAtAKeyFrameDroppingAtMostTwentyBefore) {
    struct Row {
        int firstSlice; // the next key frame is slice 25
        int frames;     // 50 from the key frame on
    };
    // The clip has 75 pictures. Cut at 10, the 15 before key frame 25 are all dropped and 50
    // remain. Cut at 2, there are 23 before it; after 20 the dropping gives up, so 3 of them come
    // out as well: 3 + 50 = 53.
    for (const Row row : {Row{10, 50}, Row{2, 53}}) {
        SCOPED_TRACE(row.firstSlice);
        const std::string path = tempPath("cut.h264");
        ASSERT_TRUE(writeCutH264(path, row.firstSlice));
        OpenedInput in;
        ASSERT_TRUE(in.open(path, AV_APP_TYPE_PLAYBACK));
        ASSERT_TRUE(in.input->start());
        int result = 0;
        const auto outs = readAll(in.input.get(), &result);
        EXPECT_EQ(result, AVERROR_EOF);
        EXPECT_EQ(static_cast<int>(outs.size()), row.frames);
        std::remove(path.c_str());
    }
}

TEST(FfMediaInputReading, FixSubDurationEndsASubtitleWhereTheNextBeginsAndKeepsTheLast) {
    const std::string path = tempPath("overlap.srt");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the input opens it.
    std::ofstream(path) << "1\n00:00:00,500 --> 00:00:05,500\nFirst\n\n"
                           "2\n00:00:02,500 --> 00:00:03,000\nSecond\n\n";
    struct Row {
        int fix;
        std::vector<int> displayMs;
    };
    // The first cue runs from 0.5 s to 5.5 s, thus 5000 ms. With the fix it ends where the second
    // begins, at 2.5 s, which leaves 2000 ms. The second keeps its 500 ms either way, since no
    // later cue could end it.
    for (const Row& row : {Row{0, {5000, 500}}, Row{1, {2000, 500}}}) {
        SCOPED_TRACE(row.fix);
        FnInputParams params{};
        FnSpecifierOpt fix{};
        std::string spec = "s";
        // The option list only points at fix and at the text of spec. Both are locals of this
        // round and outlive the input, which is declared after them and therefore destroyed first.
        fix.specifier = spec.data();
        fix.u.i = row.fix;
        params.fixSubDuration = FnSpecifierOptList{&fix, 1};
        OpenedInput in;
        ASSERT_TRUE(in.open(path, AV_APP_TYPE_PLAYBACK, {AVMEDIA_TYPE_SUBTITLE}, &params));
        ASSERT_TRUE(in.input->start());
        int result = 0;
        const auto outs = readAll(in.input.get(), &result);
        EXPECT_EQ(result, AVERROR_EOF);
        std::vector<int> shown;
        for (const Output& o : outs)
            shown.push_back(o.displayMs);
        EXPECT_EQ(shown, row.displayMs);
    }
    std::remove(path.c_str());
}

// Records what the stream asks of its text renderer.
struct FakeRenderer : TextSubtitleRenderer {
    // Kept apart from the renderer because the stream takes ownership of that one; the test holds
    // the record itself and can read it whatever happens to the renderer.
    struct Calls {
        std::vector<int64_t> fed;      // subtitle timestamps
        std::vector<int64_t> rendered; // render times in milliseconds
        int flushes = 0;
    };
    explicit FakeRenderer(Calls* calls) : calls(calls) {}
    void feed(const AVSubtitle& s, bool, bool) override { calls->fed.push_back(s.pts); }
    bool render(AVSubtitle*, int64_t timeMs) override {
        calls->rendered.push_back(timeMs);
        // Reports that nothing was drawn. The subtitles must reach the caller all the same, which
        // is why the test still expects two outputs.
        return false;
    }
    void flush() override { ++calls->flushes; }
    Calls* calls;
};

TEST(FfMediaInputReading, RendersTextSubtitlesHalfwayThroughTheirDisplayTime) {
    OpenedInput in;
    in.conf.setRenderSubtitles({3});
    ASSERT_TRUE(
        in.open(mediaPath("two_audio_srt.mkv"), AV_APP_TYPE_PLAYBACK, {AVMEDIA_TYPE_SUBTITLE}));
    auto* subs = static_cast<FfMediaStream*>(in.input->streamAt(3));
    ASSERT_TRUE(subs->renderSubtitle());
    EXPECT_FALSE(in.input->streamAt(1)->renderSubtitle());
    FakeRenderer::Calls calls;
    // Replaced between opening and starting, so the fake sees the subtitles from the first one on
    // and no reading thread is using the renderer that it displaces.
    subs->setTextRenderer(std::make_unique<FakeRenderer>(&calls));
    ASSERT_TRUE(in.input->start());
    int result = 0;
    const auto outs = readAll(in.input.get(), &result);
    EXPECT_EQ(result, AVERROR_EOF);
    ASSERT_EQ(outs.size(), 2u);
    // The muxer put the cues 23 ms late: 0.5 s to 1.5 s and 1.8 s to 2.6 s.
    EXPECT_EQ(calls.fed, (std::vector<int64_t>{523000, 1823000}));
    // Render times are in milliseconds, the start plus half the display time: the first cue shows
    // for 1000 ms, hence 523 + 500, the second for 800 ms, hence 1823 + 400.
    EXPECT_EQ(calls.rendered, (std::vector<int64_t>{523 + 500, 1823 + 400}));
    // The read itself may already have flushed the renderer, so the seek is judged by the increase
    // and not by a fixed number.
    const int before = calls.flushes;
    ASSERT_TRUE(in.input->seekTo(0, -1));
    EXPECT_GT(calls.flushes, before);
}

// Serves the start of a file over HTTP on 127.0.0.1 and then stalls, holding the
// connection open until released.
class StallingServer {
public:
    explicit StallingServer(std::string body) : body_(std::move(body)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // The port stays 0 from the initialisation, which lets the system choose a free one;
        // getsockname() then tells which. If any of the three calls fails, port_ remains 0 and the
        // test sees that the server is not listening.
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            listen(listener_, 4) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
        // Started in the constructor's body, not in the initialiser list: serve() uses the mutex,
        // the condition variable and the flag, which are declared after thread_ and would not
        // exist yet.
        thread_ = std::thread([this] { serve(); });
    }
    ~StallingServer() {
        {
            // The flag changes under the mutex, so serve() cannot check it, find it unset and then
            // miss the notification before it begins to wait.
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        cond_.notify_all();
        // Wakes serve() if it still sits in accept() because no client ever connected; otherwise
        // the join would wait for good. The descriptor is closed after the join, when the thread
        // can no longer use it.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    int port() const { return port_; }

private:
    void serve() {
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0)
            return;
        std::string request;
        char buf[1024];
        // A request may arrive in several pieces, so they are gathered until the blank line that
        // ends the headers. The loop also ends when the client hangs up or the read fails.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            request.append(buf, static_cast<size_t>(n));
        }
        // No Content-Length is given, so for the client the body lasts until the connection
        // closes. That makes it wait for more data after the last byte instead of seeing the end
        // of the file.
        const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\n\r\n";
        // MSG_NOSIGNAL turns a write to a connection the client has closed into an error; a
        // SIGPIPE would end the whole test program.
        send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        send(fd, body_.data(), body_.size(), MSG_NOSIGNAL);
        std::unique_lock<std::mutex> lock(mutex_);
        // The 60 s are a limit for a test that never releases the server, and far beyond the time
        // the test allows for stopping.
        cond_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
        close(fd);
    }
    std::string body_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cond_;
    bool released_ = false;
};

TEST(FfMediaInputReading, StopReturnsPromptlyWhileAReadBlocks) {
    const std::string ts = tempPath("stall.ts");
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -i \"" + mediaPath("h264_aac.mp4") +
                           "\" -c copy -f mpegts \"" + ts + "\"")
                              .c_str()),
              0);
    std::ifstream src(ts, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(src)), std::istreambuf_iterator<char>());
    std::remove(ts.c_str());
    // Little enough that the queue never fills, so the reading thread ends up inside a read,
    // and enough pictures (about 26) to pass the delay of a decoder's frame threads (at most
    // 16 of them).
    body.resize(96 * 1024);
    // Declared before the input, so it is destroyed after it: the connection stays open and silent
    // for as long as the input exists.
    StallingServer server(body);
    ASSERT_GT(server.port(), 0);

    FnInputParams params{};
    AVDictionary* fmtOpts = nullptr;
    // Opening has to make do with little data. With a larger probe size the analysis could use up
    // all that the server sends and then block in the open call, before there is anything to stop.
    av_dict_set(&fmtOpts, "probesize", "16384", 0);
    av_dict_set(&fmtOpts, "analyzeduration", "0", 0);
    params.formatOpts = fmtOpts;
    OpenedInput in;
    const bool opened = in.open("http://127.0.0.1:" + std::to_string(server.port()) + "/clip.ts",
                                AV_APP_TYPE_PLAYBACK, {AVMEDIA_TYPE_VIDEO}, &params);
    av_dict_free(&fmtOpts);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(in.input->start());
    // Read what the server sent; then the reading thread waits for data that never comes.
    Output o;
    ASSERT_EQ(nextOutput(in.input.get(), &o), 0);
    const auto t0 = std::chrono::steady_clock::now();
    in.input->stop();
    // The server holds the connection for up to 60 s, so a stop that merely waited for the blocked
    // read to finish would be far over this limit. Passing means that stop() interrupted the read.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

// Truncated and bit-flipped copies of a good file open, read and seek without a crash,
// a hang or a leak; each read ends at the end of file or with an error.
TEST(FfMediaInputReading, SurvivesTruncatedAndCorruptFiles) {
    for (const char* name : {"h264_aac.mp4", "two_audio_srt.mkv"}) {
        std::ifstream src(mediaPath(name), std::ios::binary);
        const std::vector<char> good((std::istreambuf_iterator<char>(src)),
                                     std::istreambuf_iterator<char>());
        ASSERT_FALSE(good.empty());
        // The fixed seed damages the same bytes in each run, so a failing variant can be repeated
        // by its number: 0 to 3 are the truncated copies, 4 to 7 the altered ones.
        std::mt19937 rng(1234);
        std::vector<std::vector<char>> variants;
        for (double cut : {0.02, 0.3, 0.7, 0.97})
            variants.emplace_back(good.begin(),
                                  good.begin() + static_cast<long>(good.size() * cut));
        for (int v = 0; v < 4; ++v) {
            std::vector<char> bad = good;
            // The mask lies between 1 and 255 and is never 0, so each step really alters the byte
            // it hits. The same position may be drawn more than once, so up to 40 bytes differ.
            for (int k = 0; k < 40; ++k)
                bad[rng() % bad.size()] ^= static_cast<char>(1 + rng() % 255);
            variants.push_back(bad);
        }
        for (size_t v = 0; v < variants.size(); ++v) {
            SCOPED_TRACE(testing::Message() << name << " variant " << v);
            const std::string path = tempPath("damaged_" + std::to_string(v) + "_" + name);
            std::ofstream(path, std::ios::binary).write(variants[v].data(), variants[v].size());
            OpenedInput in;
            // Refusing a damaged file is a valid outcome, for instance when the cut removed the
            // index at its end. The copy is still removed before the next variant.
            if (!in.open(path, AV_APP_TYPE_PLAYBACK)) {
                std::remove(path.c_str());
                continue;
            }
            ASSERT_TRUE(in.input->start());
            int result = 0;
            readAll(in.input.get(), &result, 200);
            // The end of the file, a decoding error or reaching the limit of 200 outputs are all
            // accepted; EAGAIN would mean that the read gave up while the input still promised
            // more.
            EXPECT_NE(result, AVERROR(EAGAIN)) << "reading hung";
            // The result is ignored because a damaged file may not be seekable. What counts is
            // that reading afterwards still comes to an end.
            in.input->seekTo(1000000, -1);
            readAll(in.input.get(), &result, 50);
            EXPECT_NE(result, AVERROR(EAGAIN)) << "reading hung after the seek";
            in.input->stop();
            std::remove(path.c_str());
        }
    }
}

} // namespace
