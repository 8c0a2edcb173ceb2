// The blend rule, the chroma alpha at the overlay's edges, clipping, and where an
// overlay goes on a picture.
#include "video/SubtitleBlend.h"

#include "EditConf.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace mpvideo;

// One blend case: overlay sample, picture sample, alpha from 0 to 255, and the result worked out
// beforehand.
struct SampleRow {
    int overlay, old, alpha, expected;
};

TEST(BlendRule, MixesOverlayAndPictureByAlphaInIntegers) {
    const SampleRow rows[] = {
        {255, 0, 255, 255}, {255, 0, 0, 0},     {200, 100, 0, 100},
        {0, 200, 255, 0},   {255, 0, 128, 128}, {100, 50, 64, 63},
    };
    // Adding 128 and multiplying by 257 / 65536 is a rounded division by 255 in integers. For 100
    // over 50 at alpha 64 the sum is 6400 + 9550 = 15950, and (15950 + 128) * 257 / 65536 gives
    // 63.
    for (const SampleRow& r : rows)
        EXPECT_EQ(blendSample(r.overlay, r.old, r.alpha),
                  (r.overlay * r.alpha + (255 - r.alpha) * r.old + 128) * 257 / 65536)
            << r.overlay << " " << r.old << " " << r.alpha;
    // The literal results catch a mistake that the formula above and blendSample might share.
    for (const SampleRow& r : rows)
        EXPECT_EQ(blendSample(r.overlay, r.old, r.alpha), r.expected);
}

TEST(ChromaAlpha, AveragesTheTwoByTwoSamplesAndHalvesAtTheLastRowAndColumn) {
    // 3 by 3 alpha plane: the chroma samples at (2, y) and (x, 2) have no neighbour.
    const uint8_t a[] = {
        100, 200, 40,  //
        0,   100, 80,  //
        60,  20,  255, //
    };
    // A full block is a plain mean: 400 >> 2 is 100.
    EXPECT_EQ(chromaAlpha(a, 3, 3, 3, 0, 0), (100 + 200 + 0 + 100) >> 2);
    // In the last column only the pair 40 and 80 exists. Its mean of 60 is averaged with the upper
    // sample again, giving 50, so the upper one weighs three times as much as the lower.
    EXPECT_EQ(chromaAlpha(a, 3, 3, 3, 2, 0), (40 + ((40 + 80) >> 1)) >> 1);
    // The same in the last row: 60 and 20 give 40, and averaging with the left sample gives 50.
    // The corner below has no neighbour at all and keeps its own 255.
    EXPECT_EQ(chromaAlpha(a, 3, 3, 3, 0, 2), (((60 + 20) >> 1) + 60) >> 1);
    EXPECT_EQ(chromaAlpha(a, 3, 3, 3, 2, 2), 255);
}

// A picture in planes with a guard band after each plane.
struct TestPicture {
    // Width and height must be even, as chroma is sized by plain halves. The 64 guard bytes hold
    // the same value as their plane, so a write past the end shows as a changed byte.
    TestPicture(int w, int h, uint8_t luma) : width(w), height(h) {
        y.assign(w * h + 64, luma);
        u.assign((w / 2) * (h / 2) + 64, 128);
        v.assign((w / 2) * (h / 2) + 64, 128);
    }
    // The pointers lead into this object's vectors, so the planes are valid only while the picture
    // lives, and blending into them changes it in place.
    YuvPlanes planes() {
        YuvPlanes p;
        p.data[0] = y.data();
        p.data[1] = u.data();
        p.data[2] = v.data();
        p.lineSize[0] = width;
        p.lineSize[1] = p.lineSize[2] = width / 2;
        p.width = width;
        p.height = height;
        return p;
    }
    int width, height;
    std::vector<uint8_t> y, u, v;
};

// Chroma sizes round up, so a 5 by 3 overlay has 3 by 2 chroma samples. The chroma values 200 and
// 50 differ from the picture's 128, which makes blended chroma visible.
struct TestOverlay {
    TestOverlay(int w, int h, uint8_t luma, uint8_t alpha)
        : width(w), height(h), y(w * h, luma), u(((w + 1) / 2) * ((h + 1) / 2), 200),
          v(((w + 1) / 2) * ((h + 1) / 2), 50), a(w * h, alpha) {}
    YuvPlanes planes() {
        YuvPlanes p;
        p.data[0] = y.data();
        p.data[1] = u.data();
        p.data[2] = v.data();
        p.data[3] = a.data();
        p.lineSize[0] = p.lineSize[3] = width;
        p.lineSize[1] = p.lineSize[2] = (width + 1) / 2;
        p.width = width;
        p.height = height;
        return p;
    }
    int width, height;
    std::vector<uint8_t> y, u, v, a;
};

