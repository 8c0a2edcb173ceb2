#include "FwWebRequest.h"

#include "FwResourceMgr.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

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
    // Done on the text, not through QUrl: an address that QUrl refuses (a port out of range,
    // a stray blank) still carries its password, and a log line may hold several addresses.
    QString masked = address;
    int from = 0;
    while ((from = masked.indexOf(QLatin1String("://"), from)) >= 0) {
        const int start = from + 3;
        int end = start;
        while (end < masked.size() && !masked.at(end).isSpace() &&
               !QStringLiteral("/?#").contains(masked.at(end)))
            ++end;
        // The user information runs to the last "@" of the authority.
        const int at = end > start ? masked.lastIndexOf(QLatin1Char('@'), end - 1) : -1;
        if (at >= start) {
            masked.replace(start, at - start, QStringLiteral("***"));
            end -= at - start - 3;
        }
        from = end;
    }
    return masked;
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
    QNetworkReply* reply = manager->post(request, body);
    // Bounds the whole request: the toolkit's transfer timeout only measures the silence
    // between two bytes, which a slow server never lets grow.
    if (timeoutMs > 0)
        QTimer::singleShot(timeoutMs, reply, [reply] { reply->abort(); });
    // The toolkit holds at most one byte past the cap and stops reading the socket there,
    // so an answer without end costs no more than the cap while it is refused.
    reply->setReadBufferSize(kMaxAnswerBytes + 1);
    auto bound = [reply] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (reply->bytesAvailable() <= kMaxAnswerBytes && announced <= kMaxAnswerBytes)
            return;
        reply->setProperty(kTooLargeProperty, true);
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, bound);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, bound);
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
