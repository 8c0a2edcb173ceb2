#pragma once

#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QTimer>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

// The caption of a frameless window: icon, title, custom contents, the menu button and
// the system buttons, and the system menu (the framework's own menu with the entries
// and enable rules of the native one).
//
// Extended flags ("windowFlagsEx") of the window: 0x1 greys the close button only (a
// double-click on the icon and the system menu's Close still close the window), 0x10
// greys the maximise button and stops maximising on a caption double-click, 0x100 stops
// the system menu and the close on an icon double-click.
class FwWinTitleBar : public QFrame {
    Q_OBJECT
    Q_PROPERTY(TitleAlign titleAlign READ titleAlign WRITE setTitleAlign)
    Q_PROPERTY(SysBtnAlign sysBtnAlign READ sysBtnAlign WRITE setSysBtnAlign)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString iconPath READ iconPath WRITE setIconPath)
    Q_PROPERTY(bool showIcon READ showIcon WRITE setShowIcon)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
public:
    enum TitleAlign {
        TitleAlign_Undef = 0,
        TitleAlign_Left = 1,
        TitleAlign_Center = 2,
        TitleAlign_Right = 3,
    };
    Q_ENUM(TitleAlign)
    enum SysBtnAlign {
        SysBtnAlign_Undef = 0,
        SysBtnAlign_Top = 1,
        SysBtnAlign_Middle = 2,
        SysBtnAlign_Bottom = 3,
    };
    Q_ENUM(SysBtnAlign)

    explicit FwWinTitleBar(QWidget* parent);
    ~FwWinTitleBar() override;

    bool setTopWindow(QWidget* window);
    QWidget* topWindow() const { return m_window; }

    TitleAlign titleAlign() const { return m_titleAlign; }
    void setTitleAlign(TitleAlign align);
    SysBtnAlign sysBtnAlign() const { return m_sysBtnAlign; }
    void setSysBtnAlign(SysBtnAlign align);
    QString title() const;
    void setTitle(const QString& title);
    QString iconPath() const { return m_iconPath; }
    void setIconPath(const QString& path);
    bool showIcon() const;
    void setShowIcon(bool show);
    QSize iconSize() const { return m_iconSize; }
    void setIconSize(const QSize& size);
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon& icon);

    void setMenuButtonMenu(QMenu* menu);
    void setCustomContents(QWidget* contents);
    void updateButtonSkinFlags();
    void showSystemMenu(const QPoint& point);
    // The stand-in for the native system menu, with the enable states of the last show.
    QMenu* systemMenu() const { return m_systemMenu; }
    int windowFlagsEx() const { return m_flagsEx; }
    // A single click on the icon waits out the double-click time before it opens the menu.
    bool iconClickPending() const { return m_iconClickTimer.isActive(); }

signals:
    void sig_windowMinimize();
    void sig_windowRestore();
    void sig_windowMaximize();
    void sig_windowClose();

public slots:
    void updateButtonsState();
    void onAppIconClicked();
    void onSysMenuShow();
    void onSysMenuHide();
    void on_btnMinimize_clicked();
    void on_btnRestore_clicked();
    void on_btnMaximize_clicked();
    void on_btnClose_clicked();
    void onTopWindowFlagsChanged(int flag);
    void onTopWindowFlagsExChanged(int flag);

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void buildSystemMenu();
    void retranslateUi();
    int topWindowFlags() const;
    void setSkinFlag(QToolButton* button, const QString& flag);
    void runSystemCommand(QAction* action);

    QHBoxLayout* m_titleLayout = nullptr;
    QSpacerItem* m_spacerBeforeTitle = nullptr;
    QSpacerItem* m_spacerAfterTitle = nullptr;
    QVBoxLayout* m_sysBtnLayout = nullptr;
    QSpacerItem* m_spacerAboveButtons = nullptr;
    QSpacerItem* m_spacerBelowButtons = nullptr;
    QLabel* m_lblAppIcon = nullptr;
    QLabel* m_lblAppTitle = nullptr;
    QWidget* m_wdgCustomContents = nullptr;
    QToolButton* m_btnMenu = nullptr;
    QToolButton* m_btnMinimize = nullptr;
    QToolButton* m_btnRestore = nullptr;
    QToolButton* m_btnMaximize = nullptr;
    QToolButton* m_btnClose = nullptr;

    QMenu* m_systemMenu = nullptr;
    QAction* m_actRestore = nullptr;
    QAction* m_actMove = nullptr;
    QAction* m_actSize = nullptr;
    QAction* m_actMinimize = nullptr;
    QAction* m_actMaximize = nullptr;
    QAction* m_actClose = nullptr;

    QPointer<QWidget> m_window;
    TitleAlign m_titleAlign = TitleAlign_Undef;
    SysBtnAlign m_sysBtnAlign = SysBtnAlign_Undef;
    QString m_iconPath;
    QIcon m_icon;
    QSize m_iconSize{-1, -1};
    QPointer<QMenu> m_buttonMenu;
    int m_flagsEx = 0;
    bool m_iconDoubleClicked = false;
    QTimer m_iconClickTimer;
};
