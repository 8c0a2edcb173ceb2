// Help by topic, the version banner and the listings: their texts byte for byte where
// they are fixed, their form and order where they follow the FFmpeg build.

#include "OptionsKit.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <set>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
#include <libpostproc/postprocess.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

using fnt::clip;
using fnt::parse;

// Runs the options that print something and end the parse, and compares what they print.
// Help::run() puts back FFmpeg's default log callback, parses a single option and returns all
// output since the fixture was built, so a test with several runs releases the parse state in
// between and cuts the earlier text off by its length. Fixed texts are compared literally.
// Listings that depend on the FFmpeg build are matched line by line against a pattern, along with
// their order or a few entries that are expected in them.
class Help : public fnt::OptionLayerTest {
protected:
    // Runs the exit row with an optional argument and gives what it printed.
    std::string run(const std::string& row, const char* arg = nullptr) {
        // An earlier help leaves its printer, which would print this parse's debug lines.
        av_log_set_callback(av_log_default_callback);
        std::vector<std::string> words = {"player", "-" + row};
        if (arg)
            words.push_back(arg);
        // Ending early is not a failure: the result is 0 and no input is open, whichever option
        // was run.
        EXPECT_EQ(parse(words), 0);
        EXPECT_EQ(fnopt_InputCount(), 0);
        return out_.text();
    }
    std::vector<std::string> lines() { return out_.lines(); }
    // A fixture member is destroyed after TearDown(), which restores the default log callback. A
    // help printer still installed therefore cannot write to the stream once it is closed.
    fnt::Output out_;
};

// "-%-17s  %s" of a row with its argument name.
std::string rowLine(const std::string& left, const std::string& help) {
    std::string l = "-" + left;
    // 17 is a minimum width that does not count the dash: "report" gets 11 blanks and then the 2
    // of the separator, while a longer name is printed in full.
    if (left.size() < 17)
        l += std::string(17 - left.size(), ' ');
    return l + "  " + help + "\n";
}

const char* kGettingHelp =
    "Getting help:\n    -h      -- print basic options\n    -h long -- print more options\n    "
    "-h full -- print all options (including all format and codec specific options, very "
    "long)\n    See man ffmpeg for detailed description of the options.\n\n";

TEST_F(Help, EveryExitRowEndsTheParseWithoutInputOrFailure) {
    // The dash is added below, so the row "-help" runs as "--help".
    for (const char* row :
         {"L", "h", "?", "help", "-help", "version", "formats", "codecs", "decoders", "encoders",
          "bsfs", "protocols", "filters", "pix_fmts", "layouts", "sample_fmts"}) {
        SCOPED_TRACE(row);
        // The option stands behind a complete "-i" pair, so the input count of 0 shows that it
        // takes effect before any input is opened.
        EXPECT_EQ(parse({"player", "-i", clip(), std::string("-") + row}), 0);
        EXPECT_EQ(fnopt_InputCount(), 0);
        fnopt_ReleaseAll(0);
    }
}

TEST_F(Help, BasicHelpShowsTheUsageAndTheBasicSections) {
    const std::string text = run("h");
    const std::string head = "Hyper fast Audio and Video encoder\nusage: ffmpeg [options] "
                             "[[infile options] -i infile]... {[outfile options] outfile}...\n\n";
    // The usage and the help on help must follow each other from the first character on, with
    // nothing in between.
    EXPECT_EQ(text.substr(0, head.size() + std::strlen(kGettingHelp)), head + kGettingHelp);
    const std::vector<std::string> titles = {
        "Print help / information / capabilities:",
        "Global options (affect whole program instead of just one file:",
        "Per-file main options:",
        "Video options:",
        "Audio options:",
        "Subtitle options:"};
    size_t at = 0;
    for (const std::string& t : titles) {
        // Each search starts behind the title found before, which makes the loop check the order
        // as well. The newlines around the title keep it from matching inside a longer line.
        const size_t found = text.find("\n" + t + "\n", at);
        // Has to stop the test: the position is used for the substring below and for the next
        // search.
        ASSERT_NE(found, std::string::npos) << t;
        // Each section ends with an empty line before the next title.
        EXPECT_EQ(text.substr(found - 1, 2), "\n\n") << t;
        at = found + 1;
    }
    EXPECT_EQ(text.find("Advanced global options:"), std::string::npos);
    EXPECT_NE(text.find(rowLine("ss time_off", "set the start time offset")), std::string::npos);
    EXPECT_NE(text.find(rowLine("report", "generate a report")), std::string::npos);
    // cpuflags and re are left to the long help, where the next test looks for both.
    EXPECT_EQ(text.find("-cpuflags"), std::string::npos);
    EXPECT_EQ(text.find("-re "), std::string::npos); // expert
}

