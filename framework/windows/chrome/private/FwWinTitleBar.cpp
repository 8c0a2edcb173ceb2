/*
 * Draws the caption of a window and turns clicks on it into window commands. setTopWindow ties the
 * caption to one window: signals carry minimise, restore, maximise and close to it, while an event
 * filter and, where declared, the window's flag signals bring its title, icon, state and flags
 * back. The flags decide which buttons show, which are enabled and which skin values they carry.
 * The application icon and a right click open a system menu that is built on first use, and a
 * timer holds the icon's menu back until a double-click can be told from a single one.
 */
#include "FwWinTitleBar.h"

#include "Framework.h"
#include "FwChromeRules.h"
#include "FwResourceMgr.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QStyleHints>
#include <QToolButton>
#include <QWindow>

#include <functional>

namespace {

// Dynamic properties that style sheets select on, so a changed value needs a repolish to become
// visible.
const char kSkinFlag[] = "ButtonSkinFlag";
const char kSingleButton[] = "singleButton";

// The skin property starts as a valid empty string, so setSkinFlag sees an empty flag as unchanged
// and skips a needless repolish.
QToolButton* makeButton(QWidget* parent, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setProperty(kSkinFlag, QString());
    return button;
}

} // namespace

// buildForm has to come first, since the calls after it use the widgets, layouts and spacers it
// makes. The menu button stays hidden until setMenuButtonMenu gets a menu with entries.
FwWinTitleBar::FwWinTitleBar(QWidget* parent) : QFrame(parent) {
    buildForm();
    if (!Framework::isAboutIcnShow())
        m_lblAppIcon->hide();
    setTitleAlign(TitleAlign_Left);
    setSysBtnAlign(SysBtnAlign_Middle);
    m_btnMenu->hide();

    m_iconClickTimer.setSingleShot(true);
    connect(&m_iconClickTimer, &QTimer::timeout, this, &FwWinTitleBar::onAppIconClicked);
}

// The layouts still exist in this body, because QWidget deletes its layout and children later, so
// indexOf can tell which spacers they will delete themselves. Deleting one that is still in a
// layout would free it twice.
FwWinTitleBar::~FwWinTitleBar() {
    // Spacers that an alignment took out of their layout belong to no one else.
    if (m_titleLayout->indexOf(m_spacerBeforeTitle) < 0)
        delete m_spacerBeforeTitle;
    if (m_titleLayout->indexOf(m_spacerAfterTitle) < 0)
        delete m_spacerAfterTitle;
    if (m_sysBtnLayout->indexOf(m_spacerAboveButtons) < 0)
        delete m_spacerAboveButtons;
    if (m_sysBtnLayout->indexOf(m_spacerBelowButtons) < 0)
        delete m_spacerBelowButtons;
}

