// The exported input functions on the generated media files: records, stream choice,
// the edit keys as they show in the decoded output, trims and seeks.
#include "LogCapture.h"
#include "TestMedia.h"
#include "avMediaInput.h"
#include "test_mix_kit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// Owns one file record for the length of a test. The destructor closes it, so the record is
// released even when a failed ASSERT returns early. Copying is deleted because two handles would
// close the same pointer twice. The pointer may be null after a refused description, so tests
// check file before they use ->.
struct FileHandle {
    explicit FileHandle(avMediainputfile* f) : file(f) {}
    ~FileHandle() { avMedia_CloseInputFile(file); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    avMediainputfile* operator->() const { return file; }
    avMediainputfile* file;
};

std::string media(const char* name) {
    return mp::test::mediaPath(name);
}

// What came out of one stream.
struct StreamOutput {
    int frames = 0;
    // INT64_MIN and -1 stand for "no frame seen yet". A stream that delivered nothing then can't
    // be mistaken for one that began at timestamp 0 or with a black picture.
    int64_t firstPts = INT64_MIN;
    int64_t lastPts = INT64_MIN;
    int width = 0, height = 0, format = -1;
    int sampleRate = 0, channels = 0;
    // Starts true and is only ever cleared, so it is also true for a stream without any frames. A
    // check for silence therefore needs a check of the frame count beside it.
    bool allSilent = true;
    double firstLumaMean = -1;
};

// Averages the bytes of plane 0 and so expects 8-bit luma there. Rows are stepped by linesize,
// which may be larger than the width; reading width * height bytes in one run would mix padding
// into the sum. A 2x2 picture with 10, 20, 30, 40 gives 100 / 4 = 25.
double lumaMean(const AVFrame* f) {
    double sum = 0;
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x)
            sum += f->data[0][y * f->linesize[0] + x];
    // An empty picture gives 0 instead of a division by zero.
    return f->width && f->height ? sum / (f->width * f->height) : 0;
}

// Every sample is zero (a float -0.0 counts as silent too).
bool silent(const AVFrame* f) {
    const auto fmt = static_cast<AVSampleFormat>(f->format);
    const bool isFloat = av_get_packed_sample_fmt(fmt) == AV_SAMPLE_FMT_FLT;
    const int planes = av_sample_fmt_is_planar(fmt) ? f->ch_layout.nb_channels : 1;
    // Planar audio has one plane per channel, packed audio interleaves the channels in one plane.
    // 1024 stereo samples give 2 planes of 1024 values when planar, but 1 plane of 2048 when
    // packed. Planar mono lands in the one-plane case too, where multiplying by 1 channel changes
    // nothing.
    const int perPlane = f->nb_samples * (planes == 1 ? f->ch_layout.nb_channels : 1);
    const int bytes = perPlane * av_get_bytes_per_sample(fmt);
    for (int p = 0; p < planes; ++p) {
        // Floats are compared as values because -0.0 has its sign bit set, and the byte scan
        // further down would take that for sound.
        if (isFloat) {
            const float* v = reinterpret_cast<const float*>(f->extended_data[p]);
            for (int i = 0; i < perPlane; ++i)
                if (v[i] != 0.0f)
                    return false;
            continue;
        }
        for (int i = 0; i < bytes; ++i)
            if (f->extended_data[p][i] != 0)
                return false;
    }
    return true;
}

// Reads until the end (or up to maxFrames frames), releasing everything it takes.
std::map<int, StreamOutput> readAll(avMediainputfile* file, int maxFrames = INT32_MAX) {
    // An entry appears when a stream delivers its first frame, so count(stream) tells whether the
    // stream delivered at all. Reading a stream through [] afterwards inserts a default entry for
    // one that did not.
    std::map<int, StreamOutput> out;
    mp::test::readFrames(
        file,
        [&out](int stream, const AVFrame* f) {
            StreamOutput& s = out[stream];
            // The post-increment compares the old count, so this branch runs for the first frame
            // of each stream and the count is right afterwards.
            if (s.frames++ == 0) {
                s.firstPts = f->pts;
                // A sample count of 0 marks a picture; audio frames have no luma plane to average.
                if (f->nb_samples == 0)
                    s.firstLumaMean = lumaMean(f);
            }
            s.lastPts = f->pts;
            // These are overwritten by each frame, so in the end they describe the last one.
            s.width = f->width;
            s.height = f->height;
            s.format = f->format;
            s.sampleRate = f->sample_rate;
            s.channels = f->ch_layout.nb_channels;
            if (f->nb_samples > 0 && !silent(f))
                s.allSilent = false;
        },
        maxFrames);
    return out;
}

