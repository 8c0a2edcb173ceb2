/*
 * Holds the behaviour shared by the two main-window bases: standard menus, skin and language
 * choice, help and web entries, title, geometry and the update check. Service signals and the
 * skin, language and help entries are connected by name to slots of the window, and hooks are
 * asked before the default title, about box, language switch or update notice. connectServices has
 * to run before appendStandardMenus, because it installs the m_callbacks used there without a null
 * test. An update check spans several calls, tied together by m_bUserAsked and m_pendingProgress.
 */
#include "FwMainWindowCore.h"

#include "Framework.h"
#include "FwApplicationUpdate.h"
#include "FwCommonMainWindowInt.h"
#include "FwDialogBase.h"
#include "FwExternalAddress.h"
#include "FwMessageBox.h"
#include "FwProductInfo.h"
#include "FwResourceMgr.h"
#include "FwSettings.h"
#include "FwStandardMainWindowDialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {

// The framework's own update dialogs unless the host sets others (or none).
FwMainWindowDialogs* g_dialogs = FwStandardMainWindowDialogs::instance();

// Shared by saveWindowPos and loadDefaultWindowPos; a changed key loses the positions users have
// already stored.
const char kGeometryKey[] = "Application/geometry";

bool opensLocalFile(const QString& path) {
    // An empty path is how findFileInFolder reports a miss, so it must not be passed on to the
    // desktop.
    return !path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

FwMainWindowCore::FwMainWindowCore(QWidget* window, const char* context)
    : QObject(window), m_window(window), m_context(context) {
    // Single shot, so that showUpdateDialog decides anew after each second whether it has to wait
    // again.
    m_updateRetry = new QTimer(window);
    m_updateRetry->setSingleShot(true);
    m_updateRetry->setInterval(1000);
    connect(m_updateRetry, &QTimer::timeout, this, &FwMainWindowCore::showUpdateDialog);
}

FwMainWindowCore::~FwMainWindowCore() = default;

// One pointer serves all windows of the process and is not deleted here. After null, the about
// box, the check progress and the update notice are skipped.
void FwMainWindowCore::setMainWindowDialogs(FwMainWindowDialogs* dialogs) {
    g_dialogs = dialogs;
}

FwMainWindowDialogs* FwMainWindowCore::mainWindowDialogs() {
    return g_dialogs;
}

void FwMainWindowCore::connectServices() {
    FwResourceMgr* resources = FwResourceMgr::instance();
    // Connected by name because m_window is known here only as a QWidget, while the slots are
    // declared in the window classes. A renamed slot still compiles and fails only at run time.
    connect(resources, SIGNAL(skinChanged(QString)), m_window, SLOT(on_skinChanged(QString)));
    connect(resources, SIGNAL(languageChanged(QString)), m_window,
            SLOT(on_languageChanged(QString)));
    // Connected only if the service exists by now; one made later would not reach this window
    // through here.
    if (FwApplicationUpdate* update = Framework::applicationUpdate())
        connect(update, SIGNAL(appUpdateCheckResult(bool, QString)), m_window,
                SLOT(onAppUpdateCheckResult(bool, QString)));
    // Binds a default interface at once, so m_callbacks is set before the menus or the support
    // entry use it.
    setInterface(nullptr);
}

QString FwMainWindowCore::text(const char* source) const {
    return QCoreApplication::translate(m_context, source);
}

// --- menus

QMenu* FwMainWindowCore::findOrCreateMenu(QMenuBar* bar, const char* name, bool first) {
    const QString objectName = QLatin1String(name);
    // findChild searches all levels below the window, so a menu the derived class already made is
    // reused where it stands and is not added to the bar again.
    if (auto* menu = m_window->findChild<QMenu*>(objectName))
        return menu;
    // Without a bar the menu becomes a child of the window, where a later call still finds it by
    // name.
    auto* menu = new QMenu(bar ? static_cast<QWidget*>(bar) : m_window);
    menu->setObjectName(objectName);
    if (bar) {
        const QList<QAction*> actions = bar->actions();
        // Puts the File menu in front of menus the bar already has.
        if (first && !actions.isEmpty())
            bar->insertMenu(actions.first(), menu);
        else
            bar->addMenu(menu);
    }
    return menu;
}

// Builds an exclusive submenu with one entry per value. The entries have no text yet: the raw
// value is kept as data, from which retranslateUi makes the text, checkChoice the tick, and
// changeSkin and changeLanguage the new setting. A null before appends the submenu to tools.
QMenu* FwMainWindowCore::addChoiceMenu(QMenu* tools, QAction* before, const QStringList& values,
                                       const char* name, const char* showSlot,
                                       const char* triggerSlot) {
    auto* menu = new QMenu(tools);
    menu->setObjectName(QLatin1String(name));
    tools->insertMenu(before, menu);
    connect(menu, SIGNAL(aboutToShow()), m_window, showSlot);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const QString& value : values) {
        auto* action = new QAction(m_window);
        action->setCheckable(true);
        action->setData(value);
        group->addAction(action);
        menu->addAction(action);
        connect(action, SIGNAL(triggered()), m_window, triggerSlot);
    }
    return menu;
}

