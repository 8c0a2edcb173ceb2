#pragma once

#include <QFrame>
#include <QSize>

class FwWinMenuBarEx;
class FwWinTitleBar;
class QLabel;
class QMenu;

// The extended caption of main windows: the plain caption, the menu strip below it, an
// optional custom tool bar, and a large icon or a user logo over the caption's left end.
class FwWinTitleBarEx : public QFrame {
    Q_OBJECT
    Q_PROPERTY(LogoShowMode logoShowMode READ logoShowMode WRITE setLogoShowMode)
    Q_PROPERTY(QSize largeIconSize READ largeIconSize WRITE setLargeIconSize)
public:
    enum LogoShowMode {
        LogoMode_StandardIcon = 0,
        LogoMode_LargeIcon = 1,
        LogoMode_UserDefined = 2,
    };
    Q_ENUM(LogoShowMode)

    explicit FwWinTitleBarEx(QWidget* parent);

    bool setTopWindow(QWidget* window);
    FwWinTitleBar* titleBar() const { return m_titleBar; }
    FwWinMenuBarEx* menuBarEx() const { return m_menuBar; }

    // The window's menu bar into the strip; null hides the whole strip.
    void setMenuBar(QWidget* menuBar);
    void setMenuButtonMenu(QMenu* menu);
    bool setCustomContents(QWidget* contents);
    bool setCustomToolBar(QWidget* toolBar);
    QWidget* customToolBarArea() const { return m_customToolBar; }

    LogoShowMode logoShowMode() const { return m_logoMode; }
    void setLogoShowMode(LogoShowMode mode);
    QSize largeIconSize() const { return m_largeIconSize; }
    void setLargeIconSize(const QSize& size);
    QString largeIconPath() const { return m_largeIconPath; }
    // Shows the image scaled to largeIconSize; the same path again does nothing.
    void setLargeIconPath(const QString& path);
    QWidget* largeIconArea() const { return m_largeIconArea; }
    QWidget* userLogoArea() const { return m_userLogoArea; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showLargeIcon();

    FwWinTitleBar* m_titleBar = nullptr;
    FwWinMenuBarEx* m_menuBar = nullptr;
    QWidget* m_customToolBar = nullptr;
    QWidget* m_largeIconArea = nullptr;
    QLabel* m_largeIconLabel = nullptr;
    QWidget* m_userLogoArea = nullptr;
    LogoShowMode m_logoMode = LogoMode_StandardIcon;
    QSize m_largeIconSize;
    QString m_largeIconPath;
};
