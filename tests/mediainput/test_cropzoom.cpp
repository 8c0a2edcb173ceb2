/*
 * Checks how a crop-and-zoom request on a source picture turns into a source rectangle and borders
 * around it in a destination picture. The first table drives cropZoomGeometry, which rewrites the
 * rectangle it is given and fills four pads. The second drives avUtil_parseCropAndZoom, which
 * leaves the request alone and reports the outcome as four crops and four pads in one struct. Both
 * draw on the sizes kHd and k1280x960, so their rows can be compared: the pan-scan rectangle {240,
 * 0, 1440, 1080} of the first table is a crop of 240 left and right in the second.
 */
#include "CropZoom.h"
#include "avEditor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The last number of request and expected is the mode, which decides the shape the rectangle is
// fitted to. expected is the rectangle after the call, and the pads count destination pixels.
struct GeometryCase {
    const char* name;
    CICropAndZoom request;
    _vfd src;
    _vfd dst;
    CICropAndZoom expected;
    double pads[4]; // left, top, right, bottom
};

class CropZoomGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(CropZoomGeometry, AdjustsTheRequestAndGivesEvenPads) {
    const GeometryCase& c = GetParam();
    // The call edits its rectangle in place, so it gets a copy and the row stays intact for the
    // comparison.
    CICropAndZoom rect = c.request;
    // No row expects -1, so a pad the function does not write shows up as a mismatch even in rows
    // that expect zero.
    double pads[4] = {-1, -1, -1, -1};
    cropZoomGeometry(rect, c.src, c.dst, pads);
    EXPECT_EQ(rect.x, c.expected.x);
    EXPECT_EQ(rect.y, c.expected.y);
    EXPECT_EQ(rect.width, c.expected.width);
    EXPECT_EQ(rect.height, c.expected.height);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(pads[i], c.pads[i]) << "pad " << i;
}

const _vfd kHd{1920, 1080, 1.0};
const _vfd k1280x960{1280, 960, 1.0};

