// The update check against a loopback server.
#include "FwApplicationUpdate.h"
#include "FwProductInfo.h"
#include "FwSettings.h"
#include "FwTestKit.h"
#include "FwTestTools.h"
#include "HttpTestServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrlQuery>

namespace {

using mp::test::FwLayout;
using mp::test::HttpAnswer;
using mp::test::HttpTestServer;

// Upper limit in milliseconds for waiting on a signal or a request. The wait ends as soon as that
// arrives, so a passing test does not spend it.
constexpr int kWaitMs = 10000;

// Version, address and English notes are padded with blanks to show that values are trimmed: "
// 2.1.0 " must come back as "2.1.0". There are notes for English and neutral ones, so the choice
// between them is exercised too.
const char kOffer[] = R"(<update available="1">
  <version head=" 2.1.0 "/>
  <download url=" http://127.0.0.1:1/VideoStudio-2.1.0.exe "/>
  <history lang="en"> English notes </history>
  <history>Fallback notes</history>
  <update_rules>
    <minimum_version self_include="1">2.0.5</minimum_version>
    <exclude_version>2.0.7;2.0.8</exclude_version>
  </update_rules>
</update>)";

// Each test gets its own server, network manager and updater, and a product description whose
// update address leads to that server. Tests queue an answer, run check() and compare the outcome
// with the stored settings.
class UpdateCheck : public ::testing::Test {
protected:
    // The server has to listen before its address is written into the description, because the
    // port is part of that address.
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        layout.mkdir(QStringLiteral("language/en"));
        describeProduct(server.url(QStringLiteral("/update")).toString());
        updater.setNetworkAccessManager(&nam);
    }

    // The product ID holds a blank and an ampersand to make the encoding of the posted form
    // visible. FwProductInfo is shared, so calling this again inside a test replaces the address
    // from SetUp.
    static void describeProduct(const QString& updateUrl) {
        FwProductInfo::instance()->parseProductInfoContent(
            QStringLiteral("<Product_Info><Company><FullName>Test Company</FullName></Company>"
                           "<Product><Name>Video Studio</Name><ProductID>VS 100&amp;x</ProductID>"
                           "<Version>2.0.1</Version><UpdateUrl>%1</UpdateUrl>"
                           "<Language lang=\"en\"><Name>Video Studio</Name></Language>"
                           "</Product></Product_Info>")
                .arg(updateUrl.toHtmlEscaped()));
    }

    // Runs one check and returns what the result signal carried.
    std::pair<bool, QString> check() {
        // The spy must exist before the check starts, because a check that cannot start reports
        // its result within the call itself.
        QSignalSpy result(&updater, &FwApplicationUpdate::appUpdateCheckResult);
        QString reason;
        const bool started = updater.checkApplicationUpdate(reason);
        // Waiting makes sense only for a check that started. The bracketed texts are markers that
        // match no expected reason, so a missing or repeated result shows up in the failing
        // comparison.
        if (started && !result.wait(kWaitMs))
            return {false, QStringLiteral("<no result>")};
        // Exactly one result is accepted; a second emission would come back as "<2 results>" with
        // false.
        if (result.count() != 1)
            return {false, QStringLiteral("<%1 results>").arg(result.count())};
        return {result.at(0).at(0).toBool(), result.at(0).at(1).toString()};
    }

    FwLayout layout;
    HttpTestServer server;
    QNetworkAccessManager nam;
    // Declared last and therefore destroyed first, while the network manager it was given and the
    // server still exist.
    FwApplicationUpdate updater;
};

TEST_F(UpdateCheck, StoresTheOfferAndTheRulesAndReportsANewVersion) {
    server.enqueue(HttpAnswer::withBody(kOffer));
    const auto [newVersion, reason] = check();
    EXPECT_TRUE(newVersion);
    EXPECT_EQ(reason, QString());

    ASSERT_EQ(server.requestCount(), 1);
    const mp::test::HttpRequest request = server.requests().at(0);
    EXPECT_EQ(request.method, QByteArray("POST"));
    // The address in the product description is extended by a query. An address set by the host is
    // not, as a later test shows.
    EXPECT_EQ(request.target, QByteArray("/update?v2=true"));
    // The blank becomes %20 and the ampersand %26. Left as it is, the ampersand would split the ID
    // into two form fields.
    EXPECT_EQ(request.body, QByteArray("product_id=VS%20100%26x&product_version=2.0.1"));

    EXPECT_EQ(updater.newVersion(), QStringLiteral("2.1.0"));
    EXPECT_EQ(updater.downloadUrl(), QStringLiteral("http://127.0.0.1:1/VideoStudio-2.1.0.exe"));
    // The notes marked for English win over the neutral ones, although both are in the answer.
    EXPECT_EQ(updater.historyHtml(), QStringLiteral("English notes"));
    FwSettings* settings = FwSettings::instance();
    EXPECT_EQ(settings->appDownloadUrl(), updater.downloadUrl());
    EXPECT_EQ(settings->appForceMinVersion(false), QStringLiteral("2.0.5"));
    EXPECT_TRUE(settings->isSelfVersionIncluded(false));
    EXPECT_EQ(settings->appExcludeVersion(false), QStringLiteral("2.0.7;2.0.8"));
    // The flag selects the reseller's keys. The offer has no rules for them, so they stay empty.
    EXPECT_EQ(settings->appForceMinVersion(true), QString());
    EXPECT_GT(settings->appUpdateLastCheckTime(), 0u);
}

