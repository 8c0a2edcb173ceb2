// A host's hostile uses of the small dialogs and the caption: a message box whose parent
// goes while it runs, and window titles that look like markup.
#include "FwChromeFixtures.h"
#include "FwMessageBox.h"
#include "FwTestKit.h"
#include "FwWindowKit.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

namespace {

class WindowsQa : public ::testing::Test {
protected:
    void SetUp() override { FwResourceMgr::setZoomDPIForTest(1.0); }
    void TearDown() override { mp::test::TimeLimit::closeStrayModals(); }

    mp::test::FwLayout layout;
    mp::test::TimeLimit limit{30000};
};

TEST_F(WindowsQa, AMessageBoxWhoseParentIsDeletedWhileItRunsIsFreedOnlyOnce) {
    using B = QDialogButtonBox;
    // A framework dialog as the parent, as for a box opened from inside a dialog.
    auto* parent = new mp::test::ChromeDialog();
    const QPointer<QWidget> watch(parent);
    mp::test::ModalAnswerer answerer;
    answerer.answerNext([&](QWidget* box) {
        EXPECT_EQ(box->parentWidget(), parent);
        delete parent;
    });
    const B::StandardButton result = FwMessageBox::question(parent, QStringLiteral("Title"),
                                                            QStringLiteral("Text"), B::Yes | B::No);
    EXPECT_EQ(result, B::NoButton);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(FwDialogBase::getPopupDialogCount(), 0);
    EXPECT_EQ(answerer.answeredCount(), 1);
}

TEST_F(WindowsQa, ATitleThatLooksLikeMarkupIsShownAsWrittenInTheCaption) {
    const QString titles[] = {
        QStringLiteral("<b>Video</b> Studio"), QStringLiteral("first line<br>second line"),
        QStringLiteral("<img src=\"file:///etc/hostname\"> Studio"),
        QStringLiteral("\u05e1\u05e8\u05d8 <i>\u05d7\u05d3\u05e9</i>"), // right to left
    };
    for (const QString& title : titles) {
        mp::test::ChromeDialog dialog;
        dialog.setWindowTitle(title);
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblAppTitle"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), title);
        QLabel plain;
        plain.setFont(label->font());
        plain.setTextFormat(Qt::PlainText);
        plain.setText(title);
        // Markup taken as such lays out shorter or on more lines than the written text.
        EXPECT_EQ(label->sizeHint(), plain.sizeHint()) << title.toStdString();
    }
}

} // namespace
