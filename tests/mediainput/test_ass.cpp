// fonts.conf for libass, and text subtitles drawn into palettised bitmap rectangles.
#include "AssFontConf.h"
#include "AssRenderer.h"
#include "LogCapture.h"
#include "avMediaInput.h"
#include "test_ass_kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>

extern "C" {
#include <ass/ass.h>
#include <libavutil/mem.h>
}

using namespace mp::test;

namespace {

// Checks three layers of text subtitle drawing: the fonts.conf written for fontconfig, the
// conversion of one libass image into a palettised rectangle, and whole events fed to an
// AssRenderer or read from a clip. The font tests take their folder from a fixture that points
// FONTCONFIG_PATH at a fresh directory, and the rendering fixture builds on it, so a renderer is
// created only after that variable is set. Rendering runs in two steps: feed() hands events over,
// then render() is asked for a moment in milliseconds and swaps the rectangles of the subtitle it
// is given for bitmaps.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The argument decides whether a missing file may be created: 0 only reports, 1 writes. The result
// is 1 when the file is there afterwards and 0 when it is not, so the order of the calls matters
// here.
TEST_F(FontConfFolder, IsWrittenOnceOnRequestWithTheFolderAsItsFontCache) {
    EXPECT_EQ(avMedia_CheckFontConf(0), 0);
    EXPECT_FALSE(exists(dir + "/fonts.conf"));
    ASSERT_EQ(avMedia_CheckFontConf(1), 1);
    const std::string text = readText(dir + "/fonts.conf");
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n", 0), 0u);
    EXPECT_NE(text.find("<dir>/usr/share/fonts</dir>"), std::string::npos);
    // XDG_DATA_HOME has to be set in the environment of the test run, since a std::string cannot
    // be built from a null pointer.
    EXPECT_NE(text.find("<dir>" + std::string(std::getenv("XDG_DATA_HOME")) + "/fonts</dir>"),
              std::string::npos);
    EXPECT_NE(text.find("<cachedir>" + dir + "</cachedir>"), std::string::npos);
    EXPECT_NE(text.find("<bool>true</bool>"), std::string::npos);
    // Priming the cache went through this file: fontconfig put its cache files there, not
    // into a folder named with a trailing blank.
    bool cacheFiles = false;
    if (DIR* folder = ::opendir(dir.c_str())) {
        while (dirent* entry = ::readdir(folder))
            cacheFiles = cacheFiles || std::strstr(entry->d_name, ".cache-") != nullptr;
        ::closedir(folder);
    }
    EXPECT_TRUE(cacheFiles);
    EXPECT_FALSE(exists(dir + " "));

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next check. A file already present counts as found for both arguments and keeps its content.
    std::ofstream(dir + "/fonts.conf") << "kept";
    EXPECT_EQ(avMedia_CheckFontConf(1), 1);
    EXPECT_EQ(avMedia_CheckFontConf(0), 1);
    EXPECT_EQ(readText(dir + "/fonts.conf"), "kept");
}

// FONTCONFIG_PATH may list several folders parted by colons. Both exist here, so the choice of the
// first one is due to its position and not to the second being unusable.
TEST_F(FontConfFolder, GoesIntoTheFirstFolderOfAListedPath) {
    const std::string second = dir + "/second";
    ASSERT_EQ(::mkdir(second.c_str(), 0700), 0);
    setenv("FONTCONFIG_PATH", (dir + ":" + second).c_str(), 1);
    ASSERT_EQ(avMedia_CheckFontConf(1), 1);
    EXPECT_TRUE(exists(dir + "/fonts.conf"));
    EXPECT_FALSE(exists(second + "/fonts.conf"));
    EXPECT_NE(readText(dir + "/fonts.conf").find("<cachedir>" + dir + "</cachedir>"),
              std::string::npos);
}

TEST_F(FontConfFolder, WithoutThePathGoesIntoTheFontsFolderOfTheCurrentFolder) {
    unsetenv("FONTCONFIG_PATH");
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof(previous)), nullptr);
    // The fallback is relative to the working directory, which the whole process shares. Result
    // and text are therefore collected first, and the old directory is restored before they are
    // judged, so that a failed expectation does not leave later tests in the wrong place.
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    const int created = avMedia_CheckFontConf(1);
    const std::string text = readText(dir + "/fonts/fonts.conf");
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(created, 1);
    // The cache folder is the current folder itself, although the file lies one level below it in
    // fonts.
    EXPECT_NE(text.find("<cachedir>" + dir + "</cachedir>"), std::string::npos);
}