// Builds the row from left to right: spacer, icon, title, spacer, custom contents, system buttons.
// The buttons sit in a column of their own between two vertical spacers, which is what
// setSysBtnAlign works on.
void FwWinTitleBar::buildForm() {
    setObjectName(QStringLiteral("FwWinTitleBar"));
    resize(279, 26);
    m_titleLayout = new QHBoxLayout(this);
    m_titleLayout->setObjectName(QStringLiteral("titleHLayout"));
    m_titleLayout->setContentsMargins(0, 0, 0, 0);

    m_spacerBeforeTitle = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_titleLayout->addItem(m_spacerBeforeTitle);
    m_lblAppIcon = new QLabel(this);
    m_lblAppIcon->setObjectName(QStringLiteral("lblAppIcon"));
    m_titleLayout->addWidget(m_lblAppIcon);
    m_lblAppTitle = new QLabel(QStringLiteral("Application Caption"), this);
    m_lblAppTitle->setObjectName(QStringLiteral("lblAppTitle"));
    // A window title (a product name, a file name) is never markup.
    m_lblAppTitle->setTextFormat(Qt::PlainText);
    m_titleLayout->addWidget(m_lblAppTitle);
    m_spacerAfterTitle = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_titleLayout->addItem(m_spacerAfterTitle);
    m_wdgCustomContents = new QWidget(this);
    m_wdgCustomContents->setObjectName(QStringLiteral("wdgTitleCustomContents"));
    m_titleLayout->addWidget(m_wdgCustomContents);

    // Made without a parent, as a nested layout must be; addLayout below hands it to
    // m_titleLayout.
    m_sysBtnLayout = new QVBoxLayout();
    m_sysBtnLayout->setObjectName(QStringLiteral("sysBtnVLayout"));
    m_sysBtnLayout->setSpacing(0);
    m_sysBtnLayout->setContentsMargins(0, 0, 0, 0);
    m_spacerAboveButtons = new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_sysBtnLayout->addItem(m_spacerAboveButtons);
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    m_btnMenu = makeButton(this, "btnMenu");
    m_btnMenu->setCheckable(true);
    m_btnMinimize = makeButton(this, "btnMinimize");
    m_btnRestore = makeButton(this, "btnRestore");
    m_btnMaximize = makeButton(this, "btnMaximize");
    m_btnClose = makeButton(this, "btnClose");
    m_btnClose->setProperty(kSingleButton, QString());
    for (QToolButton* b : {m_btnMenu, m_btnMinimize, m_btnRestore, m_btnMaximize, m_btnClose}) {
        // The window's own buttons take no focus, so pressing one leaves the keyboard focus where
        // it was in the window's content.
        if (b != m_btnMenu)
            b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }
    m_sysBtnLayout->addLayout(row);
    m_spacerBelowButtons = new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_sysBtnLayout->addItem(m_spacerBelowButtons);
    m_titleLayout->addLayout(m_sysBtnLayout);

    connect(m_btnMinimize, &QToolButton::clicked, this, &FwWinTitleBar::on_btnMinimize_clicked);
    connect(m_btnRestore, &QToolButton::clicked, this, &FwWinTitleBar::on_btnRestore_clicked);
    connect(m_btnMaximize, &QToolButton::clicked, this, &FwWinTitleBar::on_btnMaximize_clicked);
    connect(m_btnClose, &QToolButton::clicked, this, &FwWinTitleBar::on_btnClose_clicked);
    retranslateUi();
}

// The actions are created with empty texts, and the closing retranslateUi fills them in.
// m_systemMenu is therefore set before that call, which skips the menu texts while it is null.
void FwWinTitleBar::buildSystemMenu() {
    m_systemMenu = new QMenu(this);
    m_systemMenu->setObjectName(QStringLiteral("fwSystemMenu"));
    m_actRestore = m_systemMenu->addAction(QString());
    m_actMove = m_systemMenu->addAction(QString());
    m_actSize = m_systemMenu->addAction(QString());
    m_actMinimize = m_systemMenu->addAction(QString());
    m_actMaximize = m_systemMenu->addAction(QString());
    m_systemMenu->addSeparator();
    m_actClose = m_systemMenu->addAction(QString());
    m_actClose->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    retranslateUi();
}

// Runs at the end of buildForm, after the system menu is built and on each language change, so it
// has to cope with a menu that does not exist yet.
void FwWinTitleBar::retranslateUi() {
    m_btnMinimize->setToolTip(tr("Minimize"));
    m_btnRestore->setToolTip(tr("Restore"));
    m_btnMaximize->setToolTip(tr("Maximize"));
    m_btnClose->setToolTip(tr("Close"));
    if (m_systemMenu) {
        m_actRestore->setText(tr("Restore"));
        m_actMove->setText(tr("Move"));
        m_actSize->setText(tr("Size"));
        m_actMinimize->setText(tr("Minimize"));
        m_actMaximize->setText(tr("Maximize"));
        m_actClose->setText(tr("Close"));
    }
}

