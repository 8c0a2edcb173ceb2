// The frameless bases and their frame: construction flags, post-create, the window's
// shape, moving and resizing by mouse, the background frame, the exec counter, placing
// a dialog, the window-flag properties, and the wrapper dialog.
#include "FwBackgroundWidget.h"
#include "FwChromeFixtures.h"
#include "FwDialogEx.h"
#include "FwTestKit.h"
#include "FwTestTools.h"
#include "FwWidgetFrame.h"
#include "FwWinTitleBar.h"
#include "FwWinTitleBarEx.h"
#include "FwWindowKit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>

namespace {

using mp::test::ChromeDialog;
using mp::test::ChromeWidget;
using mp::test::sendMouse;

class Chrome : public ::testing::Test {
protected:
    void SetUp() override {
        FwResourceMgr::setZoomDPIForTest(1.0);
        qApp->setStyleSheet(QString());
    }
    void TearDown() override {
        mp::test::TimeLimit::closeStrayModals();
        qApp->setStyleSheet(QString());
    }

    // A 20 by 20 mask whose 4 by 4 corners are transparent.
    QString writeMask(const QString& rel = QStringLiteral("mask.png")) {
        const QImage mask = mp::test::cornerCutMask(20, 4);
        const QString path = layout.path(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        mask.save(path);
        return path;
    }

    mp::test::FwLayout layout;
    mp::test::TimeLimit limit{30000};
};

TEST_F(Chrome, BasesCarryTheirConstructionFlagsAsWindowFlagsProperty) {
    const struct {
        const char* name;
        std::function<QWidget*()> make;
        int flags;
    } rows[] = {
        {"dialog default", [] { return new FwDialogBase(); }, 0x08000803},
        {"dialog with flags", [] { return new FwDialogBase(nullptr, Qt::WindowFlags(0x40003)); },
         0x40803},
        // Without a parent the toolkit makes the plain base a window.
        {"widget default", [] { return new FwWidgetBase(); }, 0x08000801},
        {"widget with flags", [] { return new FwWidgetBase(nullptr, Qt::WindowFlags(0x2001)); },
         0x2801},
        {"wrapper", [] { return new FwDialogEx(); }, 0x801},
    };
    for (const auto& row : rows) {
        std::unique_ptr<QWidget> w(row.make());
        EXPECT_EQ(int(w->windowFlags()), row.flags) << row.name;
        EXPECT_EQ(w->property("windowFlags").toInt(), row.flags) << row.name;
        EXPECT_FALSE(w->property("windowFlagsEx").isValid()) << row.name;
        EXPECT_FALSE(w->property("SysBtnSpaceStyle").isValid()) << row.name;
        auto* background = w->findChild<FwBackgroundWidget*>();
        ASSERT_NE(background, nullptr) << row.name;
        EXPECT_EQ(background->objectName(), QStringLiteral("fwBackgroundFrame"));
    }
    EXPECT_EQ(FwDialogEx().objectName(), QStringLiteral("fwDialogEx"));
}

TEST_F(Chrome, PostCreatePutsTheTitleBarOnTopOfTheClientFrame) {
    ChromeDialog dialog;
    EXPECT_TRUE(dialog.placed);
    FwWidgetFrame* frame = dialog.widgetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->attachedWindow(), &dialog);
    EXPECT_EQ(frame->size(), QSize(0, 0));
    ASSERT_NE(frame->winTitleBar(), nullptr);
    EXPECT_EQ(frame->winTitleBarEx(), nullptr);
    EXPECT_EQ(dialog.client->layout()->itemAt(0)->widget(), frame->titleBar());
    EXPECT_EQ(dialog.client->layout()->itemAt(1)->widget(), dialog.content);
    EXPECT_TRUE(dialog.hasMouseTracking());
    EXPECT_EQ(frame->titleBar()->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // Attached once only.
    EXPECT_FALSE(frame->attachWindow(&dialog, false, nullptr));
    EXPECT_FALSE(dialog.postCreateDerivedDialog(true, false, nullptr));
    EXPECT_FALSE(FwWidgetFrame(nullptr).attachWindow(nullptr, false, nullptr));
    EXPECT_FALSE(dialog.menuBtnSetMenu(nullptr));
}

TEST_F(Chrome, PostCreateWithoutTitleBarHidesIt) {
    ChromeWidget widget(Qt::WindowFlags(), false);
    EXPECT_TRUE(widget.placed);
    EXPECT_TRUE(widget.widgetFrame()->titleBar()->isHidden());
    EXPECT_EQ(widget.client->layout()->indexOf(widget.widgetFrame()->titleBar()), -1);
}

TEST_F(Chrome, ExtendedTitleBarTakesTheMenuButtonMenu) {
    ChromeWidget widget(Qt::WindowFlags(0x0800E801), true, true);
    FwWinTitleBarEx* ex = widget.widgetFrame()->winTitleBarEx();
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(widget.widgetFrame()->titleBar(), ex);
    EXPECT_EQ(widget.widgetFrame()->winTitleBar(), ex->titleBar());
    QMenu menu;
    menu.addAction(QStringLiteral("entry"));
    EXPECT_TRUE(widget.menuBtnSetMenu(&menu));
    EXPECT_FALSE(ex->titleBar()->findChild<QToolButton*>(QStringLiteral("btnMenu"))->isHidden());
}

// Regression: post-create without a client frame dereferenced a null layout.
TEST_F(Chrome, PostCreateWithoutClientFrameKeepsTheTitleBarHidden) {
    struct Bare : FwDialogBase {
        bool placed = postCreateDerivedDialog(true, false, nullptr);
    } bare;
    EXPECT_FALSE(bare.placed);
    ASSERT_NE(bare.widgetFrame(), nullptr);
    EXPECT_TRUE(bare.widgetFrame()->titleBar()->isHidden());

    struct NoLayout : FwWidgetBase {
        NoLayout() {
            auto* client = new QFrame(this);
            client->setObjectName(QStringLiteral("fwWidgetExClient"));
            placed = postCreateDerivedWidget(true, false, nullptr);
        }
        bool placed = true;
    } noLayout;
    EXPECT_FALSE(noLayout.placed);
    EXPECT_TRUE(noLayout.widgetFrame()->titleBar()->isHidden());
}

TEST_F(Chrome, SkinPropertiesOfTheFrameCutTheWindowShape) {
    const QString mask = writeMask();
    qApp->setStyleSheet(QStringLiteral("FwWidgetFrame { qproperty-maskImage: \"%1\";"
                                       " qproperty-maskMargin: \"4,4,4,4\"; }")
                            .arg(mask));
    ChromeDialog dialog;
    EXPECT_EQ(dialog.widgetFrame()->maskImage(), mask);
    EXPECT_EQ(dialog.widgetFrame()->maskMargin(), QStringLiteral("4,4,4,4"));
    dialog.resize(200, 100);
    dialog.show();
    const QRegion shape = dialog.mask();
    EXPECT_TRUE(shape.contains(QPoint(100, 50)));
    EXPECT_TRUE(shape.contains(QPoint(4, 4)));
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(199, 99)));
    EXPECT_FALSE(shape.contains(QPoint(196, 3)));
    EXPECT_TRUE(shape.contains(QPoint(196, 4)));
}