TEST_F(Help, LongHelpAddsTheAdvancedSectionsInOrder) {
    const std::string text = run("h", "long");
    size_t at = 0;
    for (const char* t : {"Print help / information / capabilities:",
                          "Global options (affect whole program instead of just one file:",
                          "Advanced global options:", "Per-file main options:",
                          "Advanced per-file options:", "Video options:", "Advanced Video options:",
                          "Audio options:", "Advanced Audio options:", "Subtitle options:"}) {
        const size_t found = text.find(std::string("\n") + t + "\n", at);
        ASSERT_NE(found, std::string::npos) << t;
        // Moves on by one character only, enough to keep the next search from finding this title
        // again.
        at = found + 1;
    }
    const size_t advancedGlobal = text.find("Advanced global options:");
    const size_t perFile = text.find("Per-file main options:");
    const size_t cpu = text.find(rowLine("cpuflags flags", "force specific cpu flags"));
    // Lying between the two titles, the row is proved to be in the advanced global section and not
    // merely somewhere in the text.
    EXPECT_GT(cpu, advancedGlobal);
    EXPECT_LT(cpu, perFile);
    // An empty argument name still gets its blank.
    EXPECT_NE(text.find(rowLine("re ", "read input at native frame rate")), std::string::npos);
    // The libraries' own options are kept for "-h full".
    EXPECT_EQ(text.find("AVCodecContext AVOptions:"), std::string::npos);
}

TEST_F(Help, FullHelpAddsTheLibraryOptions) {
    const std::string text = run("h", "full");
    // These titles are made from the class names the libraries give their option tables.
    EXPECT_NE(text.find("AVCodecContext AVOptions:"), std::string::npos);
    EXPECT_NE(text.find("AVFormatContext AVOptions:"), std::string::npos);
    EXPECT_NE(text.find("SWScaler AVOptions:"), std::string::npos);
    EXPECT_NE(text.find("SWResampler AVOptions:"), std::string::npos);
}

TEST_F(Help, AnUnknownTopicIsNamedBeforeTheBasicHelp) {
    // The topic is the next word, whatever it is; the word after it is an output name.
    EXPECT_EQ(parse({"player", "-h", "-i", clip()}), 0);
    EXPECT_EQ(fnopt_InputCount(), 0);
    const std::string text = out_.text();
    // rfind(x, 0) == 0 asks whether the text starts with x, as a match may begin no later than
    // index 0. The same form is used for the other prefix checks.
    EXPECT_EQ(text.rfind("Unknown help option '-i'.\nHyper fast Audio and Video encoder\n", 0), 0u);
    EXPECT_NE(text.find(kGettingHelp), std::string::npos);
}

TEST_F(Help, VersionTopicPrintsOnlyTheVersionText) {
    EXPECT_EQ(run("?", "version"),
              "ffmpeg version info: ffmpeg compiled under VC. Internal version 0.3\n");
}

TEST_F(Help, CodecTopics) {
    std::string text = run("help", "decoder=h264");
    // Only the start is fixed; the list of options behind it follows the FFmpeg build.
    EXPECT_EQ(text.rfind("Decoder h264 [H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10]:\n"
                         "    Threading capabilities: frame and slice\n",
                         0),
              0u);
    fnopt_ReleaseAll(0);
    // The output keeps growing over the runs, so the part printed before is cut off by its length.
    EXPECT_EQ(run("h", "decoder").substr(text.size()), "No codec name specified.\n");
    // Has to be refreshed before each further run, or the next cut would leave some of this run's
    // text in front.
    text = out_.text();
    fnopt_ReleaseAll(0);
    EXPECT_EQ(run("h", "encoder=nosuch").substr(text.size()),
              "Codec 'nosuch' is not recognized by FFmpeg.\n");
    text = out_.text();
    fnopt_ReleaseAll(0);
    // A codec FFmpeg only decodes.
    EXPECT_EQ(run("h", "encoder=vp6").substr(text.size()),
              "Codec 'vp6' is known to FFmpeg, but no encoders for it are available. FFmpeg "
              "might need to be recompiled with additional external libraries.\n");
    text = out_.text();
    fnopt_ReleaseAll(0);
    const std::string pcm = run("h", "encoder=pcm_s16le").substr(text.size());
    // The encoder accepts one sample format, so the list holds just s16.
    EXPECT_EQ(pcm.rfind("Encoder pcm_s16le [PCM signed 16-bit little-endian]:\n"
                        "    Supported sample formats: s16\n",
                        0),
              0u)
        << pcm;
}

