#pragma once

#include "FwExport.h"

#include <QColor>
#include <QMainWindow>

class FwApplicationUpdate;
class FwCommonMainWindowInt;
class FwMainWindowCore;
class QAction;
class QMenu;
class QMenuBar;

// The main-window base with the system's own frame: the same standard menus, hooks and
// behaviour as FwMainWindowBase, without frame, mask and caption.
class FW_API FwNativeMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit FwNativeMainWindow(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~FwNativeMainWindow() override;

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

protected:
    bool appendStandardMenus(QMenuBar* menuBar);
    void retranslateUi();
    bool isUseLocalHelp() const;
    bool isUseOnlineHelp() const;
    bool openLocalHtmlHelpFile();
    bool openLocalChmHelpFile();
    QString productTitle();
    void changeEvent(QEvent* event) override;

private:
    class Core;
    FwMainWindowCore* m_core = nullptr;
};
