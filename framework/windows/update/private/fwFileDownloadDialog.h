#pragma once

#include "FwDialogBase.h"

class CustomProgressBar;
class FwPackageDownload;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QStackedWidget;
class QToolButton;

// Downloads the update package into the user's download folder, resuming across
// sessions, checks it against the digest published beside it and, once the user agrees,
// hands the verified package to the desktop. The transfer itself is FwPackageDownload.
class fwFileDownloadDialog : public FwDialogBase {
    Q_OBJECT
public:
    // manager: the one for the transfer (null: the framework's).
    explicit fwFileDownloadDialog(QWidget* parent = nullptr,
                                  QNetworkAccessManager* manager = nullptr);
    ~fwFileDownloadDialog() override;

    // false for an address that may not be downloaded (not http(s), or http while only
    // https is allowed); nothing is requested then.
    bool setDownloadUrl(const QString& url);
    bool isInstallerLaunched() const { return m_bInstallerLaunched; }
    static QString formatFileSize(double value);

    FwPackageDownload* download() const { return m_download; }

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onBtnCancelClicked();
    void onDownloadProgress(qint64 received, qint64 total);
    void onBtnSelectOutputPathClicked();
    void onBtnNextClicked();
    void onBtnOpenClicked();
    void onDownloadFinished(bool verified);

private:
    void buildForm();
    void initFolderPage();
    QString folder() const;
    void startDownload(bool fetchDigest);
    void showDownloaded();
    void launchDownloadedFile();
    void stop();

    QStackedWidget* m_stackedWidget = nullptr;
    QWidget* m_pgDownLoad = nullptr;
    QWidget* m_pgPathSelect = nullptr;
    QLabel* m_lblInfoShow = nullptr;
    CustomProgressBar* m_progressbarDownload = nullptr;
    QLabel* m_lblInfoShow2 = nullptr;
    QLineEdit* m_ledDownloadPath = nullptr;
    QToolButton* m_btnSelectOutputPath = nullptr;
    QToolButton* m_btnOpen = nullptr;
    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnOK = nullptr;

    FwPackageDownload* m_download = nullptr;
    bool m_bClosing = false;
    bool m_bInstallerLaunched = false;
};