TEST_F(Help, FormatTopics) {
    std::string text = run("h", "demuxer=matroska");
    // Stops before the extensions themselves, whose list depends on the build.
    EXPECT_EQ(text.rfind("Demuxer matroska,webm [Matroska / WebM]:\n    Common extensions: ", 0),
              0u);
    fnopt_ReleaseAll(0);
    const std::string muxer = run("h", "muxer=wav").substr(text.size());
    EXPECT_EQ(muxer.rfind("Muxer wav [WAV / WAVE (Waveform Audio)]:\n    Common extensions: wav.\n"
                          "    Mime type: audio/x-wav.\n    Default audio codec: pcm_s16le.\n",
                          0),
              0u)
        << muxer;
    text = out_.text();
    fnopt_ReleaseAll(0);
    EXPECT_EQ(run("h", "muxer=nosuch").substr(text.size()), "Unknown format 'nosuch'.\n");
}

TEST_F(Help, TheHelpPrinterStaysUntilABridgeReplacesIt) {
    run("h", "version");
    // Remembers the length, so the message logged after the parse can be looked at alone.
    const size_t before = out_.text().size();
    // A debug message lies above FFmpeg's usual info level. That it is printed shows that the help
    // printer does not filter by level.
    av_log(nullptr, AV_LOG_DEBUG, "later %d\n", 5);
    EXPECT_EQ(out_.text().substr(before), "later 5\n");
}

TEST_F(Help, VersionPrintsElevenLinesWithTheRealLibraryVersions) {
    run("version");
    const std::vector<std::string> l = lines();
    // Three fixed lines and one for each of the eight libraries: 3 + 8 = 11.
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[0], "ffmpeg version 1.1");
    EXPECT_EQ(l[1], "built on May 22 2015 16:48:52 with gcc 4.7.0 (GCC)");
    EXPECT_EQ(l[2].rfind("configuration: --enable-shared --enable-gpl --enable-nonfree", 0), 0u);
    const std::pair<const char*, unsigned> libs[] = {
        {"avutil", avutil_version()},         {"avcodec", avcodec_version()},
        {"avformat", avformat_version()},     {"avdevice", avdevice_version()},
        {"avfilter", avfilter_version()},     {"swscale", swscale_version()},
        {"swresample", swresample_version()}, {"postproc", postproc_version()}};
    for (size_t i = 0; i < 8; ++i) {
        char want[128];
        const unsigned v = libs[i].second;
        // The name is padded to 11 characters and followed by a blank, so "avutil" is followed by
        // 5 + 1 = 6 blanks.
        std::snprintf(want, sizeof want, "lib%-11s ", libs[i].first);
        EXPECT_EQ(l[3 + i].rfind(want, 0), 0u) << l[3 + i];
        // The end of the line carries the version of the library in use, asked for at run time.
        // Major takes two places, minor and micro three each: 1, 2 and 3 would give " /  1.  2.
        // 3".
        std::snprintf(want, sizeof want, " / %2d.%3d.%3d", AV_VERSION_MAJOR(v), AV_VERSION_MINOR(v),
                      AV_VERSION_MICRO(v));
        EXPECT_EQ(l[3 + i].substr(l[3 + i].size() - std::strlen(want)), want) << l[3 + i];
    }
}

TEST_F(Help, LicenseText) {
    EXPECT_EQ(run("L"), "This version of ffmpeg has nonfree parts compiled in.\nTherefore it is "
                        "not legally redistributable.\n");
}

