// The skinned font dialog over the DejaVu fonts that the install script brings: its
// size, the choice that a font sets, the size edit, the sample, results and texts.
#include "FwChromeFixtures.h"
#include "FwFontDialog.h"
#include "FwTestKit.h"
#include "FwWindowKit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest/QTest>

namespace {

const QString kSans = QStringLiteral("DejaVu Sans");
const QString kSerif = QStringLiteral("DejaVu Serif");

// The fixture's members are built before SetUp() and destroyed after TearDown(), so they outlive
// the dialogs that the test bodies create on the stack.
class FontDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // QFontDatabase needs a running GUI application, so this comes before the font check. A
        // skip here also skips the test body.
        mp::test::qtApp();
        if (!QFontDatabase().families().contains(kSans))
            GTEST_SKIP() << "the DejaVu fonts are not installed";
    }
    void TearDown() override { mp::test::TimeLimit::closeStrayModals(); }

    static QFont font(const QString& family, int points, bool bold = false) {
        QFont f(family, points);
        f.setBold(bold);
        return f;
    }

    mp::test::FwLayout layout;
    mp::test::TimeLimit limit{30000};
};

TEST_F(FontDialog, IsFixedAt500By400TimesTheScreenScaleTruncated) {
    const struct {
        double zoom;
        QSize size;
    } rows[] = {{1.0, {500, 400}}, {1.25, {625, 500}}, {1.5, {750, 600}}, {1.33, {665, 532}}};
    for (const auto& row : rows) {
        // Declared before the dialog so that the scale is already set when the constructor works
        // out its size; being destroyed in reverse order, the dialog goes first. At 1.25, 500 by
        // 400 becomes 625 by 500.
        mp::test::ZoomFactor zoom(row.zoom);
        FwFontDialog dialog;
        EXPECT_EQ(dialog.size(), row.size) << row.zoom;
        // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
        EXPECT_EQ(dialog.minimumSize(), row.size);
        EXPECT_EQ(dialog.maximumSize(), row.size);
    }
}

TEST_F(FontDialog, AGivenFontSelectsItsFamilyStyleAndSizeAndDrawsTheSample) {
    mp::test::ZoomFactor zoom(1.0);
    QFont wanted = font(kSerif, 13, true);
    wanted.setUnderline(true);
    FwFontDialog dialog(wanted);
    EXPECT_EQ(dialog.familyList()->currentText(), kSerif);
    EXPECT_EQ(dialog.styleList()->currentText(), QStringLiteral("Bold"));
    EXPECT_EQ(dialog.sizeEdit()->text(), QStringLiteral("13")); // scalable: the asked size
    // 13 is not a listed size, so the list selects the next larger one, 14, while the edit and the
    // sample keep 13. The list selection must not write back into the edit here.
    EXPECT_EQ(dialog.sizeList()->currentText(), QStringLiteral("14"));
    const QFont sample = dialog.currentFont();
    EXPECT_EQ(sample.family(), kSerif);
    EXPECT_EQ(sample.pointSize(), 13);
    EXPECT_TRUE(sample.bold());
    EXPECT_TRUE(sample.underline());
    EXPECT_FALSE(sample.strikeOut());
    EXPECT_EQ(dialog.sampleEdit()->text(), QStringLiteral("AaBbYyZz"));
}

