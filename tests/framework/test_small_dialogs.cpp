// The small skinned dialogs: the message box and its statics, the input dialog, the
// waiting dialog that only the program closes, and the skinned progress bar's rules.
#include "CustomProgressBar.h"
#include "FwChromeFixtures.h"
#include "FwInputDialog.h"
#include "FwMessageBox.h"
#include "FwTestKit.h"
#include "FwWaitingBar.h"
#include "FwWaitingWidget.h"
#include "FwWindowKit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

using Button = QDialogButtonBox::StandardButton;

class SmallDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        mp::test::qtApp();
        FwResourceMgr::setZoomDPIForTest(1.0);
    }
    void TearDown() override { mp::test::TimeLimit::closeStrayModals(); }

    static QIcon solidIcon(const QColor& colour) {
        QPixmap pixmap(64, 64);
        pixmap.fill(colour);
        return QIcon(pixmap);
    }
    static QColor shownColour(FwMessageBox& box) {
        const QPixmap shown = box.iconLabel()->pixmap(Qt::ReturnByValue);
        return shown.isNull() ? QColor() : shown.toImage().pixelColor(1, 1);
    }

    mp::test::FwLayout layout;
    mp::test::TimeLimit limit{30000};
};

struct StaticRow {
    const char* name;
    QDialogButtonBox::StandardButtons buttons;
    Button defaultButton;
    Button escapeButton;
    const char* press; // a button's text, or null for Escape
    Button result;
    FwMessageBox::Icon kind;
};