// A non-zero flag keeps a stream, despite the function's name. The tests call this between parsing
// and starting.
void keepAll(avMediainputfile* file) {
    for (int i = 0; i < file->streamCount; ++i)
        avMedia_SetDiscardFlag(file->streams[i], 1);
}

TEST(AvMediaRecord, BareNameAndNormalFnGiveTheSameRecord) {
    const std::string path = media("two_audio_srt.mkv");
    FileHandle bare(avMedia_ParseInputFile(path.c_str(), nullptr));
    FileHandle normal(avMedia_ParseInputFile(("normal=fn:" + path).c_str(), nullptr));
    // Stops the test before any -> on a null record.
    ASSERT_TRUE(bare.file && normal.file);
    // The fixed count also covers the direct use of streams[1] and streams[2] at the end of the
    // test.
    ASSERT_EQ(bare->streamCount, 4);
    ASSERT_EQ(normal->streamCount, bare->streamCount);
    EXPECT_DOUBLE_EQ(normal->duration, bare->duration);
    EXPECT_STREQ(normal->formatName, bare->formatName);
    for (int i = 0; i < bare->streamCount; ++i) {
        SCOPED_TRACE(i);
        const avMediaInputStream* a = bare->streams[i];
        const avMediaInputStream* b = normal->streams[i];
        EXPECT_EQ(a->index, i);
        EXPECT_EQ(b->index, i);
        EXPECT_EQ(a->mediaType, b->mediaType);
        EXPECT_STREQ(a->decoderName, b->decoderName);
        EXPECT_STREQ(a->language, b->language);
        EXPECT_EQ(a->width, b->width);
        EXPECT_EQ(a->height, b->height);
        EXPECT_EQ(a->sampleRate, b->sampleRate);
        EXPECT_EQ(a->channels, b->channels);
        // No stream in this clip is paired with a stereo companion, and -1 is the value for
        // "none".
        EXPECT_EQ(a->companionStream, -1);
        EXPECT_NE(a->stream, nullptr);
    }
    EXPECT_EQ(bare->streams[1]->mediaType, AVMEDIA_TYPE_AUDIO);
    EXPECT_STREQ(bare->streams[2]->language, "deu");
}

TEST(AvMediaRecord, StsExposesTheChosenStreamsOnlyAndTheyDeliverUnderTheirPositions) {
    // "sts:2:0" picks source streams 2 and 0 in that order, so the mono audio track becomes
    // position 0 and the video position 1. Frames must be reported under these new positions: a
    // frame still numbered 2 would add another key to the map or leave one of the expected two
    // out.
    const std::string desc = "normal=sts:2:0,fn:" + media("two_audio_srt.mkv");
    FileHandle file(avMedia_ParseInputFile(desc.c_str(), nullptr));
    ASSERT_TRUE(file.file);
    ASSERT_EQ(file->streamCount, 2);
    EXPECT_EQ(file->streams[0]->mediaType, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(file->streams[0]->channels, 1); // the mono track
    EXPECT_EQ(file->streams[1]->mediaType, AVMEDIA_TYPE_VIDEO);
    keepAll(file.file);
    ASSERT_EQ(avMedia_StartInputFile(file.file), 0);
    auto out = readAll(file.file);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].channels, 1);
    EXPECT_EQ(out[0].sampleRate, 44100);
    EXPECT_EQ(out[1].width, 320);
    EXPECT_EQ(out[1].frames, 75);
}

