/*
 * Sorts outside addresses by scheme and finds local files by a loosely written relative path. An
 * address is trimmed first; a mailto one must pass isMailUrl before it reaches the desktop, and
 * the rest goes to openWebAddress, whose answer is returned as it is.
 */
#include "FwExternalAddress.h"

#include "FwWebRequest.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace fw {

namespace {

bool isMailUrl(const QUrl& url) {
    return url.isValid() &&
           url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0 &&
           url.host().isEmpty() && !url.path().isEmpty();
}

} // namespace

bool openExternalAddress(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty())
        return false;
    const QUrl url(text);
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return isMailUrl(url) && QDesktopServices::openUrl(url);
    return openWebAddress(text);
}

QUrl mailAddressUrl(const QString& address) {
    const QString mail = address.trimmed();
    if (mail.isEmpty())
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes the text literally: "a?cc=b" becomes the path "a%3Fcc=b" instead of a path
    // and a query.
    url.setPath(mail, QUrl::DecodedMode);
    return url;
}

QString findFileInFolder(const QString& folder, const QString& relativePath) {
    const QStringList parts =
        relativePath.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    if (parts.isEmpty() || folder.isEmpty())
        return QString();
    QString current = folder;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        // Refused even where the result would stay inside, as in "a/../b.html".
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return QString();
        const bool last = i == parts.size() - 1;
        const QDir dir(current);
        const QString exact = current + QLatin1Char('/') + part;
        const QFileInfo exactInfo(exact);
        if (last ? exactInfo.isFile() : exactInfo.isDir()) {
            current = exact;
            continue;
        }
        // Sorted by name, so the pick among entries that differ only in case does not depend on
        // the file system's order.
        const QStringList entries =
            dir.entryList(last ? QDir::Files : (QDir::Dirs | QDir::NoDotAndDotDot), QDir::Name);
        QString found;
        for (const QString& entry : entries) {
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                found = entry;
                break;
            }
        }
        if (found.isEmpty())
            return QString();
        current += QLatin1Char('/') + found;
    }
    return current;
}

} // namespace fw
