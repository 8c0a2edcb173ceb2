#include "FwProductInfo.h"

#include <QDomDocument>

// Where FwProductInfo meets the affiliate customisation. Until the affiliate
// description is read, its gate counts as off: no texts, every state 2.

QString FwProductInfo::affiliateText(AffiliateText which) const {
    Q_UNUSED(which)
    return QString();
}

int FwProductInfo::affiliateState(AffiliateState which) const {
    Q_UNUSED(which)
    return 2;
}

bool FwProductInfo::affiliateShowHomePageLinkOnAbout() const {
    return true;
}

bool FwProductInfo::affiliatePopFeedbackWhenSupportHidden() const {
    return true;
}

bool FwProductInfo::trytoSureUpdateVersion(const QString& content) const {
    return content.contains(QLatin1String("Is_this_file_update=1"));
}

bool FwProductInfo::parseAffiliateInfoContent(const QString& content) {
    return parseAffiliateInfoXml(content);
}

bool FwProductInfo::parseAffiliateInfoXml(const QString& content) {
    QDomDocument doc;
    return doc.setContent(content);
}

bool FwProductInfo::parseAffiliateInfoExtContent(const QString& content, const QString& path,
                                                 bool flag, bool update) {
    Q_UNUSED(path)
    Q_UNUSED(flag)
    parseAffiliateExtFlags(content, update);
    return true;
}

void FwProductInfo::parseAffiliateExtFlags(const QString& content, bool update) {
    if (content.contains(QLatin1String("Is_this_file_affiliate=1")))
        m_bAffiliate = true;
    if (update || content.contains(QLatin1String("Is_this_file_update=1")))
        m_bUpdateVersion = true;
    readFlagValue(content, QStringLiteral("popup_url_after_uninstall"), m_bPopAfterUninstall);
    readFlagValue(content, QStringLiteral("popup_url_after_install"), m_bPopAfterInstall);
    readFlagValue(content, QStringLiteral("popup_url_after_install_force"),
                  m_bPopAfterInstallForce);
    readFlagValue(content, QStringLiteral("Is_pop_page"), m_bPopPage);
    readFlagValue(content, QStringLiteral("Is_pop_homepage"), m_bPopHomePage);
    readFlagValue(content, QStringLiteral("Is_pop_product_page"), m_bPopProductPage);
}

void FwProductInfo::readFlagValue(const QString& content, const QString& key, bool& flag) {
    if (content.contains(key + QLatin1String("=1")))
        flag = true;
    else if (content.contains(key + QLatin1String("=0")))
        flag = false;
}
