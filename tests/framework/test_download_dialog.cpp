// The package download dialog against a loopback server: what each server behaviour
// ends in, resume across dialogs, retry and cancel, and the hand-over to the desktop,
// which must only ever see the verified package.
#include "FwMessageBox.h"
#include "FwPackageDownload.h"
#include "FwSettings.h"
#include "FwTestKit.h"
#include "FwTestTools.h"
#include "FwWindowKit.h"
#include "HttpTestServer.h"
#include "fwFileDownloadDialog.h"
#include "helpers/ModalScript.h"
#include "helpers/PackageServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStackedWidget>
#include <QTimer>

#include <functional>

namespace {

using mp::test::FwLayout;
using mp::test::HttpRequest;
using mp::test::HttpTestServer;
using mp::test::md5Hex;
using mp::test::PackageServer;
using mp::test::readFile;
using mp::test::writeFile;

// Runs the download dialog modally against a local server and checks the result, the files left on
// disk and what was handed to the desktop. Because exec blocks, answers to message boxes are
// queued before a run and given while it is in progress. The download folder holds the state
// shared between dialogs: setup.exe.part2 has the bytes received, setup.exe.part1 their count as
// text, and setup.exe appears once the digest matches. A later dialog on the same folder resumes
// from the part files.
template <class T = QPushButton> T* child(QWidget* dialog, const char* name) {
    return dialog->findChild<T*>(QLatin1String(name));
}

// Gives a test its own download folder, server and recorder of opened addresses. A test changes
// the server's behaviour through the fields of srv, queues its answers and then runs a dialog.
class DownloadDialog : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(folder());
        FwSettings::instance()->setUpdateAppDownloadDir(folder());
        // The fixture's server speaks plain HTTP, which the dialog refuses unless this setting is
        // on.
        allowHttp(true);
    }
    void TearDown() override { mp::test::TimeLimit::closeStrayModals(); }

    static void allowHttp(bool on) {
        FwSettings::instance()->setApplicationParam(QLatin1String(FwPackageDownload::kAllowHttpKey),
                                                    on);
    }
    QString folder() const { return layout.root() + QStringLiteral("/downloads"); }
    QString path(const QString& name) const { return folder() + QLatin1Char('/') + name; }

    // Runs the dialog as the main window does, starting from the folder page with Next
    // when it opens there; the exec result.
    int run(fwFileDownloadDialog& dialog) {
        // The dialog is not shown yet, so isVisible would be false in either case; isHidden tells
        // whether the button was hidden on purpose. The click is posted with a zero timer because
        // exec blocks, and it arrives once exec has started its event loop.
        if (!child(&dialog, "btnNext")->isHidden())
            QTimer::singleShot(0, &dialog, [&dialog] { child(&dialog, "btnNext")->click(); });
        return dialog.exec();
    }
    int runNew(const QString& address = QString()) {
        // The dialog dies when this function returns, so a test that needs its widgets or signals
        // has to build its own and call run. That is also why launched is copied out before the
        // return.
        fwFileDownloadDialog dialog(nullptr, &nam);
        EXPECT_TRUE(dialog.setDownloadUrl(address.isEmpty() ? srv.address() : address));
        const int result = run(dialog);
        launched = dialog.isInstallerLaunched();
        return result;
    }

    // Every address handed to the desktop was the package in the download folder, with
    // the server's bytes (nothing changes the package after its hand-over here).
    void expectOnlyVerifiedHandOvers(const QString& name = QStringLiteral("setup.exe")) {
        // With nothing handed over the loop does not run and this passes, so a test that expects a
        // hand-over has to check the number of addresses as well.
        for (const QUrl& url : recorder.urls()) {
            EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
            EXPECT_EQ(QFileInfo(url.toLocalFile()).absoluteFilePath(),
                      QFileInfo(path(name)).absoluteFilePath());
            EXPECT_EQ(md5Hex(readFile(url.toLocalFile())), md5Hex(srv.package));
        }
    }
    // The button to press on the next message box; before runs just before the press.
    void answer(const QString& button, std::function<void(QWidget*)> before = nullptr) {
        // Answers are used in the order queued, and they have to be queued before the dialog runs,
        // since the run does not return until its questions are answered.
        script.then(QStringLiteral("FwMessageBox"), button, std::move(before));
    }
    QStringList questions() const { return script.messages(); }

    FwLayout layout;
    mp::test::TimeLimit limit{60000};
    QNetworkAccessManager nam;
    PackageServer srv;
    // Takes over the opening of file addresses, so that a hand-over ends up in a list the tests
    // can read.
    mp::test::UrlRecorder recorder{{QStringLiteral("file")}};
    mp::test::ModalAnswerer answerer{30000};
    // Built from answerer, so it has to stay declared after it.
    mp::test::ModalScript script{answerer};
    bool launched = false;
};

