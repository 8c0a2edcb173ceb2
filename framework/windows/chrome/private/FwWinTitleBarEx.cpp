#include "FwWinTitleBarEx.h"

#include "FwResourceMgr.h"
#include "FwWinMenuBarEx.h"
#include "FwWinTitleBar.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QSpacerItem>

FwWinTitleBarEx::FwWinTitleBarEx(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("FwWinTitleBarEx"));
    resize(256, 36);
    const int side = int(48 * FwResourceMgr::getZoomDPI());
    m_largeIconSize = QSize(side, side);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_titleBar = new FwWinTitleBar(this);
    m_titleBar->setObjectName(QStringLiteral("frmTitleBar"));
    layout->addWidget(m_titleBar);
    m_menuBar = new FwWinMenuBarEx(this);
    m_menuBar->setObjectName(QStringLiteral("frmMenuBar"));
    layout->addWidget(m_menuBar);
    m_customToolBar = new QWidget(this);
    m_customToolBar->setObjectName(QStringLiteral("wdgCustomToolBar"));
    layout->addWidget(m_customToolBar);
    m_customToolBar->hide();

    m_largeIconArea = new QWidget(this);
    m_largeIconArea->setObjectName(QStringLiteral("fwWinTitleBarExLargeIcon"));
    m_largeIconArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(m_largeIconArea);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    m_largeIconLabel = new QLabel(m_largeIconArea);
    m_largeIconLabel->setFixedSize(m_largeIconSize);
    grid->addWidget(m_largeIconLabel, 1, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
    m_largeIconArea->hide();

    m_userLogoArea = new QWidget(this);
    m_userLogoArea->setObjectName(QStringLiteral("fwWinTitleBarExUserLogo"));
    m_userLogoArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_userLogoArea->setAttribute(Qt::WA_StyledBackground, true);
    m_userLogoArea->hide();
}

bool FwWinTitleBarEx::setTopWindow(QWidget* window) {
    return m_titleBar->setTopWindow(window);
}

void FwWinTitleBarEx::setMenuBar(QWidget* menuBar) {
    if (!menuBar) {
        m_menuBar->hide();
        return;
    }
    m_menuBar->setMenuBar(menuBar);
    m_menuBar->show();
}

void FwWinTitleBarEx::setMenuButtonMenu(QMenu* menu) {
    m_titleBar->setMenuButtonMenu(menu);
}

bool FwWinTitleBarEx::setCustomContents(QWidget* contents) {
    if (!contents)
        return false;
    m_titleBar->setCustomContents(contents);
    return true;
}

bool FwWinTitleBarEx::setCustomToolBar(QWidget* toolBar) {
    if (!toolBar)
        return false;
    auto* layout = qobject_cast<QHBoxLayout*>(m_customToolBar->layout());
    if (!layout) {
        layout = new QHBoxLayout(m_customToolBar);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(toolBar);
    m_customToolBar->show();
    return true;
}

void FwWinTitleBarEx::setLogoShowMode(LogoShowMode mode) {
    if (mode == m_logoMode)
        return;
    m_logoMode = mode;
    switch (mode) {
    case LogoMode_StandardIcon:
        m_largeIconArea->hide();
        m_userLogoArea->hide();
        m_titleBar->setShowIcon(true);
        break;
    case LogoMode_LargeIcon:
        m_largeIconArea->show();
        m_largeIconArea->raise();
        m_userLogoArea->hide();
        m_titleBar->setShowIcon(false);
        break;
    case LogoMode_UserDefined:
        m_userLogoArea->show();
        m_userLogoArea->raise();
        m_largeIconArea->hide();
        m_titleBar->setShowIcon(false);
        break;
    }
}

void FwWinTitleBarEx::setLargeIconSize(const QSize& size) {
    if (size == m_largeIconSize)
        return;
    m_largeIconSize = size;
    m_largeIconLabel->setFixedSize(size);
    showLargeIcon();
}

void FwWinTitleBarEx::setLargeIconPath(const QString& path) {
    if (path == m_largeIconPath)
        return;
    m_largeIconPath = path;
    showLargeIcon();
}

void FwWinTitleBarEx::showLargeIcon() {
    const QPixmap image(m_largeIconPath);
    m_largeIconLabel->setPixmap(
        image.isNull()
            ? image
            : image.scaled(m_largeIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void FwWinTitleBarEx::resizeEvent(QResizeEvent* event) {
    const int h = event->size().height();
    m_largeIconArea->setGeometry(0, 0, h, h);
    m_userLogoArea->setGeometry(0, 0, h, h);
    QFrame::resizeEvent(event);
}
