#include "FwWebRequest.h"

#include "FwResourceMgr.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace fw {

namespace {

constexpr char kTooLargeProperty[] = "fwAnswerTooLarge";

} // namespace

QByteArray formBody(const FormFields& fields) {
    QByteArray body;
    for (const auto& field : fields) {
        if (!body.isEmpty())
            body += '&';
        body += field.first.toUtf8() + '=' + QUrl::toPercentEncoding(field.second);
    }
    return body;
}

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString maskedAddress(const QString& address) {
    const QUrl url(address.trimmed());
    if (!url.isValid() || url.userInfo().isEmpty())
        return address;
    QUrl masked = url;
    masked.setUserInfo(QStringLiteral("***"));
    return masked.toString();
}

QNetworkReply* postForm(QNetworkAccessManager* manager, const QString& address,
                        const QByteArray& body, int timeoutMs) {
    const QUrl url(address.trimmed());
    if (!manager || !isWebAddress(url))
        return nullptr;
    QNetworkRequest request(url);
    // What Qt would assume anyway; set so that it does not warn on every post.
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    if (timeoutMs > 0)
        request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager->post(request, body);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply](qint64 received, qint64 total) {
                         if (received <= kMaxAnswerBytes && total <= kMaxAnswerBytes)
                             return;
                         reply->setProperty(kTooLargeProperty, true);
                         reply->abort();
                     });
    return reply;
}

bool answerTooLarge(const QNetworkReply* reply) {
    return reply && reply->property(kTooLargeProperty).toBool();
}

namespace {

std::function<bool(const QUrl&)>& webAddressOpener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

} // namespace

bool openWebAddress(const QString& address) {
    const QUrl url(address.trimmed());
    if (address.trimmed().isEmpty() || !isWebAddress(url))
        return false;
    if (webAddressOpener())
        return webAddressOpener()(url);
    return QDesktopServices::openUrl(url);
}

void setWebAddressOpener(std::function<bool(const QUrl&)> opener) {
    webAddressOpener() = std::move(opener);
}

void writeDebugFile(const QString& name, const QByteArray& bytes, bool append) {
    FwResourceMgr* resources = FwResourceMgr::instance();
    const QString dir = resources->testOutputDir();
    if (!QDir(dir).exists())
        return;
    QFile file(dir + QLatin1Char('/') + name);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate);
    if (file.open(mode))
        file.write(bytes);
}

} // namespace fw
