#include "FwAffiliateInfo.h"
#include "FwXmlUtil.h"

#include "FwResourceMgr.h"
#include "FwSettings.h"
#include "FwWebRequest.h"

#include <QDateTime>
#include <QDomDocument>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

FwAffiliateInfo* FwAffiliateInfo::m_pInstance = nullptr;
QStringList FwAffiliateInfo::s_firstFamily;
QStringList FwAffiliateInfo::s_secondFamily;

namespace {

const char* const kTextElements[] = {
    "custom_homepage",
    "custom_product_url",
    "custom_support_url",
    "custom_supportEmail_url",
    "custom_after_uninstall_url",
    "custom_after_install_url",
    "custom_after_install_force_url",
    "custom_after_install_counting_url",
    "custom_after_uninstall_counting_url",
    "custom_facebook_url",
};
static_assert(sizeof(kTextElements) / sizeof(kTextElements[0]) == FwProductInfo::AT_FacebookUrl + 1,
              "one element per affiliate text");

const char* const kStateElements[] = {
    "custom_hide_homepage_link", "custom_hide_product_link",
    "custom_hide_support_link",  "custom_hide_supportEmail_link",
    "custom_hide_help_local",    "custom_hide_help_online",
    "custom_hide_update",        "custom_hide_facebook",
};

constexpr qint64 kOneDaySeconds = 24 * 60 * 60;

QString childText(const QDomElement& root, const char* name) {
    return root.firstChildElement(QLatin1String(name)).text().trimmed();
}

QString childValue(const QDomElement& root, const char* name) {
    return root.firstChildElement(QLatin1String(name)).attribute(QStringLiteral("value")).trimmed();
}

} // namespace

FwAffiliateInfo* FwAffiliateInfo::instance() {
    if (!m_pInstance)
        m_pInstance = new FwAffiliateInfo;
    return m_pInstance;
}

void FwAffiliateInfo::release() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

FwAffiliateInfo::FwAffiliateInfo() : QObject(nullptr) {
    for (int& s : m_states)
        s = 2;
    m_nGate = FwSettings::instance()
                  ->readValueUnderGuid(QStringLiteral("custom_affiliate_control"), 1)
                  .toInt();
}

void FwAffiliateInfo::setNetworkAccessManager(QNetworkAccessManager* manager) {
    m_pNAM = manager;
}

int FwAffiliateInfo::parseControlState(const QString& text) {
    const QString t = text.trimmed();
    if (t == QLatin1String("true") || t == QLatin1String("0"))
        return 0;
    if (t == QLatin1String("false") || t == QLatin1String("1"))
        return 1;
    return 2;
}

bool FwAffiliateInfo::parseAffiliateInfo(const QString& content) {
    QDomDocument doc;
    if (!fwxml::setContent(doc, content))
        return false;
    const QDomElement root = doc.documentElement();
    m_strAffiliateType = childValue(root, "affiliate_type");
    m_strAffiliateId = childValue(root, "purchase_code");
    m_strCustomVersion = childValue(root, "custom_version");
    for (int i = 0; i <= FwProductInfo::AT_FacebookUrl; ++i)
        m_texts[i] = childText(root, kTextElements[i]);
    for (int i = 0; i <= FwProductInfo::AS_Facebook; ++i)
        m_states[i] = parseControlState(childText(root, kStateElements[i]));
    const auto enableOf = [&root](const char* name) {
        return parseControlState(
            root.firstChildElement(QLatin1String(name)).attribute(QStringLiteral("enable")));
    };
    m_states[FwProductInfo::AS_AfterInstallCounting] =
        enableOf("custom_after_install_counting_url");
    m_states[FwProductInfo::AS_AfterUninstallCounting] =
        enableOf("custom_after_uninstall_counting_url");
    m_bShowHomePageOnAbout =
        childText(root, "custom_homepage_showlink_onAboutDlg") != QLatin1String("false");
    m_bPopFeedbackWhenSupportHidden =
        childText(root, "custom_pop_feedback_whenSupportHide") != QLatin1String("false");
    return true;
}

QString FwAffiliateInfo::text(FwProductInfo::AffiliateText which) const {
    if (m_nGate == 0 || int(which) < 0 || which > FwProductInfo::AT_FacebookUrl)
        return QString();
    return m_texts[which];
}

int FwAffiliateInfo::state(FwProductInfo::AffiliateState which) const {
    if (m_nGate == 0 || int(which) < 0 || which > FwProductInfo::AS_AfterUninstallCounting)
        return 2;
    return m_states[which];
}

QString FwAffiliateInfo::customVersion() const {
    return m_nGate == 0 ? QString() : m_strCustomVersion;
}

