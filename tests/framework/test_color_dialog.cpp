// The skinned colour dialog: its results, the custom colours and their store, the grids,
// field, strip and panel kept in step, and colours dropped on it.
#include "FwChromeFixtures.h"
#include "FwColorDialog.h"
#include "FwColorDialogParts.h"
#include "FwSettings.h"
#include "FwTestKit.h"
#include "FwWindowKit.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

// Drives the colour dialog with simulated clicks, keys and drops, then checks that the cells,
// field, strip, panel and store agree. The colour tables, the desktop size and the picker size sit
// behind static calls and outlive a dialog, so the fixture resets them before and after a test. A
// test prepares tables, sizes and store before it constructs the dialog, because stored colours
// are read and the grids are decided on at that point. Clicks and drops find their cells through
// the grid's own geometry, and cells are numbered column by column.
class ColorDialog : public ::testing::Test {
protected:
    void SetUp() override {
        FwColorDialog::resetTablesForTest();
        FwColorDialog::setDesktopSizeForTest(QSize(1280, 1024));
        FwColorPicker::setPickerSize(QSize(220, 200));
    }
    void TearDown() override {
        // Dialogs still open are closed first, so that none is at work while the shared tables and
        // sizes are reset below.
        mp::test::TimeLimit::closeStrayModals();
        // A default QSize is invalid and takes the place of the 1280 by 1024 from SetUp, so the
        // pretended desktop does not carry over into later tests.
        FwColorDialog::setDesktopSizeForTest(QSize());
        FwColorPicker::setPickerSize(QSize(220, 200));
        FwColorDialog::resetTablesForTest();
    }

    // The caller owns the returned store. Tests let it go out of scope before they build a dialog,
    // or open it after the dialog is gone, so that two holders of unsynced values do not overlap.
    static std::unique_ptr<QSettings> store() {
        return FwSettings::openOrganisationStore(QStringLiteral("Trolltech"));
    }
    static QString key(int i) { return QStringLiteral("Qt/customColors/%1").arg(i); }

    // A drop of mime on widget at pos, as the toolkit delivers it; whether it was taken.
    static bool drop(QWidget* widget, const QPoint& pos, const QMimeData& mime) {
        // Qt delivers a drop only to a widget that has accepted the drag enter, so the enter event
        // goes first and its refusal already counts as a refused drop.
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &dropped);
        return dropped.isAccepted();
    }
    // Asking the grid keeps the point inside the intended cell even if cell sizes change. Left to
    // right, cell (1, 3) spans x 84 to 111 and y 24 to 47, so its centre is (97, 35).
    static QPoint centre(FwWellArray* grid, int row, int column) {
        return grid->cellGeometry(row, column).center();
    }

    // These members are built before SetUp and destroyed after TearDown, so the layout is there
    // when the static resets run.
    mp::test::FwLayout layout;
    mp::test::ZoomFactor zoom{1.0};
    mp::test::TimeLimit limit{30000};
};

TEST_F(ColorDialog, ColoursWithAlphaComeOutOpaqueAndTheSelectedColourOnlyOnAcceptance) {
    FwColorDialog dialog;
    EXPECT_FALSE(dialog.selectedColor().isValid());
    QSignalSpy selected(&dialog, &FwColorDialog::colorSelected);

    dialog.setCurrentColor(QColor(10, 20, 30, 128));
    EXPECT_EQ(dialog.currentColor(), QColor(10, 20, 30));
    EXPECT_EQ(dialog.currentColor().alpha(), 255);
    // The QRgb form has to be opaque too: qRgb sets alpha to 255, so a surviving alpha of 128
    // would make the two values differ.
    EXPECT_EQ(dialog.d_currentColor(), qRgb(10, 20, 30));
    EXPECT_EQ(dialog.currentAlpha(), 255);

    dialog.done(QDialog::Accepted);
    EXPECT_EQ(dialog.selectedColor(), QColor(10, 20, 30));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).value<QColor>(), QColor(10, 20, 30));

    // A rejecting done clears the colour accepted earlier and emits nothing, so the signal count
    // stays at 1.
    dialog.done(QDialog::Rejected);
    EXPECT_FALSE(dialog.selectedColor().isValid());
    EXPECT_EQ(selected.count(), 1);
}

