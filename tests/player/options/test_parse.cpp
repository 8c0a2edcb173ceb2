// Input strings as command lines: words, groups, what each input is opened with, hostile
// strings, the parse state's release, and a whole parse through the real engine.

#include "OptionsKit.h"

#include "MpPlayer.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <thread>

extern "C" {
#include <libavutil/error.h>
}

namespace {

using fnt::clip;
using fnt::parse;

// One splitting case. The name becomes the end of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct SplitRow {
    const char* name;
    // Held as std::string rather than a C string because one row carries a NUL in the middle: its
    // seven bytes are "a b", NUL and "c d", and a plain literal would lose the tail before the
    // splitter saw it.
    std::string text;
    std::vector<std::string> words;
};

class WordSplitting : public ::testing::TestWithParam<SplitRow> {};

// The whole vectors are compared, so the number of words, their order and any empty word count as
// much as the text does.
TEST_P(WordSplitting, GivesTheWordsOfTheString) {
    EXPECT_EQ(fnopt_SplitInputString(GetParam().text), GetParam().words);
}

// The blank rules are the ones to watch when changing the splitter. A single blank after a word is
// used up with it, so "a b " gives two words; a second one starts a new word that is still empty
// at the end, so "a b  " gives three. A quote opens a quoted word only where a word begins; its
// closing quote ends the word at once, which is why "ab" in quotes followed by c gives two words
// without a blank between them.
INSTANTIATE_TEST_SUITE_P(
    Rows, WordSplitting,
    ::testing::Values(SplitRow{"empty", "", {}}, SplitRow{"program_only", "player", {"player"}},
                      SplitRow{"blank_runs_split_once", "a   b", {"a", "b"}},
                      SplitRow{"one_trailing_blank_adds_nothing", "a b ", {"a", "b"}},
                      SplitRow{"two_trailing_blanks_add_one_empty_word", "a b  ", {"a", "b", ""}},
                      SplitRow{"blanks_only_give_one_empty_word", "   ", {""}},
                      SplitRow{"quoted_path_with_blanks",
                               "p -i \"/my media/clip one.mp4\"",
                               {"p", "-i", "/my media/clip one.mp4"}},
                      SplitRow{"quote_then_letter_gives_two_words", "\"ab\"c", {"ab", "c"}},
                      SplitRow{"quoted_words_back_to_back", "\"ab\"\"cd\" e", {"ab", "cd", "e"}},
                      SplitRow{
                          "unclosed_quote_runs_to_the_end", "p \"un closed", {"p", "un closed"}},
                      SplitRow{"quote_inside_a_word_is_ordinary", "a\"b c", {"a\"b", "c"}},
                      SplitRow{"tab_is_no_blank", "a\tb c", {"a\tb", "c"}},
                      SplitRow{"lone_quote_is_an_empty_word", "\"", {""}},
                      SplitRow{"nul_ends_the_string", std::string("a b\0c d", 7), {"a", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Command lines in the tool's own form, and what the engine is handed for each input.
struct OpenRow {
    // The check runs on the recorded inputs after their number has been asserted, so it may index
    // from 0 up to inputs - 1 without testing the size again.
    const char* name;
    std::vector<std::string> args; // after the program name; "CLIP" is the generated clip
    size_t inputs;
    std::function<void(const std::vector<fnt::SeenInput>&)> check;
};

// Takes the row's words by value, so the shared table keeps its placeholders. Only a word that is
// exactly CLIP is replaced, and clip() is called when a case runs, not when the table is built.
std::vector<std::string> withClip(std::vector<std::string> args) {
    for (std::string& a : args)
        if (a == "CLIP")
            a = clip();
    // The parser takes the first word as the program name, so the rows leave it out and it is put
    // in front here. Without it the first option would be taken for the name.
    args.insert(args.begin(), "player");
    return args;
}

// The option layer's fixture has no parameter of its own, so the row type is mixed in through
// WithParamInterface, which TEST_P needs to offer GetParam().
class OpensLikeTheTool : public fnt::OptionLayerTest,
                         public ::testing::WithParamInterface<OpenRow> {};

TEST_P(OpensLikeTheTool, HandsTheInputOptionsToTheEngine) {
    const OpenRow& row = GetParam();
    // Must exist before the parse: it is not passed to the call, yet it holds what the engine was
    // handed by the time the call returns.
    fnt::SeenInputs seen;
    EXPECT_EQ(parse(withClip(row.args)), 0);
    // Asserted rather than expected, because the row's check indexes the list and would read past
    // its end if an input were absent.
    ASSERT_EQ(seen.inputs.size(), row.inputs);
    // The layer's own list must agree with what the engine saw, so an input that was opened but
    // not listed, or listed twice, fails here.
    EXPECT_EQ(fnopt_InputCount(), static_cast<int>(row.inputs));
    for (const fnt::SeenInput& s : seen.inputs)
        EXPECT_EQ(s.description, clip());
    row.check(seen.inputs);
}

// Checks one entry of a per-stream option list by position, so the order on the command line
// matters. Entries beyond the checked one are not reported. The assertion leaves only this helper;
// the calling check goes on with its next line.
void expectSpec(const std::vector<fnt::SeenSpec>& list, size_t at, const std::string& spec,
                const std::string& str) {
    ASSERT_GT(list.size(), at);
    EXPECT_EQ(list[at].spec, spec);
    EXPECT_EQ(list[at].str, str);
}

// Options apply to the input named by the next -i. Times arrive in microseconds: "10" becomes
// 10000000, and "00:01:02.500" is 62.5 seconds and so 62500000. An option with a specifier is
// stored with the text after its first colon, and one without gets an empty specifier unless the
// option is an alias that implies one.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpensLikeTheTool,
    ::testing::
        Values(
            OpenRow{"defaults",
                    {"-i", "CLIP"},
                    1,
                    [](const auto& in) {
                        // With no options given, the start is zero and the lists checked here are
                        // empty. A forced format has its own flag, so "none given" can be told
                        // from a name.
                        EXPECT_EQ(in[0].startTime, 0);
                        EXPECT_FALSE(in[0].hasFormat);
                        EXPECT_TRUE(in[0].codecNames.empty());
                        EXPECT_TRUE(in[0].codecOpts.empty());
                        EXPECT_TRUE(in[0].formatOpts.empty());
                    }},
            OpenRow{"ss_in_seconds",
                    {"-ss", "10", "-i", "CLIP"},
                    1,
                    [](const auto& in) { EXPECT_EQ(in[0].startTime, 10000000); }},
            OpenRow{"ss_as_clock_time",
                    {"-ss", "00:01:02.500", "-i", "CLIP"},
                    1,
                    [](const auto& in) { EXPECT_EQ(in[0].startTime, 62500000); }},
            OpenRow{"t_does_not_reach_an_input",
                    {"-ss", "2", "-t", "1", "-i", "CLIP"},
                    1,
                    [](const auto& in) { EXPECT_EQ(in[0].startTime, 2000000); }},
            OpenRow{"itsoffset_negative",
                    {"-itsoffset", "-1.5", "-i", "CLIP"},
                    1,
                    [](const auto& in) { EXPECT_EQ(in[0].inputTsOffset, -1500000); }},
            OpenRow{"forced_format",
                    {"-f", "mp4", "-i", "CLIP"},
                    1,
                    [](const auto& in) { EXPECT_EQ(in[0].format, "mp4"); }},
            OpenRow{"codec_with_specifier",
                    {"-c:v", "h264", "-codec:a", "aac", "-i", "CLIP"},
                    1,
                    [](const auto& in) {
                        // -c and -codec are the same option and fill one list, in the order given:
                        // the video entry first, the audio entry second.
                        expectSpec(in[0].codecNames, 0, "v", "h264");
                        expectSpec(in[0].codecNames, 1, "a", "aac");
                    }},
            OpenRow{"vcodec_is_c_v",
                    {"-vcodec", "h264", "-i", "CLIP"},
                    1,
                    [](const auto& in) { expectSpec(in[0].codecNames, 0, "v", "h264"); }},
            OpenRow{"probing_options_go_to_the_format_collector",
                    {"-analyzeduration", "5M", "-probesize", "5000000", "-i", "CLIP"},
                    1,
                    [](const auto& in) {
                        // The value is passed on as typed: "5M" is not turned into a number here,
                        // and reading the suffix is left to whoever uses the dictionary.
                        EXPECT_EQ(fnt::dictValue(in[0].formatOpts, "analyzeduration"), "5M");
                        EXPECT_EQ(fnt::dictValue(in[0].formatOpts, "probesize"), "5000000");
                        EXPECT_TRUE(in[0].codecOpts.empty());
                    }},
            OpenRow{"codec_options_keep_their_specifier",
                    {"-threads", "2", "-flags:v", "+bitexact", "-flags:v", "+gray", "-i", "CLIP"},
                    1,
                    [](const auto& in) {
                        // The dictionary key keeps the specifier, so "threads" and "flags:v" are
                        // separate keys even though both are codec options.
                        EXPECT_EQ(fnt::dictValue(in[0].codecOpts, "threads"), "2");
                        // Flags options gather every value given.
                        EXPECT_EQ(fnt::dictValue(in[0].codecOpts, "flags:v"), "+bitexact+gray");
                    }},
            OpenRow{"rate_size_and_pixel_format",
                    {"-r", "30000/1001", "-s:v", "320x240", "-pix_fmt", "yuv420p", "-i", "CLIP"},
                    1,
                    [](const auto& in) {
                        expectSpec(in[0].frameRates, 0, "", "30000/1001");
                        expectSpec(in[0].frameSizes, 0, "v", "320x240");
                        expectSpec(in[0].frameFormats, 0, "", "yuv420p");
                    }},
            OpenRow{"audio_channels_and_rate",
                    {"-ac:a:0", "2", "-ar", "44100", "-i", "CLIP"},
                    1,
                    [](const auto& in) {
                        ASSERT_EQ(in[0].audioChannels.size(), 1u);
                        // Only the first colon parts the name from the specifier, so -ac:a:0 keeps
                        // "a:0" whole.
                        EXPECT_EQ(in[0].audioChannels[0].spec, "a:0");
                        EXPECT_EQ(in[0].audioChannels[0].i, 2);
                        ASSERT_EQ(in[0].audioSampleRates.size(), 1u);
                        EXPECT_EQ(in[0].audioSampleRates[0].i, 44100);
                    }},
            OpenRow{"timestamp_scale_tag_and_field_order",
                    {"-itsscale:v", "0.5", "-tag:v", "avc1", "-top", "1", "-i", "CLIP"},
                    1,
                    [](const auto& in) {
                        ASSERT_EQ(in[0].tsScales.size(), 1u);
                        EXPECT_EQ(in[0].tsScales[0].spec, "v");
                        EXPECT_DOUBLE_EQ(in[0].tsScales[0].dbl, 0.5);
                        expectSpec(in[0].codecTags, 0, "v", "avc1");
                        ASSERT_EQ(in[0].topFieldFirst.size(), 1u);
                        EXPECT_EQ(in[0].topFieldFirst[0].i, 1);
                    }},
            OpenRow{"frames_alias",
                    {"-vframes", "10", "-i", "CLIP"},
                    1,
                    [](const auto& in) {
                        ASSERT_EQ(in[0].maxFrames.size(), 1u);
                        // The command line gave no specifier; the "v" comes from the alias, as
                        // -vframes stands for -frames:v.
                        EXPECT_EQ(in[0].maxFrames[0].spec, "v");
                        EXPECT_EQ(in[0].maxFrames[0].i64, 10);
                    }},
            OpenRow{"native_rate",
                    {"-re", "-i", "CLIP"},
                    1,
                    [](const auto& in) { EXPECT_EQ(in[0].rateEmu, 1); }},
            OpenRow{"each_group_has_its_own_options",
                    {"-ss", "1", "-threads", "3", "-i", "CLIP", "-f", "mp4", "-i", "CLIP"},
                    2,
                    [](const auto& in) {
                        // Options do not carry over from one input to the next: the start time and
                        // thread count of the first group are absent from the second, and the
                        // second's format does not reach back.
                        EXPECT_EQ(in[0].startTime, 1000000);
                        EXPECT_FALSE(in[0].hasFormat);
                        EXPECT_EQ(fnt::dictValue(in[0].codecOpts, "threads"), "3");
                        EXPECT_EQ(in[1].startTime, 0);
                        EXPECT_EQ(in[1].format, "mp4");
                        EXPECT_TRUE(in[1].codecOpts.empty());
                    }},
            OpenRow{"trailing_options_are_dropped",
                    {"-i", "CLIP", "-ss", "3"},
                    1,
                    [](const auto& in) { EXPECT_EQ(in[0].startTime, 0); }},
            OpenRow{"output_groups_are_never_applied",
                    {"-i", "CLIP", "-c:v", "nosuch", "-ac", "notanumber", "out.mkv"},
                    1,
                    [](const auto& in) { EXPECT_TRUE(in[0].codecNames.empty()); }},
            OpenRow{"target_fills_the_record_and_both_collectors",
                    {"-target", "pal-dvd", "-i", "CLIP"},
                    1,
                    [](const auto& in) {
                        // One -target value stands for a whole set of options. "pal-dvd" is taken
                        // apart into the norm, which gives 720x576 at 25 frames a second, and the
                        // target, which gives the format, codecs and rates.
                        EXPECT_EQ(in[0].format, "dvd");
                        expectSpec(in[0].frameSizes, 0, "", "720x576");
                        expectSpec(in[0].frameRates, 0, "", "25");
                        expectSpec(in[0].frameFormats, 0, "", "yuv420p");
                        expectSpec(in[0].codecNames, 0, "v", "mpeg2video");
                        expectSpec(in[0].codecNames, 1, "a", "ac3");
                        // The group size follows the norm: 15 here for PAL, 18 in the NTSC row
                        // below.
                        EXPECT_EQ(fnt::dictValue(in[0].codecOpts, "g"), "15");
                        EXPECT_EQ(fnt::dictValue(in[0].codecOpts, "b:v"), "6000000");
                        EXPECT_EQ(fnt::dictValue(in[0].codecOpts, "b:a"), "448000");
                        // Multiplexer settings go to the format dictionary, while bit rates and
                        // group size go to the codec one. A setting put in the wrong dictionary
                        // would still parse, so both are checked.
                        EXPECT_EQ(fnt::dictValue(in[0].formatOpts, "packetsize"), "2048");
                        EXPECT_EQ(fnt::dictValue(in[0].formatOpts, "muxrate"), "10080000");
                    }},
            OpenRow{"ntsc_vcd_target",
                    {"-target", "ntsc-vcd", "-i", "CLIP"},
                    1,
                    [](const auto& in) {
                        EXPECT_EQ(in[0].format, "vcd");
                        expectSpec(in[0].frameSizes, 0, "", "352x240");
                        expectSpec(in[0].frameRates, 0, "", "30000/1001");
                        EXPECT_EQ(fnt::dictValue(in[0].codecOpts, "g"), "18");
                        ASSERT_EQ(in[0].audioChannels.size(), 1u);
                        EXPECT_EQ(in[0].audioChannels[0].i, 2);
                    }},
            OpenRow{"channel_layout_sets_the_channel_count",
                    {"-channel_layout:a", "5.1", "-i", "CLIP"},
                    1,
                    [](const auto& in) {
                        // The layout name is counted into channels: 5.1 is five plus one, so 6.
                        // The specifier of -channel_layout is handed on to the channel count
                        // entry.
                        ASSERT_EQ(in[0].audioChannels.size(), 1u);
                        EXPECT_EQ(in[0].audioChannels[0].spec, "a");
                        EXPECT_EQ(in[0].audioChannels[0].i, 6);
                    }},
            OpenRow{"timecode_and_timestamp_become_metadata",
                    {"-timecode", "01:00:00:00", "-timestamp", "2015-05-22 16:48:52", "-i", "CLIP"},
                    1,
                    [](const auto& in) {
                        // -timecode has two effects: a metadata entry with the specifier "g", and
                        // the codec option checked last.
                        expectSpec(in[0].metadata, 0, "g", "timecode=01:00:00:00");
                        // The date is rewritten with a T between day and time and a +0000 offset,
                        // and its clock digits stay as typed. The entry follows the timecode one
                        // because -timestamp came second.
                        expectSpec(in[0].metadata, 1, "", "creation_time=2015-05-22T16:48:52+0000");
                        EXPECT_EQ(fnt::dictValue(in[0].codecOpts, "gop_timecode"), "01:00:00:00");
                    }},
            OpenRow{"filter_aliases",
                    {"-vf", "scale=2:2", "-af", "volume=2", "-absf", "aac_adtstoasc", "-i", "CLIP"},
                    1,
                    [](const auto& in) {
                        // -vf and -af share one list and differ only in specifier; the bitstream
                        // filter goes to a list of its own.
                        expectSpec(in[0].filters, 0, "v", "scale=2:2");
                        expectSpec(in[0].filters, 1, "a", "volume=2");
                        expectSpec(in[0].bitstreamFilters, 0, "a", "aac_adtstoasc");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

class Grouping : public fnt::OptionLayerTest {};

TEST_F(Grouping, ProgramNameAloneOpensNothingAndFailsNothing) {
    EXPECT_EQ(parse({"player"}), 0);
    EXPECT_EQ(fnopt_InputCount(), 0);
    // A count of zero comes with a null argument array, so the count has to be looked at before
    // the array is read.
    EXPECT_EQ(fnopt_ParseArguments(0, nullptr), 0);
}

// If -nostdin took a value it would swallow "-nostats" as that value, so the second flag shows
// that each one stands alone. The clip still being opened shows that nothing after them was eaten
// either.
TEST_F(Grouping, NoPrefixBeforeABooleanClearsItWithoutTakingAValue) {
    EXPECT_EQ(parse({"player", "-nostdin", "-nostats", "-i", clip()}), 0);
    EXPECT_EQ(g_fnGlobals.stdinInteraction, 0);
    EXPECT_EQ(g_fnGlobals.printStats, 0);
    EXPECT_EQ(fnopt_InputCount(), 1);
}

TEST_F(Grouping, TrailingOptionsAreReportedOnce) {
    fnt::FfLog log;
    // Three of the four expected messages are at debug level, so the level is raised before the
    // parse starts.
    av_log_set_level(AV_LOG_DEBUG);
    EXPECT_EQ(parse({"player", "-i", clip(), "-threads", "2"}), 0);
    EXPECT_TRUE(log.has("Trailing options were found on the commandline.\n", AV_LOG_WARNING));
    EXPECT_TRUE(log.has("Splitting the commandline.\n", AV_LOG_DEBUG));
    EXPECT_TRUE(log.has("Finished splitting the commandline.\n", AV_LOG_DEBUG));
    EXPECT_TRUE(log.has("Successfully openened the file.\n", AV_LOG_DEBUG));
}

// Unknown names are found while the words are split into groups, before the first input is opened.
// That is why the count stays at zero although the clip itself is valid.
TEST_F(Grouping, UnknownOptionEndsTheParseWithTheToolsMessages) {
    fnt::FfLog log;
    EXPECT_EQ(parse({"player", "-nosuch", "1", "-i", clip()}), AVERROR_OPTION_NOT_FOUND);
    EXPECT_TRUE(log.has("Unrecognized option 'nosuch'.\n", AV_LOG_ERROR));
    // The fatal report is looked for in two pieces, the fixed text and then the text of the error
    // code.
    EXPECT_TRUE(log.has("Error splitting the argument list: ", AV_LOG_FATAL));
    EXPECT_TRUE(log.has("Option not found\n", AV_LOG_FATAL));
    EXPECT_EQ(fnopt_InputCount(), 0);
}

TEST_F(Grouping, AFailedLaterGroupLeavesTheEarlierInputsListedUntilTheRelease) {
    fnt::FfLog log;
    // The groups are opened from left to right, so the clip is already open when the engine
    // refuses the second description. The refusal does not undo the first.
    EXPECT_EQ(parse({"player", "-i", clip(), "-i", "nokind=fn:x"}), AVERROR(EINVAL));
    EXPECT_TRUE(log.has("Can not parse the input file", AV_LOG_ERROR));
    EXPECT_TRUE(log.has("Error opening input file nokind=fn:x.\n", AV_LOG_ERROR));
    EXPECT_TRUE(log.has("Error opening input files: ", AV_LOG_FATAL));
    EXPECT_EQ(fnopt_InputCount(), 1);
    // Nobody took it, so the release closes it (the leak check would see it otherwise).
    fnopt_ReleaseAll(0);
    EXPECT_EQ(fnopt_InputCount(), 0);
}

TEST_F(Grouping, StreamsOfEveryInputAreListedInOrder) {
    EXPECT_EQ(parse({"player", "-i", clip(), "-i", clip()}), 0);
    ASSERT_EQ(fnopt_InputCount(), 2);
    const FnInputEntry* second = fnopt_InputAt(1);
    ASSERT_NE(second, nullptr);
    // Streams of all inputs share one flat list, and firstStream is where a file's part begins.
    // For the second file that is the number of streams in the first.
    EXPECT_EQ(second->firstStream, fnopt_InputAt(0)->streamCount);
    // Both inputs are the same clip, so the flat list is twice as long as one file's.
    ASSERT_EQ(fnopt_InputStreamCount(), 2 * second->streamCount);
    for (int i = 0; i < fnopt_InputStreamCount(); ++i) {
        const FnInputStreamEntry* s = fnopt_InputStreamAt(i);
        // With two streams in the clip, index 3 is not below firstStream 2, so it belongs to file
        // 1, and 3 - 2 = 1 is its place within that file.
        EXPECT_EQ(s->fileIndex, i < second->firstStream ? 0 : 1);
        EXPECT_EQ(s->discard, 1);
        EXPECT_EQ(s->stream, fnopt_InputAt(s->fileIndex)
                                 ->file->streams[i - fnopt_InputAt(s->fileIndex)->firstStream]);
    }
    // Valid indexes end at the count minus one; the count itself gives null instead of a read past
    // the end.
    EXPECT_EQ(fnopt_InputAt(2), nullptr);
}

// Strings a host may be handed: each ends with the documented result and leaves nothing
// open or allocated (the suite runs under the sanitizers).
struct HostileRow {
    const char* name;
    std::vector<std::string> args;
    // Compared exactly, not just as a failure: a removed crop option gives EINVAL while a removed
    // pad option gives -1.
    int result;
    std::string message; // empty: not checked
};

// Builds the very long command lines. The repeated -ss needs an even count: each one takes the
// next as its value, giving 50000 pairs, and an odd count would leave the last without a value.
std::vector<std::string> repeated(const std::string& word, size_t n) {
    return std::vector<std::string>(n, word);
}

// A row's message is a fragment to be found in the log, so it may be shorter than the line logged.
// The rows with an empty message check only the result.
std::vector<HostileRow> hostileRows() {
    const int inval = AVERROR(EINVAL);
    // Order decides some rows. An option in the second group is applied once the first clip is
    // open, so "-map 0:0,7" there finds file 0 and fails on file 7, while "-map 0:0" ahead of the
    // first -i finds no file at all. The limits are one step past the type: 2147483648 is the
    // largest int plus one. For int64 the printed limit equals the refused value, since 2^63 - 1
    // rounds to 2^63 as a double.
    return {
        {"missing_description", {"-i"}, inval, "Missing argument for option 'i'.\n"},
        {"missing_value", {"-ss"}, inval, "Missing argument for option 'ss'.\n"},
        {"missing_value_with_specifier", {"-c:v"}, inval, "Missing argument for option 'c:v'.\n"},
        {"unknown_with_value",
         {"-nosuch", "1", "-i", "CLIP"},
         AVERROR_OPTION_NOT_FOUND,
         "Unrecognized option 'nosuch'.\n"},
        {"unknown_alone", {"-nosuch"}, AVERROR_OPTION_NOT_FOUND, "Unrecognized option 'nosuch'.\n"},
        {"no_before_a_non_boolean",
         {"-noss"},
         AVERROR_OPTION_NOT_FOUND,
         "Unrecognized option 'noss'.\n"},
        {"bytes_in_a_name", {"-\xff\xfe", "x"}, AVERROR_OPTION_NOT_FOUND, ""},
        {"bad_duration",
         {"-ss", "abc", "-i", "CLIP"},
         inval,
         "Invalid duration specification for ss: abc\n"},
        {"huge_duration", {"-ss", "99999999999999999999", "-i", "CLIP"}, inval, ""},
        {"int_above_range",
         {"-ac", "2147483648", "-i", "CLIP"},
         inval,
         "The value for ac was 2147483648 which is not within -2147483648.000000 - "
         "2147483647.000000\n"},
        {"int_not_integral",
         {"-ac", "1.5", "-i", "CLIP"},
         inval,
         "Expected int for ac but found 1.5\n"},
        {"number_with_tail",
         {"-ar", "44k1", "-i", "CLIP"},
         inval,
         "Expected number for ar but found: 44k1\n"},
        {"empty_number", {"-ar", "", "-i", "CLIP"}, inval, "Expected number for ar but found: \n"},
        {"int_nan", {"-ar", "nan", "-i", "CLIP"}, inval, ""},
        {"int64_two_to_the_63",
         {"-fs", "9223372036854775808", "-i", "CLIP"},
         inval,
         "The value for fs was 9223372036854775808 which is not within "
         "-9223372036854775808.000000 - 9223372036854775808.000000\n"},
        {"int64_not_integral",
         {"-frames", "2.5", "-i", "CLIP"},
         inval,
         "Expected int64 for frames but found 2.5\n"},
        {"double_infinite", {"-itsscale", "1e400", "-i", "CLIP"}, inval, ""},
        {"float_too_large", {"-muxdelay", "1e300", "-i", "CLIP"}, inval, ""},
        {"engine_refuses_the_keyword",
         {"-i", "nokind=fn:x"},
         inval,
         "Can not parse the input file"},
        {"second_group_refused", {"-i", "CLIP", "-i", "nokind=fn:x"}, inval, ""},
        {"bad_log_level",
         {"-loglevel", "loud"},
         inval,
         "Invalid loglevel \"loud\". Possible levels are numbers or:\n"},
        {"log_level_with_tail", {"-v", "16x"}, inval, ""},
        {"max_alloc_zero", {"-max_alloc", "0"}, inval, "Invalid max_alloc \"0\".\n"},
        {"max_alloc_negative", {"-max_alloc", "-5"}, inval, "Invalid max_alloc \"-5\".\n"},
        {"max_alloc_overflow", {"-max_alloc", "99999999999999999999999"}, inval, ""},
        {"max_alloc_tail", {"-max_alloc", "12x"}, inval, ""},
        {"cpu_flags_unknown", {"-cpuflags", "nonsense"}, inval, ""},
        {"stream_id_index_too_big",
         {"-streamid", "1024:5", "-i", "CLIP"},
         inval,
         "The value for streamid was 1024 which is not within 0.000000 - 1023.000000\n"},
        {"stream_id_without_colon",
         {"-streamid", "3", "-i", "CLIP"},
         inval,
         "Invalid value '3' for option 'streamid', required syntax is 'index:value'\n"},
        {"vsync_out_of_range", {"-vsync", "3"}, inval, ""},
        {"crop_removed",
         {"-croptop", "10"},
         inval,
         "Option 'croptop' has been removed, use the crop filter instead\n"},
        {"pad_removed",
         {"-padtop", "10"},
         -1,
         "Option 'padtop' has been removed, use the pad filter instead\n"},
        {"sameq_removed", {"-sameq"}, inval, ""},
        {"target_without_norm",
         {"-target", "dvd", "-i", "CLIP"},
         inval,
         "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n"},
        {"target_unknown", {"-target", "pal-xyz", "-i", "CLIP"}, inval, "Unknown target: xyz\n"},
        {"map_before_any_input",
         {"-map", "0:0", "-i", "CLIP"},
         inval,
         "Invalid input file index: 0.\n"},
        {"map_not_a_number", {"-map", "abc", "-i", "CLIP"}, inval, ""},
        {"map_open_label",
         {"-map", "[out", "-i", "CLIP"},
         inval,
         "Invalid output link label: [out.\n"},
        {"map_bad_sync",
         {"-i", "CLIP", "-map", "0:0,7", "-i", "CLIP"},
         inval,
         "Invalid sync file index: 7.\n"},
        {"map_matches_nothing",
         {"-i", "CLIP", "-map", "0:s", "-i", "CLIP"},
         inval,
         "Stream map '0:s' matches no streams.\n"},
        {"map_channel_syntax",
         {"-map_channel", "1.2", "-i", "CLIP"},
         inval,
         "Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]\n"},
        {"map_channel_overflow", {"-map_channel", "99999999999.0.0", "-i", "CLIP"}, inval, ""},
        {"map_channel_no_input",
         {"-map_channel", "0.0.0", "-i", "CLIP"},
         inval,
         "mapchan: invalid input file index: 0\n"},
        {"map_channel_video_stream",
         {"-i", "CLIP", "-map_channel", "0.0.0", "-i", "CLIP"},
         inval,
         "mapchan: stream #0.0 is not an audio stream.\n"},
        {"map_channel_no_such_channel",
         {"-i", "CLIP", "-map_channel", "0.1.9", "-i", "CLIP"},
         inval,
         "mapchan: invalid audio channel #0.1.9\n"},
        {"unknown_layout",
         {"-channel_layout", "nosuch", "-i", "CLIP"},
         inval,
         "Unknown channel layout: nosuch\n"},
        {"bad_date",
         {"-timestamp", "notadate", "-i", "CLIP"},
         inval,
         "Invalid date specification for timestamp: notadate\n"},
        {"preset_name_climbs_out",
         {"-vpre", "../../etc/passwd", "-i", "CLIP"},
         inval,
         "File for preset '../../etc/passwd' not found\n"},
        {"preset_name_with_separator",
         {"-apre", "a/b", "-i", "CLIP"},
         inval,
         "File for preset 'a/b' not found\n"},
        {"lossless_preset",
         {"-vpre", "libx264-lossless_fast", "-i", "CLIP"},
         inval,
         "Please use -preset <speed> -qp 0\n"},
        {"preset_file_missing", {"-fpre", "/nonexistent/x.ffpreset", "-i", "CLIP"}, inval, ""},
        {"progress_unknown_protocol",
         {"-progress", "nosuchproto://x"},
         AVERROR_PROTOCOL_NOT_FOUND,
         ""},
        {"progress_empty", {"-progress", ""}, inval, ""},
        {"log_dir_too_long", {"-logdir", std::string(1100, 'a')}, inval, ""},
        {"scaler_option_refused",
         {"-sws_flags", "nosuchflag", "-i", "CLIP"},
         inval,
         "Error parsing option 'sws_flags' with argument 'nosuchflag'.\n"},
        {"very_long_description", {"-i", std::string(100000, 'a')}, 0, ""},
        {"hundred_thousand_plain_words", repeated("x", 100000), 0, ""},
        {"hundred_thousand_booleans", repeated("-y", 100000), 0, ""},
        {"hundred_thousand_values", repeated("-ss", 100000), 0,
         "Trailing options were found on the commandline.\n"},
    };
}

class HostileStrings : public fnt::OptionLayerTest {};

TEST_F(HostileStrings, EndWithTheDocumentedResultAndLeaveNothingOpen) {
    const auto rows = hostileRows();
    // An empty table would let the loop pass without checking anything, so a minimum number of
    // rows is required.
    ASSERT_GE(rows.size(), 40u);
    for (const HostileRow& row : rows) {
        // The rows share one test, so a failure would not say which row it came from without this
        // trace.
        SCOPED_TRACE(row.name);
        {
            // A fresh log for each row, ended before the release, keeps one row's messages from
            // satisfying the next row's check.
            fnt::FfLog log;
            EXPECT_EQ(parse(withClip(row.args)), row.result);
            if (!row.message.empty()) {
                // The rows with a hundred thousand words can log a great deal, so a failure prints
                // only the first 2000 characters.
                EXPECT_TRUE(log.has(row.message)) << log.text().substr(0, 2000);
            }
        }
        // Some rows fail after an input was opened, so the release is called whatever the result
        // was, and both lists must then be empty.
        fnopt_ReleaseAll(0);
        EXPECT_EQ(fnopt_InputCount(), 0);
        EXPECT_EQ(fnopt_InputStreamCount(), 0);
        // Log level and CPU flags belong to the process and the rows can change them, so they are
        // put back by hand. For the CPU flags, -1 asks libavutil to detect them again.
        av_log_set_level(level_);
        av_force_cpu_flags(-1);
    }
}

// The entry class reports by null both a failed parse and one that succeeds without an input, as
// with the program name alone. A caller cannot tell the two from the pointer.
TEST_F(HostileStrings, ThroughTheEntryClassGiveNull) {
    MpPlayer player;
    EXPECT_EQ(player.parseFnInput(""), nullptr);
    EXPECT_EQ(player.parseFnInput("      "), nullptr);
    EXPECT_EQ(player.parseFnInput("player"), nullptr);
    EXPECT_EQ(player.parseFnInput("player -i"), nullptr);
    // Asking for help gives null even though a valid input follows it.
    EXPECT_EQ(player.parseFnInput("player -h -i " + QString::fromStdString(clip())), nullptr);
    EXPECT_EQ(player.parseFnInputEx({}), nullptr);
    EXPECT_EQ(player.parseFnInputEx({"player", "-ss"}), nullptr);
    QString many = "player";
    for (int i = 0; i < 100000; ++i)
        many += " -y";
    // The same words parse with result 0 in the table above, so null here means that no input was
    // named.
    EXPECT_EQ(player.parseFnInput(many), nullptr);
}

class ParseState : public fnt::OptionLayerTest {};

// Ownership is split after a parse: the first input belongs to the caller, who must close it,
// while the others stay with the parse state until its release.
TEST_F(ParseState, OnlyTheFirstInputIsHandedOutAndTheReleaseClosesTheOthers) {
    MpPlayer player;
    const QString c = QString::fromStdString(clip());
    avMediainputfile* first = player.parseFnInput("player -i " + c + " -i " + c);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->streamCount, 0);
    ASSERT_EQ(fnopt_InputCount(), 2);
    // Handing the first input out does not remove it from the list; it is still entry 0, and the
    // same pointer.
    EXPECT_EQ(fnopt_InputAt(0)->file, first);
    // The holder closes the first one; the release must not touch it afterwards.
    avMedia_CloseInputFile(first);
    fnopt_ReleaseLocked();
    EXPECT_EQ(fnopt_InputCount(), 0);
}

TEST_F(ParseState, ANewParseReleasesTheLastOne) {
    MpPlayer player;
    const QString c = QString::fromStdString(clip());
    avMediainputfile* a = player.parseFnInputEx({"player", "-i", c, "-i", c});
    ASSERT_NE(a, nullptr);
    // This second parse releases the state of the first, which closes the input nobody was given.
    // The one held in a was handed out, so it stays open until its holder closes it below.
    avMediainputfile* b = player.parseFnInputEx({"player", "-ss", "1", "-i", c});
    ASSERT_NE(b, nullptr);
    // Only the new input is listed; without the release the two earlier ones would make it three.
    EXPECT_EQ(fnopt_InputCount(), 1);
    avMedia_CloseInputFile(a);
    avMedia_CloseInputFile(b);
}

TEST_F(ParseState, ReleaseWithTheCloseFlagClosesEveryInput) {
    EXPECT_EQ(parse({"player", "-i", clip(), "-i", clip()}), 0);
    // Taking the first input marks it as handed out, so a release with 0 would leave it to the
    // holder. With 1 it is closed as well, and the pointer returned here must not be used or
    // closed afterwards.
    ASSERT_NE(fnopt_TakeFirstInput(), nullptr);
    fnopt_ReleaseAll(1);
    EXPECT_EQ(fnopt_InputCount(), 0);
}

TEST_F(ParseState, ReleaseResetsTheGlobalsButKeepsTheProcessSettings) {
    // No input is named, yet the global options are still applied and the parse succeeds. The
    // filter graph is counted too, without any input to feed it.
    EXPECT_EQ(parse({"player", "-y", "-vol", "100", "-vsync", "drop", "-loglevel", "99",
                     "-vstats_file", "stats.log", "-filter_complex", "nullsink"}),
              0);
    EXPECT_EQ(g_fnGlobals.overwrite, 1);
    EXPECT_EQ(g_fnGlobals.audioVolume, 100);
    // "drop" is a named method and is stored as 255; the release puts back -1.
    EXPECT_EQ(g_fnGlobals.videoSyncMethod, 255);
    EXPECT_EQ(g_fnGlobals.statsFileName, "stats.log");
    EXPECT_EQ(fnopt_FilterGraphCount(), 1);
    fnopt_ReleaseAll(0);
    EXPECT_EQ(g_fnGlobals.overwrite, 0);
    // The release restores the starting values, which are not all zero: the volume goes back to
    // 256 and the sync method to -1.
    EXPECT_EQ(g_fnGlobals.audioVolume, 256);
    EXPECT_EQ(g_fnGlobals.videoSyncMethod, -1);
    EXPECT_EQ(g_fnGlobals.statsFileName, "");
    EXPECT_EQ(fnopt_FilterGraphCount(), 0);
    // The log level is a setting of the process, so the release leaves it as the command line set
    // it.
    EXPECT_EQ(av_log_get_level(), 99);
}

// The parse state is shared by the process even though each thread has its own player. An input
// handed to one thread must survive the release that another thread's parse begins with.
TEST_F(ParseState, ParsesFromSeveralThreadsRunOneAtATime) {
    const QString c = QString::fromStdString(clip());
    std::vector<std::thread> threads;
    // Four threads add to this counter, so it has to be atomic.
    std::atomic<int> opened{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            MpPlayer player;
            for (int i = 0; i < 3; ++i) {
                avMediainputfile* f = player.parseFnInput("player -ss 1 -i " + c);
                if (f) {
                    ++opened;
                    // Each thread closes its own input, possibly while another thread is parsing,
                    // since the entry class hands out the pointer after its parse is done.
                    avMedia_CloseInputFile(f);
                }
            }
        });
    // The threads use the counter and the path by reference, so they must be joined before either
    // is read for the result or goes out of scope.
    for (std::thread& t : threads)
        t.join();
    // Four threads with three parses each make 12, so a single null from any parse shows up here.
    EXPECT_EQ(opened.load(), 12);
    fnopt_ReleaseLocked();
}

// The whole path: an input string through the entry class and the real engine, then the
// packets of the window it names.
TEST(EndToEnd, StartAndDurationGiveThePacketsOfThatWindow) {
    MpPlayer player;
    const QString input = "player -ss 2 -t 1 -i " + QString::fromStdString(clip());
    avMediainputfile* file = player.parseFnInput(input);
    ASSERT_NE(file, nullptr);
    // Stays -1 until a video stream is found. The first one wins, and a later one does not replace
    // it.
    int video = -1;
    for (int i = 0; i < file->streamCount; ++i) {
        const bool isVideo = file->streams[i]->mediaType == AVMEDIA_TYPE_VIDEO;
        if (isVideo && video < 0)
            video = i;
        // Every stream gets its flag before the engine is started: 1 for video, 0 for the rest.
        avMedia_SetDiscardFlag(file->streams[i], isVideo ? 1 : 0);
    }
    // Stops here if the clip has no video, because -1 would be used as an index on the next line.
    ASSERT_GE(video, 0);
    // The loop below counts compressed packets, so the stream is set up for copying, and this has
    // to happen before the start call.
    avMedia_SetStream4Copy(file->streams[video]);
    ASSERT_EQ(avMedia_StartInputFileEx(file, AV_APP_TYPE_INFO), 0);

    // Positions count from the start time; the window ends one second later.
    std::vector<int64_t> window;
    int total = 0;
    // Bounds the loop in case the engine keeps answering EAGAIN. The steady clock is used so that
    // a change of the system time cannot stretch or cut the limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        avMediaInputPacket pkt{};
        const int ret = avMedia_GetInputPkt(file, &pkt);
        // No packet is ready yet, which is not a failure. There is nothing to release in this
        // case, so the loop goes straight to its next try.
        if (ret == AVERROR(EAGAIN)) {
            std::this_thread::yield();
            continue;
        }
        // Any other negative value ends the reading, whether it is the end of the file or an
        // error; an early error shows up as too few packets in the counts below.
        if (ret < 0)
            break;
        if (pkt.kind == AVMI_PACKET_COMPRESSED && pkt.streamIndex == video) {
            ++total;
            // Times are in microseconds, so this keeps packets from before the one-second mark.
            // There is no lower bound here; the smallest time is checked after the loop.
            if (pkt.payload.packet->pts < 1000000)
                window.push_back(pkt.payload.packet->pts);
        }
        // Each packet received is given back, counted or not, and only after its time has been
        // read, since the payload belongs to the engine's packet.
        avMedia_ReleaseInputPkt(file, &pkt);
    }
    avMedia_CloseInputFile(file);
    fnopt_ReleaseLocked();

    // 25 frames a second over a three-second clip: the window from 2 s holds the last 25.
    ASSERT_FALSE(window.empty());
    // At 25 frames a second one frame lasts 40000 microseconds, so the first packet may lie at
    // most one frame before the start. The list was asserted to be non-empty first, because the
    // minimum of an empty one cannot be read.
    EXPECT_GE(*std::min_element(window.begin(), window.end()), -40000);
    // One packet either way is allowed for a frame that falls on the edge, so 24 to 26 pass.
    EXPECT_NEAR(static_cast<int>(window.size()), 25, 1);
    // Counts the video packets without the time limit. The clip ends one second after the start
    // point, so the total has to match the window as well.
    EXPECT_NEAR(total, 25, 1);
}

} // namespace
