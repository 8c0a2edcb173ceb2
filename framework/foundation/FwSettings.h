#pragma once

#include "FwExport.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

// The current user's settings of the product. Every read sees the store's file as it is
// now, other processes' writes included, and every write goes to the file at once.
//
// The main store is an INI file under the user's configuration folder named after
// the company's full name and the product's native name; the product group (keyed
// by the product GUID) is an INI file of its own under "CLSID".
class FW_API FwSettings : public QObject {
    Q_OBJECT
public:
    static FwSettings* instance();
    static void release();
    ~FwSettings() override;

    // Output folders; getters create the folder they return when it is missing.
    QString appSpecialPathDir(const QString& key, const QString& defaultDir) const;
    void setAppSpecialPathDir(const QString& key, const QString& dir);
    QByteArray appSpecialPathDirData(const QString& key, const QString& defaultDir) const;

    QString defaultOutputRootDir() const;
    QString outputRootDir() const;
    void setOutputRootDir(const QString& dir);
    QByteArray outputRootDirData() const;
    QString outputVideoDir() const;
    void setOutputVideoDir(const QString& dir);
    QByteArray outputVideoDirData() const;
    QString outputAudioDir() const;
    void setOutputAudioDir(const QString& dir);
    QByteArray outputAudioDirData() const;
    QString outputPictureDir() const;
    void setOutputPictureDir(const QString& dir);
    QByteArray outputPictureDirData() const;
    QString outputDocumentDir() const;
    void setOutputDocumentDir(const QString& dir);
    QByteArray outputDocumentDirData() const;
    QString outputFlashDir() const;
    void setOutputFlashDir(const QString& dir);
    QByteArray outputFlashDirData() const;
    QString outputTempDir() const;
    void setOutputTempDir(const QString& dir);
    QByteArray outputTempDirData() const;
    QString defaultSnapshotDir() const;
    QString snapshotDir() const;
    void setSnapshotDir(const QString& dir);
    QByteArray snapshotDirData() const;

    QString snapshotFormat() const;
    void setSnapshotFormat(const QString& format);

    // The stored choice when it is installed, else defaultValue (returned unchecked).
    QString currentSkin(const QString& defaultValue) const;
    void setCurrentSkin(const QString& skin);
    QString currentLanguage(const QString& defaultValue) const;
    void setCurrentLanguage(const QString& language);

    // Fills each variable whose key is stored; the others keep their values.
    void registerProfile(int& groupId, int& profileId, QString& videoCodec, int& width, int& height,
                         int& frameRate, int& videoBitRate, int& displayRatioWidth,
                         int& displayRatioHeight, QString& audioCodec, int& sampleRate,
                         int& audioBitRate, int& channels) const;
    void setRegisterProfile(int groupId, int profileId, const QString& videoCodec, int width,
                            int height, int frameRate, int videoBitRate, int displayRatioWidth,
                            int displayRatioHeight, const QString& audioCodec, int sampleRate,
                            int audioBitRate, int channels);

    // Update check state and rules; affiliate selects the reseller's copy of a rule.
    bool appAutoUpdateEnabled() const;
    void setAppAutoUpdateEnabled(bool enabled);
    quint32 appUpdateLastCheckTime() const;
    void setAppUpdateLastCheckTime(quint32 secondsSinceEpoch);
    bool isSelfVersionIncluded(bool affiliate) const;
    void setSelfVersionIncluded(bool included, bool affiliate);
    QString appForceMinVersion(bool affiliate) const;
    void setAppForceMinVersion(const QString& version, bool affiliate);
    QString appExcludeVersion(bool affiliate) const;
    void setExcludeVersion(const QString& versions, bool affiliate);
    QString appDownloadUrl() const;
    void setAppDownloadUrl(const QString& url);
    QString updateAppDownloadDir() const;
    void setUpdateAppDownloadDir(const QString& dir);
    QString userDownloadDir() const;

    // Free keys of the main store.
    QVariant applicationParam(const QString& key, const QVariant& defaultValue) const;
    void setApplicationParam(const QString& key, const QVariant& value);

    // The product group, keyed by the product GUID.
    QString savePathUserGuid() const;
    QVariant readValueUnderGuid(const QString& key, const QVariant& defaultValue) const;
    void setValueUnderGuid(const QString& key, const QVariant& value);
    QString affilateSpacialContents() const;
    void setAffilateSpacialContents(const QString& contents);

    QString ffpresetDir() const;
    QString codecorePath() const;

    // 1 when a is the greater dotted version, 0 when equal, -1 when b is greater.
    static int versionCompareResult(QString a, QString b);
    // Whether the stored update rules force an update of the running version.
    bool isRealForceAppUpdate() const;

    // The store of another organisation beside the main store, such as the one the colour
    // dialog keeps its custom colours in; an empty application gives the organisation's
    // own file.
    static std::unique_ptr<QSettings> openOrganisationStore(const QString& organisation,
                                                            const QString& application = {});

    // Test hook: the folder that holds the stores (empty: the user's configuration folder).
    FW_HIDDEN static void setStoreRootOverride(const QString& dir);
    // Where the main store and the product group live.
    FW_HIDDEN static QString mainStorePath();
    FW_HIDDEN static QString guidStorePath();

private:
    FwSettings();
    Q_DISABLE_COPY(FwSettings)

    // One store's settings object, kept while the store's file stays where it is.
    struct OpenStore {
        QString path;
        std::unique_ptr<QSettings> settings;
    };

    static QString storeRoot();
    // The store's object for the file at path; a store whose file moved (another root,
    // product or company) is opened again there.
    static QSettings& storeAt(OpenStore& store, const QString& path);
    // The same, brought up to date with the file for reading.
    static QSettings& freshStoreAt(OpenStore& store, const QString& path);
    static void writeAt(OpenStore& store, const QString& path, const QString& key,
                        const QVariant& value);
    QVariant storedValue(const QString& key, const QVariant& defaultValue = QVariant()) const;
    QString storedText(const QString& key) const;
    void storeValue(const QString& key, const QVariant& value);

    mutable OpenStore m_mainStore;
    mutable OpenStore m_guidStore;

    static FwSettings* m_pInstance;
};