TEST_F(UpdateCheck, AnAnswerWithOnlyResellerRulesChangesOnlyTheResellerKeys) {
    FwSettings* settings = FwSettings::instance();
    // A value stored beforehand shows whether an answer without this rule overwrites or clears it.
    settings->setAppForceMinVersion(QStringLiteral("1.0"), false);
    // The root element has another name here and the answer still counts as an offer: the
    // available attribute matters, not the element's name.
    server.enqueue(HttpAnswer::withBody(R"(<u available="1"><update_rules_affiliate>
        <minimum_version>3.0</minimum_version></update_rules_affiliate></u>)"));
    EXPECT_TRUE(check().first);
    EXPECT_EQ(settings->appForceMinVersion(false), QStringLiteral("1.0"));
    EXPECT_EQ(settings->appForceMinVersion(true), QStringLiteral("3.0"));
    EXPECT_FALSE(settings->isSelfVersionIncluded(true));
    EXPECT_EQ(settings->appExcludeVersion(true), QString());
}

// One answer that must not count as an offer, with the reason the user gets to see.
struct FailureRow {
    const char* name;
    int status;
    const char* body;
    const char* reason; // "%1" stands for the product name
};

// Deep enough to exhaust the DOM parser's stack if it were ever handed to it.
const std::string kDeepAnswer = [] {
    // Opening and closing tags are collected separately and joined in order, so the 50000 levels
    // are well formed. The refusal is then due to the depth and not to broken markup.
    std::string open, close;
    for (int i = 0; i < 50000; ++i) {
        open += "<u>";
        close += "</u>";
    }
    return "<update available=\"1\">" + open + close + "</update>";
}();

class UpdateCheckFailure : public UpdateCheck, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(UpdateCheckFailure, ReportsTheReasonAndKeepsWhatWasStored) {
    const FailureRow& row = GetParam();
    FwSettings* settings = FwSettings::instance();
    // Both settings get old values first, so the checks at the end notice a failed answer that
    // overwrites or clears them.
    settings->setAppDownloadUrl(QStringLiteral("http://example.invalid/old.exe"));
    settings->setAppForceMinVersion(QStringLiteral("1.5"), false);
    // The answer goes out as HTML even when it holds XML, so the result must not depend on the
    // content type.
    server.enqueue(HttpAnswer::withBody(row.body, "text/html", row.status));

    const auto [newVersion, reason] = check();
    EXPECT_FALSE(newVersion);
    QString expected = QString::fromUtf8(row.reason);
    // For the first row "%1 is up to date." turns into "Video Studio is up to date."
    expected.replace(QStringLiteral("%1"), QStringLiteral("Video Studio"));
    EXPECT_EQ(reason, expected);
    EXPECT_EQ(settings->appDownloadUrl(), QStringLiteral("http://example.invalid/old.exe"));
    EXPECT_EQ(settings->appForceMinVersion(false), QStringLiteral("1.5"));
    // The up-to-date row does carry a download address; without an available version it must not
    // be taken over.
    EXPECT_EQ(updater.downloadUrl(), QString());
}

// Answers without an offer, answers that cannot be read and an HTTP failure each have their own
// reason. Status 500 shows code 401, the value of Qt's InternalServerError and not an HTTP status.
// The nested row holds just a pointer into kDeepAnswer, which lives as long as the program.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateCheckFailure,
    ::testing::Values(
        FailureRow{"UpToDate", 200,
                   "<update available=\"0\"><download url=\"http://x/y\"/></update>",
                   "%1 is up to date."},
        FailureRow{"NoAvailableAttribute", 200, "<update/>", "%1 is up to date."},
        FailureRow{"EmptyBody", 200, "", "Server response error."},
        FailureRow{"HtmlErrorPage", 200,
                   "<!DOCTYPE html><html><head><meta charset=utf-8><title>Oops</title></head>"
                   "<body>Bad gateway<br></body></html>",
                   "Server response error."},
        FailureRow{"DeeplyNestedAnswerIsRefused", 200, kDeepAnswer.c_str(),
                   "Server response error."},
        FailureRow{"ServerError", 500, "<update available=\"1\"/>",
                   "Connect internet error, please check your device and internet connection.\n"
                   "Error code: 401."}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

struct HugeAnswerRow {
    const char* name;
    qint64 length; // -1: without end and without a length
};

class HugeAnswer : public UpdateCheck, public ::testing::WithParamInterface<HugeAnswerRow> {};

// Regression: the answer's cap was checked only after the toolkit had buffered what the
// server sent, so a 256 MiB answer still cost about 200 MB before it was refused.
TEST_P(HugeAnswer, IsRefusedAtTheCapAsAServerError) {
    // The body starts like a proper offer, so it is the length that gets it refused.
    HttpAnswer huge = HttpAnswer::endless("<update available=\"1\"><history>");
    // The two rows cover a length known from the start, 256 shifted by 20 or 268435456 bytes, and
    // a stream that announces none. A check of the announced length alone would miss the second.
    huge.bodyLength = GetParam().length;
    server.setDefaultAnswer(huge);
    const auto [newVersion, reason] = check();
    EXPECT_FALSE(newVersion);
    EXPECT_EQ(reason, QStringLiteral("Server response error."));
    // What the client took: the cap and the sockets' own buffers, not the answer.
    EXPECT_LT(server.streamedBytes(), 16 << 20);
}

INSTANTIATE_TEST_SUITE_P(Answers, HugeAnswer,
                         ::testing::Values(HugeAnswerRow{"WithoutEnd", -1},
                                           HugeAnswerRow{"Of256MiB", qint64(256) << 20}),
                         [](const ::testing::TestParamInfo<HugeAnswerRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(UpdateCheck, ARefusedConnectionIsReportedAsAConnectionError) {
    // Replaces the address from SetUp with a port on which nothing listens, so the connection is
    // refused at once instead of timing out.
    describeProduct(QStringLiteral("http://127.0.0.1:%1/update").arg(HttpTestServer::unusedPort()));
    const auto [newVersion, reason] = check();
    EXPECT_FALSE(newVersion);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Connect internet error")))
        << reason.toStdString();
    // Code 1 equals Qt's ConnectionRefusedError, which tells this case from a timeout.
    EXPECT_TRUE(reason.endsWith(QStringLiteral("Error code: 1."))) << reason.toStdString();
}

TEST_F(UpdateCheck, AnUntrustedCertificateFailsTheCheckAndATrustedOneIsAnswered) {
    QSslCertificate certificate;
    QSslKey key;
    // A build without TLS, or one that cannot make the certificate, skips the test instead of
    // failing it.
    if (!QSslSocket::supportsSsl() || !HttpTestServer::makeSelfSignedCertificate(certificate, key))
        GTEST_SKIP() << "no TLS support";
    HttpTestServer tls;
    ASSERT_TRUE(tls.listenTls(certificate, key));
    // A default answer stays available for both checks, so the first one, which fails, uses up
    // nothing.
    tls.setDefaultAnswer(HttpAnswer::withBody(kOffer));
    describeProduct(tls.tlsUrl(QStringLiteral("/update")).toString());
    const auto [newVersion, reason] = check();
    EXPECT_FALSE(newVersion);
    // Code 6 equals Qt's SslHandshakeFailedError.
    EXPECT_TRUE(reason.endsWith(QStringLiteral("Error code: 6."))) << reason.toStdString();
    // The handshake ends before any HTTP is sent, so the server must not have seen the posted
    // product data.
    EXPECT_EQ(tls.requestCount(), 0);

    // Once the certificate is trusted the same server answers.
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificate(certificate);
    // The updater is not given a configuration of its own here; the next check picks up the
    // certificate through the default one.
    QSslConfiguration::setDefaultConfiguration(trusting);
    // Drops connections and cached state from the failed attempt, so the next check makes a new
    // handshake under the changed configuration.
    nam.clearConnectionCache();
    EXPECT_TRUE(check().first);
    EXPECT_EQ(tls.requestCount(), 1);
}

TEST_F(UpdateCheck, AServerThatNeverAnswersFailsOnceTheTimeoutIsOver) {
    server.setDefaultAnswer(HttpAnswer::silent());
    // Far below kWaitMs, so it is the updater's own limit that ends the check. If it did not fire,
    // check() would return its marker text and the prefix would not match.
    updater.setRequestTimeout(300);
    const auto [newVersion, reason] = check();
    EXPECT_FALSE(newVersion);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Connect internet error")))
        << reason.toStdString();
}

// One byte every 50 ms: the connection never falls silent, yet the whole answer would take
// about 20 s.
TEST_F(UpdateCheck, ASlowServerFailsOnceTheTimeoutIsOverAndANewCheckIsPostedAfterwards) {
    HttpAnswer slow = HttpAnswer::withBody(kOffer);
    slow.trickleMs = 50;
    server.enqueue(slow);
    // At one byte per 50 ms about ten bytes arrive within this limit. A timer restarted by each
    // byte would never run out, so the limit has to cover the whole exchange.
    updater.setRequestTimeout(500);
    QElapsedTimer elapsed;
    elapsed.start();
    const auto [newVersion, reason] = check();
    // Well below both kWaitMs and the time the full answer would need, so neither can be what
    // ended the check.
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_FALSE(newVersion);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Connect internet error")))
        << reason.toStdString();

    server.enqueue(HttpAnswer::withBody(kOffer));
    EXPECT_TRUE(check().first);
    // The second request proves that the timed-out check no longer counts as pending; a pending
    // one would have kept the new check from being posted.
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(UpdateCheck, WithoutAManagerOrAWebAddressNothingIsPostedButTheAttemptIsNoted) {
    // The empty address goes with a missing manager. The other two have a manager but a scheme
    // other than http or https.
    for (const char* address : {"", "file:///etc/passwd", "ftp://127.0.0.1/update"}) {
        SCOPED_TRACE(address);
        // Hides the fixture's updater on purpose: each round starts with an object that has no
        // earlier state.
        FwApplicationUpdate updater;
        updater.setNetworkAccessManager(*address ? &nam : nullptr);
        updater.setUpdateRequestUrl(QString::fromLatin1(address));
        // Reset to zero so that a time found afterwards can only stem from this attempt.
        FwSettings::instance()->setAppUpdateLastCheckTime(0);
        QSignalSpy result(&updater, &FwApplicationUpdate::appUpdateCheckResult);
        QString reason;
        EXPECT_FALSE(updater.checkApplicationUpdate(reason));
        EXPECT_EQ(reason, QStringLiteral("No Internet Access."));
        // No event loop runs between the call and this line, so the result was emitted inside the
        // call, with the same text as the reason argument.
        ASSERT_EQ(result.count(), 1);
        EXPECT_FALSE(result.at(0).at(0).toBool());
        EXPECT_EQ(result.at(0).at(1).toString(), QStringLiteral("No Internet Access."));
        EXPECT_GT(FwSettings::instance()->appUpdateLastCheckTime(), 0u);
    }
    // The wait has to run out: a request that arrives late would still be noticed within the 200
    // ms.
    EXPECT_FALSE(server.waitForRequests(1, 200));
}

TEST_F(UpdateCheck, AManagerDeletedBeforeTheCheckIsNotUsedAfterwards) {
    FwApplicationUpdate own;
    auto* manager = new QNetworkAccessManager;
    own.setNetworkAccessManager(manager);
    // The updater still knows the manager when it is deleted. It must notice this and report the
    // missing access instead of using the old pointer.
    delete manager;
    QString reason;
    EXPECT_FALSE(own.checkApplicationUpdate(reason));
    EXPECT_EQ(reason, QStringLiteral("No Internet Access."));
    EXPECT_FALSE(server.waitForRequests(1, 100));
}

TEST_F(UpdateCheck, DebugCopiesOfRequestAndAnswerKeepNoPassword) {
    QDir().mkpath(layout.debugBase());
    QUrl address = server.url(QStringLiteral("/u"));
    // Puts a user name and password into the address, which the stored copy of the request must
    // leave out.
    address.setUserInfo(QStringLiteral("reseller:secret"));
    updater.setUpdateRequestUrl(address.toString());
    server.enqueue(HttpAnswer::withBody(kOffer));
    EXPECT_TRUE(check().first);
    const QString dir = FwResourceMgr::instance()->testOutputDir();
    const QByteArray request = mp::test::readAll(dir + QStringLiteral("/update_req"));
    // The copy of the request consists of the address, a line break and the posted form. The two
    // checks on start and end pin that layout without naming the port.
    EXPECT_TRUE(request.startsWith("url is:http://")) << request.constData();
    EXPECT_TRUE(request.endsWith("\nproduct_id=VS%20100%26x&product_version=2.0.1"));
    EXPECT_FALSE(request.contains("secret"));
    // The answer is kept byte for byte, including the blanks that are trimmed from the parsed
    // values.
    EXPECT_EQ(mp::test::readAll(dir + QStringLiteral("/update")), QByteArray(kOffer));
}

TEST_F(UpdateCheck, TheHostsRequestAddressIsUsedAsItStands) {
    updater.setUpdateRequestUrl(server.url(QStringLiteral("/custom?a=1")).toString());
    server.enqueue(HttpAnswer::withBody(kOffer));
    EXPECT_TRUE(check().first);
    ASSERT_EQ(server.requestCount(), 1);
    // Neither the product's address nor the extra query is used once the host has set its own.
    EXPECT_EQ(server.requests().at(0).target, QByteArray("/custom?a=1"));
}

TEST_F(UpdateCheck, ASecondCheckWhileOneIsPendingPostsNothing) {
    server.setDefaultAnswer(HttpAnswer::silent());
    QString reason;
    EXPECT_TRUE(updater.checkApplicationUpdate(reason));
    // Makes sure the first check is really under way before the second one is tried.
    ASSERT_TRUE(server.waitForRequests(1, kWaitMs));
    // Returns true although it posts nothing: to the caller a pending check counts as started.
    EXPECT_TRUE(updater.checkApplicationUpdate(reason));
    EXPECT_FALSE(server.waitForRequests(2, 300));
}

TEST_F(UpdateCheck, ACancelledCheckReportsNothingAndAllowsANewOne) {
    HttpAnswer late = HttpAnswer::withBody(kOffer);
    // The delay leaves time to cancel between the request's arrival and the answer.
    late.delayMs = 200;
    server.setDefaultAnswer(late);
    QSignalSpy result(&updater, &FwApplicationUpdate::appUpdateCheckResult);
    QString reason;
    ASSERT_TRUE(updater.checkApplicationUpdate(reason));
    ASSERT_TRUE(server.waitForRequests(1, kWaitMs));
    updater.cancelUpdateCheck();
    // 600 ms is three times the server's delay, so an answer that was still processed would have
    // shown up by now.
    EXPECT_FALSE(result.wait(600));
    EXPECT_EQ(updater.newVersion(), QString());

    // The cancelled check must not block this one. It gets the same delayed answer and completes.
    EXPECT_TRUE(check().first);
    EXPECT_EQ(updater.newVersion(), QStringLiteral("2.1.0"));
}

struct HistoryRow {
    const char* name;
    // A fragment of XML placed inside the root element of the answer.
    const char* histories;
    const char* language;
    const char* expected;
};

class UpdateHistory : public UpdateCheck, public ::testing::WithParamInterface<HistoryRow> {};

TEST_P(UpdateHistory, ChoosesTheSettingLanguagesNotesElseTheNeutralOnes) {
    const HistoryRow& row = GetParam();
    layout.mkdir(QStringLiteral("language/de"));
    FwResourceMgr::release();
    FwSettings::instance()->setCurrentLanguage(QString::fromLatin1(row.language));
    server.enqueue(
        HttpAnswer::withBody(QByteArray("<u available=\"1\">") + row.histories + "</u>"));
    EXPECT_TRUE(check().first);
    // Compared as std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(updater.historyHtml().toStdString(), row.expected);
}

// The last match wins within its group: "zwei" replaces "eins". An empty lang attribute counts as
// neutral, so "second" replaces "first" although English notes stand between them. Notes for
// another language are never a fallback, and without a match the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateHistory,
    ::testing::Values(HistoryRow{"LaterOfTwoForTheLanguage",
                                 "<history lang=\"de\">eins</history><history>neutral</history>"
                                 "<history lang=\"de\">zwei</history>",
                                 "de", "zwei"},
                      HistoryRow{"LastNeutralWhenNoneForTheLanguage",
                                 "<history>first</history><history lang=\"en\">english</history>"
                                 "<history lang=\"\">second</history>",
                                 "de", "second"},
                      HistoryRow{"EmptyWithoutAny", "", "de", ""},
                      HistoryRow{"OtherLanguagesSkipped", "<history lang=\"fr\">fr</history>", "en",
                                 ""}),
    [](const ::testing::TestParamInfo<HistoryRow>& info) { return std::string(info.param.name); });

} // namespace