TEST(AvMediaRecord, FileThatDoesNotOpenGivesARecordWithoutStreams) {
    mp::test::LogCapture log;
    FileHandle file(avMedia_ParseInputFile("/nonexistent/clip.mp4", nullptr));
    // A source that can't be opened still yields a record, with no streams in it. Starting it
    // succeeds, while reading gives a negative code and seeking gives -1, so a caller has to look
    // at streamCount to notice the failure here.
    ASSERT_TRUE(file.file);
    EXPECT_EQ(file->streamCount, 0);
    EXPECT_EQ(avMedia_StartInputFile(file.file), 0);
    avMediaInputPacket pkt{};
    EXPECT_LT(avMedia_GetInputPkt(file.file, &pkt), 0);
    EXPECT_EQ(avMedia_SeekInputFile(file.file, 0, -1), -1);
    // A kind that isn't known, or a null description, is refused earlier: there is no record at
    // all.
    EXPECT_EQ(avMedia_ParseInputFile("nokind=fn:x", nullptr), nullptr);
    EXPECT_EQ(avMedia_ParseInputFileSimple(nullptr), nullptr);
    // Closing null must be accepted. FileHandle depends on it when parsing returned nothing.
    avMedia_CloseInputFile(nullptr);
}

// One edit key, and what it must do to the decoded output of h264_aac.mp4.
struct EditRow {
    const char* items;
    // Each check gets the result of the unedited run and that of the edited one. A null function
    // means the row makes no claim about that stream.
    std::function<void(const StreamOutput& plain, const StreamOutput& edited)> video;
    std::function<void(const StreamOutput& plain, const StreamOutput& edited)> audio;
};

TEST(AvMediaEdits, KeysChangeTheDecodedOutput) {
    const EditRow rows[] = {
        {"crop:0:0:160:120:160:120:0:0:0",
         [](const StreamOutput&, const StreamOutput& e) {
             EXPECT_EQ(e.width, 160);
             EXPECT_EQ(e.height, 120);
         },
         nullptr},
        {"effect:60",
         [](const StreamOutput& p, const StreamOutput& e) {
             EXPECT_EQ(e.width, p.width);
             // Compared with the plain run rather than a fixed brightness, so the check doesn't
             // depend on what the clip shows.
             EXPECT_GT(e.firstLumaMean, p.firstLumaMean + 10);
         },
         nullptr},
        {"aeffect:0", nullptr,
         [](const StreamOutput& p, const StreamOutput& e) {
             // The plain clip must have sound, or silence in the edited one would prove nothing.
             EXPECT_FALSE(p.allSilent);
             EXPECT_TRUE(e.allSilent);
             // Needed because allSilent is also true when no frame came out.
             EXPECT_EQ(e.frames > 0, true);
         }},
        {"audio:1:4:22050", nullptr,
         [](const StreamOutput&, const StreamOutput& e) {
             EXPECT_EQ(e.format, AV_SAMPLE_FMT_S16);
             EXPECT_EQ(e.sampleRate, 22050);
             EXPECT_EQ(e.channels, 1);
         }},
    };
    // Parses, keeps all streams, starts and reads to the end; the handle closes the file on
    // return. Flags are set before the start so that both streams deliver.
    auto run = [](const std::string& desc) {
        FileHandle file(avMedia_ParseInputFile(desc.c_str(), nullptr));
        EXPECT_TRUE(file.file);
        // An ASSERT can't be used in a lambda that returns a value, so a null record is reported
        // by the EXPECT and answered with an empty map.
        if (!file.file)
            return std::map<int, StreamOutput>();
        keepAll(file.file);
        EXPECT_EQ(avMedia_StartInputFileEx(file.file, AV_APP_TYPE_INFO), 0);
        return readAll(file.file);
    };
    const std::string path = media("h264_aac.mp4");
    // One unedited run serves as the reference for all rows.
    auto plain = run(path);
    ASSERT_EQ(plain[0].frames, 75);
    ASSERT_GT(plain[1].frames, 0);
    for (const EditRow& row : rows) {
        SCOPED_TRACE(row.items);
        // The edit keys may stand on either side of "fn".
        for (const std::string& desc : {std::string("normal=") + row.items + ",fn:" + path,
                                        "normal=fn:" + path + "," + row.items}) {
            // If an edited stream delivered nothing, edited[0] or edited[1] is a default entry
            // with width 0 and no frames, so the row's checks fail instead of reading something
            // invalid.
            auto edited = run(desc);
            if (row.video)
                row.video(plain[0], edited[0]);
            if (row.audio)
                row.audio(plain[1], edited[1]);
        }
    }
}