TEST_F(ColorDialog, OpenConnectsTheReceiverUntilTheNextDoneWhateverItsResult) {
    FwColorDialog dialog;
    // Any member will do; a signal of another dialog is one that a spy can watch.
    FwColorDialog receiver;
    QSignalSpy got(&receiver, &FwColorDialog::currentColorChanged);
    // The receiver's signal stands in for a slot. The colour set below changes the dialog and not
    // the receiver, so the single count comes from the connection made here.
    dialog.open(&receiver, SIGNAL(currentColorChanged(QColor)));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    dialog.setCurrentColor(QColor(Qt::red));
    dialog.done(QDialog::Accepted);
    ASSERT_EQ(got.count(), 1);
    EXPECT_EQ(got.at(0).at(0).value<QColor>(), QColor(Qt::red));

    dialog.done(QDialog::Accepted); // no longer connected
    EXPECT_EQ(got.count(), 1);

    dialog.open(&receiver, SIGNAL(currentColorChanged(QColor)));
    // The rejecting done delivers nothing but still ends the connection, which is why the
    // accepting done after it does not reach the receiver either.
    dialog.done(QDialog::Rejected);
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(got.count(), 1);
}

TEST_F(ColorDialog, CustomCellsPickTheNextIndexAndAddWritesThereAndWrapsAfterFifteen) {
    FwColorDialog::setCustomColor(7, qRgb(1, 2, 3));
    FwColorDialog dialog;
    dialog.show();
    FwColorWell* custom = dialog.customGrid();
    ASSERT_NE(custom, nullptr);

    // The custom grid has 2 rows and counts down its columns, so cell (1, 3) is entry 1 + 3 * 2 =
    // 7, the one filled above.
    QTest::mouseClick(custom, Qt::LeftButton, Qt::NoModifier, centre(custom, 1, 3));
    EXPECT_EQ(custom->selectedRow(), 1);
    EXPECT_EQ(custom->selectedColumn(), 3);
    EXPECT_EQ(dialog.nextCustomIndex(), 7);
    EXPECT_EQ(dialog.currentColor(), QColor(1, 2, 3));

    // This colour is in neither grid, so the next index stays at 7 and the button overwrites the
    // entry that was just clicked.
    dialog.setCurrentColor(QColor(200, 100, 50));
    dialog.addCustomButton()->click();
    EXPECT_EQ(FwColorDialog::customColor(7), qRgb(200, 100, 50));
    EXPECT_EQ(dialog.nextCustomIndex(), 8);

    // Cell (1, 7) is entry 1 + 7 * 2 = 15, the last one. Adding there has to take the next index
    // back to 0, as 16 would lie outside the table.
    QTest::mouseClick(custom, Qt::LeftButton, Qt::NoModifier, centre(custom, 1, 7));
    EXPECT_EQ(dialog.nextCustomIndex(), 15);
    dialog.addCustomButton()->click();
    EXPECT_EQ(dialog.nextCustomIndex(), 0);
}

