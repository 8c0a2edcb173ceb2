#pragma once

#include "FwDialogBase.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class FwApplicationUpdate;
class FwCommonMainWindowInt;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The dialogs that the main windows run but do not build: the update check's progress
// dialog, the update notice with its download, and the about dialog. The framework's own
// (FwStandardMainWindowDialogs) serve unless FwMainWindowCore::setMainWindowDialogs sets
// others; with none set, a user-asked check runs without a progress dialog, a new version
// shows no notice and About shows nothing.
class FwMainWindowDialogs {
public:
    virtual ~FwMainWindowDialogs() = default;
    // A progress dialog over window with that title and message, not yet shown.
    virtual FwDialogBase* createUpdateCheckProgress(QWidget* window, const QString& title,
                                                    const QString& message) = 0;
    // Runs the update notice and the download it asks for; true when the program is to
    // end now (an installer was started), so the window closes.
    virtual bool runUpdateNotice(QWidget* window, FwApplicationUpdate* update) = 0;
    // Builds and runs the about dialog over window; the framework's own unless overridden.
    virtual void runAbout(QWidget* window, FwCommonMainWindowInt* callbacks);
};

// What both main-window bases share: the standard menus, skin and language switching
// with their persistence, help files and web entries, the saved geometry, interaction
// gating, the link colour, the callback interface and the window side of the update
// check. The bases own one each and forward their slots to it; it reaches back through
// the hooks below, which the bases turn into their public virtual operations.
class FwMainWindowCore : public QObject {
    Q_OBJECT
public:
    // context: the class whose translations the menu texts use.
    FwMainWindowCore(QWidget* window, const char* context);
    ~FwMainWindowCore() override;

    // The seam for the update and about dialogs (null: none); not owned.
    static void setMainWindowDialogs(FwMainWindowDialogs* dialogs);
    static FwMainWindowDialogs* mainWindowDialogs();

    // Hooks into the owning base.
    virtual bool hookGenerateWindowTitle(QString& title) = 0;
    virtual bool hookShowAboutDialog() = 0;
    virtual bool hookShowUpdateDialog(FwApplicationUpdate* update) = 0;
    virtual bool hookBeforeLanguageChanged(const QString& language) = 0;
    // Points a new callback interface at the owning window.
    virtual void bindInterface(FwCommonMainWindowInt* callbacks) = 0;

    void connectServices();

    bool appendStandardMenus(QMenuBar* menuBar);
    void retranslateUi();
    bool addHelpMenuAction(QAction* before, QAction* action);
    QMenu* menuFile() const { return m_menuFile; }
    QMenu* menuTools() const { return m_menuTools; }
    QMenu* menuHelp() const { return m_menuHelp; }
    QMenu* menuSkin() const { return m_menuSkin; }
    QMenu* menuLanguage() const { return m_menuLanguage; }

    void changeSkin(QAction* action);
    void changeLanguage(QAction* action);
    void skinChanged(const QString& name);
    void languageChanged(const QString& code);
    void skinMenuAboutToShow();
    void languageMenuAboutToShow();
    void helpMenuAboutToShow();

    bool isUseLocalHelp() const;
    bool isUseOnlineHelp() const;
    bool openLocalHtmlHelpFile();
    bool openLocalChmHelpFile();
    void openManual();
    void openOnlineHelp();
    void openHomePage();
    void openProduct();
    void openPackage();
    void openSupport();
    void openContactUs();
    void showAbout();

    QString productTitle();
    void updateWindowTitle();
    bool saveWindowPos();
    bool loadDefaultWindowPos(int minimumWidth, int minimumHeight, bool defaultOnly);

    void setNeedCheckWhenClose(bool on) { m_bNeedCheckWhenClose = on; }
    bool isNeedCheckWhenClose() const { return m_bNeedCheckWhenClose; }
    void setInteractionEnabled(bool on);
    bool interactionEnabled() const { return m_bInteractionEnabled; }
    void setAppEventLoopStarted() { m_bEventLoopStarted = true; }
    bool isAnyGUIeventLoopStarted() const;
    void setLinkDefaultColor(const QColor& color);
    QColor linkDefaultColor() const { return m_linkColor; }

    void setInterface(FwCommonMainWindowInt* callbacks);
    FwCommonMainWindowInt* callbacks() const { return m_callbacks.get(); }

    // The window side of the update check.
    void checkUpdate();
    void cancelUpdateCheck();
    void updateCheckResult(bool newVersion, const QString& reason);
    void showUpdateDialog();
    bool isUserAskedCheck() const { return m_bUserAsked; }
    FwDialogBase* pendingProgressDialog() const { return m_pendingProgress; }
    bool updateRetryPending() const;

    QAction* exitAction() const { return m_actExit; }

private:
    QString text(const char* source) const;
    QMenu* findOrCreateMenu(QMenuBar* bar, const char* name, bool first);
    QMenu* addChoiceMenu(QMenu* tools, QAction* before, const QStringList& values, const char* name,
                         const char* showSlot, const char* triggerSlot);
    QAction* addHelpAction(const char* name, const char* slot);
    static void checkChoice(QMenu* menu, const QString& value);
    void closeWindowSoon();

    QWidget* m_window;
    const char* m_context;
    QPointer<QMenuBar> m_menuBar;
    QMenu* m_menuFile = nullptr;
    QAction* m_actExit = nullptr;
    QMenu* m_menuTools = nullptr;
    QMenu* m_menuSkin = nullptr;
    QAction* m_actSkin = nullptr;
    QMenu* m_menuLanguage = nullptr;
    QAction* m_actLanguage = nullptr;
    QMenu* m_menuHelp = nullptr;
    QAction* m_actUserHelp = nullptr;
    QAction* m_actOnlineHelp = nullptr;
    QAction* m_actSupport = nullptr;
    QAction* m_actCheckUpdate = nullptr;
    QAction* m_actHomePage = nullptr;
    QAction* m_actProductPage = nullptr;
    QAction* m_actAbout = nullptr;

    bool m_bUserAsked = false;
    QPointer<FwDialogBase> m_pendingProgress;
    QColor m_linkColor;
    bool m_bEventLoopStarted = false;
    bool m_bNeedCheckWhenClose = true;
    bool m_bInteractionEnabled = true;
    std::unique_ptr<FwCommonMainWindowInt> m_callbacks;
    class QTimer* m_updateRetry = nullptr;
};
