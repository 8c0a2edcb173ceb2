// The caption: its buttons for the window flags and extended flags, the mouse rules,
// the system menu, alignments, the icon, retranslation, the menu button, and the
// extended caption with its menu strip.
#include "Framework.h"
#include "FwChromeFixtures.h"
#include "FwTestKit.h"
#include "FwTestTools.h"
#include "FwWidgetFrame.h"
#include "FwWinMenuBarEx.h"
#include "FwWinTitleBar.h"
#include "FwWinTitleBarEx.h"
#include "FwWindowKit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSpacerItem>
#include <QStyleHints>
#include <QToolButton>

namespace {

using mp::test::ChromeDialog;
using mp::test::ChromeWidget;
using mp::test::sendMouse;

// The tests use a side of 64 because QIcon scales pixmaps down but not up; a smaller source would
// hide which size the caption asked for.
QIcon squareIcon(int side, const QColor& colour = Qt::blue) {
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

class Caption : public ::testing::Test {
protected:
    // Zoom factor and style sheet are process-wide, so both are reset here in case an earlier test
    // left them changed. The icon sizes expected below, such as 16 by 16, hold for a factor of
    // 1.0.
    void SetUp() override {
        FwResourceMgr::setZoomDPIForTest(1.0);
        qApp->setStyleSheet(QString());
    }
    void TearDown() override { mp::test::TimeLimit::closeStrayModals(); }

    // The name must match a child of the caption: findChild returns null otherwise, and the
    // callers use the result at once. Renaming a button in the caption therefore means changing
    // these tests and the style sheet selectors too.
    static QToolButton* button(FwWinTitleBar* bar, const char* name) {
        return bar->findChild<QToolButton*>(QLatin1String(name));
    }
    // An unset property reads as an empty string, so an expected "" covers both a cleared flag and
    // one that was not set.
    static QString skinFlag(FwWinTitleBar* bar, const char* name) {
        return button(bar, name)->property("ButtonSkinFlag").toString();
    }
    static QLabel* iconLabel(FwWinTitleBar* bar) {
        return bar->findChild<QLabel*>(QStringLiteral("lblAppIcon"));
    }
    // A point of the caption that is on neither the icon nor a button.
    static QPoint freePoint(FwWinTitleBar* bar) {
        // Needs a finished layout, so the window has to be shown first. It also has to be wide
        // enough that 40 pixels to the right of the icon is not yet a button.
        const QRect icon = iconLabel(bar)->geometry();
        return QPoint(icon.right() + 40, bar->height() / 2);
    }

    // Fixture members are built before SetUp and destroyed after TearDown, so the time limit spans
    // both.
    mp::test::FwLayout layout;
    mp::test::TimeLimit limit{30000};
};

struct ButtonsRow {
    const char* name;
    int flags;
    bool minimize, maximize, close;
    const char* minFlag;
    const char* maxFlag;
    const char* closeFlag;
    const char* single;
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside Caption.
class CaptionButtons : public Caption, public ::testing::WithParamInterface<ButtonsRow> {};

// The window is not shown, so the test asks isHidden, the button's own state; isVisible would be
// false for each button under an unshown parent.
TEST_P(CaptionButtons, FollowTheWindowFlags) {
    const ButtonsRow& r = GetParam();
    ChromeWidget window(Qt::WindowFlags(r.flags));
    FwWinTitleBar* bar = window.widgetFrame()->winTitleBar();
    EXPECT_EQ(!button(bar, "btnMinimize")->isHidden(), r.minimize);
    EXPECT_EQ(!button(bar, "btnMaximize")->isHidden(), r.maximize);
    EXPECT_TRUE(button(bar, "btnRestore")->isHidden());
    EXPECT_EQ(!button(bar, "btnClose")->isHidden(), r.close);
    EXPECT_TRUE(button(bar, "btnMenu")->isHidden());
    EXPECT_EQ(skinFlag(bar, "btnMinimize"), QString::fromUtf8(r.minFlag));
    EXPECT_EQ(skinFlag(bar, "btnMaximize"), QString::fromUtf8(r.maxFlag));
    // Restore carries the same mark as maximise because the two take turns in one place of the
    // row.
    EXPECT_EQ(skinFlag(bar, "btnRestore"), QString::fromUtf8(r.maxFlag));
    EXPECT_EQ(skinFlag(bar, "btnClose"), QString::fromUtf8(r.closeFlag));
    EXPECT_EQ(skinFlag(bar, "btnMenu"), QString());
    EXPECT_EQ(button(bar, "btnClose")->property("singleButton").toString(),
              QString::fromUtf8(r.single));
}

// MinimiseAndClose expects "0" on the maximise button although that button is hidden; the mark
// comes from the flag rules and not from what is visible. CloseOnly and NoButtons share the single
// flag "1".
INSTANTIATE_TEST_SUITE_P(
    Flags, CaptionButtons,
    ::testing::Values(ButtonsRow{"MainWindow", 0x0800E801, true, true, true, "2", "0", "1", ""},
                      ButtonsRow{"CloseOnly", 0x08000803, false, false, true, "", "", "3", "1"},
                      ButtonsRow{"MinimiseAndClose", 0x08006801, true, false, true, "2", "0", "1",
                                 ""},
                      ButtonsRow{"MaximiseOnly", 0x0000A801, false, true, false, "", "3", "", ""},
                      ButtonsRow{"NoButtons", 0x00002801, false, false, false, "", "", "", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through the swap of the two buttons in both directions: maximised shows restore, normal
// shows maximise, and a click on the visible one leads to the other state. The dialog is a local
// object, so it can still be asked for its visibility after the close button was clicked.
TEST_F(Caption, ButtonsFollowFlagChangesAndTheMaximisedState) {
    ChromeDialog dialog;
    FwWinTitleBar* bar = dialog.widgetFrame()->winTitleBar();
    // The dialog starts with close as its lone button, hence "3". The new flags add minimise and
    // maximise, which makes close the last of three, "1", and clears the single flag.
    EXPECT_EQ(skinFlag(bar, "btnClose"), QStringLiteral("3"));
    dialog.setWindowFlags(Qt::WindowFlags(0x0800E000));
    EXPECT_FALSE(button(bar, "btnMinimize")->isHidden());
    EXPECT_EQ(skinFlag(bar, "btnClose"), QStringLiteral("1"));
    EXPECT_EQ(button(bar, "btnClose")->property("singleButton").toString(), QString());

    dialog.show();
    dialog.showMaximized();
    ASSERT_TRUE(dialog.isMaximized());
    EXPECT_FALSE(button(bar, "btnRestore")->isHidden());
    EXPECT_TRUE(button(bar, "btnMaximize")->isHidden());
    button(bar, "btnRestore")->click();
    EXPECT_FALSE(dialog.isMaximized());
    EXPECT_TRUE(button(bar, "btnRestore")->isHidden());
    EXPECT_FALSE(button(bar, "btnMaximize")->isHidden());
    button(bar, "btnMaximize")->click();
    EXPECT_TRUE(dialog.isMaximized());
    button(bar, "btnClose")->click();
    EXPECT_FALSE(dialog.isVisible());
}

// Regression: a button kept the look of its old place in the row after the flags changed.
TEST_F(Caption, SkinSelectorsSeeTheNewButtonFlagsOfAShownWindow) {
    // autoRaise serves as a probe. Qt evaluates a property selector and applies qproperty values
    // when a widget is polished, so changing ButtonSkinFlag alone leaves the old look. The probe
    // can turn true only if the caption has the button styled again.
    qApp->setStyleSheet(QStringLiteral(
        "QToolButton#btnMinimize[ButtonSkinFlag=\"3\"] { qproperty-autoRaise: true; }"));
    ChromeWidget window(Qt::WindowFlags(0x0800E801));
    window.show();
    FwWinTitleBar* bar = window.widgetFrame()->winTitleBar();
    QToolButton* minimize = button(bar, "btnMinimize");
    // At this point minimise is the first of three buttons and marked "2", so the selector must
    // not match yet. With 0x00006801 it is the lone button and gets "3".
    EXPECT_FALSE(minimize->autoRaise());
    // What a window does that announces new flags without being rebuilt.
    window.setProperty("windowFlags", 0x00006801);
    bar->onTopWindowFlagsChanged(0x00006801);
    EXPECT_TRUE(minimize->autoRaise());
    // The sheet belongs to the application and would otherwise style the windows of later tests.
    qApp->setStyleSheet(QString());
}

TEST_F(Caption, ExtendedFlagsGreyCloseAndMaximise) {
    ChromeWidget window(Qt::WindowFlags(0x0800E801));
    FwWinTitleBar* bar = window.widgetFrame()->winTitleBar();
    // 0x11 joins two bits: 0x1 greys close and 0x10 greys maximise. Restore stays enabled, so a
    // window that is already maximised can still go back to normal size.
    window.setWindowFlagsEx(0x11);
    EXPECT_FALSE(button(bar, "btnClose")->isEnabled());
    EXPECT_FALSE(button(bar, "btnMaximize")->isEnabled());
    EXPECT_TRUE(button(bar, "btnRestore")->isEnabled());
    EXPECT_TRUE(button(bar, "btnMinimize")->isEnabled());
    window.setWindowFlagsEx(0);
    EXPECT_TRUE(button(bar, "btnClose")->isEnabled());
    EXPECT_TRUE(button(bar, "btnMaximize")->isEnabled());
}

TEST_F(Caption, DoubleClickOnTheCaptionMaximisesAndRestoresUnlessBarred) {
    ChromeWidget window(Qt::WindowFlags(0x0800E801));
    window.show();
    FwWinTitleBar* bar = window.widgetFrame()->winTitleBar();
    // Measured once in the normal state and reused while maximised. It depends on the icon at the
    // left and on the caption's height, not on the width.
    const QPoint p = freePoint(bar);
    sendMouse(bar, QEvent::MouseButtonDblClick, p);
    EXPECT_TRUE(window.isMaximized());
    sendMouse(bar, QEvent::MouseButtonDblClick, p);
    EXPECT_FALSE(window.isMaximized());

    // The bit that greys the maximise button bars the double-click as well, so the two ways to
    // maximise stay in step.
    window.setWindowFlagsEx(0x10);
    sendMouse(bar, QEvent::MouseButtonDblClick, p);
    EXPECT_FALSE(window.isMaximized());

    ChromeDialog dialog; // no maximise hint
    dialog.show();
    FwWinTitleBar* dialogBar = dialog.widgetFrame()->winTitleBar();
    sendMouse(dialogBar, QEvent::MouseButtonDblClick, freePoint(dialogBar));
    EXPECT_FALSE(dialog.isMaximized());
}

class CaptionIcon : public Caption {
protected:
    // The order matters: the base resets zoom and style sheet before the window is built, and the
    // icon's centre is read after show, when the layout has placed the label.
    void SetUp() override {
        Caption::SetUp();
        window = std::make_unique<ChromeWidget>(Qt::WindowFlags(0x0800E801));
        window->setWindowIcon(squareIcon(64));
        window->setGeometry(100, 100, 400, 200);
        window->show();
        bar = window->widgetFrame()->winTitleBar();
        iconCentre = iconLabel(bar)->geometry().center();
    }
    // The window goes before the base tears down, so no shown window outlives its test. bar
    // belongs to the window and dangles from here on.
    void TearDown() override {
        window.reset();
        Caption::TearDown();
    }

    std::unique_ptr<ChromeWidget> window;
    FwWinTitleBar* bar = nullptr;
    // In the caption's coordinates, as the mouse events are sent to the caption and not to the
    // label.
    QPoint iconCentre;
};

// Regression: each press of a double-click started its own delayed click, and the
// second one opened the system menu of the window just closed.
TEST_F(CaptionIcon, DoubleClickOnTheIconClosesAndNoMenuFollows) {
    mp::test::ModalAnswerer answerer;
    // Set although no popup is expected: a menu that opened after all would be closed and counted
    // instead of blocking the test.
    answerer.answerNextPopup([](QWidget* popup) { popup->close(); });
    sendMouse(bar, QEvent::MouseButtonPress, iconCentre);
    sendMouse(bar, QEvent::MouseButtonRelease, iconCentre, Qt::LeftButton, Qt::NoButton);
    sendMouse(bar, QEvent::MouseButtonPress, iconCentre);
    sendMouse(bar, QEvent::MouseButtonDblClick, iconCentre);
    sendMouse(bar, QEvent::MouseButtonRelease, iconCentre, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(window->isVisible());
    // The window is already closed here, but a delayed click could still be running. Waiting for
    // it to end and then handling the queued events gives a late menu its chance to appear, so the
    // count of 0 is not just read too early.
    ASSERT_TRUE(mp::test::waitFor([&] { return !bar->iconClickPending(); }));
    QApplication::processEvents();
    EXPECT_EQ(answerer.answeredCount(), 0);
    EXPECT_EQ(bar->systemMenu(), nullptr);
}

// The close-button bit greys only the button; the icon still closes the window.
TEST_F(CaptionIcon, DoubleClickOnTheIconClosesDespiteTheGreyedCloseButton) {
    window->setWindowFlagsEx(0x1);
    sendMouse(bar, QEvent::MouseButtonDblClick, iconCentre);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CaptionIcon, SystemMenuBitStopsTheIconCloseAndEveryMenu) {
    // Three ways are tried under this bit: the double-click on the icon, the right click on the
    // caption, and the icon's click slot called directly, which skips the delay.
    window->setWindowFlagsEx(0x100);
    sendMouse(bar, QEvent::MouseButtonDblClick, iconCentre);
    EXPECT_TRUE(window->isVisible());
    sendMouse(bar, QEvent::MouseButtonRelease, freePoint(bar), Qt::RightButton, Qt::NoButton);
    bar->onAppIconClicked();
    EXPECT_EQ(bar->systemMenu(), nullptr);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(CaptionIcon, SingleClickOpensTheSystemMenuAfterTheDoubleClickTime) {
    mp::test::ModalAnswerer answerer;
    QElapsedTimer clock;
    // Stays at -1 if no popup opens, which then fails the comparison with the double-click time.
    qint64 openedAfter = -1;
    QPoint openedAt;
    answerer.answerNextPopup([&](QWidget* popup) {
        openedAfter = clock.elapsed();
        openedAt = popup->pos();
        popup->close();
    });
    // Started before the press so that the measured time cannot come out shorter than the real
    // delay.
    clock.start();
    sendMouse(bar, QEvent::MouseButtonPress, iconCentre);
    // The menu must not open on the press itself, since a second press could still turn it into a
    // double-click that closes the window.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_TRUE(mp::test::waitFor([&] { return answerer.idle(); }));
    EXPECT_GE(openedAfter, QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // Just below the caption's left end.
    EXPECT_EQ(openedAt, bar->mapToGlobal(QPoint(0, bar->height())));
}

TEST_F(CaptionIcon, IconFollowsTheWindowIconAtItsSize) {
    EXPECT_EQ(iconLabel(bar)->pixmap(Qt::ReturnByValue).size(), QSize(16, 16));
    // The icon keeps its proportions: a square one in a space of 24 by 32 is limited by the width
    // and comes out as 24 by 24.
    bar->setIconSize(QSize(24, 32));
    EXPECT_EQ(iconLabel(bar)->pixmap(Qt::ReturnByValue).size(), QSize(24, 24));
    window->setWindowIcon(squareIcon(64, Qt::red));
    EXPECT_EQ(iconLabel(bar)->pixmap(Qt::ReturnByValue).toImage().pixelColor(2, 2),
              QColor(Qt::red));

    // Smaller than the icon size of 24 by 32 set above, and expected at its own 10 by 7: an icon
    // from a path is not enlarged either.
    QImage image(10, 7, QImage::Format_ARGB32);
    image.fill(Qt::green);
    const QString path = layout.path(QStringLiteral("icon.png"));
    // QImage::save does not create directories, so the folder has to exist before the image is
    // written.
    QDir().mkpath(layout.appDir());
    image.save(path);
    bar->setIconPath(path);
    EXPECT_EQ(bar->iconPath(), path);
    EXPECT_EQ(iconLabel(bar)->pixmap(Qt::ReturnByValue).size(), QSize(10, 7));
    bar->setShowIcon(false);
    EXPECT_FALSE(bar->showIcon());
}

TEST_F(Caption, ScreenScaleSizesTheDefaultIcons) {
    // Must be in force before the window is built. The defaults then grow from 16 to 16 * 1.5 = 24
    // for the caption icon and from 48 to 48 * 1.5 = 72 for the large one.
    mp::test::ZoomFactor zoom(1.5);
    ChromeWidget window(Qt::WindowFlags(0x0800E801), true, true);
    window.setWindowIcon(squareIcon(64));
    FwWinTitleBarEx* ex = window.widgetFrame()->winTitleBarEx();
    EXPECT_EQ(iconLabel(ex->titleBar())->pixmap(Qt::ReturnByValue).size(), QSize(24, 24));
    EXPECT_EQ(ex->largeIconSize(), QSize(72, 72));
}

TEST_F(Caption, HiddenAboutIconHidesTheCaptionIcon) {
    // A process-wide switch. It is put back before the check, so later tests are not affected, and
    // the caption has to keep the value it saw while the window was built.
    Framework::setAboutIcnShow(false);
    ChromeWidget window;
    Framework::setAboutIcnShow(true);
    EXPECT_FALSE(window.widgetFrame()->winTitleBar()->showIcon());
}

TEST_F(Caption, FollowsTheWindowTitle) {
    ChromeDialog dialog;
    FwWinTitleBar* bar = dialog.widgetFrame()->winTitleBar();
    dialog.setWindowTitle(QStringLiteral("Options"));
    EXPECT_EQ(bar->title(), QStringLiteral("Options"));
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("lblAppTitle"))->text(),
              QStringLiteral("Options"));
}

struct MenuStateRow {
    const char* name;
    int flags;
    bool maximize;
    // enabled: restore, move, size, minimize, maximize, close
    bool enabled[6];
};

class CaptionSystemMenu : public Caption, public ::testing::WithParamInterface<MenuStateRow> {};

// Goes the whole way from the mouse event to the menu, while the table in the chrome rules tests
// checks the state function alone. The states are read inside the callback, while the menu is
// open, and separators are skipped so that the indices match the six expected entries.
TEST_P(CaptionSystemMenu, RightClickOpensItWithTheEntriesOfTheWindowsState) {
    const MenuStateRow& r = GetParam();
    ChromeWidget window(Qt::WindowFlags(r.flags));
    window.show();
    if (r.maximize)
        window.showMaximized();
    FwWinTitleBar* bar = window.widgetFrame()->winTitleBar();
    mp::test::ModalAnswerer answerer;
    QList<bool> enabled;
    answerer.answerNextPopup([&](QWidget* popup) {
        for (QAction* a : popup->actions()) {
            if (!a->isSeparator())
                enabled.append(a->isEnabled());
        }
        popup->close();
    });
    sendMouse(bar, QEvent::MouseButtonRelease, freePoint(bar), Qt::RightButton, Qt::NoButton);
    ASSERT_TRUE(mp::test::waitFor([&] { return answerer.idle(); }));
    // Stops the test here if entries are missing, because at() in the loop must not go past the
    // end of the list.
    ASSERT_EQ(enabled.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(enabled.at(i), r.enabled[i]) << i;
}

// The last row lacks the maximise and the close bit. That greys size together with maximise and
// close, and leaves move and minimise.
INSTANTIATE_TEST_SUITE_P(
    States, CaptionSystemMenu,
    ::testing::Values(
        MenuStateRow{"Normal", 0x0800E801, false, {false, true, true, true, true, true}},
        MenuStateRow{"Maximised", 0x0800E801, true, {true, false, false, true, false, true}},
        MenuStateRow{
            "NoMaximiseNoClose", 0x00006801, false, {false, true, false, true, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Caption, SystemMenuCommandsReachTheWindow) {
    ChromeWidget window(Qt::WindowFlags(0x0800E801));
    window.show();
    FwWinTitleBar* bar = window.widgetFrame()->winTitleBar();
    mp::test::ModalAnswerer answerer;
    // The choice is queued before the menu opens, because a menu that runs its own event loop
    // would keep the next line from being reached.
    answerer.chooseMenuEntry(QStringLiteral("Maximize"));
    sendMouse(bar, QEvent::MouseButtonRelease, freePoint(bar), Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(mp::test::waitFor([&] { return window.isMaximized(); }));
    answerer.chooseMenuEntry(QStringLiteral("Close"));
    // The position lies outside the caption on purpose; the menu has to open and take the command
    // there as well.
    bar->showSystemMenu(QPoint(-5, -5));
    EXPECT_TRUE(mp::test::waitFor([&] { return !window.isVisible(); }));
    EXPECT_FALSE(answerer.timedOut());
}

TEST_F(Caption, WindowWithoutSystemMenuHintOpensNoMenu) {
    ChromeDialog dialog; // 0x08000803
    dialog.show();
    FwWinTitleBar* bar = dialog.widgetFrame()->winTitleBar();
    // The dialog's flags lack 0x2000, which the windows that do open a menu in these tests have in
    // theirs.
    sendMouse(bar, QEvent::MouseButtonRelease, freePoint(bar), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(bar->systemMenu(), nullptr);
}

// The layout's items as letters: S spacer, I icon, T title, C custom contents, B buttons.
QString titleItems(FwWinTitleBar* bar) {
    // Spacers and nested layouts have to be recognised first: widget() is null for them, and the
    // name checks would dereference it. A widget with any other name counts as custom contents.
    QLayout* row = bar->layout();
    QString items;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        if (item->spacerItem())
            items += QLatin1Char('S');
        else if (item->layout())
            items += QLatin1Char('B');
        else if (item->widget()->objectName() == QLatin1String("lblAppIcon"))
            items += QLatin1Char('I');
        else if (item->widget()->objectName() == QLatin1String("lblAppTitle"))
            items += QLatin1Char('T');
        else
            items += QLatin1Char('C');
    }
    return items;
}

QString buttonItems(FwWinTitleBar* bar) {
    // Relies on the button layout being the last item of the caption, which is so in each
    // alignment tested below. Within this column R stands for the row of buttons.
    QLayout* column = bar->layout()->itemAt(bar->layout()->count() - 1)->layout();
    QString items;
    for (int i = 0; i < column->count(); ++i)
        items += column->itemAt(i)->spacerItem() ? QLatin1Char('S') : QLatin1Char('R');
    return items;
}

// Exact strings catch a lost spacer as well as one added twice. Left has one spacer after the
// title, centre has one on either side, and right has one in front of the icon. Each change starts
// from the previous alignment, so leftovers of the old one would show.
TEST_F(Caption, AlignmentsMoveTheSpacersWithoutLosingOrDoublingThem) {
    ChromeDialog dialog;
    FwWinTitleBar* bar = dialog.widgetFrame()->winTitleBar();
    EXPECT_EQ(bar->titleAlign(), FwWinTitleBar::TitleAlign_Left);
    EXPECT_EQ(titleItems(bar), QStringLiteral("ITSCB"));
    bar->setTitleAlign(FwWinTitleBar::TitleAlign_Center);
    EXPECT_EQ(titleItems(bar), QStringLiteral("SITSCB"));
    bar->setTitleAlign(FwWinTitleBar::TitleAlign_Right);
    EXPECT_EQ(titleItems(bar), QStringLiteral("SITCB"));
    bar->setTitleAlign(FwWinTitleBar::TitleAlign_Left);
    EXPECT_EQ(titleItems(bar), QStringLiteral("ITSCB"));
    // Undef has to fall back to the left order. Starting from right makes that visible, since from
    // left the string would be the same without any effect.
    bar->setTitleAlign(FwWinTitleBar::TitleAlign_Right);
    bar->setTitleAlign(FwWinTitleBar::TitleAlign_Undef);
    EXPECT_EQ(titleItems(bar), QStringLiteral("ITSCB"));

    // Middle is the starting value: a spacer above and below the row. Top drops the upper one and
    // bottom the lower one.
    EXPECT_EQ(buttonItems(bar), QStringLiteral("SRS"));
    bar->setSysBtnAlign(FwWinTitleBar::SysBtnAlign_Top);
    EXPECT_EQ(buttonItems(bar), QStringLiteral("RS"));
    bar->setSysBtnAlign(FwWinTitleBar::SysBtnAlign_Bottom);
    EXPECT_EQ(buttonItems(bar), QStringLiteral("SR"));
    bar->setSysBtnAlign(FwWinTitleBar::SysBtnAlign_Middle);
    EXPECT_EQ(buttonItems(bar), QStringLiteral("SRS"));
}

TEST_F(Caption, StyleSheetsSetTheAlignmentsByName) {
    qApp->setStyleSheet(QStringLiteral(
        "FwWinTitleBar { qproperty-titleAlign: TitleAlign_Center; qproperty-sysBtnAlign: "
        "SysBtnAlign_Top; }"));
    ChromeDialog dialog;
    // The qproperty values arrive when the widgets are polished, which showing the dialog brings
    // about. Both differ from the starting values left and middle, so the checks cannot pass on a
    // sheet that was ignored.
    dialog.show();
    FwWinTitleBar* bar = dialog.widgetFrame()->winTitleBar();
    EXPECT_EQ(bar->titleAlign(), FwWinTitleBar::TitleAlign_Center);
    EXPECT_EQ(bar->sysBtnAlign(), FwWinTitleBar::SysBtnAlign_Top);
    qApp->setStyleSheet(QString());
}

TEST_F(Caption, ToolTipsAreTranslatedAgainOnALanguageChange) {
    ChromeWidget window(Qt::WindowFlags(0x0800E801));
    FwWinTitleBar* bar = window.widgetFrame()->winTitleBar();
    EXPECT_EQ(button(bar, "btnMinimize")->toolTip(), QStringLiteral("Minimize"));
    {
        // Active for this block. When it goes out of scope the plain texts have to come back,
        // which the wait after the block checks.
        mp::test::MarkingTranslator marks;
        // The toolkit posts the language change to every window.
        ASSERT_TRUE(mp::test::waitFor(
            [&] { return button(bar, "btnClose")->toolTip() != QStringLiteral("Close"); }));
        // The wait above looks at the close button alone, so this relies on the caption setting
        // its tool tips in one go. The prefix in brackets is the translation context.
        EXPECT_EQ(button(bar, "btnMinimize")->toolTip(), QStringLiteral("[FwWinTitleBar]Minimize"));
        EXPECT_EQ(button(bar, "btnRestore")->toolTip(), QStringLiteral("[FwWinTitleBar]Restore"));
        EXPECT_EQ(button(bar, "btnMaximize")->toolTip(), QStringLiteral("[FwWinTitleBar]Maximize"));
        EXPECT_EQ(button(bar, "btnClose")->toolTip(), QStringLiteral("[FwWinTitleBar]Close"));
    }
    EXPECT_TRUE(mp::test::waitFor(
        [&] { return button(bar, "btnClose")->toolTip() == QStringLiteral("Close"); }));
}

TEST_F(Caption, MenuButtonShowsForAMenuWithEntriesAndStaysCheckedWhileItIsOpen) {
    ChromeWidget window(Qt::WindowFlags(0x0800E801), true, true);
    window.show();
    FwWinTitleBar* bar = window.widgetFrame()->winTitleBar();
    QMenu empty;
    // A menu without entries leaves the button hidden, as there would be nothing to open.
    bar->setMenuButtonMenu(&empty);
    EXPECT_TRUE(button(bar, "btnMenu")->isHidden());

    QMenu menu;
    menu.addAction(QStringLiteral("Settings"));
    EXPECT_TRUE(window.menuBtnSetMenu(&menu));
    QToolButton* menuButton = button(bar, "btnMenu");
    EXPECT_FALSE(menuButton->isHidden());
    EXPECT_EQ(menuButton->property("ButtonSkinFlag").toString(), QString());

    mp::test::ModalAnswerer answerer;
    bool checkedWhileOpen = false;
    QPoint openedAt;
    // Checked state and position are taken while the menu is open, because the button is released
    // again once the popup has closed.
    answerer.answerNextPopup([&](QWidget* popup) {
        checkedWhileOpen = menuButton->isChecked();
        openedAt = popup->pos();
        popup->close();
    });
    menuButton->click();
    // Checked without waiting: click() returns after the popup was answered. That is why the
    // answer has to be queued before the click.
    EXPECT_TRUE(answerer.idle());
    EXPECT_TRUE(checkedWhileOpen);
    EXPECT_FALSE(menuButton->isChecked());
    EXPECT_EQ(openedAt, menuButton->mapToGlobal(QPoint(0, menuButton->height())));
}

TEST_F(Caption, CustomContentsGoIntoTheirSlot) {
    ChromeDialog dialog;
    FwWinTitleBar* bar = dialog.widgetFrame()->winTitleBar();
    auto* extra = new QLabel(QStringLiteral("extra"));
    bar->setCustomContents(extra);
    // Passing null must leave the widget already in the slot where it is, as the parent check then
    // confirms.
    bar->setCustomContents(nullptr);
    EXPECT_EQ(extra->parentWidget()->objectName(), QStringLiteral("wdgTitleCustomContents"));
}

// One window is taken through the parts in turn, so the steps build on each other: the logo modes
// are switched one after another, and the image checks use the large icon label of the same
// caption.
TEST_F(Caption, ExtendedCaptionHoldsTheMenuStripToolBarAndLogos) {
    auto* menuBar = new QMenuBar();
    menuBar->addMenu(QStringLiteral("File"));
    ChromeWidget window(Qt::WindowFlags(0x0800E801), true, true, menuBar);
    window.resize(400, 300);
    window.show();
    FwWinTitleBarEx* ex = window.widgetFrame()->winTitleBarEx();
    EXPECT_EQ(ex->objectName(), QStringLiteral("FwWinTitleBarEx"));
    EXPECT_EQ(ex->titleBar()->objectName(), QStringLiteral("frmTitleBar"));
    EXPECT_EQ(ex->menuBarEx()->objectName(), QStringLiteral("frmMenuBar"));
    EXPECT_FALSE(ex->menuBarEx()->isHidden());
    // The caption moves the menu bar into its own container. A fixed horizontal policy keeps the
    // bar at the width of its entries instead of filling the strip.
    EXPECT_EQ(menuBar->parentWidget(), ex->menuBarEx()->menuBarContainer());
    EXPECT_EQ(menuBar->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    EXPECT_TRUE(ex->customToolBarArea()->isHidden());
    // Null is refused and the area stays hidden; the first real widget shows it.
    EXPECT_FALSE(ex->setCustomToolBar(nullptr));
    EXPECT_TRUE(ex->setCustomToolBar(new QLabel(QStringLiteral("tools"))));
    EXPECT_FALSE(ex->customToolBarArea()->isHidden());

    // A square at the left end, with the caption's height as its side. The geometry is expected
    // even though the area is still hidden.
    EXPECT_EQ(ex->largeIconArea()->geometry(), QRect(0, 0, ex->height(), ex->height()));
    EXPECT_TRUE(ex->largeIconArea()->isHidden());
    // The modes exclude one another: the large icon switches off the small one in the caption, the
    // user's logo replaces the large icon, and the standard mode hides both areas and brings the
    // small icon back.
    ex->setLogoShowMode(FwWinTitleBarEx::LogoMode_LargeIcon);
    EXPECT_FALSE(ex->largeIconArea()->isHidden());
    EXPECT_TRUE(ex->userLogoArea()->isHidden());
    EXPECT_FALSE(ex->titleBar()->showIcon());
    ex->setLogoShowMode(FwWinTitleBarEx::LogoMode_UserDefined);
    EXPECT_TRUE(ex->largeIconArea()->isHidden());
    EXPECT_FALSE(ex->userLogoArea()->isHidden());
    ex->setLogoShowMode(FwWinTitleBarEx::LogoMode_StandardIcon);
    EXPECT_TRUE(ex->userLogoArea()->isHidden());
    EXPECT_TRUE(ex->titleBar()->showIcon());

    // Deliberately not square. Unlike the caption icon, the large one is stretched to the exact
    // size: 10 by 20 becomes 48 by 48 and then 30 by 40.
    QImage image(10, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QDir().mkpath(layout.appDir());
    image.save(layout.path(QStringLiteral("large.png")));
    ex->setLargeIconPath(layout.path(QStringLiteral("large.png")));
    auto* large = ex->largeIconArea()->findChild<QLabel*>();
    EXPECT_EQ(large->pixmap(Qt::ReturnByValue).size(), QSize(48, 48));
    ex->setLargeIconSize(QSize(30, 40));
    EXPECT_EQ(large->pixmap(Qt::ReturnByValue).size(), QSize(30, 40));
}

TEST_F(Caption, ExtendedCaptionWithoutMenuBarHidesTheStrip) {
    // The extended caption exists without a menu bar too; it then hides the strip instead of
    // showing an empty one.
    ChromeWidget window(Qt::WindowFlags(0x0800E801), true, true, nullptr);
    EXPECT_TRUE(window.widgetFrame()->winTitleBarEx()->menuBarEx()->isHidden());
}

} // namespace