TEST_F(ColorDialog, AColourOfAGridIsSelectedAndFocusedThereAndOneOfNeitherChangesNoSelection) {
    FwColorDialog::setCustomColor(4, qRgb(9, 9, 9));
    FwColorDialog dialog;
    dialog.show();
    FwColorWell* standard = dialog.standardGrid();
    FwColorWell* custom = dialog.customGrid();

    // Entry 4 of the custom grid is row 0, column 2, since 0 + 2 * 2 = 4. Finding it also moves
    // the next index there, so a following add would replace this same entry.
    EXPECT_TRUE(dialog.selectColor(QColor(9, 9, 9)));
    EXPECT_EQ(custom->selectedRow(), 0);
    EXPECT_EQ(custom->selectedColumn(), 2);
    EXPECT_EQ(dialog.nextCustomIndex(), 4);

    dialog.setCurrentColor(QColor(170, 0, 0)); // standard entry 6: row 0, column 1
    EXPECT_EQ(standard->selectedRow(), 0);
    EXPECT_EQ(standard->selectedColumn(), 1);
    EXPECT_EQ(standard->currentRow(), 0);
    EXPECT_EQ(standard->currentColumn(), 1);
    EXPECT_EQ(dialog.focusWidget(), standard);
    // Selecting in one grid clears the other, with -1 for both row and column, so that the two
    // grids do not show a selection at once.
    EXPECT_EQ(custom->selectedRow(), -1);
    EXPECT_EQ(custom->selectedColumn(), -1);

    // A colour found in neither grid reports false and leaves the earlier selection standing,
    // although it no longer matches the colour asked for.
    EXPECT_FALSE(dialog.selectColor(QColor(1, 2, 250)));
    EXPECT_EQ(standard->selectedRow(), 0);
    EXPECT_EQ(standard->selectedColumn(), 1);
    EXPECT_EQ(custom->selectedRow(), -1);
}

TEST_F(ColorDialog, OnASmallDesktopThereAreNoGridsAndTheFieldIs150By100) {
    // The height of 300 is below the limit of 350, which is enough to make the desktop small even
    // though 800 is wide enough.
    FwColorDialog::setDesktopSizeForTest(QSize(800, 300));
    FwColorDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.standardGrid(), nullptr);
    EXPECT_EQ(dialog.customGrid(), nullptr);
    EXPECT_EQ(dialog.addCustomButton(), nullptr);
    EXPECT_TRUE(dialog.findChildren<QPushButton*>().size() == 2); // OK and Cancel
    EXPECT_EQ(dialog.picker()->contentsRect().size(), QSize(150, 100));
    // White is the last standard colour, yet without grids there is no cell to select and the
    // answer is false. Setting a current colour must still work, as the next lines check.
    EXPECT_FALSE(dialog.selectColor(QColor(Qt::white)));
    dialog.setCurrentColor(QColor(Qt::blue));
    EXPECT_EQ(dialog.currentColor(), QColor(Qt::blue));
}

TEST_F(ColorDialog, TheFieldIs220By200AndTheFieldStripAndPanelFollowEachOther) {
    // White has value 255, so the strip starts at its top and the first click on the field is read
    // with full value.
    FwColorDialog dialog(QColor(Qt::white));
    dialog.show();
    FwColorPicker* picker = dialog.picker();
    EXPECT_EQ(picker->contentsRect().size(), QSize(220, 200));

    // The left top corner of the field: hue 359, saturation 255, value of the strip.
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, picker->contentsRect().topLeft());
    EXPECT_EQ(picker->hue(), 359);
    EXPECT_EQ(picker->saturation(), 255);
    // QColor equality also compares the colour model, so an HSV colour differs from an RGB one of
    // the same shade. Comparing QRgb values avoids that.
    EXPECT_EQ(dialog.d_currentColor(), QColor::fromHsv(359, 255, 255).rgb());

    FwColorLuminancePicker* strip = dialog.valueStrip();
    const int y = strip->height() - 5; // the bottom of the range: value 0
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(5, y));
    EXPECT_EQ(strip->value(), 0);
    EXPECT_EQ(dialog.currentColor(), QColor(0, 0, 0));

    // The strip has just made the colour black, so green and blue are 0 and red 120 gives hue 0
    // and value 120.
    dialog.panel()->redEdit()->setValue(120); // typed in: field and strip follow
    EXPECT_EQ(dialog.currentColor(), QColor(120, 0, 0));
    EXPECT_EQ(picker->hue(), 0);
    EXPECT_EQ(strip->value(), 120);

    dialog.panel()->hueEdit()->setValue(120);
    // Saturation 255 and value 120 carry over from the red entry, so changing the hue alone to 120
    // gives pure green at 120.
    EXPECT_EQ(dialog.d_currentColor(), QColor::fromHsv(120, 255, 120).rgb());
}