// A plain font's style text is "Normal", which the database never lists; the first row
// ("Oblique", "Condensed Italic") was selected while the sample stayed upright.
TEST_F(FontDialog, AGivenFontSelectsTheStyleItResolvesTo) {
    const struct {
        const char* family;
        bool bold, italic;
        const char* style;
    } rows[] = {
        {"DejaVu Sans", false, false, "Book"},
        {"DejaVu Sans Mono", false, false, "Book"},
        {"DejaVu Serif", false, false, "Book"},
        {"DejaVu Sans", false, true, "Oblique"},
        {"DejaVu Sans Mono", true, true, "Bold Oblique"},
        {"DejaVu Serif", false, true, "Italic"},
        {"DejaVu Serif", true, false, "Bold"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.family) + " " + row.style);
        QFont asked = font(QLatin1String(row.family), 12, row.bold);
        asked.setItalic(row.italic);
        FwFontDialog dialog(asked);
        EXPECT_EQ(dialog.familyList()->currentText(), QLatin1String(row.family));
        EXPECT_EQ(dialog.styleList()->currentText(), QLatin1String(row.style));
        // QFontInfo describes the font that was actually matched, whereas QFont would only repeat
        // the request. That is how a sample drawn in another style than the selected row shows up.
        const QFontInfo sample(dialog.currentFont());
        EXPECT_EQ(sample.family(), QLatin1String(row.family));
        EXPECT_EQ(sample.bold(), row.bold);
        EXPECT_EQ(sample.italic(), row.italic);
        EXPECT_EQ(sample.pointSize(), 12);
        // Accepting must hand over the same font that the sample shows, without resolving the
        // style a second time.
        dialog.done(QDialog::Accepted);
        EXPECT_EQ(dialog.selectedFont(), dialog.currentFont());
    }
}

// "Condensed Bold Oblique" was cut and the lists scrolled sideways.
TEST_F(FontDialog, TheListsShowTheirLongestRowsWhole) {
    mp::test::ZoomFactor zoom(1.0);
    for (const QString& family : {kSans, QStringLiteral("DejaVu Sans Mono"), kSerif}) {
        SCOPED_TRACE(family.toStdString());
        FwFontDialog dialog(font(family, 12));
        dialog.show();
        // Layout and scroll bar visibility mean something only once the window is shown; in a
        // hidden dialog every scroll bar counts as invisible and the checks would pass for
        // nothing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (FwFontListView* list : {dialog.styleList(), dialog.sizeList()}) {
            EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
            for (const QString& row : list->model()->stringList())
                EXPECT_LE(list->fontMetrics().horizontalAdvance(row), list->viewport()->width())
                    << row.toStdString();
        }
        EXPECT_FALSE(dialog.familyList()->horizontalScrollBar()->isVisible());
    }
}

// A font set in pixels has a pointSize() of -1, so the dialog must ask QFontInfo instead. The
// result depends on the screen's resolution, hence the computed expectation: at 96 dpi, 20 pixels
// are 20 * 72 / 96 = 15 points.
TEST_F(FontDialog, AFontInPixelsIsAskedAtThePointSizeItResolvesTo) {
    QFont pixels(kSans);
    pixels.setPixelSize(20);
    FwFontDialog dialog(pixels);
    EXPECT_EQ(dialog.sizeEdit()->text(), QString::number(QFontInfo(pixels).pointSize()));
}

TEST_F(FontDialog, TheSizeEditTakesOneTo512AndItsValueRulesTheSample) {
    FwFontDialog dialog(font(kSans, 12));
    // The spy starts after construction, so signals sent while the dialog sets itself up are not
    // counted.
    QSignalSpy changed(&dialog, &FwFontDialog::currentFontChanged);
    QLineEdit* edit = dialog.sizeEdit();
    edit->clear();
    // The keys arrive one at a time: 5 and 51 are accepted, and the 3 is refused because 513 is
    // above 512, which leaves 51.
    QTest::keyClicks(edit, QStringLiteral("513"));
    EXPECT_EQ(edit->text(), QStringLiteral("51"));

    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("9"));
    EXPECT_EQ(dialog.sizeList()->currentText(), QStringLiteral("9"));
    // This key is appended to the 9 already there. The list can only go to its last row, 72, but
    // the sample follows the edit and becomes 99.
    QTest::keyClicks(edit, QStringLiteral("9")); // 99: above every listed size
    EXPECT_EQ(dialog.sizeList()->currentText(), QStringLiteral("72"));
    EXPECT_EQ(dialog.currentFont().pointSize(), 99);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("13"));
    EXPECT_EQ(dialog.sizeList()->currentText(), QStringLiteral("14"));
    EXPECT_EQ(dialog.currentFont().pointSize(), 13);
    // Typing passes through intermediate values, such as 1 on the way to 13, so only a lower bound
    // and the last font sent are checked.
    EXPECT_GE(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).value<QFont>().pointSize(), 13);
}

