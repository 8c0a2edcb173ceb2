/*
 * Shows the release notes and asks whether to update now or later, while a package already on disk
 * is checked in the background. setUpdateInfo starts that check; its result arrives in
 * onPackageChecked, or onCheckTimedOut gives up on it. "Update Now" goes to offerPackage at once
 * when no check is running, and otherwise waits for one of those two. After the dialog closes,
 * isInstallNow and needDownload tell the caller what to do next.
 */
#include "FwUpdateDialog.h"

#include "Framework.h"
#include "FwApplicationUpdate.h"
#include "FwMessageBox.h"
#include "FwPackageDownload.h"
#include "FwSettings.h"
#include "FwUpdateForms.h"
#include "FwWebRequest.h"

#include <QBoxLayout>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

namespace {

// Release notes come from the update server: shown as rich text only, with nothing
// loaded from anywhere (no images, no style sheets, local or remote) and links opened
// only when clicked, through the gate for outside addresses.
class FwReleaseNotesView : public QTextBrowser {
public:
    explicit FwReleaseNotesView(QWidget* parent) : QTextBrowser(parent) {
        // With link opening off, QTextBrowser still emits anchorClicked but does not navigate
        // itself, so a click reaches onWebViewLinkClicked and nothing else.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setContextMenuPolicy(Qt::NoContextMenu);
    }
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

} // namespace

FwUpdateDialog::FwUpdateDialog(QWidget* parent, QNetworkAccessManager* manager)
    : FwDialogBase(parent), m_manager(manager ? manager : Framework::networkAccessManager()) {
    setObjectName(QStringLiteral("FwUpdateDialog"));
    resize(418, 250);
    const FwDialogForm::Client client =
        FwDialogForm::addClient(this, "verticalLayout_2", "verticalLayout_4");
    QFrame* content = FwUpdateForms::addContent(client);
    m_label = new QLabel(content);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setWordWrap(true);
    content->layout()->addWidget(m_label);
    m_busy = new QProgressBar(content);
    m_busy->setObjectName(QStringLiteral("progressChecking"));
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->hide();
    content->layout()->addWidget(m_busy);
    auto* border = new QFrame(content);
    border->setObjectName(QStringLiteral("frmWebViewBorder"));
    auto* borderLayout = new QVBoxLayout(border);
    borderLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    m_webView = new FwReleaseNotesView(border);
    m_webView->setObjectName(QStringLiteral("webView"));
    m_webView->setMinimumSize(400, 190);
    borderLayout->addWidget(m_webView);
    content->layout()->addWidget(border);
    // The buttons come back in the order of the names, which the fixed indexes below rely on.
    const QList<QPushButton*> buttons =
        FwUpdateForms::addButtonRow(client, {"btnUpdateNow", "btnRemindMeLater"});
    m_btnUpdateNow = buttons.at(0);
    m_btnRemindMeLater = buttons.at(1);

    Framework::customStyleNoEtchWin8(client.frame);
    connect(m_webView, &QTextBrowser::anchorClicked, this, &FwUpdateDialog::onWebViewLinkClicked);
    connect(m_btnUpdateNow, &QPushButton::clicked, this, &FwUpdateDialog::onBtnUpdateNowClicked);
    connect(m_btnRemindMeLater, &QPushButton::clicked, this,
            &FwUpdateDialog::onBtnRemindMeLaterClicked);
    // A forced update leaves no choice to postpone; showBusy repeats this condition when it
    // enables the buttons again.
    m_btnRemindMeLater->setEnabled(!FwSettings::instance()->isRealForceAppUpdate());
    m_checkLimit = new QTimer(this);
    m_checkLimit->setSingleShot(true);
    connect(m_checkLimit, &QTimer::timeout, this, &FwUpdateDialog::onCheckTimedOut);
    retranslateUi();
    postCreateDerivedDialog(true, false, nullptr);
}

FwUpdateDialog::~FwUpdateDialog() = default;

void FwUpdateDialog::retranslateUi() {
    setWindowTitle(tr("Update"));
    // The label depends on m_bAnswerWaits, so a language change during the wait keeps the waiting
    // text.
    if (m_bAnswerWaits)
        m_label->setText(tr("Checking the update package already downloaded, please wait..."));
    else
        m_label->setText(FwSettings::instance()->isRealForceAppUpdate()
                             ? tr("You have to update this program for the regular usage.")
                             : tr("A new version is available.Would you like to update now?"));
    m_btnUpdateNow->setText(tr("Update Now"));
    m_btnRemindMeLater->setText(tr("Remind Me Later"));
}

void FwUpdateDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    FwDialogBase::changeEvent(event);
}

