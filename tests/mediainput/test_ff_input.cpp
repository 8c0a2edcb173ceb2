// Opening files through FFmpeg: the stream table, programs, durations and metadata as
// ffprobe sees them, the per-input options, the failures, and the seams that only a
// patched FFmpeg reaches.
#include "InputRecords.h"
#include "LogCapture.h"
#include "MiUtil.h"
#include "test_ff_kit.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/log.h>
}

using namespace mp::test;

namespace {

// FFmpeg's own log lines while alive: the engine writes none of these.
class FfLogCapture {
public:
    FfLogCapture() {
        std::lock_guard<std::mutex> lock(mutex());
        text().clear();
        av_log_set_callback(&FfLogCapture::hook);
    }
    ~FfLogCapture() { av_log_set_callback(av_log_default_callback); }
    bool contains(const std::string& s) const {
        std::lock_guard<std::mutex> lock(mutex());
        return text().find(s) != std::string::npos;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::string& text() {
        static std::string t;
        return t;
    }
    static void hook(void*, int level, const char* fmt, va_list args) {
        if (level > AV_LOG_WARNING)
            return;
        char line[1024];
        vsnprintf(line, sizeof(line), fmt, args);
        std::lock_guard<std::mutex> lock(mutex());
        text() += line;
    }
};

TEST(FfMediaInput, ListsTheStreamsThatFfprobeReports) {
    for (const char* name : {"h264_aac.mp4", "two_audio_srt.mkv", "audio.wav"}) {
        SCOPED_TRACE(name);
        const std::string path = mediaPath(name);
        FfMediaInput input;
        ASSERT_TRUE(input.open(path.c_str(), nullptr));
        const auto probe =
            ffprobe("-show_entries stream=codec_type,codec_name -of csv=p=0 \"" + path + "\"");
        ASSERT_EQ(input.streamCount(), static_cast<int>(probe.size()));
        for (int i = 0; i < input.streamCount(); ++i) {
            auto* s = static_cast<FfMediaStream*>(input.streamAt(i));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->index(), i);
            EXPECT_TRUE(s->isFileStream());
            const std::string line = probe[i];
            const std::string codec = line.substr(0, line.find(','));
            const std::string type = line.substr(line.find(',') + 1);
            EXPECT_EQ(avcodec_get_name(static_cast<AVCodecID>(s->codecId())), codec);
            EXPECT_EQ(av_get_media_type_string(static_cast<AVMediaType>(s->mediaType())), type);
        }
        const auto duration = ffprobe("-show_entries format=duration -of csv=p=0 \"" + path + "\"");
        ASSERT_EQ(duration.size(), 1u);
        EXPECT_NEAR(input.duration() / 1e6, std::atof(duration[0].c_str()), 0.001);
        EXPECT_TRUE(input.seekable());

        avMediainputfile file{};
        input.fillFileInfo(&file);
        const auto tags =
            ffprobe("-show_entries format_tags -of default=noprint_wrappers=1 \"" + path + "\"");
        EXPECT_EQ(av_dict_count(file.metadata), static_cast<int>(tags.size()));
        for (const std::string& tag : tags) {
            const size_t eq = tag.find('=');
            ASSERT_EQ(tag.compare(0, 4, "TAG:"), 0) << tag;
            const std::string key = tag.substr(4, eq - 4);
            const AVDictionaryEntry* e = av_dict_get(file.metadata, key.c_str(), nullptr, 0);
            ASSERT_NE(e, nullptr) << key;
            EXPECT_EQ(e->value, tag.substr(eq + 1));
        }
    }
}

TEST(FfMediaInput, DescribesStreamsAndFileForTheRecords) {
    const std::string path = mediaPath("two_audio_srt.mkv");
    FfMediaInput input;
    ASSERT_TRUE(input.open(path.c_str(), nullptr));
    ASSERT_EQ(input.streamCount(), 4);

    avMediainputfile file{};
    input.fillFileInfo(&file);
    EXPECT_STREQ(file.formatName, "matroska,webm");
    EXPECT_NEAR(file.duration, input.duration() / 1e6, 1e-9);
    EXPECT_EQ(file.formatFlags, 0);
    EXPECT_EQ(file.coverArt, nullptr);
    EXPECT_EQ(file.metadata, input.formatContext()->metadata);

    struct Row {
        int index;
        int type;
        const char* language;
        int width, height, sampleRate, channels, textSubtitle;
    };
    const Row rows[] = {
        {0, AVMEDIA_TYPE_VIDEO, "", 320, 240, 0, 0, 0},
        {1, AVMEDIA_TYPE_AUDIO, "eng", 0, 0, 48000, 2, 0},
        {2, AVMEDIA_TYPE_AUDIO, "deu", 0, 0, 44100, 1, 0},
        // Subtitles take the size of the largest picture of the input.
        {3, AVMEDIA_TYPE_SUBTITLE, "eng", 320, 240, 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        avMediaInputStream* rec = allocInputStreamRecord();
        input.streamAt(row.index)->fillStreamInfo(rec);
        EXPECT_EQ(rec->index, row.index);
        EXPECT_EQ(rec->mediaType, row.type);
        EXPECT_STREQ(rec->language, row.language);
        EXPECT_EQ(rec->hasDecoder, 1);
        EXPECT_EQ(rec->probeFrameCount, 1);
        EXPECT_EQ(rec->textSubtitle, row.textSubtitle);
        EXPECT_EQ(rec->stream, input.streamAt(row.index));
        if (row.type != AVMEDIA_TYPE_AUDIO) {
            EXPECT_EQ(rec->width, row.width);
            EXPECT_EQ(rec->height, row.height);
        } else {
            EXPECT_EQ(rec->sampleRate, row.sampleRate);
            EXPECT_EQ(rec->channels, row.channels);
            EXPECT_NE(rec->channelLayout, 0u);
        }
        if (row.type == AVMEDIA_TYPE_VIDEO) {
            EXPECT_EQ(rec->pixFmt, AV_PIX_FMT_YUV420P);
            EXPECT_EQ(rec->codecTimeBase.num, 1);
            EXPECT_GT(rec->extradataSize, 0);
        }
        if (row.type == AVMEDIA_TYPE_SUBTITLE) {
            EXPECT_EQ(rec->timeBase.num, 1);
            EXPECT_EQ(rec->timeBase.den, 1000000);
            EXPECT_EQ(rec->pixFmt, AV_PIX_FMT_BGRA);
        }
        freeInputStreamRecord(rec);
    }
}

TEST(FfMediaInput, MatchesFfmpegStreamSpecifiers) {
    FfMediaInput input;
    ASSERT_TRUE(input.open(mediaPath("two_audio_srt.mkv").c_str(), nullptr));
    struct Row {
        int stream;
        const char* spec;
        int result;
    };
    const Row rows[] = {{0, "v", 1},
                        {1, "v", 0},
                        {1, "a", 1},
                        {2, "a:1", 1},
                        {1, "a:1", 0},
                        {3, "s", 1},
                        {2, "2", 1},
                        {2, "m:language:deu", 1},
                        {1, "m:language:deu", 0}};
    for (const Row& row : rows)
        EXPECT_EQ(input.checkStreamSpecifier(input.streamAt(row.stream), row.spec), row.result)
            << row.stream << " " << row.spec;
    EXPECT_LT(input.checkStreamSpecifier(input.streamAt(0), "x:y:z"), 0);
    EXPECT_EQ(input.checkStreamSpecifier(input.streamAt(0), nullptr), -1);
    EXPECT_EQ(input.checkStreamSpecifier(nullptr, "v"), -1);
}

TEST(FfMediaInput, AnswersProgramQueriesOutOfRangeWithNothing) {
    FfMediaInput input;
    EXPECT_EQ(input.streamCountInProgram(0), 0);
    ASSERT_TRUE(input.open(mediaPath("h264_aac.mp4").c_str(), nullptr));
    EXPECT_EQ(input.programCount(), 0);
    EXPECT_EQ(input.streamCountInProgram(-1), 0);
    EXPECT_EQ(input.streamCountInProgram(0), 0);
    EXPECT_EQ(input.streamInProgramAt(0, 0), nullptr);
}

TEST(FfMediaInput, ListsTheProgramsOfATransportStream) {
    const char* tmp = std::getenv("MP_TEST_TMP");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/programs.ts";
    const std::string cmd = "ffmpeg -nostdin -v error -y -i \"" + mediaPath("h264_aac.mp4") +
                            "\" -map 0:v -map 0:a -map 0:a -c copy -program title=one:st=0:st=1 "
                            "-program title=two:st=2 -f mpegts \"" +
                            path + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    FfMediaInput input;
    ASSERT_TRUE(input.open(path.c_str(), nullptr));
    const auto probe = ffprobe("-show_entries program=nb_streams -of csv=p=0 \"" + path + "\"");
    ASSERT_EQ(input.programCount(), static_cast<int>(probe.size()));
    ASSERT_EQ(input.programCount(), 2);
    for (int p = 0; p < input.programCount(); ++p) {
        EXPECT_EQ(input.streamCountInProgram(p), std::atoi(probe[p].c_str()));
        for (int k = 0; k < input.streamCountInProgram(p); ++k)
            EXPECT_NE(input.streamInProgramAt(p, k), nullptr);
        EXPECT_EQ(input.streamInProgramAt(p, input.streamCountInProgram(p)), nullptr);
    }
    std::remove(path.c_str());
}

// An option list of one entry.
struct OneOpt {
    FnSpecifierOpt opt{};
    std::string spec, value;
    OneOpt(const char* s, const char* v) : spec(s), value(v) {
        opt.specifier = spec.data();
        opt.u.str = value.data();
    }
    FnSpecifierOptList list() { return FnSpecifierOptList{&opt, 1}; }
};

TEST(FfMediaInput, FailsToOpenBadInputWithItsMessage) {
    struct Row {
        const char* name;
        std::string path;
        const char* format;
        const char* codecSpec; // a "c" entry for h264 with this specifier
        const char* rate;      // an "r" entry for video
        const char* message;
    };
    const std::string good = mediaPath("h264_aac.mp4");
    const Row rows[] = {
        {"missing file", "/nonexistent/clip.mp4", nullptr, nullptr, nullptr,
         "No such file or directory"},
        {"unknown format", good, "nosuchformat", nullptr, nullptr,
         "Unknown input format: 'nosuchformat'"},
        {"bad specifier", good, nullptr, "q:q:q", nullptr, "Invalid stream specifier: q:q:q."},
        {"bad frame rate", good, nullptr, nullptr, "fast", "Error parsing framerate fast."},
        {"not media", "/proc/self/cmdline", nullptr, nullptr, nullptr, "Invalid data"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        FnInputParams params{};
        params.formatName = row.format;
        OneOpt codec(row.codecSpec ? row.codecSpec : "", "h264");
        if (row.codecSpec)
            params.codecNames = codec.list();
        OneOpt rate("v", row.rate ? row.rate : "");
        if (row.rate)
            params.frameRates = rate.list();
        FfMediaInput input;
        EXPECT_FALSE(input.open(row.path.c_str(), &params));
        EXPECT_EQ(input.streamCount(), 0);
        EXPECT_EQ(input.formatContext(), nullptr);
        EXPECT_TRUE(log.contains("", row.message));
    }
}

TEST(FfMediaInput, RawInputsTakeTheirFormatFromTheOptions) {
    const char* tmp = std::getenv("MP_TEST_TMP");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/raw.bin";
    std::ofstream(path, std::ios::binary) << std::string(64 * 48 * 3 / 2 * 10, '\x40');

    // Video: size, pixel format and frame rate of a forced raw format.
    OneOpt size("", "64x48"), pix("", "yuv420p"), rate("", "10");
    FnInputParams video{};
    video.formatName = "rawvideo";
    video.frameSizes = size.list();
    video.frameFormats = pix.list();
    video.frameRates = rate.list();
    FfMediaInput rawVideo;
    ASSERT_TRUE(rawVideo.open(path.c_str(), &video));
    ASSERT_EQ(rawVideo.streamCount(), 1);
    auto* v = static_cast<FfMediaStream*>(rawVideo.streamAt(0));
    EXPECT_EQ(v->width(), 64);
    EXPECT_EQ(v->height(), 48);
    EXPECT_EQ(v->avStream()->r_frame_rate.num, 10);
    SRC_ST_PROP prop;
    v->getSrcProp(&prop);
    EXPECT_EQ(prop.video.pixFmt, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(prop.video.timeBaseNum, 1); // the forced rate's time base
    EXPECT_EQ(prop.video.timeBaseDen, 10);

    // Audio: sample rate and channels of a forced PCM format.
    FnSpecifierOpt sampleRate{}, channels{};
    sampleRate.u.i = 8000;
    channels.u.i = 1;
    FnInputParams audio{};
    audio.formatName = "s16le";
    audio.audioSampleRates = FnSpecifierOptList{&sampleRate, 1};
    audio.audioChannels = FnSpecifierOptList{&channels, 1};
    FfMediaInput rawAudio;
    ASSERT_TRUE(rawAudio.open(path.c_str(), &audio));
    avMediaInputStream* rec = allocInputStreamRecord();
    rawAudio.streamAt(0)->fillStreamInfo(rec);
    EXPECT_EQ(rec->sampleRate, 8000);
    EXPECT_EQ(rec->channels, 1);
    EXPECT_EQ(rec->bitRate, 8000 * 16);
    freeInputStreamRecord(rec);
    std::remove(path.c_str());
}

TEST(FfMediaInput, FractionalFrameRatesReadTheSameUnderADecimalCommaLocale) {
    const char* tmp = std::getenv("MP_TEST_TMP");
    const std::string raw = std::string(tmp ? tmp : "/tmp") + "/raw_locale.bin";
    std::ofstream(raw, std::ios::binary) << std::string(64 * 48 * 3 / 2 * 4, '\x40');
    struct GermanLocale {
        std::string saved = std::setlocale(LC_ALL, nullptr);
        bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        ~GermanLocale() { std::setlocale(LC_ALL, saved.c_str()); }
    } german;
    if (!german.ok)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    struct Row {
        const char* format; // forced format, or null
        std::string path;
        int tbNum, tbDen; // the video's time base for the editor
    };
    const Row rows[] = {
        {"rawvideo", raw, 2, 25},                    // the raw demuxer's own "framerate" option
        {nullptr, mediaPath("h264_aac.mp4"), 2, 25}, // the "r" entry of the input
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        OneOpt size("", "64x48"), rate("v", "12.5");
        FnInputParams params{};
        params.formatName = row.format;
        if (row.format)
            params.frameSizes = size.list();
        params.frameRates = rate.list();
        FfMediaInput input;
        ASSERT_TRUE(input.open(row.path.c_str(), &params));
        SRC_ST_PROP prop;
        input.streamAt(0)->getSrcProp(&prop);
        EXPECT_EQ(prop.video.timeBaseNum, row.tbNum);
        EXPECT_EQ(prop.video.timeBaseDen, row.tbDen);
    }
    std::remove(raw.c_str());
}

TEST(FfMediaInput, FallsBackToTheDefaultDecoderForAnUnknownForcedOne) {
    LogCapture log;
    FnInputParams params{};
    OneOpt codec("v", "nosuchdecoder");
    params.codecNames = codec.list();
    FfMediaInput input;
    ASSERT_TRUE(input.open(mediaPath("h264_aac.mp4").c_str(), &params));
    EXPECT_TRUE(log.contains("", "Unknown decoder 'nosuchdecoder'"));
    auto* video = static_cast<FfMediaStream*>(input.streamAt(0));
    ASSERT_NE(video->decoder(), nullptr);
    EXPECT_STREQ(video->decoder()->name, "h264");
}

TEST(FfMediaInput, AppliesStartTimeOffsetAndScaleOptions) {
    FnInputParams params{};
    params.startTime = 1000000;
    params.inputTsOffset = 250000;
    FnSpecifierOpt scale{};
    std::string spec = "a";
    scale.specifier = spec.data();
    scale.u.dbl = 2.0;
    params.tsScales = FnSpecifierOptList{&scale, 1};
    OneOpt tag("v", "avc1");
    params.codecTags = tag.list();

    FfMediaInput input;
    ASSERT_TRUE(input.open(mediaPath("h264_aac.mp4").c_str(), &params));
    EXPECT_EQ(input.startOffset(), 1000000);
    const int64_t demuxStart = input.formatContext()->start_time;
    EXPECT_EQ(input.timestampOffset(), 250000 - 1000000 - demuxStart);
    EXPECT_EQ(input.formatContext()->streams[0]->codecpar->codec_tag, MKTAG('a', 'v', 'c', '1'));
    EXPECT_EQ(static_cast<FfMediaStream*>(input.streamAt(0))->startOffset(), 1000000);
}

TEST(FfMediaInput, PassesOnlyTheCodecOptionsADecoderKnows) {
    FnInputParams params{};
    AVDictionary* codecOpts = nullptr;
    av_dict_set(&codecOpts, "threads", "3", 0);
    av_dict_set(&codecOpts, "nosuchoption", "1", 0);
    av_dict_set(&codecOpts, "skip_frame:a", "nokey", 0);
    params.codecOpts = codecOpts;
    FfMediaInput input;
    ASSERT_TRUE(input.open(mediaPath("h264_aac.mp4").c_str(), &params));
    // The caller's dictionary is left as it was.
    EXPECT_EQ(params.codecOpts, codecOpts);
    EXPECT_EQ(av_dict_count(codecOpts), 3);
    av_dict_free(&codecOpts);
    for (int i = 0; i < input.streamCount(); ++i) {
        auto* s = static_cast<FfMediaStream*>(input.streamAt(i));
        ASSERT_TRUE(s->open());
        if (s->mediaType() == AVMEDIA_TYPE_VIDEO) {
            EXPECT_EQ(s->codecContext()->thread_count, 3);
        }
        EXPECT_EQ(s->codecContext()->skip_frame, AVDISCARD_DEFAULT);
        s->close();
    }
}

// How many threads each decoder opens with when the host names no count, and that a
// host's count stands.
struct DecoderThreadsRow {
    const char* name;
    const char* file;
    AVAppType app;
    const char* hostThreads; // nullptr: the host sets none
    int mediaType;
    int threads; // 0: the preview's default
};

void PrintTo(const DecoderThreadsRow& row, std::ostream* os) {
    *os << row.name;
}

class DecoderThreads : public testing::TestWithParam<DecoderThreadsRow> {};

TEST_P(DecoderThreads, OpenWithTheCountTheirUseCallsFor) {
    const DecoderThreadsRow& row = GetParam();
    FnInputParams params{};
    AVDictionary* codecOpts = nullptr;
    if (row.hostThreads)
        av_dict_set(&codecOpts, "threads", row.hostThreads, 0);
    params.codecOpts = codecOpts;
    FfMediaInput input;
    input.setAppType(row.app);
    ASSERT_TRUE(input.open(mediaPath(row.file).c_str(), &params));
    av_dict_free(&codecOpts);
    int checked = 0;
    for (int i = 0; i < input.streamCount(); ++i) {
        auto* s = static_cast<FfMediaStream*>(input.streamAt(i));
        if (s->mediaType() != row.mediaType)
            continue;
        ASSERT_TRUE(s->open());
        const AVCodecContext* ctx = s->codecContext();
        if (row.threads == 0) {
            // One thread a core, up to four.
            EXPECT_EQ(ctx->thread_count, std::min(std::max(av_cpu_count(), 1), 4));
            if (av_cpu_count() > 1) {
                EXPECT_TRUE(ctx->active_thread_type & FF_THREAD_FRAME);
            }
        } else {
            EXPECT_EQ(ctx->thread_count, row.threads);
        }
        s->close();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

const DecoderThreadsRow kDecoderThreadRows[] = {
    {"PreviewVideoUsesFrameThreads", "h264_aac.mp4", AV_APP_TYPE_PLAYBACK, nullptr,
     AVMEDIA_TYPE_VIDEO, 0},
    {"HostCountStandsForAPreview", "h264_aac.mp4", AV_APP_TYPE_PLAYBACK, "2", AVMEDIA_TYPE_VIDEO,
     2},
    {"HostCanTurnThreadsOff", "h264_aac.mp4", AV_APP_TYPE_PLAYBACK, "1", AVMEDIA_TYPE_VIDEO, 1},
    {"InformationReadsDecodeInOneThread", "h264_aac.mp4", AV_APP_TYPE_INFO, nullptr,
     AVMEDIA_TYPE_VIDEO, 1},
    {"AStillPictureDecodesInOneThread", "rgba.png", AV_APP_TYPE_PLAYBACK, nullptr,
     AVMEDIA_TYPE_VIDEO, 1},
    {"ACoverDecodesInOneThread", "info_cover.m4a", AV_APP_TYPE_PLAYBACK, nullptr,
     AVMEDIA_TYPE_VIDEO, 1},
    {"SoundDecodesInOneThread", "h264_aac.mp4", AV_APP_TYPE_PLAYBACK, nullptr, AVMEDIA_TYPE_AUDIO,
     1},
};

INSTANTIATE_TEST_SUITE_P(Rows, DecoderThreads, testing::ValuesIn(kDecoderThreadRows),
                         [](const testing::TestParamInfo<DecoderThreadsRow>& info) {
                             return std::string(info.param.name);
                         });

// The threads a preview decoder opens with beside others that hold shares of the budget.
struct ThreadShareRow {
    const char* name;
    int cores;
    int open;
    int threads;
};

void PrintTo(const ThreadShareRow& row, std::ostream* os) {
    *os << row.name;
}

class DecoderThreadShares : public testing::TestWithParam<ThreadShareRow> {};

TEST_P(DecoderThreadShares, SplitOneBudgetAmongTheDecodersOpen) {
    const ThreadShareRow& row = GetParam();
    EXPECT_EQ(DecoderThreadShare::countFor(row.cores, row.open), row.threads);
}

const ThreadShareRow kThreadShareRows[] = {
    {"AloneADecoderTakesACoreEachUpToFour", 16, 0, 4}, {"AloneOnTwoCoresItTakesTwo", 2, 0, 2},
    {"OnOneCoreItDecodesOnItsOwnThread", 1, 0, 1},     {"TheSecondTakesHalfTheBudget", 16, 1, 2},
    {"TheThirdTakesItsOwnThread", 16, 2, 1},           {"TheTenthTakesItsOwnThread", 16, 9, 1},
    {"TheSecondOnTwoCoresTakesItsOwnThread", 2, 1, 1}, {"NoCoreCountIsOneCore", 0, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Rows, DecoderThreadShares, testing::ValuesIn(kThreadShareRows),
                         [](const testing::TestParamInfo<ThreadShareRow>& info) {
                             return std::string(info.param.name);
                         });

// Ten previews of one process decoded in four threads each kept four times the pictures
// that the work needs.
TEST(FfMediaInput, PreviewDecodersOpenedBesideOthersTakeTheirShareAndGiveItBack) {
    const int before = DecoderThreadShare::sharesHeld();
    const int cores = av_cpu_count();
    std::vector<std::unique_ptr<FfMediaInput>> inputs;
    std::vector<FfMediaStream*> videos;
    const auto openPreview = [&](const char* hostThreads) -> FfMediaStream* {
        FnInputParams params{};
        AVDictionary* codecOpts = nullptr;
        if (hostThreads)
            av_dict_set(&codecOpts, "threads", hostThreads, 0);
        params.codecOpts = codecOpts;
        inputs.push_back(std::make_unique<FfMediaInput>());
        inputs.back()->setAppType(AV_APP_TYPE_PLAYBACK);
        const bool opened = inputs.back()->open(mediaPath("h264_aac.mp4").c_str(), &params);
        av_dict_free(&codecOpts);
        if (!opened)
            return nullptr;
        for (int i = 0; i < inputs.back()->streamCount(); ++i) {
            auto* s = static_cast<FfMediaStream*>(inputs.back()->streamAt(i));
            if (s->mediaType() == AVMEDIA_TYPE_VIDEO)
                return s->open() ? s : nullptr;
        }
        return nullptr;
    };
    for (int i = 0; i < 3; ++i) {
        videos.push_back(openPreview(nullptr));
        ASSERT_NE(videos.back(), nullptr);
        EXPECT_EQ(videos.back()->codecContext()->thread_count,
                  DecoderThreadShare::countFor(cores, before + i))
            << "preview " << i;
    }
    EXPECT_EQ(DecoderThreadShare::sharesHeld(), before + 3);
    // A host's count stands and takes no share.
    FfMediaStream* hosted = openPreview("3");
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->codecContext()->thread_count, 3);
    EXPECT_EQ(DecoderThreadShare::sharesHeld(), before + 3);
    // A closed decoder gives its share back, and one opened then takes the larger share.
    videos[0]->close();
    videos[1]->close();
    EXPECT_EQ(DecoderThreadShare::sharesHeld(), before + 1);
    FfMediaStream* next = openPreview(nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->codecContext()->thread_count, DecoderThreadShare::countFor(cores, before + 1));
    // A decoder drained at its end (a merge's part that played) decodes nothing until a
    // seek: meanwhile its share is free for the decoders that open after it.
    next->flushOutput(true);
    EXPECT_EQ(DecoderThreadShare::sharesHeld(), before + 1);
    FfMediaStream* after = openPreview(nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->codecContext()->thread_count, DecoderThreadShare::countFor(cores, before + 1));
    next->seekto(0);
    EXPECT_EQ(DecoderThreadShare::sharesHeld(), before + 3);
    inputs.clear();
    EXPECT_EQ(DecoderThreadShare::sharesHeld(), before);
}

TEST(FfMediaInput, SpecialInformationAsksTheIoContext) {
    const std::string path = mediaPath("h264_aac.mp4");
    FfMediaInput closed;
    EXPECT_EQ(closed.getSpecInfo(0, 0), AVERROR(EPIPE));
    EXPECT_EQ(closed.getSpecInfo(1, 0), AVERROR(EPIPE));
    FfMediaInput input;
    ASSERT_TRUE(input.open(path.c_str(), nullptr));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(input.getSpecInfo(0, 0), st.st_size);
    EXPECT_LT(input.getSpecInfo(1, 0), 0); // a query only disc protocols answer
    EXPECT_EQ(input.getSpecInfo(2, 0), 0); // no stereo companion in stock files
    EXPECT_EQ(input.getSpecInfo(7, 0), 0);
    // What a patched build would demux: an H.264 stream beside its companion.
    AVCodecParameters* par = input.formatContext()->streams[1]->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = static_cast<AVCodecID>(0x57415834);
    EXPECT_EQ(input.getSpecInfo(2, 0), 1);
}

TEST(FfMediaInput, PairsACompanionWithItsBaseStream) {
    FfMediaInput input;
    ASSERT_TRUE(input.open(mediaPath("h264_aac.mp4").c_str(), nullptr));
    auto* base = static_cast<FfMediaStream*>(input.streamAt(0));
    auto* companion = static_cast<FfMediaStream*>(input.streamAt(1));
    AVCodecContext* own = companion->codecContext();
    input.pairStreams(1, 0);
    EXPECT_TRUE(companion->isPairedCompanion());
    EXPECT_EQ(companion->codecContext(), base->codecContext());
    EXPECT_TRUE(base->codecContext()->flags2 & FfMediaStream::kFlag2StereoDecoding);
    // The companion follows its base: one timestamp above, the same end.
    EXPECT_EQ(companion->nextTimestamp(), base->nextTimestamp() + 1);
    base->setEnded(true);
    EXPECT_TRUE(companion->isEOF());
    input.pairStreams(5, 0); // out of range: nothing happens
    // Closing the base takes its context away from the companion as well.
    base->setUsed(true);
    ASSERT_TRUE(base->open());
    base->close();
    EXPECT_EQ(companion->codecContext(), own);
}

TEST(FfMediaInput, LogsPathsWithTheirCredentialsMasked) {
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"/home/joe/clip.mp4", "/home/joe/clip.mp4"},
        {"http://example.invalid/a@b.mp4", "http://example.invalid/a@b.mp4"},
        {"rtsp://joe:secret@cam.invalid/live", "rtsp://***@cam.invalid/live"},
        {"ftp://joe@host.invalid", "ftp://***@host.invalid"},
        {"http://a:b@c@host.invalid:8080/x?u=v@w", "http://***@host.invalid:8080/x?u=v@w"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(maskCredentials(row.in), row.out);

    LogCapture log;
    FfLogCapture fflog;
    FfMediaInput input;
    EXPECT_FALSE(input.open("http://joe:secret@127.0.0.1:9/clip.mp4", nullptr));
    EXPECT_FALSE(fflog.contains("secret"));
    EXPECT_FALSE(log.contains("", "secret"));
    EXPECT_TRUE(log.contains("", "http://***@127.0.0.1:9/clip.mp4"));
}

TEST(FfMediaInput, OrdersDiscStreamsByKindThenId) {
    struct Row {
        std::vector<std::pair<int, int>> keys;
        std::vector<int> order;
    };
    const int V = AVMEDIA_TYPE_VIDEO, A = AVMEDIA_TYPE_AUDIO, S = AVMEDIA_TYPE_SUBTITLE,
              D = AVMEDIA_TYPE_DATA;
    const Row rows[] = {
        {{}, {}},
        {{{A, 0x80}, {V, 0x1e0}, {S, 0x20}}, {1, 0, 2}},
        {{{D, 1}, {S, 0x21}, {S, 0x20}, {A, 0x81}, {A, 0x80}, {V, 0x1e0}}, {5, 4, 3, 2, 1, 0}},
        {{{A, 0x80}, {A, 0x80}}, {0, 1}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FfMediaInput::discStreamOrder(row.keys), row.order);
    EXPECT_TRUE(FfMediaInput::isDiscPath("udvd:/dev/sr0"));
    EXPECT_TRUE(FfMediaInput::isDiscPath("bd3d:/mnt/disc"));
    EXPECT_FALSE(FfMediaInput::isDiscPath("/media/dvd:1.vob"));
    EXPECT_FALSE(FfMediaInput::isDiscPath("http://host/dvd:"));
    // Stock FFmpeg has no disc protocols: the open fails, the source still counts as a disc.
    FfMediaInput disc;
    EXPECT_FALSE(disc.open("udvd:/nonexistent/disc", nullptr));
    EXPECT_TRUE(disc.isDiscSource());
    FfMediaInput file;
    ASSERT_TRUE(file.open(mediaPath("h264_aac.mp4").c_str(), nullptr));
    EXPECT_FALSE(file.isDiscSource());
}

TEST(ReadErrorPolicy, DiscSourcesRideOutABurstOfErrors) {
    struct Row {
        bool disc;
        int errorsBeforeEnd; // errors in a row that leave the input going
    };
    for (const Row row : {Row{false, 0}, Row{true, 101}}) {
        SCOPED_TRACE(row.disc);
        ReadErrorPolicy policy(row.disc);
        int repeats = -1, logged = 0;
        auto onRepeat = [&](int n) { repeats = n; };
        auto onError = [&](int) { ++logged; };
        for (int i = 0; i < row.errorsBeforeEnd; ++i)
            ASSERT_FALSE(policy.onError(AVERROR(EIO), onRepeat, onError)) << i;
        EXPECT_TRUE(policy.onError(AVERROR(EIO), onRepeat, onError));
        EXPECT_TRUE(policy.onError(AVERROR(EIO), onRepeat, onError));
        EXPECT_TRUE(policy.onError(AVERROR_INVALIDDATA, onRepeat, onError));
        EXPECT_EQ(repeats, 1);
        EXPECT_EQ(logged, 2);
        // A good read starts the count again.
        policy.onSuccess();
        if (row.disc) {
            EXPECT_FALSE(policy.onError(AVERROR(EIO), onRepeat, onError));
        }
    }
}

// A Matroska file of that many tiny PCM streams, one packet each.
bool writeManyStreams(const std::string& path, int count) {
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) < 0)
        return false;
    out->max_streams = count + 1;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        AVStream* st = avformat_new_stream(out, nullptr);
        ok = st != nullptr;
        if (!ok)
            break;
        st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        st->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        st->codecpar->sample_rate = 8000;
        st->codecpar->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&st->codecpar->ch_layout, 1);
        st->time_base = AVRational{1, 1000};
    }
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(out, nullptr) >= 0;
    uint8_t samples[160] = {};
    for (int i = 0; i < count && ok; ++i) {
        AVPacket* pkt = av_packet_alloc();
        av_new_packet(pkt, sizeof(samples));
        std::memcpy(pkt->data, samples, sizeof(samples));
        pkt->stream_index = i;
        pkt->pts = pkt->dts = 0;
        pkt->duration = 10;
        ok = av_interleaved_write_frame(out, pkt) >= 0;
        av_packet_free(&pkt);
    }
    ok = ok && av_write_trailer(out) >= 0;
    if (out->pb)
        avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

TEST(FfMediaInput, IgnoresStreamsBeyondTheStreamTable) {
    const char* tmp = std::getenv("MP_TEST_TMP");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/many_streams.mkv";
    const int total = MediaInputBase::kMaxStreams + 6;
    ASSERT_TRUE(writeManyStreams(path, total));
    FnInputParams params{};
    AVDictionary* fmtOpts = nullptr;
    av_dict_set_int(&fmtOpts, "max_streams", total + 1, 0);
    params.formatOpts = fmtOpts;
    LogCapture log;
    FfMediaInput input;
    const bool opened = input.open(path.c_str(), &params);
    av_dict_free(&fmtOpts);
    ASSERT_TRUE(opened);
    EXPECT_EQ(input.formatContext()->nb_streams, static_cast<unsigned>(total));
    EXPECT_EQ(input.streamCount(), static_cast<int>(MediaInputBase::kMaxStreams));
    EXPECT_EQ(input.streamAt(MediaInputBase::kMaxStreams), nullptr);
    EXPECT_NE(input.streamAt(MediaInputBase::kMaxStreams - 1), nullptr);
    EXPECT_TRUE(log.contains("INPUT:FFIN", "Stream 1024 ignored"));
    EXPECT_EQ(input.formatContext()->streams[total - 1]->discard, AVDISCARD_ALL);
    std::remove(path.c_str());
}

TEST(FfMediaInput, SubtitlesTakeTheLargestVideoSizeOfTheInput) {
    struct Row {
        const char* first;
        const char* second;
        int width, height;
    };
    const Row rows[] = {{"1280x720", "1920x1080", 1920, 1080},
                        {"1920x720", "1280x1080", 1920, 720}};
    const char* tmp = std::getenv("MP_TEST_TMP");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/two_videos.mkv";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.second);
        const std::string cmd = std::string("ffmpeg -nostdin -v error -y -f lavfi -i color=size=") +
                                row.first + ":duration=0.2 -f lavfi -i color=size=" + row.second +
                                ":duration=0.2 -i \"" + mediaPath("subs.srt") +
                                "\" -map 0 -map 1 -map 2 -c:v mpeg4 -c:s srt \"" + path + "\"";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        FfMediaInput input;
        ASSERT_TRUE(input.open(path.c_str(), nullptr));
        ASSERT_EQ(input.streamCount(), 3);
        auto* subs = static_cast<FfMediaStream*>(input.streamAt(2));
        EXPECT_EQ(subs->width(), row.width);
        EXPECT_EQ(subs->height(), row.height);
    }
    std::remove(path.c_str());
}

TEST(FfMediaInput, KeepsAPacketItsFullStreamCannotTakeYet) {
    LogCapture log;
    FfMediaInput input;
    ASSERT_TRUE(input.open(mediaPath("bench_1080p.mp4").c_str(), nullptr));
    MediaStream* video = input.streamAt(0);
    video->setUsed(true);
    // Nothing was read yet: no packet, and not the end either.
    AVPacket* pkt = av_packet_alloc();
    EXPECT_EQ(input.getPacket(pkt), AVERROR(EAGAIN));
    EXPECT_EQ(input.pushPacket(nullptr), AVERROR(EAGAIN));
    int queued = 0;
    while (queued <= FfMediaStream::kPacketQueueSize &&
           av_read_frame(input.formatContext(), pkt) >= 0) {
        if (pkt->stream_index != 0) {
            av_packet_unref(pkt);
            continue;
        }
        const int r = input.pushPacket(pkt);
        if (queued < FfMediaStream::kPacketQueueSize) {
            ASSERT_EQ(r, 0) << queued;
            EXPECT_EQ(pkt->data, nullptr); // the stream took it
        } else {
            EXPECT_EQ(r, AVERROR(EAGAIN));
            EXPECT_NE(pkt->data, nullptr); // still ours, to be offered again
            EXPECT_EQ(input.pushPacket(pkt), AVERROR(EAGAIN));
            // A stream that has ended lets the packet go.
            video->setEnded(true);
            EXPECT_EQ(input.pushPacket(pkt), 0);
            EXPECT_TRUE(log.contains("INPUT:FFIN", "Stream 0 is EOF, so release packet"));
        }
        ++queued;
    }
    EXPECT_EQ(queued, FfMediaStream::kPacketQueueSize + 1);
    EXPECT_FALSE(video->fifoHasSpace());
    EXPECT_TRUE(video->fifoNotEmpty());
    av_new_packet(pkt, 16);
    pkt->stream_index = 9;
    EXPECT_EQ(input.pushPacket(pkt), 0);
    EXPECT_TRUE(log.contains("INPUT:FFIN", "Stream 9 not exist"));
    av_packet_free(&pkt);
}

TEST(FfMediaInput, DescribesASubtitleCodecOfNeitherTableAsUnsupported) {
    LogCapture log;
    FnInputParams params{};
    OneOpt codec("s", "cc_dec"); // closed captions: a subtitle codec the engine does not draw
    params.codecNames = codec.list();
    FfMediaInput input;
    ASSERT_TRUE(input.open(mediaPath("two_audio_srt.mkv").c_str(), &params));
    avMediaInputStream* rec = allocInputStreamRecord();
    input.streamAt(3)->fillStreamInfo(rec);
    EXPECT_EQ(rec->mediaType, AVMEDIA_TYPE_SUBTITLE);
    EXPECT_EQ(rec->hasDecoder, 0);
    EXPECT_EQ(rec->probeFrameCount, 0);
    EXPECT_EQ(rec->streamId, 0);
    EXPECT_STREQ(rec->decoderName, "");
    EXPECT_TRUE(log.contains("INPUT:FFST", "Filter the un-supported subtitle stream"));
    freeInputStreamRecord(rec);
}

TEST(FfMediaStream, ClosingTwiceDoesNothingTheSecondTime) {
    FfMediaInput input;
    ASSERT_TRUE(input.open(mediaPath("h264_aac.mp4").c_str(), nullptr));
    for (int i = 0; i < input.streamCount(); ++i) {
        MediaStream* s = input.streamAt(i);
        s->setUsed(true);
        ASSERT_TRUE(s->open());
        ASSERT_TRUE(s->open()); // already open
        EXPECT_FALSE(s->isCopy());
        s->close();
        EXPECT_TRUE(s->isCopy()); // a closed stream has left decode mode
        s->close();
        avMediaInputStream* rec = allocInputStreamRecord();
        s->fillStreamInfo(rec); // still describable
        EXPECT_EQ(rec->index, i);
        freeInputStreamRecord(rec);
    }
}

TEST(FfMediaInput, GivesNoBitRateForAZeroDuration) {
    struct Row {
        int64_t size, duration, rate;
    };
    const Row rows[] = {{1000, 1000000, 8000},
                        {1000, 0, 0},
                        {0, 1000000, 0},
                        {-1, 5, 0},
                        {INT64_MAX / 16, 1000000, INT64_MAX / 16 * 8}};
    for (const Row& row : rows)
        EXPECT_EQ(FfMediaInput::bitRate(row.size, row.duration), row.rate)
            << row.size << "/" << row.duration;
}

} // namespace

// Timestamps of a stream whose counter wraps are taken back below the file's start only
// when they lie more than half the counter's range above it.
TEST(FfMediaStream, UndoesATimestampWrapOnlyPastHalfTheCounterRange) {
    struct Row {
        int bits;
        int tbDen;
        int64_t ts;     // in 1/tbDen
        int64_t micros; // what the copy queue hands out
    };
    const Row rows[] = {
        {33, 1000, 1000, 1000000},
        {33, 1000, (int64_t(1) << 33) - 1000, -1000000},
        {63, 1000, 1000, 1000000},
        {63, 1000000, (int64_t(1) << 62) + 1000, -(int64_t(1) << 62) + 1000},
        {64, 1000, int64_t(1) << 40, (int64_t(1) << 40) * 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.bits << " bits, " << row.ts);
        std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> fmt(avformat_alloc_context(),
                                                                         avformat_free_context);
        ASSERT_TRUE(fmt);
        fmt->start_time = 0;
        AVStream* st = avformat_new_stream(fmt.get(), nullptr);
        ASSERT_NE(st, nullptr);
        st->time_base = AVRational{1, row.tbDen};
        st->pts_wrap_bits = row.bits;
        st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        FfMediaStream s(nullptr, fmt.get(), st, 0);
        s.setCopy(true);
        ASSERT_TRUE(s.open());
        AVPacket* pkt = av_packet_alloc();
        ASSERT_EQ(av_new_packet(pkt, 16), 0);
        pkt->pts = pkt->dts = row.ts;
        ASSERT_TRUE(s.pushPacket(pkt));
        ASSERT_TRUE(s.hasOutput(true));
        ASSERT_TRUE(s.getPacket(pkt));
        EXPECT_EQ(pkt->pts, row.micros);
        av_packet_free(&pkt);
        s.close();
    }
}

// Stream parameters copied for remuxing: codec, tag, picture or sound, extradata, and the
// time base that the output format wants.
TEST(FfMediaStream, CopiesItsParametersIntoARemuxedStream) {
    struct Row {
        const char* format;
        int stream, mode;
        AVRational timeBase;
    };
    const Row rows[] = {
        {"mp4", 0, -1, {1, 12800}}, // keeps variable frame rates: the stream's own
        {"avi", 0, -1, {1, 50}},    // half a frame of the real frame rate
        {"avi", 0, 1, {1, 12800}},  // the demuxer's, as asked
        {"avi", 0, 2, {1, 50}},     // forced
        {"mp4", 0, 0, {1, 25}},     // forced: the frame rate's
        {"mp4", 1, -1, {1, 44100}},
    };
    FfMediaInput input;
    ASSERT_TRUE(input.open(mediaPath("h264_aac.mp4").c_str(), nullptr));
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.format << " stream " << row.stream << " mode " << row.mode);
        AVFormatContext* oc = nullptr;
        ASSERT_GE(avformat_alloc_output_context2(&oc, nullptr, row.format, nullptr), 0);
        std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owned(oc,
                                                                           avformat_free_context);
        AVStream* out = avformat_new_stream(oc, nullptr);
        auto* s = static_cast<FfMediaStream*>(input.streamAt(row.stream));
        ASSERT_EQ(s->copyStreamParams(oc, out, row.mode), 0);
        const AVCodecParameters* in = s->avStream()->codecpar;
        EXPECT_EQ(out->codecpar->codec_id, in->codec_id);
        EXPECT_EQ(out->codecpar->codec_type, in->codec_type);
        ASSERT_EQ(out->codecpar->extradata_size, in->extradata_size);
        EXPECT_EQ(std::memcmp(out->codecpar->extradata, in->extradata, in->extradata_size), 0);
        EXPECT_EQ(av_cmp_q(out->time_base, row.timeBase), 0)
            << out->time_base.num << "/" << out->time_base.den;
        if (in->codec_type == AVMEDIA_TYPE_VIDEO) {
            EXPECT_EQ(out->codecpar->width, 320);
            EXPECT_EQ(out->codecpar->height, 240);
            EXPECT_EQ(out->codecpar->format, AV_PIX_FMT_YUV420P);
        } else {
            EXPECT_EQ(out->codecpar->sample_rate, 44100);
            EXPECT_EQ(out->codecpar->ch_layout.nb_channels, 2);
        }
        if (!std::strcmp(row.format, "mp4")) {
            EXPECT_EQ(out->codecpar->codec_tag, in->codec_tag);
        }
    }
}

