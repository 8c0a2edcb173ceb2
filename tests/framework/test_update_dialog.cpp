// The new-version notice, the check's progress dialog and the main windows' update flow
// over the framework's standard dialogs: what the notice offers, when a package on disk
// counts, when the window closes, and the hand-over, which only ever gets the verified
// package.
#include "Framework.h"
#include "FwApplicationUpdate.h"
#include "FwChromeFixtures.h"
#include "FwMainWindowBase.h"
#include "FwMainWindowCore.h"
#include "FwPackageDownload.h"
#include "FwProgressDialog.h"
#include "FwSettings.h"
#include "FwStandardMainWindowDialogs.h"
#include "FwTestKit.h"
#include "FwTestTools.h"
#include "FwUpdateDialog.h"
#include "FwWebRequest.h"
#include "FwWindowKit.h"
#include "HttpTestServer.h"
#include "fwFileDownloadDialog.h"
#include "helpers/ModalScript.h"
#include "helpers/PackageServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>

namespace {

using mp::test::FwLayout;
using mp::test::HttpAnswer;
using mp::test::HttpRequest;
using mp::test::HttpTestServer;
using mp::test::md5Hex;
using mp::test::PackageServer;
using mp::test::readFile;
using mp::test::waitFor;
using mp::test::writeFile;

// Compared with the text of the message box character by character, so spacing and punctuation
// have to stay as the program writes them.
const char kCompleted[] =
    "Download completed. However,the program is running. Please click OK to terminate the "
    "program and install the new version. Click Cancel to install it later.";

// A host's frameless main window, built after the framework started.
class HostWindow : public FwMainWindowBase {
public:
    // The client frame exists before the base class finishes the window, and the menu bar is
    // handed over before the standard menus are added to it. The window is the parent of the bar
    // and deletes it.
    HostWindow() {
        mp::test::addClientFrame(this, QStringLiteral("fwMainWindowClient"));
        auto* bar = new QMenuBar(this);
        postCreateDerivedMainWindow(true, true, bar);
        appendStandardMenus(bar);
    }
};

// Two servers take part: one answers the update check, the other delivers the package and its
// digest. What would be opened on the desktop is recorded instead, files in recorder and web
// addresses in browsed, while script answers the modal dialogs in a given order.
class UpdateFlow : public ::testing::Test {
protected:
    // The order matters: the update server listens first because its port goes into the product
    // file, and both product files are written before Framework::init so that the start finds
    // them.
    void SetUp() override {
        ASSERT_TRUE(updates.listen());
        layout.mkdir(QStringLiteral("language/en"));
        layout.write(
            QStringLiteral("product/product.xml"),
            QStringLiteral("<Product_Info><Company><FullName>Test Company</FullName></Company>"
                           "<Product><Name>Video Studio</Name><ProductID>vs1</ProductID>"
                           "<Version>2.0</Version><GUID>{1234-ABCD}</GUID><UpdateUrl>%1</UpdateUrl>"
                           "<Language lang=\"en\"><Name>Video Studio</Name></Language></Product>"
                           "</Product_Info>")
                .arg(updates.url(QStringLiteral("/update")).toString())
                .toUtf8());
        layout.write(QStringLiteral("product/product_extend.xml"),
                     "<Extend><Param name=\"isSupportAutoUpdate\" value=\"1\"/></Extend>");
        // Static, so that name and argument list outlive this call, and with it anything that
        // keeps a pointer to them.
        static char name[] = "videostudio";
        static char* argv[] = {name, nullptr};
        Framework::init(0, 1, argv);
        ASSERT_NE(Framework::applicationUpdate(), nullptr);
        QDir().mkpath(folder());
        // Leads downloads into the test's own folder, where package() expects them.
        FwSettings::instance()->setUpdateAppDownloadDir(folder());
        // The package server is reached over plain HTTP, which is refused by default. A later test
        // switches this off again to cover the default.
        allowHttp(true);
        // The callback captures the fixture, so TearDown has to remove it before the fixture goes
        // away. Returning true reports the address as opened.
        fw::setWebAddressOpener([this](const QUrl& url) {
            browsed << url.toString();
            return true;
        });
    }
    // Dialogs left over from a failed test are closed first, while the framework they belong to is
    // still running.
    void TearDown() override {
        mp::test::TimeLimit::closeStrayModals();
        fw::setWebAddressOpener(nullptr);
        Framework::uninit();
    }

