// The keys of the "normal" input, the plug-in seam and the trim range, on fake inputs.
#include "FakeMedia.h"
#include "InputRegistry.h"
#include "LogCapture.h"
#include "NormalInputFile.h"
#include "StreamEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

using mp::test::FakeMediaInput;
using mp::test::FakeMediaStream;

namespace {

std::unique_ptr<NormalInputFile> parseNormal(const std::string& text) {
    MediaInputBase* input = parseInputDescription(text);
    auto* normal = dynamic_cast<NormalInputFile*>(input);
    EXPECT_NE(normal, nullptr) << text;
    if (!normal)
        delete input;
    return std::unique_ptr<NormalInputFile>(normal);
}

struct KeyRow {
    const char* text;
    const char* message; // expected log text, or null for none of the key messages
    std::function<void(const NormalInputFile&)> check;
};

const char* const kKeyMessages[] = {
    "crop params count is wrong",        "crop params out of range",
    "params count bigger than required", "audio params",
    "refused: its start is negative",    "refused: it does not end after its start"};

TEST(NormalKeys, EachKeyWritesItsSettingsOrLogsAWrongCount) {
    const KeyRow rows[] = {
        {"normal=crop:1:2:30:40:320:240:16:9:4", nullptr,
         [](const NormalInputFile& n) {
             const EditConf& c = n.editSettings();
             EXPECT_TRUE(c.cropOn);
             EXPECT_TRUE(c.padAllowed);
             EXPECT_EQ(c.cropZoom.x, 1);
             EXPECT_EQ(c.cropZoom.y, 2);
             EXPECT_EQ(c.cropZoom.width, 30);
             EXPECT_EQ(c.cropZoom.height, 40);
             EXPECT_EQ(c.cropZoom.mode, 4);
             EXPECT_EQ(c.outWidth, 320);
             EXPECT_EQ(c.outHeight, 240);
             EXPECT_EQ(c.aspectNum, 16);
             EXPECT_EQ(c.aspectDen, 9);
         }},
        {"normal=crop:1:2:3:4:5:6:7:8", "crop params count is wrong",
         [](const NormalInputFile& n) { EXPECT_FALSE(n.editSettings().cropOn); }},
        {"normal=crop:1:2:3:4:5:6:7:8:9:10", "crop params count is wrong",
         [](const NormalInputFile& n) { EXPECT_FALSE(n.editSettings().cropOn); }},
        // Found by the description fuzzer: a 1111111-pixel-wide output kept the editor busy
        // for minutes.
        {"normal=crop:25:0:0:4820:1111111:4:0:0:10", "crop params out of range",
         [](const NormalInputFile& n) { EXPECT_FALSE(n.editSettings().cropOn); }},
        {"normal=crop:0:0:-20000:240:320:240:0:0:0", "crop params out of range",
         [](const NormalInputFile& n) { EXPECT_FALSE(n.editSettings().cropOn); }},
        {"normal=crop:0:0:16384:16384:16384:16384:0:0:0", nullptr,
         [](const NormalInputFile& n) { EXPECT_TRUE(n.editSettings().cropOn); }},
        {"normal=effect:10:-20.5:30", nullptr,
         [](const NormalInputFile& n) {
             const EditConf& c = n.editSettings();
             EXPECT_TRUE(c.effectOn);
             EXPECT_DOUBLE_EQ(c.effect.brightness, 10);
             EXPECT_DOUBLE_EQ(c.effect.contrast, -20.5);
             EXPECT_DOUBLE_EQ(c.effect.hue, 30);
             EXPECT_DOUBLE_EQ(c.effect.saturation, 0);
             EXPECT_EQ(c.effect.deinterlace, 0);
         }},
        {"normal=effect:1:2:3:4:5.9:6:7", nullptr,
         [](const NormalInputFile& n) {
             const EditConf& c = n.editSettings();
             EXPECT_DOUBLE_EQ(c.effect.saturation, 4);
             EXPECT_EQ(c.effect.deinterlace, 5);
         }},
        {"normal=effect:1:2:3:4:5:6:7:8:9:10:11", "params count bigger than required",
         [](const NormalInputFile& n) {
             const EditConf& c = n.editSettings();
             EXPECT_TRUE(c.effectOn);
             EXPECT_DOUBLE_EQ(c.effect.brightness, 1);
             EXPECT_EQ(c.effect.deinterlace, 5);
         }},
        {"normal=effect:nan:1e400:0:0:1e300", nullptr,
         [](const NormalInputFile& n) { EXPECT_EQ(n.editSettings().effect.deinterlace, INT_MAX); }},
        {"normal=aeffect:300.9", nullptr,
         [](const NormalInputFile& n) {
             const EditConf& c = n.editSettings();
             EXPECT_TRUE(c.volumeOn);
             EXPECT_EQ(c.volume, 300);
         }},
        {"normal=aeffect:100:7", nullptr,
         [](const NormalInputFile& n) { EXPECT_EQ(n.editSettings().volume, 100); }},
        {"normal=aeffect:100:7:8", "params count bigger than required",
         [](const NormalInputFile& n) { EXPECT_EQ(n.editSettings().volume, 100); }},
        {"normal=audio:1:3", nullptr,
         [](const NormalInputFile& n) {
             const EditConf& c = n.editSettings();
             EXPECT_TRUE(c.audioFormatOn);
             EXPECT_EQ(c.audioFormat.sampleFmt, 1);
             EXPECT_EQ(c.audioFormat.channelLayout, 3);
             EXPECT_EQ(c.audioFormat.channels, 2);
             EXPECT_EQ(c.audioFormat.sampleRate, 0);
         }},
        {"normal=audio:8:63:48000:99", nullptr,
         [](const NormalInputFile& n) {
             const EditConf& c = n.editSettings();
             EXPECT_EQ(c.audioFormat.channels, 6);
             EXPECT_EQ(c.audioFormat.sampleRate, 48000);
         }},
        {"normal=audio:999:3:44100", "audio params",
         [](const NormalInputFile& n) { EXPECT_FALSE(n.editSettings().audioFormatOn); }},
        {"normal=sub2v:2:3,forced:3", nullptr,
         [](const NormalInputFile& n) {
             const EditConf& c = n.editSettings();
             EXPECT_EQ(c.renderSubtitles, (std::vector<int>{2, 3}));
             EXPECT_EQ(c.forcedSubtitles, (std::vector<int>{3}));
         }},
        {"normal=raw:ffmpeg", nullptr,
         [](const NormalInputFile& n) { EXPECT_FALSE(n.useDShow()); }},
        {"normal=raw:dshow", nullptr, [](const NormalInputFile& n) { EXPECT_TRUE(n.useDShow()); }},
        {"normal=trim:3000:100000,trim:1:2", nullptr,
         [](const NormalInputFile& n) {
             ASSERT_EQ(n.trimRanges().size(), 2u);
             EXPECT_EQ(n.trimRanges()[0].first, 3000000);
             EXPECT_EQ(n.trimRanges()[0].second, 100000000);
         }},
        {"normal=trim:5000", nullptr,
         [](const NormalInputFile& n) {
             ASSERT_EQ(n.trimRanges().size(), 1u);
             EXPECT_EQ(n.trimRanges()[0].second, 0);
         }},
        // A range that starts before the file or does not end after its start is none.
        {"normal=trim:-1000:2000", "refused: its start is negative",
         [](const NormalInputFile& n) { EXPECT_TRUE(n.trimRanges().empty()); }},
        {"normal=trim:2000:1000", "refused: it does not end after its start",
         [](const NormalInputFile& n) { EXPECT_TRUE(n.trimRanges().empty()); }},
        {"normal=trim:2000:2000", "refused: it does not end after its start",
         [](const NormalInputFile& n) { EXPECT_TRUE(n.trimRanges().empty()); }},
        {"normal=trim:0:-5,trim:1000:3000", "refused: it does not end after its start",
         [](const NormalInputFile& n) {
             ASSERT_EQ(n.trimRanges().size(), 1u);
             EXPECT_EQ(n.trimRanges()[0].first, 1000000);
         }},
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.text);
        mp::test::LogCapture log;
        auto normal = parseNormal(row.text);
        ASSERT_TRUE(normal);
        row.check(*normal);
        for (const char* message : kKeyMessages) {
            const bool expected = row.message && std::string(message) == row.message;
            EXPECT_EQ(log.contains("", message), expected) << message;
        }
    }
}