// Accepts one window for the caption's lifetime; a second call or null returns false and changes
// nothing. After connecting, it pulls the current flags, title and icon once, because the signals
// and events report later changes only.
bool FwWinTitleBar::setTopWindow(QWidget* window) {
    if (m_window || !window)
        return false;
    // Set before the flag handlers run below: they read the window through this member, and the
    // extended one returns at once without it.
    m_window = window;
    connect(this, &FwWinTitleBar::sig_windowMinimize, window, &QWidget::showMinimized);
    connect(this, &FwWinTitleBar::sig_windowRestore, window, &QWidget::showNormal);
    connect(this, &FwWinTitleBar::sig_windowMaximize, window, &QWidget::showMaximized);
    connect(this, &FwWinTitleBar::sig_windowClose, window, &QWidget::close);
    // Only the framework's bases declare these; other windows give no later updates.
    const QMetaObject* meta = window->metaObject();
    // The signal is looked up by name because the static type is plain QWidget; connecting without
    // the check would make Qt print a warning for a window that lacks it.
    if (meta->indexOfSignal("windowFlagsChanged(int)") >= 0)
        connect(window, SIGNAL(windowFlagsChanged(int)), this, SLOT(onTopWindowFlagsChanged(int)));
    if (meta->indexOfSignal("windowFlagsExChanged(int)") >= 0)
        connect(window, SIGNAL(windowFlagsExChanged(int)), this,
                SLOT(onTopWindowFlagsExChanged(int)));
    onTopWindowFlagsChanged(window->property("windowFlags").toInt());
    onTopWindowFlagsExChanged(window->property("windowFlagsEx").toInt());
    window->installEventFilter(this);
    setTitle(window->windowTitle());
    setIcon(window->windowIcon());
    return true;
}

// Reads the flags through the property system, so a window without a "windowFlags" property yields
// an invalid variant and thus 0, which hides the minimise, maximise, restore and close buttons.
int FwWinTitleBar::topWindowFlags() const {
    return m_window ? m_window->property("windowFlags").toInt() : 0;
}

// First puts both spacers back, then takes out the one the alignment does not want. With both in
// place they share the free width, so 100 spare pixels become 50 on each side and the title is
// centred; with one left, it pushes the title to the other side. removeItem does not delete the
// spacer, so it can be inserted again later.
void FwWinTitleBar::setTitleAlign(TitleAlign align) {
    if (align == m_titleAlign)
        return;
    m_titleAlign = align;
    if (m_titleLayout->indexOf(m_spacerBeforeTitle) < 0)
        m_titleLayout->insertItem(m_titleLayout->indexOf(m_lblAppIcon), m_spacerBeforeTitle);
    if (m_titleLayout->indexOf(m_spacerAfterTitle) < 0)
        m_titleLayout->insertItem(m_titleLayout->indexOf(m_lblAppTitle) + 1, m_spacerAfterTitle);
    if (align == TitleAlign_Right)
        m_titleLayout->removeItem(m_spacerAfterTitle);
    else if (align != TitleAlign_Center)
        m_titleLayout->removeItem(m_spacerBeforeTitle);
    m_titleLayout->invalidate();
}

// The same scheme as setTitleAlign, vertically: without the upper spacer the buttons move to the
// top, without the lower one to the bottom, and with both they stay in the middle.
void FwWinTitleBar::setSysBtnAlign(SysBtnAlign align) {
    if (align == m_sysBtnAlign)
        return;
    m_sysBtnAlign = align;
    if (m_sysBtnLayout->indexOf(m_spacerAboveButtons) < 0)
        m_sysBtnLayout->insertItem(0, m_spacerAboveButtons);
    if (m_sysBtnLayout->indexOf(m_spacerBelowButtons) < 0)
        m_sysBtnLayout->addItem(m_spacerBelowButtons);
    if (align == SysBtnAlign_Top)
        m_sysBtnLayout->removeItem(m_spacerAboveButtons);
    else if (align == SysBtnAlign_Bottom)
        m_sysBtnLayout->removeItem(m_spacerBelowButtons);
    m_sysBtnLayout->invalidate();
}

QString FwWinTitleBar::title() const {
    return m_lblAppTitle->text();
}

void FwWinTitleBar::setTitle(const QString& title) {
    m_lblAppTitle->setText(title);
}

// The pixmap goes straight to the label and not into m_icon, so a later setIcon, for instance
// after a change of the window icon, replaces it.
void FwWinTitleBar::setIconPath(const QString& path) {
    m_iconPath = path;
    m_lblAppIcon->setPixmap(QPixmap(path));
}