    static void allowHttp(bool on) {
        FwSettings::instance()->setApplicationParam(QLatin1String(FwPackageDownload::kAllowHttpKey),
                                                    on);
    }
    QString folder() const { return layout.root() + QStringLiteral("/downloads"); }
    // The same path serves for files planted before a test and for the finished download.
    QString package() const { return folder() + QStringLiteral("/setup.exe"); }

    // The update server offers the package with these release notes; the check's result
    // has arrived when this returns true.
    bool offer(const QString& notes = QStringLiteral("<p>Fixed <b>things</b></p>"),
               const QString& address = QString()) {
        offerAnswer(notes, address);
        // Created before the request is sent so that the result cannot be missed.
        QSignalSpy result(Framework::applicationUpdate(),
                          &FwApplicationUpdate::appUpdateCheckResult);
        QString reason;
        // Evaluated from left to right: a check that did not start is not waited for, and the
        // result is read only once it has arrived.
        return Framework::applicationUpdate()->sendCheckUpdateRequest(reason) &&
               result.wait(10000) && result.at(0).at(0).toBool();
    }
    void offerAnswer(const QString& notes = QStringLiteral("<p>Fixed</p>"),
                     const QString& address = QString()) {
        // The address is escaped because it stands in an attribute, while the notes go into CDATA
        // and keep their markup. Passing both to one arg() call fills the places in a single pass,
        // so a percent sequence inside the address is not taken for a place to fill.
        updates.setDefaultAnswer(HttpAnswer::withBody(
            QStringLiteral("<update available=\"1\"><version head=\"2.1\"/>"
                           "<download url=\"%1\"/><history><![CDATA[%2]]></history></update>")
                .arg((address.isEmpty() ? srv.address() : address).toHtmlEscaped(), notes)
                .toUtf8()));
    }
    // Requests for the digest end in .md5 and are left out, so the count tells whether the package
    // itself was fetched.
    int packageRequests() const {
        int n = 0;
        for (const HttpRequest& r : srv.server.requests())
            n += r.path().endsWith(".md5") ? 0 : 1;
        return n;
    }
    // What reached the desktop was only ever the package in the download folder with
    // the server's bytes.
    void expectOnlyVerifiedHandOvers() {
        // Passes when nothing was handed over. Tests that expect a hand-over check the number of
        // addresses as well.
        for (const QUrl& url : recorder.urls()) {
            // Both sides are made absolute, so the comparison does not depend on how the path was
            // written.
            EXPECT_EQ(QFileInfo(url.toLocalFile()).absoluteFilePath(),
                      QFileInfo(package()).absoluteFilePath());
            EXPECT_EQ(md5Hex(readFile(url.toLocalFile())), md5Hex(srv.package));
        }
    }

