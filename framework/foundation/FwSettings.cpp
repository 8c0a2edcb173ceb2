#include "FwSettings.h"

#include "FwPathUtil.h"
#include "FwProductInfo.h"
#include "FwResourceMgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

using fwpath::childPath;
using fwpath::ensureDir;
using fwpath::withoutTrailingSlash;

namespace {

QString& storeRootOverride() {
    static QString dir;
    return dir;
}

QString ruleKey(const char* key, bool affiliate) {
    QString name = QLatin1String(key);
    if (affiliate)
        name += QLatin1String("Aff");
    return name;
}

qlonglong versionPart(const QString& part) {
    bool ok = false;
    const qlonglong value = part.toLongLong(&ok);
    return ok ? value : 0;
}

struct ProfileKey {
    const char* key;
    bool text;
};

// In the order of the arguments of registerProfile and setRegisterProfile.
const ProfileKey kProfileKeys[13] = {
    {"Profile/nGroupID", false},
    {"Profile/nProfileID", false},
    {"Profile/strVideoCodec", true},
    {"Profile/nWidth", false},
    {"Profile/nHeight", false},
    {"Profile/nFrameRate", false},
    {"Profile/nVideoBitRate", false},
    {"Profile/nDisplayRatioWidth", false},
    {"Profile/nDisplayRatioHeight", false},
    {"Profile/strAudioCodec", true},
    {"Profile/nSampleRate", false},
    {"Profile/nAudioBitRate", false},
    {"Profile/nChannel", false},
};

} // namespace

FwSettings* FwSettings::m_pInstance = nullptr;

FwSettings* FwSettings::instance() {
    if (!m_pInstance)
        m_pInstance = new FwSettings();
    return m_pInstance;
}

void FwSettings::release() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

FwSettings::FwSettings() : QObject(nullptr) {
    // Fixes where the store lives for the rest of the run. The toolkit builds its data,
    // cache and temporary paths from these names, so they are kept to one path component.
    FwProductInfo* product = FwProductInfo::instance();
    QCoreApplication::setOrganizationName(fwpath::pathComponent(product->companyFullName()));
    QCoreApplication::setApplicationName(fwpath::pathComponent(product->productNativeName()));
}

FwSettings::~FwSettings() = default;

// ---- the stores ------------------------------------------------------------------------

void FwSettings::setStoreRootOverride(const QString& dir) {
    storeRootOverride() = withoutTrailingSlash(dir);
}

