#!/bin/sh
# Fails unless each class a host uses exports its members from the shared library,
# and the test hooks stay hidden.
set -eu
lib=$1
symbols=$(nm -D --defined-only -C "$lib")
status=0
for name in 'FwResourceMgr::instance()' 'FwResourceMgr::productInfoContent() const' \
            'FwProductInfo::instance()' 'FwProductInfo::homePage() const' \
            'FwSettings::instance()' 'FwSettings::versionCompareResult(QString, QString)' \
            'DesCipher::decrypt(char const*, unsigned char*, int)' \
            'Framework::init(int, int, char**)' 'FwSingleInstance::instance()' \
            'FwFileUtils::isFolderPathWritable(QString const&)' \
            'FwApplicationUpdate::checkApplicationUpdate(QString&)' \
            'FwInstallInfo::latestVersion(QString const&)' \
            'Framework::customizeWidgetStyle(QWidget*)' \
            'FwWidgetBase::postCreateDerivedWidget(bool, bool, QMenuBar*)' \
            'FwWidgetBase::setWindowFlagsEx(int)' 'FwWidgetBase::staticMetaObject' \
            'FwDialogBase::postCreateDerivedDialog(bool, bool, QMenuBar*)' \
            'FwDialogBase::exec()' 'FwDialogBase::getPopupDialogCount()' \
            'FwDialogBase::adjuestDlgSizeAndShow(QWidget*)' 'FwDialogBase::staticMetaObject' \
            'FwDialogEx::setContentWindow(QWidget*, bool)' 'FwDialogEx::staticMetaObject' \
            'FwMessageBox::question(' 'FwMessageBox::staticMetaObject' \
            'FwInputDialog::textValue() const' 'FwWaitingBar::setMovieImage(QString const&)' \
            'FwWaitingWidget::closeDialog()' 'FwCommonMainWindowInt::popFeedbackDlg(bool)' \
            'FwMainWindowBase::postCreateDerivedMainWindow(bool, bool, QMenuBar*)' \
            'FwMainWindowBase::staticMetaObject' 'FwNativeMainWindow::saveWindowPos()' \
            'FwNativeMainWindow::staticMetaObject' \
            'FwColorDialog::staticMetaObject' 'FwColorDialog::customColor(int)' \
            'FwColorDialog::setCurrentColor(QColor const&)' \
            'FwFontDialog::staticMetaObject' 'FwFontDialog::setCurrentFont(QFont const&)' \
            'FwSplashScreen::staticMetaObject' 'FwSplashScreen::finish(QWidget*)'; do
    if ! printf '%s\n' "$symbols" | grep -qF "$name"; then
        echo "not exported: $name"
        status=1
    fi
done
for name in 'setResourcesPathOverride' 'setStoreRootOverride' 'setTestOutputBaseOverride' \
            'setZoomDPIForTest' 'setWebAddressOpener' 'setRequestTimeout' 'FwAffiliateInfo' \
            'FwWidgetFrame::' 'FwWinTitleBar' \
            'setScreenCountForTest' 'FwWinMenuBarEx' 'FwBackgroundWidget' 'FwChrome::' \
            'CustomProgressBar' 'FwMainWindowCore' 'FwDialogForm::' 'FwWaitingMovie::' \
            'openExternalAddress' 'FwPackageDownload' 'fwFileDownloadDialog' 'FwUpdateDialog' \
            'FwProgressDialog' 'FwStandardMainWindowDialogs' 'FwUpdateForms' \
            'setDesktopSizeForTest' 'resetTablesForTest' 'FwWellArray' 'FwColorMath::' \
            'FwFontRules::' \
            'FwSplashLayout::' 'FwAboutDlg'; do
    if printf '%s\n' "$symbols" | grep -qF "$name"; then
        echo "test hook exported: $name"
        status=1
    fi
done
exit $status