// Compared letter by letter with the text of the message box, so spelling and spacing have to
// match the dialog's own text exactly.
const char kFailure[] = "Failed to download files, please check if the internet connection is "
                        "correct. Click Retry to download again, cancel to stop downloading.";
const char kCompleted[] =
    "Download completed. However,the program is running. Please click OK to terminate the "
    "program and install the new version. Click Cancel to install it later.";

TEST_F(DownloadDialog, OpensOnTheFolderPageThenDownloadsVerifiesAndHandsOverOnOk) {
    fwFileDownloadDialog dialog(nullptr, &nam);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Check for New Version"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "ledDownloadPath")->text(),
              QDir::toNativeSeparators(folder()));
    EXPECT_EQ(
        child<QLabel>(&dialog, "lblInfoShow")->text(),
        QStringLiteral("DownLoading updated files, please wait...(downloaded 0B, total 0MB)"));
    ASSERT_TRUE(dialog.setDownloadUrl(srv.address()));
    // Setting the address alone must not start anything: the folder page is showing, OK is hidden
    // and the server has seen no request until Next is pressed.
    EXPECT_EQ(child<QStackedWidget>(&dialog, "stackedWidget")->currentWidget()->objectName(),
              QStringLiteral("pgPathSelect"));
    EXPECT_TRUE(child(&dialog, "btnOK")->isHidden());
    EXPECT_EQ(srv.server.requestCount(), 0); // nothing before Next

    answer(QStringLiteral("OK"));
    EXPECT_EQ(run(dialog), int(QDialog::Accepted));
    EXPECT_TRUE(dialog.isInstallerLaunched());
    EXPECT_EQ(questions(), QStringList{QLatin1String(kCompleted)});
    ASSERT_EQ(recorder.urls().size(), 1);
    expectOnlyVerifiedHandOvers();
    // The test package has 300000 bytes, and 300000 / 1024 is 292.97. Received and total show the
    // same number because the download is complete.
    EXPECT_EQ(child<QLabel>(&dialog, "lblInfoShow")->text(),
              QStringLiteral("DownLoading updated files, please wait...(downloaded 292.97 KB, "
                             "total 292.97 KB)"));
    EXPECT_EQ(child<QProgressBar>(&dialog, "progressbarDownload")->value(), 100);
    // Both part files go once the package is in place; if they stayed, a later dialog would take
    // them for a download to resume.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("setup.exe.part1"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("setup.exe.part2"))));
}

TEST_F(DownloadDialog, CancelOnTheCompletedQuestionKeepsThePackageAndHandsNothingOver) {
    // The first answer declines the installation, which leaves the dialog open. The second step
    // then has to press OK on the dialog itself, or exec would not return.
    answer(QStringLiteral("Cancel"));
    // Still open, on the download page with only OK.
    script.then(QStringLiteral("fwFileDownloadDialog"), QStringLiteral("btnOK"),
                [](QWidget* dialog) {
                    EXPECT_FALSE(child(dialog, "btnOK")->isHidden());
                    EXPECT_TRUE(child(dialog, "btnCancel")->isHidden());
                });
    // The result is Accepted here as well, so it cannot tell an installation from a postponed one;
    // isInstallerLaunched does that.
    EXPECT_EQ(runNew(), int(QDialog::Accepted));
    EXPECT_FALSE(launched);
    EXPECT_TRUE(recorder.urls().isEmpty());
    EXPECT_EQ(readFile(path(QStringLiteral("setup.exe"))), srv.package);
}

// One server behaviour and how it must end. setup runs before the dialog is built, so it can
// change the server and also leave part files for the dialog to find; null means a plain download.
struct OutcomeRow {
    const char* name;
    std::function<void(PackageServer&, const QString& folder)> setup;
    const char* button; // pressed on the question that ends the attempt
    bool handedOver;
    int keptPartBytes; // part data file left behind when nothing was handed over; -1: none
};