// isHidden tells whether the icon was hidden explicitly; isVisible would also be false while the
// window has not been shown yet.
bool FwWinTitleBar::showIcon() const {
    return !m_lblAppIcon->isHidden();
}

void FwWinTitleBar::setShowIcon(bool show) {
    m_lblAppIcon->setVisible(show);
}

// The pixmap is made again only for a size without negative parts and once an icon is there;
// otherwise the size is just kept for the next setIcon.
void FwWinTitleBar::setIconSize(const QSize& size) {
    m_iconSize = size;
    if (size.width() >= 0 && size.height() >= 0 && !m_icon.isNull())
        setIcon(m_icon);
}

void FwWinTitleBar::setIcon(const QIcon& icon) {
    m_icon = icon;
    // A negative width or height, as in a default QSize, selects the zoomed default: 16 at a zoom
    // of 1.5 gives 24. Otherwise the width alone sets the side of the square.
    const int side = m_iconSize.width() >= 0 && m_iconSize.height() >= 0
                         ? m_iconSize.width()
                         : int(16 * FwResourceMgr::getZoomDPI());
    m_lblAppIcon->setPixmap(icon.pixmap(QSize(side, side), QIcon::Normal, QIcon::Off));
}

// A null or empty menu hides the button. The previous menu is disconnected so that its closing no
// longer unchecks the button, and the unique connections keep repeated calls with one menu from
// opening it several times per click.
void FwWinTitleBar::setMenuButtonMenu(QMenu* menu) {
    if (!menu || menu->actions().isEmpty()) {
        m_btnMenu->hide();
    } else {
        if (m_buttonMenu && m_buttonMenu != menu)
            disconnect(m_buttonMenu, nullptr, this, nullptr);
        m_buttonMenu = menu;
        connect(m_btnMenu, &QToolButton::clicked, this, &FwWinTitleBar::onSysMenuShow,
                Qt::UniqueConnection);
        connect(menu, &QMenu::aboutToHide, this, &FwWinTitleBar::onSysMenuHide,
                Qt::UniqueConnection);
        m_btnMenu->show();
    }
    updateButtonSkinFlags();
}