// Returns how many luma samples differ from was and the box around them, with inclusive corners.
// Guard bytes aren't scanned. If nothing changed, the minimums stay at 1 << 20 and the maximums at
// -1, so check the count before using the box.
int changedLuma(const TestPicture& p, uint8_t was, int* minX, int* minY, int* maxX, int* maxY) {
    int n = 0;
    *minX = *minY = 1 << 20;
    *maxX = *maxY = -1;
    for (int row = 0; row < p.height; ++row)
        for (int col = 0; col < p.width; ++col)
            if (p.y[row * p.width + col] != was) {
                ++n;
                *minX = std::min(*minX, col);
                *minY = std::min(*minY, row);
                *maxX = std::max(*maxX, col);
                *maxY = std::max(*maxY, row);
            }
    return n;
}

TEST(BlendOverlay, ChangesExactlyTheOverlaysRectangle) {
    TestPicture pic(16, 12, 10);
    TestOverlay ov(6, 4, 235, 255);
    blendOverlay(pic.planes(), BlendRegion{0, 0, 16, 12}, ov.planes(), 4, 2);
    int x0, y0, x1, y1;
    // 6 by 4 samples from (4, 2) make 24 changes, ending at column 9 and row 5.
    EXPECT_EQ(changedLuma(pic, 10, &x0, &y0, &x1, &y1), 24);
    EXPECT_EQ(x0, 4);
    EXPECT_EQ(y0, 2);
    EXPECT_EQ(x1, 9);
    EXPECT_EQ(y1, 5);
    // Luma (4, 2) falls on chroma column 2, row 1, with 8 samples to a row. Full alpha replaces
    // the 128 there with the overlay's 200, while the far corner keeps its value.
    EXPECT_EQ(pic.u[(2 / 2) * 8 + 4 / 2], 200);
    EXPECT_EQ(pic.u[0], 128);
}

// The position counts from the region's corner, not the picture's: x 4 in a region starting at 8
// lands on column 12, so 4 of the 6 columns fit before the edge at 16.
struct ClipRow {
    const char* name;
    BlendRegion region;
    int x, y;
    int changed;
};

TEST(BlendOverlay, ClipsToThePictureAndToItsRegion) {
    const ClipRow rows[] = {
        {"past the right edge", {0, 0, 16, 12}, 12, 0, 4 * 4},
        {"past the bottom", {0, 0, 16, 12}, 0, 10, 6 * 2},
        {"past the right half", {0, 0, 8, 12}, 6, 0, 2 * 4},
        {"into the right half", {8, 0, 8, 12}, 4, 0, 4 * 4},
        {"into the bottom half", {0, 6, 16, 6}, 0, 4, 6 * 2},
        {"wholly outside", {0, 0, 16, 12}, 16, 0, 0},
        {"odd corner goes to whole chroma samples", {0, 0, 16, 12}, 3, 1, 6 * 4},
    };
    for (const ClipRow& r : rows) {
        // A fresh picture for each row, since samples blended by an earlier row would be counted
        // again.
        TestPicture pic(16, 12, 10);
        TestOverlay ov(6, 4, 235, 255);
        blendOverlay(pic.planes(), r.region, ov.planes(), r.x, r.y);
        int x0, y0, x1, y1;
        EXPECT_EQ(changedLuma(pic, 10, &x0, &y0, &x1, &y1), r.changed) << r.name;
        for (int g = 0; g < 64; ++g) {
            ASSERT_EQ(pic.y[16 * 12 + g], 10) << r.name << ": wrote past the luma plane";
            ASSERT_EQ(pic.u[8 * 6 + g], 128) << r.name << ": wrote past a chroma plane";
        }
    }
}