void FwAffiliateInfo::setAffiliateTypeFamilies(const QStringList& first,
                                               const QStringList& second) {
    s_firstFamily = first;
    s_secondFamily = second;
}

QString FwAffiliateInfo::affiliateTypeCode(const QString& affiliateType) {
    if (affiliateType.isEmpty())
        return QStringLiteral("3");
    if (s_firstFamily.contains(affiliateType))
        return QStringLiteral("1");
    if (s_secondFamily.contains(affiliateType))
        return QStringLiteral("2");
    return affiliateType;
}

bool FwAffiliateInfo::requestAffiliateControl() {
    if (!m_pNAM)
        return false;
    FwSettings* settings = FwSettings::instance();
    const qint64 last =
        settings->readValueUnderGuid(QStringLiteral("request_affiliate_control_date"), 0)
            .toLongLong();
    if (last != 0 && QDateTime::currentSecsSinceEpoch() < last + kOneDaySeconds)
        return false;
    const FwProductInfo* product = FwProductInfo::instance();
    const QString url = product->customAffiliateControlUrl();
    const QString id = product->pureAffiliateID();
    if (url.isEmpty() || id.isEmpty())
        return false;
    const QByteArray body = fw::formBody({
        {QStringLiteral("type"), affiliateTypeCode(m_strAffiliateType)},
        {QStringLiteral("aff_id"), id},
        {QStringLiteral("product_id"), product->productID()},
        {QStringLiteral("product_version"), product->productVersion()},
    });
    QNetworkReply* reply = fw::postForm(m_pNAM, url, body);
    if (!reply)
        return false;
    if (m_pControlReply)
        m_pControlReply->deleteLater();
    m_pControlReply = reply;
    writeAffiliateLog(QString::fromLatin1(body));
    connect(reply, &QNetworkReply::finished, this, &FwAffiliateInfo::onReplyFinished);
    return true;
}

void FwAffiliateInfo::onReplyFinished() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!m_pControlReply || reply != m_pControlReply) {
        if (reply)
            reply->deleteLater();
        return;
    }
    int value = m_nGate;
    if (fw::answerTooLarge(reply)) {
        // An answer, but no gate value: like any other malformed one.
        FwSettings::instance()->setValueUnderGuid(QStringLiteral("request_affiliate_control_date"),
                                                  QDateTime::currentSecsSinceEpoch());
        writeAffiliateLog(QStringLiteral("answer larger than %1 bytes").arg(fw::kMaxAnswerBytes));
    } else if (reply->error() != QNetworkReply::NoError) {
        writeAffiliateLog(QStringLiteral("NetworkRequest error::%1").arg(int(reply->error())));
    } else {
        const QByteArray answer = reply->readAll();
        if (!answer.isEmpty()) {
            FwSettings::instance()->setValueUnderGuid(
                QStringLiteral("request_affiliate_control_date"),
                QDateTime::currentSecsSinceEpoch());
        }
        if (answer.startsWith('1'))
            value = 1;
        else if (answer.startsWith('0'))
            value = 0;
        writeAffiliateLog(QString::fromUtf8(answer));
    }
    FwSettings::instance()->setValueUnderGuid(QStringLiteral("custom_affiliate_control"), value);
    reply->deleteLater();
    m_pControlReply = nullptr;
}

void FwAffiliateInfo::accessCountingUrl(bool install, bool wait) {
    const FwProductInfo* product = FwProductInfo::instance();
    writeAffiliateLog(install ? QStringLiteral("access install counting url:")
                              : QStringLiteral("access uninstall counting url:"));
    const QString url =
        install ? product->afterInstallCountingUrl() : product->afterUninstallCountingUrl();
    writeAffiliateLog(fw::maskedAddress(url));
    if (url.isEmpty())
        return;
    const QByteArray body = fw::formBody({
        {QStringLiteral("aff_id"), product->pureAffiliateID()},
        {QStringLiteral("product_id"), product->productID()},
        {QStringLiteral("product_version"), product->productVersion()},
        {QStringLiteral("lang"), FwResourceMgr::instance()->currentLanguage()},
    });
    QPointer<QNetworkReply> reply = fw::postForm(m_pNAM, url, body);
    if (!reply)
        return;
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    writeAffiliateLog(QStringLiteral("args:") + QString::fromLatin1(body));
    if (!wait)
        return;
    if (!reply->isFinished()) {
        QEventLoop loop;
        // A coarse timer may end the wait up to 5% early.
        QTimer::singleShot(kCountingWaitMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (reply)
        reply->abort();
}

void FwAffiliateInfo::writeAffiliateLog(const QString& text) {
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")) +
        QStringLiteral(":    ") + text + QLatin1Char('\n');
    fw::writeDebugFile(QStringLiteral("aff.log"), line.toUtf8(), true);
}
