// The watermark description and the editor's filter texts, byte for byte.
#include "video/VideoEditText.h"

#include "EditConf.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

using namespace mpvideo;

// Compares the watermark description and the filter texts with exact strings, from tables of
// hand-made marks. The helper zeroes the whole struct first, so a field it does not set is 0, and
// it copies at most one byte less than the path field holds, which keeps the terminating zero.
// Tests pass these marks to the text builders directly, with no render or media file. The locale
// test alone changes process-wide state.
AVWaterMark mark(const char* path, int x, int y, int w, int h, int transparency) {
    AVWaterMark m;
    std::memset(&m, 0, sizeof(m));
    std::strncpy(m.path, path, sizeof(m.path) - 1);
    m.x = x;
    m.y = y;
    m.width = w;
    m.height = h;
    m.transparency = transparency;
    return m;
}

struct DescriptionRow {
    const char* name;
    AVWaterMark mark;
    const char* description;
};

// The comma separates the options of a description, so one inside the path needs a backslash
// before it. A size of 64 by 32 appears twice in the crop option, while the position 10,20 leaves
// no trace here: it belongs to the overlay filter.
TEST(WatermarkDescription, NamesTheFileBehindEscapedCommasWithACropOnlyForASize) {
    const DescriptionRow rows[] = {
        {"plain path, no size", mark("/m/logo.png", 0, 0, 0, 0, 0),
         "normal=raw:ffmpeg,fn:file:/m/logo.png"},
        {"one comma in the path", mark("/m/a,b.png", 10, 20, 0, 0, 0),
         "normal=raw:ffmpeg,fn:file:/m/a\\,b.png"},
        {"a size crops to it", mark("/m/logo.png", 0, 0, 64, 32, 0),
         "normal=raw:ffmpeg,crop:0:0:0:0:64:32:64:32:0,fn:file:/m/logo.png"},
    };
    for (const DescriptionRow& r : rows)
        EXPECT_EQ(watermarkDescription(r.mark), r.description) << r.name;
}

TEST(WatermarkDescription, APathOfManyCommasIsBuiltWhole) {
    std::string path(255, ',');
    const AVWaterMark m = mark(path.c_str(), 0, 0, 0, 0, 0);
    const std::string d = watermarkDescription(m);
    // Each of the 255 commas becomes two characters, so 510 follow the 26 of the prefix, 536 in
    // all. A fixed buffer sized for the unescaped path would cut this short.
    EXPECT_EQ(d.size(), std::string("normal=raw:ffmpeg,fn:file:").size() + 2 * 255);
}

struct FilterRow {
    const char* name;
    AVWaterMark mark;
    bool withMark;
    const char* filter;
};

// Transparency 50 divides alpha by 2.0. At 100 the divisor is 100.0, so an alpha of 255 drops to
// about 2, and 250 yields the same text. The space at the end of each text is compared too.
TEST(EditorFilterText, OverlaysTheWatermarkWhenThereIsOneAndEndsInPlanarYuv420) {
    const FilterRow rows[] = {
        {"no watermark", mark("", 0, 0, 0, 0, 0), false, "[i0] format=yuv420p "},
        {"opaque watermark at 10,20", mark("/a,b.png", 10, 20, 0, 0, 0), true,
         "[i0] [i1] overlay=10:20 , format=yuv420p "},
        {"transparency 50", mark("/a.png", 5, 6, 0, 0, 50), true,
         "[i1] format=rgba,lutrgb=a=val/2.0 [over_o]; [i0] [over_o] overlay=5:6 , "
         "format=yuv420p "},
        {"transparency 100", mark("/a.png", 0, 0, 0, 0, 100), true,
         "[i1] format=rgba,lutrgb=a=val/100.0 [over_o]; [i0] [over_o] overlay=0:0 , "
         "format=yuv420p "},
        {"transparency above 100 is clamped", mark("/a.png", 0, 0, 0, 0, 250), true,
         "[i1] format=rgba,lutrgb=a=val/100.0 [over_o]; [i0] [over_o] overlay=0:0 , "
         "format=yuv420p "},
        {"negative transparency is opaque", mark("/a.png", 1, 2, 0, 0, -30), true,
         "[i0] [i1] overlay=1:2 , format=yuv420p "},
    };
    for (const FilterRow& r : rows)
        EXPECT_EQ(editorFilterText(r.withMark ? &r.mark : nullptr), r.filter) << r.name;
}

TEST(EditorFilterText, KeepsADecimalPointUnderADecimalCommaLocale) {
    const char* was = std::setlocale(LC_ALL, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied before
    // the locale changes.
    const std::string saved = was ? was : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    const AVWaterMark m = mark("/a.png", 0, 0, 0, 0, 50);
    const std::string text = watermarkOverlayText(m);
    // Restored before the check, so later tests run under the old locale whatever the result.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_NE(text.find("val/2.0 "), std::string::npos) << text;
}

} // namespace
