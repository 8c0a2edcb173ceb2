#include "FwResourceMgr.h"

#include "FwProductInfo.h"
#include "FwSettings.h"

#include <QCoreApplication>

// Installed languages come from the constructor; switching languages and the
// language tables are still to come, so these bodies keep to the plain queries.

QStringList FwResourceMgr::installLanguages() const {
    return m_installedLanguages;
}

bool FwResourceMgr::isLanguageInstalled(const QString& code) const {
    return m_installedLanguages.contains(code, Qt::CaseSensitive);
}

QString FwResourceMgr::preferedLanguage() const {
    if (m_installedLanguages.isEmpty())
        return QString();
    if (m_installedLanguages.size() == 1)
        return m_installedLanguages.first();
    const QString locale = FwProductInfo::instance()->localeType();
    return isLanguageInstalled(locale) ? locale : m_installedLanguages.first();
}

QString FwResourceMgr::localLanguage() const {
    return QStringLiteral("en");
}

QString FwResourceMgr::currentLanguage() const {
    if (!m_strCurrentLanguage.isEmpty())
        return m_strCurrentLanguage;
    return FwSettings::instance()->currentLanguage(FwProductInfo::instance()->defaultLanguage());
}

void FwResourceMgr::setCurrentLanguage(const QString& code) {
    Q_UNUSED(code)
}

void FwResourceMgr::filterUnallowedLanguages() {}

QString FwResourceMgr::nativeLanguageName(const QString& code) const {
    return code;
}

QString FwResourceMgr::translateLanguage(const char* name) {
    return QCoreApplication::translate("Framework_LanguageName_String", name);
}

QString FwResourceMgr::longLanguage(const char* code) {
    return QString::fromLatin1(code);
}
