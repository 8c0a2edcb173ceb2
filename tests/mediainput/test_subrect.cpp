/*
 * Draws single subtitle rectangles through avUtil_renderSubRect onto small in-memory canvases and
 * checks the pixels, the return value and the log. A Rect supplies the index plane and palette,
 * Canvas::render passes it on with an unpadded stride, and at, painted or box reads the result
 * back. The parameterised cases cover where a rectangle lands when it does not fit; the
 * SubRectBlend tests cover alpha mixing and input that must leave pixels alone.
 */
#include "LogCapture.h"
#include "avEditor.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// A canvas of exactly width x height pixels, so the sanitizer sees any stray write.
struct Canvas {
    Canvas(int w, int h, uint32_t fill = 0) : width(w), height(h), bytes(size_t(w) * h * 4) {
        for (int i = 0; i < w * h; ++i)
            std::memcpy(&bytes[size_t(i) * 4], &fill, 4);
    }
    // x and y are not checked, so callers must stay inside the canvas.
    uint32_t at(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, &bytes[(size_t(y) * width + x) * 4], 4);
        return v;
    }
    int painted(uint32_t colour) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += at(x, y) == colour;
        return n;
    }
    // Bounding box of the pixels of this colour: x0, y0, x1, y1 (inclusive).
    std::vector<int> box(uint32_t colour) const {
        // Starts inverted so the first match sets all four edges; a colour that is nowhere on the
        // canvas leaves {width, height, -1, -1}.
        std::vector<int> b{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) == colour) {
                    b[0] = std::min(b[0], x);
                    b[1] = std::min(b[1], y);
                    b[2] = std::max(b[2], x);
                    b[3] = std::max(b[3], y);
                }
        return b;
    }
    int render(const AVSubtitleRect& r) {
        return avUtil_renderSubRect(bytes.data(), width * 4, width, height, &r);
    }
    int width, height;
    std::vector<uint8_t> bytes;
};

// A bitmap rectangle of one palette colour, index plane exactly w x h.
struct Rect {
    // Every index is 1, so the whole rectangle takes the given colour until a test changes an
    // index.
    Rect(int x, int y, int w, int h, uint32_t colour) : indices(size_t(w) * h, 1) {
        palette[0] = 0;
        palette[1] = colour;
        std::memset(&rect, 0, sizeof(rect));
        rect.type = SUBTITLE_BITMAP;
        rect.x = x;
        rect.y = y;
        rect.w = w;
        rect.h = h;
        rect.nb_colors = 2;
        rect.data[0] = indices.data();
        rect.linesize[0] = w;
        // Points into this object's own palette, so a copied Rect would still refer to the
        // original's.
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
    }
    std::vector<uint8_t> indices;
    uint32_t palette[2];
    AVSubtitleRect rect;
};

constexpr uint32_t kRed = 0xffff0000; // alpha, red, green, blue from the top byte

struct PlacementCase {
    const char* name;
    int x, y, w, h;
    // Checked both ways: false means the overflow message must be absent.
    bool overflows;
    std::vector<int> box; // where it lands on a 100 x 60 canvas
};

class SubRectPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SubRectPlacement, LandsInsideTheCanvas) {
    const PlacementCase& c = GetParam();
    Canvas canvas(100, 60);
    Rect r(c.x, c.y, c.w, c.h, kRed);
    mp::test::LogCapture log;
    ASSERT_EQ(canvas.render(r.rect), 0);
    EXPECT_EQ(log.contains("INPUT:UTIL", "sub2video: rectangle overflowing"), c.overflows);
    EXPECT_EQ(canvas.box(kRed), c.box);
}

