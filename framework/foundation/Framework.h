#pragma once

#include "FwExport.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class FwApplicationUpdate;
class FwMainWindow;
class QWidget;
class QNetworkAccessManager;
class QStyle;

// The framework's static entry: start-up, command-line options, services and shut-down.
class FW_API Framework {
public:
    Framework() = default;

    static void init(int mode, int argc, char* argv[]);
    static void parseOpts(QStringList& options);
    static void uninit();
    static void startService();
    static bool forceUpdatedCheck(bool (*callback)());
    static bool setCustomBrandBeforeInit(const QString& brand);
    static bool isAppUsedToPopUrl();
    static int mode();
    static void initPackageInfo(const QString& url, const QString& second);
    static void disableUIEffect();
    static QNetworkAccessManager* networkAccessManager();
    static FwApplicationUpdate* applicationUpdate();
    static FwMainWindow* fwMainWindow();
    static void setFwMainWindow(FwMainWindow* window);
    static bool isAboutIcnShow();
    static void setAboutIcnShow(bool shown);
    static QStyle* platformStyle();
    // Widget styles: no focus rectangle in item views; no etched disabled text (only
    // where Windows 8 was detected, so never on Linux).
    static bool customizeWidgetStyle(QWidget* widget);
    static void customStyleNoEtchWin8(QWidget* widget);

private:
    static int m_nMode;
    static QPointer<QStyle> m_pPlatformStyle; // the application deletes it on a style change
    static QNetworkAccessManager* m_pNAM;
    static FwApplicationUpdate* m_pUpdater;
    static FwMainWindow* m_pMainWnd;
    static bool m_bShown;
    static bool m_bUsedToPopUrl;
    static bool m_bWin8;
    static QString m_strCustomBrand;
    static bool m_bInited;
};