// Pads are half of what the scaled rectangle leaves free. Keep-aspect: 1280 * 1080 / 1920 = 720
// lines, so (960 - 720) / 2 = 120. Pan-scan cuts the width to 1080 * 4 / 3 = 1440 instead, 240 a
// side. Half pan-scan cuts 120 a side; 1680x1080 then scales to about 822.9 lines, and the pad of
// 68.6 goes down to the even 68. The 16:9 mode overrides the rectangle's own shape: 640 * 9 / 16 =
// 360 lines in 480, pads of 60. An empty rectangle has no shape to fit and expects zeros.
INSTANTIATE_TEST_SUITE_P(Modes, CropZoomGeometry,
                         ::testing::Values(GeometryCase{"none_leaves_request",
                                                        {3, 5, 100, 50, 0},
                                                        kHd,
                                                        k1280x960,
                                                        {3, 5, 100, 50, 0},
                                                        {0, 0, 0, 0}},
                                           GeometryCase{"keep_aspect_letterboxes",
                                                        {0, 0, 1920, 1080, 1},
                                                        kHd,
                                                        k1280x960,
                                                        {0, 0, 1920, 1080, 1},
                                                        {0, 120, 0, 120}},
                                           GeometryCase{"pan_scan_crops_the_sides",
                                                        {0, 0, 1920, 1080, 4},
                                                        kHd,
                                                        k1280x960,
                                                        {240, 0, 1440, 1080, 4},
                                                        {0, 0, 0, 0}},
                                           GeometryCase{"half_pan_scan_crops_half_and_letterboxes",
                                                        {0, 0, 1920, 1080, 5},
                                                        kHd,
                                                        k1280x960,
                                                        {120, 0, 1680, 1080, 5},
                                                        {0, 68, 0, 68}},
                                           GeometryCase{"sixteen_by_nine_on_four_by_three",
                                                        {0, 0, 640, 480, 2},
                                                        {640, 480, 1.0},
                                                        {640, 480, 1.0},
                                                        {0, 0, 640, 480, 2},
                                                        {0, 60, 0, 60}},
                                           GeometryCase{"four_by_three_pillarboxes",
                                                        {0, 0, 1920, 1080, 3},
                                                        kHd,
                                                        kHd,
                                                        {0, 0, 1920, 1080, 3},
                                                        {240, 0, 240, 0}},
                                           GeometryCase{"odd_origin_rounds_down_to_even",
                                                        {3, 5, 1000, 800, 1},
                                                        kHd,
                                                        k1280x960,
                                                        {2, 4, 1000, 800, 1},
                                                        {40, 0, 40, 0}},
                                           GeometryCase{"wide_pixels_count_in_display_width",
                                                        {0, 0, 720, 576, 1},
                                                        {720, 576, 16.0 / 15.0},
                                                        {1024, 576, 1.0},
                                                        {0, 0, 720, 576, 1},
                                                        {128, 0, 128, 0}},
                                           GeometryCase{"narrow_pixels_count_in_display_height",
                                                        {0, 0, 720, 480, 1},
                                                        {720, 480, 8.0 / 9.0},
                                                        {640, 480, 1.0},
                                                        {0, 0, 720, 480, 1},
                                                        {0, 0, 0, 0}},
                                           GeometryCase{"unknown_mode_only_rounds",
                                                        {3, 5, 100, 50, 9},
                                                        kHd,
                                                        k1280x960,
                                                        {2, 4, 100, 50, 9},
                                                        {0, 0, 0, 0}},
                                           GeometryCase{"empty_rectangle_gives_no_pads",
                                                        {0, 0, 0, 0, 1},
                                                        kHd,
                                                        k1280x960,
                                                        {0, 0, 0, 0, 1},
                                                        {0, 0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The eight expected numbers are the crops left, top, right and bottom, then the pads in the same
// order.
struct ParseCase {
    const char* name;
    CICropAndZoom zoom;
    AVCropAndPad expected;
};

class ParseCropAndZoom : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCropAndZoom, ReportsCropsAndPadsAndLeavesTheRequest) {
    const ParseCase& c = GetParam();
    const CICropAndZoom zoom = c.zoom;
    const _vfd src = kHd, dst = k1280x960;
    AVCropAndPad out;
    // Fatal on failure, because out is declared without values and is read by the next check.
    ASSERT_EQ(avUtil_parseCropAndZoom(&zoom, &src, &dst, &out), 0);
    // One byte comparison covers the whole struct; the streamed values show which of them differs.
    EXPECT_EQ(std::memcmp(&out, &c.expected, sizeof(out)), 0)
        << out.cropLeft << " " << out.cropTop << " " << out.cropRight << " " << out.cropBottom
        << " / " << out.padLeft << " " << out.padTop << " " << out.padRight << " " << out.padBottom;
    EXPECT_EQ(std::memcmp(&zoom, &c.zoom, sizeof(zoom)), 0);
}

// The right and bottom crops are what the rectangle leaves of the source: 1920 - 100 - 1600 = 220
// and 1080 - 50 - 900 = 130. In the keep-aspect row the rectangle covers the whole source, so the
// crops are zero and only pads remain.
INSTANTIATE_TEST_SUITE_P(
    Modes, ParseCropAndZoom,
    ::testing::Values(
        ParseCase{
            "none_keeps_the_rectangle", {100, 50, 1600, 900, 0}, {100, 50, 220, 130, 0, 0, 0, 0}},
        ParseCase{"pan_scan_crops_both_sides", {0, 0, 1920, 1080, 4}, {240, 0, 240, 0, 0, 0, 0, 0}},
        ParseCase{"keep_aspect_pads", {0, 0, 1920, 1080, 1}, {0, 0, 0, 0, 0, 120, 0, 120}}),
    [](const auto& info) { return std::string(info.param.name); });

// The other arguments are valid in both calls, so the null request or the null result alone
// accounts for the -1.
TEST(ParseCropAndZoomArguments, MissingArgumentsFail) {
    const CICropAndZoom zoom{0, 0, 1920, 1080, 1};
    const _vfd src = kHd;
    AVCropAndPad out;
    EXPECT_EQ(avUtil_parseCropAndZoom(nullptr, &src, &src, &out), -1);
    EXPECT_EQ(avUtil_parseCropAndZoom(&zoom, &src, &src, nullptr), -1);
}

} // namespace