class DownloadOutcome : public DownloadDialog, public ::testing::WithParamInterface<OutcomeRow> {};

// Leaves the folder as an interrupted download would: the data in part2 and its length in decimal
// in part1. For 1000 bytes, part1 holds the text 1000.
void holdPart(const QString& folder, const QByteArray& bytes) {
    writeFile(folder + QStringLiteral("/setup.exe.part2"), bytes);
    writeFile(folder + QStringLiteral("/setup.exe.part1"), QByteArray::number(bytes.size()));
}

TEST_P(DownloadOutcome, EndsAsTheServerDecides) {
    const OutcomeRow& row = GetParam();
    if (row.setup)
        row.setup(srv, folder());
    answer(QLatin1String(row.button));
    const int result = runNew();
    // The rows that fail are answered with Cancel, which ends the dialog as rejected; those that
    // succeed are answered with OK.
    EXPECT_EQ(result, row.handedOver ? int(QDialog::Accepted) : int(QDialog::Rejected));
    EXPECT_EQ(launched, row.handedOver);
    EXPECT_EQ(recorder.urls().size(), row.handedOver ? 1 : 0);
    expectOnlyVerifiedHandOvers();
    // Exactly one question may appear. A download that failed, asked and then recovered would end
    // in the right file but still be caught here.
    ASSERT_EQ(questions().size(), 1);
    EXPECT_EQ(questions().at(0), QLatin1String(row.handedOver ? kCompleted : kFailure));
    if (row.handedOver) {
        EXPECT_EQ(readFile(path(QStringLiteral("setup.exe"))), srv.package);
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("setup.exe.part2"))));
    } else {
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("setup.exe"))));
        if (row.keptPartBytes >= 0) {
            // The held bytes must be the start of the real package and match their count, or the
            // next resume would continue from the wrong place.
            EXPECT_EQ(readFile(path(QStringLiteral("setup.exe.part2"))),
                      srv.package.left(row.keptPartBytes));
            EXPECT_EQ(readFile(path(QStringLiteral("setup.exe.part1"))),
                      QByteArray::number(row.keptPartBytes));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadOutcome,
    ::testing::Values(
        OutcomeRow{"Whole", nullptr, "OK", true, -1},
        OutcomeRow{"ServerIgnoresTheRange",
                   [](PackageServer& s, const QString& f) {
                       // The server sends the whole package although a range was asked for, so the
                       // 5000 held bytes have to be replaced. Appending would leave them in front
                       // and spoil the digest.
                       s.ignoreRange = true;
                       holdPart(f, QByteArray(5000, 'x'));
                   },
                   "OK", true, -1},
        OutcomeRow{"RangeNotSatisfiableOnACompleteFile",
                   [](PackageServer& s, const QString& f) { holdPart(f, s.package); }, "OK", true,
                   -1},
        OutcomeRow{"NotFoundBody",
                   [](PackageServer& s, const QString& f) {
                       // The body of an error reply is not package data. The 1000 bytes held
                       // before must stay as they were, without the error text added to them.
                       s.dataStatus = 404;
                       holdPart(f, s.package.left(1000));
                   },
                   "Cancel", false, 1000},
        OutcomeRow{"ServerErrorBody",
                   [](PackageServer& s, const QString& f) {
                       // The same rule as for 404, here for an error on the server's side.
                       s.dataStatus = 500;
                       holdPart(f, s.package.left(1000));
                   },
                   "Cancel", false, 1000},
        OutcomeRow{
            "DigestWithNewline",
            [](PackageServer& s, const QString&) { s.digestText = md5Hex(s.package) + "\n"; }, "OK",
            true, -1},
        OutcomeRow{"DigestWithoutNewline",
                   [](PackageServer& s, const QString&) { s.digestText = md5Hex(s.package); }, "OK",
                   true, -1},
        OutcomeRow{"UppercaseDigestWithName",
                   [](PackageServer& s, const QString&) {
                       // Digest files often carry the file name after the digest and may use upper
                       // case; both must be accepted.
                       s.digestText = md5Hex(s.package).toUpper() + "  setup.exe";
                   },
                   "OK", true, -1},
        OutcomeRow{"WrongDigest",
                   [](PackageServer& s, const QString&) { s.digestText = QByteArray(32, 'a'); },
                   "Cancel", false, 300000},
        OutcomeRow{"MissingDigest", [](PackageServer& s, const QString&) { s.digestText.reset(); },
                   "Cancel", false, 300000},
        OutcomeRow{"DigestArrivingAfterTheData",
                   [](PackageServer& s, const QString&) { s.digestDelayMs = 700; }, "OK", true, -1},
        OutcomeRow{"NoContentLength", [](PackageServer& s, const QString&) { s.omitLength = true; },
                   "OK", true, -1},
        // Regression: stale bytes without a count got the package appended after them, and
        // two failure questions came before a clean download.
        OutcomeRow{"StalePartFileAndA206FromZero",
                   [](PackageServer& s, const QString& f) {
                       s.partialFromZero = true;
                       writeFile(f + QStringLiteral("/setup.exe.part2"), QByteArray(1000, 'j'));
                   },
                   "OK", true, -1}),
    [](const ::testing::TestParamInfo<OutcomeRow>& info) { return std::string(info.param.name); });

