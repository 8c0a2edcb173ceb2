// Storing values by the rows' flags, the handlers of the option table, preset files,
// attachment dumps and the options that change the process's logging and limits.

#include "OptionsKit.h"

#include "LogCapture.h"
#include "options/FnGroup.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
}

namespace {

using fnt::clip;
using fnt::parse;

// Exercises the option handlers at two depths: fnopt_ParseOne stores a single option into an
// FnFileOptions record, and parse() runs whole command lines whose effects show in globals, logs,
// recorded inputs and files. The StoreRow table feeds the first kind, one test a row. Parse state
// lasts from one parse() to the next within a test, so tests that need a fresh one call
// fnopt_ReleaseAll in between. Files go to folders from tempDir(), which creates a new one on each
// call and falls back to the base folder if that fails.
std::string tempDir() {
    const char* t = std::getenv("MP_TEST_TMP");
    std::string base = t ? t : "/tmp";
    char tmpl[4096];
    std::snprintf(tmpl, sizeof tmpl, "%s/optsXXXXXX", base.c_str());
    const char* made = mkdtemp(tmpl);
    return made ? made : base;
}

void writeFile(const std::string& path, const std::string& text) {
    // Binary mode keeps "\r\n" as written. The temporary stream closes at the end of the
    // statement, so the file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, just like an empty file; use exists() to
// tell them apart.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// One option stored into a file record as a handler would ask for it.
struct StoreRow {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    const char* option;
    // Null stands for an option with no word behind it.
    const char* arg;
    // 1 if the argument was used up, 0 if the option took none, or a negative AVERROR code.
    int result;
    // Called whatever the result was. Rows that expect an error pass a lambda that does nothing,
    // since calling an empty std::function throws.
    std::function<void(const FnFileOptions&)> check;
};

class StoresByFlags : public fnt::OptionLayerTest,
                      public ::testing::WithParamInterface<StoreRow> {};

TEST_P(StoresByFlags, WritesTheFieldTheRowNames) {
    const StoreRow& row = GetParam();
    // Declared before the record that is given its address, and so destroyed after it.
    FnArgGroup group;
    FnFileOptions o(&group);
    EXPECT_EQ(fnopt_ParseOne(row.option, &o, row.arg), row.result);
    row.check(o);
}

// Some values are converted on the way: "1:02.5" is 62.5 seconds and is stored as 62500000
// microseconds, and the k of "1k" counts 1000, not 1024. The "no" prefix of "noshortest" stores 0
// and leaves the "1" behind it unused, hence the result 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, StoresByFlags,
    ::testing::Values(
        StoreRow{"text_offset", "f", "mp4", 1,
                 [](const FnFileOptions& o) { EXPECT_STREQ(o.format, "mp4"); }},
        StoreRow{"time_offset", "ss", "1:02.5", 1,
                 [](const FnFileOptions& o) { EXPECT_EQ(o.startTime, 62500000); }},
        StoreRow{"int64_offset_with_suffix", "fs", "1k", 1,
                 [](const FnFileOptions& o) { EXPECT_EQ(o.limitFilesize, 1000u); }},
        StoreRow{"int_offset", "map_chapters", "3", 1,
                 [](const FnFileOptions& o) { EXPECT_EQ(o.chaptersInputFile, 3); }},
        StoreRow{"float_offset", "muxdelay", "0.25", 1,
                 [](const FnFileOptions& o) { EXPECT_FLOAT_EQ(o.muxMaxDelay, 0.25f); }},
        StoreRow{"boolean_offset_takes_no_value", "re", nullptr, 0,
                 [](const FnFileOptions& o) { EXPECT_EQ(o.rateEmu, 1); }},
        StoreRow{"no_prefix_clears_a_boolean", "noshortest", "1", 0,
                 [](const FnFileOptions& o) { EXPECT_EQ(o.shortest, 0); }},
        StoreRow{"text_list_keeps_the_specifier", "c:a:1", "aac", 1,
                 [](const FnFileOptions& o) {
                     // A failed ASSERT leaves the lambda, so the first element of an empty list is
                     // not read. The name ends at the first colon: "c:a:1" is the option c with
                     // the specifier "a:1".
                     ASSERT_EQ(o.codecNames.count, 1);
                     EXPECT_STREQ(o.codecNames.opts[0].specifier, "a:1");
                     EXPECT_STREQ(o.codecNames.opts[0].u.str, "aac");
                 }},
        StoreRow{"double_list", "itsscale:v", "2.5", 1,
                 [](const FnFileOptions& o) {
                     ASSERT_EQ(o.tsScales.count, 1);
                     EXPECT_DOUBLE_EQ(o.tsScales.opts[0].u.dbl, 2.5);
                 }},
        StoreRow{"int64_list", "frames:v", "100", 1,
                 [](const FnFileOptions& o) {
                     ASSERT_EQ(o.maxFrames.count, 1);
                     EXPECT_EQ(o.maxFrames.opts[0].u.i64, 100);
                 }},
        StoreRow{"int_list_without_specifier", "ac", "6", 1,
                 [](const FnFileOptions& o) {
                     ASSERT_EQ(o.audioChannels.count, 1);
                     EXPECT_STREQ(o.audioChannels.opts[0].specifier, "");
                     EXPECT_EQ(o.audioChannels.opts[0].u.i, 6);
                 }},
        StoreRow{"boolean_list", "fix_sub_duration:s", nullptr, 0,
                 [](const FnFileOptions& o) {
                     ASSERT_EQ(o.fixSubDuration.count, 1);
                     // A boolean stores 1 in a list just as it does in a plain field, and takes no
                     // argument.
                     EXPECT_EQ(o.fixSubDuration.opts[0].u.i, 1);
                 }},
        StoreRow{"alias_with_type_letter", "atag", "mp4a", 1,
                 [](const FnFileOptions& o) {
                     ASSERT_EQ(o.codecTags.count, 1);
                     // There is no colon in "atag"; the type letter inside the alias becomes the
                     // specifier.
                     EXPECT_STREQ(o.codecTags.opts[0].specifier, "a");
                 }},
        StoreRow{"qscale_with_specifier", "qscale:a", "4", 1,
                 [](const FnFileOptions& o) {
                     ASSERT_EQ(o.qscale.count, 1);
                     EXPECT_STREQ(o.qscale.opts[0].specifier, "a");
                     EXPECT_DOUBLE_EQ(o.qscale.opts[0].u.dbl, 4);
                 }},
        StoreRow{"stream_id", "streamid", "3:7", 1,
                 [](const FnFileOptions& o) {
                     // The number before the colon is the index: "3:7" puts 7 at index 3, which
                     // takes 3 + 1 = 4 entries, and the skipped ones are zero.
                     ASSERT_EQ(o.streamIdCount, 4);
                     EXPECT_EQ(o.streamIds[3], 7);
                     EXPECT_EQ(o.streamIds[0], 0);
                 }},
        StoreRow{"attachment_names", "attach", "cover.jpg", 1,
                 [](const FnFileOptions& o) {
                     ASSERT_EQ(o.attachmentCount, 1);
                     EXPECT_STREQ(o.attachments[0], "cover.jpg");
                 }},
        StoreRow{"muted_channel_map", "map_channel", "-1:0.1", 1,
                 [](const FnFileOptions& o) {
                     ASSERT_EQ(o.channelMapCount, 1);
                     // In "-1:0.1" the -1 stands where a source channel would be and mutes it; 0
                     // and 1 behind the colon are the output file and stream.
                     EXPECT_EQ(o.channelMaps[0].channel, -1);
                     EXPECT_EQ(o.channelMaps[0].outFile, 0);
                     EXPECT_EQ(o.channelMaps[0].outStream, 1);
                 }},
        StoreRow{"unknown_name", "nosuch", "1", AVERROR(EINVAL), [](const FnFileOptions&) {}},
        StoreRow{"missing_argument", "ss", nullptr, AVERROR(EINVAL), [](const FnFileOptions&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

class Storing : public fnt::OptionLayerTest {};

TEST_F(Storing, ATextGivenTwiceKeepsTheLastAndFreesTheFirst) {
    FnArgGroup group;
    FnFileOptions o(&group);
    EXPECT_EQ(fnopt_ParseOne("f", &o, "mp4"), 1);
    EXPECT_EQ(fnopt_ParseOne("f", &o, "matroska"), 1);
    // The value left behind is what the asserts see; whether the first string was freed shows in a
    // run with a leak checker.
    EXPECT_STREQ(o.format, "matroska");
}

TEST_F(Storing, TheOneShotMessagesOfParseOneHaveNoFullStop) {
    fnt::FfLog log;
    FnArgGroup group;
    FnFileOptions o(&group);
    fnopt_ParseOne("nosuch", &o, "1");
    fnopt_ParseOne("ss", &o, nullptr);
    // has() compares whole messages, so a full stop before the newline would fail these two.
    EXPECT_TRUE(log.has("Unrecognized option 'nosuch'\n", AV_LOG_ERROR));
    EXPECT_TRUE(log.has("Missing argument for option 'ss'\n", AV_LOG_ERROR));
}

TEST_F(Storing, GrowArrayZeroFillsAndRefusesHugeCounts) {
    fnt::FfLog log;
    void* array = nullptr;
    int count = 0;
    ASSERT_EQ(fnopt_GrowArray(&array, sizeof(int), &count, 5), 0);
    EXPECT_EQ(count, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<int*>(array)[i], 0);
    // Asking for fewer elements than there are succeeds and shrinks nothing.
    EXPECT_EQ(fnopt_GrowArray(&array, sizeof(int), &count, 3), 0);
    EXPECT_EQ(count, 5);
    // INT_MAX / 64 is 33554431, and that count is itself refused, so the limit is exclusive. The
    // refusal leaves array and count alone, which is why the element size may differ from the int
    // used above and av_free() still gets a valid pointer.
    EXPECT_EQ(fnopt_GrowArray(&array, 64, &count, INT_MAX / 64), AVERROR(ENOMEM));
    EXPECT_TRUE(log.has("Array too big.\n"));
    EXPECT_EQ(count, 5);
    av_free(array);
}

TEST_F(Storing, Int64RangeStopsBelowTwoToThe63) {
    double d = 0;
    // The number passes through a double. 2^63 - 1 has no exact double and rounds up to 2^63, one
    // past the largest int64, while 9223372036854774784 is 2^63 - 1024, the largest double below
    // it. The bounds of 9.3e18 lie outside int64 on both sides, so the refusal comes from the type
    // and not from them.
    EXPECT_EQ(fnopt_ParseNumber("fs", "9223372036854775807", FNOPT_INT64, -9.3e18, 9.3e18, &d),
              AVERROR(EINVAL));
    EXPECT_EQ(fnopt_ParseNumber("fs", "9223372036854774784", FNOPT_INT64, -9.3e18, 9.3e18, &d), 0);
}

class Handlers : public fnt::OptionLayerTest {};

TEST_F(Handlers, AmbiguousQscaleBitrateAndProfileWarnAndMeanVideo) {
    fnt::FfLog log;
    fnt::SeenInputs seen;
    ASSERT_EQ(parse({"player", "-qscale", "3", "-b", "1M", "-profile", "high", "-b:a", "64k", "-i",
                     clip()}),
              0);
    EXPECT_TRUE(log.has("Please use -q:a or -q:v, -qscale is ambiguous\n", AV_LOG_WARNING));
    EXPECT_TRUE(log.has("Please use -b:a or -b:v, -b is ambiguous\n", AV_LOG_WARNING));
    EXPECT_TRUE(
        log.has("Please use -profile:a or -profile:v, -profile is ambiguous\n", AV_LOG_WARNING));
    // The bare -b and -profile arrive under keys with ":v" added, while -b:a keeps its own
    // specifier. For -qscale the warning alone is checked.
    ASSERT_EQ(seen.inputs.size(), 1u);
    EXPECT_EQ(fnt::dictValue(seen.inputs[0].codecOpts, "b:v"), "1M");
    EXPECT_EQ(fnt::dictValue(seen.inputs[0].codecOpts, "b:a"), "64k");
    EXPECT_EQ(fnt::dictValue(seen.inputs[0].codecOpts, "profile:v"), "high");
}

TEST_F(Handlers, VsyncNamesWinAndANumberOnlyCountsWhileAutomatic) {
    EXPECT_EQ(parse({"player", "-vsync", "drop"}), 0);
    EXPECT_EQ(g_fnGlobals.videoSyncMethod, 255);
    // The method is kept in g_fnGlobals between parses. Without the release "drop" would still be
    // set and a later number would not count.
    fnopt_ReleaseAll(0);
    // Names match in any case. "7" is out of range but passes, because a number is looked at only
    // while no method has been chosen; "3" on its own, further down, is refused.
    EXPECT_EQ(parse({"player", "-vsync", "CFR", "-vsync", "7"}), 0);
    EXPECT_EQ(g_fnGlobals.videoSyncMethod, 1);
    fnopt_ReleaseAll(0);
    EXPECT_EQ(parse({"player", "-vsync", "2"}), 0);
    EXPECT_EQ(g_fnGlobals.videoSyncMethod, 2);
    fnopt_ReleaseAll(0);
    EXPECT_EQ(parse({"player", "-vsync", "3"}), AVERROR(EINVAL));
}

TEST_F(Handlers, RemovedOptionsFailWithTheTextOfTheirCode) {
    fnt::FfLog log;
    EXPECT_EQ(parse({"player", "-croptop", "8"}), AVERROR(EINVAL));
    EXPECT_TRUE(log.has("Failed to set value '8' for option 'croptop'\n"));
    // The prefix and the error text are logged as two messages, so each is looked up separately.
    EXPECT_TRUE(log.has("Error parsing global options: ", AV_LOG_FATAL));
    EXPECT_TRUE(log.has("Invalid argument\n", AV_LOG_FATAL));
    // This handler returns a plain -1, which equals AVERROR(EPERM), hence the text about an
    // operation not permitted.
    EXPECT_EQ(parse({"player", "-padcolor", "red"}), -1);
    EXPECT_TRUE(log.has("Operation not permitted\n", AV_LOG_FATAL));
    EXPECT_EQ(parse({"player", "-same_quant"}), AVERROR(EINVAL));
    EXPECT_TRUE(log.has("Option 'same_quant' was removed. If you are looking for an option to "
                        "preserve the quality (which is not what -same_quant was for), use -qscale "
                        "0 or an equivalent quality factor option.\n",
                        AV_LOG_ERROR));
}

TEST_F(Handlers, DeprecatedOptionsWarnAndStillApply) {
    fnt::FfLog log;
    EXPECT_EQ(parse({"player", "-deinterlace", "-timelimit", "5", "-heartbeat", "x", "-vstats"}),
              0);
    EXPECT_TRUE(log.has("-deinterlace is deprecated, use -filter:v yadif instead\n"));
    EXPECT_TRUE(log.has("-timelimit not implemented on this OS\n", AV_LOG_WARNING));
    EXPECT_EQ(g_fnGlobals.deinterlace, 1);
    // The name contains the time of day, so its length of 17 characters and its start are compared
    // instead of the full text.
    EXPECT_EQ(g_fnGlobals.statsFileName.size(), std::string("vstats_HHMMSS.log").size());
    EXPECT_EQ(g_fnGlobals.statsFileName.rfind("vstats_", 0), 0u);
    // The old names only pass their value on to the capture devices' options.
    parse({"player", "-vc", "1"});
    // For -vc and -tvstd the warnings are checked and the parse results are left open.
    parse({"player", "-tvstd", "pal"});
    EXPECT_TRUE(log.has("This option is deprecated, use -channel.\n", AV_LOG_WARNING));
    EXPECT_TRUE(log.has("This option is deprecated, use -standard.\n", AV_LOG_WARNING));
}

TEST_F(Handlers, StreamMapsPassOnlyOverInputsOpenedEarlier) {
    fnt::FfLog log;
    // The maps stand between the two inputs because they refer to file 0, which must be open by
    // then. "0:1,0:0" names a sync stream behind the comma, "-0:0" takes a mapping back, "[label]"
    // means a filter output, and "0.1.1" is file 0, stream 1, channel 1.
    EXPECT_EQ(parse({"player", "-i", clip(), "-map", "0:0", "-map", "0:1,0:0", "-map", "-0:0",
                     "-map", "[label]", "-map_channel", "0.1.1", "-i", clip()}),
              0);
    EXPECT_EQ(fnopt_InputCount(), 2);
}

TEST_F(Handlers, ProgressIsCheckedButNothingIsCreated) {
    const std::string dir = tempDir();
    const std::string target = dir + "/progress.txt";
    // The target is checked during the parse, so a bad one fails at once, but the check must not
    // leave a file behind.
    EXPECT_EQ(parse({"player", "-progress", target}), 0);
    EXPECT_TRUE(g_fnGlobals.progressValid);
    EXPECT_FALSE(exists(target));
    fnopt_ReleaseAll(0);
    EXPECT_EQ(parse({"player", "-progress", "-"}), 0);
    fnt::FfLog log;
    EXPECT_EQ(parse({"player", "-progress", "nosuchproto://x"}), AVERROR_PROTOCOL_NOT_FOUND);
    EXPECT_TRUE(log.has("Failed to open progress URL \"nosuchproto://x\": Protocol not found\n",
                        AV_LOG_ERROR));
}

TEST_F(Handlers, LogLevelTakesNamesAndWholeNumbers) {
    EXPECT_EQ(parse({"player", "-loglevel", "debug"}), 0);
    EXPECT_EQ(av_log_get_level(), AV_LOG_DEBUG);
    // A number need not be one of the named levels: 99 is taken as it stands.
    EXPECT_EQ(parse({"player", "-v", "99"}), 0);
    EXPECT_EQ(av_log_get_level(), 99);
    EXPECT_EQ(parse({"player", "-v", ""}), 0);
    EXPECT_EQ(av_log_get_level(), 0);
    // The level is 0 by now, at which FFmpeg's default callback would hide AV_LOG_FATAL; FfLog
    // records the list of names regardless.
    fnt::FfLog log;
    EXPECT_EQ(parse({"player", "-v", "loud"}), AVERROR(EINVAL));
    for (const char* name :
         {"quiet", "panic", "fatal", "error", "warning", "info", "verbose", "debug"})
        EXPECT_TRUE(log.has(std::string("\"") + name + "\"\n", AV_LOG_FATAL)) << name;
}

TEST_F(Handlers, MaxAllocLimitsLaterAllocations) {
    ASSERT_EQ(parse({"player", "-max_alloc", "100000"}), 0);
    // av_malloc() refuses a request above the limit: 200000 is more than the 100000 set by the
    // option.
    void* big = av_malloc(200000);
    EXPECT_EQ(big, nullptr);
    av_free(big);
    // Lifted before the test ends, since FFmpeg allocations made while cleaning up fall under the
    // limit too. TearDown() repeats it for a test that an ASSERT cut short.
    av_max_alloc(INT_MAX);
}

TEST_F(Handlers, CpuflagsForcesOnlyFlagsTheProcessorHas) {
    // Any forced value has to go first, or detected would hold that instead of the processor's
    // real flags.
    av_force_cpu_flags(-1);
    const int detected = av_get_cpu_flags();
    fnt::FfLog log;
    ASSERT_EQ(parse({"player", "-cpuflags", "0"}), 0);
    EXPECT_EQ(av_get_cpu_flags(), 0);
#if defined(__x86_64__)
    // Adding a flag is only interesting on a processor without it: the flag has to be dropped with
    // a warning and the parse still succeed.
    if (!(detected & AV_CPU_FLAG_AVX512)) {
        ASSERT_EQ(parse({"player", "-cpuflags", "+avx512"}), 0);
        EXPECT_FALSE(av_get_cpu_flags() & AV_CPU_FLAG_AVX512);
        EXPECT_TRUE(log.contains("dropping flags this processor does not have"));
    }
    if (detected & AV_CPU_FLAG_SSE2) {
        // Goes back to the detected set first. With 0 still forced from above, SSE2 would be
        // absent anyway and the check would prove nothing.
        av_force_cpu_flags(-1);
        ASSERT_EQ(parse({"player", "-cpuflags", "-sse2"}), 0);
        EXPECT_FALSE(av_get_cpu_flags() & AV_CPU_FLAG_SSE2);
    }
#endif
    (void)detected;
}

TEST_F(Handlers, CpuaffSetsTheMaskOfEveryThreadOfTheProcess) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    // The mask 1 selects processor 0, so that one has to be allowed, and with a single processor
    // the narrowing could not be seen.
    if (CPU_COUNT(&before) < 2 || !CPU_ISSET(0, &before))
        GTEST_SKIP() << "needs two processors including the first";
    // Rebuilds the original affinity as a number with bit i for processor i: processors 0, 1 and 3
    // give 1 + 2 + 8 = 11.
    unsigned long mask = 0;
    for (int i = 0; i < static_cast<int>(sizeof(long) * 8) && i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &before))
            mask |= 1UL << i;
    ASSERT_EQ(parse({"player", "-cpuaff", "1"}), 0);
    cpu_set_t now;
    // Process id 0 means the calling thread, so its mask is the one read back.
    sched_getaffinity(0, sizeof now, &now);
    EXPECT_EQ(CPU_COUNT(&now), 1);
    EXPECT_TRUE(CPU_ISSET(0, &now));
    // A mask naming processors the system lacks is ignored.
    ASSERT_EQ(parse({"player", "-cpuaff", "-1"}), 0);
    sched_getaffinity(0, sizeof now, &now);
    EXPECT_EQ(CPU_COUNT(&now), 1);
    // The option itself puts the saved mask back. TearDown() does not touch affinity, so later
    // tests would otherwise stay on one processor.
    ASSERT_EQ(parse({"player", "-cpuaff", std::to_string(mask)}), 0);
    sched_getaffinity(0, sizeof now, &now);
    EXPECT_TRUE(CPU_EQUAL(&now, &before));
}

TEST_F(Handlers, ReportBridgesErrorsOfFfmpegToRezorez) {
    mp::test::LogCapture rez;
    ASSERT_EQ(parse({"player", "-report"}), 0);
    EXPECT_TRUE(rez.contains("FFMPEG-CTL", "set report on"));
    // One message on each side of the bridge's limit: the error has to reach Rezorez, the info
    // message must not.
    av_log(nullptr, AV_LOG_ERROR, "disk %s\n", "full");
    av_log(nullptr, AV_LOG_INFO, "only for the console\n");
    bool bridged = false;
    for (const mp::test::LogLine& l : rez.lines()) {
        EXPECT_EQ(l.text.find("only for the console"), std::string::npos);
        // 16 is AV_LOG_ERROR. Comparing just the start of the line leaves open what the bridge
        // appends.
        if (l.tag == "FFMPEG-CTL" && l.level == 2 &&
            l.text.rfind("FFMPEG LOG LEVEL: 16, message: disk full", 0) == 0)
            bridged = true;
    }
    EXPECT_TRUE(bridged);
}

TEST_F(Handlers, LogBridgeFormatsEachThreadsLinesOnTheirOwn) {
    mp::test::LogCapture rez;
    av_log_set_callback(&fnopt_LogBridge);
    av_log_set_level(AV_LOG_QUIET); // only the bridge's own copy is wanted
    // Leaves a line without its newline. join() fixes the order, so the unfinished line is there
    // before this thread logs a whole one.
    std::thread other([] { av_log(nullptr, AV_LOG_ERROR, "half a line "); });
    other.join();
    av_log(nullptr, AV_LOG_ERROR, "whole line\n");
    int found = 0;
    for (const mp::test::LogLine& l : rez.lines())
        if (l.text.find("whole line") != std::string::npos)
            ++found;
    // The whole line has to arrive exactly once, neither lost nor repeated because of the other
    // thread's fragment.
    EXPECT_EQ(found, 1);
}

TEST_F(Handlers, LogdirStartsALogFileInTheFolder) {
    const std::string dir = tempDir();
    // There is no -report here: -logdir has to bring the log bridge into place by itself for the
    // error below to reach the file.
    ASSERT_EQ(parse({"player", "-logdir", dir}), 0);
    av_log(nullptr, AV_LOG_ERROR, "bridged error\n");
    SetLogfile(nullptr);
    const std::string text = readFile(dir + "/diruzidez.log");
    EXPECT_NE(text.find("******** start a new convertion or playback ********"), std::string::npos);
    EXPECT_NE(text.find("FFMPEG LOG LEVEL: 16, message: bridged error"), std::string::npos);
}

// Preset files, looked up by name in the data folders.
class Presets : public fnt::OptionLayerTest {
protected:
    void SetUp() override {
        fnt::OptionLayerTest::SetUp();
        // A new folder for each test, so a preset written by one cannot be found by another.
        dir_ = tempDir();
        setenv("FFMPEG_DATADIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the folder must not stay in the search
        // for later tests.
        unsetenv("FFMPEG_DATADIR");
        fnt::OptionLayerTest::TearDown();
    }
    std::string dir_;
};

TEST_F(Presets, NamedPresetSetsCodecsAndRoutesTheRest) {
    // Mixes a comment, empty lines and both kinds of line end. The "2" checked below shows that
    // the '\r' is not kept in the value. vcodec becomes a codec name with the specifier "v",
    // threads goes to the codec options and analyzeduration to the format options.
    writeFile(dir_ + "/fast.ffpreset",
              "# a comment\n\n\r\nthreads=2\r\nvcodec=h264\nanalyzeduration=1000000\n");
    fnt::SeenInputs seen;
    ASSERT_EQ(parse({"player", "-vpre", "fast", "-i", clip()}), 0);
    ASSERT_EQ(seen.inputs.size(), 1u);
    EXPECT_EQ(fnt::dictValue(seen.inputs[0].codecOpts, "threads"), "2");
    EXPECT_EQ(fnt::dictValue(seen.inputs[0].formatOpts, "analyzeduration"), "1000000");
    ASSERT_EQ(seen.inputs[0].codecNames.size(), 1u);
    EXPECT_EQ(seen.inputs[0].codecNames[0].spec, "v");
    EXPECT_EQ(seen.inputs[0].codecNames[0].str, "h264");
}

TEST_F(Presets, CodecNamedPresetIsFoundAfterThePlainName) {
    // There is no slow.ffpreset in the folder, so the lookup has to go on to the name with the
    // video codec in front.
    writeFile(dir_ + "/libx264-slow.ffpreset", "threads=3\n");
    fnt::SeenInputs seen;
    ASSERT_EQ(parse({"player", "-c:v", "libx264", "-vpre", "slow", "-i", clip()}), 0);
    ASSERT_EQ(seen.inputs.size(), 1u);
    EXPECT_EQ(fnt::dictValue(seen.inputs[0].codecOpts, "threads"), "3");
}

TEST_F(Presets, HomeFolderPresetsAreFoundToo) {
    // SetUp() has pointed the search at the temporary folder; without the variable the preset has
    // to come from the home folder.
    unsetenv("FFMPEG_DATADIR");
    const std::string home = std::getenv("HOME");
    // The result is ignored because the folder may exist already.
    mkdir((home + "/.ffmpeg").c_str(), 0700);
    writeFile(home + "/.ffmpeg/mine.ffpreset", "threads=4\n");
    EXPECT_EQ(parse({"player", "-apre", "mine", "-i", clip()}), 0);
}

TEST_F(Presets, BadLinesFailTheParse) {
    writeFile(dir_ + "/noeq.ffpreset", "threads 2\n");
    // 1508 characters before the newline, too long for the preset reader, although the key itself
    // is a known one.
    writeFile(dir_ + "/long.ffpreset", "threads=" + std::string(1500, '1') + "\n");
    writeFile(dir_ + "/unknown.ffpreset", "nosuchkey=1\n");
    fnt::FfLog log;
    EXPECT_EQ(parse({"player", "-vpre", "noeq", "-i", clip()}), AVERROR(EINVAL));
    EXPECT_TRUE(log.has(dir_ + "/noeq.ffpreset: Invalid syntax: 'threads 2'\n", AV_LOG_FATAL));
    EXPECT_EQ(parse({"player", "-vpre", "long", "-i", clip()}), AVERROR(EINVAL));
    // Unlike -vpre, -fpre is given the path of the file instead of a name to look up.
    EXPECT_EQ(parse({"player", "-fpre", dir_ + "/unknown.ffpreset", "-i", clip()}),
              AVERROR(EINVAL));
    EXPECT_TRUE(log.has(dir_ +
                            "/unknown.ffpreset: Invalid option or argument: 'nosuchkey=1', parsed "
                            "as 'nosuchkey' = '1'\n",
                        AV_LOG_FATAL));
}

// Attachment dumps: attach.mkv carries the subtitle text as its stream 1, an attachment
// whose name tag is "../evil.srt". The engine's inputs match stream specifiers by index.
class Attachments : public fnt::OptionLayerTest {
protected:
    // Prepares a folder for the dumps and reads the original subtitle text, which a dump has to
    // match byte for byte.
    void SetUp() override {
        fnt::OptionLayerTest::SetUp();
        dir_ = tempDir();
        file_ = mp::test::mediaPath("attach.mkv");
        srt_ = readFile(mp::test::mediaPath("subs.srt"));
    }
    std::string dir_, file_, srt_;
};

TEST_F(Attachments, DumpsTheMatchingStreamToTheNamedFile) {
    const std::string out = dir_ + "/dump.srt";
    ASSERT_EQ(parse({"player", "-dump_attachment:1", out, "-i", file_}), 0);
    EXPECT_EQ(readFile(out), srt_);
}

TEST_F(Attachments, AnExistingFileIsKeptWithoutOverwrite) {
    const std::string out = dir_ + "/dump.srt";
    writeFile(out, "keep");
    fnt::FfLog log;
    EXPECT_EQ(parse({"player", "-dump_attachment:1", out, "-i", file_}), AVERROR(EINVAL));
    EXPECT_TRUE(log.has("Not overwriting - exiting\n", AV_LOG_FATAL));
    // With -nostdin the question about overwriting is skipped, so the same refusal ends with a
    // different message than above.
    EXPECT_EQ(parse({"player", "-nostdin", "-dump_attachment:1", out, "-i", file_}),
              AVERROR(EINVAL));
    EXPECT_TRUE(log.has("File '" + out + "' already exists. Exiting.\n", AV_LOG_FATAL));
    // Read after both refusals and before the run with -y, which is the one allowed to replace the
    // content.
    EXPECT_EQ(readFile(out), "keep");
    EXPECT_EQ(parse({"player", "-y", "-dump_attachment:1", out, "-i", file_}), 0);
    EXPECT_EQ(readFile(out), srt_);
}

TEST_F(Attachments, ANameFromTheFileStaysInTheCurrentFolder) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // One level deeper than the temporary folder, so that a name starting with "../" would land in
    // dir_, where the last check looks for it.
    const std::string inner = dir_ + "/inner";
    mkdir(inner.c_str(), 0700);
    ASSERT_EQ(chdir(inner.c_str()), 0);
    const int ret = parse({"player", "-dump_attachment:1", "", "-i", file_});
    // The current folder belongs to the whole process. It is put back before ret is judged, so a
    // failed parse cannot leave later tests in the wrong place.
    EXPECT_EQ(chdir(cwd), 0);
    EXPECT_EQ(ret, 0);
    // Of the tag "../evil.srt" only the last part is used as the file name.
    EXPECT_EQ(readFile(inner + "/evil.srt"), srt_);
    EXPECT_FALSE(exists(dir_ + "/evil.srt"));
}

TEST_F(Attachments, OnlyLocalTargetsAreWritten) {
    fnt::FfLog log;
    // A network target is refused with the message for a file that cannot be opened. The "file:"
    // prefix below still counts as local, and the dump lands at the path behind it.
    EXPECT_EQ(parse({"player", "-dump_attachment:1", "http://127.0.0.1:9/x", "-i", file_}),
              AVERROR(EINVAL));
    EXPECT_TRUE(log.has("Could not open file http://127.0.0.1:9/x for writing.\n", AV_LOG_FATAL));
    const std::string out = dir_ + "/viafile.srt";
    EXPECT_EQ(parse({"player", "-dump_attachment:1", "file:" + out, "-i", file_}), 0);
    EXPECT_EQ(readFile(out), srt_);
}

TEST(InterruptCheck, NothingInterruptsWithoutSignals) {
    // 0 tells FFmpeg to carry on with a blocking operation. No parse state is involved, so the
    // test needs no fixture.
    EXPECT_EQ(fnopt_InterruptCheck(nullptr), 0);
}

} // namespace