// Needs m_menuHelp to be set. Entries are appended, so the order of the calls is the order in the
// menu.
QAction* FwMainWindowCore::addHelpAction(const char* name, const char* slot) {
    auto* action = new QAction(m_window);
    action->setObjectName(QLatin1String(name));
    m_menuHelp->addAction(action);
    connect(action, SIGNAL(triggered()), m_window, slot);
    return action;
}

bool FwMainWindowCore::appendStandardMenus(QMenuBar* bar) {
    m_menuBar = bar;
    m_menuFile = findOrCreateMenu(bar, "menuFile", true);
    // findChild sees an exit entry owned by the menu; the loop also catches one that is only shown
    // in it and owned elsewhere.
    bool hasExit = m_menuFile->findChild<QAction*>(QStringLiteral("fileExit")) != nullptr;
    for (QAction* a : m_menuFile->actions())
        hasExit = hasExit || a->objectName() == QLatin1String("fileExit");
    // When the host brings its own exit entry, m_actExit stays null, and retranslateUi and
    // setInteractionEnabled leave the host's entry alone.
    if (!hasExit) {
        if (!m_menuFile->isEmpty())
            m_menuFile->addSeparator();
        m_actExit = new QAction(m_window);
        m_actExit->setObjectName(QStringLiteral("fileExit"));
        m_actExit->setShortcut(QKeySequence(QStringLiteral("Alt+F4")));
        m_menuFile->addAction(m_actExit);
        connect(m_actExit, &QAction::triggered, m_window, &QWidget::close);
    }

    m_menuTools = findOrCreateMenu(bar, "menuTools", false);
    const QList<QAction*> toolActions = m_menuTools->actions();
    // The skin and language menus go in front of what the host already has: with "Options" there,
    // the order becomes skin, language, separator, "Options". In an empty menu first is null, so
    // they are appended and need no separator.
    QAction* first = toolActions.isEmpty() ? nullptr : toolActions.first();
    FwResourceMgr* resources = FwResourceMgr::instance();
    bool inserted = false;
    if (!resources->installSkins().isEmpty()) {
        m_menuSkin = addChoiceMenu(m_menuTools, first, resources->installSkins(), "menuToolsSkin",
                                   SLOT(onMenuToolsSkinAboutToShow()), SLOT(on_changeSkin()));
        m_actSkin = m_menuSkin->menuAction();
        inserted = true;
    }
    if (!resources->installLanguages().isEmpty()) {
        m_menuLanguage =
            addChoiceMenu(m_menuTools, first, resources->installLanguages(), "menuToolsLanguage",
                          SLOT(onMenuToolsLangAboutToShow()), SLOT(on_changeLang()));
        m_actLanguage = m_menuLanguage->menuAction();
        inserted = true;
    }
    if (first && inserted)
        m_menuTools->insertSeparator(first);

    m_menuHelp = findOrCreateMenu(bar, "menuHelp", false);
    connect(m_menuHelp, SIGNAL(aboutToShow()), m_window, SLOT(onMenuHelpToShow()));
    const FwProductInfo* product = FwProductInfo::instance();
    const bool local = isUseLocalHelp(), online = isUseOnlineHelp();
    m_actUserHelp = addHelpAction("helpUserHelp", SLOT(on_manual()));
    // F1 goes to one entry only, local help before online help: Qt treats a key shared by two
    // active actions as ambiguous and triggers neither.
    if (local)
        m_actUserHelp->setShortcut(QKeySequence(Qt::Key_F1));
    m_actOnlineHelp = addHelpAction("helpOnlineHelp", SLOT(on_onlineHelp()));
    if (!local && online)
        m_actOnlineHelp->setShortcut(QKeySequence(Qt::Key_F1));
    // With state 0 the entry is still made if the product wants feedback in its place and the
    // interface has a dialog for it. openSupport splits on the same state: the support address for
    // a nonzero one, the feedback dialog for 0.
    if (product->supportControlState() != 0 ||
        (product->popFeedbackWhenSupportHided() && m_callbacks->popFeedbackDlg(false)))
        m_actSupport = addHelpAction("helpSupport", SLOT(on_support()));
    // Decides only whether the entry exists; helpMenuAboutToShow shows or hides it by
    // isUpdateEnabled.
    if (product->isSupportAutoUpdate() && !product->updateUrl().isEmpty())
        m_actCheckUpdate = addHelpAction("helpCheckUpdate", SLOT(on_update()));
    m_menuHelp->addSeparator();
    if (product->homePageControlState() != 0)
        m_actHomePage = addHelpAction("helpHomePage", SLOT(on_homePage()));
    if (!product->productUrl().isEmpty() && product->productControlState() != 0)
        m_actProductPage = addHelpAction("helpProductPage", SLOT(on_product()));
    // If neither page entry was made, two separators meet here; QMenu collapses them into one by
    // default.
    m_menuHelp->addSeparator();
    m_actAbout = addHelpAction("helpAbout", SLOT(on_about()));
    helpMenuAboutToShow();
    // Interaction may have been switched off before these entries existed, when
    // setInteractionEnabled had nothing to disable.
    if (!m_bInteractionEnabled) {
        for (QAction* a : {m_actExit, m_actCheckUpdate, m_actAbout})
            if (a)
                a->setEnabled(false);
    }
    // Must come after the entries are made, since they are created without text.
    retranslateUi();
    return true;
}

