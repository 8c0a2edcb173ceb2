// The window test kit itself, so that later suites can lean on it: recorded addresses,
// answered modal dialogs and menus, marked translations and the time limit's clean-up.
#include "FwTestKit.h"
#include "FwTestTools.h"
#include "FwWindowKit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>

namespace {

class WindowKit : public ::testing::Test {
protected:
    WindowKit() { mp::test::qtApp(); }
    mp::test::TimeLimit limit{30000};
};

TEST_F(WindowKit, RecorderTakesTheAddressesInsteadOfTheSystem) {
    mp::test::UrlRecorder recorder;
    EXPECT_TRUE(QDesktopServices::openUrl(QUrl(QStringLiteral("https://example.com/a?b=1"))));
    EXPECT_TRUE(QDesktopServices::openUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/x.html"))));
    ASSERT_EQ(recorder.urls().size(), 2);
    EXPECT_EQ(recorder.urls().at(0), QUrl(QStringLiteral("https://example.com/a?b=1")));
    EXPECT_EQ(recorder.urls().at(1).toLocalFile(), QStringLiteral("/tmp/x.html"));
}

TEST_F(WindowKit, AnswererPressesTheNamedButtonOfEachNextModalDialog) {
    QDialog dialog;
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    mp::test::ModalAnswerer answerer;
    answerer.pressButton(QStringLiteral("OK"));
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    answerer.pressButton(QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    answerer.rejectNext();
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(answerer.answeredCount(), 3);
    EXPECT_TRUE(answerer.idle());
}

TEST_F(WindowKit, AnswererChoosesAMenuEntrySoThatExecReturnsIt) {
    QMenu menu;
    menu.addAction(QStringLiteral("&First"));
    QAction* second = menu.addAction(QStringLiteral("Second"));
    mp::test::ModalAnswerer answerer;
    answerer.chooseMenuEntry(QStringLiteral("Second"));
    EXPECT_EQ(menu.exec(QPoint(10, 10)), second);
}

TEST_F(WindowKit, AnswererGivesUpAfterItsTimeout) {
    mp::test::ModalAnswerer answerer(50);
    answerer.rejectNext();
    EXPECT_TRUE(mp::test::waitFor([&] { return answerer.timedOut(); }));
    EXPECT_TRUE(answerer.idle());
}

TEST_F(WindowKit, MarkingTranslatorMarksEveryTextWithItsContext) {
    mp::test::MarkingTranslator marks;
    EXPECT_EQ(QCoreApplication::translate("FwWinTitleBar", "Close"),
              QStringLiteral("[FwWinTitleBar]Close"));
    EXPECT_EQ(mp::test::MarkingTranslator::mark("Ctx", QStringLiteral("Text")),
              QStringLiteral("[Ctx]Text"));
}

TEST_F(WindowKit, StrayModalLoopsAreClosedSoThatTheyReturn) {
    QDialog dialog;
    QMenu menu;
    menu.addAction(QStringLiteral("entry"));
    int closed = 0;
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(0, &dialog, [&] { closed = mp::test::TimeLimit::closeStrayModals(); });
        menu.exec(QPoint(5, 5));
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(closed, 2);
}

} // namespace
