#include "FwInstallInfo.h"

#include "FwPathUtil.h"
#include "FwProductInfo.h"
#include "FwSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

std::unique_ptr<QSettings> FwInstallInfo::setting() {
    // The company name becomes a folder name, so it is reduced to one path component.
    const QString company = fwpath::pathComponent(FwProductInfo::instance()->companyFullName());
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, company,
                                       QStringLiteral("Installed"));
}

QVariantMap FwInstallInfo::installedVersions(const QString& productId) {
    return setting()->value(productId).toMap();
}

QVariantMap FwInstallInfo::installedVersions() {
    return installedVersions(FwProductInfo::instance()->productID());
}

void FwInstallInfo::registerInstall() {
    const FwProductInfo* product = FwProductInfo::instance();
    QVariantMap versions = installedVersions();
    versions[QCoreApplication::applicationFilePath()] = product->productVersion();
    setting()->setValue(product->productID(), versions);
}

void FwInstallInfo::deregisterInstall() {
    const QString productId = FwProductInfo::instance()->productID();
    QVariantMap versions = installedVersions();
    versions.remove(QCoreApplication::applicationFilePath());
    auto store = setting();
    if (versions.isEmpty())
        store->remove(productId);
    else
        store->setValue(productId, versions);
}

QString FwInstallInfo::latestVersion(const QString& productId) {
    const QVariantMap versions = installedVersions(productId);
    QString result;
    QString best;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
        if (!QFileInfo::exists(it.key()))
            continue;
        const QString version = it.value().toString();
        if (FwSettings::versionCompareResult(version, best) == 1) {
            result = it.key();
            best = version;
        }
    }
    return result;
}
