#include "FwResourceMgr.h"

#include "DesCipher.h"
#include "FwPathUtil.h"
#include "FwProductInfo.h"
#include "FwResourceFile.h"
#include "FwSettings.h"
#include "FwXmlUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTranslator>

#include <vector>

#ifndef FW_DESCRIPTION_KEY
#define FW_DESCRIPTION_KEY "FwProduct-DescriptionKey"
#endif

using fwpath::childPath;
using fwpath::ensureDir;
using fwpath::withoutTrailingSlash;

namespace {

// The enciphered files are read with one bounded read into a buffer of this size.
constexpr qint64 kDescriptionBufferSize = 65536;

QString& resourcesPathOverride() {
    static QString dir;
    return dir;
}

QString& testOutputBaseOverride() {
    static QString dir;
    return dir;
}

// The whole file, or nothing when it cannot be read or is larger than any real one.
bool readBounded(QFile& file, QByteArray& data) {
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    data = file.read(fwxml::kMaxBytes + 1);
    return data.size() <= fwxml::kMaxBytes;
}

// Whole text of a reseller file: the locale's codec unless a byte-order mark says otherwise.
QString readLocaleText(const QString& path) {
    QFile file(path);
    QByteArray data;
    if (!readBounded(file, data))
        return QString();
    QTextCodec* codec = QTextCodec::codecForUtfText(data, QTextCodec::codecForLocale());
    QString text = codec->toUnicode(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

FwResourceMgr* FwResourceMgr::m_pInstance = nullptr;
QString FwResourceMgr::m_strCurrentSkin;
QString FwResourceMgr::m_strSkinRCRoot;
double FwResourceMgr::m_dDPIScale = 1.0;
bool FwResourceMgr::m_bDPIScaleInited = false;

FwResourceMgr* FwResourceMgr::instance() {
    if (!m_pInstance)
        m_pInstance = new FwResourceMgr();
    return m_pInstance;
}

void FwResourceMgr::release() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

FwResourceMgr::FwResourceMgr() : QObject(nullptr) {
    const QString product = productDir();
    const QString dataFile = product + QStringLiteral("/product.data");
    if (QFileInfo::exists(dataFile)) {
        // A file that is refused or fails to register leaves the root: its files count as absent.
        fw::registerResourceFile(dataFile, QStringLiteral("/product"));
        m_strProductDataFile = dataFile;
        m_strProductResourceRoot = QStringLiteral(":/product");
    } else {
        m_strProductResourceRoot = product;
    }

    const QStringList rccFilter{QStringLiteral("*.rcc")};
    const QDir skins(skinDir());
    if (skins.exists()) {
        for (const QFileInfo& fi :
             skins.entryInfoList(rccFilter, QDir::Files, QDir::Name | QDir::IgnoreCase))
            m_installedSkins << fi.completeBaseName();
        m_installedSkins << skins.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    const QDir languages(languageDir());
    if (languages.exists()) {
        for (const QFileInfo& fi :
             languages.entryInfoList(rccFilter, QDir::Files, QDir::Name | QDir::IgnoreCase))
            m_installedLanguages << fi.completeBaseName();
        // Folders count only when no resource file is there.
        if (m_installedLanguages.isEmpty())
            m_installedLanguages =
                languages.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
}

FwResourceMgr::~FwResourceMgr() {
    qDeleteAll(m_translators);
    m_translators.clear();
    for (int i = m_languageResourceFiles.size() - 1; i >= 0; --i)
        QResource::unregisterResource(m_languageResourceFiles.at(i), QStringLiteral("/language"));
    for (int i = m_skinResourceFiles.size() - 1; i >= 0; --i)
        QResource::unregisterResource(m_skinResourceFiles.at(i), m_strSkinRCRoot.mid(1));
    // The next manager decides afresh where product files come from.
    if (!m_strProductDataFile.isEmpty())
        QResource::unregisterResource(m_strProductDataFile, QStringLiteral("/product"));
}

void FwResourceMgr::setResourcesPathOverride(const QString& dir) {
    resourcesPathOverride() = withoutTrailingSlash(dir);
}

void FwResourceMgr::setTestOutputBaseOverride(const QString& dir) {
    testOutputBaseOverride() = withoutTrailingSlash(dir);
}

const char* FwResourceMgr::descriptionKey() {
    return FW_DESCRIPTION_KEY;
}

QString FwResourceMgr::resourcesPath() {
    if (!resourcesPathOverride().isEmpty())
        return resourcesPathOverride();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // No application object yet: the folder of the running program all the same.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString FwResourceMgr::productDir() const {
    return resourcesPath() + QStringLiteral("/product");
}

QString FwResourceMgr::skinDir() const {
    return resourcesPath() + QStringLiteral("/skin");
}

QString FwResourceMgr::languageDir() const {
    return resourcesPath() + QStringLiteral("/language");
}

QString FwResourceMgr::productDataDir() const {
    // The toolkit's per-application data folder, built here so that names from the
    // description cannot lead out of the user's data folder.
    const QString generic =
        withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return ensureDir(childPath(childPath(generic, QCoreApplication::organizationName()),
                               QCoreApplication::applicationName()));
}

QString FwResourceMgr::productTempDir() const {
    return ensureDir(
        withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::TempLocation)));
}

QString FwResourceMgr::productResourceRoot() const {
    return m_strProductResourceRoot;
}

QString FwResourceMgr::testOutputBaseDir() {
    if (!testOutputBaseOverride().isEmpty())
        return testOutputBaseOverride();
    // Per user, never a shared folder: the dumps hold what the product sends and receives.
    return withoutTrailingSlash(
               QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
           QStringLiteral("/FrameworkDebugOutput");
}

QString FwResourceMgr::testOutputDir() const {
    const QString base = testOutputBaseDir();
    const QString dir = childPath(base, FwProductInfo::instance()->productNativeName());
    if (QFileInfo(base).isDir())
        ensureDir(dir);
    return dir;
}

QString FwResourceMgr::applicationIconPath() {
    const QString png = resourcesPath() + QStringLiteral("/app.png");
    return QFileInfo::exists(png) ? png : resourcesPath() + QStringLiteral("/app.ico");
}

QString FwResourceMgr::splashScreenImagePath(const QString& name) {
    const QString named =
        resourcesPath() + QStringLiteral("/splashscreen_") + name + QStringLiteral(".png");
    return QFileInfo::exists(named) ? named : resourcesPath() + QStringLiteral("/splashscreen.png");
}

QString FwResourceMgr::profileIconsPath() const {
    return m_strProductResourceRoot + QStringLiteral("/profile/icons");
}

QString FwResourceMgr::previewAudioPicturePath() const {
    return m_strProductResourceRoot + QStringLiteral("/audiopreview.png");
}

QString FwResourceMgr::profileFilePath() const {
    return productDir() + QStringLiteral("/profile.data");
}

QString FwResourceMgr::profileUserGroupFilePath() const {
    return productDataDir() + QStringLiteral("/user_profile.data");
}

QString FwResourceMgr::profileRecentUsedGroupFilePath() const {
    return productDataDir() + QStringLiteral("/recent_profile.data");
}

QString FwResourceMgr::convertOutputLogPath() const {
    return productDataDir() + QStringLiteral("/log.txt");
}

QString FwResourceMgr::skinImagePath(const QString& file) {
    if (m_strCurrentSkin.isEmpty())
        return QString();
    const QString skins = resourcesPath() + QStringLiteral("/skin");
    const QString inResource = m_strSkinRCRoot + QStringLiteral("/Framework/") + file;
    if (QFileInfo::exists(skins + QLatin1Char('/') + m_strCurrentSkin + QStringLiteral(".rcc")) &&
        QFileInfo::exists(inResource))
        return inResource;
    const QString folder = skins + QLatin1Char('/') + m_strCurrentSkin;
    const QString onDisk = folder + QStringLiteral("/Framework/") + file;
    if (QFileInfo(folder).isDir() && QFileInfo::exists(onDisk))
        return onDisk;
    return QString();
}

QString FwResourceMgr::aboutImagePath() const {
    const QString skinned = skinImagePath(QStringLiteral("about.png"));
    if (!skinned.isEmpty())
        return skinned;
    const QString localized = m_strProductResourceRoot + QStringLiteral("/about_") +
                              currentLanguage() + QStringLiteral(".png");
    if (QFileInfo::exists(localized))
        return localized;
    return m_strProductResourceRoot + QStringLiteral("/about.png");
}

QString FwResourceMgr::previewInitPictruePath() const {
    const QString skinned = skinImagePath(QStringLiteral("initpreview.png"));
    return skinned.isEmpty() ? m_strProductResourceRoot + QStringLiteral("/initpreview.png")
                             : skinned;
}

QString FwResourceMgr::applicationLargeIconPath() {
    const QString skinned = skinImagePath(QStringLiteral("appLarge.png"));
    return skinned.isEmpty() ? resourcesPath() + QStringLiteral("/appLarge.png") : skinned;
}

QString FwResourceMgr::readDescription(const QString& infoName, const QString& xmlName) const {
    QFile info(m_strProductResourceRoot + QLatin1Char('/') + infoName);
    if (info.exists()) {
        // The enciphered form wins even when it cannot be read; the plain one is not tried.
        if (!info.open(QIODevice::ReadOnly))
            return QString();
        std::vector<unsigned char> buffer(kDescriptionBufferSize, 0);
        qint64 count = 0;
        while (count < kDescriptionBufferSize) {
            const qint64 got = info.read(reinterpret_cast<char*>(buffer.data()) + count,
                                         kDescriptionBufferSize - count);
            if (got <= 0) {
                if (got < 0)
                    count = 0; // a read error counts as nothing read
                break;
            }
            count += got;
        }
        // A short last block is deciphered together with the zero bytes after it.
        const int blocks = static_cast<int>((count + 7) / 8);
        DesCipher cipher;
        if (cipher.decrypt(descriptionKey(), buffer.data(), blocks) == 0)
            return QString();
        const size_t limit = static_cast<size_t>(blocks) * 8;
        size_t length = 0;
        while (length < limit && buffer[length] != 0)
            ++length;
        return QString::fromUtf8(reinterpret_cast<const char*>(buffer.data()),
                                 static_cast<int>(length));
    }
    QFile xml(m_strProductResourceRoot + QLatin1Char('/') + xmlName);
    QByteArray data;
    if (!readBounded(xml, data))
        return QString();
    return QString::fromUtf8(data);
}

QString FwResourceMgr::productInfoContent() const {
    return readDescription(QStringLiteral("product.info"), QStringLiteral("product.xml"));
}

QString FwResourceMgr::productExtendInfoContent() const {
    return readDescription(QStringLiteral("product_extend.info"),
                           QStringLiteral("product_extend.xml"));
}

QString FwResourceMgr::affiliateInfoContent() const {
    return readLocaleText(productDir() + QStringLiteral("/affiliate.xml"));
}

QString FwResourceMgr::affiliateInfoExtContent(bool& flag, QString& path) const {
    Q_UNUSED(flag)
    path = resourcesPath() + QStringLiteral("/aff.ini");
    return readLocaleText(path);
}

QString FwResourceMgr::affiliateInfoSpecialContent() const {
    QString content;
    if (FwProductInfo::instance()->isUpdateVersion())
        content = FwSettings::instance()->affilateSpacialContents();
    if (content.isEmpty())
        content = readLocaleText(productDir() + QStringLiteral("/affiliate_special.xml"));
    return content;
}
