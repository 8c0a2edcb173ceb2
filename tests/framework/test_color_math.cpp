// The colour dialog's arithmetic: the standard table, cell numbering and places, the
// hue and saturation field and the value strip.
#include "FwColorDialogMath.h"

#include <gtest/gtest.h>

#include <QColor>

using namespace FwColorMath;

namespace {

// Checks the dialog's arithmetic without building a widget, mostly by tables of inputs and
// expected results. Cells turn into entries and rectangles, points turn into hue and saturation or
// value, and the inverse functions turn those back into places. The conversions return raw results
// that can fall outside the valid range, so the tests clamp them where a usable colour is
// expected.
struct EntryRow {
    const char* name;
    int row;
    int column;
    int entry;
    QRgb colour;
};

TEST(ColorStandardGrid, CellsNumberColumnByColumnOverTheGreenRedBlueTable) {
    // An entry is row + column * 6, so cell (0, 2) is 12. Blue changes fastest with three steps,
    // then red with four, then green with four: entry 6 is two red steps of 85, which is 170, and
    // entry 12 is the first green step.
    const EntryRow rows[] = {
        {"first cell black", 0, 0, 0, qRgb(0, 0, 0)},
        {"row 1 column 0 is blue 127", 1, 0, 1, qRgb(0, 0, 127)},
        {"row 2 column 0 is blue 255", 2, 0, 2, qRgb(0, 0, 255)},
        {"row 3 column 0 starts red 85", 3, 0, 3, qRgb(85, 0, 0)},
        {"row 0 column 1 is red 170", 0, 1, 6, qRgb(170, 0, 0)},
        {"row 0 column 2 starts green 85", 0, 2, 12, qRgb(0, 85, 0)},
        {"last cell white", 5, 7, 47, qRgb(255, 255, 255)},
    };
    for (const EntryRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cellEntry(row.row, row.column, kStandardRows), row.entry);
        EXPECT_EQ(standardEntry(row.entry), row.colour);
    }
    for (int i = 0; i < kStandardCount; ++i)
        EXPECT_EQ(qAlpha(standardEntry(i)), 255) << i;
}

TEST(ColorCustomGrid, RowOneColumnThreeIsEntrySevenAndTheLastCellFifteen) {
    EXPECT_EQ(cellEntry(1, 3, kCustomRows), 7);
    EXPECT_EQ(cellEntry(1, 7, kCustomRows), 15);
    EXPECT_EQ(cellEntry(0, 1, kCustomRows), 2);
}

TEST(ColorGridPlaces, CellsAre28By24AndMirrorForRightToLeft) {
    EXPECT_EQ(cellRect(0, 0, 8, false), QRect(0, 0, 28, 24));
    EXPECT_EQ(cellRect(1, 3, 8, false), QRect(84, 24, 28, 24));
    // Mirrored, column 0 is the rightmost of 8 and starts at 7 * 28 = 196; rows are not affected.
    EXPECT_EQ(cellRect(0, 0, 8, true), QRect(196, 0, 28, 24));
    EXPECT_EQ(cellRect(5, 7, 8, true), QRect(0, 120, 28, 24));

    struct HitRow {
        int x, y;
        bool rtl;
        int row, column;
    };
    // Row and column are judged separately, so a point can miss one and hit the other: x 224 gives
    // column -1 but row 0. The point (-1, -1) needs care because integer division would round -1 /
    // 28 to 0, a real column.
    const HitRow hits[] = {{0, 0, false, 0, 0},     {27, 23, false, 0, 0},  {28, 24, false, 1, 1},
                           {223, 143, false, 5, 7}, {224, 0, false, 0, -1}, {0, 144, false, -1, 0},
                           {-1, -1, false, -1, -1}, {0, 0, true, 0, 7},     {223, 0, true, 0, 0}};
    for (const HitRow& h : hits) {
        SCOPED_TRACE(testing::Message() << h.x << "," << h.y << (h.rtl ? " rtl" : ""));
        EXPECT_EQ(rowAt(h.y, 6), h.row);
        EXPECT_EQ(columnAt(h.x, 8, h.rtl), h.column);
    }
}

