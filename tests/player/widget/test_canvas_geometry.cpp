/*
 * Checks the canvas arithmetic that can run without a GL context: splitting an axis into textures,
 * scaling a picture by its pixel aspect, fitting it into a widget and picking the upload format.
 * Each has a table of named cases run through a parameterised suite. The case name becomes part of
 * the test name, so it must be unique within its table and hold only letters, digits and
 * underscores. A separate sweep over many widths checks that neighbouring spans join up. The GL
 * headers supply constants; no GL function is called.
 */
#include "video/TPixelFormat.h"
#include "widget/TCanvasGeometry.h"
#include "widget/TTextureFormat.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

namespace {

// One expected tile along one axis. The source and destination fields count picture pixels, while
// texStart and texEnd are fractions of textureSize, so a texel position of 1 in a 512 texture is
// written 1 / 512.
struct SpanRow {
    int sourceStart, textureSize, used, destStart, destEnd;
    double texStart, texEnd;
};

// Here n is the length of the axis in pixels and maxSize the largest texture allowed along it.
struct LayoutCase {
    const char* name;
    int n;
    int maxSize;
    std::vector<SpanRow> spans;
};

class LayoutTiles : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTiles, SplitsAnAxisIntoOverlappingPowerOfTwoSpans) {
    const LayoutCase& c = GetParam();
    const std::vector<TTileSpan> spans = layoutTiles(c.n, c.maxSize);
    // The loop indexes both vectors with the same i, so a differing count has to stop the test
    // here.
    ASSERT_EQ(spans.size(), c.spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spans[i].sourceStart, c.spans[i].sourceStart);
        EXPECT_EQ(spans[i].textureSize, c.spans[i].textureSize);
        EXPECT_EQ(spans[i].used, c.spans[i].used);
        EXPECT_EQ(spans[i].destStart, c.spans[i].destStart);
        EXPECT_EQ(spans[i].destEnd, c.spans[i].destEnd);
        EXPECT_DOUBLE_EQ(spans[i].texStart, c.spans[i].texStart);
        EXPECT_DOUBLE_EQ(spans[i].texEnd, c.spans[i].texEnd);
    }
}

