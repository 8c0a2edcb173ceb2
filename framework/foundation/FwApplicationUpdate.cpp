#include "FwApplicationUpdate.h"
#include "FwXmlUtil.h"

#include "FwProductInfo.h"
#include "FwSettings.h"
#include "FwWebRequest.h"

#include <QDateTime>
#include <QDomDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

FwApplicationUpdate::FwApplicationUpdate(QObject* parent) : QObject(parent) {}

FwApplicationUpdate::~FwApplicationUpdate() {
    if (m_pReply) {
        m_pReply->disconnect(this);
        m_pReply->deleteLater();
    }
}

void FwApplicationUpdate::setNetworkAccessManager(QNetworkAccessManager* manager) {
    m_pNAM = manager;
}

void FwApplicationUpdate::setUpdateRequestUrl(const QString& url) {
    m_strUpdateRequestUrl = url;
}

bool FwApplicationUpdate::checkApplicationUpdate(QString& reason) {
    if (m_pReply)
        return true;
    if (sendCheckUpdateRequest(reason))
        return true;
    emit appUpdateCheckResult(false, reason);
    return false;
}

bool FwApplicationUpdate::sendCheckUpdateRequest(QString& reason) {
    FwSettings::instance()->setAppUpdateLastCheckTime(quint32(QDateTime::currentSecsSinceEpoch()));
    const FwProductInfo* product = FwProductInfo::instance();
    const QString address = m_strUpdateRequestUrl.isEmpty()
                                ? product->updateUrl() + QStringLiteral("?v2=true")
                                : m_strUpdateRequestUrl;
    const QByteArray body = fw::formBody({
        {QStringLiteral("product_id"), product->productID()},
        {QStringLiteral("product_version"), product->productVersion()},
    });
    QNetworkReply* reply = fw::postForm(m_pNAM, address, body, m_nTimeoutMs);
    if (!reply) {
        reason = tr("No Internet Access.");
        return false;
    }
    // A request posted while another is pending replaces it; the old answer is dropped.
    m_pReply = reply;
    fw::writeDebugFile(QStringLiteral("update_req"),
                       "url is:" + fw::maskedAddress(address).toUtf8() + '\n' + body);
    connect(reply, &QNetworkReply::finished, this, &FwApplicationUpdate::onReplyFinished);
    return true;
}

void FwApplicationUpdate::cancelUpdateCheck() {
    if (!m_pReply)
        return;
    QNetworkReply* reply = m_pReply;
    m_pReply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void FwApplicationUpdate::onReplyFinished() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!m_pReply || reply != m_pReply) {
        if (reply)
            reply->deleteLater();
        return;
    }
    bool bNewVersion = false;
    QString reason;
    if (fw::answerTooLarge(reply)) {
        reason = tr("Server response error.");
    } else if (reply->error() != QNetworkReply::NoError) {
        reason = tr("Connect internet error, please check your device and internet connection.") +
                 QLatin1Char('\n') + tr("Error code: %1.").arg(int(reply->error()));
    } else {
        const QByteArray answer = reply->readAll();
        fw::writeDebugFile(QStringLiteral("update"), answer);
        QDomDocument doc;
        if (!fwxml::setContent(doc, answer)) {
            reason = tr("Server response error.");
        } else {
            const QDomElement root = doc.documentElement();
            if (root.attribute(QStringLiteral("available")).toInt() != 1) {
                reason = tr("%1 is up to date.").arg(FwProductInfo::instance()->productName());
            } else {
                readUpdateAnswer(root);
                bNewVersion = true;
            }
        }
    }
    reply->deleteLater();
    m_pReply = nullptr;
    emit appUpdateCheckResult(bNewVersion, reason);
}

void FwApplicationUpdate::readUpdateAnswer(const QDomElement& root) {
    FwSettings* settings = FwSettings::instance();
    m_strNewVersion = root.firstChildElement(QStringLiteral("version"))
                          .attribute(QStringLiteral("head"))
                          .trimmed();
    m_strDownloadUrl = root.firstChildElement(QStringLiteral("download"))
                           .attribute(QStringLiteral("url"))
                           .trimmed();
    settings->setAppDownloadUrl(m_strDownloadUrl);

    const QString language =
        settings->currentLanguage(FwProductInfo::instance()->defaultLanguage());
    QString languageText;
    QString neutralText;
    for (QDomElement h = root.firstChildElement(QStringLiteral("history")); !h.isNull();
         h = h.nextSiblingElement(QStringLiteral("history"))) {
        const QString lang = h.attribute(QStringLiteral("lang"));
        if (lang.isEmpty())
            neutralText = h.text().trimmed();
        else if (lang == language)
            languageText = h.text().trimmed();
    }
    m_strHistory = languageText.isEmpty() ? neutralText : languageText;

    const struct {
        const char* element;
        bool affiliate;
    } rules[] = {{"update_rules", false}, {"update_rules_affiliate", true}};
    for (const auto& r : rules) {
        const QDomElement e = root.firstChildElement(QLatin1String(r.element));
        if (e.isNull())
            continue;
        const QDomElement minimum = e.firstChildElement(QStringLiteral("minimum_version"));
        settings->setAppForceMinVersion(minimum.text().trimmed(), r.affiliate);
        settings->setSelfVersionIncluded(
            minimum.attribute(QStringLiteral("self_include")).toInt() == 1, r.affiliate);
        settings->setExcludeVersion(
            e.firstChildElement(QStringLiteral("exclude_version")).text().trimmed(), r.affiliate);
    }
}