void FwWinTitleBar::setCustomContents(QWidget* contents) {
    if (!contents)
        return;
    auto* layout = qobject_cast<QHBoxLayout*>(m_wdgCustomContents->layout());
    if (!layout) {
        layout = new QHBoxLayout(m_wdgCustomContents);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(contents);
}

// Returns early on an equal value, since polishing a widget again is costly and flag changes often
// leave most buttons as they were.
void FwWinTitleBar::setSkinFlag(QToolButton* button, const QString& flag) {
    const QVariant old = button->property(kSkinFlag);
    if (old.isValid() && old.toString() == flag)
        return;
    FwChrome::setStyledProperty(button, kSkinFlag, flag, false);
}

void FwWinTitleBar::updateButtonSkinFlags() {
    const FwChrome::ButtonSkinFlags f = FwChrome::buttonSkinFlags(topWindowFlags());
    if (!f.changed)
        return;
    setSkinFlag(m_btnMenu, f.menu);
    setSkinFlag(m_btnMinimize, f.minimize);
    setSkinFlag(m_btnMaximize, f.maximize);
    setSkinFlag(m_btnRestore, f.maximize);
    setSkinFlag(m_btnClose, f.close);
}

// Each button follows its own bit: 0x08004000 holds the close and minimise bits, so those two
// show, while maximise and restore are hidden. With the maximise bit set, exactly one of that pair
// shows, depending on the window's state.
void FwWinTitleBar::onTopWindowFlagsChanged(int flag) {
    m_btnMinimize->setVisible(flag & FwChrome::kFlagMinimizeButton);
    if (flag & FwChrome::kFlagMaximizeButton) {
        const bool maximized = m_window && m_window->isMaximized();
        m_btnRestore->setVisible(maximized);
        m_btnMaximize->setVisible(!maximized);
    } else {
        m_btnRestore->hide();
        m_btnMaximize->hide();
    }
    m_btnClose->setVisible(flag & FwChrome::kFlagCloseButton);
    updateButtonSkinFlags();
    const QString single = FwChrome::singleButtonFlag(flag);
    if (m_btnClose->property(kSingleButton).toString() != single)
        FwChrome::setStyledProperty(m_btnClose, kSingleButton, single, false);
}

// Greys buttons where the plain flags hide them: 0x11 disables both close and maximise. The value
// is also kept for showSystemMenu and the double-click handler, which test it later.
void FwWinTitleBar::onTopWindowFlagsExChanged(int flag) {
    if (!m_window)
        return;
    m_btnClose->setEnabled(!(flag & FwChrome::kExNoClose));
    m_btnMaximize->setEnabled(!(flag & FwChrome::kExNoMaximize));
    m_flagsEx = flag;
}

// Swaps maximise and restore after a state change. Without the maximise flag it must not touch
// them, or it would show a button that onTopWindowFlagsChanged has hidden.
void FwWinTitleBar::updateButtonsState() {
    if (!m_window || !(topWindowFlags() & FwChrome::kFlagMaximizeButton))
        return;
    const bool maximized = m_window->isMaximized();
    m_btnRestore->setVisible(maximized);
    m_btnMaximize->setVisible(!maximized);
}

// The signal is connected directly to the window's slot, so the window has already acted when the
// buttons are brought up to date. The other three click handlers rely on the same order.
void FwWinTitleBar::on_btnMinimize_clicked() {
    emit sig_windowMinimize();
    updateButtonsState();
}

void FwWinTitleBar::on_btnRestore_clicked() {
    emit sig_windowRestore();
    updateButtonsState();
}

void FwWinTitleBar::on_btnMaximize_clicked() {
    emit sig_windowMaximize();
    updateButtonsState();
}

void FwWinTitleBar::on_btnClose_clicked() {
    emit sig_windowClose();
    updateButtonsState();
}

// Runs when the icon timer ends. If a double-click has asked the window to close meanwhile, the
// mark is used up here and no menu opens, even when the window refused to close.
void FwWinTitleBar::onAppIconClicked() {
    if (m_iconDoubleClicked) {
        m_iconDoubleClicked = false;
        return;
    }
    showSystemMenu(QPoint(0, height()));
}

void FwWinTitleBar::onSysMenuShow() {
    if (!m_buttonMenu)
        return;
    // Set explicitly because the click has just toggled the checkable button and may have left it
    // unchecked. exec blocks until the menu closes, and onSysMenuHide then clears the check.
    m_btnMenu->setChecked(true);
    // Just below the button, wherever the caption sits in its window.
    m_buttonMenu->exec(m_btnMenu->mapToGlobal(QPoint(0, m_btnMenu->height())));
}

void FwWinTitleBar::onSysMenuHide() {
    m_btnMenu->setChecked(false);
}

// point is in caption coordinates. Nothing opens without a window, with the extended flag that
// forbids the menu, or without the system menu flag. The entries are enabled anew on each call, as
// the window's state may have changed since the last one.
void FwWinTitleBar::showSystemMenu(const QPoint& point) {
    if (!m_window || (m_flagsEx & FwChrome::kExNoSystemMenu) ||
        !(topWindowFlags() & FwChrome::kFlagSystemMenu))
        return;
    m_window->raise();
    m_window->activateWindow();
    if (!m_systemMenu)
        buildSystemMenu();
    const FwChrome::SystemMenuState s = FwChrome::systemMenuState(
        m_window->isMinimized(), m_window->isMaximized(), int(m_window->windowFlags()));
    m_actRestore->setEnabled(s.restore);
    m_actMove->setEnabled(s.move);
    m_actSize->setEnabled(s.size);
    m_actMinimize->setEnabled(s.minimize);
    m_actMaximize->setEnabled(s.maximize);
    m_actClose->setEnabled(s.close);
    // A release can arrive from outside the caption, because the pressed widget keeps the mouse;
    // (-5, 12) becomes (0, 12), so the menu does not open left of or above the caption.
    const QPoint at(qMax(0, point.x()), qMax(0, point.y()));
    // exec returns null when the menu is dismissed, which runSystemCommand ignores.
    runSystemCommand(m_systemMenu->exec(mapToGlobal(at)));
}

void FwWinTitleBar::runSystemCommand(QAction* action) {
    if (!action || !m_window)
        return;
    // Posted, as the native menu posts its command: the window acts once the menu is gone.
    QWidget* w = m_window;
    // Stays empty for an action that is none of the six, and the test at the end then posts
    // nothing.
    std::function<void()> command;
    if (action == m_actRestore)
        command = [w] { w->showNormal(); };
    else if (action == m_actMove)
        command = [w] {
            // The handle is null until the window has a native counterpart; the move or resize is
            // then skipped. Both are carried out by the window system, not by the frame's drag
            // code.
            if (QWindow* handle = w->windowHandle())
                handle->startSystemMove();
        };
    else if (action == m_actSize)
        command = [w] {
            if (QWindow* handle = w->windowHandle())
                handle->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
        };
    else if (action == m_actMinimize)
        command = [w] { w->showMinimized(); };
    else if (action == m_actMaximize)
        command = [w] { w->showMaximized(); };
    else if (action == m_actClose)
        command = [w] { w->close(); };
    // The window is the context object of the queued call, so Qt drops the call if the window is
    // destroyed first and the captured pointer is not used after that.
    if (command)
        QMetaObject::invokeMethod(w, command, Qt::QueuedConnection);
}

void FwWinTitleBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QFrame::changeEvent(event);
}

