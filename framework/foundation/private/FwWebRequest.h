#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace fw {

using FormFields = QList<QPair<QString, QString>>;

// Far larger than any answer of our servers; a larger one is aborted and counts as malformed.
constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

// "name=value" pairs joined with "&", values percent-encoded from UTF-8 (unreserved kept).
QByteArray formBody(const FormFields& fields);
// Only http and https addresses are posted to or opened.
bool isWebAddress(const QUrl& url);
// The address with any user name and password masked, for logs and debug copies.
QString maskedAddress(const QString& address);
// POSTs a form body; null when there is no manager or the address is no web address.
// The reply is aborted once timeoutMs have passed since the post; 0 waits as long as the
// network does. The answer is held until it is read, and aborted as soon as it announces or
// holds more than kMaxAnswerBytes (see answerTooLarge).
QNetworkReply* postForm(QNetworkAccessManager* manager, const QString& address,
                        const QByteArray& body, int timeoutMs = 0);
// True when postForm aborted the reply because its answer was too large.
bool answerTooLarge(const QNetworkReply* reply);
// Opens a web address in the user's browser; other schemes and empty texts open nothing.
bool openWebAddress(const QString& address);
// Test hook: receives the addresses in place of the browser (empty: the browser).
void setWebAddressOpener(std::function<bool(const QUrl&)> opener);
// Writes bytes to a file of the debug output folder when that folder exists.
void writeDebugFile(const QString& name, const QByteArray& bytes, bool append = false);

} // namespace fw
