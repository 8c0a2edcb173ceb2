#include "Framework.h"

#include "FwAffiliateInfo.h"
#include "FwApplicationUpdate.h"
#include "FwInstallInfo.h"
#include "FwProductInfo.h"
#include "FwResourceMgr.h"
#include "FwSettings.h"
#include "FwWebRequest.h"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QStyle>

int Framework::m_nMode = 0;
QPointer<QStyle> Framework::m_pPlatformStyle;
QNetworkAccessManager* Framework::m_pNAM = nullptr;
FwApplicationUpdate* Framework::m_pUpdater = nullptr;
FwMainWindow* Framework::m_pMainWnd = nullptr;
bool Framework::m_bShown = true;
bool Framework::m_bUsedToPopUrl = false;
bool Framework::m_bWin8 = false;
QString Framework::m_strCustomBrand;
bool Framework::m_bInited = false;

namespace {

QString frameworkString(const char* text) {
    return QCoreApplication::translate("Framework_String", text);
}

// The reseller files of an affiliate build, read once at start-up.
struct AffiliateFiles {
    QString iniText;
    QString iniPath;
    QString affXml;
    bool flag = false;
    bool update = false;
};

AffiliateFiles loadAffiliateFiles(FwResourceMgr* resources, FwProductInfo* product) {
    AffiliateFiles files;
    files.iniText = resources->affiliateInfoExtContent(files.flag, files.iniPath);
    files.update = product->trytoSureUpdateVersion(files.iniText);
    // An update build keeps the reseller files of the build it replaced.
    if (files.update) {
        files.affXml = FwSettings::instance()
                           ->readValueUnderGuid(QStringLiteral("affiliatexml"), QString())
                           .toString();
    }
    if (files.affXml.isEmpty())
        files.affXml = resources->affiliateInfoContent();
    if (!files.affXml.isEmpty())
        product->parseAffiliateInfoContent(files.affXml);
    if (files.update) {
        const QString stored = FwSettings::instance()
                                   ->readValueUnderGuid(QStringLiteral("affini"), QString())
                                   .toString();
        if (!stored.isEmpty())
            files.iniText = stored;
    }
    if (!files.iniText.isEmpty())
        product->parseAffiliateInfoExtContent(files.iniText, files.iniPath, files.flag,
                                              files.update);
    return files;
}

} // namespace

void Framework::init(int mode, int argc, char* argv[]) {
    // A second start-up would build a second manager and service over the first.
    if (m_bInited)
        return;
    m_bInited = true;
    m_bUsedToPopUrl = false;
    m_bWin8 = false;

    m_nMode = mode;
    m_pPlatformStyle =
        qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
    disableUIEffect();

    FwResourceMgr* resources = FwResourceMgr::instance();
    FwProductInfo* product = FwProductInfo::instance();

    const QString info = resources->productInfoContent();
    if (!info.isEmpty())
        product->parseProductInfoContent(info);

    const AffiliateFiles affiliate = loadAffiliateFiles(resources, product);

    const QString extend = resources->productExtendInfoContent();
    if (!extend.isEmpty())
        product->parseProductExtendInfoContent(extend);

    if (!m_strCustomBrand.isEmpty())
        product->setCustomBrandName(m_strCustomBrand);

    resources->filterUnallowedSkins();
    resources->filterUnallowedLanguages();
    FwSettings* settings = FwSettings::instance();

    if (product->isAffiliate() && !affiliate.update) {
        settings->setValueUnderGuid(QStringLiteral("affiliatexml"), affiliate.affXml);
        settings->setValueUnderGuid(QStringLiteral("affini"), affiliate.iniText);
        settings->setAffilateSpacialContents(resources->affiliateInfoSpecialContent());
    }

    product->replaceProductInfo();

    QStringList options;
    for (int i = 1; i < argc && argv; ++i) {
        if (!argv[i])
            continue;
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("-l") && i + 1 < argc && argv[i + 1])
            settings->setCurrentLanguage(QString::fromLocal8Bit(argv[i + 1]));
        options.append(arg);
    }

    m_pNAM = new QNetworkAccessManager;
    FwAffiliateInfo::instance()->setNetworkAccessManager(m_pNAM);

    parseOpts(options);

    if (argc == 2 && argv && argv[1]) {
        const QString only = QString::fromLocal8Bit(argv[1]);
        if (only == QLatin1String("--register")) {
            FwInstallInfo::registerInstall();
            m_bUsedToPopUrl = true;
            return;
        }
        if (only == QLatin1String("--deregister")) {
            FwInstallInfo::deregisterInstall();
            m_bUsedToPopUrl = true;
            return;
        }
    }

    if (m_bUsedToPopUrl)
        return;
    if (product->isAffiliate())
        FwAffiliateInfo::instance()->requestAffiliateControl();
    if (product->isSupportAutoUpdate()) {
        m_pUpdater = new FwApplicationUpdate;
        m_pUpdater->setNetworkAccessManager(m_pNAM);
    }
    // No Windows version is ever detected here, and there is no COM to initialise.
    m_bWin8 = false;
}

