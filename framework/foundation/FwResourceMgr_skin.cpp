#include "FwResourceMgr.h"

#include "FwProductInfo.h"

#include <QCoreApplication>

// Installed skins come from the constructor; switching skins and composing the
// style sheet are still to come, so these bodies keep to the plain list queries.

QStringList FwResourceMgr::installSkins() const {
    return m_installedSkins;
}

bool FwResourceMgr::isSkinInstalled(const QString& name) const {
    return m_installedSkins.contains(name, Qt::CaseSensitive);
}

QString FwResourceMgr::preferedSkin() const {
    return m_installedSkins.isEmpty() ? QString() : m_installedSkins.first();
}

QString FwResourceMgr::currentSkin() const {
    return m_strCurrentSkin;
}

QString FwResourceMgr::nativeSkinName(const QString& name) const {
    return QCoreApplication::translate("FwResourceMgr", name.toLatin1().constData());
}

void FwResourceMgr::filterUnallowedSkins() {}

void FwResourceMgr::setCurrentSkin(const QString& name) {
    Q_UNUSED(name)
}

double FwResourceMgr::getZoomDPI() {
    return m_dDPIScale;
}

QString FwResourceMgr::platform() {
    return QStringLiteral("win");
}

QString FwResourceMgr::versionString() {
    return QStringLiteral("_unknown_version");
}

QString FwResourceMgr::systemVersion() {
    return QStringLiteral("_unknown_version");
}

void FwResourceMgr::makeUpCSS(const QString& folder, QString& css) {
    Q_UNUSED(folder)
    Q_UNUSED(css)
}

QString FwResourceMgr::fitUserScreen(const QString& css, double scale) {
    Q_UNUSED(scale)
    return css;
}