// A folder that does not exist is not created for the file. Merely asking still gives 0, and only
// the attempt to write gives -1.
TEST_F(FontConfFolder, ThatCannotBeWrittenGivesMinusOne) {
    setenv("FONTCONFIG_PATH", (dir + "/missing").c_str(), 1);
    EXPECT_EQ(avMedia_CheckFontConf(0), 0);
    EXPECT_EQ(avMedia_CheckFontConf(1), -1);
}

TEST(FontConfText, EscapesFolderNamesSoThatTheyCannotAddElements) {
    // The first folder name carries a closing tag and a new dir element. Unescaped, it would add
    // /etc as a second font folder, which the last expectation rules out.
    const std::string text = fontsConfText({"/a&b</dir><dir>/etc"}, "/c\"d'<e>");
    EXPECT_NE(text.find("<dir>/a&amp;b&lt;/dir&gt;&lt;dir&gt;/etc</dir>"), std::string::npos);
    EXPECT_NE(text.find("<cachedir>/c&quot;d&apos;&lt;e&gt;</cachedir>"), std::string::npos);
    EXPECT_EQ(text.find("<dir>/etc"), std::string::npos);
}

TEST(FontConfText, IndentsEveryLineAfterTheFirstBy25Blanks) {
    std::istringstream lines(fontsConfText({"/f"}, "/c"));
    std::string line;
    std::getline(lines, line);
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // An empty line or one of blanks only gives npos here and fails as well. The count after
        // the loop keeps the test from passing on a text of a single line.
        EXPECT_EQ(line.find_first_not_of(' '), 25u) << line;
    }
    EXPECT_EQ(count, 9);
}

TEST(AssImageRect, HoldsCoverageTimesOpacityAndAPaletteOfTheImageColour) {
    // Two rows of three pixels, 4 bytes apart; colour 0x11223380 is half transparent.
    const unsigned char bitmap[] = {0, 128, 255, 9, 255, 64, 1, 9};
    ASS_Image image{};
    image.w = 3;
    image.h = 2;
    image.stride = 4;
    image.bitmap = const_cast<unsigned char*>(bitmap);
    image.color = 0x11223380;
    image.dst_x = 7;
    image.dst_y = 11;
    for (bool forced : {false, true}) {
        // The forced argument may change nothing but the flags; position, size, indices and
        // palette are the same in both rounds.
        AVSubtitleRect* rect = AssRenderer::rectFromImage(image, forced);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->type, SUBTITLE_BITMAP);
        EXPECT_EQ(rect->x, 7);
        EXPECT_EQ(rect->y, 11);
        EXPECT_EQ(rect->w, 3);
        EXPECT_EQ(rect->h, 2);
        EXPECT_EQ(rect->nb_colors, 256);
        EXPECT_EQ(rect->linesize[0], 3);
        EXPECT_EQ(rect->flags, forced ? AV_SUBTITLE_FLAG_FORCED : 0);
        const std::vector<uint8_t> indices(rect->data[0], rect->data[0] + 6);
        // The low byte of a libass colour is transparency, so 0x80 leaves an opacity of 255 - 128
        // = 127. Each index is coverage * 127 / 255 rounded down: 128 gives 63, 255 gives 127, 64
        // gives 31 and 1 gives 0. The fourth byte of each row, 9, is padding and must not turn up.
        EXPECT_EQ(indices, (std::vector<uint8_t>{0, 63, 127, 127, 31, 0}));
        const uint32_t* palette = reinterpret_cast<const uint32_t*>(rect->data[1]);
        // The index serves as alpha in the top byte above the unchanged RGB value, so entry 127 is
        // 0x7f112233. The opacity is already in the indices and must not be applied again here.
        EXPECT_EQ(palette[0], 0x00112233u);
        EXPECT_EQ(palette[127], 0x7f112233u);
        EXPECT_EQ(palette[255], 0xff112233u);
        // The rectangle stands alone, outside any AVSubtitle, so its two buffers are freed by hand
        // before the structure that points to them.
        av_freep(&rect->data[0]);
        av_freep(&rect->data[1]);
        av_freep(&rect);
    }
}

// Positions and sizes in the script refer to a 384x288 grid, while the fixture draws at 320x240,
// so the font size 24 comes to about 24 * 240 / 288 = 20 pixels. Alignment 2 in the style means
// bottom centre.
const char kHeader[] =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
    "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
    "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,Arial,24,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
    "Text\n";

