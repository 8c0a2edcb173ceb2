#include "FwDialogBase.h"

#include "FwBackgroundWidget.h"
#include "FwChromeRules.h"
#include "FwResourceMgr.h"
#include "FwWidgetFrame.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

int FwDialogBase::g_nPopupDialogCount = 0;
int FwDialogBase::m_nScreenCountForTest = 0;

FwDialogBase::FwDialogBase(QWidget* parent, Qt::WindowFlags f)
    : QDialog(parent, f ? (f | Qt::Dialog | Qt::FramelessWindowHint)
                        : (Qt::WindowCloseButtonHint | Qt::FramelessWindowHint | Qt::Dialog)) {
    m_pBackground = new FwBackgroundWidget(this);
    setProperty("windowFlags", int(windowFlags()));
    FwResourceMgr* resources = FwResourceMgr::instance();
    connect(resources, &FwResourceMgr::skinChanged, this, &FwDialogBase::on_skinChanged);
    connect(resources, &FwResourceMgr::languageChanged, this, &FwDialogBase::on_languageChanged);
}

FwDialogBase::~FwDialogBase() = default;

bool FwDialogBase::postCreateDerivedDialog(bool showTitleBar, bool extendedTitleBar,
                                           QMenuBar* menuBar) {
    if (m_pFrame)
        return false;
    bool placed = false;
    m_pFrame = FwWidgetFrame::postCreate(this, QStringLiteral("fwDialogExClient"), showTitleBar,
                                         extendedTitleBar, menuBar, &placed);
    return placed;
}

void FwDialogBase::setWindowFlags(Qt::WindowFlags type) {
    QDialog::setWindowFlags(type | Qt::Dialog | Qt::FramelessWindowHint);
    FwChrome::setStyledProperty(this, "windowFlags", int(windowFlags()), true);
    emit windowFlagsChanged(int(windowFlags()));
}

void FwDialogBase::setWindowFlagsEx(int flags) {
    FwChrome::setStyledProperty(this, "windowFlagsEx", flags, true);
    emit windowFlagsExChanged(flags);
}

int FwDialogBase::windowFlagsEx() const {
    return property("windowFlagsEx").toInt();
}

void FwDialogBase::setSysBtnSpaceStyle(bool on) {
    FwChrome::setStyledProperty(this, "SysBtnSpaceStyle", on, true);
}

bool FwDialogBase::menuBtnSetMenu(QMenu* menu) {
    return FwWidgetFrame::giveMenuButtonMenu(m_pFrame, menu);
}

int FwDialogBase::exec() {
    ++g_nPopupDialogCount;
    const int result = QDialog::exec();
    --g_nPopupDialogCount;
    return result;
}

int FwDialogBase::getPopupDialogCount() {
    return g_nPopupDialogCount;
}

void FwDialogBase::adjuestDlgSizeAndShow(QWidget* reference) {
    const int screens =
        m_nScreenCountForTest > 0 ? m_nScreenCountForTest : QGuiApplication::screens().size();
    if (screens <= 1) {
        setModal(true);
        adjustSize();
        show();
        QCoreApplication::processEvents();
        return;
    }
    QPointer<QWidget> over = reference ? reference : parentWidget();
    // Laid out off-screen first, so that the size is final before it is placed.
    move(-10000, -10000);
    setModal(true);
    adjustSize();
    show();
    QCoreApplication::processEvents();

    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect();
    QRect target = area;
    if (over) {
        // The work area is that of the screen the reference is on, so that a dialog over
        // a window on a second screen is not pulled onto the primary one.
        if (QScreen* own = over->screen())
            area = own->availableGeometry();
        target = QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    }
    setGeometry(QRect(FwChrome::centredPosition(target, size(), area), size()));
}

void FwDialogBase::setScreenCountForTest(int count) {
    m_nScreenCountForTest = count;
}

void FwDialogBase::on_skinChanged(const QString&) {
    updateWindowMask();
}

void FwDialogBase::on_languageChanged(const QString&) {}

void FwDialogBase::updateWindowMask() {
    FwWidgetFrame::updateWindowMask(this, m_pFrame);
}

void FwDialogBase::resizeEvent(QResizeEvent* event) {
    updateWindowMask();
    QDialog::resizeEvent(event);
}
