#pragma once

#include "FwExport.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class QSettings;

// Which executables of which version are installed for the current user, per product.
class FW_API FwInstallInfo {
public:
    static void registerInstall();
    static void deregisterInstall();
    // The installed copy of the product with the greatest version; empty when none exists.
    static QString latestVersion(const QString& productId);

private:
    static std::unique_ptr<QSettings> setting();
    static QVariantMap installedVersions(const QString& productId);
    static QVariantMap installedVersions();
};