TEST(BlendOverlay, ATransparentOverlayLeavesThePicture) {
    TestPicture pic(16, 12, 10);
    TestOverlay ov(6, 4, 235, 0);
    // With alpha 0 the rule gives (255 * 10 + 128) * 257 / 65536, which is 10 again, so rounding
    // doesn't disturb the old sample either.
    blendOverlay(pic.planes(), BlendRegion{0, 0, 16, 12}, ov.planes(), 2, 2);
    int x0, y0, x1, y1;
    EXPECT_EQ(changedLuma(pic, 10, &x0, &y0, &x1, &y1), 0);
}

// In fit, the last four numbers are the padding at the left, top, right and bottom. editorBottom
// is the height of the editor's own bar, and layout is the stereo output, 0 for none.
struct PlaceRow {
    const char* name;
    int targetW, targetH;
    AVCropAndPad fit;
    int editorBottom, layout;
    OverlayPlacement expected;
};

TEST(OverlayPlacement, CentresAcrossAndReachesIntoTheEditorsBottomPadding) {
    // Padding of 60 above and below 480 rows leaves 360. Without an editor bar, y is 60 + 60 =
    // 120, at the very bottom; a bar of 60 takes the lower 60 back, and one of 200 takes no more
    // than that. The half layouts halve one axis afterwards: 480 and 80 become 240 and 40.
    const PlaceRow rows[] = {
        {"fits exactly", 640, 360, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, {640, 360, 0, 0}},
        {"pillarbox", 640, 360, {0, 0, 0, 0, 80, 0, 80, 0}, 0, 0, {480, 360, 80, 0}},
        {"letterbox, no editor padding: at the bottom",
         640,
         480,
         {0, 0, 0, 0, 0, 60, 0, 60},
         0,
         0,
         {640, 360, 0, 120}},
        {"letterbox, editor bar below: centred",
         640,
         480,
         {0, 0, 0, 0, 0, 60, 0, 60},
         60,
         0,
         {640, 360, 0, 60}},
        {"editor bar larger than the fit",
         640,
         480,
         {0, 0, 0, 0, 0, 60, 0, 60},
         200,
         0,
         {640, 360, 0, 60}},
        {"half side by side halves width and x",
         640,
         360,
         {0, 0, 0, 0, 80, 0, 80, 0},
         0,
         STEREO_OUT_SBS,
         {240, 360, 40, 0}},
        {"half top and bottom halves height and y",
         640,
         480,
         {0, 0, 0, 0, 0, 60, 0, 60},
         60,
         STEREO_OUT_TB,
         {640, 180, 0, 30}},
    };
    for (const PlaceRow& r : rows) {
        const OverlayPlacement p =
            placeOverlay(r.targetW, r.targetH, r.fit, r.editorBottom, r.layout);
        EXPECT_EQ(p.width, r.expected.width) << r.name;
        EXPECT_EQ(p.height, r.expected.height) << r.name;
        EXPECT_EQ(p.x, r.expected.x) << r.name;
        EXPECT_EQ(p.y, r.expected.y) << r.name;
    }
}

TEST(OverlayPlacement, A3DPictureGetsTheSubtitleInEachEye) {
    BlendRegion r[2];
    // ASSERT and not EXPECT, because r[1] has no value to read unless two regions were filled in.
    ASSERT_EQ(blendRegions(1280, 360, STEREO_OUT_SBS_DOUBLE, r), 2);
    EXPECT_EQ(r[1].x, 640);
    EXPECT_EQ(r[1].width, 640);
    ASSERT_EQ(blendRegions(640, 720, STEREO_OUT_TB_DOUBLE, r), 2);
    EXPECT_EQ(r[1].y, 360);
    // Without a stereo layout, and for anaglyph, where both eyes share the whole area, there is
    // one region.
    EXPECT_EQ(blendRegions(640, 360, 0, r), 1);
    EXPECT_EQ(blendRegions(640, 360, STEREO_OUT_ANAGLYPH_RC_GREY, r), 1);
    int w, h;
    overlayTarget(1280, 360, STEREO_OUT_SBS_DOUBLE, &w, &h);
    EXPECT_EQ(w, 640);
    // The half layout keeps the full 1280 as its target, since placeOverlay does the halving
    // later; the double layout is already cut to one eye's 640 here.
    overlayTarget(1280, 360, STEREO_OUT_SBS, &w, &h);
    EXPECT_EQ(w, 1280);
}

} // namespace
