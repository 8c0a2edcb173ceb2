/*
 * Runs a package download behind a two-page dialog: one page picks the folder, the other shows
 * progress. The host calls setDownloadUrl() first; a download with saved progress starts at once,
 * otherwise the folder page waits for Next. Both routes meet in startDownload(), and the transfer
 * object reports back through onDownloadProgress() and onDownloadFinished(). A verified package
 * leads to the install question, a failure to Retry or Cancel. m_bClosing, set by stop(), makes
 * late finish reports harmless, and m_bInstallerLaunched tells the host whether the package was
 * handed over.
 */
#include "fwFileDownloadDialog.h"

#include "CustomProgressBar.h"
#include "Framework.h"
#include "FwMessageBox.h"
#include "FwPackageDownload.h"
#include "FwSettings.h"
#include "FwUpdateForms.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>

fwFileDownloadDialog::fwFileDownloadDialog(QWidget* parent, QNetworkAccessManager* manager)
    : FwDialogBase(parent) {
    // Comes first, because the connections and initFolderPage() below use the widgets it creates.
    buildForm();
    m_download = new FwPackageDownload(manager ? manager : Framework::networkAccessManager(), this);
    connect(m_download, &FwPackageDownload::progress, this,
            &fwFileDownloadDialog::onDownloadProgress);
    // Queued: the questions run their own loops, which must not sit inside the
    // transfer's reply handlers.
    connect(m_download, &FwPackageDownload::finished, this,
            &fwFileDownloadDialog::onDownloadFinished, Qt::QueuedConnection);
    initFolderPage();
    connect(m_btnCancel, &QPushButton::clicked, this, &fwFileDownloadDialog::onBtnCancelClicked);
    connect(m_btnSelectOutputPath, &QToolButton::clicked, this,
            &fwFileDownloadDialog::onBtnSelectOutputPathClicked);
    connect(m_btnNext, &QPushButton::clicked, this, &fwFileDownloadDialog::onBtnNextClicked);
    connect(m_btnOpen, &QToolButton::clicked, this, &fwFileDownloadDialog::onBtnOpenClicked);
    connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);
    postCreateDerivedDialog(true, false, nullptr);
}

fwFileDownloadDialog::~fwFileDownloadDialog() = default;

// Creates the widgets with parents, so Qt deletes them along with the dialog. The member pointers
// only refer to them.
void fwFileDownloadDialog::buildForm() {
    setObjectName(QStringLiteral("fwFileDownloadDialog"));
    resize(401, 300);
    const FwDialogForm::Client client =
        FwDialogForm::addClient(this, "verticalLayout_2", "verticalLayout_4");
    QFrame* content = FwUpdateForms::addContent(client);
    m_stackedWidget = new QStackedWidget(content);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    content->layout()->addWidget(m_stackedWidget);

    m_pgDownLoad = new QWidget(m_stackedWidget);
    m_pgDownLoad->setObjectName(QStringLiteral("pgDownLoad"));
    auto* downloadLayout = new QVBoxLayout(m_pgDownLoad);
    downloadLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    m_lblInfoShow = new QLabel(m_pgDownLoad);
    m_lblInfoShow->setObjectName(QStringLiteral("lblInfoShow"));
    m_lblInfoShow->setWordWrap(true);
    downloadLayout->addWidget(m_lblInfoShow);
    m_progressbarDownload = new CustomProgressBar(m_pgDownLoad);
    m_progressbarDownload->setObjectName(QStringLiteral("progressbarDownload"));
    m_progressbarDownload->setRange(0, 100);
    m_progressbarDownload->setValue(0);
    m_progressbarDownload->setAlignment(Qt::AlignCenter);
    downloadLayout->addWidget(m_progressbarDownload);
    downloadLayout->addStretch();
    // A QStackedWidget shows the first page added to it, so initFolderPage() has to switch to the
    // folder page explicitly.
    m_stackedWidget->addWidget(m_pgDownLoad);

    m_pgPathSelect = new QWidget(m_stackedWidget);
    m_pgPathSelect->setObjectName(QStringLiteral("pgPathSelect"));
    auto* pathLayout = new QVBoxLayout(m_pgPathSelect);
    pathLayout->setObjectName(QStringLiteral("verticalLayout_5"));
    m_lblInfoShow2 = new QLabel(m_pgPathSelect);
    m_lblInfoShow2->setObjectName(QStringLiteral("lblInfoShow_2"));
    pathLayout->addWidget(m_lblInfoShow2);
    auto* frame = new QFrame(m_pgPathSelect);
    frame->setObjectName(QStringLiteral("frame"));
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto* outputPath = new QFrame(frame);
    outputPath->setObjectName(QStringLiteral("frmOutputPath"));
    auto* outputLayout = new QHBoxLayout(outputPath);
    outputLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_ledDownloadPath = new QLineEdit(outputPath);
    m_ledDownloadPath->setObjectName(QStringLiteral("ledDownloadPath"));
    // Read-only, so the path changes only through the select button's handler after
    // initFolderPage() has filled it. folder() relies on this field as the dialog's only copy of
    // the path.
    m_ledDownloadPath->setReadOnly(true);
    outputLayout->addWidget(m_ledDownloadPath);
    m_btnSelectOutputPath = new QToolButton(outputPath);
    m_btnSelectOutputPath->setObjectName(QStringLiteral("btnSelectOutputPath"));
    outputLayout->addWidget(m_btnSelectOutputPath);
    frameLayout->addWidget(outputPath);
    m_btnOpen = new QToolButton(frame);
    m_btnOpen->setObjectName(QStringLiteral("btnOpen"));
    frameLayout->addWidget(m_btnOpen);
    pathLayout->addWidget(frame);
    pathLayout->addStretch();
    m_stackedWidget->addWidget(m_pgPathSelect);

    const QList<QPushButton*> buttons =
        FwUpdateForms::addButtonRow(client, {"btnNext", "btnCancel", "btnOK"});
    // The positions follow the name list passed to addButtonRow(). Reordering the names without
    // these indexes would connect the wrong buttons.
    m_btnNext = buttons.at(0);
    m_btnCancel = buttons.at(1);
    m_btnOK = buttons.at(2);

    // Set once: this dialog does not follow a language change while it runs.
    setWindowTitle(tr("Check for New Version"));
    // Initial text only; the first progress report replaces it with real sizes.
    m_lblInfoShow->setText(
        tr("DownLoading updated files, please wait...(downloaded 0B, total 0MB)"));
    m_lblInfoShow2->setText(tr("Save update package:"));
    m_btnSelectOutputPath->setText(tr("..."));
    m_btnOpen->setText(tr("Open"));
    m_btnNext->setText(tr("Next"));
    m_btnCancel->setText(tr("Cancel"));
    m_btnOK->setText(tr("OK"));
}

