/*
 * Builds the frameless window's own parts (background, frame, caption and mask) and leaves the
 * behaviour shared with the native window to m_core. The constructor makes the background and the
 * core; the frame and caption come only with postCreateDerivedMainWindow, and the caption setters
 * do nothing before that. The mask is worked out again after the frame is made, on each resize and
 * on a skin change.
 */
#include "FwMainWindowBase.h"

#include "FwBackgroundWidget.h"
#include "FwChromeRules.h"
#include "FwMainWindowForwards.h"
#include "FwWidgetFrame.h"
#include "FwWinMenuBarEx.h"
#include "FwWinTitleBarEx.h"

#include <QBoxLayout>
#include <QLayout>
#include <QSpacerItem>

// Fills the first slot of setMainwindow and clears the second, so the default popFeedbackDlg takes
// its FwMainWindowBase branch.
#define FW_BIND_FRAMELESS(callbacks) callbacks->setMainwindow(m_w, nullptr)
FW_MAIN_WINDOW_CORE(FwMainWindowBase, FW_BIND_FRAMELESS)

FwMainWindowBase::FwMainWindowBase(QWidget* parent, Qt::WindowFlags f)
    : QWidget(parent,
              f ? (f | Qt::Window | Qt::FramelessWindowHint)
                : Qt::WindowFlags(FwChrome::kFlagCloseButton | FwChrome::kFlagMaximizeButton |
                                  FwChrome::kFlagMinimizeButton | FwChrome::kFlagSystemMenu |
                                  FwChrome::kFlagFrameless | FwChrome::kFlagWindow)) {
    setObjectName(QStringLiteral("fwMainWindowBase"));
    m_pBackground = new FwBackgroundWidget(this);
    // A dynamic property holding a copy of the flags; setWindowFlags has to refresh it whenever
    // they change.
    setProperty("windowFlags", int(windowFlags()));
    m_core = new Core(this);
    m_core->connectServices();
}

FwMainWindowBase::~FwMainWindowBase() = default;

bool FwMainWindowBase::postCreateDerivedMainWindow(bool showTitleBar, bool extendedTitleBar,
                                                   QMenuBar* menuBar) {
    // The frame is built once; a second call changes nothing and returns false.
    if (m_pFrame)
        return false;
    bool placed = false;
    m_pFrame = FwWidgetFrame::postCreate(this, QStringLiteral("fwMainWindowClient"), showTitleBar,
                                         extendedTitleBar, menuBar, &placed);
    m_pTitleBarEx = m_pFrame->winTitleBarEx();
    updateWindowTitle();
    updateWindowMask();
    return true;
}

void FwMainWindowBase::setWindowFlags(Qt::WindowFlags type) {
    // The frameless hint is added whatever the caller passes. Changing flags hides a QWidget, so a
    // visible window must be shown again afterwards.
    QWidget::setWindowFlags(type | Qt::FramelessWindowHint);
    FwChrome::setStyledProperty(this, "windowFlags", int(windowFlags()), true);
    emit windowFlagsChanged(int(windowFlags()));
}

void FwMainWindowBase::setWindowFlagsEx(int flags) {
    FwChrome::setStyledProperty(this, "windowFlagsEx", flags, true);
    emit windowFlagsExChanged(flags);
}

int FwMainWindowBase::windowFlagsEx() const {
    // Reads 0 until setWindowFlagsEx has stored a value.
    return property("windowFlagsEx").toInt();
}

void FwMainWindowBase::setSysBtnSpaceStyle(bool on) {
    FwChrome::setStyledProperty(this, "SysBtnSpaceStyle", on, true);
}

bool FwMainWindowBase::menuBtnSetMenu(QMenu* menu) {
    return FwWidgetFrame::giveMenuButtonMenu(m_pFrame, menu);
}

bool FwMainWindowBase::setCustomTitleContents(QWidget* contents) {
    return m_pTitleBarEx && contents && m_pTitleBarEx->setCustomContents(contents);
}

bool FwMainWindowBase::setCustomToolBar(QWidget* toolBar) {
    return m_pTitleBarEx && toolBar && m_pTitleBarEx->setCustomToolBar(toolBar);
}

void FwMainWindowBase::setLargeIcon(const QString& path) {
    if (m_pTitleBarEx)
        m_pTitleBarEx->setLargeIconPath(path);
}

void FwMainWindowBase::setUserMenuWidget(QWidget* widget, int alignment) {
    if (!widget || !m_pTitleBarEx)
        return;
    QWidget* container = m_pTitleBarEx->menuBarEx()->userWndContainer();
    auto* layout = qobject_cast<QHBoxLayout*>(container->layout());
    if (!layout) {
        // A widget holds one layout at a time, so a layout of another type has to go before the
        // new one can be installed.
        delete container->layout();
        layout = new QHBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // The whole value is compared, not single bits: AlignRight with AlignVCenter (2 + 128 = 130)
    // matches no case and gets no spacers. Right puts a spacer before the widget, left one after
    // it, centre one on each side.
    const bool right = alignment == Qt::AlignRight;
    const bool centre = alignment == Qt::AlignCenter;
    if (right || centre)
        layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    widget->setParent(container);
    layout->addWidget(widget);
    if (alignment == Qt::AlignLeft || centre)
        layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // setParent hides the widget, so it has to be shown again.
    widget->show();
}

void FwMainWindowBase::updateWindowMask() {
    FwWidgetFrame::updateWindowMask(this, m_pFrame);
}

void FwMainWindowBase::resizeEvent(QResizeEvent* event) {
    updateWindowMask();
    QWidget::resizeEvent(event);
}

void FwMainWindowBase::on_skinChanged(const QString& strSkinName) {
    updateWindowMask();
    m_core->skinChanged(strSkinName);
}

FW_MAIN_WINDOW_FORWARDS(FwMainWindowBase, QWidget)
