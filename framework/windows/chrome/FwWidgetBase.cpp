#include "FwWidgetBase.h"

#include "FwBackgroundWidget.h"
#include "FwChromeRules.h"
#include "FwResourceMgr.h"
#include "FwWidgetFrame.h"

FwWidgetBase::FwWidgetBase(QWidget* parent, Qt::WindowFlags f)
    : QWidget(parent, f ? (f | Qt::FramelessWindowHint)
                        : (Qt::WindowCloseButtonHint | Qt::FramelessWindowHint)) {
    m_pBackground = new FwBackgroundWidget(this);
    setProperty("windowFlags", int(windowFlags()));
    FwResourceMgr* resources = FwResourceMgr::instance();
    connect(resources, &FwResourceMgr::skinChanged, this, &FwWidgetBase::on_skinChanged);
    connect(resources, &FwResourceMgr::languageChanged, this, &FwWidgetBase::on_languageChanged);
}

FwWidgetBase::~FwWidgetBase() = default;

bool FwWidgetBase::postCreateDerivedWidget(bool showTitleBar, bool extendedTitleBar,
                                           QMenuBar* menuBar) {
    if (m_pFrame)
        return false;
    bool placed = false;
    m_pFrame = FwWidgetFrame::postCreate(this, QStringLiteral("fwWidgetExClient"), showTitleBar,
                                         extendedTitleBar, menuBar, &placed);
    return placed;
}

void FwWidgetBase::setWindowFlags(Qt::WindowFlags type) {
    QWidget::setWindowFlags(type | Qt::FramelessWindowHint);
    FwChrome::setStyledProperty(this, "windowFlags", int(windowFlags()), true);
    emit windowFlagsChanged(int(windowFlags()));
}

void FwWidgetBase::setWindowFlagsEx(int flags) {
    FwChrome::setStyledProperty(this, "windowFlagsEx", flags, true);
    emit windowFlagsExChanged(flags);
}

int FwWidgetBase::windowFlagsEx() const {
    return property("windowFlagsEx").toInt();
}

void FwWidgetBase::setSysBtnSpaceStyle(bool on) {
    FwChrome::setStyledProperty(this, "SysBtnSpaceStyle", on, true);
}

bool FwWidgetBase::menuBtnSetMenu(QMenu* menu) {
    return FwWidgetFrame::giveMenuButtonMenu(m_pFrame, menu);
}

void FwWidgetBase::on_skinChanged(const QString&) {
    updateWindowMask();
}

void FwWidgetBase::on_languageChanged(const QString&) {}

void FwWidgetBase::updateWindowMask() {
    FwWidgetFrame::updateWindowMask(this, m_pFrame);
}

void FwWidgetBase::resizeEvent(QResizeEvent* event) {
    updateWindowMask();
    QWidget::resizeEvent(event);
}