// A plug-in input that serves two fake streams, or fails to open.
struct PluginSeam {
    static int made;
    static bool opens;
    static std::vector<std::function<void(FakeMediaInput&)>> setup;
    struct Input : FakeMediaInput {
        bool open(const char*, FnInputParams*) override { return opens; }
    };
    static MediaInputBase* make() {
        ++made;
        auto* in = new Input();
        in->addFakeStream(AVMEDIA_TYPE_VIDEO);
        in->addFakeStream(AVMEDIA_TYPE_SUBTITLE);
        for (auto& f : setup)
            f(*in);
        return in;
    }
    PluginSeam() {
        made = 0;
        opens = true;
        setup.clear();
        NormalInputFile::setPluginInputFactory(&make);
    }
    ~PluginSeam() { NormalInputFile::setPluginInputFactory(nullptr); }
};
int PluginSeam::made = 0;
bool PluginSeam::opens = true;
std::vector<std::function<void(FakeMediaInput&)>> PluginSeam::setup;

TEST(NormalPlugin, IsTriedFirstUnlessRawFfmpegStandsBeforeFn) {
    const struct {
        const char* text;
        int made;
        int streams;
    } rows[] = {
        {"normal=fn:/nonexistent/x.mp4", 1, 2},
        {"/nonexistent/x.mp4", 1, 2},
        {"normal=raw:ffmpeg,fn:/nonexistent/x.mp4", 0, 0},
        {"normal=fn:/nonexistent/x.mp4,raw:ffmpeg", 1, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        PluginSeam seam;
        auto normal = parseNormal(row.text);
        EXPECT_EQ(PluginSeam::made, row.made);
        EXPECT_EQ(normal->streamCount(), row.streams);
    }
}

TEST(NormalPlugin, OpeningLogsTheAddressWithoutItsCredentials) {
    PluginSeam seam;
    mp::test::LogCapture log;
    auto normal = parseNormal("normal=fn:rtsp://joe:secret@cam/live");
    EXPECT_TRUE(log.contains("INPUT:normal", "Ready to open file: rtsp://***@cam/live"));
    EXPECT_FALSE(log.contains("", "secret"));
}

TEST(NormalPlugin, FailedPluginOpenFallsBackToFfmpeg) {
    PluginSeam seam;
    PluginSeam::opens = false;
    mp::test::LogCapture log;
    auto normal = parseNormal("normal=fn:/nonexistent/x.mp4");
    EXPECT_EQ(PluginSeam::made, 1);
    EXPECT_TRUE(log.contains("INPUT:normal", "Can not open in dshow, try ffmpeg"));
    EXPECT_EQ(normal->streamCount(), 0); // FFmpeg could not open it either
}

TEST(NormalTrim, StartSeeksAndSetsEveryStreamsWindow) {
    const struct {
        const char* text;
        int64_t seek;
        int64_t windowStart;
        int64_t windowEnd;
    } rows[] = {
        {"normal=trim:3000:100000,fn:x", 3000000, 3000000, 97000000},
        {"normal=fn:x,trim:0:2000", 0, 0, 2000000},
        {"normal=trim:5000,fn:x", 5000000, 5000000, INT64_MAX}, // no end: to the end
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        PluginSeam seam;
        auto normal = parseNormal(row.text);
        ASSERT_TRUE(normal->start());
        MediaInputBase* inner = normal->currentInput();
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->seekPoint(), row.seek);
        for (int i = 0; i < normal->streamCount(); ++i) {
            EXPECT_EQ(inner->streamAt(i)->windowStart(), row.windowStart);
            EXPECT_EQ(inner->streamAt(i)->windowEnd(), row.windowEnd);
        }
        // The caller's 0 is the trim start.
        ASSERT_TRUE(normal->seekTo(0, -1));
        EXPECT_EQ(inner->seekPoint(), row.windowStart);
    }
}