TEST_F(Help, FormatsAreListedOnceInByteOrder) {
    run("formats");
    const std::vector<std::string> l = lines();
    // Makes sure the four heading lines exist before they are indexed, and that at least one
    // format follows.
    ASSERT_GT(l.size(), 4u);
    EXPECT_EQ(l[0] + "\n" + l[1] + "\n" + l[2] + "\n" + l[3] + "\n",
              "File formats:\n D. = Demuxing supported\n .E = Muxing supported\n --\n");
    // The description is optional in the pattern, so an entry may consist of flags and a name
    // alone.
    const std::regex form(R"( [D ][E ] (\S+) *( .*)?)");
    std::string last;
    bool sawWav = false;
    for (size_t i = 4; i < l.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l[i], m, form)) << l[i];
        // A strict comparison catches duplicates as well as wrong order, since an equal name is
        // not less. Bytes are compared, so capitals come before small letters.
        EXPECT_LT(last, m[1].str());
        last = m[1];
        if (m[1] == "wav") {
            // wav can be both read and written, and the two directions have to be merged into a
            // single entry.
            EXPECT_EQ(l[i].substr(0, 4), " DE ");
            sawWav = true;
        }
    }
    EXPECT_TRUE(sawWav);
}

TEST_F(Help, CodecsAreSortedByTypeThenName) {
    run("codecs");
    const std::vector<std::string> l = lines();
    const std::string header =
        "Codecs:\n D..... = Decoding supported\n .E.... = Encoding supported\n ..V... = Video "
        "codec\n ..A... = Audio codec\n ..S... = Subtitle codec\n ...I.. = Intra frame-only "
        "codec\n ....L. = Lossy compression\n .....S = Lossless compression\n -------\n";
    std::string head;
    // The heading has ten lines; the second condition keeps a shorter output from being read past
    // its end.
    for (size_t i = 0; i < 10 && i < l.size(); ++i)
        head += l[i] + "\n";
    EXPECT_EQ(head, header);
    const std::regex form(R"( [D.][E.]([VADST?])[I.][L.][S.] (\S+) +.*)");
    // The position of a letter is its sort rank: V is 0, A 1, D 2, S 3 and T 4. A "?" is not found
    // and yields npos, the largest value, so it ranks last.
    const std::string order = "VADST";
    std::pair<size_t, std::string> last{0, ""};
    bool sawH264 = false;
    for (size_t i = 10; i < l.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l[i], m, form)) << l[i];
        const std::pair<size_t, std::string> key{order.find(m[1].str()[0]), m[2]};
        // The type decides first and the name within one type. An equal pair fails, so a codec
        // listed twice is noticed.
        EXPECT_TRUE(last.first < key.first || (last.first == key.first && last.second < key.second))
            << l[i];
        last = key;
        if (m[2] == "h264") {
            // Index 1 is the decoding flag and index 3 the type letter, counted behind the leading
            // blank.
            EXPECT_EQ(l[i].substr(1, 1), "D");
            EXPECT_EQ(l[i].substr(3, 1), "V");
            sawH264 = true;
        }
    }
    EXPECT_TRUE(sawH264);
}

TEST_F(Help, DecodersNameTheirCodecWhenTheNamesDiffer) {
    run("decoders");
    const std::vector<std::string> l = lines();
    ASSERT_GT(l.size(), 10u);
    EXPECT_EQ(l[0], "Decoders:");
    // The rule closes the legend, so entries start at index 10.
    EXPECT_EQ(l[9], " ------");
    const std::regex form(R"( [VADST?][F.][S.][X.][B.][D.] (\S+) +.*)");
    for (size_t i = 10; i < l.size(); ++i)
        EXPECT_TRUE(std::regex_match(l[i], form)) << l[i];
    // Every decoder of the build is listed once.
    std::set<std::string> names;
    // One blank, six flags and another blank put the name at index 8; it runs up to the next
    // blank.
    for (size_t i = 10; i < l.size(); ++i)
        names.insert(l[i].substr(8, l[i].find(' ', 8) - 8));
    // Holds the position of the iteration between calls and has to start as null.
    void* it = nullptr;
    size_t decoders = 0;
    while (const AVCodec* c = av_codec_iterate(&it))
        if (av_codec_is_decoder(c)) {
            ++decoders;
            EXPECT_TRUE(names.count(c->name)) << c->name;
        }
    // The set hides repeated names, but with each decoder found above, equal counts leave no room
    // for a repeated or extra line.
    EXPECT_EQ(l.size() - 10, decoders);
    fnopt_ReleaseAll(0);
    const size_t before = out_.text().size();
    run("encoders");
    EXPECT_EQ(out_.text().substr(before, 10), "Encoders:\n");
}