void Framework::parseOpts(QStringList& options) {
    const FwProductInfo* product = FwProductInfo::instance();
    QString url;
    if (options.contains(QStringLiteral("--pop_product_url"))) {
        url = product->productUrl();
    } else if (options.contains(QStringLiteral("--pop_after_install_url"))) {
        if (product->isPopAfterinstallUrl())
            url = product->afterInstallUrl();
    } else if (options.contains(QStringLiteral("--pop_after_install_force_url"))) {
        if (product->isPopAfterInstallForceUrl())
            url = product->afterInstallForceUrl();
    } else if (options.contains(QStringLiteral("--pop_after_uninstall_url"))) {
        if (product->isPopAfterUninstallUrl())
            url = product->afterUninstallUrl();
    } else if (options.contains(QStringLiteral("--access_after_install_counting_url"))) {
        if (product->isAccessUrlAfterInstall())
            FwAffiliateInfo::instance()->accessCountingUrl(true, true);
    } else if (options.contains(QStringLiteral("--access_after_uninstall_counting_url"))) {
        if (product->isAccessUrlAfterUninstall())
            FwAffiliateInfo::instance()->accessCountingUrl(false, true);
    } else {
        return;
    }
    m_bUsedToPopUrl = true;
    if (!url.isEmpty())
        fw::openWebAddress(url);
}

void Framework::uninit() {
    if (!m_bInited)
        return;
    delete m_pUpdater;
    m_pUpdater = nullptr;
    delete m_pNAM;
    m_pNAM = nullptr;
    // Dropped too, so that nothing keeps pointing at the manager or the old reseller files.
    FwAffiliateInfo::release();
    FwSettings::release();
    FwProductInfo::release();
    FwResourceMgr::release();
    m_pPlatformStyle = nullptr;
    m_strCustomBrand.clear();
    m_bInited = false;
}

void Framework::startService() {
    if (!m_pUpdater || !FwSettings::instance()->appAutoUpdateEnabled())
        return;
    QString reason;
    m_pUpdater->sendCheckUpdateRequest(reason);
}

bool Framework::forceUpdatedCheck(bool (*callback)()) {
    if (!FwSettings::instance()->isRealForceAppUpdate())
        return true;
    if (callback) {
        callback();
        return false;
    }
    QMessageBox box(QMessageBox::Warning, frameworkString("Update"),
                    frameworkString("You have to update this program for the regular usage."),
                    QMessageBox::NoButton);
    box.addButton(frameworkString("Ok"), QMessageBox::AcceptRole);
    box.exec();
    fw::openWebAddress(FwSettings::instance()->appDownloadUrl());
    return false;
}

bool Framework::setCustomBrandBeforeInit(const QString& brand) {
    if (brand.isEmpty())
        return false;
    m_strCustomBrand = brand;
    return true;
}

bool Framework::isAppUsedToPopUrl() {
    return m_bUsedToPopUrl;
}

int Framework::mode() {
    return m_nMode;
}

void Framework::initPackageInfo(const QString& url, const QString& second) {
    FwProductInfo::instance()->setPackageInfo(url, second);
}

void Framework::disableUIEffect() {
    for (Qt::UIEffect effect : {Qt::UI_AnimateMenu, Qt::UI_FadeMenu, Qt::UI_AnimateCombo,
                                Qt::UI_AnimateTooltip, Qt::UI_FadeTooltip})
        QApplication::setEffectEnabled(effect, false);
}

QNetworkAccessManager* Framework::networkAccessManager() {
    return m_pNAM;
}

FwApplicationUpdate* Framework::applicationUpdate() {
    return m_pUpdater;
}

FwMainWindow* Framework::fwMainWindow() {
    return m_pMainWnd;
}

void Framework::setFwMainWindow(FwMainWindow* window) {
    m_pMainWnd = window;
}

bool Framework::isAboutIcnShow() {
    return m_bShown;
}

void Framework::setAboutIcnShow(bool shown) {
    m_bShown = shown;
}

QStyle* Framework::platformStyle() {
    return m_pPlatformStyle;
}