    FwLayout layout;
    mp::test::TimeLimit limit{60000};
    HttpTestServer updates;
    PackageServer srv;
    mp::test::UrlRecorder recorder{{QStringLiteral("file")}};
    mp::test::ModalAnswerer answerer{30000};
    // Works through answerer and must therefore be declared after it, since members are built in
    // the order of their declaration.
    mp::test::ModalScript script{answerer};
    QStringList browsed;
};

TEST_F(UpdateFlow, TheNoticeShowsTheNotesAsInertTextAndOpensOnlyClickedWebLinks) {
    // A separate server for the picture and the style sheet: any request it receives means the
    // notes made the view load something.
    HttpTestServer images;
    ASSERT_TRUE(images.listen());
    const QString notes =
        QStringLiteral("<p>Fixed <b>things</b></p><img src=\"%1\">"
                       "<link rel=\"stylesheet\" href=\"%1\"><script>document.write('x')</script>"
                       "<a href=\"https://example.com/notes\">more</a>")
            .arg(images.url(QStringLiteral("/pixel.png")).toString());
    ASSERT_TRUE(offer(notes));
    FwUpdateDialog dialog;
    // Without an update object the dialog refuses the call, and the same dialog can still be
    // filled afterwards.
    EXPECT_FALSE(dialog.setUpdateInfo(nullptr));
    ASSERT_TRUE(dialog.setUpdateInfo(Framework::applicationUpdate()));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Update"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("label"))->text(),
              QStringLiteral("A new version is available.Would you like to update now?"));
    auto* view = dialog.findChild<QTextBrowser*>(QStringLiteral("webView"));
    ASSERT_NE(view, nullptr);
    // The tags are read as markup and not shown, so the bold word joins the text as "Fixed
    // things".
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("Fixed things")));
    dialog.show();
    // Painting at once gives the view its chance to ask for the picture before the wait below
    // begins.
    view->viewport()->repaint();
    EXPECT_FALSE(images.waitForRequests(1, 300)); // nothing is fetched for the notes
    EXPECT_TRUE(browsed.isEmpty());

    // Emits the view's signal directly, as a click would: one web address, then a local file, a
    // script and a relative path.
    for (const char* link : {"https://example.com/notes", "file:///etc/passwd",
                             "javascript:alert(1)", "relative/page.html"})
        emit view->anchorClicked(QUrl(QLatin1String(link)));
    // Of the four links only the web address reaches the opener; the other three are dropped
    // without a trace.
    EXPECT_EQ(browsed, QStringList{QStringLiteral("https://example.com/notes")});
    EXPECT_TRUE(recorder.urls().isEmpty());
}

// One run of the notice: what lies on disk, what the user does, and the two answers the caller
// reads afterwards. installNow and needDownload are never both true, and both false means later.
struct ChoiceRow {
    const char* name;
    const char* onDisk;  // the file already in the download folder: "", "good" or "bad"
    const char* action;  // "btnUpdateNow", "btnRemindMeLater" or "close"
    const char* offered; // the button pressed on the install question; "" when none comes
    bool installNow;
    bool needDownload;
};

class NoticeChoice : public UpdateFlow, public ::testing::WithParamInterface<ChoiceRow> {};

TEST_P(NoticeChoice, DecidesBetweenInstallingDownloadingAndLater) {
    const ChoiceRow& row = GetParam();
    ASSERT_TRUE(offer());
    const QByteArray onDisk = row.onDisk;
    // The planted "bad" bytes do not match the digest of the server's package. The file exists,
    // but it must not be offered.
    if (!onDisk.isEmpty())
        writeFile(package(), onDisk == "good" ? srv.package : QByteArray("tampered"));
    FwUpdateDialog dialog;
    ASSERT_TRUE(dialog.setUpdateInfo(Framework::applicationUpdate()));
    // The install question is scripted only where it is expected. The comparison of messages below
    // also catches one that comes unasked.
    const QString offered = QLatin1String(row.offered);
    if (!offered.isEmpty())
        script.then(QStringLiteral("FwMessageBox"), offered);
    // The timer fires once exec() runs its event loop. With the dialog as context it is dropped if
    // the dialog goes first.
    QTimer::singleShot(0, &dialog, [&dialog, action = QLatin1String(row.action)] {
        if (action == QLatin1String("close"))
            dialog.close();
        else
            dialog.findChild<QPushButton*>(action)->click();
    });
    dialog.exec();
    EXPECT_EQ(script.messages(),
              offered.isEmpty() ? QStringList() : QStringList{QLatin1String(kCompleted)});
    EXPECT_EQ(dialog.isInstallNow(), row.installNow);
    EXPECT_EQ(dialog.needDownload(), row.needDownload);
    // A package is handed over in the same step that makes isInstallNow() true, and in no other
    // case.
    EXPECT_EQ(recorder.urls().size(), row.installNow ? 1 : 0);
    expectOnlyVerifiedHandOvers();
}