// A text subtitle as FFmpeg's decoders give it: events without times, one per rectangle.
struct TextSubtitle {
    AVSubtitle sub{};
    TextSubtitle(int64_t ptsUs, uint32_t durationMs,
                 std::vector<std::pair<const char*, bool>> rects) {
        // pts counts microseconds and the display time milliseconds from pts: 2000000 with 1000 is
        // shown from 2000 ms to 3000 ms.
        sub.pts = ptsUs;
        sub.end_display_time = durationMs;
        sub.num_rects = static_cast<unsigned>(rects.size());
        // Everything is allocated with FFmpeg's allocator because avsubtitle_free releases it,
        // including whatever rectangles render() has put in place of these.
        sub.rects = static_cast<AVSubtitleRect**>(av_calloc(rects.size(), sizeof(AVSubtitleRect*)));
        for (size_t i = 0; i < rects.size(); ++i) {
            sub.rects[i] = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
            sub.rects[i]->type = SUBTITLE_ASS;
            sub.rects[i]->ass = rects[i].first ? av_strdup(rects[i].first) : nullptr;
            sub.rects[i]->flags = rects[i].second ? AV_SUBTITLE_FLAG_FORCED : 0;
        }
    }
    ~TextSubtitle() { avsubtitle_free(&sub); }
};

class AssRendering : public FontConfFolder {
protected:
    void SetUp() override {
        // The base has to run first: creating a renderer may write fonts.conf, which must land in
        // the test's own folder.
        FontConfFolder::SetUp();
        renderer = AssRenderer::create(320, 240, reinterpret_cast<const uint8_t*>(kHeader),
                                       static_cast<int>(std::strlen(kHeader)), false);
        ASSERT_NE(renderer, nullptr);
    }
    std::unique_ptr<AssRenderer> renderer;
};

TEST_F(AssRendering, DrawsAFedEventOnlyDuringItsDisplayTimeAndForgetsItOnFlush) {
    {
        // The fed subtitle is freed at the end of this block, so the renderer has to live on its
        // own copy of the event. The text holds read order, layer, style, name, three margins,
        // effect and the words to draw, without times.
        TextSubtitle text(2000000, 1000, {{"0,0,Default,,0,0,0,,Hello", false}});
        renderer->feed(text.sub, false, false);
    }
    TextSubtitle before(2000000, 1000, {{"0,0,Default,,0,0,0,,Hello", false}});
    EXPECT_FALSE(renderer->render(&before.sub, 1500));
    EXPECT_EQ(before.sub.rects[0]->type, SUBTITLE_ASS) << "left as text";

    // A new subtitle is used for each call, as a successful render() rewrites the one it gets.
    // 2500 ms lies inside the span from 2000 to 3000, whereas 1500 came before it.
    TextSubtitle during(2000000, 1000, {{"0,0,Default,,0,0,0,,Hello", false}});
    ASSERT_TRUE(renderer->render(&during.sub, 2500));
    ASSERT_GT(during.sub.num_rects, 0u);
    for (unsigned i = 0; i < during.sub.num_rects; ++i) {
        const AVSubtitleRect* r = during.sub.rects[i];
        EXPECT_EQ(r->type, SUBTITLE_BITMAP);
        EXPECT_GE(r->x, 0);
        EXPECT_GE(r->y, 0);
        EXPECT_LE(r->x + r->w, 320);
        EXPECT_LE(r->y + r->h, 240);
    }
    // Bottom-centred style: the text sits in the lower half.
    EXPECT_GT(during.sub.rects[0]->y, 120);

    renderer->flush();
    TextSubtitle after(2000000, 1000, {{"0,0,Default,,0,0,0,,Hello", false}});
    EXPECT_FALSE(renderer->render(&after.sub, 2500));
}

TEST_F(FontConfFolder, LibassWarningsReachTheLogAsErrors) {
    LogCapture log;
    auto renderer = AssRenderer::create(320, 240, nullptr, 0, false);
    ASSERT_NE(renderer, nullptr);
    // Without a header the track knows no event format, and libass warns about it.
    TextSubtitle text(0, 1000, {{"0,0,Default,,0,0,0,,Hi", false}});
    // The log capture was set up before the renderer was created, so messages from creation and
    // from feeding both land in it.
    renderer->feed(text.sub, false, false);
    bool warned = false;
    for (const LogLine& line : log.lines())
        warned = warned || (line.tag == "INPUT:FFST" && line.level == 2 &&
                            line.text.find("Event format header missing") != std::string::npos);
    EXPECT_TRUE(warned);
}

// An event is drawn unless only forced ones are wanted and neither the stream nor the rectangle is
// forced. Of the four rows, just {true, false, false} ends without a picture.
struct ForcedRow {
    bool forcedOnly;
    bool streamForced;
    bool rectForced;
    bool drawn;
};

class AssForcedOnly : public AssRendering, public ::testing::WithParamInterface<ForcedRow> {};

TEST_P(AssForcedOnly, FeedsUnforcedRectanglesOnlyWhenAllowed) {
    const ForcedRow row = GetParam();
    TextSubtitle text(0, 1000, {{"0,0,Default,,0,0,0,,Hi", row.rectForced}});
    renderer->feed(text.sub, row.forcedOnly, row.streamForced);
    // This text is never fed. It only gives render() a rectangle to replace, so the result depends
    // on the event fed above.
    TextSubtitle out(0, 1000, {{"x", false}});
    EXPECT_EQ(renderer->render(&out.sub, 500), row.drawn);
}