TEST_F(ColorDialog, StoredCustomColoursAreReadWhenBuiltAndAllSixteenWrittenWhenDestroyed) {
    {
        // The inner scope closes this store before the dialog opens its own on the same keys; sync
        // writes the values out at once.
        auto s = store();
        s->setValue(key(0), uint(qRgb(10, 0, 0)));
        s->setValue(key(15), uint(qRgb(0, 0, 15)));
        s->sync();
    }
    FwColorDialog::setCustomColor(3, qRgb(3, 3, 3));
    FwColorDialog::resetTablesForTest(); // the value set above is not a host's: flag cleared
    {
        FwColorDialog dialog;
        EXPECT_EQ(FwColorDialog::customColor(0), qRgb(10, 0, 0));
        EXPECT_EQ(FwColorDialog::customColor(15), qRgb(0, 0, 15));
        EXPECT_EQ(FwColorDialog::customColor(1), 0xffffffff); // no value: as it was
        // The colour matches no cell, so the next index is still 0 and the add replaces the value
        // loaded from the store.
        dialog.setCurrentColor(QColor(44, 55, 66));
        dialog.addCustomButton()->click(); // entry 0
    }
    auto s = store();
    // Saving covers untouched entries as well: entry 1 had no stored value and is written as
    // opaque white.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(s->contains(key(i))) << i;
    EXPECT_EQ(s->value(key(0)).toUInt(), qRgb(44, 55, 66));
    EXPECT_EQ(s->value(key(1)).toUInt(), 0xffffffffu);
    EXPECT_EQ(s->value(key(15)).toUInt(), qRgb(0, 0, 15));
    // The file is the organisation's own, beside the product's main store.
    EXPECT_TRUE(QFileInfo::exists(layout.root() + QStringLiteral("/config/Trolltech.conf")));
}

TEST_F(ColorDialog, HostSetCustomColoursAreNeitherLoadedNorSaved) {
    {
        auto s = store();
        s->setValue(key(2), uint(qRgb(2, 2, 2)));
        s->sync();
    }
    // One entry set by the host is enough to switch off loading and saving for the whole table,
    // not just for entry 5.
    FwColorDialog::setCustomColor(5, qRgb(5, 5, 5));
    FwColorDialog::setCustomColor(99, qRgb(1, 1, 1)); // outside: ignored
    {
        FwColorDialog dialog;
        // The stored value for entry 2 was not loaded, so the entry keeps its initial white. The
        // store must still hold (2, 2, 2) afterwards, which shows that destruction did not write
        // the table over it.
        EXPECT_EQ(FwColorDialog::customColor(2), 0xffffffff);
    }
    auto s = store();
    EXPECT_FALSE(s->contains(key(5)));
    EXPECT_EQ(s->value(key(2)).toUInt(), qRgb(2, 2, 2));
    // Reading outside 0 to 15 gives opaque white, the same value as an unused entry, so a caller
    // cannot tell the two apart by the result.
    EXPECT_EQ(FwColorDialog::customColor(99), 0xffffffff);
    EXPECT_EQ(FwColorDialog::customColor(-1), 0xffffffff);
    EXPECT_EQ(FwColorDialog::customCount(), 16);
}

TEST_F(ColorDialog, StandardEntriesCanBeReplacedWithinTheTableOnly) {
    FwColorDialog::setStandardColor(6, qRgb(1, 2, 3));
    // Entries run from 0 to 47, so 48 and -1 are the nearest indexes outside the table on either
    // side.
    FwColorDialog::setStandardColor(48, qRgb(4, 5, 6));
    FwColorDialog::setStandardColor(-1, qRgb(4, 5, 6));
    FwColorDialog dialog;
    dialog.show();
    QTest::mouseClick(dialog.standardGrid(), Qt::LeftButton, Qt::NoModifier,
                      centre(dialog.standardGrid(), 0, 1));
    EXPECT_EQ(dialog.currentColor(), QColor(1, 2, 3));
}