TEST_F(Chrome, FrameKeepsTheShapeWithoutMaskImageAndShowsAllForAnUnloadableOne) {
    FwWidgetFrame frame(nullptr);
    QImage target(10, 10, QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(frame.buildWindowMask(target, target.size()));
    frame.setMaskImage(layout.path(QStringLiteral("missing.png")));
    target.fill(Qt::red);
    EXPECT_TRUE(frame.buildWindowMask(target, target.size()));
    EXPECT_EQ(qAlpha(target.pixel(5, 5)), 0);
    // An empty path never replaces a set one.
    frame.setMaskImage(QString());
    EXPECT_EQ(frame.maskImage(), layout.path(QStringLiteral("missing.png")));

    ChromeDialog dialog;
    dialog.widgetFrame()->setMaskImage(layout.path(QStringLiteral("missing.png")));
    dialog.resize(50, 50);
    dialog.show();
    EXPECT_TRUE(dialog.mask().isEmpty());
}

TEST_F(Chrome, FrameMarginPropertiesIgnoreTextsWithoutFourParts) {
    FwWidgetFrame frame(nullptr);
    EXPECT_EQ(frame.frameResizeMargin(), QStringLiteral("2,2,2,2"));
    EXPECT_TRUE(frame.resizeWidgetFrame());
    frame.setFrameResizeMargin(QStringLiteral("1,2,3"));
    EXPECT_EQ(frame.frameResizeMargin(), QStringLiteral("2,2,2,2"));
    frame.setMaskMargin(QStringLiteral("10,x,14,8"));
    EXPECT_EQ(frame.maskMargin(), QStringLiteral("10,0,14,8"));
}

TEST_F(Chrome, SkinSwitchRebuildsTheShape) {
    writeMask(QStringLiteral("skin/round/mask.png"));
    layout.write(QStringLiteral("skin/round/skin.css"),
                 "FwWidgetFrame { qproperty-maskImage: \":/mask.png\";"
                 " qproperty-maskMargin: \"4,4,4,4\"; }");
    ChromeWidget widget;
    widget.resize(100, 80);
    widget.show();
    EXPECT_TRUE(widget.mask().isEmpty());
    FwResourceMgr::instance()->setCurrentSkin(QStringLiteral("round"));
    EXPECT_FALSE(widget.mask().isEmpty());
    EXPECT_FALSE(widget.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(widget.mask().contains(QPoint(50, 40)));
}

class ChromeDrag : public Chrome {
protected:
    void SetUp() override {
        Chrome::SetUp();
        window = std::make_unique<ChromeWidget>(Qt::WindowFlags(0x0800E801));
        window->setMinimumSize(200, 100);
        window->setGeometry(100, 100, 300, 200);
        window->show();
        frame = window->widgetFrame();
    }
    void TearDown() override {
        window.reset();
        Chrome::TearDown();
    }

    // Press at a local point, move by delta, release there.
    void drag(const QPoint& local, const QPoint& delta) {
        const QPoint press = window->mapToGlobal(local);
        sendMouse(window.get(), QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton,
                  press);
        const QPoint to = press + delta;
        sendMouse(window.get(), QEvent::MouseMove, window->mapFromGlobal(to), Qt::NoButton,
                  Qt::LeftButton, to);
        sendMouse(window.get(), QEvent::MouseButtonRelease, window->mapFromGlobal(to),
                  Qt::LeftButton, Qt::NoButton, window->mapToGlobal(window->mapFromGlobal(to)));
    }

    std::unique_ptr<ChromeWidget> window;
    FwWidgetFrame* frame = nullptr;
};

TEST_F(ChromeDrag, PressOnTheFreeAreaMovesTheWindow) {
    drag(QPoint(150, 100), QPoint(30, 20));
    EXPECT_EQ(window->geometry(), QRect(130, 120, 300, 200));
    EXPECT_EQ(frame->dragMode(), 0);
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ChromeDrag, PressOnTheCaptionsFreeAreaReachesTheWindowAndMovesIt) {
    QWidget* caption = frame->titleBar();
    const QPoint local(caption->width() / 2, caption->height() / 2);
    const QPoint press = caption->mapToGlobal(local);
    sendMouse(caption, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton, press);
    EXPECT_EQ(frame->dragMode(), 15);
    sendMouse(caption, QEvent::MouseMove, local + QPoint(-20, 10), Qt::NoButton, Qt::LeftButton,
              press + QPoint(-20, 10));
    sendMouse(caption, QEvent::MouseButtonRelease, local + QPoint(-20, 10), Qt::LeftButton,
              Qt::NoButton, press + QPoint(-20, 10));
    EXPECT_EQ(window->geometry(), QRect(80, 110, 300, 200));
}

TEST_F(ChromeDrag, RightEdgeResizesAndStopsAtTheWorkArea) {
    drag(QPoint(299, 100), QPoint(50, 0));
    EXPECT_EQ(window->geometry(), QRect(100, 100, 350, 200));

    const QRect work = window->screen()->availableGeometry();
    const QPoint press = window->mapToGlobal(QPoint(349, 100));
    sendMouse(window.get(), QEvent::MouseButtonPress, QPoint(349, 100), Qt::LeftButton,
              Qt::LeftButton, press);
    const QPoint far(work.right() + 500, press.y());
    sendMouse(window.get(), QEvent::MouseMove, window->mapFromGlobal(far), Qt::NoButton,
              Qt::LeftButton, far);
    EXPECT_EQ(window->width(), 350 + work.right() - press.x());
    EXPECT_EQ(window->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(QCursor::pos().x(), work.right());
}

TEST_F(ChromeDrag, LeftEdgePastTheMinimumPinsTheRightEdge) {
    drag(QPoint(0, 100), QPoint(250, 0));
    EXPECT_EQ(window->geometry(), QRect(200, 100, 200, 200));
}

TEST_F(ChromeDrag, MaximisedWindowNeitherMovesNorResizes) {
    window->showMaximized();
    ASSERT_TRUE(window->isMaximized());
    const QRect before = window->geometry();
    drag(QPoint(50, 50), QPoint(30, 30));
    drag(QPoint(0, 50), QPoint(30, 0));
    EXPECT_EQ(window->geometry(), before);
    EXPECT_EQ(frame->dragMode(), 0);
}

// Regression: a drag whose release came while the window was maximised went on after
// the restore, the window following the cursor with no button held.
TEST_F(ChromeDrag, DragCutShortByMaximisingEndsThere) {
    const QPoint press = window->mapToGlobal(QPoint(150, 100));
    sendMouse(window.get(), QEvent::MouseButtonPress, QPoint(150, 100), Qt::LeftButton,
              Qt::LeftButton, press);
    window->showMaximized();
    sendMouse(window.get(), QEvent::MouseButtonRelease, QPoint(150, 100), Qt::LeftButton,
              Qt::NoButton, press);
    window->showNormal();
    const QRect restored = window->geometry();
    sendMouse(window.get(), QEvent::MouseMove, QPoint(160, 110), Qt::NoButton, Qt::NoButton,
              press + QPoint(40, 40));
    EXPECT_EQ(window->geometry(), restored);
    EXPECT_EQ(frame->dragMode(), 0);
}

TEST_F(ChromeDrag, HoverSetsTheCursorOfTheEdgeAndTheTimerRunsWhileInside) {
    sendMouse(window.get(), QEvent::MouseMove, QPoint(299, 100), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window->cursor().shape(), Qt::SizeHorCursor);
    sendMouse(window.get(), QEvent::MouseMove, QPoint(299, 199), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window->cursor().shape(), Qt::SizeFDiagCursor);
    sendMouse(window.get(), QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(frame->isHoverTimerActive());
    // A tick looks where the cursor is.
    QCursor::setPos(window->mapToGlobal(QPoint(150, 199)));
    frame->detectAndSetMouseDragmode();
    EXPECT_EQ(window->cursor().shape(), Qt::SizeVerCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window.get(), &leave);
    EXPECT_FALSE(frame->isHoverTimerActive());
}

TEST_F(Chrome, DialogWithoutMaximiseHintMovesFromItsEdges) {
    ChromeDialog dialog;
    dialog.setGeometry(100, 100, 300, 200);
    dialog.show();
    EXPECT_EQ(dialog.widgetFrame()->hitTestDragMode(QPoint(0, 0)), 15);
    const QPoint press = dialog.mapToGlobal(QPoint(0, 100));
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(0, 100), Qt::LeftButton, Qt::LeftButton,
              press);
    sendMouse(&dialog, QEvent::MouseMove, QPoint(10, 100), Qt::NoButton, Qt::LeftButton,
              press + QPoint(10, 0));
    sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(10, 100), Qt::LeftButton, Qt::NoButton,
              press + QPoint(10, 0));
    EXPECT_EQ(dialog.geometry(), QRect(110, 100, 300, 200));
}

TEST_F(Chrome, BackgroundFrameFollowsTheWindowAtTheBottom) {
    ChromeWidget widget;
    widget.resize(240, 130);
    widget.show();
    auto* background = widget.backgroundWidget();
    EXPECT_EQ(background->geometry(), QRect(0, 0, 240, 130));
    EXPECT_EQ(widget.children().first(), background);
    widget.resize(300, 90);
    EXPECT_EQ(background->geometry(), QRect(0, 0, 300, 90));
}

TEST_F(Chrome, ExecCountsTheDialogsInsideTheirLoop) {
    mp::test::ModalAnswerer answerer;
    ChromeDialog outer;
    ChromeDialog inner(Qt::WindowFlags(), true, false, &outer);
    int countInOuter = -1, countInInner = -1, innerResult = -1;
    answerer.answerNext([&](QWidget*) {
        countInOuter = FwDialogBase::getPopupDialogCount();
        // Run the inner loop from a fresh event, not from inside the answer.
        QTimer::singleShot(0, &outer, [&] {
            innerResult = inner.exec();
            outer.done(5);
        });
    });
    answerer.answerNext([&](QWidget* window) {
        countInInner = FwDialogBase::getPopupDialogCount();
        static_cast<QDialog*>(window)->accept();
    });
    EXPECT_EQ(FwDialogBase::getPopupDialogCount(), 0);
    // Called through the toolkit's class, it still counts.
    QDialog* plain = &outer;
    EXPECT_EQ(plain->exec(), 5);
    EXPECT_EQ(countInOuter, 1);
    EXPECT_EQ(countInInner, 2);
    EXPECT_EQ(innerResult, QDialog::Accepted);
    EXPECT_EQ(FwDialogBase::getPopupDialogCount(), 0);
    EXPECT_FALSE(answerer.timedOut());
}

TEST_F(Chrome, AdjustAndShowOnOneScreenKeepsThePlacementAndRunsNoLoop) {
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    ChromeDialog dialog;
    dialog.move(33, 44);
    dialog.adjuestDlgSizeAndShow(nullptr);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.pos(), QPoint(33, 44));
    EXPECT_GE(dialog.width(), dialog.sizeHint().width());
    EXPECT_GE(dialog.height(), dialog.sizeHint().height());
    EXPECT_EQ(FwDialogBase::getPopupDialogCount(), 0);
}

class SeveralScreens : public Chrome {
protected:
    void SetUp() override {
        Chrome::SetUp();
        FwDialogBase::setScreenCountForTest(2);
        work = QGuiApplication::primaryScreen()->availableGeometry();
    }
    void TearDown() override {
        FwDialogBase::setScreenCountForTest(0);
        Chrome::TearDown();
    }
    QRect work;
};

TEST_F(SeveralScreens, DialogIsCentredOverItsParentAndKeptAboveTheWorkAreasLastRow) {
    QWidget parent;
    parent.setGeometry(100, work.bottom() - 40, 300, 100);
    parent.show();
    ChromeDialog dialog(Qt::WindowFlags(), true, false, &parent);
    dialog.adjuestDlgSizeAndShow(nullptr);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_TRUE(dialog.isVisible());
    const QRect g = dialog.geometry();
    EXPECT_EQ(g.x(), 100 + (300 - g.width()) / 2);
    EXPECT_EQ(g.y() + g.height(), work.bottom());
}

TEST_F(SeveralScreens, GivenReferenceWinsOverTheParent) {
    QWidget parent;
    parent.setGeometry(0, 0, 200, 200);
    QWidget reference;
    reference.setGeometry(300, 200, 400, 300);
    reference.show();
    ChromeDialog dialog(Qt::WindowFlags(), true, false, &parent);
    dialog.adjuestDlgSizeAndShow(&reference);
    const QRect g = dialog.geometry();
    EXPECT_EQ(g.topLeft(), QPoint(300 + (400 - g.width()) / 2, 200 + (300 - g.height()) / 2));
}

// Regression: with several screens and neither reference nor parent, the placement read
// a null widget.
TEST_F(SeveralScreens, WithoutReferenceTheDialogIsCentredOnThePrimaryWorkArea) {
    ChromeDialog dialog;
    dialog.adjuestDlgSizeAndShow(nullptr);
    const QRect g = dialog.geometry();
    EXPECT_EQ(g.topLeft(), QPoint(work.x() + (work.width() - g.width()) / 2,
                                  work.y() + (work.height() - g.height()) / 2));
}

TEST_F(Chrome, FlagSettersStoreTheirPropertiesAndSignal) {
    ChromeDialog dialog;
    QSignalSpy flags(&dialog, &FwDialogBase::windowFlagsChanged);
    QSignalSpy flagsEx(&dialog, &FwDialogBase::windowFlagsExChanged);
    dialog.setWindowFlags(Qt::WindowFlags(0x0800E000));
    EXPECT_EQ(dialog.property("windowFlags").toInt(), 0x0800E803);
    ASSERT_EQ(flags.count(), 1);
    EXPECT_EQ(flags.at(0).at(0).toInt(), 0x0800E803);
    EXPECT_EQ(dialog.windowFlagsEx(), 0);
    dialog.setWindowFlagsEx(0x110);
    EXPECT_EQ(dialog.windowFlagsEx(), 0x110);
    ASSERT_EQ(flagsEx.count(), 1);
    dialog.setSysBtnSpaceStyle(true);
    EXPECT_TRUE(dialog.property("SysBtnSpaceStyle").toBool());

    ChromeWidget widget;
    widget.setWindowFlags(Qt::Window);
    EXPECT_EQ(widget.property("windowFlags").toInt(), 0x801);
    widget.setWindowFlagsEx(0x1);
    EXPECT_EQ(widget.windowFlagsEx(), 0x1);
}

// Regression: attribute selectors kept the look of the old value after a property
// changed at run time.
TEST_F(Chrome, StyleSheetSelectorsSeeAPropertyChangedAtRunTime) {
    qApp->setStyleSheet(QStringLiteral("FwDialogBase[windowFlagsEx=\"16\"] QFrame#frmContent"
                                       " { qproperty-toolTip: \"no maximise\"; }"));
    ChromeDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.content->toolTip(), QString());
    dialog.setWindowFlagsEx(0x10);
    EXPECT_EQ(dialog.content->toolTip(), QStringLiteral("no maximise"));
}