void fwFileDownloadDialog::initFolderPage() {
    m_ledDownloadPath->setText(
        QDir::toNativeSeparators(FwSettings::instance()->updateAppDownloadDir()));
    // OK accepts the dialog, so it stays hidden until showDownloaded() brings it back after a
    // verified download.
    m_btnOK->hide();
    m_stackedWidget->setCurrentWidget(m_pgPathSelect);
}

// Undoes the native separators used for display, so callers get Qt's forward-slash form. A path
// that already has forward slashes passes through unchanged.
QString fwFileDownloadDialog::folder() const {
    return QDir::fromNativeSeparators(m_ledDownloadPath->text());
}

QString fwFileDownloadDialog::formatFileSize(double value) {
    return FwPackageDownload::formatFileSize(value);
}

bool fwFileDownloadDialog::setDownloadUrl(const QString& url) {
    const bool allowHttp = FwPackageDownload::httpAllowedBySettings();
    if (!m_download->setAddress(url, allowHttp)) {
        // With a rejected address the dialog stays open on the current page, but Next cannot start
        // anything. A later call with an accepted address enables it again.
        m_btnNext->setEnabled(false);
        return false;
    }
    m_btnNext->setEnabled(true);
    // The folder must be set before loadResumeState(), which looks for earlier progress of this
    // address.
    m_download->setFolder(folder());
    // A positive result means there is something to continue, so the folder page is skipped.
    // Otherwise the user still gets to choose a folder and press Next.
    if (m_download->loadResumeState() > 0) {
        m_btnNext->hide();
        startDownload(true);
    }
    return true;
}

void fwFileDownloadDialog::onBtnNextClicked() {
    if (!m_download->address().isValid())
        return;
    m_btnNext->hide();
    // The folder may have changed since the address was set.
    m_download->setFolder(folder());
    // The result is ignored here because the download starts whether or not there is earlier
    // progress.
    m_download->loadResumeState();
    startDownload(true);
}

// fetchDigest is true for a start from setDownloadUrl() or Next and false for Retry, which also
// keeps the address and folder already set. Next is hidden by the callers, not here.
void fwFileDownloadDialog::startDownload(bool fetchDigest) {
    m_stackedWidget->setCurrentWidget(m_pgDownLoad);
    m_btnOK->hide();
    m_btnCancel->show();
    m_download->start(fetchDigest);
}

