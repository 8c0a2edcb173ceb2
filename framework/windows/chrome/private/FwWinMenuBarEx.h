#pragma once

#include <QFrame>

// The menu strip of the extended caption: the window's menu bar and a user widget.
class FwWinMenuBarEx : public QFrame {
    Q_OBJECT
public:
    explicit FwWinMenuBarEx(QWidget* parent);

    // Moves the menu bar into the strip; null is ignored.
    void setMenuBar(QWidget* menuBar);
    QWidget* menuBarContainer() const { return m_menuBarContainer; }
    QWidget* userWndContainer() const { return m_userWndContainer; }

private:
    QWidget* m_menuBarContainer = nullptr;
    QWidget* m_userWndContainer = nullptr;
};
