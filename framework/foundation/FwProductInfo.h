#pragma once

#include "FwExport.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QDomElement;

// The product that the host application is: names, versions, web addresses per
// language, pop-up switches, allowed skins and languages and the free parameters of
// the product extension. Filled once at start-up, then only read.
//
// The affiliate customisation (FwAffiliateLink.cpp and the affiliate classes) feeds
// the affiliate fields and answers affiliateText/affiliateState.
class FW_API FwProductInfo : public QObject {
    Q_OBJECT
public:
    // One "Language" element of the Product element.
    struct Product_LocaleInfo {
        QString strName;
        QString strDescription;
        QString strHomePage;
        QString strProductUrl;
        QString strSalesEMail;
        QString strSupportUrl;
        QString strSupportEMail;
        QString strUpdateUrl;
        QString strCustomAffiliateControlUrl;
        QString strAfterUninstallUrl;
        QString strAfterInstallUrl;
        QString strAfterInstallForceUrl;
        QString strAfterInstallCountingUrl;
        QString strAfterUninstallCountingUrl;
        QString strFacebookUrl;
        QString strOnlineManual;
        QString strLocaleManual;
        bool bOnlineManual = false;
        bool bLocaleManual = false;
    };

    // The text fields of a Product_LocaleInfo.
    enum LocaleField {
        LF_Name,
        LF_Description,
        LF_HomePage,
        LF_ProductUrl,
        LF_SalesEMail,
        LF_SupportUrl,
        LF_SupportEMail,
        LF_UpdateUrl,
        LF_CustomAffiliateControlUrl,
        LF_AfterUninstallUrl,
        LF_AfterInstallUrl,
        LF_AfterInstallForceUrl,
        LF_AfterInstallCountingUrl,
        LF_AfterUninstallCountingUrl,
        LF_FacebookUrl,
        LF_OnlineManual,
        LF_LocaleManual,
    };

    // Texts that the affiliate customisation may give in place of the product's own.
    enum AffiliateText {
        AT_HomePage,
        AT_ProductUrl,
        AT_SupportUrl,
        AT_SupportEMail,
        AT_AfterUninstallUrl,
        AT_AfterInstallUrl,
        AT_AfterInstallForceUrl,
        AT_AfterInstallCountingUrl,
        AT_AfterUninstallCountingUrl,
        AT_FacebookUrl,
    };

    // Tri-states of the affiliate customisation: 0 hidden or off, 1 shown or on,
    // 2 the product's own default.
    enum AffiliateState {
        AS_HomePageLink,
        AS_ProductLink,
        AS_SupportLink,
        AS_SupportEMailLink,
        AS_HelpLocal,
        AS_HelpOnline,
        AS_Update,
        AS_Facebook,
        AS_AfterInstallCounting,
        AS_AfterUninstallCounting,
    };

    static FwProductInfo* instance();
    static void release();
    ~FwProductInfo() override;

    // Loading.
    bool parseProductInfoContent(const QString& content);
    bool parseProductExtendInfoContent(const QString& content);
    bool setCustomBrandName(const QString& brand);
    void replaceProductInfo();
    void updateProductInfo(const QString& paramName, LocaleField field);
    void setPackageInfo(const QString& url, const QString& second);

    // Reseller files (affiliate customisation).
    bool parseAffiliateInfoContent(const QString& content);
    bool parseAffiliateInfoExtContent(const QString& content, const QString& path, bool flag,
                                      bool update);
    bool trytoSureUpdateVersion(const QString& content) const;

    // Texts of the description.
    QString companyTitle() const;
    QString companyFullName() const;
    QString brand() const;
    QString foundToYear() const;
    QString programName() const;
    QString programVersion() const;
    QString productNativeName() const;
    QString nativeDescription() const;
    QString GUID() const;
    QString productID() const;
    QString localeType() const;
    bool isPackage() const;
    bool isSe() const;
    QString productVersion() const;
    QString productName() const;
    QString description() const;
    QStringList allowedSkins() const;
    QStringList allowedLanguages() const;
    QString defaultSkin() const;
    QString defaultLanguage() const;
    QString packageUrl() const;
    bool isPackageSubItem() const;
    QString affiliateID() const;
    QString pureAffiliateID() const;
    bool isAffiliate() const;
    bool isUpdateVersion() const;
    QString extendParam(const QString& name, const QString& code = QString()) const;
    bool isSupportAutoUpdate() const;
    bool filterProductResources() const;

    // Web addresses.
    QString homePage() const;
    QString productUrl() const;
    QString salesEMail() const;
    QString supportUrl() const;
    QString supportEMail() const;
    QString manualUrl() const;
    QString manualFile() const;
    bool isOnlineManual() const;
    bool isLocaleManual() const;
    QString updateUrl() const;
    QString customAffiliateControlUrl() const;
    QString afterInstallUrl() const;
    QString afterInstallForceUrl() const;
    QString afterUninstallUrl() const;
    QString afterInstallCountingUrl() const;
    QString afterUninstallCountingUrl() const;
    QString facebookUrl() const;

