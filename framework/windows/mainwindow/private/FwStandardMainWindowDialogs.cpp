/*
 * Puts up the modal steps of an application update and the about dialog for a main window. An
 * update goes from the notice, through the user's choice there, to the download dialog if one is
 * needed. The about dialog goes to the runner the host has set, or else to the base class. That
 * runner is shared by the whole process, not kept per window.
 */
#include "FwStandardMainWindowDialogs.h"

#include "FwAboutDlg.h"
#include "FwApplicationUpdate.h"
#include "FwCommonMainWindowInt.h"
#include "FwMessageBox.h"
#include "FwProgressDialog.h"
#include "FwUpdateDialog.h"
#include "fwFileDownloadDialog.h"

#include <QCoreApplication>

namespace {

FwStandardMainWindowDialogs::AboutRunner& aboutRunner() {
    static FwStandardMainWindowDialogs::AboutRunner runner;
    return runner;
}

} // namespace

// The framework's own about dialog, for every set of main-window dialogs that brings
// none of its own; the host adjusts it through its interface.
void FwMainWindowDialogs::runAbout(QWidget* window, FwCommonMainWindowInt* callbacks) {
    FwAboutDlg::ClientHook afterFill;
    // Without callbacks the hook stays empty. Otherwise it holds the bare pointer, so callbacks
    // must live until the hook has last run.
    if (callbacks)
        afterFill = [callbacks](QWidget* client) { callbacks->controlAboutDlg(client); };
    FwAboutDlg::runOver(window, std::move(afterFill));
}

FwStandardMainWindowDialogs* FwStandardMainWindowDialogs::instance() {
    static FwStandardMainWindowDialogs dialogs;
    return &dialogs;
}

void FwStandardMainWindowDialogs::setAboutRunner(AboutRunner runner) {
    aboutRunner() = std::move(runner);
}

FwDialogBase* FwStandardMainWindowDialogs::createUpdateCheckProgress(QWidget* window,
                                                                     const QString& title,
                                                                     const QString& message) {
    auto* progress = new FwProgressDialog(window);
    progress->setWindowTitle(title);
    progress->setMessage(message);
    return progress;
}

// True means the user chose to install from the notice or the download launched the installer; a
// null update, a declined notice or a refused address gives false.
bool FwStandardMainWindowDialogs::runUpdateNotice(QWidget* window, FwApplicationUpdate* update) {
    if (!update)
        return false;
    {
        // The inner block destroys the notice before the download dialog is built.
        FwUpdateDialog notice(window);
        notice.setUpdateInfo(update);
        notice.exec();
        if (notice.isInstallNow())
            return true;
        if (!notice.needDownload())
            return false;
    }
    fwFileDownloadDialog download(window);
    // update is read again after the notice's event loop, so it must outlive that loop.
    if (!download.setDownloadUrl(update->downloadUrl())) {
        FwMessageBox::information(
            window, QCoreApplication::translate("fwFileDownloadDialog", "Check for update"),
            QCoreApplication::translate("fwFileDownloadDialog",
                                        "The update package cannot be downloaded safely from "
                                        "this address."),
            QDialogButtonBox::Ok);
        return false;
    }
    download.ensurePolished();
    download.exec();
    return download.isInstallerLaunched();
}

void FwStandardMainWindowDialogs::runAbout(QWidget* window, FwCommonMainWindowInt* callbacks) {
    // Calling an empty std::function throws, hence the test; setting an empty runner brings the
    // framework's dialog back.
    if (aboutRunner())
        aboutRunner()(window, callbacks);
    else
        FwMainWindowDialogs::runAbout(window, callbacks);
}
