// The reseller files as FwProductInfo reads them, and its affiliate answers.
#include "FwProductInfo.h"
#include "FwXmlUtil.h"

#include "FwAffiliateInfo.h"

#include <QDomDocument>

bool FwProductInfo::parseAffiliateInfoContent(const QString& content) {
    return parseAffiliateInfoXml(content);
}

bool FwProductInfo::parseAffiliateInfoXml(const QString& content) {
    QDomDocument doc;
    if (!fwxml::setContent(doc, content))
        return false;
    FwAffiliateInfo* affiliate = FwAffiliateInfo::instance();
    affiliate->parseAffiliateInfo(content);
    m_strAffiliateType = affiliate->affiliateType();
    m_strAffiliateID = affiliate->affiliateId();
    m_strAffiliateCustomVersion = affiliate->customVersion();
    return true;
}

bool FwProductInfo::parseAffiliateInfoExtContent(const QString& content, const QString& path,
                                                 bool flag, bool update) {
    Q_UNUSED(path);
    Q_UNUSED(flag);
    parseAffiliateExtFlags(content, update);
    return true;
}

bool FwProductInfo::trytoSureUpdateVersion(const QString& content) const {
    return content.contains(QLatin1String("Is_this_file_update=1"));
}

void FwProductInfo::parseAffiliateExtFlags(const QString& content, bool update) {
    if (content.contains(QLatin1String("Is_this_file_affiliate=1")))
        m_bAffiliate = true;
    if (trytoSureUpdateVersion(content) || update)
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
    if (content.contains(key + QStringLiteral("=1")))
        flag = true;
    else if (content.contains(key + QStringLiteral("=0")))
        flag = false;
}

QString FwProductInfo::affiliateText(AffiliateText which) const {
    const FwAffiliateInfo* affiliate = FwAffiliateInfo::existing();
    return affiliate ? affiliate->text(which) : QString();
}

int FwProductInfo::affiliateState(AffiliateState which) const {
    const FwAffiliateInfo* affiliate = FwAffiliateInfo::existing();
    return affiliate ? affiliate->state(which) : 2;
}

bool FwProductInfo::affiliateShowHomePageLinkOnAbout() const {
    const FwAffiliateInfo* affiliate = FwAffiliateInfo::existing();
    return affiliate ? affiliate->showHomePageLinkOnAbout() : true;
}

bool FwProductInfo::affiliatePopFeedbackWhenSupportHidden() const {
    const FwAffiliateInfo* affiliate = FwAffiliateInfo::existing();
    return affiliate ? affiliate->popFeedbackWhenSupportHidden() : true;
}