TEST(AvMediaEdits, CropShowsInTheStreamRecordAfterStart) {
    const std::string desc = "normal=crop:0:0:160:120:160:120:0:0:0,fn:" + media("h264_aac.mp4");
    FileHandle file(avMedia_ParseInputFile(desc.c_str(), nullptr));
    ASSERT_TRUE(file.file);
    keepAll(file.file);
    ASSERT_EQ(avMedia_StartInputFile(file.file), 0);
    // The crop is looked up in the record that parsing returned, after the start: a host that
    // holds on to this record sees the output size there, not the size of the source.
    EXPECT_EQ(file->streams[0]->width, 160);
    EXPECT_EQ(file->streams[0]->height, 120);
}

struct TrimRow {
    const char* trim;
    // The frame limits are inclusive, the timestamp limit is exclusive and in microseconds. The
    // clip has 75 frames in 3 s, one every 40 ms. "trim:1000:2000" covers 1 s, about 25 frames,
    // hence 23 to 27. Counted from the trim start the last one lies near 960000, below 1100000;
    // counted from the start of the file it would be near 1960000 and fail.
    int minFrames, maxFrames;
    int64_t maxLastPts;
};

TEST(AvMediaTrim, WindowsCutTheOutputAndCountFromTheTrimStart) {
    const TrimRow rows[] = {
        {"trim:1000:2000", 23, 27, 1100000},
        {"trim:0:500", 11, 14, 600000},
        {"trim:2000", 23, 27, 1100000}, // no end: to the end of the 3 s file
        // Refused when parsed: the whole file plays.
        {"trim:-1000:2000", 74, 76, 3000000},
        {"trim:2000:1000", 74, 76, 3000000},
    };
    for (const TrimRow& row : rows) {
        SCOPED_TRACE(row.trim);
        const std::string desc = std::string("normal=") + row.trim + ",fn:" + media("h264_aac.mp4");
        FileHandle file(avMedia_ParseInputFile(desc.c_str(), nullptr));
        ASSERT_TRUE(file.file);
        keepAll(file.file);
        ASSERT_EQ(avMedia_StartInputFileEx(file.file, AV_APP_TYPE_PLAYBACK), 0);
        auto out = readAll(file.file);
        EXPECT_GE(out[0].frames, row.minFrames);
        EXPECT_LE(out[0].frames, row.maxFrames);
        // With "trim:1000:2000" a first timestamp near 1000000 would mean that the output was not
        // shifted to the trim start.
        EXPECT_LT(out[0].firstPts, 100000);
        EXPECT_LT(out[0].lastPts, row.maxLastPts);
        EXPECT_GT(out[1].frames, 0);
        // The audio has to obey the same window as the video.
        EXPECT_LT(out[1].lastPts, row.maxLastPts);
    }
}

