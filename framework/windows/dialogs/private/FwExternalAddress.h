#pragma once

#include <QString>
#include <QUrl>

namespace fw {

// The one gate for addresses that come from outside (product description, reseller
// files, server answers): http and https go to the browser through openWebAddress,
// mailto to the mail program; every other scheme opens nothing.
bool openExternalAddress(const QString& address);
// "mailto:" and the address, percent-encoded, so that a "?" or "&" in it cannot add
// headers or a body; an empty url for an empty address.
QUrl mailAddressUrl(const QString& address);
// A local file of a folder by its relative path, each part matched without regard to
// case (an exact match first), since packages made on Windows differ in case. Empty when
// it does not exist or the path would leave the folder.
QString findFileInFolder(const QString& folder, const QString& relativePath);

} // namespace fw