// Without a running reading thread a seek is done on the caller's thread.
TEST(FfMediaInput, SeeksAtOnceBeforeStartAndAfterStop) {
    OpenedInput in;
    ASSERT_TRUE(in.open(mediaPath("h264_aac.mp4"), AV_APP_TYPE_PLAYBACK));
    ASSERT_TRUE(in.input->seekTo(1500000, -1));
    EXPECT_EQ(in.input->seekPoint(), 1500000);
    ASSERT_TRUE(in.input->start());
    Output first;
    ASSERT_EQ(nextOutput(in.input.get(), &first), 0);
    EXPECT_GE(first.pts, 1500000);
    in.input->stop();
    EXPECT_TRUE(in.input->seekTo(500000, -1));
    EXPECT_EQ(in.input->seekPoint(), 500000);
}

// Matroska's seek skips the sound timed before the first video key frame: a seek back to
// the start must hand out that sound again, as the first read did.
TEST(FfMediaInput, SeekBackToTheStartOfMatroskaWithLatePicturesHandsOutItsFirstSoundAgain) {
    OpenedInput in;
    ASSERT_TRUE(openEveryKindAndStart(in, mediaPath("tl_latev.mkv"), AV_APP_TYPE_PLAYBACK));
    const auto soundOf = [](const std::vector<Output>& outs) {
        std::vector<std::pair<int64_t, int>> sound;
        for (const Output& o : outs)
            if (o.type == AVMEDIA_TYPE_AUDIO)
                sound.emplace_back(o.pts, o.samples);
        return sound;
    };
    int result = 0;
    const auto first = soundOf(readAll(in.input.get(), &result));
    ASSERT_EQ(result, AVERROR_EOF);
    ASSERT_FALSE(first.empty());
    ASSERT_LT(first.front().first, 400000) << "the clip's sound starts before its pictures";
    ASSERT_TRUE(in.input->seekTo(0, -1));
    EXPECT_EQ(soundOf(readAll(in.input.get(), &result)), first);
}