bool FwMainWindowCore::addHelpMenuAction(QAction* before, QAction* action) {
    if (!action || !m_menuHelp)
        return false;
    // A null before appends the action at the end, after the about entry.
    m_menuHelp->insertAction(before, action);
    return true;
}

void FwMainWindowCore::retranslateUi() {
    // Entries that appendStandardMenus left out are null and passed over, so a language change
    // before the menus exist does no harm.
    const auto set = [](QMenu* menu, const QString& text) {
        if (menu)
            menu->setTitle(text);
    };
    const auto setAction = [](QAction* action, const QString& text) {
        if (action)
            action->setText(text);
    };
    set(m_menuFile, text("&File"));
    setAction(m_actExit, text("E&xit"));
    set(m_menuTools, text("&Tools"));
    set(m_menuSkin, text("S&kin"));
    set(m_menuLanguage, text("&Language"));
    set(m_menuHelp, text("&Help"));
    setAction(m_actUserHelp, text("User Help"));
    setAction(m_actOnlineHelp, isUseLocalHelp() ? text("&Online Help") : text("Online Help"));
    setAction(m_actSupport, text("&Support"));
    setAction(m_actCheckUpdate, text("Check Up&date..."));
    setAction(m_actHomePage, text("&Home Page"));
    setAction(m_actProductPage, FwProductInfo::instance()->productUrlReplaced()
                                    ? text("&Information")
                                    : text("&Product Page"));
    setAction(m_actAbout, text("&About..."));
    FwResourceMgr* resources = FwResourceMgr::instance();
    if (m_menuSkin) {
        for (QAction* a : m_menuSkin->actions())
            // A skin is a folder name: an "&" in it is a character, not a mnemonic mark.
            a->setText(resources->nativeSkinName(a->data().toString())
                           .replace(QLatin1Char('&'), QLatin1String("&&")));
    }
    if (m_menuLanguage) {
        for (QAction* a : m_menuLanguage->actions())
            a->setText(resources->nativeLanguageName(a->data().toString()));
    }
    // A bar that a layout holds at its size hint must be measured again with its new texts.
    if (m_menuBar)
        m_menuBar->updateGeometry();
}

// A value that no entry carries leaves the whole menu without a tick.
void FwMainWindowCore::checkChoice(QMenu* menu, const QString& value) {
    if (!menu)
        return;
    for (QAction* a : menu->actions())
        a->setChecked(a->data().toString() == value);
}

void FwMainWindowCore::skinMenuAboutToShow() {
    checkChoice(m_menuSkin, FwResourceMgr::instance()->currentSkin());
}

