#include "FwProductInfo.h"

#include "FwResourceMgr.h"
#include "FwSettings.h"
#include "FwXmlUtil.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kEnglish = QStringLiteral("en");

QString childText(const QDomElement& parent, const char* name) {
    return parent.firstChildElement(QLatin1String(name)).text();
}

// An "enable" attribute counts when it is a non-zero decimal integer.
bool enabledAttribute(const QDomElement& element) {
    bool ok = false;
    const int value = element.attribute(QStringLiteral("enable")).toInt(&ok);
    return ok && value != 0;
}

int decimalOrZero(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

QStringList splitAllowed(const QDomElement& parent, const char* name) {
    return childText(parent, name).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// Direct "Param" children as name -> value; a later equal name replaces the value.
QMap<QString, QString> readParams(const QDomElement& parent) {
    QMap<QString, QString> params;
    for (QDomElement p = parent.firstChildElement(QStringLiteral("Param")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("Param")))
        params.insert(p.attribute(QStringLiteral("name")), p.attribute(QStringLiteral("value")));
    return params;
}

} // namespace

FwProductInfo* FwProductInfo::m_pInstance = nullptr;

FwProductInfo* FwProductInfo::instance() {
    if (!m_pInstance)
        m_pInstance = new FwProductInfo();
    return m_pInstance;
}

void FwProductInfo::release() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

FwProductInfo::FwProductInfo()
    : QObject(nullptr), m_strDefaultSkin(kEnglish), m_strLocaleType(kEnglish) {}

FwProductInfo::~FwProductInfo() = default;

// ---- loading ---------------------------------------------------------------------------

void FwProductInfo::writeDebugCopy(const QString& fileName, const QString& content) const {
    const QString dir = FwResourceMgr::instance()->testOutputDir();
    if (!QFileInfo(dir).isDir())
        return;
    QFile file(dir + QLatin1Char('/') + fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content.toUtf8());
}

bool FwProductInfo::parseProductInfoContent(const QString& content) {
    const bool ok = parseProductInfoDocument(content);
    writeDebugCopy(QStringLiteral("product.xml"), content);
    return ok;
}

bool FwProductInfo::parseProductInfoDocument(const QString& content) {
    QDomDocument doc;
    if (!fwxml::setContent(doc, content))
        return false;
    const QDomElement root = doc.documentElement();
    // The first element of each name anywhere below the root, in document order.
    auto first = [&root](const char* name) {
        return root.elementsByTagName(QLatin1String(name)).item(0).toElement();
    };
    parseCompanyElement(first("Company"));
    readProductItem(first("Program"));
    parseProductElement(first("Product"));
    return true;
}

void FwProductInfo::parseCompanyElement(const QDomElement& company) {
    m_strCompanyTitle = childText(company, "Title");
    m_strCompanyFullName = childText(company, "FullName");
    m_strBrand = childText(company, "Brand");
    m_nFoundYear = decimalOrZero(childText(company, "FoundYear"));
    m_nToYear = decimalOrZero(childText(company, "ToYear"));
    const QDomElement skin = company.firstChildElement(QStringLiteral("DefaultSkin"));
    m_strDefaultSkin = skin.isNull() ? kEnglish : skin.text();
    m_strDefaultLanguage = childText(company, "DefaultLanguage");
    m_allowedSkins = splitAllowed(company, "AllowedSkins");
    m_allowedLanguages = splitAllowed(company, "AllowedLanguages");
}

void FwProductInfo::readProductItem(const QDomElement& program) {
    m_strProgramName = childText(program, "Name");
    m_strProgramVersion = childText(program, "Version");
}

void FwProductInfo::parseProductElement(const QDomElement& product) {
    m_strProductNativeName = childText(product, "Name");
    m_strNativeDescription = childText(product, "Description");
    m_strGUID = childText(product, "GUID");
    m_bPackage = childText(product, "Package") == QLatin1String("package");
    m_strProductID = childText(product, "ProductID");
    m_bSe = childText(product, "SE") == QLatin1String("1");
    const QDomElement locale = product.firstChildElement(QStringLiteral("LocaleType"));
    m_strLocaleType = locale.isNull() ? kEnglish : locale.text();
    m_strProductVersion = childText(product, "Version");
    m_strUpdateUrl = childText(product, "UpdateUrl");

    struct Mapping {
        const char* element;
        LocaleField field;
    };
    static const Mapping kTexts[] = {
        {"Name", LF_Name},
        {"Description", LF_Description},
        {"HomePage", LF_HomePage},
        {"ProductUrl", LF_ProductUrl},
        {"SalesEMail", LF_SalesEMail},
        {"SupportUrl", LF_SupportUrl},
        {"SupportEMail", LF_SupportEMail},
        {"UpdateUrl", LF_UpdateUrl},
        {"CustomAffiliateControlUrl", LF_CustomAffiliateControlUrl},
        {"AfterUninstallUrl", LF_AfterUninstallUrl},
        {"AfterInstallUrl", LF_AfterInstallUrl},
        {"AfterInstallForceUrl", LF_AfterInstallForceUrl},
        {"AfterInstallCountingUrl", LF_AfterInstallCountingUrl},
        {"AfterUninstallCountingUrl", LF_AfterUninstallCountingUrl},
        {"FacebookUrl", LF_FacebookUrl},
        {"OnlineManual", LF_OnlineManual},
        {"LocaleManual", LF_LocaleManual},
    };
    // Product-wide switches: set by any one record, never cleared by another.
    struct Switch {
        const char* element;
        bool FwProductInfo::*flag;
    };
    static const Switch kSwitches[] = {
        {"AfterUninstallUrl", &FwProductInfo::m_bPopAfterUninstall},
        {"AfterInstallUrl", &FwProductInfo::m_bPopAfterInstall},
        {"AfterInstallForceUrl", &FwProductInfo::m_bPopAfterInstallForce},
        {"AfterInstallCountingUrl", &FwProductInfo::m_bCountingAfterInstall},
        {"AfterUninstallCountingUrl", &FwProductInfo::m_bCountingAfterUninstall},
        {"FacebookUrl", &FwProductInfo::m_bFacebookEnabled},
    };

    for (QDomElement lang = product.firstChildElement(QStringLiteral("Language")); !lang.isNull();
         lang = lang.nextSiblingElement(QStringLiteral("Language"))) {
        Product_LocaleInfo info;
        for (const Mapping& m : kTexts)
            *localField(&info, m.field) = childText(lang, m.element);
        info.bOnlineManual =
            enabledAttribute(lang.firstChildElement(QStringLiteral("OnlineManual")));
        info.bLocaleManual =
            enabledAttribute(lang.firstChildElement(QStringLiteral("LocaleManual")));
        for (const Switch& s : kSwitches) {
            if (enabledAttribute(lang.firstChildElement(QLatin1String(s.element))))
                this->*s.flag = true;
        }
        m_records.insert(lang.attribute(QStringLiteral("lang")), info);
    }
}

bool FwProductInfo::parseProductExtendInfoContent(const QString& content) {
    const bool ok = parseProductExtendInfoDocument(content);
    writeDebugCopy(QStringLiteral("product_extend.xml"), content);
    return ok;
}

bool FwProductInfo::parseProductExtendInfoDocument(const QString& content) {
    QDomDocument doc;
    if (!fwxml::setContent(doc, content))
        return false;
    const QDomElement root = doc.documentElement();
    const QMap<QString, QString> globals = readParams(root);
    for (auto it = globals.cbegin(); it != globals.cend(); ++it)
        m_globalParams.insert(it.key(), it.value());
    for (QDomElement lang = root.firstChildElement(QStringLiteral("Language")); !lang.isNull();
         lang = lang.nextSiblingElement(QStringLiteral("Language")))
        m_languageParams.insert(lang.attribute(QStringLiteral("lang")), readParams(lang));
    return true;
}

bool FwProductInfo::setCustomBrandName(const QString& brand) {
    if (brand.isEmpty())
        return false;
    m_strCustomBrand = brand;
    return true;
}

void FwProductInfo::replaceProductInfo() {
    static const struct {
        const char* param;
        LocaleField field;
    } kReplaced[] = {
        {"HomePage", LF_HomePage},
        {"ProductUrl", LF_ProductUrl},
        {"SupportUrl", LF_SupportUrl},
        {"SupportEMail", LF_SupportEMail},
        {"AfterInstallCountingUrl", LF_AfterInstallCountingUrl},
        {"AfterUninstallCountingUrl", LF_AfterUninstallCountingUrl},
        {"AfterInstallForceUrl", LF_AfterInstallForceUrl},
        {"AfterInstallUrl", LF_AfterInstallUrl},
        {"AfterUninstallUrl", LF_AfterUninstallUrl},
        {"FacebookUrl", LF_FacebookUrl},
    };
    for (const auto& r : kReplaced)
        updateProductInfo(QLatin1String(r.param), r.field);

    const QString install = m_globalParams.value(QStringLiteral("popup_url_after_install"));
    if (!install.isEmpty())
        m_bPopAfterInstall = decimalOrZero(install) != 0;
    const QString uninstall = m_globalParams.value(QStringLiteral("popup_url_after_uninstall"));
    if (!uninstall.isEmpty())
        m_bPopAfterUninstall = decimalOrZero(uninstall) != 0;
}

void FwProductInfo::updateProductInfo(const QString& paramName, LocaleField field) {
    const QString global = m_globalParams.value(paramName);
    if (global.isEmpty() && extendLanguageParam(paramName, kEnglish).isEmpty())
        return;
    // Only installed languages change; the others keep their texts.
    for (const QString& code : FwResourceMgr::instance()->installLanguages()) {
        auto it = m_records.find(code);
        if (it == m_records.end())
            continue;
        *localField(&it.value(), field) =
            global.isEmpty() ? extendLanguageParam(paramName, code) : global;
    }
}

void FwProductInfo::setPackageInfo(const QString& url, const QString& second) {
    m_bPackageSubItem = true;
    m_strPackageUrl = url;
    m_strPackageSecond = second;
}

// ---- record access ---------------------------------------------------------------------

QString FwProductInfo::localValue(const Product_LocaleInfo* record, LocaleField field) {
    return record ? *localField(const_cast<Product_LocaleInfo*>(record), field) : QString();
}

QString* FwProductInfo::localField(Product_LocaleInfo* record, LocaleField field) {
    if (!record)
        return nullptr;
    switch (field) {
    case LF_Name:
        return &record->strName;
    case LF_Description:
        return &record->strDescription;
    case LF_HomePage:
        return &record->strHomePage;
    case LF_ProductUrl:
        return &record->strProductUrl;
    case LF_SalesEMail:
        return &record->strSalesEMail;
    case LF_SupportUrl:
        return &record->strSupportUrl;
    case LF_SupportEMail:
        return &record->strSupportEMail;
    case LF_UpdateUrl:
        return &record->strUpdateUrl;
    case LF_CustomAffiliateControlUrl:
        return &record->strCustomAffiliateControlUrl;
    case LF_AfterUninstallUrl:
        return &record->strAfterUninstallUrl;
    case LF_AfterInstallUrl:
        return &record->strAfterInstallUrl;
    case LF_AfterInstallForceUrl:
        return &record->strAfterInstallForceUrl;
    case LF_AfterInstallCountingUrl:
        return &record->strAfterInstallCountingUrl;
    case LF_AfterUninstallCountingUrl:
        return &record->strAfterUninstallCountingUrl;
    case LF_FacebookUrl:
        return &record->strFacebookUrl;
    case LF_OnlineManual:
        return &record->strOnlineManual;
    case LF_LocaleManual:
        return &record->strLocaleManual;
    }
    return nullptr;
}

const FwProductInfo::Product_LocaleInfo* FwProductInfo::record(const QString& code) const {
    auto it = m_records.constFind(code);
    return it == m_records.cend() ? nullptr : &it.value();
}

QString FwProductInfo::uiLanguage() const {
    return FwResourceMgr::instance()->currentLanguage();
}

QString FwProductInfo::settingLanguage() const {
    return FwSettings::instance()->currentLanguage(defaultLanguage());
}

QString FwProductInfo::productLocalValue(LocaleField field, LocaleOrder order, int flags) const {
    const Product_LocaleInfo* first =
        record(order == LO_Setting ? settingLanguage() : uiLanguage());
    if (first && (flags & LT_BesideProductUrl) && first->strProductUrl.isEmpty())
        first = nullptr;
    // A record asked twice (the locale type or English being the language itself) gives
    // the same empty text again, so the order needs no exceptions.
    const Product_LocaleInfo* const records[] = {first, record(m_strLocaleType),
                                                 order == LO_Setting ? record(kEnglish) : nullptr};
    for (const Product_LocaleInfo* r : records) {
        const QString value =
            (flags & LT_Trimmed) ? localValue(r, field).trimmed() : localValue(r, field);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString FwProductInfo::productEnglishValue(LocaleField field) const {
    return localValue(record(kEnglish), field);
}

QString FwProductInfo::extendLanguageParam(const QString& name, const QString& code) const {
    return m_languageParams.value(code).value(name);
}

bool FwProductInfo::resolveState(int state, bool fallback) {
    switch (state) {
    case 0:
        return false;
    case 1:
        return true;
    default:
        return fallback;
    }
}

// ---- texts of the description ----------------------------------------------------------

QString FwProductInfo::companyTitle() const {
    return m_strCustomBrand.isEmpty() ? m_strCompanyTitle : m_strCustomBrand;
}

QString FwProductInfo::companyFullName() const {
    return m_strCustomBrand.isEmpty() ? m_strCompanyFullName : m_strCustomBrand;
}

QString FwProductInfo::brand() const {
    return m_strCustomBrand.isEmpty() ? m_strBrand : m_strCustomBrand;
}

QString FwProductInfo::foundToYear() const {
    if (m_nFoundYear == m_nToYear)
        return QString::number(m_nFoundYear);
    return QStringLiteral("%1-%2").arg(m_nFoundYear).arg(m_nToYear);
}

QString FwProductInfo::programName() const {
    return m_strProgramName;
}
QString FwProductInfo::programVersion() const {
    return m_strProgramVersion;
}
QString FwProductInfo::productNativeName() const {
    return m_strProductNativeName;
}
QString FwProductInfo::nativeDescription() const {
    return m_strNativeDescription;
}
QString FwProductInfo::GUID() const {
    return m_strGUID;
}
QString FwProductInfo::productID() const {
    return m_strProductID;
}
QString FwProductInfo::localeType() const {
    return m_strLocaleType;
}
bool FwProductInfo::isPackage() const {
    return m_bPackage;
}
bool FwProductInfo::isSe() const {
    return m_bSe;
}

QString FwProductInfo::productVersion() const {
    return m_strAffiliateCustomVersion.isEmpty() ? m_strProductVersion
                                                 : m_strAffiliateCustomVersion;
}

QString FwProductInfo::productName() const {
    const Product_LocaleInfo* r = record(uiLanguage());
    return r && !r->strName.isEmpty() ? r->strName : m_strProductNativeName;
}

QString FwProductInfo::description() const {
    const Product_LocaleInfo* r = record(uiLanguage());
    return r ? r->strDescription : m_strNativeDescription;
}

QStringList FwProductInfo::allowedSkins() const {
    return m_allowedSkins;
}
QStringList FwProductInfo::allowedLanguages() const {
    return m_allowedLanguages;
}

QString FwProductInfo::defaultSkin() const {
    FwResourceMgr* rm = FwResourceMgr::instance();
    return rm->isSkinInstalled(m_strDefaultSkin) ? m_strDefaultSkin : rm->preferedSkin();
}

QString FwProductInfo::defaultLanguage() const {
    FwResourceMgr* rm = FwResourceMgr::instance();
    const QString system = rm->localLanguage();
    if (rm->isLanguageInstalled(system))
        return system;
    if (rm->isLanguageInstalled(m_strDefaultLanguage))
        return m_strDefaultLanguage;
    return rm->preferedLanguage();
}

QString FwProductInfo::packageUrl() const {
    return m_strPackageUrl.trimmed();
}
bool FwProductInfo::isPackageSubItem() const {
    return m_bPackageSubItem;
}
QString FwProductInfo::affiliateID() const {
    return m_strAffiliateID;
}

QString FwProductInfo::pureAffiliateID() const {
    if (m_strAffiliateID.contains(QLatin1String("affiliate="), Qt::CaseInsensitive))
        return m_strAffiliateID.mid(m_strAffiliateID.lastIndexOf(QLatin1Char('=')) + 1);
    return m_strAffiliateID;
}

bool FwProductInfo::isAffiliate() const {
    return m_bAffiliate || !m_strAffiliateID.trimmed().isEmpty() ||
           !m_strAffiliateType.trimmed().isEmpty();
}

bool FwProductInfo::isUpdateVersion() const {
    return m_bUpdateVersion;
}

QString FwProductInfo::extendParam(const QString& name, const QString& code) const {
    const QString value = extendLanguageParam(name, code.isEmpty() ? uiLanguage() : code);
    return value.isEmpty() ? m_globalParams.value(name) : value;
}

bool FwProductInfo::isSupportAutoUpdate() const {
    const QString value = extendParam(QStringLiteral("isSupportAutoUpdate"));
    return !value.isEmpty() && decimalOrZero(value) == 1;
}

bool FwProductInfo::filterProductResources() const {
    const QString value = extendParam(QStringLiteral("isFilterProductResources"));
    return !value.isEmpty() && decimalOrZero(value) == 1;
}

// ---- web addresses ---------------------------------------------------------------------

// The product's own pages follow the interface language and fall back to the locale
// type's record only; a home page or e-mail address counts beside its product address.

QString FwProductInfo::homePage() const {
    const QString affiliate = affiliateText(AT_HomePage);
    return affiliate.isEmpty()
               ? productLocalValue(LF_HomePage, LO_Interface, LT_Trimmed | LT_BesideProductUrl)
               : affiliate;
}

QString FwProductInfo::productUrl() const {
    const QString affiliate = affiliateText(AT_ProductUrl);
    return affiliate.isEmpty() ? productLocalValue(LF_ProductUrl, LO_Interface, LT_Trimmed)
                               : affiliate;
}

QString FwProductInfo::salesEMail() const {
    return productLocalValue(LF_SalesEMail, LO_Interface, LT_BesideProductUrl);
}

QString FwProductInfo::supportUrl() const {
    const QString affiliate = affiliateText(AT_SupportUrl);
    return affiliate.isEmpty() ? productLocalValue(LF_SupportUrl, LO_Interface, LT_Trimmed)
                               : affiliate;
}

QString FwProductInfo::supportEMail() const {
    const QString affiliate = affiliateText(AT_SupportEMail);
    return affiliate.isEmpty()
               ? productLocalValue(LF_SupportEMail, LO_Interface, LT_BesideProductUrl)
               : affiliate;
}

QString FwProductInfo::manualUrl() const {
    return productLocalValue(LF_OnlineManual, LO_Interface, LT_Trimmed);
}

QString FwProductInfo::manualFile() const {
    return productLocalValue(LF_LocaleManual, LO_Interface);
}

bool FwProductInfo::isOnlineManual() const {
    const Product_LocaleInfo* r = record(uiLanguage());
    return r && r->bOnlineManual;
}

bool FwProductInfo::isLocaleManual() const {
    const Product_LocaleInfo* r = record(uiLanguage());
    return r && r->bLocaleManual;
}

QString FwProductInfo::updateUrl() const {
    const QString value = productEnglishValue(LF_UpdateUrl).trimmed();
    return value.isEmpty() ? m_strUpdateUrl.trimmed() : value;
}

QString FwProductInfo::customAffiliateControlUrl() const {
    return productLocalValue(LF_CustomAffiliateControlUrl);
}

QString FwProductInfo::afterInstallUrl() const {
    if (!m_bPopAfterInstall)
        return m_bPopHomePage ? homePage() : productUrl();
    const QString affiliate = affiliateText(AT_AfterInstallUrl);
    return affiliate.isEmpty() ? productLocalValue(LF_AfterInstallUrl) : affiliate;
}

QString FwProductInfo::afterInstallForceUrl() const {
    const QString affiliate = affiliateText(AT_AfterInstallForceUrl);
    return affiliate.isEmpty() ? productLocalValue(LF_AfterInstallForceUrl) : affiliate;
}

QString FwProductInfo::afterUninstallUrl() const {
    const QString affiliate = affiliateText(AT_AfterUninstallUrl);
    if (!affiliate.isEmpty())
        return affiliate;
    QString value = productLocalValue(LF_AfterUninstallUrl);
    if (!value.isEmpty()) {
        value += value.contains(QLatin1Char('?')) ? QStringLiteral("&v=") : QStringLiteral("?v=");
        value += productVersion();
    }
    return value;
}

QString FwProductInfo::afterInstallCountingUrl() const {
    const QString affiliate = affiliateText(AT_AfterInstallCountingUrl);
    return affiliate.isEmpty() ? productLocalValue(LF_AfterInstallCountingUrl) : affiliate;
}

QString FwProductInfo::afterUninstallCountingUrl() const {
    const QString affiliate = affiliateText(AT_AfterUninstallCountingUrl);
    return affiliate.isEmpty() ? productLocalValue(LF_AfterUninstallCountingUrl) : affiliate;
}

QString FwProductInfo::facebookUrl() const {
    const QString affiliate = affiliateText(AT_FacebookUrl);
    return affiliate.isEmpty() ? productLocalValue(LF_FacebookUrl) : affiliate;
}

// ---- switches --------------------------------------------------------------------------

bool FwProductInfo::isPopAfterinstallUrl() const {
    return m_bPopAfterInstall || (m_bPopPage && (m_bPopHomePage || m_bPopProductPage));
}

bool FwProductInfo::isPopAfterInstallForceUrl() const {
    return m_bPopAfterInstallForce;
}
bool FwProductInfo::isPopAfterUninstallUrl() const {
    return m_bPopAfterUninstall;
}

bool FwProductInfo::isAccessUrlAfterInstall() const {
    if (afterInstallCountingUrl().isEmpty())
        return false;
    return resolveState(affiliateState(AS_AfterInstallCounting), m_bCountingAfterInstall);
}

bool FwProductInfo::isAccessUrlAfterUninstall() const {
    if (afterUninstallCountingUrl().isEmpty())
        return false;
    return resolveState(affiliateState(AS_AfterUninstallCounting), m_bCountingAfterUninstall);
}

bool FwProductInfo::isFacebookEnabled() const {
    return resolveState(affiliateState(AS_Facebook), m_bFacebookEnabled);
}

int FwProductInfo::homePageControlState() const {
    return affiliateState(AS_HomePageLink);
}
int FwProductInfo::productControlState() const {
    return affiliateState(AS_ProductLink);
}
int FwProductInfo::supportControlState() const {
    return affiliateState(AS_SupportLink);
}
int FwProductInfo::supportEMailControlState() const {
    return affiliateState(AS_SupportEMailLink);
}
int FwProductInfo::helpLocalControlState() const {
    return affiliateState(AS_HelpLocal);
}
int FwProductInfo::helpOnlineControlState() const {
    return affiliateState(AS_HelpOnline);
}
int FwProductInfo::updateControlState() const {
    return affiliateState(AS_Update);
}
bool FwProductInfo::isUpdateEnabled() const {
    return true;
}

bool FwProductInfo::productUrlReplaced() const {
    return !affiliateText(AT_ProductUrl).isEmpty();
}

bool FwProductInfo::homePageOnlyShowLinkWhenHided() const {
    return affiliateShowHomePageLinkOnAbout();
}

bool FwProductInfo::popFeedbackWhenSupportHided() const {
    return affiliatePopFeedbackWhenSupportHidden();
}
