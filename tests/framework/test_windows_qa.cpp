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

} // namespace