class Wrapper : public Chrome {};

TEST_F(Wrapper, TakesTheCaptionHintsOfItsContentOnce) {
    auto* content =
        new QDialog(nullptr, Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                                 Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
    // The toolkit adds the system-menu hint to a window with a title hint.
    const int hints = int(content->windowFlags()) & 0x0800E000;
    EXPECT_EQ(hints, 0x08006000);
    FwDialogEx wrapper;
    ASSERT_TRUE(wrapper.setContentWindow(content, true));
    EXPECT_EQ(int(wrapper.windowFlags()), 0x801 | hints | 0x40000);
    EXPECT_EQ(wrapper.property("windowFlags").toInt(), int(wrapper.windowFlags()));
    EXPECT_EQ(wrapper.contentWindow(), content);
    EXPECT_FALSE(content->isWindow());
    auto* client = wrapper.findChild<QFrame*>(QStringLiteral("fwDialogExClient"));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->layout()->itemAt(0)->widget(), wrapper.widgetFrame()->titleBar());
    EXPECT_EQ(client->layout()->itemAt(1)->widget(), content);

    // Later changes of the content's flags stay with the content.
    content->setWindowFlags(Qt::Widget);
    EXPECT_EQ(int(wrapper.windowFlags()), 0x801 | hints | 0x40000);
    EXPECT_FALSE(wrapper.setContentWindow(new QDialog(&wrapper), true));
    EXPECT_FALSE(FwDialogEx().setContentWindow(nullptr, true));

    QSignalSpy passed(&wrapper, &FwDialogEx::windowFlagChange);
    wrapper.on_windowFlagChange(Qt::Window);
    ASSERT_EQ(passed.count(), 1);
}