// A host that closed every stream record is done with the file: composites over closed
// streams waited for frames that could no longer come and answered "again" for good.
TEST(AvMediaClosedStreams, ReadsAfterEveryRecordWasClosedAnswerTheEnd) {
    const char* tmp = std::getenv("MP_TEST_TMP");
    const std::string twoVideos = std::string(tmp ? tmp : "/tmp") + "/two_videos.mkv";
    // Builds a clip with two video streams by copying, without encoding again. The maps put video
    // at 0, audio at 1 and the same video once more at 2, which is why the "lrst" row below names
    // 0 and 2. -nostdin keeps the tool from reading the test's input, and -y lets a file left by
    // an earlier run be replaced.
    const std::string remux = "ffmpeg -nostdin -v error -y -i \"" + media("h264_aac.mp4") +
                              "\" -map 0:v -map 0:a -map 0:v -c copy \"" + twoVideos + "\"";
    // The "lrst" row can't run without this file, so a failed command ends the test here.
    ASSERT_EQ(std::system(remux.c_str()), 0);
    const std::string clip = media("h264_aac.mp4");
    const std::string rows[] = {
        clip,
        "waterm=wf:" + media("rgba.png") + ",fn:" + clip,
        "3do=fn:" + clip + ",vst:0,3d:0:1:10:0",
        "3do=fn:" + twoVideos + ",lrst:0:2,3d:0:1:0:0",
        "3di=fn:" + clip + ",3d:40:0",
        "sub2v=sub:2:0,fn:normal=fn:" + media("video_srt.mkv"),
    };
    for (const std::string& description : rows) {
        SCOPED_TRACE(description);
        mp::test::FilePtr file = mp::test::parseKept(description);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(avMedia_StartInputFileEx(file.get(), AV_APP_TYPE_PLAYBACK), 0);
        // Frames are taken first so that the streams are closed while reading is under way, long
        // before the clip's own end.
        EXPECT_EQ(mp::test::readFrames(file.get(), 5).size(), 5u);
        for (int i = 0; i < file->streamCount; ++i)
            avMedia_CloseInputStream(file->streams[i]);
        // Any value but AVERROR_EOF lets the loop begin.
        int ret = AVERROR(EAGAIN);
        // Turns an endless "again" into a failed check instead of a test that hangs.
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (ret != AVERROR_EOF && Clock::now() < deadline) {
            // A packet that still arrives after the closing is accepted and released, and reading
            // goes on. A code other than "again" leaves the loop, and the check below then tells
            // the end from an error.
            avMediaInputPacket pkt{};
            ret = avMedia_GetInputPkt(file.get(), &pkt);
            if (ret == 0)
                avMedia_ReleaseInputPkt(file.get(), &pkt);
            else if (ret == AVERROR(EAGAIN))
                std::this_thread::yield();
            else
                break;
        }
        EXPECT_EQ(ret, AVERROR_EOF);
    }
}

TEST(AvMediaStreams, DiscardFlagDecidesWhichStreamsDeliver) {
    // The 2 shows that any non-zero flag keeps a stream, not just 1.
    const struct { int keepVideo, keepAudio; } rows[] = {{1, 0}, {0, 2}, {1, 1}};
    for (const auto& row : rows) {
        // Puts both flags into one number for the failure message: 10, 2 and 11 for the three
        // rows.
        SCOPED_TRACE(row.keepVideo * 10 + row.keepAudio);
        FileHandle file(avMedia_ParseInputFile(media("h264_aac.mp4").c_str(), nullptr));
        ASSERT_TRUE(file.file);
        EXPECT_EQ(avMedia_SetDiscardFlag(file->streams[0], row.keepVideo), 0);
        EXPECT_EQ(avMedia_SetDiscardFlag(file->streams[1], row.keepAudio), 0);
        ASSERT_EQ(avMedia_StartInputFile(file.file), 0);
        auto out = readAll(file.file);
        EXPECT_EQ(out.count(0) != 0, row.keepVideo != 0);
        EXPECT_EQ(out.count(1) != 0, row.keepAudio != 0);
    }
}

TEST(AvMediaStreams, SeekMovesTheOutputToTheTarget) {
    for (AVAppType type : {AV_APP_TYPE_INFO, AV_APP_TYPE_PLAYBACK}) {
        SCOPED_TRACE(type);
        FileHandle file(avMedia_ParseInputFile(media("h264_aac.mp4").c_str(), nullptr));
        ASSERT_TRUE(file.file);
        avMedia_SetDiscardFlag(file->streams[0], 1);
        ASSERT_EQ(avMedia_StartInputFileEx(file.file, type), 0);
        // A few frames are read first, so the seek starts from a running decoder and has to
        // discard what was already queued.
        auto before = readAll(file.file, 3);
        EXPECT_EQ(before[0].firstPts, 0);
        ASSERT_EQ(avMedia_SeekInputFile(file.file, 2000000, -1), 0);
        auto after = readAll(file.file);
        // One frame lasts 40000 microseconds, so the first frame may be one off the target of
        // 2000000 on either side. Frames 50 to 74 of the 75 remain, 25 in all, hence 23 to 26
        // below.
        EXPECT_GE(after[0].firstPts, 1960000);
        EXPECT_LE(after[0].firstPts, 2040000);
        EXPECT_GE(after[0].frames, 23);
        EXPECT_LE(after[0].frames, 26);
    }
}