TEST_F(DownloadDialog, AnInterruptedDownloadResumesByteIdenticalAtTenRandomPoints) {
    // The fixed seed gives the same ten points in every run, so a failing round can be repeated.
    QRandomGenerator random(1229);
    int identical = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        recorder.clear();
        // The cut lies between 1 and the package size minus 2, which is 299998 for 300000 bytes,
        // so a round neither starts with an empty reply nor gets the whole package.
        srv.cutAfter = 1 + int(random.bounded(srv.package.size() - 2));
        answer(QStringLiteral("Cancel"));
        EXPECT_EQ(runNew(), int(QDialog::Rejected));
        const qint64 held = QFileInfo(path(QStringLiteral("setup.exe.part2"))).size();
        // Fewer bytes may be held than were sent, as some can be lost when the connection breaks.
        EXPECT_LE(held, srv.cutAfter);

        // The next dialog picks up where the part files say, without asking for a folder.
        srv.cutAfter = -1;
        const int before = srv.server.requestCount();
        fwFileDownloadDialog dialog(nullptr, &nam);
        ASSERT_TRUE(dialog.setDownloadUrl(srv.address()));
        // With bytes held the folder was already chosen and Next is hidden. If the cut came before
        // anything was stored, the dialog opens on the folder page again, so both cases are
        // allowed for.
        EXPECT_EQ(child(&dialog, "btnNext")->isHidden(), held > 0);
        answer(QStringLiteral("OK"));
        EXPECT_EQ(run(dialog), int(QDialog::Accepted));
        if (held > 0) {
            // Looks through the requests of the second dialog only. With 1000 bytes held, the
            // header has to read "Bytes=1000-", with the capital B the dialog sends.
            bool ranged = false;
            for (const HttpRequest& r : srv.server.requests().mid(before))
                ranged |= r.header("Range") == "Bytes=" + QByteArray::number(held) + '-';
            EXPECT_TRUE(ranged);
        }
        expectOnlyVerifiedHandOvers();
        if (recorder.urls().size() == 1 &&
            readFile(path(QStringLiteral("setup.exe"))) == srv.package)
            ++identical;
    }
    EXPECT_EQ(identical, 10);
}

TEST_F(DownloadDialog, CancelOrCloseDuringTheTransferSavesTheHeldCountAndTheNextDialogResumes) {
    // At 8 MiB the transfer is still under way when the first progress arrives. The digest is set
    // again because it belongs to the old package.
    srv.package = mp::test::packageBytes(8 << 20);
    srv.digestText = md5Hex(srv.package) + "\n";
    for (bool close : {false, true}) {
        SCOPED_TRACE(close);
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        recorder.clear();
        {
            // The inner scope destroys the dialog before the part files are examined, so what is
            // read is its final state on disk.
            fwFileDownloadDialog dialog(nullptr, &nam);
            ASSERT_TRUE(dialog.setDownloadUrl(srv.address()));
            QObject::connect(dialog.download(), &FwPackageDownload::progress, &dialog,
                             [&dialog, close](qint64 received, qint64) {
                                 // The first condition waits until some data has arrived. The
                                 // second ignores progress that still comes in after the dialog is
                                 // gone from the screen, so cancel or close is not triggered
                                 // twice.
                                 if (received == 0 || !dialog.isVisible())
                                     return;
                                 if (close)
                                     dialog.close();
                                 else
                                     child(&dialog, "btnCancel")->click();
                             });
            EXPECT_EQ(run(dialog), int(QDialog::Rejected));
        }
        const qint64 held = QFileInfo(path(QStringLiteral("setup.exe.part2"))).size();
        // Strictly between nothing and everything: at either end the second run would not show
        // that a download can be resumed.
        ASSERT_GT(held, 0);
        ASSERT_LT(held, srv.package.size());
        EXPECT_EQ(readFile(path(QStringLiteral("setup.exe.part1"))), QByteArray::number(held));
        EXPECT_TRUE(recorder.urls().isEmpty());

        answer(QStringLiteral("OK"));
        EXPECT_EQ(runNew(), int(QDialog::Accepted));
        expectOnlyVerifiedHandOvers();
        EXPECT_EQ(readFile(path(QStringLiteral("setup.exe"))), srv.package);
    }
}

