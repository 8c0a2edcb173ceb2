// How the font dialog picks its family, style and size rows.
#include "FwFontDialogRules.h"

#include <gtest/gtest.h>

using namespace FwFontRules;

namespace {

// The foundry is expected without its brackets. A bracket pair counts when a "[" is closed by a
// later "]", so "odd [x" and "a ]b[" come back whole as the family.
struct SplitRow {
    const char* name;
    const char* text;
    const char* family;
    const char* foundry;
};

TEST(FontFamilyName, SplitsTheBracketedFoundryAndCapitalisesEveryWord) {
    const SplitRow rows[] = {
        {"plain name", "DejaVu Sans", "DejaVu Sans", ""},
        {"lower case words", "dejavu sans mono", "Dejavu Sans Mono", ""},
        {"foundry after a blank", "helvetica [adobe]", "Helvetica", "Adobe"},
        {"foundry without a blank", "Courier[bitstream inc]", "Courier", "Bitstream Inc"},
        {"no closing bracket", "odd [x", "Odd [x", ""},
        {"closing bracket before opening", "a ]b[", "A ]b[", ""},
        {"empty", "", "", ""},
    };
    for (const SplitRow& row : rows) {
        // Adds the row's name to every failure message inside this pass of the loop. The checks
        // use EXPECT, so one bad row does not hide the rows after it.
        SCOPED_TRACE(row.name);
        const FamilyName parts = splitFamily(QString::fromUtf8(row.text));
        EXPECT_EQ(parts.family, QString::fromUtf8(row.family));
        EXPECT_EQ(parts.foundry, QString::fromUtf8(row.foundry));
    }
}

// The three names are tried in the order of the fields, and row is the zero-based position in the
// list.
struct FamilyRow {
    const char* name;
    const char* asked;
    const char* defaultFamily;
    const char* lastResort;
    int row;
};

// "courier [bitstream]" is expected at row 1, so case does not matter here. "Courier [URW]" has no
// entry with that foundry and falls back to the first Courier, row 0.
TEST(FontFamilyRow, PrefersFamilyAndFoundryThenFamilyThenTheDefaultThenTheLastResort) {
    const QStringList listed{QStringLiteral("Courier [Adobe]"),
                             QStringLiteral("Courier [Bitstream]"), QStringLiteral("DejaVu Sans"),
                             QStringLiteral("DejaVu Serif")};
    const FamilyRow rows[] = {
        {"family and foundry", "courier [bitstream]", "", "", 1},
        {"family with another foundry", "Courier [URW]", "", "", 0},
        {"family without foundry", "DejaVu Serif", "", "", 3},
        {"default font's family", "Nowhere", "DejaVu Serif", "DejaVu Sans", 3},
        {"last resort family", "Nowhere", "Elsewhere", "DejaVu Sans", 2},
        {"nothing matches", "Nowhere", "Elsewhere", "Anywhere", 0},
    };
    for (const FamilyRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(chooseFamilyRow(listed, QString::fromUtf8(row.asked),
                                  QString::fromUtf8(row.defaultFamily),
                                  QString::fromUtf8(row.lastResort)),
                  row.row);
    }
    // Without any entry there is no row to select, hence -1. A filled list with no match gives 0
    // instead.
    EXPECT_EQ(chooseFamilyRow({}, QStringLiteral("DejaVu Sans"), QString(), QString()), -1);
}

struct StyleRow {
    const char* name;
    QStringList styles;
    const char* asked;
    int row;
};

TEST(FontStyleRow, TakesTheAskedStyleElseItsItalicOrObliqueTwinElseTheFirst) {
    // The lists differ just in the word for the slanted styles, so "Bold Italic" and "Bold
    // Oblique" must both reach row 3 in either list.
    const QStringList oblique{"Book", "Bold", "Oblique", "Bold Oblique"};
    const QStringList italic{"Book", "Bold", "Italic", "Bold Italic"};
    const StyleRow rows[] = {
        {"exact", oblique, "Bold", 1},
        {"Bold Italic finds Bold Oblique", oblique, "Bold Italic", 3},
        {"Oblique finds Italic", italic, "Oblique", 2},
        {"Bold Oblique finds Bold Italic", italic, "Bold Oblique", 3},
        {"no twin", QStringList{"Book", "Bold"}, "Bold Italic", 0},
        {"unknown", italic, "Light", 0},
        {"case matters", italic, "bold", 0},
        {"none", QStringList{}, "Bold", -1},
    };
    for (const StyleRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(chooseStyleRow(row.styles, QString::fromUtf8(row.asked)), row.row);
    }
}

TEST(FontSizeRow, TakesTheFirstSizeNotBelowTheAskedOneElseTheLast) {
    // The sizes ascend. Asked for 9, the first size not below it is 10, row 1; 13 and 512 exceed
    // them all and get the last row, 2.
    const QList<int> sizes{8, 10, 12};
    const struct {
        int asked;
        int row;
    } rows[] = {{9, 1}, {8, 0}, {10, 1}, {0, 0}, {12, 2}, {13, 2}, {512, 2}};
    // The row type has no name field, so the asked size is streamed to identify a failure.
    for (const auto& row : rows)
        EXPECT_EQ(chooseSizeRow(sizes, row.asked), row.row) << row.asked;
    EXPECT_EQ(chooseSizeRow({}, 9), -1);
}

} // namespace