TEST(NormalTrim, ReadAfterEveryWindowEndedReportsTheEnd) {
    PluginSeam seam;
    PluginSeam::setup.push_back([](FakeMediaInput& in) {
        in.addPacket(0, 10);
        in.addPacket(0, 20);
        in.setEnd(FakeMediaInput::End::Again);
    });
    auto normal = parseNormal("normal=trim:0:1000,fn:x");
    MediaStream* video = normal->streamAt(0);
    video->setUsed(true);
    // An editor already in place: start builds none for this stream.
    StreamEditor editor;
    video->setEditor(&editor, "i0");
    ASSERT_TRUE(normal->start());
    AVPacket* pkt = av_packet_alloc();
    EXPECT_EQ(normal->getPacket(pkt), 0);
    av_packet_unref(pkt);
    EXPECT_FALSE(normal->trimWindowsEnded());
    auto* inner = static_cast<FakeMediaStream*>(normal->currentInput()->streamAt(0));
    inner->setEnded(true);
    EXPECT_TRUE(normal->trimWindowsEnded());
    EXPECT_EQ(normal->getPacket(pkt), AVERROR_EOF);
    av_packet_free(&pkt);
    video->setEditor(nullptr, "");
}

TEST(NormalTrim, ConvertedDurationNeverDecreases) {
    PluginSeam seam;
    auto normal = parseNormal("normal=trim:1000:9000,fn:x");
    auto* inner = static_cast<FakeMediaStream*>(normal->currentInput()->streamAt(0));
    normal->streamAt(0)->setUsed(true);
    inner->addReady(4000000);
    EXPECT_EQ(normal->getConvertedDuration(), 4000000);
    inner->takeOutput();
    inner->addReady(1000000);
    EXPECT_EQ(normal->getConvertedDuration(), 4000000);
    inner->takeOutput();
    inner->addReady(6000000);
    EXPECT_EQ(normal->getConvertedDuration(), 6000000);
}