QString FwSettings::storeRoot() {
    if (!storeRootOverride().isEmpty())
        return storeRootOverride();
    return withoutTrailingSlash(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString FwSettings::mainStorePath() {
    QString organisation = QCoreApplication::organizationName();
    if (organisation.isEmpty())
        organisation = QStringLiteral("Unknown Organization");
    const QString folder = childPath(storeRoot(), organisation);
    return childPath(folder, QCoreApplication::applicationName()) + QStringLiteral(".conf");
}

QString FwSettings::guidStorePath() {
    // The registry path that savePathUserGuid names is never used as a file name.
    QString guid = FwProductInfo::instance()->GUID();
    if (guid.isEmpty())
        guid = QStringLiteral("_");
    return childPath(storeRoot() + QStringLiteral("/CLSID"), guid) + QStringLiteral(".conf");
}

std::unique_ptr<QSettings> FwSettings::openOrganisationStore(const QString& organisation,
                                                             const QString& application) {
    const QString folder = childPath(storeRoot(), organisation);
    const QString file = application.isEmpty() ? folder : childPath(folder, application);
    return std::make_unique<QSettings>(file + QStringLiteral(".conf"), QSettings::IniFormat);
}

QSettings& FwSettings::storeAt(OpenStore& store, const QString& path) {
    if (!store.settings || store.path != path) {
        store.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        store.path = path;
    }
    return *store.settings;
}

QSettings& FwSettings::freshStoreAt(OpenStore& store, const QString& path) {
    QSettings& settings = storeAt(store, path);
    // Another process may have written since: sync reads the file again when it changed
    // on disk and costs a look at its size and time when it did not.
    settings.sync();
    return settings;
}

void FwSettings::writeAt(OpenStore& store, const QString& path, const QString& key,
                         const QVariant& value) {
    QSettings& settings = storeAt(store, path);
    settings.setValue(key, value);
    settings.sync();
}

QVariant FwSettings::storedValue(const QString& key, const QVariant& defaultValue) const {
    return freshStoreAt(m_mainStore, mainStorePath()).value(key, defaultValue);
}

QString FwSettings::storedText(const QString& key) const {
    return storedValue(key).toString();
}

void FwSettings::storeValue(const QString& key, const QVariant& value) {
    writeAt(m_mainStore, mainStorePath(), key, value);
}

// ---- folders ---------------------------------------------------------------------------

QString FwSettings::appSpecialPathDir(const QString& key, const QString& defaultDir) const {
    QString dir = storedText(key);
    if (dir.isEmpty())
        dir = defaultDir;
    return ensureDir(dir);
}

void FwSettings::setAppSpecialPathDir(const QString& key, const QString& dir) {
    if (appSpecialPathDir(key, QString()) != dir)
        storeValue(key, dir);
}

QByteArray FwSettings::appSpecialPathDirData(const QString&, const QString&) const {
    return QByteArray();
}

QString FwSettings::defaultOutputRootDir() const {
    const QString documents =
        withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return childPath(documents, FwProductInfo::instance()->companyFullName());
}

QString FwSettings::outputRootDir() const {
    return appSpecialPathDir(QStringLiteral("Output/Root"), defaultOutputRootDir());
}

void FwSettings::setOutputRootDir(const QString& dir) {
    setAppSpecialPathDir(QStringLiteral("Output/Root"), dir);
}

QByteArray FwSettings::outputRootDirData() const {
    return QByteArray();
}

QString FwSettings::outputVideoDir() const {
    return appSpecialPathDir(QStringLiteral("Output/Video"),
                             outputRootDir() + QStringLiteral("/Video"));
}

void FwSettings::setOutputVideoDir(const QString& dir) {
    setAppSpecialPathDir(QStringLiteral("Output/Video"), dir);
}

QByteArray FwSettings::outputVideoDirData() const {
    return QByteArray();
}

QString FwSettings::outputAudioDir() const {
    return appSpecialPathDir(QStringLiteral("Output/Audio"),
                             outputRootDir() + QStringLiteral("/Audio"));
}

void FwSettings::setOutputAudioDir(const QString& dir) {
    setAppSpecialPathDir(QStringLiteral("Output/Audio"), dir);
}

QByteArray FwSettings::outputAudioDirData() const {
    return QByteArray();
}

QString FwSettings::outputPictureDir() const {
    return appSpecialPathDir(QStringLiteral("Output/Picture"),
                             outputRootDir() + QStringLiteral("/Picture"));
}

void FwSettings::setOutputPictureDir(const QString& dir) {
    setAppSpecialPathDir(QStringLiteral("Output/Picture"), dir);
}

QByteArray FwSettings::outputPictureDirData() const {
    return QByteArray();
}

QString FwSettings::outputDocumentDir() const {
    return appSpecialPathDir(QStringLiteral("Output/Document"),
                             outputRootDir() + QStringLiteral("/Document"));
}

void FwSettings::setOutputDocumentDir(const QString& dir) {
    setAppSpecialPathDir(QStringLiteral("Output/Document"), dir);
}

QByteArray FwSettings::outputDocumentDirData() const {
    return QByteArray();
}

QString FwSettings::outputFlashDir() const {
    return appSpecialPathDir(QStringLiteral("Output/Flash"),
                             outputRootDir() + QStringLiteral("/Flash"));
}

void FwSettings::setOutputFlashDir(const QString& dir) {
    setAppSpecialPathDir(QStringLiteral("Output/Flash"), dir);
}

QByteArray FwSettings::outputFlashDirData() const {
    return QByteArray();
}

QString FwSettings::outputTempDir() const {
    FwProductInfo* product = FwProductInfo::instance();
    const QString temp = FwResourceMgr::instance()->productTempDir();
    const QString def =
        childPath(childPath(temp, product->companyTitle()), product->productNativeName());
    return appSpecialPathDir(QStringLiteral("Output/Temp"), def);
}

void FwSettings::setOutputTempDir(const QString& dir) {
    setAppSpecialPathDir(QStringLiteral("Output/Temp"), dir);
}

QByteArray FwSettings::outputTempDirData() const {
    return QByteArray();
}

QString FwSettings::defaultSnapshotDir() const {
    return defaultOutputRootDir() + QStringLiteral("/Snapshot");
}

QString FwSettings::snapshotDir() const {
    return appSpecialPathDir(QStringLiteral("Snapshot/Path"), defaultSnapshotDir());
}

void FwSettings::setSnapshotDir(const QString& dir) {
    setAppSpecialPathDir(QStringLiteral("Snapshot/Path"), dir);
}

QByteArray FwSettings::snapshotDirData() const {
    return QByteArray();
}

// ---- plain keys ------------------------------------------------------------------------

QString FwSettings::snapshotFormat() const {
    return storedValue(QStringLiteral("Snapshot/Format"), QStringLiteral("JPEG")).toString();
}

void FwSettings::setSnapshotFormat(const QString& format) {
    storeValue(QStringLiteral("Snapshot/Format"), format);
}

QString FwSettings::currentSkin(const QString& defaultValue) const {
    const QVariant stored = storedValue(QStringLiteral("Skin"));
    if (!stored.isValid())
        return defaultValue;
    const QString skin = stored.toString().trimmed();
    return FwResourceMgr::instance()->isSkinInstalled(skin) ? skin : defaultValue;
}

void FwSettings::setCurrentSkin(const QString& skin) {
    storeValue(QStringLiteral("Skin"), skin);
}

QString FwSettings::currentLanguage(const QString& defaultValue) const {
    const QVariant stored = storedValue(QStringLiteral("Language"));
    if (!stored.isValid())
        return defaultValue;
    const QString language = stored.toString().trimmed();
    return FwResourceMgr::instance()->isLanguageInstalled(language) ? language : defaultValue;
}

void FwSettings::setCurrentLanguage(const QString& language) {
    storeValue(QStringLiteral("Language"), language);
}

void FwSettings::registerProfile(int& groupId, int& profileId, QString& videoCodec, int& width,
                                 int& height, int& frameRate, int& videoBitRate,
                                 int& displayRatioWidth, int& displayRatioHeight,
                                 QString& audioCodec, int& sampleRate, int& audioBitRate,
                                 int& channels) const {
    int* numbers[13] = {&groupId,
                        &profileId,
                        nullptr,
                        &width,
                        &height,
                        &frameRate,
                        &videoBitRate,
                        &displayRatioWidth,
                        &displayRatioHeight,
                        nullptr,
                        &sampleRate,
                        &audioBitRate,
                        &channels};
    QString* texts[13] = {};
    texts[2] = &videoCodec;
    texts[9] = &audioCodec;
    const QSettings& store = freshStoreAt(m_mainStore, mainStorePath());
    for (int i = 0; i < 13; ++i) {
        const QVariant value = store.value(QLatin1String(kProfileKeys[i].key));
        if (!value.isValid())
            continue;
        if (kProfileKeys[i].text)
            *texts[i] = value.toString();
        else
            *numbers[i] = value.toInt();
    }
}

void FwSettings::setRegisterProfile(int groupId, int profileId, const QString& videoCodec,
                                    int width, int height, int frameRate, int videoBitRate,
                                    int displayRatioWidth, int displayRatioHeight,
                                    const QString& audioCodec, int sampleRate, int audioBitRate,
                                    int channels) {
    const QVariant values[13] = {
        groupId,      profileId,         videoCodec,         width,      height,     frameRate,
        videoBitRate, displayRatioWidth, displayRatioHeight, audioCodec, sampleRate, audioBitRate,
        channels};
    QSettings& store = storeAt(m_mainStore, mainStorePath());
    for (int i = 0; i < 13; ++i)
        store.setValue(QLatin1String(kProfileKeys[i].key), values[i]);
    store.sync();
}

bool FwSettings::appAutoUpdateEnabled() const {
    return storedValue(QStringLiteral("Update/AutoEnabled"), true).toBool();
}

void FwSettings::setAppAutoUpdateEnabled(bool enabled) {
    storeValue(QStringLiteral("Update/AutoEnabled"), enabled);
}

quint32 FwSettings::appUpdateLastCheckTime() const {
    return storedValue(QStringLiteral("Update/LastCheck"), 0u).toUInt();
}

void FwSettings::setAppUpdateLastCheckTime(quint32 secondsSinceEpoch) {
    storeValue(QStringLiteral("Update/LastCheck"), secondsSinceEpoch);
}

bool FwSettings::isSelfVersionIncluded(bool affiliate) const {
    return storedValue(ruleKey("Update/SelfIncluded", affiliate), false).toBool();
}

void FwSettings::setSelfVersionIncluded(bool included, bool affiliate) {
    storeValue(ruleKey("Update/SelfIncluded", affiliate), included);
}

QString FwSettings::appForceMinVersion(bool affiliate) const {
    return storedText(ruleKey("Update/ForceMinVersion", affiliate));
}

void FwSettings::setAppForceMinVersion(const QString& version, bool affiliate) {
    storeValue(ruleKey("Update/ForceMinVersion", affiliate), version);
}

QString FwSettings::appExcludeVersion(bool affiliate) const {
    return storedText(ruleKey("Update/ExcludeVersion", affiliate));
}

void FwSettings::setExcludeVersion(const QString& versions, bool affiliate) {
    storeValue(ruleKey("Update/ExcludeVersion", affiliate), versions);
}

QString FwSettings::appDownloadUrl() const {
    return storedText(QStringLiteral("Update/DownloadUrl"));
}

void FwSettings::setAppDownloadUrl(const QString& url) {
    storeValue(QStringLiteral("Update/DownloadUrl"), url);
}

QString FwSettings::updateAppDownloadDir() const {
    return appSpecialPathDir(QStringLiteral("DownloadPath"), userDownloadDir());
}

void FwSettings::setUpdateAppDownloadDir(const QString& dir) {
    setAppSpecialPathDir(QStringLiteral("DownloadPath"), dir);
}

QString FwSettings::userDownloadDir() const {
    return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)) +
           QStringLiteral("/Downloads");
}