TEST_F(DownloadDialog, RetryFetchesAMissingDigestAndDownloadsAWrongOneFromZero) {
    // Missing and wrong digests both fail after the full package has arrived, but they say
    // different things about the data: without a digest it may still be good, with a mismatch it
    // cannot be used.
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing);
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        recorder.clear();
        if (missing)
            srv.digestText.reset();
        else
            srv.digestText = QByteArray(32, 'b');
        // The server is put right just before Retry is pressed, so the first attempt fails and the
        // second one can succeed.
        answer(QStringLiteral("Retry"),
               [this](QWidget*) { srv.digestText = md5Hex(srv.package) + "\n"; });
        answer(QStringLiteral("OK"));
        const int before = srv.server.requestCount();
        EXPECT_EQ(runNew(), int(QDialog::Accepted));
        int digestRequests = 0;
        int ranged = 0;
        for (const HttpRequest& r : srv.server.requests().mid(before)) {
            digestRequests += r.path().endsWith(".md5") ? 1 : 0;
            ranged += r.header("Range").isEmpty() ? 0 : 1;
        }
        // Both digests are fetched again; only the complete file that failed its digest is
        // downloaded again from byte 0.
        EXPECT_EQ(digestRequests, 2);
        // After a missing digest the complete part file is kept, and the retry asks for what
        // follows its last byte, which is the one ranged request. After a wrong digest the retry
        // starts without a range.
        EXPECT_EQ(ranged, missing ? 1 : 0);
        expectOnlyVerifiedHandOvers();
        EXPECT_EQ(recorder.urls().size(), 1);
    }
}

TEST_F(DownloadDialog, AVerifiedFileThatCannotBePutInPlaceKeepsItsPartFiles) {
    // A folder squats the package's name, so the verified copy cannot replace it.
    QDir().mkpath(path(QStringLiteral("setup.exe/inside")));
    // The download and its digest are fine, and only the last step fails. The message therefore
    // has to differ from the connection failure, and the data has to stay so that it need not be
    // fetched again.
    answer(QStringLiteral("Cancel"));
    EXPECT_EQ(runNew(), int(QDialog::Rejected));
    ASSERT_EQ(questions().size(), 1);
    EXPECT_NE(questions().at(0), QLatin1String(kFailure));
    EXPECT_TRUE(questions().at(0).contains(QStringLiteral("could not be saved")));
    EXPECT_EQ(readFile(path(QStringLiteral("setup.exe.part2"))), srv.package);
    EXPECT_TRUE(recorder.urls().isEmpty());

    // Once the name is free the next dialog only finishes.
    QDir(path(QStringLiteral("setup.exe"))).removeRecursively();
    answer(QStringLiteral("OK"));
    EXPECT_EQ(runNew(), int(QDialog::Accepted));
    expectOnlyVerifiedHandOvers();
    EXPECT_EQ(recorder.urls().size(), 1);
}

TEST_F(DownloadDialog, AServerWithoutALengthShowsABusyBar) {
    srv.omitLength = true;
    fwFileDownloadDialog dialog(nullptr, &nam);
    ASSERT_TRUE(dialog.setDownloadUrl(srv.address()));
    bool busy = false;
    QObject::connect(dialog.download(), &FwPackageDownload::progress, &dialog, [&] {
        // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator. It is
        // sampled during the transfer because the bar may look different once the download is
        // finished.
        busy |= child<QProgressBar>(&dialog, "progressbarDownload")->maximum() == 0;
    });
    answer(QStringLiteral("OK"));
    EXPECT_EQ(run(dialog), int(QDialog::Accepted));
    EXPECT_TRUE(busy);
    // Without a length from the server the total is unknown and shown as 0 B, even after the
    // download has completed.
    EXPECT_TRUE(
        child<QLabel>(&dialog, "lblInfoShow")->text().endsWith(QStringLiteral("total 0 B)")));
    expectOnlyVerifiedHandOvers();
}