// With a good file "Update Now" leads to the install question: OK installs, and Cancel yields
// false for both answers, so nothing is downloaded again. A bad file gives the same outcome as an
// empty folder.
INSTANTIATE_TEST_SUITE_P(
    Rows, NoticeChoice,
    ::testing::Values(
        ChoiceRow{"NothingOnDiskUpdateNow", "", "btnUpdateNow", "", false, true},
        ChoiceRow{"NothingOnDiskLater", "", "btnRemindMeLater", "", false, false},
        ChoiceRow{"TitleBarCloseCountsAsLater", "", "close", "", false, false},
        ChoiceRow{"GoodPackageInstalledNow", "good", "btnUpdateNow", "OK", true, false},
        ChoiceRow{"GoodPackageLater", "good", "btnUpdateNow", "Cancel", false, false},
        ChoiceRow{"GoodPackageNotAskedAfterLater", "good", "btnRemindMeLater", "", false, false},
        ChoiceRow{"BadPackageCountsAsAbsent", "bad", "btnUpdateNow", "", false, true}),
    [](const ::testing::TestParamInfo<ChoiceRow>& info) { return std::string(info.param.name); });

TEST_F(UpdateFlow, APackageOnDiskWithoutADigestToCheckItAgainstCountsAsAbsent) {
    ASSERT_TRUE(offer());
    writeFile(package(), srv.package);
    // Takes the digest away before setUpdateInfo, which starts the check of the file on disk. The
    // bytes are right, but nothing can confirm that.
    srv.digestText.reset();
    FwUpdateDialog dialog;
    ASSERT_TRUE(dialog.setUpdateInfo(Framework::applicationUpdate()));
    QTimer::singleShot(0, &dialog,
                       [&dialog] { dialog.findChild<QPushButton*>("btnUpdateNow")->click(); });
    dialog.exec();
    // No answer was scripted, so an install question would be a mistake here.
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_TRUE(dialog.needDownload());
    EXPECT_TRUE(recorder.urls().isEmpty());
}

// Regression: while the digest of a package on disk was checked, "Update Now" greyed both
// buttons for up to a minute with no sign of work.
TEST_F(UpdateFlow, UpdateNowShowsTheCheckOfAPackageOnDiskAsWorkAndGivesUpToOfferTheDownload) {
    ASSERT_TRUE(offer());
    writeFile(package(), srv.package);
    // The answer would take a minute against a limit of 300 ms, so the check can only end by
    // running out of time.
    srv.digestDelayMs = 60000; // the digest server stalls
    FwUpdateDialog dialog;
    EXPECT_EQ(FwUpdateDialog::kDefaultCheckTimeLimitMs, 10000);
    // Set before setUpdateInfo, because that call already starts the check, as the assertion after
    // it shows.
    dialog.setCheckTimeLimit(300);
    ASSERT_TRUE(dialog.setUpdateInfo(Framework::applicationUpdate()));
    ASSERT_TRUE(dialog.isCheckingPackage());
    auto* busy = dialog.findChild<QProgressBar*>(QStringLiteral("progressChecking"));
    ASSERT_NE(busy, nullptr);
    bool sawWork = false;
    QTimer::singleShot(0, &dialog, [&] {
        // The check is running by now but shows nothing until the user asks for the update.
        EXPECT_FALSE(busy->isVisible());
        dialog.findChild<QPushButton*>("btnUpdateNow")->click();
        // Read in the same callback as the click, before the event loop can end the check. A
        // maximum of 0 is how QProgressBar shows work of unknown length.
        sawWork = busy->isVisible() && busy->maximum() == 0 &&
                  dialog.cursor().shape() == Qt::BusyCursor &&
                  !dialog.findChild<QPushButton*>("btnUpdateNow")->isEnabled() &&
                  !dialog.findChild<QPushButton*>("btnRemindMeLater")->isEnabled() &&
                  dialog.findChild<QLabel*>("label")->text().startsWith(
                      QStringLiteral("Checking the update package"));
    });
    // The dialog accepts by itself once the limit is over; the user does not have to click again.
    EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
    EXPECT_TRUE(sawWork);
    EXPECT_FALSE(dialog.isCheckingPackage());
    // A check that ran out of time counts like a missing package: download it, and do not install
    // the unconfirmed file.
    EXPECT_TRUE(dialog.needDownload());
    EXPECT_FALSE(dialog.isInstallNow());
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_TRUE(recorder.urls().isEmpty());
}