TEST_F(Wrapper, KeepsItsOwnStaysOnTop) {
    FwDialogEx wrapper;
    wrapper.setWindowFlags(wrapper.windowFlags() | Qt::WindowStaysOnTopHint);
    ASSERT_TRUE(wrapper.setContentWindow(new QWidget(), false));
    EXPECT_TRUE(wrapper.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(wrapper.widgetFrame()->titleBar()->isHidden());
}

TEST_F(Wrapper, EscapeRejectsThroughTheContentAndResultsAreForwarded) {
    mp::test::ModalAnswerer answerer;
    auto* content = new QDialog();
    FwDialogEx wrapper;
    ASSERT_TRUE(wrapper.setContentWindow(content, true));
    answerer.answerNext([content](QWidget*) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(content, &escape);
    });
    EXPECT_EQ(wrapper.exec(), QDialog::Rejected);

    // Each run shows the content again, though the last one's result hid it.
    QList<bool> shown;
    answerer.answerNext([&](QWidget*) {
        shown << content->isVisible();
        content->done(7);
    });
    EXPECT_EQ(wrapper.exec(), 7);
    answerer.answerNext([&](QWidget*) {
        shown << content->isVisible();
        content->accept();
    });
    EXPECT_EQ(wrapper.exec(), QDialog::Accepted);
    EXPECT_FALSE(answerer.timedOut());
    EXPECT_EQ(shown, (QList<bool>{true, true}));
}