void fwFileDownloadDialog::onDownloadProgress(qint64 received, qint64 total) {
    if (total > 0) {
        m_progressbarDownload->setRange(0, 100);
        // Multiplying before dividing keeps the integer percentage: 50 of 200 bytes gives 5000 /
        // 200 = 25, while 50 / 200 first would give 0. Fractions are cut off, so 2 of 3 gives 66.
        m_progressbarDownload->setValue(int(received * 100 / total));
    } else {
        // No length from the server: a busy bar, and the total reads 0 B.
        m_progressbarDownload->setRange(0, 0);
    }
    m_lblInfoShow->setText(
        tr("DownLoading updated files, please wait...(downloaded %1, total %2)")
            .arg(formatFileSize(double(received)), formatFileSize(double(qMax<qint64>(total, 0)))));
}

void fwFileDownloadDialog::onDownloadFinished(bool verified) {
    // The queued report can arrive after stop() has run; no question may then appear for a dialog
    // that is going away.
    if (m_bClosing)
        return;
    if (verified) {
        showDownloaded();
        return;
    }
    // installFailed() singles out a package that arrived but could not be stored. Every other
    // failure gets the connection text.
    const QString text =
        m_download->installFailed()
            ? tr("The update package was downloaded but could not be saved in the download "
                 "folder. Please check that the folder is writable. Click Retry to try again, "
                 "cancel to stop downloading.")
            : tr("Failed to download files, please check if the internet connection is correct. "
                 "Click Retry to download again, cancel to stop downloading.");
    const FwMessageBox::StandardButton answer = FwMessageBox::information(
        this, tr("Check for update"), text, QDialogButtonBox::Retry | QDialogButtonBox::Cancel,
        QDialogButtonBox::Retry, QDialogButtonBox::Cancel);
    // The message box ran its own event loop, so the dialog may have been closed meanwhile.
    // Without this second check, Retry could restart a cancelled transfer.
    if (m_bClosing)
        return;
    if (answer == QDialogButtonBox::Retry)
        startDownload(false);
    else
        onBtnCancelClicked();
}

void fwFileDownloadDialog::showDownloaded() {
    // A maximum of 0 means the bar was left busy because no length was known. It needs a real
    // range again before 100 can show as complete.
    if (m_progressbarDownload->maximum() == 0)
        m_progressbarDownload->setRange(0, 100);
    m_progressbarDownload->setValue(100);
    m_btnCancel->hide();
    m_btnOK->show();
    // Any answer but Ok leaves the dialog open with its OK button, which accepts without launching
    // the package.
    if (FwMessageBox::information(
            this, tr("Information"),
            tr("Download completed. However,the program is running. Please click OK to "
               "terminate the program and install the new version. Click Cancel to install it "
               "later."),
            QDialogButtonBox::Ok | QDialogButtonBox::Cancel, QDialogButtonBox::Ok,
            QDialogButtonBox::Cancel) == QDialogButtonBox::Ok)
        launchDownloadedFile();
}

void fwFileDownloadDialog::launchDownloadedFile() {
    // Only a hand-over that happened ends the program; otherwise the dialog stays with OK.
    if (!m_download->openVerifiedPackage())
        return;
    // Set before accept(), so code that reacts to the dialog's end already sees it. The accepted
    // result alone is not enough, since the OK button gives the same one.
    m_bInstallerLaunched = true;
    accept();
}

void fwFileDownloadDialog::stop() {
    // Nothing sets this back to false, so a stopped dialog ignores finish reports for the rest of
    // its life.
    m_bClosing = true;
    m_download->cancel();
}

void fwFileDownloadDialog::onBtnCancelClicked() {
    stop();
    reject();
}

void fwFileDownloadDialog::closeEvent(QCloseEvent* event) {
    stop();
    FwDialogBase::closeEvent(event);
}

void fwFileDownloadDialog::onBtnSelectOutputPathClicked() {
    const QString chosen = QFileDialog::getExistingDirectory(
                               window(), QStringLiteral("Select Folder"), folder(),
                               QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks)
                               .trimmed();
    // Cancelling the folder chooser returns an empty string; the field and the saved setting then
    // keep their old values.
    if (chosen.isEmpty())
        return;
    QDir().mkpath(chosen);
    m_ledDownloadPath->setText(chosen);
    // Saved for the next dialog, whose initFolderPage() reads it. The transfer object learns of
    // the new folder only when Next is clicked.
    FwSettings::instance()->setUpdateAppDownloadDir(chosen);
}

void fwFileDownloadDialog::onBtnOpenClicked() {
    const QString path = folder();
    if (path.isEmpty())
        return;
    // The folder may not exist before the first download, so it is created for the file manager to
    // have something to open.
    QDir().mkpath(path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