// The tick is taken from the current language, not from the last click: a click on a checkable
// entry moves the tick even when the hook then vetoes the switch.
void FwMainWindowCore::languageMenuAboutToShow() {
    checkChoice(m_menuLanguage, FwResourceMgr::instance()->currentLanguage());
}

// Visibility follows the product data at each call, whereas which entries exist was settled once
// in appendStandardMenus.
void FwMainWindowCore::helpMenuAboutToShow() {
    const bool local = isUseLocalHelp();
    if (m_actUserHelp)
        m_actUserHelp->setVisible(local);
    if (m_actOnlineHelp)
        m_actOnlineHelp->setVisible(isUseOnlineHelp());
    if (m_actCheckUpdate)
        m_actCheckUpdate->setVisible(FwProductInfo::instance()->isUpdateEnabled());
}

// --- skins and languages

void FwMainWindowCore::changeSkin(QAction* action) {
    if (action)
        FwResourceMgr::instance()->setCurrentSkin(action->data().toString());
}

void FwMainWindowCore::changeLanguage(QAction* action) {
    if (!action)
        return;
    const QString code = action->data().toString();
    // The current language is tested first, so the hook is not asked about a switch that changes
    // nothing.
    if (code == FwResourceMgr::instance()->currentLanguage() || hookBeforeLanguageChanged(code))
        return;
    // The choice is not stored here; languageChanged does that, on the resource manager's signal.
    FwResourceMgr::instance()->setCurrentLanguage(code);
}

void FwMainWindowCore::skinChanged(const QString& name) {
    checkChoice(m_menuSkin, name);
    // Stored even without menus: the window is where the choice is kept.
    FwSettings::instance()->setCurrentSkin(name);
}

void FwMainWindowCore::languageChanged(const QString& code) {
    checkChoice(m_menuLanguage, code);
    FwSettings::instance()->setCurrentLanguage(code);
}

// --- help and web entries

namespace {

// State 0 is off, 2 leaves the answer to the product's flag, and any other value is on: helpOn(2,
// false) is false, helpOn(1, false) is true.
bool helpOn(int state, bool productFlag) {
    return state != 0 && (state != 2 || productFlag);
}

} // namespace

bool FwMainWindowCore::isUseLocalHelp() const {
    const FwProductInfo* product = FwProductInfo::instance();
    return helpOn(product->helpLocalControlState(), product->isLocaleManual());
}

bool FwMainWindowCore::isUseOnlineHelp() const {
    const FwProductInfo* product = FwProductInfo::instance();
    return helpOn(product->helpOnlineControlState(), product->isOnlineManual());
}

// Looks below productDir for the product's manual, or for "help_en/help.html" when none is named
// and the language is "en", then for "help/help.html". False lets openManual go on to the CHM
// file.
bool FwMainWindowCore::openLocalHtmlHelpFile() {
    QString manual = FwProductInfo::instance()->manualFile();
    if (manual.endsWith(QLatin1String("chm")))
        return false;
    FwResourceMgr* resources = FwResourceMgr::instance();
    if (manual.isEmpty())
        manual = QStringLiteral("help_%1/help.html").arg(resources->currentLanguage());
    const QString folder = resources->productDir();
    QString file = fw::findFileInFolder(folder, manual);
    if (file.isEmpty())
        file = fw::findFileInFolder(folder, QStringLiteral("help/help.html"));
    return opensLocalFile(file);
}

// Works like the HTML variant but searches resourcesPath and falls back to "help.CHM". A manual
// ending in "html" returns at once, so that fallback is not opened in its place.
bool FwMainWindowCore::openLocalChmHelpFile() {
    QString manual = FwProductInfo::instance()->manualFile();
    if (manual.endsWith(QLatin1String("html")))
        return false;
    if (manual.isEmpty())
        manual = QStringLiteral("help_%1.CHM").arg(FwResourceMgr::instance()->currentLanguage());
    const QString folder = FwResourceMgr::resourcesPath();
    QString file = fw::findFileInFolder(folder, manual);
    if (file.isEmpty())
        file = fw::findFileInFolder(folder, QStringLiteral("help.CHM"));
    return opensLocalFile(file);
}

void FwMainWindowCore::openManual() {
    if (!openLocalHtmlHelpFile())
        openLocalChmHelpFile();
}

void FwMainWindowCore::openOnlineHelp() {
    fw::openExternalAddress(FwProductInfo::instance()->manualUrl());
}

