// The exported input functions: hostile descriptions, stream choice helpers and the
// names the shared library exports.
#include "LogCapture.h"
#include "TestMedia.h"
#include "avMediaInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Drives the exported C functions with input that a host could get wrong: malformed descriptions,
// a forced format that does not exist, stream records filled in by hand, and null pointers. The
// hostile rows are parsed one by one, compared with the expected record and stream count, and then
// passed through start, read, seek and close. The stream choice tests need no file, because those
// helpers judge a record by its fields alone. The last group loads the shared library at run time
// and looks its functions up by name.
std::string repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

// What one description must lead to. A row with yieldsRecord false expects a null result, and its
// stream count is then not looked at.
struct HostileRow {
    std::string text;
    bool yieldsRecord;
    int streams; // -1: any
};

std::vector<HostileRow> hostileRows() {
    const std::string clip = mp::test::mediaPath("h264_aac.mp4");
    // Null comes back only where the keyword before the equals sign is empty or unknown, as in "="
    // or "nokind=fn:". Other bad text still yields a record, with no streams if no file could be
    // opened. Out of range values for crop, trim, audio or effects do not stop the clip from
    // opening with its two streams.
    return {
        {"", true, 0},
        {"=", false, 0},
        {"==", false, 0},
        {",", true, 0},
        {",,,,,,", true, 0},
        {"normal=", true, 0},
        {"normal=,", true, 0},
        {"normal=fn", true, 0},
        {"normal=fn:", true, 0},
        {"normal=:", true, 0},
        {"normal=::::", true, 0},
        {"normal=\\", true, 0},
        {"normal=\\\\\\\\,", true, 0},
        {"normal=fn:\\,\\,\\,", true, 0},
        {"normal=fn:x\\", true, 0},
        {"normal=crop:", true, 0},
        {"normal=crop:a:b:c:d:e:f:g:h:i,fn:" + clip, true, 2},
        {"normal=crop:-99999999999:0:0:0:0:0:0:0:0,fn:" + clip, true, 2},
        {"normal=crop:0:0:99999:99999:2:2:0:0:0,fn:" + clip, true, 2},
        {"normal=effect:" + repeat(":", 100), true, 0},
        {"normal=effect:1e999:-1e999:nan:inf:1e300,fn:" + clip, true, 2},
        {"normal=aeffect:1e999,fn:" + clip, true, 2},
        {"normal=audio:-1:-1:-1,fn:" + clip, true, 2},
        {"normal=audio:1:-1:2147483647,fn:" + clip, true, 2},
        {"normal=audio:1:3:0,fn:" + clip, true, 2},
        {"normal=trim:-5000:-1,fn:" + clip, true, 2},
        {"normal=trim:99999999999:1,fn:" + clip, true, 2},
        {"normal=trim:2000:1000,fn:" + clip, true, 2},
        {"normal=sts:-1:-2:99999", true, 0},
        {"normal=sts:" + repeat(":", 10000), true, 0},
        {"normal=sts:9,fn:" + clip, true, 1},      // listed but absent: an empty record
        {"normal=sts:1:1:1,fn:" + clip, true, 2},  // no more than the file has
        {"normal=probep:a:b,fn:" + clip, true, 0}, // FFmpeg refuses the probe size
        {"normal=probep:::::", true, 0},
        {"normal=probep:-1:-1,fn:" + clip, true, -1},
        {"normal=raw", true, 0},
        {"normal=" + repeat("fn:normal=", 300), true, 0}, // deep nesting of names
        {repeat("loop=fn:", 500) + "x", true, 0},         // too deep: the inner ones are left out
        {repeat("nokind=fn:", 500) + "x", false, 0},      // keyword not known
        {"normal=fn:" + std::string(100000, 'a'), true, 0},
        {"normal=" + repeat("a:b,", 10000), true, 0},
        {"normal=fn:\x01\x02\xff\xfe,crop:\x80", true, 0},
        {"\xff\xfe=\x01", false, 0},
        {"normal=sub2v:1:2:3,forced:x,fn:/dev/null", true, 0},
        {"normal=fn:/", true, 0},
        {"normal=fn:" + mp::test::mediaPath("rgba.png"), true, 1},
        {"normal=fn:normal=fn:" + clip + "\\\\,sts:0", true, 0},
        {"normal=fn:" + clip + "\\,sts:0", true, 0}, // the escaped comma is part of the name
    };
}

