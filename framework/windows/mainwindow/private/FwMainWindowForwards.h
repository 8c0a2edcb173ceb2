#pragma once

// The two main-window bases share every behaviour through FwMainWindowCore; these are
// the thin definitions that turn their slots and operations into calls on it and its
// hooks into their virtual operations, written once for both.

#include "FwCommonMainWindowInt.h"
#include "FwMainWindowCore.h"

#include <QAction>
#include <QEvent>

// The core of CLASS, whose hooks are the window's virtual operations; BIND(callbacks)
// points an interface at the window m_w.
#define FW_MAIN_WINDOW_CORE(CLASS, BIND)                                                           \
    class CLASS::Core : public FwMainWindowCore {                                                  \
    public:                                                                                        \
        explicit Core(CLASS* window) : FwMainWindowCore(window, #CLASS), m_w(window) {}            \
        bool hookGenerateWindowTitle(QString& title) override {                                    \
            return m_w->derivedProcGenerateWindowTitle(title);                                     \
        }                                                                                          \
        bool hookShowAboutDialog() override { return m_w->derivedProcShowAboutDialog(); }          \
        bool hookShowUpdateDialog(FwApplicationUpdate* update) override {                          \
            return m_w->derivedProcShowUpdateDialog(update);                                       \
        }                                                                                          \
        bool hookBeforeLanguageChanged(const QString& language) override {                         \
            return m_w->doSomethingBeforeLanguageChanged(language);                                \
        }                                                                                          \
        void bindInterface(FwCommonMainWindowInt* callbacks) override { BIND(callbacks); }         \
                                                                                                   \
    private:                                                                                       \
        CLASS* m_w;                                                                                \
    };

// The operations and slots that both bases forward to their core m_core.
#define FW_MAIN_WINDOW_FORWARDS(CLASS, BASE)                                                       \
    bool CLASS::derivedProcGenerateWindowTitle(QString&) {                                         \
        return false;                                                                              \
    }                                                                                              \
                                                                                                   \
    bool CLASS::derivedProcShowAboutDialog() {                                                     \
        return false;                                                                              \
    }                                                                                              \
                                                                                                   \
    bool CLASS::derivedProcShowUpdateDialog(FwApplicationUpdate*) {                                \
        return false;                                                                              \
    }                                                                                              \
                                                                                                   \
    bool CLASS::doSomethingBeforeLanguageChanged(const QString&) {                                 \
        return false;                                                                              \
    }                                                                                              \
                                                                                                   \
    bool CLASS::popFeedbackDlg(bool) {                                                             \
        return false;                                                                              \
    }                                                                                              \
                                                                                                   \
    QMenu* CLASS::menuFile() const {                                                               \
        return m_core->menuFile();                                                                 \
    }                                                                                              \
                                                                                                   \
    QMenu* CLASS::menuTools() const {                                                              \
        return m_core->menuTools();                                                                \
    }                                                                                              \
                                                                                                   \
    QMenu* CLASS::menuHelp() const {                                                               \
        return m_core->menuHelp();                                                                 \
    }                                                                                              \
                                                                                                   \
    bool CLASS::addHelpMenuAction(QAction* before, QAction* action) {                              \
        return m_core->addHelpMenuAction(before, action);                                          \
    }                                                                                              \
                                                                                                   \
    void CLASS::updateWindowTitle() {                                                              \
        m_core->updateWindowTitle();                                                               \
    }                                                                                              \
                                                                                                   \
    bool CLASS::saveWindowPos() {                                                                  \
        return m_core->saveWindowPos();                                                            \
    }                                                                                              \
                                                                                                   \
    bool CLASS::loadDefaultWindowPos(int minimumWidth, int minimumHeight, bool defaultOnly) {      \
        return m_core->loadDefaultWindowPos(minimumWidth, minimumHeight, defaultOnly);             \
    }                                                                                              \
                                                                                                   \
    void CLASS::setNeedCheckWhenClose(bool on) {                                                   \
        m_core->setNeedCheckWhenClose(on);                                                         \
    }                                                                                              \
                                                                                                   \
    bool CLASS::isNeedCheckWhenClose() const {                                                     \
        return m_core->isNeedCheckWhenClose();                                                     \
    }                                                                                              \
                                                                                                   \
    void CLASS::setMainWindowInteractionEnabled(bool on) {                                         \
        m_core->setInteractionEnabled(on);                                                         \
    }                                                                                              \
                                                                                                   \
    bool CLASS::enableMainWindowInteraction() const {                                              \
        return m_core->interactionEnabled();                                                       \
    }                                                                                              \
                                                                                                   \
    void CLASS::setAppEventLoopStarted() {                                                         \
        m_core->setAppEventLoopStarted();                                                          \
    }                                                                                              \
                                                                                                   \
    bool CLASS::isAnyGUIeventLoopStarted() const {                                                 \
        return m_core->isAnyGUIeventLoopStarted();                                                 \
    }                                                                                              \
                                                                                                   \
    void CLASS::setLinkDefaultColor(const QColor& color) {                                         \
        m_core->setLinkDefaultColor(color);                                                        \
    }                                                                                              \
                                                                                                   \
    QColor CLASS::LinkDefaultColor() const {                                                       \
        return m_core->linkDefaultColor();                                                         \
    }                                                                                              \
                                                                                                   \
    void CLASS::setFwCommonMainWindowInt(FwCommonMainWindowInt* callbacks) {                       \
        m_core->setInterface(callbacks);                                                           \
    }                                                                                              \
                                                                                                   \
    FwCommonMainWindowInt* CLASS::fwCommonMainWindowInt() const {                                  \
        return m_core->callbacks();                                                                \
    }                                                                                              \
                                                                                                   \
    bool CLASS::appendStandardMenus(QMenuBar* menuBar) {                                           \
        return m_core->appendStandardMenus(menuBar);                                               \
    }                                                                                              \
                                                                                                   \
    void CLASS::retranslateUi() {                                                                  \
        m_core->retranslateUi();                                                                   \
    }                                                                                              \
                                                                                                   \
    bool CLASS::isUseLocalHelp() const {                                                           \
        return m_core->isUseLocalHelp();                                                           \
    }                                                                                              \
                                                                                                   \
    bool CLASS::isUseOnlineHelp() const {                                                          \
        return m_core->isUseOnlineHelp();                                                          \
    }                                                                                              \
                                                                                                   \
    bool CLASS::openLocalHtmlHelpFile() {                                                          \
        return m_core->openLocalHtmlHelpFile();                                                    \
    }                                                                                              \
                                                                                                   \
    bool CLASS::openLocalChmHelpFile() {                                                           \
        return m_core->openLocalChmHelpFile();                                                     \
    }                                                                                              \
                                                                                                   \
    QString CLASS::productTitle() {                                                                \
        return m_core->productTitle();                                                             \
    }                                                                                              \
                                                                                                   \
    void CLASS::changeEvent(QEvent* event) {                                                       \
        if (event->type() == QEvent::LanguageChange) {                                             \
            m_core->retranslateUi();                                                               \
            m_core->updateWindowTitle();                                                           \
        }                                                                                          \
        BASE::changeEvent(event);                                                                  \
    }                                                                                              \
                                                                                                   \
    void CLASS::on_changeSkin() {                                                                  \
        m_core->changeSkin(qobject_cast<QAction*>(sender()));                                      \
    }                                                                                              \
                                                                                                   \
    void CLASS::on_changeLang() {                                                                  \
        m_core->changeLanguage(qobject_cast<QAction*>(sender()));                                  \
    }                                                                                              \
                                                                                                   \
    void CLASS::on_manual() {                                                                      \
        m_core->openManual();                                                                      \
    }                                                                                              \
                                                                                                   \
    void CLASS::on_onlineHelp() {                                                                  \
        m_core->openOnlineHelp();                                                                  \
    }                                                                                              \
                                                                                                   \
    void CLASS::on_homePage() {                                                                    \
        m_core->openHomePage();                                                                    \
    }                                                                                              \
                                                                                                   \
    void CLASS::on_package() {                                                                     \
        m_core->openPackage();                                                                     \
    }                                                                                              \
                                                                                                   \
    void CLASS::on_product() {                                                                     \
        m_core->openProduct();                                                                     \
    }                                                                                              \
                                                                                                   \
    void CLASS::on_support() {                                                                     \
        m_core->openSupport();                                                                     \
    }                                                                                              \
                                                                                                   \
    void CLASS::on_update() {                                                                      \
        m_core->checkUpdate();                                                                     \
    }                                                                                              \
                                                                                                   \
    void CLASS::on_about() {                                                                       \
        m_core->showAbout();                                                                       \
    }                                                                                              \
                                                                                                   \
    void CLASS::on_contactus() {                                                                   \
        m_core->openContactUs();                                                                   \
    }                                                                                              \
                                                                                                   \
    void CLASS::onMenuToolsSkinAboutToShow() {                                                     \
        m_core->skinMenuAboutToShow();                                                             \
    }                                                                                              \
                                                                                                   \
    void CLASS::onMenuToolsLangAboutToShow() {                                                     \
        m_core->languageMenuAboutToShow();                                                         \
    }                                                                                              \
                                                                                                   \
    void CLASS::onMenuHelpToShow() {                                                               \
        m_core->helpMenuAboutToShow();                                                             \
    }                                                                                              \
                                                                                                   \
    void CLASS::on_languageChanged(const QString& strLangName) {                                   \
        m_core->languageChanged(strLangName);                                                      \
    }                                                                                              \
                                                                                                   \
    void CLASS::onAppUpdateCheckResult(bool bNewVersion, const QString& strReason) {               \
        m_core->updateCheckResult(bNewVersion, strReason);                                         \
    }                                                                                              \
                                                                                                   \
    void CLASS::onCancelUpdateCheck() {                                                            \
        m_core->cancelUpdateCheck();                                                               \
    }                                                                                              \
                                                                                                   \
    void CLASS::showUpdateDialog() {                                                               \
        m_core->showUpdateDialog();                                                                \
    }
