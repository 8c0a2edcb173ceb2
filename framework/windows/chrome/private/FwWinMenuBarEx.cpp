/*
 * Lays out two containers side by side: one receives the window's menu bar through setMenuBar, the
 * other is left for a user widget and takes the spare width.
 */
#include "FwWinMenuBarEx.h"

#include <QBoxLayout>

FwWinMenuBarEx::FwWinMenuBarEx(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("FwWinMenuBarEx"));
    resize(189, 21);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout_2"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_menuBarContainer = new QWidget(this);
    m_menuBarContainer->setObjectName(QStringLiteral("menuBarContainer"));
    m_menuBarContainer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(m_menuBarContainer);
    m_userWndContainer = new QWidget(this);
    m_userWndContainer->setObjectName(QStringLiteral("userWndContainer"));
    // Expanding against the other container's Preferred: extra width goes here, and the menu bar
    // stays at the left.
    m_userWndContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(m_userWndContainer);
}

void FwWinMenuBarEx::setMenuBar(QWidget* menuBar) {
    if (!menuBar)
        return;
    // Fixed keeps the menu bar at its size hint, so it is not stretched to the container. Adding
    // it to the layout below also makes it a child of the container.
    menuBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A second menu bar joins the first one's layout instead of failing to get its own.
    auto* layout = qobject_cast<QBoxLayout*>(m_menuBarContainer->layout());
    if (!layout) {
        layout = new QVBoxLayout(m_menuBarContainer);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(menuBar);
}