// Where an axis needs several textures, neighbours share two pixels. For 1500 at 1024 the first
// holds pixels 0 to 1023 but draws only up to 1023 exclusive. The second starts at source 1022 and
// draws from 1023, hence texStart 1 / 512; it uses 1500 - 1022 = 478 pixels, for which 512 is the
// next power of two. Both sides of the joint thus have a real neighbour pixel for filtering. An
// empty axis still yields one span, with texture size 1 and nothing used.
INSTANTIATE_TEST_SUITE_P(
    Axes, LayoutTiles,
    ::testing::Values(
        LayoutCase{
            "one_texture_covers_1000", 1000, 1024, {{0, 1024, 1000, 0, 1000, 0, 1000 / 1024.}}},
        LayoutCase{"two_spans_for_1500_meet_without_gap",
                   1500,
                   1024,
                   {{0, 1024, 1024, 0, 1023, 0, 1023 / 1024.},
                    {1022, 512, 478, 1023, 1500, 1 / 512., 478 / 512.}}},
        LayoutCase{"zero_gives_one_empty_span", 0, 1024, {{0, 1, 0, 0, 0, 0, 0}}},
        LayoutCase{"one_pixel", 1, 1024, {{0, 1, 1, 0, 1, 0, 1}}},
        LayoutCase{"exact_power_of_two", 64, 1024, {{0, 64, 64, 0, 64, 0, 1}}},
        LayoutCase{"exactly_the_maximum", 1024, 1024, {{0, 1024, 1024, 0, 1024, 0, 1}}},
        LayoutCase{"forty_thousand_at_16384",
                   40000,
                   16384,
                   {{0, 16384, 16384, 0, 16383, 0, 16383 / 16384.},
                    {16382, 16384, 16384, 16383, 32765, 1 / 16384., 16383 / 16384.},
                    {32764, 8192, 7236, 32765, 40000, 1 / 8192., 7236 / 8192.}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(LayoutTilesCover, EveryWidthIsCoveredOnceFromZeroToItsEnd) {
    // The odd step of 7 makes the widths end at varied offsets within a tile, and starting at 0
    // includes the empty axis.
    for (int maxSize : {64, 1024})
        for (int n = 0; n < 3000; n += 7) {
            const std::vector<TTileSpan> spans = layoutTiles(n, maxSize);
            // Calling front() or back() on an empty vector is undefined, so this must hold before
            // the next lines.
            ASSERT_FALSE(spans.empty());
            EXPECT_EQ(spans.front().destStart, 0);
            EXPECT_EQ(spans.back().destEnd, n) << n;
            // The last span must read up to the final source pixel and no further. With equal
            // neighbouring destination edges, checked below, this rules out gaps, double drawing
            // and a lost tail.
            EXPECT_EQ(spans.back().sourceStart + spans.back().used, n) << n;
            for (size_t i = 1; i < spans.size(); ++i)
                EXPECT_EQ(spans[i].destStart, spans[i - 1].destEnd) << n;
            for (const TTileSpan& s : spans)
                EXPECT_LE(s.textureSize, maxSize);
        }
}

// The pixel aspect is num / den, and has is the expected return value: whether there is a display
// size at all.
struct DisplayCase {
    const char* name;
    int width, height, num, den;
    bool has;
    int displayWidth, displayHeight;
};

class DisplaySize : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplaySize, ScalesTheWidthByThePixelAspectAndRounds) {
    const DisplayCase& c = GetParam();
    int w = -1;
    int h = -1;
    ASSERT_EQ(displaySize(c.width, c.height, c.num, c.den, &w, &h), c.has);
    // When no size is reported, the test makes no claim about what the two outputs hold.
    if (c.has) {
        EXPECT_EQ(w, c.displayWidth);
        EXPECT_EQ(h, c.displayHeight);
    }
}

// Only the width is scaled: 720 * 64 / 45 = 1024, with the height left at 576. A width of 3 at 1 /
// 2 gives 1.5 and rounds to 2. A zero numerator or a zero denominator means no correction, so
// neither may lead to a zero width or a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Pictures, DisplaySize,
    ::testing::Values(DisplayCase{"no_correction_from_the_render", 720, 576, 0, 1, true, 720, 576},
                      DisplayCase{"square_pixels", 640, 480, 1, 1, true, 640, 480},
                      DisplayCase{"anamorphic_pal", 720, 576, 64, 45, true, 1024, 576},
                      DisplayCase{"rounds_half_up", 3, 2, 1, 2, true, 2, 2},
                      DisplayCase{"zero_denominator_ignored", 640, 480, 4, 0, true, 640, 480},
                      DisplayCase{"no_width", 0, 480, 1, 1, false, 0, 0},
                      DisplayCase{"no_height", 640, 0, 1, 1, false, 0, 0}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return info.param.name; });

// dw and dh are the display size of the picture, ww and wh the size of the widget it must fit
// into.
struct ViewCase {
    const char* name;
    int dw, dh, ww, wh;
    TViewRect view;
};

class ViewRect : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewRect, CentresTheLargestRectangleOfTheDisplayAspect) {
    const ViewCase& c = GetParam();
    const TViewRect r = viewRect(c.dw, c.dh, c.ww, c.wh);
    EXPECT_EQ(r.x, c.view.x);
    EXPECT_EQ(r.y, c.view.y);
    EXPECT_EQ(r.width, c.view.width);
    EXPECT_EQ(r.height, c.view.height);
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, ViewRect,
    ::testing::Values(
        ViewCase{"wide_widget_bars_left_and_right", 100, 100, 400, 200, {100, 0, 200, 200}},
        ViewCase{"tall_widget_bars_top_and_bottom", 1920, 1080, 400, 400, {0, 88, 400, 225}},
        ViewCase{"same_aspect_fills", 640, 480, 320, 240, {0, 0, 320, 240}},
        ViewCase{"odd_sizes_round_half_up", 4, 3, 101, 50, {17, 0, 67, 50}},
        ViewCase{"no_picture", 0, 0, 400, 200, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

// ycbcr tells the lookup whether the Apple YCbCr upload is available. A components value of 0
// marks a format that cannot be drawn.
struct TextureCase {
    const char* name;
    int id;
    bool ycbcr;
    int internalFormat;
    unsigned format, type;
    bool swap;
    int components;
};

class TextureFormat : public ::testing::TestWithParam<TextureCase> {};

TEST_P(TextureFormat, GivesTheUploadOfTheFirstPlane) {
    const TextureCase& c = GetParam();
    const TTextureFormat t = glTextureFormat(c.id, c.ycbcr);
    EXPECT_EQ(t.components, c.components);
    // For a format that cannot be drawn, only the zero component count is promised, so the other
    // fields are not compared.
    if (c.components == 0)
        return;
    EXPECT_EQ(t.internalFormat, c.internalFormat);
    EXPECT_EQ(t.format, c.format);
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.swapBytes, c.swap);
}

// An internal format of 3 or 4 is GL's old style of giving just a component count. Packed types
// describe a whole word, so the byte order depends on the host: on a little-endian one, GL_BGRA
// with 8_8_8_8 puts alpha in the lowest byte, which is A, R, G, B in memory, and the _REV type
// gives B, G, R, A. Swapping is expected for the big-endian entries and no others. The undrawable
// entries pass ycbcr as true where the extension must not help, and the last two probe ids outside
// the real formats.
INSTANTIATE_TEST_SUITE_P(
    Formats, TextureFormat,
    ::testing::Values(
        TextureCase{"yuv420p_luma", TPIX_FMT_YUV420P, false, GL_LUMINANCE, GL_LUMINANCE,
                    GL_UNSIGNED_BYTE, false, 1},
        TextureCase{"nv12_luma", TPIX_FMT_NV12, false, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                    false, 1},
        TextureCase{"pal8_indices", TPIX_FMT_PAL8, false, GL_LUMINANCE, GL_LUMINANCE,
                    GL_UNSIGNED_BYTE, false, 1},
        TextureCase{"yuyv_with_apple_ycbcr", TPIX_FMT_YUYV422, true, 3, GL_YCBCR_422_APPLE,
                    GL_UNSIGNED_SHORT_8_8_REV_APPLE, false, 3},
        TextureCase{"yuyv_without_it", TPIX_FMT_YUYV422, false, 0, 0, 0, false, 0},
        TextureCase{"uyvy_with_apple_ycbcr", TPIX_FMT_UYVY422, true, 3, GL_YCBCR_422_APPLE,
                    GL_UNSIGNED_SHORT_8_8_APPLE, false, 3},
        TextureCase{"uyvy_without_it", TPIX_FMT_UYVY422, false, 0, 0, 0, false, 0},
        TextureCase{"rgb24", TPIX_FMT_RGB24, false, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, false, 3},
        TextureCase{"bgr24", TPIX_FMT_BGR24, false, 3, GL_BGR, GL_UNSIGNED_BYTE, false, 3},
        TextureCase{"bgr8", TPIX_FMT_BGR8, false, GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_2_3_3_REV,
                    false, 3},
        TextureCase{"rgb8", TPIX_FMT_RGB8, false, GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2,
                    false, 3},
        TextureCase{"argb", TPIX_FMT_ARGB, false, 4, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, false, 4},
        TextureCase{"rgba", TPIX_FMT_RGBA, false, 4, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, false,
                    4},
        TextureCase{"abgr", TPIX_FMT_ABGR, false, 4, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, false, 4},
        TextureCase{"bgra", TPIX_FMT_BGRA, false, 4, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false,
                    4},
        TextureCase{"gray16be_swapped", TPIX_FMT_GRAY16BE, false, GL_LUMINANCE16, GL_LUMINANCE,
                    GL_UNSIGNED_SHORT, true, 1},
        TextureCase{"yuv444p16be_swapped", TPIX_FMT_YUV444P16BE, false, GL_LUMINANCE16,
                    GL_LUMINANCE, GL_UNSIGNED_SHORT, true, 1},
        TextureCase{"gray16le", TPIX_FMT_GRAY16LE, false, GL_LUMINANCE16, GL_LUMINANCE,
                    GL_UNSIGNED_SHORT, false, 1},
        TextureCase{"yuv420p16le", TPIX_FMT_YUV420P16LE, false, GL_LUMINANCE16, GL_LUMINANCE,
                    GL_UNSIGNED_SHORT, false, 1},
        TextureCase{"rgb48be", TPIX_FMT_RGB48BE, false, GL_RGB16, GL_RGB, GL_UNSIGNED_SHORT, true,
                    3},
        TextureCase{"rgb48le", TPIX_FMT_RGB48LE, false, GL_RGB16, GL_RGB, GL_UNSIGNED_SHORT, false,
                    3},
        TextureCase{"rgb565be", TPIX_FMT_RGB565BE, false, 3, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true,
                    3},
        TextureCase{"rgb555le", TPIX_FMT_RGB555LE, false, 3, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
                    false, 3},
        TextureCase{"bgr565le", TPIX_FMT_BGR565LE, false, 3, GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV,
                    false, 3},
        TextureCase{"bgr555be", TPIX_FMT_BGR555BE, false, 3, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
                    true, 3},
        TextureCase{"rgb444le", TPIX_FMT_RGB444LE, false, GL_RGB4, GL_BGRA,
                    GL_UNSIGNED_SHORT_4_4_4_4_REV, false, 3},
        TextureCase{"bgr444be", TPIX_FMT_BGR444BE, false, GL_RGB4, GL_RGBA,
                    GL_UNSIGNED_SHORT_4_4_4_4_REV, true, 3},
        TextureCase{"y400a", TPIX_FMT_Y400A, false, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA,
                    GL_UNSIGNED_BYTE, false, 2},
        TextureCase{"monowhite_not_drawable", TPIX_FMT_MONOWHITE, true, 0, 0, 0, false, 0},
        TextureCase{"uyyvyy411_not_drawable", TPIX_FMT_UYYVYY411, true, 0, 0, 0, false, 0},
        TextureCase{"bgr4_not_drawable", TPIX_FMT_BGR4, true, 0, 0, 0, false, 0},
        TextureCase{"yuv420p10_not_drawable", TPIX_FMT_YUV420P10, true, 0, 0, 0, false, 0},
        TextureCase{"no_format", TPIX_FMT_NONE, true, 0, 0, 0, false, 0},
        TextureCase{"past_the_table", TPIX_FMT_NB, true, 0, 0, 0, false, 0}),
    [](const ::testing::TestParamInfo<TextureCase>& info) { return info.param.name; });

} // namespace