bool FwUpdateDialog::setUpdateInfo(FwApplicationUpdate* update) {
    if (!update)
        return false;
    // The address must be stored first, because checkDownloadedPackage reads it from the member.
    m_strDownloadUrl = update->downloadUrl();
    checkDownloadedPackage();
    m_webView->setHtml(update->historyHtml());
    return true;
}

void FwUpdateDialog::checkDownloadedPackage() {
    const bool allowHttp = FwPackageDownload::httpAllowedBySettings();
    // Deleting the previous object also removes its connections, so a late result for an earlier
    // address cannot reach onPackageChecked. On the first call the pointer is null and delete does
    // nothing.
    delete m_package;
    m_package = new FwPackageDownload(m_manager, this);
    m_bPackagePresent = false;
    m_strPackagePath.clear();
    m_bChecking = false;
    // An address that may not be downloaded has no digest to check a file against.
    if (!m_package->setAddress(m_strDownloadUrl, allowHttp))
        return;
    m_package->setFolder(
        QDir::fromNativeSeparators(FwSettings::instance()->updateAppDownloadDir()));
    // With no file there is nothing to check: m_bChecking stays false and the path stays empty, so
    // "Update Now" closes the dialog without a question and needDownload returns true.
    if (!QFileInfo(m_package->packagePath()).isFile())
        return;
    // The flag and the connection are in place before the check starts, so even a result reported
    // during the call would be handled correctly.
    m_bChecking = true;
    connect(m_package, &FwPackageDownload::existingPackageChecked, this,
            &FwUpdateDialog::onPackageChecked);
    m_package->checkExistingPackage();
}

// The package path is filled in only here and only after a match, so a non-empty path always means
// a verified package.
void FwUpdateDialog::onPackageChecked(bool verified) {
    m_bChecking = false;
    m_checkLimit->stop();
    if (verified) {
        m_bPackagePresent = true;
        m_strPackagePath = QDir::toNativeSeparators(m_package->packagePath());
    }
    // If the user has not clicked yet, the result is just kept for a later click.
    if (m_bAnswerWaits) {
        showBusy(false);
        offerPackage();
    }
}

void FwUpdateDialog::onCheckTimedOut() {
    // A package that cannot be checked in time counts as absent: the download is offered,
    // and that checks what it fetches.
    if (!m_bChecking)
        return;
    // Cancelling comes first because a cancelled object reports nothing more; otherwise a late
    // result could follow the timeout.
    m_package->cancel();
    m_bChecking = false;
    m_bPackagePresent = false;
    m_strPackagePath.clear();
    showBusy(false);
    offerPackage();
}

void FwUpdateDialog::showBusy(bool busy) {
    // Set before retranslateUi runs below, which picks the label text by this flag.
    m_bAnswerWaits = busy;
    m_busy->setVisible(busy);
    m_btnUpdateNow->setEnabled(!busy);
    m_btnRemindMeLater->setEnabled(!busy && !FwSettings::instance()->isRealForceAppUpdate());
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    retranslateUi();
}

bool FwUpdateDialog::needDownload() const {
    // Choosing the update without a verified package means a download; a forced update asks for
    // one regardless of the choice.
    if (m_bUpdateChosen && m_strPackagePath.isEmpty())
        return true;
    return FwSettings::instance()->isRealForceAppUpdate();
}

void FwUpdateDialog::onBtnUpdateNowClicked() {
    m_bUpdateChosen = true;
    if (m_bChecking) {
        // The answer depends on the package's digest: wait for it, a short while at most.
        showBusy(true);
        // With the default of 10000 ms, a result after 3 seconds stops the timer and continues at
        // once, while no result within 10 seconds leads to onCheckTimedOut.
        m_checkLimit->start(m_checkTimeLimitMs);
        return;
    }
    offerPackage();
}

void FwUpdateDialog::offerPackage() {
    // The question appears only for a verified package. Cancel leaves m_bInstallNow false, yet the
    // dialog is still accepted below, so callers must look at isInstallNow and not only at the
    // dialog result.
    if (m_bPackagePresent &&
        FwMessageBox::information(
            this, tr("Information"),
            tr("Download completed. However,the program is running. Please click OK to "
               "terminate the program and install the new version. Click Cancel to install it "
               "later."),
            QDialogButtonBox::Ok | QDialogButtonBox::Cancel, QDialogButtonBox::Ok,
            QDialogButtonBox::Cancel) == QDialogButtonBox::Ok) {
        // The program ends only when the package really went to the desktop.
        m_bInstallNow = m_package->openVerifiedPackage();
    }
    accept();
}

void FwUpdateDialog::onBtnRemindMeLaterClicked() {
    reject();
}

void FwUpdateDialog::onWebViewLinkClicked(const QUrl& url) {
    fw::openWebAddress(url.toString());
}