QVariant FwSettings::applicationParam(const QString& key, const QVariant& defaultValue) const {
    const QVariant stored = storedValue(key);
    return stored.isValid() ? stored : defaultValue;
}

void FwSettings::setApplicationParam(const QString& key, const QVariant& value) {
    storeValue(key, value);
}

// ---- product group ---------------------------------------------------------------------

QString FwSettings::savePathUserGuid() const {
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\%1")
        .arg(FwProductInfo::instance()->GUID());
}

QVariant FwSettings::readValueUnderGuid(const QString& key, const QVariant& defaultValue) const {
    return freshStoreAt(m_guidStore, guidStorePath()).value(key, defaultValue);
}

void FwSettings::setValueUnderGuid(const QString& key, const QVariant& value) {
    writeAt(m_guidStore, guidStorePath(), key, value);
}

QString FwSettings::affilateSpacialContents() const {
    return readValueUnderGuid(QStringLiteral("affiliateSpecial"), QString()).toString();
}

void FwSettings::setAffilateSpacialContents(const QString& contents) {
    setValueUnderGuid(QStringLiteral("affiliateSpecial"), contents);
}

// ---- application files -----------------------------------------------------------------

QString FwSettings::ffpresetDir() const {
    FwResourceMgr::instance();
    return FwResourceMgr::resourcesPath();
}