TEST_F(ColorDialog, ADroppedColourLandsInTheCustomCellUnderItOpaque) {
    FwColorDialog dialog;
    dialog.show();
    FwColorWell* custom = dialog.customGrid();
    QMimeData mime;
    mime.setColorData(QColor(10, 20, 30, 40));
    // Cell (1, 2) is entry 1 + 2 * 2 = 5. The dropped alpha of 40 is lost, since the table holds
    // opaque colours.
    EXPECT_TRUE(drop(custom, centre(custom, 1, 2), mime));
    EXPECT_EQ(FwColorDialog::customColor(5), qRgb(10, 20, 30));

    QMimeData text;
    // The text spells a colour but is not colour data, so it must be refused and entry 0 must stay
    // white.
    text.setText(QStringLiteral("#ff0000"));
    EXPECT_FALSE(drop(custom, centre(custom, 0, 0), text));
    EXPECT_EQ(FwColorDialog::customColor(0), 0xffffffff);

    EXPECT_FALSE(dialog.standardGrid()->acceptDrops());
    EXPECT_TRUE(custom->acceptDrops());
}

TEST_F(ColorDialog, ADropBesideTheCellsOfAWiderGridWritesNoEntry) {
    // The grid writes dropped colours straight into this array, so the array is declared first and
    // outlives the grid.
    QRgb values[16];
    std::fill(std::begin(values), std::end(values), 0xffffffff);
    FwColorWell grid(nullptr, 2, 8, values);
    // Qt passes drag events only to widgets that accept drops. Without this line the refusals
    // below would say nothing about the position.
    grid.setAcceptDrops(true);
    grid.resize(300, 60); // the cells take 224 by 48
    QMimeData mime;
    mime.setColorData(QColor(Qt::red));
    // With 8 columns of 28 the cells end at x 223, and with 2 rows of 24 at y 47. This point is
    // past the right edge and the next one is below the cells, so neither has an entry to write.
    EXPECT_FALSE(drop(&grid, QPoint(250, 10), mime));
    EXPECT_FALSE(drop(&grid, QPoint(10, 55), mime));
    for (QRgb v : values)
        EXPECT_EQ(v, 0xffffffffu);
    // The last pixel that still belongs to a cell: row 1, column 7, which is entry 15.
    EXPECT_TRUE(drop(&grid, QPoint(223, 47), mime));
    EXPECT_EQ(values[15], qRgb(255, 0, 0));
}

TEST_F(ColorDialog, AColourDroppedOnTheSwatchBecomesTheCurrentColour) {
    FwColorDialog dialog;
    dialog.show();
    QSignalSpy changed(&dialog, &FwColorDialog::currentColorChanged);
    FwColorShowLabel* swatch = dialog.panel()->swatch();
    QMimeData mime;
    mime.setColorData(QColor(0, 128, 255));
    EXPECT_TRUE(drop(swatch, QPoint(5, 5), mime));
    EXPECT_EQ(swatch->color(), QColor(0, 128, 255));
    EXPECT_EQ(dialog.currentColor(), QColor(0, 128, 255));
    EXPECT_EQ(dialog.panel()->blueEdit()->value(), 255);
    // Swatch, panel and field all follow the drop, yet the change must be announced once and not
    // again for each part that is updated.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dialog.picker()->hue(), QColor(0, 128, 255).hsvHue());

    QMimeData none;
    EXPECT_FALSE(drop(swatch, QPoint(5, 5), none));
}

TEST_F(ColorDialog, ADragCarriesTheColourWithAnOutlinedPicture) {
    // The caller owns the returned mime data, hence the smart pointer.
    const std::unique_ptr<QMimeData> mime(FwColorDrag::colorMime(QColor(Qt::green)));
    EXPECT_EQ(FwColorDrag::droppedColor(mime.get()), QColor(Qt::green));
    const QImage picture = FwColorDrag::colorPicture(QColor(Qt::green), QSize(30, 20)).toImage();
    EXPECT_EQ(picture.size(), QSize(30, 20));
    // The corner belongs to the black outline, while the middle of the 30 by 20 picture shows the
    // colour itself.
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(15, 10), QColor(Qt::green));
    EXPECT_FALSE(FwColorDrag::droppedColor(nullptr).isValid());
}

