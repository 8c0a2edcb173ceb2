// Keywords, bare file names and the options lent to one parse.
#include "InputRegistry.h"
#include "LogCapture.h"
#include "NormalInputFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/dict.h>
}

namespace {

std::unique_ptr<MediaInputBase> parse(const std::string& text) {
    return std::unique_ptr<MediaInputBase>(parseInputDescription(text));
}

struct KeywordRow {
    const char* text;
    bool yieldsInput;
};

TEST(DescriptionKeywords, KnownKeywordsAndBareNamesYieldAnInputOthersNone) {
    // A yielded input says only that the keyword was recognised. The named files do not exist, and
    // a normal input that could not open its file is still returned.
    const KeywordRow rows[] = {
        {"normal=", true},
        {"normal=fn:/nonexistent/a.mp4", true},
        {"/nonexistent/a.mp4", true}, // bare file name
        {"", true},                   // bare, empty name
        {"Normal=fn:x", false},       // keywords are compared exactly
        {"nokind=fn:x", false},
        {"/nonexistent/a=b.mp4", false}, // text before the first '=' is no keyword
        {"=fn:x", false},
        {"normal=fn:a=b", true}, // further '=' belong to the parameters
    };
    for (const KeywordRow& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parse(row.text) != nullptr, row.yieldsInput);
    }
}

TEST(DescriptionKeywords, BareNameIsReadAsNormalWithFn) {
    mp::test::LogCapture log;
    auto bare = parse("/nonexistent/clip.mp4");
    auto* normal = dynamic_cast<NormalInputFile*>(bare.get());
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->streamCount(), 0); // nothing opened
    EXPECT_TRUE(log.contains("INPUT:normal", "Ready to open file: /nonexistent/clip.mp4"));
}

TEST(LentOptions, ProbeOptionsGoIntoACopyNeverTheCallersDictionary) {
    MediaInputRegistry& registry = MediaInputRegistry::instance();
    FnInputParams params{};
    AVDictionary* callers = nullptr;
    // This one entry has to reach the copy along with the two probe values, while the caller's own
    // count stays at 1.
    av_dict_set(&callers, "fflags", "nobuffer", 0);
    params.formatOpts = callers;
    registry.lendOptions(&params);
    auto input = parse("normal=probep:5000000:6000000");
    AVDictionary* lent = registry.lentOptions()->formatOpts;
    ASSERT_NE(lent, callers);
    EXPECT_STREQ(av_dict_get(lent, "probesize", nullptr, 0)->value, "5000000");
    EXPECT_STREQ(av_dict_get(lent, "analyzeduration", nullptr, 0)->value, "6000000");
    EXPECT_STREQ(av_dict_get(lent, "fflags", nullptr, 0)->value, "nobuffer");
    EXPECT_EQ(av_dict_count(callers), 1);
    // Clearing leaves the caller's dictionary to its owner, so the count below still reads live
    // memory and the test frees it itself.
    registry.clearLentOptions();
    EXPECT_EQ(registry.lentOptions()->formatOpts, nullptr);
    EXPECT_EQ(av_dict_count(callers), 1);
    av_dict_free(&callers);
}

TEST(LentOptions, ProbeWithOneValueIsRefused) {
    mp::test::LogCapture log;
    MediaInputRegistry& registry = MediaInputRegistry::instance();
    // Lent options stay with the thread after a parse, so leftovers of an earlier test have to go
    // before formatOpts is expected to be null.
    registry.clearLentOptions();
    auto input = parse("normal=probep:5000");
    EXPECT_TRUE(log.contains("INPUT:NORMAL", "probe param is not right"));
    EXPECT_EQ(registry.lentOptions()->formatOpts, nullptr);
}

TEST(LentOptions, BelongToTheThreadThatLentThem) {
    MediaInputRegistry& registry = MediaInputRegistry::instance();
    FnInputParams params{};
    params.startTime = 12345;
    registry.lendOptions(&params);
    // -1 is neither the lent 12345 nor the default 0, so a 0 afterwards shows that the other
    // thread did read its own options. The join has to come before the check, as the thread writes
    // this local by reference.
    int64_t seenElsewhere = -1;
    std::thread other([&] { seenElsewhere = registry.lentOptions()->startTime; });
    other.join();
    EXPECT_EQ(seenElsewhere, 0);
    EXPECT_EQ(registry.lentOptions()->startTime, 12345);
    registry.clearLentOptions();
    EXPECT_EQ(registry.lentOptions()->startTime, 0);
}

} // namespace

namespace {

// Global because the factory is a plain function pointer and cannot capture a counter.
int g_levels = 0;

// Each file open parses a further description, as nested composite inputs do.
MediaInputBase* nestAgain() {
    ++g_levels;
    delete parseInputDescription("normal=fn:x");
    return nullptr;
}

TEST(DescriptionKeywords, NestingDeeperThanTheLimitIsRefusedWithALogLine) {
    mp::test::LogCapture log;
    g_levels = 0;
    NormalInputFile::setPluginInputFactory(&nestAgain);
    // This is level 1. The 32nd level still reaches the factory, and the parse started there, the
    // 33rd, is refused before it opens a file, so the count stops at 32.
    auto input = parse("normal=fn:x");
    // The factory is static state; left in place, the next normal input to open a file would
    // recurse again.
    NormalInputFile::setPluginInputFactory(nullptr);
    EXPECT_NE(input, nullptr); // the outer levels still give their objects
    EXPECT_EQ(g_levels, 32);
    EXPECT_TRUE(log.contains("INPUT:BASE", "nested deeper than 32 levels"));
}

} // namespace
