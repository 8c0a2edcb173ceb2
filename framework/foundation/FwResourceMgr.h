#pragma once

#include "FwExport.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTranslator;

// The framework's resource manager: the application's folders, where the product's
// own files are read from (a folder or the resource file "product.data"), the
// description and reseller files, and the installed skins and languages.
//
// FwResourceMgr.cpp holds folders, paths and description files;
// FwResourceMgr_skin.cpp the skins and style sheets; FwResourceMgr_language.cpp the
// languages.
class FW_API FwResourceMgr : public QObject {
    Q_OBJECT
public:
    static const int stdDPI = 96;

    static FwResourceMgr* instance();
    static void release();
    ~FwResourceMgr() override;

    // Folders; paths join with "/" and end without "/".
    static QString resourcesPath();
    QString productDir() const;
    QString skinDir() const;
    QString languageDir() const;
    QString productDataDir() const; // created when missing
    QString productTempDir() const; // created when missing
    QString productResourceRoot() const;
    QString testOutputDir() const; // created only when its base folder exists

    // Fixed files and images.
    static QString applicationIconPath();
    static QString splashScreenImagePath(const QString& name);
    QString profileIconsPath() const;
    QString previewAudioPicturePath() const;
    QString profileFilePath() const;
    QString profileUserGroupFilePath() const;
    QString profileRecentUsedGroupFilePath() const;
    QString convertOutputLogPath() const;
    QString aboutImagePath() const;
    QString previewInitPictruePath() const;
    static QString applicationLargeIconPath();

    // Description and reseller files as whole texts; "" when absent.
    QString productInfoContent() const;
    QString productExtendInfoContent() const;
    QString affiliateInfoContent() const;
    QString affiliateInfoExtContent(bool& flag, QString& path) const;
    QString affiliateInfoSpecialContent() const;

    // Skins.
    QStringList installSkins() const;
    bool isSkinInstalled(const QString& name) const;
    QString preferedSkin() const;
    QString currentSkin() const;
    QString nativeSkinName(const QString& name) const;
    void filterUnallowedSkins();
    void setCurrentSkin(const QString& name);
    static double getZoomDPI();
    static QString platform();
    static QString versionString();

    // Languages.
    QStringList installLanguages() const;
    bool isLanguageInstalled(const QString& code) const;
    QString preferedLanguage() const;
    QString localLanguage() const;
    QString currentLanguage() const;
    void setCurrentLanguage(const QString& code);
    void filterUnallowedLanguages();
    QString nativeLanguageName(const QString& code) const;
    static QString translateLanguage(const char* name);
    static QString longLanguage(const char* code);

    // Test hook: the application folder that resourcesPath reports (empty: the real one).
    FW_HIDDEN static void setResourcesPathOverride(const QString& dir);
    // Test hook: the screen scale factor that getZoomDPI reports from now on.
    FW_HIDDEN static void setZoomDPIForTest(double scale);
    // Test hook: the base folder of testOutputDir (empty: the per-user default).
    FW_HIDDEN static void setTestOutputBaseOverride(const QString& dir);
    // The per-user base folder of the debug output; it exists only when someone made it.
    FW_HIDDEN static QString testOutputBaseDir();
    // The key text of the enciphered description files.
    FW_HIDDEN static const char* descriptionKey();

signals:
    void skinChanged(const QString& skin);
    void languageChanged(const QString& language);

protected:
    void makeUpCSS(const QString& folder, QString& css);
    static QString fitUserScreen(const QString& css, double scale);
    static QString systemVersion();

private:
    FwResourceMgr();
    Q_DISABLE_COPY(FwResourceMgr)

    // Enciphered form first, else the plain one, both in the product resource root.
    QString readDescription(const QString& infoName, const QString& xmlName) const;
    // Drops the installed names that the product does not allow, last first.
    static void removeUnallowed(QStringList& installed, const QStringList& allowed);
    // The current skin's "Framework/" + file, or empty when the skin has none.
    static QString skinImagePath(const QString& file);

    QString m_strCurrentLanguage;
    QStringList m_installedSkins;
    QStringList m_installedLanguages;
    QStringList m_skinResourceFiles;
    QStringList m_languageResourceFiles;
    QList<QTranslator*> m_translators;
    QString m_strProductResourceRoot;
    QString m_strProductDataFile; // "product.data" when registered, for unregistering

    static FwResourceMgr* m_pInstance;
    static QString m_strCurrentSkin;
    static QString m_strSkinRCRoot;
    static double m_dDPIScale;
    static bool m_bDPIScaleInited;
};
