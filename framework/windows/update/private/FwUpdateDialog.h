#pragma once

#include "FwDialogBase.h"

#include <QUrl>

class FwApplicationUpdate;
class FwPackageDownload;
class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QTimer;

// The new-version notice: the release notes and the choice between updating now and
// later. A package already in the download folder is offered for installation only once
// its digest matched; otherwise it counts as absent and is downloaded again.
class FwUpdateDialog : public FwDialogBase {
    Q_OBJECT
public:
    // manager: the one for the digest of a package on disk (null: the framework's).
    explicit FwUpdateDialog(QWidget* parent = nullptr, QNetworkAccessManager* manager = nullptr);
    ~FwUpdateDialog() override;

    bool setUpdateInfo(FwApplicationUpdate* update);
    void checkDownloadedPackage();
    bool isInstallNow() const { return m_bInstallNow; }
    bool needDownload() const;
    // Still checking the digest of a package found on disk.
    bool isCheckingPackage() const { return m_bChecking; }
    // How long "Update Now" waits for that check before it offers the download instead.
    static constexpr int kDefaultCheckTimeLimitMs = 10000;
    void setCheckTimeLimit(int ms) { m_checkTimeLimitMs = ms; }
    QString packagePath() const { return m_strPackagePath; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void onBtnUpdateNowClicked();
    void onBtnRemindMeLaterClicked();
    void onWebViewLinkClicked(const QUrl& url);

private:
    void retranslateUi();
    void onPackageChecked(bool verified);
    void onCheckTimedOut();
    void showBusy(bool busy);
    void offerPackage();

    QLabel* m_label = nullptr;
    QTextBrowser* m_webView = nullptr;
    QPushButton* m_btnUpdateNow = nullptr;
    QPushButton* m_btnRemindMeLater = nullptr;
    QProgressBar* m_busy = nullptr; // shown while "Update Now" waits for the check
    QTimer* m_checkLimit = nullptr;
    int m_checkTimeLimitMs = kDefaultCheckTimeLimitMs;
    QNetworkAccessManager* m_manager;
    FwPackageDownload* m_package = nullptr;
    QString m_strDownloadUrl;
    bool m_bUpdateChosen = false;
    bool m_bPackagePresent = false;
    QString m_strPackagePath;
    bool m_bInstallNow = false;
    bool m_bChecking = false;
    bool m_bAnswerWaits = false; // "Update Now" came while the check was running
};