TEST_F(UpdateFlow, AForcedUpdateCannotBePutOffAndAlwaysDownloads) {
    ASSERT_TRUE(offer());
    // The product is at 2.0, below this minimum, which makes the update a forced one.
    FwSettings::instance()->setAppForceMinVersion(QStringLiteral("9.0"), false);
    ASSERT_TRUE(FwSettings::instance()->isRealForceAppUpdate());
    FwUpdateDialog dialog;
    ASSERT_TRUE(dialog.setUpdateInfo(Framework::applicationUpdate()));
    EXPECT_FALSE(dialog.findChild<QPushButton*>("btnRemindMeLater")->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("label"))->text(),
              QStringLiteral("You have to update this program for the regular usage."));
    // Closing the title bar means later for an ordinary offer. For a forced update the same action
    // must lead to the download.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.close(); });
    dialog.exec();
    EXPECT_TRUE(dialog.needDownload());
}

TEST_F(UpdateFlow, TheProgressDialogRejectsOnCancelAndOnClose) {
    for (bool close : {false, true}) {
        FwProgressDialog dialog;
        dialog.setMessage(QStringLiteral("Updates checking..."));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("labelMessage"))->text(),
                  QStringLiteral("Updates checking..."));
        // isHidden() tells that the bar was hidden explicitly. isVisible() would be false for any
        // child here, since the dialog is not shown yet.
        EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("progressBar"))->isHidden());
        QTimer::singleShot(0, &dialog, [&dialog, close] {
            if (close)
                dialog.close();
            else
                dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    }
}

TEST_F(UpdateFlow, TheNoticeAndTheProgressDialogFollowALanguageChangeAndTheDownloadDoesNot) {
    FwUpdateDialog notice;
    FwProgressDialog progress;
    fwFileDownloadDialog download;
    {
        // The translator is in force for this block only; leaving it removes the translator and
        // brings the plain texts back.
        mp::test::MarkingTranslator marking; // installing it sends the language change
        // Delivers the change events still in the queue, so that the dialogs have updated their
        // texts before they are read.
        QCoreApplication::processEvents();
        // The marker puts the translation context in front of the text, which also shows that each
        // dialog uses its own context.
        EXPECT_EQ(notice.windowTitle(), QStringLiteral("[FwUpdateDialog]Update"));
        EXPECT_EQ(notice.findChild<QPushButton*>(QStringLiteral("btnUpdateNow"))->text(),
                  QStringLiteral("[FwUpdateDialog]Update Now"));
        EXPECT_EQ(progress.findChild<QPushButton*>(QStringLiteral("btnCancel"))->text(),
                  QStringLiteral("[FwProgressDialog]Cancel"));
        // No marker here: the download dialog keeps the text it was built with.
        EXPECT_EQ(download.windowTitle(), QStringLiteral("Check for New Version"));
    }
    // The removal is a language change as well and has to be delivered before the title is read
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(notice.windowTitle(), QStringLiteral("Update"));
}

// --- the main window's side

struct WindowRow {
    const char* name;
    const char* onDisk;     // "", "good" or "bad"
    // The button pressed when the install question comes; "OK" hands the package over, "Cancel"
    // keeps it for later.
    const char* lastAnswer; // on the install question
    bool closes;
    bool downloads;
};

class WindowFlow : public UpdateFlow, public ::testing::WithParamInterface<WindowRow> {};

