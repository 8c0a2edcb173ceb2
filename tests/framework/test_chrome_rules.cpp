// The chrome's rules as plain functions: margin texts, nine-slice, hit test, drag
// geometry, cursor clamp, centring, the caption's button flags and the system menu.
#include "FwChromeRules.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QSet>

#include <ostream>

using namespace FwChrome;

namespace FwChrome {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of Margins
// and not in the unnamed one below. A failed comparison then prints text such as "10,12,14,8"
// instead of the raw bytes of the struct.
void PrintTo(const Margins& m, std::ostream* os) {
    *os << marginsText(m).toStdString();
}
} // namespace FwChrome

namespace {

struct MarginRow {
    const char* name;
    const char* text;
    // Expected return value of parseMarginsText. False stands for a refused text and also for a
    // valid one that equals the current margins.
    bool stored;
    // Compared only when stored is true; the other rows leave it at its default.
    Margins result;
};

class MarginText : public ::testing::TestWithParam<MarginRow> {};

// The target starts as a copy of the current margins, so a text that is not stored must leave it
// untouched as well as return false. The non-zero start values make a stray reset to zero visible.
TEST_P(MarginText, StoresFourPartsInTheOrderTopRightBottomLeft) {
    const MarginRow& row = GetParam();
    const Margins current{2, 2, 2, 2};
    Margins result = current;
    EXPECT_EQ(parseMarginsText(QString::fromUtf8(row.text), current, &result), row.stored);
    EXPECT_EQ(result, row.stored ? row.result : current);
}

// The text must split into exactly four parts: "1,2,3" and "" fall short, while ",,," gives four
// empty parts that read as 0. A part that is no number also becomes 0 without failing the text, so
// "1,x,3,4" is stored as {1, 0, 3, 4}. "2,2,2,2" is well formed but returns false because nothing
// would change.
INSTANTIATE_TEST_SUITE_P(
    Texts, MarginText,
    ::testing::Values(MarginRow{"FourNumbers", "10,12,14,8", true, {10, 12, 14, 8}},
                      MarginRow{"ThreeParts", "1,2,3", false, {}},
                      MarginRow{"FiveParts", "1,2,3,4,5", false, {}},
                      MarginRow{"SecondNotANumber", "1,x,3,4", true, {1, 0, 3, 4}},
                      MarginRow{"EmptyPartsKept", ",,,", true, {0, 0, 0, 0}},
                      MarginRow{"Empty", "", false, {}},
                      MarginRow{"SameAsCurrent", "2,2,2,2", false, {}},
                      MarginRow{"Negative", "-1,0,0,0", true, {-1, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarginTextForm, JoinsTopRightBottomLeftWithCommas) {
    EXPECT_EQ(marginsText(Margins{10, 12, 14, 8}), QStringLiteral("10,12,14,8"));
}

// The margins are top 4, right 6, bottom 5 and left 3, all different so that a swapped side shows
// up. The middle of the target is 100 - 3 - 6 = 91 wide and 50 - 4 - 5 = 41 high; that of the
// source is 21 by 11. The indices also pin the order of the list: corners, edges, centre.
TEST(NineSlice, CutsCornersUnscaledEdgesAlongAndTheCentreBothWays) {
    const QVector<Slice> s = nineSlices(QSize(30, 20), QSize(100, 50), Margins{4, 6, 5, 3});
    ASSERT_EQ(s.size(), 9);
    // corners
    EXPECT_EQ(s[0].target, QRect(0, 0, 3, 4));
    EXPECT_EQ(s[0].source, QRect(0, 0, 3, 4));
    // Slices on the right start at the full width less the right margin: 100 - 6 = 94 in the
    // target and 30 - 6 = 24 in the source.
    EXPECT_EQ(s[1].target, QRect(94, 0, 6, 4));
    EXPECT_EQ(s[1].source, QRect(24, 0, 6, 4));
    EXPECT_EQ(s[2].target, QRect(0, 45, 3, 5));
    EXPECT_EQ(s[2].source, QRect(0, 15, 3, 5));
    EXPECT_EQ(s[3].target, QRect(94, 45, 6, 5));
    EXPECT_EQ(s[3].source, QRect(24, 15, 6, 5));
    // edges: top, left, right, bottom
    EXPECT_EQ(s[4].target, QRect(3, 0, 91, 4));
    // An edge stretches along one axis: the top one grows from 21 to 91 in width and keeps its
    // height of 4.
    EXPECT_EQ(s[4].source, QRect(3, 0, 21, 4));
    EXPECT_EQ(s[5].target, QRect(0, 4, 3, 41));
    EXPECT_EQ(s[5].source, QRect(0, 4, 3, 11));
    EXPECT_EQ(s[6].target, QRect(94, 4, 6, 41));
    EXPECT_EQ(s[6].source, QRect(24, 4, 6, 11));
    EXPECT_EQ(s[7].target, QRect(3, 45, 91, 5));
    EXPECT_EQ(s[7].source, QRect(3, 15, 21, 5));
    // centre
    EXPECT_EQ(s[8].target, QRect(3, 4, 91, 41));
    EXPECT_EQ(s[8].source, QRect(3, 4, 21, 11));
}

// Corners and edges without a size are left out of the list, so code that walks the slices must
// not count on nine entries or on index 8 being the centre.
TEST(NineSlice, WithoutMarginsIsOneStretchedCentre) {
    const QVector<Slice> s = nineSlices(QSize(8, 8), QSize(40, 30), Margins{});
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].target, QRect(0, 0, 40, 30));
    EXPECT_EQ(s[0].source, QRect(0, 0, 8, 8));
}

// Regression: a window smaller than its margins painted slices of negative size, which
// the painter mirrors.
TEST(NineSlice, ATargetSmallerThanItsMarginsGetsNoSliceOfNoOrNegativeSize) {
    // With 5 on each side, a target of 10 by 3 leaves 10 - 10 = 0 columns and 3 - 10 = -7 rows for
    // the middle.
    for (const QSize target : {QSize(6, 6), QSize(10, 3), QSize(1, 1), QSize(0, 0)}) {
        const QVector<Slice> s = nineSlices(QSize(30, 30), target, Margins{5, 5, 5, 5});
        // An empty list passes as well, as it must for the 0 by 0 target. The loop rules out bad
        // sizes but does not fix which slices remain.
        for (const Slice& slice : s) {
            EXPECT_GT(slice.target.width(), 0);
            EXPECT_GT(slice.target.height(), 0);
            EXPECT_GT(slice.source.width(), 0);
            EXPECT_GT(slice.source.height(), 0);
        }
    }
    // A source smaller than the margins is not read backwards either.
    for (const Slice& slice : nineSlices(QSize(6, 6), QSize(100, 100), Margins{5, 5, 5, 5}))
        EXPECT_GT(slice.source.width(), 0);
}

struct ZoneRow {
    const char* name;
    bool resizeFrame;
    int flags;
    QSize minimum;
    QSize maximum;
    bool zones;
};

class ResizeZones : public ::testing::TestWithParam<ZoneRow> {};

// The MainWindow row meets the three conditions together. The rows after it break one each: the
// frame is off, the flags lack 0x8000, or minimum and maximum are equal. A maximum of 500 by 500
// still counts as a free size, since it differs from the minimum.
TEST_P(ResizeZones, ExistOnlyForAResizableFrameWithTheMaximiseHintAndAFreeSize) {
    const ZoneRow& r = GetParam();
    EXPECT_EQ(hasResizeZones(r.resizeFrame, r.flags, r.minimum, r.maximum), r.zones);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ResizeZones,
    ::testing::Values(
        ZoneRow{"MainWindow", true, 0x0800E801, QSize(0, 0), QSize(16777215, 16777215), true},
        ZoneRow{"FrameSwitchedOff", false, 0x0800E801, QSize(0, 0), QSize(500, 500), false},
        ZoneRow{"NoMaximiseHint", true, 0x08000803, QSize(0, 0), QSize(500, 500), false},
        ZoneRow{"FixedSize", true, 0x0800E801, QSize(300, 200), QSize(300, 200), false}),
    [](const auto& info) { return std::string(info.param.name); });

struct HitRow {
    const char* name;
    QPoint point;
    QSize window;
    bool zones;
    // A sum of sides: 1 left, 2 top, 4 right, 8 bottom, so 3 is the top-left corner and 12 the
    // bottom-right one. 15 moves the whole window and 0 is no drag. The drag and clamp rows
    // further down use the same numbers.
    int mode;
};

class HitTest : public ::testing::TestWithParam<HitRow> {};

// With margins of 2 the zones lie on both sides of the border: (-2, -2) still resizes, (-3, 40)
// gives 0, and (3, 40) is far enough inside to move the window. Without zones, any point tested
// inside the window moves it, even the corner pixels.
TEST_P(HitTest, GivesTheDragModeOfThePoint) {
    const HitRow& r = GetParam();
    EXPECT_EQ(hitTestDragMode(r.point, r.window, Margins{2, 2, 2, 2}, r.zones), r.mode);
}

// The last pixel inside is (99, 79), which is why (100, 79) counts as outside once there are no
// zones.
const QSize kWin(100, 80);

INSTANTIATE_TEST_SUITE_P(
    Points, HitTest,
    ::testing::Values(
        HitRow{"TopLeft", {0, 0}, kWin, true, 3}, HitRow{"TopLeftOutside", {-2, -2}, kWin, true, 3},
        HitRow{"BottomLeft", {1, 79}, kWin, true, 9}, HitRow{"TopRight", {99, 1}, kWin, true, 6},
        HitRow{"BottomRight", {101, 81}, kWin, true, 12}, HitRow{"Top", {50, 2}, kWin, true, 2},
        HitRow{"LeftAtXOne", {1, 40}, kWin, true, 1}, HitRow{"Bottom", {50, 78}, kWin, true, 8},
        HitRow{"Right", {97, 40}, kWin, true, 4}, HitRow{"Inside", {3, 40}, kWin, true, 15},
        HitRow{"JustOutsideTheZone", {-3, 40}, kWin, true, 0},
        HitRow{"Outside", {200, 40}, kWin, true, 0},
        // Four pixels high: top-left wins over bottom-left.
        HitRow{"LowWindowTopLeftWins", {0, 2}, QSize(100, 4), true, 3},
        HitRow{"NoZonesEdgeIsMove", {0, 0}, kWin, false, 15},
        HitRow{"NoZonesLastPixelIsMove", {99, 79}, kWin, false, 15},
        HitRow{"NoZonesOutside", {100, 79}, kWin, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DragCursor, ShowsTheResizeDirectionOrUnsetsTheCursor) {
    const struct {
        int mode;
        bool set;
        Qt::CursorShape shape;
    } rows[] = {{1, true, Qt::SizeHorCursor},   {4, true, Qt::SizeHorCursor},
                {2, true, Qt::SizeVerCursor},   {8, true, Qt::SizeVerCursor},
                {3, true, Qt::SizeFDiagCursor}, {12, true, Qt::SizeFDiagCursor},
                {6, true, Qt::SizeBDiagCursor}, {9, true, Qt::SizeBDiagCursor},
                {0, false, Qt::ArrowCursor},    {15, false, Qt::ArrowCursor}};
    for (const auto& row : rows) {
        // Starts as the arrow, which no resizing row expects, so a call that returns true without
        // writing the shape fails.
        Qt::CursorShape shape = Qt::ArrowCursor;
        EXPECT_EQ(dragCursorShape(row.mode, &shape), row.set) << row.mode;
        if (row.set) {
            EXPECT_EQ(shape, row.shape) << row.mode;
        }
    }
}

struct DragRow {
    const char* name;
    int mode;
    // Cursor position in the same coordinates as the press point in kStart.
    QPoint point;
    QRect expected;
};

// Pressed at (300, 200) on a 200 by 100 window at (250, 150); minimum 100 by 50,
// maximum 400 by 300; the last move went to (320, 230).
const DragStart kStart{QPoint(300, 200), QPoint(250, 150), QSize(200, 100), QPoint(320, 230)};

class DragGeometry : public ::testing::TestWithParam<DragRow> {};

// Right and bottom drags add the distance from the press: 330 - 300 = 30 turns a width of 200 into
// 230. A left drag puts the left edge at the cursor itself, 280, and widens by 300 - 280 = 20.
// kStart presses 50 pixels inside the left edge, so the right edge lands on 500 here; it would
// stay put for a press exactly on the edge.
TEST_P(DragGeometry, FollowsTheCursorWithinTheSizeLimits) {
    const DragRow& r = GetParam();
    EXPECT_EQ(dragGeometry(r.mode, r.point, kStart, QSize(100, 50), QSize(400, 300)), r.expected);
}

// The move row ignores its point and shifts by the last move less the press, (20, 30). At a size
// limit the far edges at 450 and 250 are held: a maximum width of 400 puts the left edge at 50. In
// the top-left corner an axis is free until the cursor passes 450 - 100 = 350 or 250 - 50 = 200,
// so y = 240 gives the minimum height although 100 - 40 would be 60.
INSTANTIATE_TEST_SUITE_P(
    Modes, DragGeometry,
    ::testing::Values(DragRow{"MoveUsesTheLastMovePoint", 15, {999, 999}, {270, 180, 200, 100}},
                      DragRow{"Right", 4, {330, 0}, {250, 150, 230, 100}},
                      DragRow{"Bottom", 8, {0, 240}, {250, 150, 200, 140}},
                      DragRow{"RightBottom", 12, {310, 190}, {250, 150, 210, 90}},
                      DragRow{"Left", 1, {280, 0}, {280, 150, 220, 100}},
                      // Past the minimum width the right edge stays where it was at the press.
                      DragRow{"LeftPastMinimum", 1, {400, 0}, {350, 150, 100, 100}},
                      DragRow{"LeftPastMaximum", 1, {10, 0}, {50, 150, 400, 100}},
                      DragRow{"Top", 2, {0, 190}, {250, 190, 200, 110}},
                      DragRow{"TopPastMinimum", 2, {0, 260}, {250, 200, 200, 50}},
                      DragRow{"TopPastMaximum", 2, {0, -100}, {250, -50, 200, 300}},
                      DragRow{"LeftTopBothFree", 3, {290, 180}, {290, 180, 210, 120}},
                      DragRow{"LeftTopOnlyLeftFree", 3, {290, 240}, {290, 200, 210, 50}},
                      DragRow{"LeftTopOnlyTopFree", 3, {380, 180}, {350, 180, 100, 120}},
                      DragRow{"LeftTopNeitherFree", 3, {380, 240}, {350, 200, 100, 50}},
                      // No maximum in this corner.
                      DragRow{"LeftTopIgnoresTheMaximum", 3, {0, -50}, {0, -50, 500, 350}},
                      DragRow{"TopRight", 6, {320, 180}, {250, 180, 220, 120}},
                      DragRow{"LeftBottom", 9, {270, 230}, {270, 150, 230, 130}},
                      DragRow{"NoDrag", 0, {1, 1}, QRect()}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClampRow {
    const char* name;
    int mode;
    QPoint p;
    QPoint expected;
};

// A 1000 by 800 screen at the origin whose last 40 rows are the task bar, and a second
// screen to its right.
const QRect kScreen(0, 0, 1000, 800);
// The last usable pixel is (999, 759), the value that clamped points end on.
const QRect kWork(0, 0, 1000, 760);

class CursorClamp : public ::testing::TestWithParam<ClampRow> {};

// A resize is held in the work area wherever the cursor goes, so x = 1200 becomes 999. A move is
// clamped while the cursor is on this screen, but a point beyond it comes back unchanged, y = 790
// included; otherwise a window could not be dragged to the other screen.
TEST_P(CursorClamp, KeepsTheDragInsideTheWorkArea) {
    const ClampRow& r = GetParam();
    EXPECT_EQ(clampDragPoint(r.mode, r.p, kScreen, kWork), r.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Points, CursorClamp,
    ::testing::Values(ClampRow{"ResizeInside", 4, {500, 500}, {500, 500}},
                      ClampRow{"ResizeOverTheTaskBar", 8, {500, 790}, {500, 759}},
                      ClampRow{"ResizeOntoTheOtherScreen", 4, {1200, 300}, {999, 300}},
                      ClampRow{"ResizeAboveTheTop", 2, {-5, -5}, {0, 0}},
                      ClampRow{"MoveOverTheTaskBar", 15, {500, 790}, {500, 759}},
                      ClampRow{"MoveOntoTheOtherScreen", 15, {1200, 790}, {1200, 790}},
                      ClampRow{"LastRowOfTheWorkArea", 15, {999, 759}, {999, 759}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CentreRow {
    const char* name;
    QRect reference;
    QSize dialog;
    QPoint expected;
};

class Centring : public ::testing::TestWithParam<CentreRow> {};

// The position is the reference's corner plus half the difference in size: 100 + (400 - 200) / 2 =
// 200. Near the right edge 900 - 50 = 850 is pulled back to 999 - 300 = 699. The left and top
// limits win over the right and bottom ones, so a dialog larger than the work area starts at (0,
// 0) and keeps its caption reachable.
TEST_P(Centring, CentresOverTheReferenceInsideTheWorkArea) {
    const CentreRow& r = GetParam();
    EXPECT_EQ(centredPosition(r.reference, r.dialog, kWork), r.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, Centring,
    ::testing::Values(CentreRow{"Centred", {100, 100, 400, 300}, {200, 100}, {200, 200}},
                      CentreRow{"OddDifferenceTruncates", {0, 0, 401, 301}, {200, 100}, {100, 100}},
                      // Ends one row above the work area's last row.
                      CentreRow{"NearTheBottom", {100, 650, 400, 200}, {200, 100}, {200, 659}},
                      CentreRow{"NearTheRight", {900, 100, 200, 100}, {300, 100}, {699, 100}},
                      CentreRow{"LargerThanTheWorkArea", {0, 0, 1000, 760}, {1200, 900}, {0, 0}},
                      CentreRow{"SmallerReference", {10, 10, 20, 20}, {100, 60}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SkinFlagRow {
    const char* name;
    int flags;
    bool changed;
    const char* minimize;
    const char* maximize;
    const char* close;
    const char* single;
};

class ButtonSkinFlag : public ::testing::TestWithParam<SkinFlagRow> {};

// The marks are "2" for the first button of the row, "0" for the middle, "1" for the last, "3" for
// a lone one and empty for none. The single flag is "1" when the flags ask for neither minimise
// nor maximise, which includes the row without buttons.
TEST_P(ButtonSkinFlag, MarksTheFirstMiddleLastOrOnlyButtonOfTheRow) {
    const SkinFlagRow& r = GetParam();
    const ButtonSkinFlags f = buttonSkinFlags(r.flags);
    EXPECT_EQ(f.changed, r.changed);
    EXPECT_EQ(f.minimize, QString::fromUtf8(r.minimize));
    EXPECT_EQ(f.maximize, QString::fromUtf8(r.maximize));
    EXPECT_EQ(f.close, QString::fromUtf8(r.close));
    // The menu button takes no place in the row, so its mark stays empty for these flags.
    EXPECT_EQ(f.menu, QString());
    EXPECT_EQ(singleButtonFlag(r.flags), QString::fromUtf8(r.single));
}

// Comparing the rows shows the bits: 0x08000000 brings close, 0x8000 maximise and 0x4000 minimise.
// MinClose still expects "0" for the absent maximise button, while MaxClose expects an empty mark
// for the absent minimise button.
INSTANTIATE_TEST_SUITE_P(
    Flags, ButtonSkinFlag,
    ::testing::Values(SkinFlagRow{"All", 0x0800E801, true, "2", "0", "1", ""},
                      SkinFlagRow{"MinMax", 0x0000E801, true, "2", "1", "", ""},
                      SkinFlagRow{"MinClose", 0x08006801, true, "2", "0", "1", ""},
                      SkinFlagRow{"MinOnly", 0x00006801, true, "3", "", "", ""},
                      SkinFlagRow{"MaxClose", 0x0800A801, true, "", "2", "1", ""},
                      SkinFlagRow{"MaxOnly", 0x0000A801, true, "", "3", "", ""},
                      SkinFlagRow{"CloseOnly", 0x08000803, true, "", "", "3", "1"},
                      SkinFlagRow{"None", 0x00002803, false, "", "", "", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MenuRow {
    const char* name;
    bool minimized;
    bool maximized;
    int flags;
    SystemMenuState enabled;
};

class SystemMenu : public ::testing::TestWithParam<MenuRow> {};

// Entries are compared one by one so that a failure names the entry. Restore is enabled in the
// maximised and the minimised state, and both of them switch off move and size. FixedSizeDialog
// keeps maximise while size is off, so the size entry does not follow the maximise bit alone.
TEST_P(SystemMenu, EnablesTheEntriesAsTheNativeMenuDoes) {
    const MenuRow& r = GetParam();
    const SystemMenuState s = systemMenuState(r.minimized, r.maximized, r.flags);
    EXPECT_EQ(s.restore, r.enabled.restore);
    EXPECT_EQ(s.move, r.enabled.move);
    EXPECT_EQ(s.size, r.enabled.size);
    EXPECT_EQ(s.minimize, r.enabled.minimize);
    EXPECT_EQ(s.maximize, r.enabled.maximize);
    EXPECT_EQ(s.close, r.enabled.close);
}

// enabled: restore, move, size, minimize, maximize, close
INSTANTIATE_TEST_SUITE_P(
    States, SystemMenu,
    ::testing::Values(
        MenuRow{
            "NormalMainWindow", false, false, 0x0800E801, {false, true, true, true, true, true}},
        MenuRow{"MaximisedMainWindow",
                false,
                true,
                0x0800E801,
                {true, false, false, true, false, true}},
        MenuRow{"MinimisedMainWindow",
                true,
                false,
                0x0800E801,
                {true, false, false, false, true, true}},
        MenuRow{
            "CloseOnlyDialog", false, false, 0x08002803, {false, true, false, false, false, true}},
        MenuRow{
            "FixedSizeDialog", false, false, 0x0800A903, {false, true, false, false, true, true}},
        MenuRow{"NoCloseHint", false, false, 0x0000E801, {false, true, true, true, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