TEST(NormalTrim, ChaptersAreClippedAndLaidEndToEnd) {
    PluginSeam seam;
    static AVChapter chapters[5];
    static AVChapter* table[5];
    const int64_t bounds[5][2] = {
        {0, 10000}, {10000, 20000}, {20000, 30000}, {30000, 40000}, {0, 4000}};
    for (int i = 0; i < 5; ++i) {
        chapters[i] = AVChapter{};
        chapters[i].id = i;
        chapters[i].time_base = AVRational{1, 1000};
        chapters[i].start = bounds[i][0];
        chapters[i].end = bounds[i][1];
        table[i] = &chapters[i];
    }
    struct WithChapters : PluginSeam::Input {
        void fillFileInfo(avMediainputfile* info) override {
            info->chapters = table;
            info->chapterCount = 5;
        }
    };
    NormalInputFile::setPluginInputFactory([]() -> MediaInputBase* { return new WithChapters(); });
    auto normal = parseNormal("normal=trim:5000:25000,fn:x");
    avMediainputfile info{};
    normal->fillFileInfo(&info);
    ASSERT_EQ(info.chapterCount, 3);
    const int64_t expected[3][2] = {{0, 5000}, {5000, 15000}, {15000, 20000}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table[i]->id, i);
        EXPECT_EQ(table[i]->start, expected[i][0]);
        EXPECT_EQ(table[i]->end, expected[i][1]);
    }
    // The dropped ones stay in the table behind the kept ones: nothing is lost.
    EXPECT_TRUE((table[3]->id == 3 && table[4]->id == 4) ||
                (table[3]->id == 4 && table[4]->id == 3));
}

TEST(NormalInput, OnlyTheFirstFileIsUsedButDurationsAddUp) {
    PluginSeam seam;
    PluginSeam::setup.push_back([](FakeMediaInput& in) { in.setDuration(1000000); });
    auto normal = parseNormal("normal=fn:a,fn:b");
    EXPECT_EQ(normal->inputCount(), 2);
    EXPECT_EQ(normal->currentInput(), normal->inputAt(0));
    EXPECT_EQ(normal->duration(), 2000000);
}

} // namespace