TEST_F(DownloadDialog, PlainHttpIsRefusedByDefault) {
    allowHttp(false);
    fwFileDownloadDialog dialog(nullptr, &nam);
    EXPECT_FALSE(dialog.setDownloadUrl(srv.address()));
    EXPECT_FALSE(child(&dialog, "btnNext")->isEnabled());
    // Clicking a disabled button has no effect. The short wait that follows gives a request time
    // to arrive if one was sent after all.
    child(&dialog, "btnNext")->click();
    EXPECT_FALSE(srv.server.waitForRequests(1, 200));
    EXPECT_TRUE(recorder.urls().isEmpty());
}

TEST_F(DownloadDialog, HttpsNeedsATrustedCertificate) {
    QSslCertificate certificate;
    QSslKey key;
    // Without TLS support or a certificate the test cannot say anything, so it is skipped and not
    // failed.
    if (!QSslSocket::supportsSsl() || !HttpTestServer::makeSelfSignedCertificate(certificate, key))
        GTEST_SKIP() << "no TLS support";
    allowHttp(false);
    PackageServer tls(&certificate, &key);
    ASSERT_TRUE(tls.listening);
    // The hand-over check compares with srv.package, so the TLS server's package is copied there.
    srv.package = tls.package;

    // The certificate is self-signed and not yet trusted, so the download has to end in the
    // ordinary failure question with nothing handed over.
    answer(QStringLiteral("Cancel"));
    EXPECT_EQ(runNew(tls.address()), int(QDialog::Rejected));
    EXPECT_EQ(questions(), QStringList{QLatin1String(kFailure)});
    EXPECT_TRUE(recorder.urls().isEmpty());

    // Requests without a configuration of their own use the default one. Adding the certificate
    // there makes the same server acceptable, which shows that trust was what the first run
    // lacked.
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    // Drops cached connections so that the second run makes a new handshake under the new
    // configuration.
    nam.clearConnectionCache();
    answer(QStringLiteral("OK"));
    EXPECT_EQ(runNew(tls.address()), int(QDialog::Accepted));
    EXPECT_EQ(recorder.urls().size(), 1);
    expectOnlyVerifiedHandOvers();
}

// The path requested from the server and the file name it must lead to in the download folder.
struct NameRow {
    const char* name;
    const char* path;
    const char* file;
};

class DownloadName : public DownloadDialog, public ::testing::WithParamInterface<NameRow> {};

TEST_P(DownloadName, StaysInsideTheDownloadFolder) {
    const NameRow& row = GetParam();
    // The folder's parent is listed before and after the run, so a file written one level up,
    // where a name of ".." would lead, shows as a difference.
    const QStringList rootBefore =
        QDir(layout.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    answer(QStringLiteral("OK"));
    EXPECT_EQ(runNew(srv.address(QLatin1String(row.path))), int(QDialog::Accepted));
    // The package must be the only entry left, which also rules out part files under another name.
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QLatin1String(row.file)});
    EXPECT_EQ(QDir(layout.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), rootBefore);
    ASSERT_EQ(recorder.urls().size(), 1);
    expectOnlyVerifiedHandOvers(QLatin1String(row.file));
}

// A name that would leave the folder is replaced: ".." becomes update_package, and a%2Fb.exe,
// which decodes to a name with a slash, becomes update_package.exe and keeps its suffix. The query
// is not part of the name, so setup.exe?x=1 is saved as setup.exe.
INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadName,
    ::testing::Values(NameRow{"DotDot", "/pkg/..", "update_package"},
                      NameRow{"Query", "/pkg/setup.exe?x=1", "setup.exe"},
                      NameRow{"EncodedSlash", "/pkg/a%2Fb.exe", "update_package.exe"}),
    [](const ::testing::TestParamInfo<NameRow>& info) { return std::string(info.param.name); });

} // namespace