INSTANTIATE_TEST_SUITE_P(Rows, AssForcedOnly,
                         ::testing::Values(ForcedRow{false, false, false, true},
                                           ForcedRow{true, false, false, false},
                                           ForcedRow{true, false, true, true},
                                           ForcedRow{true, true, false, true}));

// The second rectangle is valid and would be drawn at 500 ms, so an empty result shows that the
// null text ended the feeding and was not just skipped.
TEST_F(AssRendering, StopsFeedingAtTheFirstRectangleWithoutText) {
    TextSubtitle text(0, 1000, {{nullptr, false}, {"0,0,Default,,0,0,0,,Hi", false}});
    renderer->feed(text.sub, false, false);
    TextSubtitle out(0, 1000, {{"x", false}});
    EXPECT_FALSE(renderer->render(&out.sub, 500));
}

TEST_F(AssRendering, SurvivesMalformedEventsAndOverrideTags) {
    const char* hostile[] = {
        "",
        ",,,,,,,,",
        "0",
        "0,0,NoSuchStyle,,0,0,0,,{\\fs99999}x",
        "0,0,Default,,0,0,0,,{\\p1}m 0 0 l 100000 100000{\\p0}",
        "0,0,Default,,-999999,-999999,-999999,,{\\pos(-2147483648,2147483647)}x",
        "0,0,Default,,0,0,0,,{\\fscx0\\fscy0\\blur100}x"};
    for (const char* event : hostile) {
        TextSubtitle text(0, 1000, {{event, false}});
        renderer->feed(text.sub, false, false);
    }
    TextSubtitle out(0, 1000, {{"x", false}});
    // The result is left open, since either answer is fine for such events. If nothing is drawn
    // the rectangle stays text with zero size, hence the check of the type below.
    renderer->render(&out.sub, 500);
    for (unsigned i = 0; i < out.sub.num_rects; ++i) {
        const AVSubtitleRect* r = out.sub.rects[i];
        if (r->type == SUBTITLE_BITMAP) {
            EXPECT_GT(r->w, 0);
            EXPECT_GT(r->h, 0);
        }
    }
}

TEST_F(FontConfFolder, RenderedSrtSubtitlesOfAFileComeOutAsBitmapsOnItsPicture) {
    OpenedInput in;
    in.conf.setRenderSubtitles({3});
    ASSERT_TRUE(
        in.open(mediaPath("two_audio_srt.mkv"), AV_APP_TYPE_PLAYBACK, {AVMEDIA_TYPE_SUBTITLE}));
    // The stream number is the one given to setRenderSubtitles. The renderer exists once the input
    // is open, before start(), and so does fonts.conf.
    auto* subs = static_cast<FfMediaStream*>(in.input->streamAt(3));
    ASSERT_NE(subs->textRenderer(), nullptr);
    EXPECT_TRUE(exists(dir + "/fonts.conf"));
    ASSERT_TRUE(in.input->start());
    const auto outs = readSubtitles(in.input.get(), 320, 240);
    ASSERT_EQ(outs.size(), 2u);
    for (const SubtitleOut& o : outs) {
        ASSERT_FALSE(o.types.empty());
        for (int type : o.types)
            EXPECT_EQ(type, SUBTITLE_BITMAP);
        EXPECT_TRUE(o.inside);
        // At least one index above 0 is needed, as a bitmap of zeros would have the right type and
        // place yet show nothing.
        EXPECT_TRUE(o.inked);
    }
}

TEST_F(FontConfFolder, SubtitlesNotAskedToBeRenderedStayText) {
    OpenedInput in;
    ASSERT_TRUE(
        in.open(mediaPath("two_audio_srt.mkv"), AV_APP_TYPE_PLAYBACK, {AVMEDIA_TYPE_SUBTITLE}));
    auto* subs = static_cast<FfMediaStream*>(in.input->streamAt(3));
    // Without the request no renderer is made, and so no fonts.conf is written either. Each
    // subtitle keeps exactly one text rectangle.
    EXPECT_EQ(subs->textRenderer(), nullptr);
    EXPECT_FALSE(exists(dir + "/fonts.conf"));
    ASSERT_TRUE(in.input->start());
    const auto outs = readSubtitles(in.input.get(), 320, 240);
    ASSERT_EQ(outs.size(), 2u);
    for (const SubtitleOut& o : outs)
        EXPECT_EQ(o.types, std::vector<int>{SUBTITLE_ASS});
}

} // namespace
