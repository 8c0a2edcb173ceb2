// Languages of FwResourceMgr.
#include "FwResourceMgr.h"

#include "FwLanguageTable.h"
#include "FwProductInfo.h"
#include "FwResourceFile.h"
#include "FwSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QResource>
#include <QTranslator>

namespace {

const QString& languageRoot() {
    static const QString root = QStringLiteral(":/language");
    return root;
}

} // namespace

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
    return fw::languageCodeForId(fw::windowsLanguageId(QLocale::system()));
}

QString FwResourceMgr::currentLanguage() const {
    if (!m_strCurrentLanguage.isEmpty())
        return m_strCurrentLanguage;
    return FwSettings::instance()->currentLanguage(FwProductInfo::instance()->defaultLanguage());
}

void FwResourceMgr::setCurrentLanguage(const QString& code) {
    if (!isLanguageInstalled(code))
        return;
    // Translators go before their resource file is unregistered: they read from it.
    for (QTranslator* translator : qAsConst(m_translators)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    m_translators.clear();
    for (const QString& file : qAsConst(m_languageResourceFiles))
        QResource::unregisterResource(file, languageRoot().mid(1));
    m_languageResourceFiles.clear();

    m_strCurrentLanguage = code;

    QString folder;
    const QString rcc = languageDir() + QLatin1Char('/') + code + QStringLiteral(".rcc");
    const QString subFolder = languageDir() + QLatin1Char('/') + code;
    // A resource file that is refused counts as absent.
    if (QFileInfo(rcc).isFile() && fw::registerResourceFile(rcc, languageRoot().mid(1))) {
        m_languageResourceFiles.append(rcc);
        folder = languageRoot();
    } else if (QFileInfo(subFolder).isDir()) {
        folder = subFolder;
    } else {
        return;
    }

    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*_") + code + QStringLiteral(".qm")},
                                            QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        auto* translator = new QTranslator;
        translator->load(file, dir.absolutePath());
        QCoreApplication::installTranslator(translator);
        m_translators.append(translator);
    }
    emit languageChanged(m_strCurrentLanguage);
}

void FwResourceMgr::filterUnallowedLanguages() {
    const FwProductInfo* product = FwProductInfo::instance();
    if (product->filterProductResources())
        removeUnallowed(m_installedLanguages, product->allowedLanguages());
}

QString FwResourceMgr::nativeLanguageName(const QString& code) const {
    return fw::nativeLanguageNameOf(code);
}

QString FwResourceMgr::translateLanguage(const char* name) {
    return QCoreApplication::translate("Framework_LanguageName_String", name);
}

QString FwResourceMgr::longLanguage(const char* code) {
    if (const char* name = fw::languageNameFor(code))
        return translateLanguage(name);
    return QString::fromUtf8(code ? code : "");
}