// The keys go to the edit, but the list moves by rows, not by points: from 12 down to 14, then up
// through 12 to 11. Each move also rewrites the edit and the sample.
TEST_F(FontDialog, UpAndDownInTheSizeEditMoveTheSizeList) {
    FwFontDialog dialog(font(kSans, 12));
    QTest::keyClick(dialog.sizeEdit(), Qt::Key_Down);
    EXPECT_EQ(dialog.sizeList()->currentText(), QStringLiteral("14"));
    EXPECT_EQ(dialog.sizeEdit()->text(), QStringLiteral("14"));
    EXPECT_EQ(dialog.currentFont().pointSize(), 14);
    QTest::keyClick(dialog.sizeEdit(), Qt::Key_Up);
    QTest::keyClick(dialog.sizeEdit(), Qt::Key_Up);
    EXPECT_EQ(dialog.sizeEdit()->text(), QStringLiteral("11"));
}

TEST_F(FontDialog, ClickingAFamilyAndAStyleAsksForThemAndSwitchesAddEffects) {
    FwFontDialog dialog(font(kSans, 12));
    dialog.show();
    QSignalSpy changed(&dialog, &FwFontDialog::currentFontChanged);
    FwFontListView* families = dialog.familyList();
    const int serif = families->model()->stringList().indexOf(kSerif);
    // indexOf() gives -1 for a family that is not listed, which must not reach setCurrentItem().
    ASSERT_GE(serif, 0);
    families->setCurrentItem(serif);
    EXPECT_EQ(dialog.currentFont().family(), kSerif);
    // A change of family keeps the size that was asked for.
    EXPECT_EQ(dialog.currentFont().pointSize(), 12);

    FwFontListView* styles = dialog.styleList();
    // The row is looked up only after the family change, because the style rows depend on the
    // family: DejaVu Serif has Italic where DejaVu Sans has Oblique.
    const int bold = styles->model()->stringList().indexOf(QStringLiteral("Bold"));
    ASSERT_GE(bold, 0);
    styles->setCurrentItem(bold);
    EXPECT_TRUE(dialog.currentFont().bold());

    dialog.strikeoutSwitch()->click();
    EXPECT_TRUE(dialog.currentFont().strikeOut());
    // One signal each for the family, the style and the strikeout switch. A family change that
    // updates the styles as well must still report only once.
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(FontDialog, AWritingSystemListsItsFamiliesAndShowsItsSampleText) {
    FwFontDialog dialog(font(kSans, 12));
    QComboBox* combo = dialog.writingSystemCombo();
    EXPECT_EQ(combo->itemText(0), QFontDatabase::writingSystemName(QFontDatabase::Any));
    const int greek = combo->findText(QFontDatabase::writingSystemName(QFontDatabase::Greek));
    ASSERT_GE(greek, 0);
    combo->setCurrentIndex(greek);
    // QComboBox emits activated() only for a choice made by the user, not for setCurrentIndex(),
    // so the test emits it itself.
    emit combo->activated(greek);
    EXPECT_EQ(dialog.sampleEdit()->text(),
              QFontDatabase::writingSystemSample(QFontDatabase::Greek));
    const QStringList listed = dialog.familyList()->model()->stringList();
    // The comparison covers order as well as content: the list shows the database's families for
    // Greek exactly as returned.
    EXPECT_EQ(listed, QFontDatabase().families(QFontDatabase::Greek));
    EXPECT_TRUE(listed.contains(kSans));
}

TEST_F(FontDialog, AcceptingSelectsTheSampleFontAndCancellingMakesItADefaultFont) {
    FwFontDialog dialog(font(kSerif, 16));
    QSignalSpy selected(&dialog, &FwFontDialog::fontSelected);
    // Before any result the selected font is a default QFont, even though the dialog was given a
    // font and already shows it.
    EXPECT_EQ(dialog.selectedFont(), QFont());
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(dialog.selectedFont(), dialog.currentFont());
    EXPECT_EQ(dialog.selectedFont().family(), kSerif);
    ASSERT_EQ(selected.count(), 1);

    // Rejecting after an acceptance must also wipe the font accepted earlier, and must not emit
    // fontSelected again.
    dialog.done(QDialog::Rejected);
    EXPECT_EQ(dialog.selectedFont(), QFont());
    EXPECT_EQ(selected.count(), 1);
}

TEST_F(FontDialog, OpenConnectsTheReceiverForOneAcceptanceAndDoneAlwaysDisconnects) {
    FwFontDialog dialog(font(kSans, 10));
    FwFontDialog receiver; // any member will do: another dialog's signal
    QSignalSpy got(&receiver, &FwFontDialog::currentFontChanged);
    // A signal may be connected to another signal, so the receiver re-emits what it gets and the
    // spy on it records each delivery.
    dialog.open(&receiver, SIGNAL(currentFontChanged(QFont)));
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    dialog.done(QDialog::Accepted);
    ASSERT_EQ(got.count(), 1);
    EXPECT_EQ(got.at(0).at(0).value<QFont>().family(), kSans);
    // The first done() has dropped the connection, so a second acceptance no longer reaches the
    // receiver.
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(got.count(), 1);

    // Shows that rejecting disconnects too: it delivers nothing itself, and the acceptance after
    // it finds no receiver. Without that, receivers would pile up over repeated open() calls.
    dialog.open(&receiver, SIGNAL(currentFontChanged(QFont)));
    dialog.done(QDialog::Rejected);
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(got.count(), 1);
}

TEST_F(FontDialog, ReturnInTheFamilyListAccepts) {
    FwFontDialog dialog(font(kSans, 10));
    mp::test::ModalAnswerer answerer;
    // exec() blocks in its own event loop, so the answer has to be set up before the call. The
    // ASSERT inside the lambda leaves only the lambda, not the test.
    answerer.answerNext([](QWidget* window) {
        auto* d = qobject_cast<FwFontDialog*>(window);
        ASSERT_NE(d, nullptr);
        QTest::keyClick(d->familyList(), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.selectedFont().family(), kSans);
}

TEST_F(FontDialog, ALanguageSwitchRetranslatesTheEightTextsButNotTheTitle) {
    FwFontDialog dialog;
    mp::test::MarkingTranslator marking;
    // The translator arrives after the dialog is built, so its texts can change only through a
    // language change event; this delivers the pending ones.
    QCoreApplication::processEvents();
    const auto mark = [](const char* text) {
        return mp::test::MarkingTranslator::mark("FwFontDialog", QLatin1String(text));
    };
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Font"));
    // Labels, group boxes and check boxes go into one list, so the test does not depend on which
    // kind of widget carries a text.
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
        texts << box->title();
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        texts << box->text();
    // The ampersands mark the keyboard shortcuts and are part of the source text, so a lookup
    // without them would not match.
    for (const char* text : {"&Font", "Font st&yle", "&Size", "Effects", "Stri&keout", "&Underline",
                             "Sample", "Wr&iting System"})
        EXPECT_TRUE(texts.contains(mark(text))) << text;
}

TEST_F(FontDialog, TheContentSitsInTheSkinFramesWithoutACloseButton) {
    FwFontDialog dialog;
    // findChild() searches the whole tree by object name and type, so renaming one of these
    // widgets makes it return null.
    EXPECT_NE(dialog.findChild<QFrame*>(QStringLiteral("frmFontDialogContent")), nullptr);
    EXPECT_NE(dialog.findChild<QFrame*>(QStringLiteral("frmButtonBoxBackGround")), nullptr);
    EXPECT_NE(dialog.findChild<QLineEdit*>(QStringLiteral("sampleEdit")), nullptr);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    // Even without a given font the dialog fills its family list on construction.
    EXPECT_GT(dialog.familyList()->count(), 0);
}

} // namespace