TEST_F(Wrapper, ClosingTheWrapperClosesTheContent) {
    auto* content = new QDialog();
    FwDialogEx wrapper;
    ASSERT_TRUE(wrapper.setContentWindow(content, true));
    QSignalSpy rejected(content, &QDialog::rejected);
    wrapper.show();
    EXPECT_TRUE(wrapper.close());
    EXPECT_FALSE(wrapper.isVisible());
    EXPECT_EQ(rejected.count(), 1);
}

TEST_F(Wrapper, FollowsTheContentsTitleAndIcon) {
    auto* content = new QWidget();
    content->setWindowTitle(QStringLiteral("Inner"));
    FwDialogEx wrapper;
    ASSERT_TRUE(wrapper.setContentWindow(content, true));
    EXPECT_EQ(wrapper.windowTitle(), QStringLiteral("Inner"));
    content->setWindowTitle(QStringLiteral("Renamed"));
    EXPECT_EQ(wrapper.windowTitle(), QStringLiteral("Renamed"));
    EXPECT_EQ(wrapper.widgetFrame()->winTitleBar()->title(), QStringLiteral("Renamed"));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::green);
    content->setWindowIcon(QIcon(pixmap));
    EXPECT_FALSE(wrapper.windowIcon().isNull());
}

TEST_F(Wrapper, AppliesTheInitialSizeAtTheFirstResize) {
    FwDialogEx wrapper;
    ASSERT_TRUE(wrapper.setContentWindow(new QWidget(), true));
    wrapper.setInitialSize(QSize(321, 222));
    wrapper.show();
    EXPECT_EQ(wrapper.size(), QSize(321, 222));
    wrapper.resize(400, 300);
    EXPECT_EQ(wrapper.size(), QSize(400, 300));
}

TEST_F(Wrapper, PreparedContentButtonsTakeNoFocusAndAreNoAutoDefault) {
    QDialog content;
    auto* nested = new QWidget(&content);
    auto* button = new QPushButton(QStringLiteral("OK"), nested);
    button->setAutoDefault(true);
    FwDialogEx wrapper;
    EXPECT_FALSE(wrapper.prevSetContentWindow(nullptr));
    EXPECT_TRUE(wrapper.prevSetContentWindow(&content));
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(button->autoDefault());
    EXPECT_TRUE(wrapper.postSetContentWindow(&content));
}

} // namespace