// Parses, keeps every stream, starts, reads a little and closes.
void exercise(avMediainputfile* file) {
    // Despite its name, the function keeps a stream when the flag is 1.
    for (int i = 0; i < file->streamCount; ++i)
        avMedia_SetDiscardFlag(file->streams[i], 1);
    // A failed start leaves nothing to read; the caller just closes.
    const bool started = avMedia_StartInputFile(file) == 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Only packets really received count towards the eight. A try that ends in EAGAIN does not, so
    // the deadline is what ends the loop if an input never delivers.
    for (int taken = 0; started && taken < 8 && std::chrono::steady_clock::now() < deadline;) {
        avMediaInputPacket pkt{};
        const int ret = avMedia_GetInputPkt(file, &pkt);
        if (ret == AVERROR(EAGAIN)) {
            std::this_thread::yield();
            continue;
        }
        // End of input and real errors both end the reading. EAGAIN is negative too and therefore
        // has to be handled before this test.
        if (ret < 0)
            break;
        // Each packet goes back before the next one is asked for, and before the file is closed.
        avMedia_ReleaseInputPkt(file, &pkt);
        ++taken;
    }
    // The seek is also tried after a failed start and at the end of the input. Its result does not
    // matter, it just has to return.
    avMedia_SeekInputFile(file, 500000, -1);
    // The record is gone after this call, so callers must not touch the file once exercise()
    // returns.
    avMedia_CloseInputFile(file);
}

TEST(AvMediaHostile, MalformedDescriptionsNeverCrashOrLeak) {
    for (const HostileRow& row : hostileRows()) {
        // Some rows hold 100000 characters or more, so a failure message shows only the first 120.
        SCOPED_TRACE(row.text.substr(0, 120));
        // One capture per row keeps an error logged for an earlier description from satisfying the
        // check of a later one.
        mp::test::LogCapture log;
        avMediainputfile* file = avMedia_ParseInputFile(row.text.c_str(), nullptr);
        EXPECT_EQ(file != nullptr, row.yieldsRecord);
        if (!file)
            continue;

        // The row with probe values of -1 has no fixed count, as -1 in the table stands for any
        // number of streams.
        if (row.streams >= 0) {
            EXPECT_EQ(file->streamCount, row.streams);
        }
        if (file->streamCount == 0) {
            const auto lines = log.lines();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const mp::test::LogLine& l) {
                return l.level == 2;
            })) << "a record without streams says why";
        }
        // Runs for records without streams as well: starting, seeking and closing must cope with
        // an empty one.
        exercise(file);
    }
}