TEST_F(Help, BitstreamFiltersAndProtocols) {
    const std::string bsfs = run("bsfs");
    EXPECT_EQ(bsfs.rfind("Bitstream filters:\n", 0), 0u);
    // The newline on both sides makes the name match as a complete line and not as part of another
    // filter's name.
    EXPECT_NE(bsfs.find("\nh264_mp4toannexb\n"), std::string::npos);
    EXPECT_EQ(bsfs.substr(bsfs.size() - 2), "\n\n");
    fnopt_ReleaseAll(0);
    const std::string protocols = run("protocols").substr(bsfs.size());
    EXPECT_EQ(protocols.rfind("Supported file protocols:\nInput:\n", 0), 0u);
    const size_t output = protocols.find("\nOutput:\n");
    ASSERT_NE(output, std::string::npos);
    EXPECT_NE(protocols.find("\nfile\n"), std::string::npos);
    // Searching from the Output heading on proves that file is listed there too, as the search
    // before it is satisfied by the Input part.
    EXPECT_NE(protocols.find("\nfile\n", output), std::string::npos);
}

TEST_F(Help, FiltersShowTheirPads) {
    run("filters");
    const std::vector<std::string> l = lines();
    ASSERT_GT(l.size(), 1u);
    EXPECT_EQ(l[0], "Filters:");
    // One letter stands for each pad, with inputs before the arrow and outputs behind it; "|"
    // marks a side without pads.
    const std::regex form(R"((\S+) +([VADST?|]+->[VADST?|]+) +.*)");
    std::map<std::string, std::string> pads;
    for (size_t i = 1; i < l.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l[i], m, form)) << l[i];
        pads[m[1]] = m[2];
    }
    EXPECT_EQ(pads["scale"], "V->V");
    EXPECT_EQ(pads["anullsrc"], "|->A");
    EXPECT_EQ(pads["nullsink"], "V->|");
    // overlay takes two video inputs and gives one output, whereas a source like anullsrc has
    // nothing before the arrow and a sink like nullsink nothing behind it.
    EXPECT_EQ(pads["overlay"], "VV->V");
}

TEST_F(Help, PixelFormats) {
    const std::string text = run("pix_fmts");
    EXPECT_EQ(text.rfind("Pixel formats:\nI.... = Supported Input  format for conversion\n.O... = "
                         "Supported Output format for conversion\n..H.. = Hardware accelerated "
                         "format\n...P. = Paletted format\n....B = Bitstream format\nFLAGS NAME   "
                         "         NB_COMPONENTS BITS_PER_PIXEL\n-----\n",
                         0),
              0u);
    // The 12 bits are an average: 8 for luma, and 8 / 4 = 2 for each of the two chroma planes,
    // which have one sample for four pixels.
    EXPECT_NE(text.find("\nIO... yuv420p                3            12\n"), std::string::npos);
    // pal8 has no O flag: a palette format can be converted from but not to.
    EXPECT_NE(text.find("\nI..P. pal8                   1             8\n"), std::string::npos);
}

TEST_F(Help, ChannelNamesAndStandardLayouts) {
    const std::string text = run("layouts");
    EXPECT_EQ(
        text.rfind("Individual channels:\nNAME        DESCRIPTION\nFL          front left\n", 0),
        0u);
    EXPECT_NE(text.find("\n\nStandard channel layouts:\nNAME        DECOMPOSITION\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nstereo      FL+FR\n"), std::string::npos);
    // Five channels and the low frequency one make six names, here with the side pair SL and SR.
    EXPECT_NE(text.find("\n5.1(side)   FL+FR+FC+LFE+SL+SR\n"), std::string::npos);
    EXPECT_EQ(text.find("USR"), std::string::npos);
}

TEST_F(Help, SampleFormatsStartWithTheColumnHeader) {
    run("sample_fmts");
    const std::vector<std::string> l = lines();
    // AV_SAMPLE_FMT_NB is the number of formats, and the column header adds one line.
    ASSERT_EQ(l.size(), static_cast<size_t>(AV_SAMPLE_FMT_NB) + 1);
    EXPECT_EQ(l[0], "name   depth");
    // The entries follow the enum from 0 on, so u8 comes first and s16 second.
    EXPECT_EQ(l[1], "u8        8 ");
    EXPECT_EQ(l[2].substr(0, 3), "s16");
}

} // namespace