TEST_F(ColorDialog, GridKeysMoveTheCurrentCellAndSpaceSelectsIt) {
    FwColorDialog dialog;
    dialog.show();
    FwColorWell* standard = dialog.standardGrid();
    // From (0, 0) the keys lead to (0, 1), (1, 1) and (1, 0); the second Left stays. Up leads to
    // (0, 0), the second Up stays and Down ends at (1, 0). That is standard entry 1, blue 127,
    // which Space then selects.
    standard->setCurrent(0, 0);
    QTest::keyClick(standard, Qt::Key_Right);
    QTest::keyClick(standard, Qt::Key_Down);
    QTest::keyClick(standard, Qt::Key_Left);
    QTest::keyClick(standard, Qt::Key_Left); // stays in the grid
    QTest::keyClick(standard, Qt::Key_Up);
    QTest::keyClick(standard, Qt::Key_Up);
    QTest::keyClick(standard, Qt::Key_Down);
    EXPECT_EQ(standard->currentRow(), 1);
    EXPECT_EQ(standard->currentColumn(), 0);
    QTest::keyClick(standard, Qt::Key_Space);
    EXPECT_EQ(dialog.currentColor(), QColor(0, 0, 127));
}

TEST_F(ColorDialog, AlphaIsHiddenAtFirstAndShownOnRequestYetColoursStayOpaque) {
    FwColorDialog dialog;
    EXPECT_FALSE(dialog.isAlphaVisible());
    dialog.showAlpha(true);
    EXPECT_TRUE(dialog.isAlphaVisible());
    // Showing the alpha field does not make alpha count: the 10 is dropped and both getters still
    // report 255.
    dialog.setCurrentAlpha(10);
    EXPECT_EQ(dialog.currentColor().alpha(), 255);
    EXPECT_EQ(dialog.currentAlpha(), 255);
}

TEST_F(ColorDialog, ALanguageChangeRetranslatesTheLabelsAndTheTitle) {
    FwColorDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Color"));
    // Creating the translator triggers the language change, and the event loop has to run once
    // before the widgets have taken their new texts.
    mp::test::MarkingTranslator marking;
    QCoreApplication::processEvents();
    const auto mark = [](const char* text) {
        return mp::test::MarkingTranslator::mark("FwColorDialog", QLatin1String(text));
    };
    EXPECT_EQ(dialog.windowTitle(), mark("Select Color"));
    EXPECT_EQ(dialog.addCustomButton()->text(), mark("&Add to Custom Colors"));
    // The search also returns hidden children, so the alpha label is found although alpha is not
    // shown in a new dialog.
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    for (const char* text : {"&Basic colors", "&Custom colors", "Hu&e:", "&Sat:", "&Val:", "&Red:",
                             "&Green:", "Bl&ue:", "A&lpha channel:"})
        EXPECT_TRUE(texts.contains(mark(text))) << text;
}

TEST_F(ColorDialog, TheContentSitsInTheSkinFramesAndTheWindowHasTheFixedDialogFlags) {
    FwColorDialog dialog;
    // The frames are looked up by object name, so renaming one makes the lookup return null and
    // fails the test.
    EXPECT_NE(dialog.findChild<QFrame*>(QStringLiteral("fwDialogExClient")), nullptr);
    EXPECT_NE(dialog.findChild<QFrame*>(QStringLiteral("frmFontDialogContent")), nullptr);
    EXPECT_NE(dialog.findChild<QFrame*>(QStringLiteral("frmButtonBoxBackGround")), nullptr);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_FALSE(dialog.isSizeGripEnabled());
}

} // namespace