TEST(AvMediaHostile, MissingStreamLeavesAnEmptyRecordWithALogLine) {
    mp::test::LogCapture log;
    const std::string desc = "normal=sts:9,fn:" + mp::test::mediaPath("h264_aac.mp4");
    avMediainputfile* file = avMedia_ParseInputFile(desc.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    // The clip has two streams, so position 9 does not exist. The entry still gets its record,
    // which keeps records lined up with the positions in the description: one listed, one
    // returned.
    ASSERT_EQ(file->streamCount, 1);
    EXPECT_EQ(file->streams[0]->stream, nullptr);
    EXPECT_EQ(file->streams[0]->mediaType, AVMEDIA_TYPE_UNKNOWN);
    EXPECT_TRUE(log.contains("INPUT", "No stream at position 0"));
    // Each helper has to accept a record whose stream is null. Keeping it succeeds, while it is
    // not usable, splits no packet and matches no specifier.
    EXPECT_EQ(avMedia_SetDiscardFlag(file->streams[0], 1), 0);
    EXPECT_EQ(avMedia_IsUsableInputStream(file->streams[0]), 0);
    EXPECT_EQ(avMedia_ParserSplitPkt(file->streams[0], nullptr, nullptr, 0), 0);
    EXPECT_EQ(avMedia_CheckStreamSpecifier(file, file->streams[0], "0"), -1);
    // Closing the stream on its own must leave the file in a state that can still be closed.
    avMedia_CloseInputStream(file->streams[0]);
    avMedia_CloseInputFile(file);
}

TEST(AvMediaOptions, ALaterParseWithoutOptionsSeesNoneOfTheEarlierOnes) {
    FnInputParams params{};
    params.formatName = "no-such-format";
    const std::string clip = mp::test::mediaPath("h264_aac.mp4");
    // A bare path works as a description too, without a keyword or fn: in front of it.
    avMediainputfile* forced = avMedia_ParseInputFile(clip.c_str(), &params);
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(forced->streamCount, 0); // the unknown forced format refused the open
    avMedia_CloseInputFile(forced);
    // Were the forced format remembered between calls, this parse would find 0 streams like the
    // one before it and not 2.
    avMediainputfile* plain = avMedia_ParseInputFile(clip.c_str(), nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->streamCount, 2);
    avMedia_CloseInputFile(plain);
    // The options belong to the caller, and parsing leaves the name in them as it was.
    EXPECT_STREQ(params.formatName, "no-such-format");
}

// Builds a video record that passes as usable when the size is above zero. Callers then spoil one
// property: probed 0 means no frame was seen while probing, and tbNum 0 gives the time base 0/25,
// which counts as missing.
avMediaInputStream video(int w, int h, int probed, int tbNum = 1) {
    avMediaInputStream s{};
    s.hasDecoder = 1;
    s.mediaType = AVMEDIA_TYPE_VIDEO;
    s.width = w;
    s.height = h;
    s.pixFmt = 0;
    s.probeFrameCount = probed;
    s.codecTimeBase = AVRational{tbNum, 25};
    s.companionStream = -1;
    return s;
}

TEST(AvMediaStreams, UsableStreamsNeedADecoderAndACompleteFormat) {
    avMediaInputStream audio{};
    audio.hasDecoder = 1;
    audio.mediaType = AVMEDIA_TYPE_AUDIO;
    audio.channels = 2;
    audio.sampleRate = 48000;
    audio.sampleFmt = 1;
    // The copy differs from the usable stereo record in the channel count alone, so 9 channels
    // must be what rules it out.
    avMediaInputStream nine = audio;
    nine.channels = 9;
    avMediaInputStream cover = video(320, 240, 1);
    cover.disposition = AV_DISPOSITION_ATTACHED_PIC;
    avMediaInputStream sub{};
    sub.mediaType = AVMEDIA_TYPE_SUBTITLE;
    avMediaInputStream subDecoded = sub;
    subDecoded.hasDecoder = 1;
    avMediaInputStream noFormat = video(320, 240, 1);
    // FFmpeg marks an unknown pixel format with -1, while 0 is a valid format.
    noFormat.pixFmt = -1;
    avMediaInputStream data{};
    data.hasDecoder = 1;
    data.mediaType = AVMEDIA_TYPE_DATA;
    // Pointers are stored so that a null stream can be a row as well. The two subtitle rows differ
    // only in the decoder, which alone turns 0 into 1.
    const struct {
        avMediaInputStream* s;
        int usable;
    } rows[] = {{&audio, 1},      {&nine, 0},     {&cover, 0}, {&sub, 0},
                {&subDecoded, 1}, {&noFormat, 0}, {&data, 0},  {nullptr, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(avMedia_IsUsableInputStream(row.s), row.usable);
}

TEST(AvMediaStreams, BetterVideoStreamFollowsTheRulesInOrder) {
    avMediaInputStream big = video(1920, 1080, 1), small = video(320, 240, 1);
    avMediaInputStream bigUnprobed = video(1920, 1080, 0), noTb = video(1920, 1080, 1, 0);
    avMediaInputStream moreProbed = video(320, 240, 5), unusable = video(0, 0, 1);
    // An unusable candidate never wins, and a usable one wins over no current stream. The time
    // base and probing come before the area: 320x240 with 76800 pixels replaces 1920x1080 with
    // 2073600 if the larger one lacks either. The number of probed frames settles equal areas, 5
    // against 1. A full tie keeps the current stream.
    const struct {
        avMediaInputStream *current, *candidate;
        int better;
    } rows[] = {
        {&small, &big, 1},         {&big, &small, 0},
        {&noTb, &small, 1},        // a codec time base beats a larger picture
        {&bigUnprobed, &small, 1}, // probed beats unprobed
        {&small, &moreProbed, 1},  // same area: more probed frames
        {&small, &small, 0},       // equal: not better
        {&small, &unusable, 0},    {nullptr, &small, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(avMedia_BetterVideoStream(row.current, row.candidate), row.better);
}

TEST(AvMediaExports, EveryInputFunctionIsExportedFromTheSharedLibrary) {
    char exe[4096] = {0};
    // readlink adds no terminating zero, so the buffer starts zeroed and its last byte is held
    // back.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    std::string dir(exe);
    dir = dir.substr(0, dir.rfind('/'));
    // The library is found relative to the folder of the test program, so the test depends on the
    // layout of the build tree and not on the working directory.
    const std::string lib = dir + "/../../lib/libMpMediaInput.so";
    // RTLD_NOW resolves the functions the library needs while loading, so one that cannot be found
    // fails here and not at a later call.
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    // dlsym compares plain names, so a function that lost its C linkage would be missing here even
    // though it is still in the library.
    for (const char* name : {"avMedia_CheckFontConf",         "avMedia_ParseInputFile",
                             "avMedia_ParseInputFileSimple",  "avMedia_StartInputFile",
                             "avMedia_StartInputFileEx",      "avMedia_CloseInputFile",
                             "avMedia_CloseInputStream",      "avMedia_SeekInputFile",
                             "avMedia_GetInputPkt",           "avMedia_ReleaseInputPkt",
                             "avMedia_SetDiscardFlag",        "avMedia_CheckStreamSpecifier",
                             "avMedia_IsUsableInputStream",   "avMedia_BetterVideoStream",
                             "avMedia_CopyStreamParams",      "avMedia_SetStream4Copy",
                             "avMedia_ParserSplitPkt",        "avMedia_SetCodecWidth",
                             "avMedia_SetCodecHeight",        "avMedia_GetReinitFilterFlag",
                             "avMedia_DiscardUnusedPrograms", "avMedia_GetAudioChannelLayout",
                             "avMedia_GetStreamMetaData",     "avMedia_GetFileMetaData",
                             "avMedia_PacketDestruct"})
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
    // The internal parser must stay hidden. RTLD_LOCAL and the lookup through this handle keep
    // symbols of the test program itself out of the answer.
    EXPECT_EQ(dlsym(handle, "parseInputDescription"), nullptr);
    dlclose(handle);
}

// These functions give the same answer whatever they are passed, so null is enough. The last one
// returns nothing and only has to come back.
TEST(AvMediaExports, LeftoverFunctionsAnswerTheirFixedValues) {
    EXPECT_EQ(avMedia_SetCodecWidth(nullptr, 320), -1);
    EXPECT_EQ(avMedia_SetCodecHeight(nullptr, 240), -1);
    EXPECT_EQ(avMedia_GetReinitFilterFlag(nullptr), -1);
    EXPECT_EQ(avMedia_DiscardUnusedPrograms(nullptr), -1);
    EXPECT_EQ(avMedia_GetAudioChannelLayout(nullptr), -1);
    EXPECT_EQ(avMedia_GetStreamMetaData(nullptr), nullptr);
    EXPECT_EQ(avMedia_GetFileMetaData(nullptr), nullptr);
    avMedia_PacketDestruct();
}

TEST(AvMediaExports, FontConfCheckWritesNothingWhenNotAskedTo) {
    const std::string dir = ::testing::TempDir() + "/fontconf_check";
    ::mkdir(dir.c_str(), 0700);
    // The folder exists and is named by the variable, so the missing file is due to the argument 0
    // and not to a lack of a place to write.
    setenv("FONTCONFIG_PATH", dir.c_str(), 1);
    EXPECT_EQ(avMedia_CheckFontConf(0), 0);
    EXPECT_NE(access((dir + "/fonts.conf").c_str(), F_OK), 0);
    unsetenv("FONTCONFIG_PATH");
}

} // namespace
