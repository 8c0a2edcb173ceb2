#pragma once

#include "FwExport.h"

#include <QColor>
#include <QWidget>

class FwApplicationUpdate;
class FwBackgroundWidget;
class FwCommonMainWindowInt;
class FwMainWindowCore;
class FwWidgetFrame;
class FwWinTitleBarEx;
class QAction;
class QMenu;
class QMenuBar;

// The frameless main-window base: the frame, caption and menu strip of the chrome, the
// standard File, Tools and Help menus, skin and language switching, help, saved
// geometry and the window side of the update check. The derived class builds its
// interface with a QFrame "fwMainWindowClient" that has a vertical box layout, then calls
// postCreateDerivedMainWindow and appendStandardMenus.
class FW_API FwMainWindowBase : public QWidget {
    Q_OBJECT
public:
    explicit FwMainWindowBase(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~FwMainWindowBase() override;

    // Hooks for the derived class; each returns true when it did the work itself.
    virtual bool derivedProcGenerateWindowTitle(QString& title);
    virtual bool derivedProcShowAboutDialog();
    virtual bool derivedProcShowUpdateDialog(FwApplicationUpdate* update);
    // true vetoes the switch.
    virtual bool doSomethingBeforeLanguageChanged(const QString& language);
    // show false only asks whether a feedback dialog exists.
    virtual bool popFeedbackDlg(bool show);

    QMenu* menuFile() const;
    QMenu* menuTools() const;
    QMenu* menuHelp() const;
    bool addHelpMenuAction(QAction* before, QAction* action);

    void updateWindowTitle();
    bool saveWindowPos();
    bool loadDefaultWindowPos(int minimumWidth, int minimumHeight, bool defaultOnly);
    void setNeedCheckWhenClose(bool on);
    bool isNeedCheckWhenClose() const;
    void setMainWindowInteractionEnabled(bool on);
    bool enableMainWindowInteraction() const;
    void setAppEventLoopStarted();
    bool isAnyGUIeventLoopStarted() const;
    void setLinkDefaultColor(const QColor& color);
    QColor LinkDefaultColor() const;
    // Takes ownership; null installs the default interface.
    void setFwCommonMainWindowInt(FwCommonMainWindowInt* callbacks);
    FwCommonMainWindowInt* fwCommonMainWindowInt() const;
    FwMainWindowCore* mainWindowCore() const { return m_core; }

    bool postCreateDerivedMainWindow(bool showTitleBar, bool extendedTitleBar, QMenuBar* menuBar);
    void setWindowFlags(Qt::WindowFlags type);
    void setWindowFlagsEx(int flags);
    int windowFlagsEx() const;
    void setSysBtnSpaceStyle(bool on);

    // Forwards to the extended caption; without one they do nothing (false).
    bool menuBtnSetMenu(QMenu* menu);
    bool setCustomTitleContents(QWidget* contents);
    bool setCustomToolBar(QWidget* toolBar);
    void setLargeIcon(const QString& path);
    // alignment: 1 left, 2 right, 132 centre.
    void setUserMenuWidget(QWidget* widget, int alignment);

    FwWidgetFrame* widgetFrame() const { return m_pFrame; }
    FwBackgroundWidget* backgroundWidget() const { return m_pBackground; }
    FwWinTitleBarEx* winTitleBarEx() const { return m_pTitleBarEx; }

public slots:
    void on_changeSkin();
    void on_changeLang();
    void on_manual();
    void on_onlineHelp();
    void on_homePage();
    void on_package();
    void on_product();
    void on_support();
    void on_update();
    void on_about();
    void on_contactus();
    void onMenuToolsSkinAboutToShow();
    void onMenuToolsLangAboutToShow();
    void onMenuHelpToShow();
    void on_skinChanged(const QString& strSkinName);
    void on_languageChanged(const QString& strLangName);
    void onAppUpdateCheckResult(bool bNewVersion, const QString& strReason);
    void onCancelUpdateCheck();
    void showUpdateDialog();

signals:
    void windowFlagsChanged(int flag);
    void windowFlagsExChanged(int flag);

protected:
    bool appendStandardMenus(QMenuBar* menuBar);
    void retranslateUi();
    bool isUseLocalHelp() const;
    bool isUseOnlineHelp() const;
    bool openLocalHtmlHelpFile();
    bool openLocalChmHelpFile();
    QString productTitle();
    void changeEvent(QEvent* event) override;
    void updateWindowMask();
    void resizeEvent(QResizeEvent* event) override;

private:
    class Core;
    FwWidgetFrame* m_pFrame = nullptr;
    FwBackgroundWidget* m_pBackground = nullptr;
    FwWinTitleBarEx* m_pTitleBarEx = nullptr;
    FwMainWindowCore* m_core = nullptr;
};