struct PickRow {
    const char* name;
    QPoint point;
    QSize contents;
    int hue; // after clamping
    int sat;
};

TEST(ColorPickerField, PointsMapToHueRightToLeftAndSaturationTopToBottom) {
    // In the middle row 110 * 360 / 219 is 180, so the hue is 180, and 100 * 255 / 199 is 128, so
    // the saturation is 127. The divisors are size minus one, which lets the last pixel reach 0
    // exactly.
    const PickRow rows[] = {
        {"left edge means 360, clamped to 359", {0, 0}, {220, 200}, 359, 255},
        {"right edge is hue 0", {219, 199}, {220, 200}, 0, 0},
        {"middle", {110, 100}, {220, 200}, 360 - 110 * 360 / 219, 255 - 100 * 255 / 199},
        {"small field corner", {149, 99}, {150, 100}, 0, 0},
        {"outside to the right clamps to 0", {400, -20}, {220, 200}, 0, 255},
    };
    for (const PickRow& row : rows) {
        SCOPED_TRACE(row.name);
        const HueSat at = pickerHueSatAt(row.point, row.contents);
        EXPECT_EQ(clampHue(at.hue), row.hue);
        EXPECT_EQ(clampByte(at.sat), row.sat);
    }
    // The raw hue at the left edge is 360, one above the largest hue QColor accepts, so callers
    // have to clamp it.
    EXPECT_EQ(pickerHueSatAt({0, 0}, {220, 200}).hue, 360);
}

TEST(ColorPickerField, TheCrossSitsWhereItsHueAndSaturationAreRead) {
    EXPECT_EQ(pickerCrossAt(0, 0, {220, 200}), QPoint(219, 199));
    EXPECT_EQ(pickerCrossAt(360, 255, {220, 200}), QPoint(0, 0));
    // Hue 180 lies at 180 * 219 / 360 = 109 and saturation 128 at 127 * 199 / 255 = 99, both
    // rounded down.
    EXPECT_EQ(pickerCrossAt(180, 128, {220, 200}), QPoint(109, 99));
}

TEST(ColorPickerField, AFieldOnePixelWideOrHighDividesByNoZero) {
    // Width minus one and height minus one are 0 here. A strip 9 pixels high has the same problem,
    // as its range from 4 to height - 5 shrinks to a single pixel.
    const HueSat at = pickerHueSatAt({0, 0}, {1, 1});
    EXPECT_EQ(at.hue, 360);
    EXPECT_EQ(at.sat, 255);
    EXPECT_EQ(stripValueAt(4, 9), 255);
}

TEST(ColorValueStrip, ValueRunsFrom255FourPixelsDownTo0FivePixelsAboveTheBottom) {
    const int height = 200;
    EXPECT_EQ(stripValueAt(4, height), 255);
    EXPECT_EQ(stripValueAt(195, height), 0);
    EXPECT_EQ(clampByte(stripValueAt(0, height)), 255);
    EXPECT_EQ(clampByte(stripValueAt(199, height)), 0);
    EXPECT_EQ(stripYOf(255, height), 4);
    EXPECT_EQ(stripYOf(0, height), 195);
    // At height 200 the range holds 192 pixels for 256 values, so some values share a pixel and a
    // round trip may be off by one.
    for (int v : {0, 17, 100, 200, 255})
        EXPECT_NEAR(stripValueAt(stripYOf(v, height), height), v, 1) << v;
}

TEST(ColorDesktop, SmallMeansNarrowerThan480OrLowerThan350) {
    // Either limit is enough by itself: 300 is too low here and 479 too narrow below, while
    // exactly 480 by 350 is not small.
    EXPECT_TRUE(isSmallDesktop({800, 300}));
    EXPECT_TRUE(isSmallDesktop({479, 600}));
    EXPECT_FALSE(isSmallDesktop({480, 350}));
    EXPECT_FALSE(isSmallDesktop({1920, 1080}));
}

} // namespace