void FwMainWindowCore::openHomePage() {
    fw::openExternalAddress(FwProductInfo::instance()->homePage());
}

void FwMainWindowCore::openProduct() {
    fw::openExternalAddress(FwProductInfo::instance()->productUrl());
}

void FwMainWindowCore::openPackage() {
    fw::openExternalAddress(FwProductInfo::instance()->packageUrl());
}

void FwMainWindowCore::openContactUs() {
    const QUrl mail = fw::mailAddressUrl(FwProductInfo::instance()->supportEMail());
    // Passed on in encoded form, because openExternalAddress parses the text again: a "?" in the
    // address has to arrive as "%3F" or it would start a query. Encoded urls are plain ASCII, so
    // Latin-1 loses nothing.
    if (!mail.isEmpty())
        fw::openExternalAddress(QString::fromLatin1(mail.toEncoded()));
}

void FwMainWindowCore::openSupport() {
    const FwProductInfo* product = FwProductInfo::instance();
    if (product->supportControlState() != 0)
        fw::openExternalAddress(product->supportUrl());
    else
        m_callbacks->popFeedbackDlg(true);
}

void FwMainWindowCore::showAbout() {
    // The hook comes first, so a window with its own about box shows it even when no dialogs are
    // set.
    if (hookShowAboutDialog() || !g_dialogs)
        return;
    g_dialogs->runAbout(m_window, m_callbacks.get());
}

// --- title, geometry, state

QString FwMainWindowCore::productTitle() {
    QString title;
    // The title counts only if the hook returns true; text left in it with a false result is
    // dropped.
    if (hookGenerateWindowTitle(title))
        return title;
    return FwProductInfo::instance()->productName();
}

void FwMainWindowCore::updateWindowTitle() {
    m_window->setWindowTitle(productTitle());
}

bool FwMainWindowCore::saveWindowPos() {
    FwSettings::instance()->setApplicationParam(QLatin1String(kGeometryKey),
                                                m_window->saveGeometry());
    return true;
}

bool FwMainWindowCore::loadDefaultWindowPos(int minimumWidth, int minimumHeight, bool defaultOnly) {
    // The minimum is given unscaled: 800 at a zoom of 1.5 becomes 1200 pixels. If either side is
    // 0, the window keeps the minimum it has.
    if (minimumWidth != 0 && minimumHeight != 0 && !defaultOnly) {
        const double zoom = FwResourceMgr::getZoomDPI();
        m_window->setMinimumSize(int(minimumWidth * zoom), int(minimumHeight * zoom));
    }
    if (!defaultOnly) {
        const QByteArray saved = FwSettings::instance()
                                     ->applicationParam(QLatin1String(kGeometryKey), QVariant())
                                     .toByteArray();
        // A damaged record is no reason to lose the window: it is centred instead.
        if (!saved.isEmpty() && m_window->restoreGeometry(saved))
            return true;
    }
    QScreen* screen = m_window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // The size comes from the contents and is then cut to the screen, so that centring cannot push
    // the left or top edge off it.
    m_window->adjustSize();
    const int w = qMin(m_window->width(), s.width());
    const int h = qMin(m_window->height(), s.height());
    // An 800 by 600 window on a 1920 by 1080 screen at the origin gets x = 1919 / 2 - 400 = 559
    // and y = 1079 / 2 - 300 = 239, in whole numbers.
    const int x = (s.left() + s.right()) / 2 - w / 2;
    const int y = (s.top() + s.bottom()) / 2 - h / 2;
    m_window->setGeometry(x, y, w, h);
    return true;
}

void FwMainWindowCore::setInteractionEnabled(bool on) {
    if (on == m_bInteractionEnabled)
        return;
    // Also read by appendStandardMenus, for entries made later, and by updateCheckResult, which
    // ignores results while it is off.
    m_bInteractionEnabled = on;
    for (QAction* a : {m_actExit, m_actCheckUpdate, m_actAbout}) {
        if (a)
            a->setEnabled(on);
    }
}

bool FwMainWindowCore::isAnyGUIeventLoopStarted() const {
    // A modal dialog runs an event loop of its own, so an open popup counts even before the
    // application's loop has started.
    return m_bEventLoopStarted || FwDialogBase::getPopupDialogCount() > 0;
}