TEST_P(WindowFlow, ClosesTheWindowOnlyOnceTheVerifiedPackageWasHandedOver) {
    const WindowRow& row = GetParam();
    const QByteArray onDisk = row.onDisk;
    if (!onDisk.isEmpty())
        writeFile(package(), onDisk == "good" ? srv.package : QByteArray("tampered"));
    ASSERT_TRUE(offer());
    HostWindow window;
    window.show();
    // The script follows the windows in the order they appear: notice, download if one is needed,
    // install question. After Cancel the download dialog is still open and needs its own OK, so it
    // comes up a second time.
    script.then(QStringLiteral("FwUpdateDialog"), QStringLiteral("btnUpdateNow"));
    if (row.downloads)
        script.then(QStringLiteral("fwFileDownloadDialog"), QStringLiteral("btnNext"));
    script.then(QStringLiteral("FwMessageBox"), QLatin1String(row.lastAnswer));
    if (row.downloads && !row.closes)
        script.then(QStringLiteral("fwFileDownloadDialog"), QStringLiteral("btnOK"));
    window.showUpdateDialog();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.messages(), QStringList{QLatin1String(kCompleted)});
    // The window may close after showUpdateDialog() has returned, so this waits for it. The other
    // branch watches for 300 ms that it stays open.
    if (row.closes)
        EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }, 5000));
    else
        EXPECT_FALSE(waitFor([&] { return !window.isVisible(); }, 300));
    // A good package on disk must not be fetched again; requests for its digest do not count here.
    EXPECT_EQ(packageRequests() > 0, row.downloads);
    EXPECT_EQ(recorder.urls().size(), row.closes ? 1 : 0);
    expectOnlyVerifiedHandOvers();
    // Each row ends with the server's bytes on disk, including the one that started with a bad
    // file, which the download replaced.
    EXPECT_EQ(readFile(package()), row.downloads || onDisk == "good" ? srv.package : QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WindowFlow,
    ::testing::Values(WindowRow{"DownloadedAndInstalled", "", "OK", true, true},
                      WindowRow{"DownloadedAndKeptForLater", "", "Cancel", false, true},
                      WindowRow{"GoodPackageOnDiskInstalled", "good", "OK", true, false},
                      WindowRow{"BadPackageOnDiskReplacedAndInstalled", "bad", "OK", true, true}),
    [](const ::testing::TestParamInfo<WindowRow>& info) { return std::string(info.param.name); });

TEST_F(UpdateFlow, APlainHttpPackageIsRefusedByDefaultAndNothingIsRequested) {
    // Takes back what SetUp allowed, so the refusal by default is what gets tested.
    allowHttp(false);
    // Even a package with the right bytes is of no use here, because its digest would have to come
    // over plain HTTP as well.
    writeFile(package(), srv.package);
    ASSERT_TRUE(offer());
    HostWindow window;
    window.show();
    script.then(QStringLiteral("FwUpdateDialog"), QStringLiteral("btnUpdateNow"));
    script.then(QStringLiteral("FwMessageBox"), QStringLiteral("OK"));
    window.showUpdateDialog();
    EXPECT_TRUE(script.done());
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages().at(0).contains(QStringLiteral("cannot be downloaded")));
    // Counts the digest too: neither it nor the package was asked for.
    EXPECT_EQ(srv.server.requestCount(), 0);
    EXPECT_FALSE(waitFor([&] { return !window.isVisible(); }, 300));
    EXPECT_TRUE(recorder.urls().isEmpty());
}