TEST(AvMediaStreams, StreamSpecifierMatchesThePlainIndex) {
    FileHandle file(avMedia_ParseInputFile(media("h264_aac.mp4").c_str(), nullptr));
    ASSERT_TRUE(file.file);
    // 1 means the specifier names this stream, 0 that it names another one, and a negative value
    // that it can't be read.
    EXPECT_EQ(avMedia_CheckStreamSpecifier(file.file, file->streams[1], "1"), 1);
    EXPECT_EQ(avMedia_CheckStreamSpecifier(file.file, file->streams[1], "0"), 0);
    EXPECT_LT(avMedia_CheckStreamSpecifier(file.file, file->streams[1], "a"), 0);
    EXPECT_EQ(avMedia_IsUsableInputStream(file->streams[0]), 1);
    EXPECT_EQ(avMedia_IsUsableInputStream(file->streams[1]), 1);
}

TEST(AvMediaPackets, ReleaseRefusesFramesNotFromTheEngineAndUnknownKinds) {
    FileHandle file(avMedia_ParseInputFile(media("h264_aac.mp4").c_str(), nullptr));
    ASSERT_TRUE(file.file);
    avMedia_SetDiscardFlag(file->streams[0], 1);
    ASSERT_EQ(avMedia_StartInputFile(file.file), 0);
    avMediaInputPacket pkt{};
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    int ret;
    // "Again" means that no frame is ready yet, so the thread yields and asks once more. The
    // deadline keeps a stalled input from blocking the run, and the ASSERT after the loop then
    // reports it.
    while ((ret = avMedia_GetInputPkt(file.file, &pkt)) == AVERROR(EAGAIN) &&
           Clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(ret, 0);
    ASSERT_EQ(pkt.kind, AVMI_PACKET_FRAME);
    // The release recognises the engine's own frames by this pointer. Clearing it makes the frame
    // look foreign; it must be put back, or the last release would be refused as well and the
    // frame would stay unreleased.
    void* marker = pkt.payload.frame->opaque;
    pkt.payload.frame->opaque = nullptr;
    EXPECT_EQ(avMedia_ReleaseInputPkt(file.file, &pkt), AVERROR_INVALIDDATA);
    pkt.payload.frame->opaque = marker;
    EXPECT_EQ(avMedia_ReleaseInputPkt(file.file, &pkt), 0);
    // A successful release clears the pointer, so the packet no longer refers to a frame that was
    // given back.
    EXPECT_EQ(pkt.payload.frame, nullptr);
    avMediaInputPacket odd{};
    odd.kind = 7;
    EXPECT_EQ(avMedia_ReleaseInputPkt(file.file, &odd), AVERROR_INVALIDDATA);
    avMediaInputPacket empty{};
    // A zeroed packet holds nothing to give back, and that is not an error.
    EXPECT_EQ(avMedia_ReleaseInputPkt(file.file, &empty), 0);
}

TEST(AvMediaPackets, ClosingInTheMiddleOfReadingLeaksNothing) {
    FileHandle file(avMedia_ParseInputFile(media("two_audio_srt.mkv").c_str(), nullptr));
    ASSERT_TRUE(file.file);
    keepAll(file.file);
    ASSERT_EQ(avMedia_StartInputFile(file.file), 0);
    // Stops after 10 frames with more still to come, and the handle then closes the file. No check
    // follows, so a leak shows up under a leak checker rather than as a failed expectation.
    readAll(file.file, 10);
}

} // namespace