void FwWinTitleBar::mousePressEvent(QMouseEvent* event) {
    // Both the geometry and the event position are in caption coordinates. The label lets the
    // press through to its parent, so the caption has to find out itself whether the icon was hit.
    if (event->button() == Qt::LeftButton && !m_lblAppIcon->isHidden() &&
        m_lblAppIcon->geometry().contains(event->pos())) {
        // An accepted press stops here. Other presses are ignored by the base class and travel up
        // to the window, where the frame's event filter can start a move.
        event->accept();
        // One timer, restarted by the second press of a double-click, so that the close
        // the double-click makes is never followed by a menu.
        m_iconClickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
        return;
    }
    QFrame::mousePressEvent(event);
}

void FwWinTitleBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        showSystemMenu(event->pos());
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

// On the icon a double-click closes the window, elsewhere it toggles between maximised and
// restored. The icon case tests kExNoSystemMenu and not kExNoClose, so a greyed close button does
// not prevent it.
void FwWinTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    const int flags = topWindowFlags();
    if (!m_lblAppIcon->isHidden() && m_lblAppIcon->geometry().contains(event->pos())) {
        if ((flags & FwChrome::kFlagCloseButton) && !(m_flagsEx & FwChrome::kExNoSystemMenu)) {
            // Marked before the signal goes out, so that the timer started by the first press
            // finds it and opens no menu.
            m_iconDoubleClicked = true;
            emit sig_windowClose();
            updateButtonsState();
            event->accept();
            return;
        }
        // The base class passes a double-click on to mousePressEvent, so when closing is not
        // allowed the icon's timer starts again and the event counts as a click.
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    if ((flags & FwChrome::kFlagMaximizeButton) && !(m_flagsEx & FwChrome::kExNoMaximize)) {
        if (m_window && m_window->isMaximized())
            emit sig_windowRestore();
        else
            emit sig_windowMaximize();
        updateButtonsState();
    }
    QFrame::mouseDoubleClickEvent(event);
}

// Keeps the caption in step with changes made elsewhere, such as by the window system or the
// program. The event is never consumed, so the window still handles it.
bool FwWinTitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
        // A window manager may report the new state after the new size.
        case QEvent::WindowStateChange:
            updateButtonsState();
            break;
        case QEvent::WindowTitleChange:
            setTitle(m_window->windowTitle());
            break;
        case QEvent::WindowIconChange:
            setIcon(m_window->windowIcon());
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