TEST_F(UpdateFlow, AUserAskedCheckShowsTheProgressDialogThenTheNotice) {
    offerAnswer();
    // Set before the check starts. Otherwise a quick answer could close the progress dialog before
    // the script has seen it.
    updates.hold(); // the answer waits until the progress dialog was seen
    HostWindow window;
    window.show();
    QString title;
    // The check's result closes the progress dialog; the notice follows once it has gone.
    script.then(QStringLiteral("FwProgressDialog"), QString(), [this, &title](QWidget* progress) {
        title = progress->windowTitle();
        updates.release();
    });
    script.then(QStringLiteral("FwUpdateDialog"), QStringLiteral("btnRemindMeLater"));
    window.on_update();
    EXPECT_EQ(title, QStringLiteral("Check for Updates"));
    // The notice may come up after on_update() has returned, so the events have to keep running
    // until the script has answered it.
    EXPECT_TRUE(waitFor([&] { return script.done(); }, 10000));
    // The mark for a check the user asked for must be gone, or a later automatic check would be
    // treated like one.
    EXPECT_FALSE(window.mainWindowCore()->isUserAskedCheck());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(UpdateFlow, CancellingTheProgressDialogCancelsTheCheck) {
    // The server never answers, so Cancel is what ends the check.
    updates.setDefaultAnswer(HttpAnswer::silent());
    HostWindow window;
    window.show();
    QString message;
    script.then(QStringLiteral("FwProgressDialog"), QStringLiteral("btnCancel"),
                [this, &message](QWidget* progress) {
                    message = progress->findChild<QLabel*>(QStringLiteral("labelMessage"))->text();
                    // Holds the callback until the request has arrived, so that Cancel meets a
                    // check that is really under way.
                    EXPECT_TRUE(updates.waitForRequests(1, 5000));
                });
    window.on_update();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(message, QStringLiteral("Updates checking..."));
    EXPECT_FALSE(window.mainWindowCore()->isUserAskedCheck());
    // The core must not keep a pointer to the dialog, which is gone after on_update().
    EXPECT_EQ(window.mainWindowCore()->pendingProgressDialog(), nullptr);
}

TEST_F(UpdateFlow, WhileInteractionIsDisabledAResultLeavesTheProgressDialogOpen) {
    offerAnswer();
    updates.hold();
    HostWindow window;
    window.show();
    // Switched off before the check begins, so the result arrives while the window may not react
    // to it.
    window.setMainWindowInteractionEnabled(false);
    bool stillOpen = false;
    script.then(QStringLiteral("FwProgressDialog"), QStringLiteral("btnCancel"),
                [this, &stillOpen](QWidget* progress) {
                    // Created before the answer is released, so the result cannot slip by between
                    // the two.
                    QSignalSpy result(Framework::applicationUpdate(),
                                      &FwApplicationUpdate::appUpdateCheckResult);
                    updates.release();
                    EXPECT_TRUE(result.wait(10000));
                    // Read right after the result and before the script presses Cancel, so it
                    // shows that the result alone did not close the dialog.
                    stillOpen = progress->isVisible();
                });
    window.on_update();
    EXPECT_TRUE(stillOpen);
    // The progress dialog was the only window to appear; the notice did not follow it.
    EXPECT_TRUE(script.windows() == QStringList{QStringLiteral("FwProgressDialog")});
    // Also watches for a notice that was merely put off: none may come up within 1.5 seconds.
    EXPECT_FALSE(waitFor([] { return QApplication::activeModalWidget() != nullptr; }, 1500));
}

TEST_F(UpdateFlow, TheAboutEntryRunsTheAboutDialogAHostPluggedIn) {
    HostWindow window;
    QWidget* shownOver = nullptr;
    FwCommonMainWindowInt* callbacks = nullptr;
    // The runner refers to variables of this test and therefore has to be removed before the test
    // returns.
    FwStandardMainWindowDialogs::setAboutRunner([&](QWidget* over, FwCommonMainWindowInt* c) {
        shownOver = over;
        callbacks = c;
    });
    window.on_about();
    // Without one the framework's own about dialog runs (the about dialog's tests).
    FwStandardMainWindowDialogs::setAboutRunner(nullptr);
    // The runner receives the window as the parent to show over, together with that window's own
    // callback interface.
    EXPECT_EQ(shownOver, &window);
    EXPECT_EQ(callbacks, window.fwCommonMainWindowInt());
}

} // namespace