QString FwSettings::codecorePath() const {
    return FwResourceMgr::resourcesPath() + QStringLiteral("/Codecore.dll");
}

// ---- versions and update rules ---------------------------------------------------------

int FwSettings::versionCompareResult(QString a, QString b) {
    const QStringList left = a.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList right = b.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const int common = qMin(left.size(), right.size());
    for (int i = 0; i < common; ++i) {
        const qlonglong l = versionPart(left.at(i));
        const qlonglong r = versionPart(right.at(i));
        if (l != r)
            return l > r ? 1 : -1;
    }
    if (left.size() == right.size())
        return 0;
    return left.size() > right.size() ? 1 : -1;
}

bool FwSettings::isRealForceAppUpdate() const {
    const QString minimum = appForceMinVersion(false);
    if (minimum.isEmpty())
        return false;
    const QString running = FwProductInfo::instance()->productVersion();
    const QString excluded = appExcludeVersion(false);
    if (!excluded.isEmpty()) {
        for (const QString& version : excluded.split(QLatin1Char(';'), Qt::KeepEmptyParts)) {
            if (versionCompareResult(version, running) == 0)
                return false;
        }
    }
    const int order = versionCompareResult(minimum, running);
    if (order == 1)
        return true;
    return order == 0 && isSelfVersionIncluded(false);
}