// Boxes are inclusive: x 10 with width 20 ends at 29. A 20 wide rectangle out on the right is
// centred at (100 - 20) / 2 = 40. One 10 high and out at the bottom moves to 60 - 10 - 1 = 49,
// leaving row 59 untouched; at 60 high the same sum gives -1, so its first row is clipped and it
// covers 0 to 58.
INSTANTIATE_TEST_SUITE_P(
    Edges, SubRectPlacement,
    ::testing::Values(
        PlacementCase{"inside", 10, 5, 20, 10, false, {10, 5, 29, 14}},
        PlacementCase{"wider_than_canvas_drawn_from_10", 0, 5, 150, 10, true, {10, 5, 89, 14}},
        PlacementCase{"out_on_the_right_is_centred", 90, 5, 20, 10, true, {40, 5, 59, 14}},
        PlacementCase{"taller_than_canvas_is_cut_low", 10, 0, 20, 90, true, {10, 47, 29, 49}},
        PlacementCase{"out_at_the_bottom_moves_up", 10, 55, 20, 10, true, {10, 49, 29, 58}},
        PlacementCase{"negative_origin_is_clipped", -5, -3, 20, 10, true, {0, 0, 14, 6}},
        PlacementCase{"as_tall_as_canvas_and_low_is_clipped", 10, 4, 20, 60, true, {10, 0, 29, 58}},
        PlacementCase{"origin_near_the_int_limit_moves_in",
                      INT_MAX - 5,
                      INT_MAX - 5,
                      20,
                      10,
                      true,
                      {40, 49, 59, 58}},
        PlacementCase{
            "origin_far_above_draws_nothing", 10, INT_MIN + 5, 20, 10, true, {100, 60, -1, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubRectBlend, OpaqueCanvasMixesByTheAlphas) {
    // Canvas pixel: blue 200, green 100, red 0, alpha 255; palette: half-transparent white.
    Canvas canvas(4, 4, 0xff0064c8);
    Rect r(0, 0, 2, 2, 0x80ffffff);
    ASSERT_EQ(canvas.render(r.rect), 0);
    const uint32_t p = canvas.at(1, 1);
    const int a = 0x80, t = 255;
    const int outA = 255 - ((255 - a) * (255 - t) / 255);
    // Integer division truncates, so the order of the steps matters for exact equality. Blue: (255
    // * 128 + 200 * 255 * 127 / 255) / 255 = 58040 / 255 = 227.
    auto mix = [&](int pc, int cc) { return (pc * a + cc * t * (255 - a) / 255) / outA; };
    EXPECT_EQ(p & 0xff, uint32_t(mix(255, 200)));
    EXPECT_EQ((p >> 8) & 0xff, uint32_t(mix(255, 100)));
    EXPECT_EQ((p >> 16) & 0xff, uint32_t(mix(255, 0)));
    EXPECT_EQ(p >> 24, uint32_t(outA));
    EXPECT_EQ(canvas.at(3, 3), 0xff0064c8u) << "outside the rectangle nothing changes";
}

// With canvas alpha 0 the old colour 0x123456 must not bleed in: the palette entry arrives
// unchanged, its alpha 0x40 included.
TEST(SubRectBlend, TransparentCanvasTakesThePaletteColour) {
    Canvas canvas(4, 4, 0x00123456);
    Rect r(1, 1, 2, 2, 0x40a0b0c0);
    ASSERT_EQ(canvas.render(r.rect), 0);
    EXPECT_EQ(canvas.at(1, 1), 0x40a0b0c0u);
}

TEST(SubRectBlend, NonBitmapAndPalettelessRectanglesDrawNothing) {
    Canvas canvas(8, 8);
    Rect text(0, 0, 4, 4, kRed);
    // The bitmap data stays valid, so only the type can stop the drawing.
    text.rect.type = SUBTITLE_ASS;
    mp::test::LogCapture log;
    EXPECT_EQ(canvas.render(text.rect), 0);
    EXPECT_TRUE(log.contains("INPUT:UTIL", "sub2video: non-bitmap subtitle"));
    Rect bare(0, 0, 4, 4, kRed);
    bare.rect.data[1] = nullptr;
    EXPECT_EQ(canvas.render(bare.rect), 0);
    EXPECT_EQ(canvas.painted(kRed), 0);
    // A null rectangle is an error, -1, while the two skipped above return 0.
    EXPECT_EQ(avUtil_renderSubRect(canvas.bytes.data(), 32, 8, 8, nullptr), -1);
}

TEST(SubRectBlend, IndicesBeyondThePaletteAreSkipped) {
    Canvas canvas(4, 1);
    Rect r(0, 0, 4, 1, kRed);
    // nb_colors is 2, so this pixel stays unpainted and the other three turn red.
    r.indices[2] = 200; // only two palette entries exist
    ASSERT_EQ(canvas.render(r.rect), 0);
    EXPECT_EQ(canvas.painted(kRed), 3);
}

} // namespace