    // Switches.
    bool isPopAfterinstallUrl() const;
    bool isPopAfterInstallForceUrl() const;
    bool isPopAfterUninstallUrl() const;
    bool isAccessUrlAfterInstall() const;
    bool isAccessUrlAfterUninstall() const;
    bool isFacebookEnabled() const;
    int homePageControlState() const;
    int productControlState() const;
    int supportControlState() const;
    int supportEMailControlState() const;
    int helpLocalControlState() const;
    int helpOnlineControlState() const;
    int updateControlState() const;
    bool isUpdateEnabled() const;
    bool productUrlReplaced() const;
    bool homePageOnlyShowLinkWhenHided() const;
    bool popFeedbackWhenSupportHided() const;

    // The text of one field of a record; empty for a null record.
    static QString localValue(const Product_LocaleInfo* record, LocaleField field);
    // The address of one field of a record, so that a caller may overwrite it.
    static QString* localField(Product_LocaleInfo* record, LocaleField field);

private:
    FwProductInfo();
    Q_DISABLE_COPY(FwProductInfo)

    bool parseProductInfoDocument(const QString& content);
    void parseCompanyElement(const QDomElement& company);
    void readProductItem(const QDomElement& program);
    void parseProductElement(const QDomElement& product);
    bool parseProductExtendInfoDocument(const QString& content);
    void parseAffiliateExtFlags(const QString& content, bool update);
    static void readFlagValue(const QString& content, const QString& key, bool& flag);
    bool parseAffiliateInfoXml(const QString& content);
    void writeDebugCopy(const QString& fileName, const QString& content) const;

    // The records a per-language text is looked for in, first to last.
    enum LocaleOrder {
        LO_Setting,   // the setting language's, the locale type's, then the English one
        LO_Interface, // the interface language's, then the locale type's only
    };
    // How the texts found are taken.
    enum LocaleTextFlag {
        LT_AsStored = 0,
        LT_Trimmed = 0x1,          // without surrounding white space, also for the emptiness test
        LT_BesideProductUrl = 0x2, // the first record's text counts only beside its product address
    };

    const Product_LocaleInfo* record(const QString& code) const;
    // The first non-empty text of the field in the records of order.
    QString productLocalValue(LocaleField field, LocaleOrder order = LO_Setting,
                              int flags = LT_AsStored) const;
    QString productEnglishValue(LocaleField field) const;
    QString extendLanguageParam(const QString& name, const QString& code) const;
    QString uiLanguage() const;
    QString settingLanguage() const;
    // The product's own state for a tri-state: 2 gives fallback, 1 true, 0 false.
    static bool resolveState(int state, bool fallback);

    // Affiliate customisation; empty texts and state 2 while its gate is off.
    QString affiliateText(AffiliateText which) const;
    int affiliateState(AffiliateState which) const;
    bool affiliateShowHomePageLinkOnAbout() const;
    bool affiliatePopFeedbackWhenSupportHidden() const;

    bool m_bPackageSubItem = false;
    bool m_bAffiliate = false;
    bool m_bUpdateVersion = false;
    bool m_bPopAfterInstall = false;
    bool m_bPopAfterInstallForce = false;
    bool m_bPopAfterUninstall = false;
    bool m_bPopHomePage = false;
    bool m_bPopProductPage = false;
    bool m_bPopPage = false;
    bool m_bCountingAfterInstall = false;
    bool m_bCountingAfterUninstall = false;
    bool m_bFacebookEnabled = false;
    QString m_strCustomBrand;
    QString m_strCompanyTitle;
    QString m_strCompanyFullName;
    QString m_strBrand;
    int m_nFoundYear = 0;
    int m_nToYear = 0;
    QString m_strDefaultSkin;
    QString m_strDefaultLanguage;
    QStringList m_allowedSkins;
    QStringList m_allowedLanguages;
    QString m_strProgramName;
    QString m_strProgramVersion;
    QString m_strProductNativeName;
    QString m_strNativeDescription;
    QString m_strGUID;
    bool m_bPackage = false;
    QString m_strProductID;
    bool m_bSe = false;
    QString m_strLocaleType;
    QString m_strProductVersion;
    QString m_strPackageUrl;
    QString m_strPackageSecond;
    QString m_strUpdateUrl;
    QMap<QString, Product_LocaleInfo> m_records;
    QMap<QString, QMap<QString, QString>> m_languageParams;
    QMap<QString, QString> m_globalParams;
    QString m_strAffiliateType;
    QString m_strAffiliateID;
    QString m_strAffiliateCustomVersion;

    static FwProductInfo* m_pInstance;
};