void FwMainWindowCore::setLinkDefaultColor(const QColor& color) {
    m_linkColor = color;
    QPalette palette = QApplication::palette();
    // This is the application's palette, so the colour reaches links in other windows too; the
    // other roles keep their brushes.
    palette.setBrush(QPalette::All, QPalette::Link, QBrush(color, Qt::SolidPattern));
    QApplication::setPalette(palette);
}

void FwMainWindowCore::setInterface(FwCommonMainWindowInt* callbacks) {
    // A null interface would leave the support and about paths calling through null.
    if (!callbacks)
        callbacks = new FwCommonMainWindowInt();
    // Resetting an owner to the pointer it already holds could delete the very object being
    // installed, so the same interface is only bound again.
    if (callbacks != m_callbacks.get())
        m_callbacks.reset(callbacks);
    bindInterface(m_callbacks.get());
}

// --- the window side of the update check

void FwMainWindowCore::checkUpdate() {
    FwApplicationUpdate* update = Framework::applicationUpdate();
    if (!update)
        return;
    // Set before the call, because a failure is reported from inside it and updateCheckResult
    // shows the reason only to a user who asked.
    m_bUserAsked = true;
    QString reason;
    if (!update->checkApplicationUpdate(reason))
        return; // the service has reported the failure through its result already
    if (!g_dialogs)
        return;
    FwDialogBase* progress = g_dialogs->createUpdateCheckProgress(
        m_window, text("Check for Updates"), text("Updates checking..."));
    if (!progress)
        return;
    // Stored before exec, since updateCheckResult closes the dialog through it from inside the
    // nested loop. Without that the dialog would stay open until the user rejects it.
    m_pendingProgress = progress;
    connect(progress, SIGNAL(rejected()), m_window, SLOT(onCancelUpdateCheck()));
    // The window (and the dialog it owns) may be gone when the loop returns.
    const QPointer<FwMainWindowCore> self(this);
    const QPointer<FwDialogBase> guard(progress);
    progress->exec();
    // The guard is null if the dialog has already been destroyed along with the window, and
    // deleting null does nothing.
    delete guard.data();
    if (self)
        m_pendingProgress = nullptr;
}

void FwMainWindowCore::cancelUpdateCheck() {
    FwApplicationUpdate* update = Framework::applicationUpdate();
    if (!update)
        return;
    // Cleared before the cancel, so that a result the service reports because of it brings up no
    // message.
    m_bUserAsked = false;
    update->cancelUpdateCheck();
}

void FwMainWindowCore::updateCheckResult(bool newVersion, const QString& reason) {
    if (!m_bInteractionEnabled)
        return;
    // Ends the wait in checkUpdate, but exec returns there only after this call has unwound, so a
    // notice or message below still runs inside that loop.
    if (m_pendingProgress)
        m_pendingProgress->accept();
    // The window may be gone once a notice or message is answered.
    const QPointer<FwMainWindowCore> self(this);
    if (newVersion) {
        // A new version is announced whether or not the user asked, as long as updates are enabled
        // or forced. A result without one is shown only after a request, so a background check
        // stays silent.
        if (FwProductInfo::instance()->isUpdateEnabled() ||
            FwSettings::instance()->isRealForceAppUpdate())
            showUpdateDialog();
    } else if (m_bUserAsked) {
        FwMessageBox::information(m_window, text("Update Check"), reason, QDialogButtonBox::Ok);
    }
    if (self)
        m_bUserAsked = false;
}

bool FwMainWindowCore::updateRetryPending() const {
    return m_updateRetry->isActive();
}

void FwMainWindowCore::showUpdateDialog() {
    // With the flag off nothing is shown and no retry is started.
    if (!m_bNeedCheckWhenClose)
        return;
    if (FwDialogBase::getPopupDialogCount() >= 1) {
        // The window is the timer's owner: a window gone by then is not called.
        m_updateRetry->start();
        return;
    }
    FwApplicationUpdate* update = Framework::applicationUpdate();
    // The hook is called even when there is no update service, so an override must be ready for a
    // null update.
    if (hookShowUpdateDialog(update) || !g_dialogs || !update)
        return;
    const QPointer<FwMainWindowCore> self(this);
    // The notice runs first and self is tested after it, because the window may have been
    // destroyed while it was open.
    if (g_dialogs->runUpdateNotice(m_window, update) && self)
        closeWindowSoon();
}

void FwMainWindowCore::closeWindowSoon() {
    // Closes from the event loop, after the dialog code now on the stack has returned. With
    // m_window as the context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(1, m_window, &QWidget::close);
}