TEST_F(SmallDialogs, MessageBoxStaticsReturnTheClickedButtonAndNoButtonForEscape) {
    using B = QDialogButtonBox;
    const StaticRow rows[] = {
        {"question, No clicked", B::Yes | B::No, B::NoButton, B::NoButton, "No", B::No,
         FwMessageBox::Question},
        {"question, Escape gives no button, not the escape button", B::Yes | B::No, B::NoButton,
         B::No, nullptr, B::NoButton, FwMessageBox::Question},
        {"information, OK", B::Ok | B::Cancel, B::NoButton, B::NoButton, "OK", B::Ok,
         FwMessageBox::Information},
        {"warning, Cancel", B::Ok | B::Cancel, B::Ok, B::NoButton, "Cancel", B::Cancel,
         FwMessageBox::Warning},
        {"critical, Retry", B::Retry | B::Abort, B::NoButton, B::NoButton, "Retry", B::Retry,
         FwMessageBox::Critical},
    };
    using Static =
        Button (*)(QWidget*, const QString&, const QString&, B::StandardButtons, Button, Button);
    const Static statics[] = {nullptr, &FwMessageBox::information, &FwMessageBox::warning,
                              &FwMessageBox::critical, &FwMessageBox::question};
    for (const StaticRow& row : rows) {
        mp::test::ModalAnswerer answerer;
        int countInside = -1;
        QString title, text;
        FwMessageBox::Icon kind = FwMessageBox::NoIcon;
        answerer.answerNext([&](QWidget* window) {
            countInside = FwDialogBase::getPopupDialogCount();
            auto* box = qobject_cast<FwMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->labelInfo();
            kind = box->icon();
            if (row.press) {
                for (QAbstractButton* b : box->buttonBox()->buttons()) {
                    if (b->text().remove(QLatin1Char('&')) == QLatin1String(row.press))
                        b->click();
                }
            } else {
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        const Button result =
            statics[row.kind](nullptr, QStringLiteral("Title"), QStringLiteral("Text"), row.buttons,
                              row.defaultButton, row.escapeButton);
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(countInside, 1) << row.name;
        EXPECT_EQ(title, QStringLiteral("Title")) << row.name;
        EXPECT_EQ(text, QStringLiteral("Text")) << row.name;
        EXPECT_EQ(kind, row.kind) << row.name;
        EXPECT_EQ(FwDialogBase::getPopupDialogCount(), 0) << row.name;
    }
}

TEST_F(SmallDialogs, DefaultButtonWalkTakesTheFirstAcceptRoleButton) {
    using B = QDialogButtonBox;
    const struct {
        const char* name;
        B::StandardButtons buttons;
        Button asked;
        Button expected; // NoButton: none is the default
    } rows[] = {
        {"OK and Cancel: OK", B::Ok | B::Cancel, B::NoButton, B::Ok},
        {"Cancel and Save: Save", B::Cancel | B::Save, B::NoButton, B::Save},
        {"Yes and No have other roles: none", B::Yes | B::No, B::NoButton, B::NoButton},
        {"asked for No", B::Yes | B::No, B::No, B::No},
        {"asked for a button not in the box", B::Ok, B::Cancel, B::NoButton},
    };
    for (const auto& row : rows) {
        FwMessageBox box;
        box.setButtons(row.buttons);
        box.setDefaultButton(row.asked);
        Button found = B::NoButton;
        for (QAbstractButton* b : box.buttonBox()->buttons()) {
            if (static_cast<QPushButton*>(b)->isDefault())
                found = box.buttonBox()->standardButton(b);
        }
        EXPECT_EQ(found, row.expected) << row.name;
    }
    FwMessageBox box;
    QPushButton* foreign = new QPushButton(&box);
    box.setDefaultButton(foreign);
    EXPECT_FALSE(foreign->isDefault());
    QPushButton* named = box.addButton(QStringLiteral("Later"), QDialogButtonBox::Ignore);
    EXPECT_EQ(box.button(QDialogButtonBox::Ignore), named);
    EXPECT_EQ(named->text(), QStringLiteral("Later"));
}

TEST_F(SmallDialogs, MessageBoxIconFollowsItsKindAndSize) {
    FwMessageBox box;
    box.setIcon(FwMessageBox::Warning);
    EXPECT_FALSE(box.iconLabel()->pixmap(Qt::ReturnByValue).isNull()); // the style's own
    box.setIconWarning(solidIcon(Qt::red));
    EXPECT_EQ(shownColour(box), QColor(Qt::red));
    box.setIcon(FwMessageBox::Information);
    box.setIconWarning(solidIcon(Qt::green));
    EXPECT_NE(shownColour(box), QColor(Qt::green));
    // OK and wrong have no fallback icon.
    EXPECT_TRUE(box.messageBoxIcon(FwMessageBox::OK).isNull());
    EXPECT_TRUE(box.messageBoxIcon(FwMessageBox::Icon(9)).isNull());
    box.setIcon(FwMessageBox::Wrong);
    EXPECT_TRUE(box.iconLabel()->pixmap(Qt::ReturnByValue).isNull());
    box.setIconWrong(solidIcon(Qt::blue));
    EXPECT_EQ(shownColour(box), QColor(Qt::blue));

    {
        mp::test::ZoomFactor zoom(1.5);
        box.setIcon(FwMessageBox::Wrong);
        EXPECT_EQ(box.iconLabel()->pixmap(Qt::ReturnByValue).size(), QSize(48, 48));
        box.setIconSize(QSize(40, 20));
        EXPECT_EQ(box.iconLabel()->pixmap(Qt::ReturnByValue).size(), QSize(48, 48)); // stored only
        box.setIcon(FwMessageBox::Wrong);
        EXPECT_EQ(box.iconLabel()->pixmap(Qt::ReturnByValue).size(), QSize(40, 40));
    }
    // A given icon leaves the kind alone.
    box.setIcon(solidIcon(Qt::yellow));
    EXPECT_EQ(box.icon(), FwMessageBox::Wrong);
    EXPECT_EQ(shownColour(box), QColor(Qt::yellow));
}

TEST_F(SmallDialogs, MessageBoxIsAFramelessStayOnTopDialogWithoutSystemButtons) {
    FwMessageBox box;
    EXPECT_EQ(int(box.windowFlags()), 0x40803);
    EXPECT_EQ(box.objectName(), QStringLiteral("FwMessageBox"));
    EXPECT_NE(box.findChild<QFrame*>(QStringLiteral("fwDialogExClient")), nullptr);
    auto* info = box.findChild<QLabel*>(QStringLiteral("labelinfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->wordWrap());
    // Links of a message go through the gate for outside addresses, not straight out.
    EXPECT_FALSE(info->openExternalLinks());
}

TEST_F(SmallDialogs, MessageBoxLinksOpenOnlyWebAndMailAddresses) {
    mp::test::UrlRecorder recorder({QStringLiteral("http"), QStringLiteral("https"),
                                    QStringLiteral("file"), QStringLiteral("mailto")});
    FwMessageBox box;
    auto* info = box.findChild<QLabel*>(QStringLiteral("labelinfo"));
    for (const char* link : {"https://example.com/a", "file:///etc/passwd", "mailto:a@b.example",
                             "javascript:alert(1)", "smb://host/share"})
        emit info->linkActivated(QLatin1String(link));
    ASSERT_EQ(recorder.urls().size(), 2);
    EXPECT_EQ(recorder.urls().at(0), QUrl(QStringLiteral("https://example.com/a")));
    EXPECT_EQ(recorder.urls().at(1), QUrl(QStringLiteral("mailto:a@b.example")));
}

TEST_F(SmallDialogs, InputDialogGivesTheTypedTextOnOkAndRejectsOnCancel) {
    FwInputDialog dialog;
    dialog.setLabelText(QStringLiteral("Name:"));
    dialog.setTextValue(QStringLiteral("old"));
    dialog.setMaxInputLength(5);
    EXPECT_EQ(dialog.labelText(), QStringLiteral("Name:"));
    EXPECT_EQ(dialog.maxInputLength(), 5);
    EXPECT_EQ(int(dialog.windowFlags()), 0x08000803);

    mp::test::ModalAnswerer answerer;
    answerer.answerNext([](QWidget* window) {
        auto* edit = window->findChild<QLineEdit*>(QStringLiteral("editValue"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("abcdefgh"));
        window->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.textValue(), QStringLiteral("abcde"));
    answerer.pressButton(QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST_F(SmallDialogs, WaitingDialogIgnoresEscapeAndRejectUntilTheProgramClosesIt) {
    FwWaitingWidget waiting;
    EXPECT_EQ(int(waiting.windowFlags()), 0x803);
    mp::test::ModalAnswerer answerer;
    bool stillOpen = false;
    answerer.answerNext([&](QWidget* window) {
        QTest::keyClick(window, Qt::Key_Escape);
        waiting.reject();
        waiting.done(QDialog::Rejected);
        window->close();
        stillOpen = window->isVisible();
        waiting.closeDialog();
    });
    EXPECT_EQ(waiting.exec(), QDialog::Accepted);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(waiting.isVisible());
}

TEST_F(SmallDialogs, AnimationsFollowTheSizeOfTheirLabel) {
    // An unreadable file still gives an animation; it just shows nothing.
    const QString missing = layout.path(QStringLiteral("missing.gif"));
    FwWaitingWidget waiting;
    waiting.resize(120, 90);
    EXPECT_EQ(waiting.movie(), nullptr);
    waiting.setWaitingImage(missing);
    ASSERT_NE(waiting.movie(), nullptr);
    EXPECT_EQ(waiting.waitingImage(), missing);
    EXPECT_EQ(waiting.movie()->scaledSize(), QSize(120, 90));
    waiting.resize(200, 150);
    QResizeEvent resize(QSize(200, 150), QSize(120, 90));
    QApplication::sendEvent(&waiting, &resize);
    EXPECT_EQ(waiting.movie()->scaledSize(), QSize(200, 150));
    EXPECT_EQ(waiting.movieLabel()->geometry(), QRect(0, 0, 200, 150));
    // Another image replaces what the label shows, at the label's size; the old
    // animation goes (its address may come back for the new one).
    QPointer<QMovie> first = waiting.movie();
    const QString other = layout.path(QStringLiteral("other.gif"));
    waiting.setWaitingImage(other);
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(waiting.movieLabel()->movie(), nullptr);
    EXPECT_EQ(waiting.movieLabel()->movie(), waiting.movie());
    EXPECT_EQ(waiting.movieLabel()->movie()->fileName(), other);
    EXPECT_EQ(waiting.movieLabel()->movie()->scaledSize(), QSize(200, 150));

    FwWaitingBar bar;
    bar.resize(80, 10);
    bar.setMovieImage(missing);
    ASSERT_NE(bar.movie(), nullptr);
    EXPECT_EQ(bar.movie()->scaledSize(), QSize(80, 10));
    QResizeEvent barResize(QSize(60, 8), QSize(80, 10));
    QApplication::sendEvent(&bar, &barResize);
    EXPECT_EQ(bar.movie()->scaledSize(), QSize(60, 8));
}

TEST_F(SmallDialogs, ProgressMarginTextNeedsExactlyFourParts) {
    const struct {
        const char* text;
        FwChrome::Margins expected; // top, right, bottom, left
    } rows[] = {
        {"3,6,3,6", {3, 6, 3, 6}},
        {"1,2,3", {0, -1, -1, 0}},
        {"1,x,3,4", {1, 0, 3, 4}},
        {"", {0, -1, -1, 0}},
    };
    for (const auto& row : rows) {
        CustomProgressBar bar;
        bar.setProgressMargin(QLatin1String(row.text));
        EXPECT_EQ(bar.margins(), row.expected) << row.text;
        EXPECT_EQ(bar.progressMargin(), QLatin1String(row.text));
    }
}

TEST_F(SmallDialogs, ProgressBarPaintsSkinnedOnlyWithBothImagesAndALeftMargin) {
    QImage image(20, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    layout.mkdir(QStringLiteral("."));
    image.save(layout.path(QStringLiteral("bg.png")));
    image.save(layout.path(QStringLiteral("chunk.png")));
    CustomProgressBar bar;
    bar.setProgressPixmap(layout.path(QStringLiteral("bg.png")));
    bar.setProgressMargin(QStringLiteral("1,1,1,1"));
    EXPECT_FALSE(bar.paintsSkinned()); // one image only
    bar.setProgressPixmap(layout.path(QStringLiteral("bg.png")) + QLatin1Char(',') +
                          layout.path(QStringLiteral("chunk.png")));
    EXPECT_TRUE(bar.paintsSkinned());
    bar.setProgressPixmap(QStringLiteral("a,b,c")); // the images stay
    EXPECT_TRUE(bar.paintsSkinned());
    bar.setProgressMargin(QStringLiteral("1,1,1,0"));
    EXPECT_FALSE(bar.paintsSkinned());
    bar.setProgressMargin(QStringLiteral("1,1,1,1"));
    bar.setProgressPixmap(QStringLiteral("missing.png,") +
                          layout.path(QStringLiteral("chunk.png")));
    EXPECT_FALSE(bar.paintsSkinned());
    // Either way painting must not fail.
    bar.resize(100, 20);
    bar.setValue(50);
    EXPECT_FALSE(bar.grab().isNull());
}

TEST_F(SmallDialogs, ChunkWidthIsTheValuesShareOfTheGroove) {
    EXPECT_EQ(CustomProgressBar::chunkWidth(50, 0, 100, 200), 100);
    EXPECT_EQ(CustomProgressBar::chunkWidth(1, 0, 3, 10), 3);  // truncated
    EXPECT_EQ(CustomProgressBar::chunkWidth(5, 5, 5, 200), 0); // no range, no chunk
    EXPECT_EQ(CustomProgressBar::chunkWidth(2000000000, 0, 2000000000, 300), 300);
}

TEST_F(SmallDialogs, ANarrowProgressImageShowsTheHalvesOfBothEnds) {
    // Each source column has its own red value, so the copied columns can be told apart.
    QPixmap source(20, 4);
    {
        QImage columns(20, 4, QImage::Format_ARGB32);
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 4; ++y)
                columns.setPixel(x, y, qRgb(x * 10, 0, 0));
        source = QPixmap::fromImage(columns);
    }
    const FwChrome::Margins left6{0, 6, 0, 6};
    const QImage narrow = CustomProgressBar::sliced(source, left6, QSize(10, 4));
    ASSERT_FALSE(narrow.isNull());
    EXPECT_EQ(qRed(narrow.pixel(0, 1)), 0);
    EXPECT_EQ(qRed(narrow.pixel(4, 1)), 40);
    EXPECT_EQ(qRed(narrow.pixel(5, 1)), 150);
    EXPECT_EQ(qRed(narrow.pixel(9, 1)), 190);
    // Wider than twice the margin: nine slices, the fixed ends unscaled.
    const QImage wide = CustomProgressBar::sliced(source, left6, QSize(40, 4));
    EXPECT_EQ(qRed(wide.pixel(5, 1)), 50);
    EXPECT_EQ(qRed(wide.pixel(39 - 5, 1)), 140);
    EXPECT_TRUE(CustomProgressBar::sliced(source, left6, QSize(1, 4)).isNull());
}

} // namespace
