// The reseller customisation: flags file, affiliate description, gate and web requests.
#include "FwAffiliateInfo.h"
#include "FwProductInfo.h"
#include "FwSettings.h"
#include "FwTestKit.h"
#include "FwTestTools.h"
#include "HttpTestServer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkAccessManager>

namespace {

using mp::test::FwLayout;
using mp::test::HttpAnswer;
using mp::test::HttpTestServer;

// In this tri-state 0 means hide, 1 means show and 2 means nothing was said.
struct StateRow {
    const char* text;
    int state;
};

// Needs no set-up, because parseControlState is called on the class with nothing but the text.
class ControlState : public ::testing::TestWithParam<StateRow> {};

// One check per row, so a failing text is reported as a test of its own.
TEST_P(ControlState, ReadsTheTriStateOfAText) {
    EXPECT_EQ(FwAffiliateInfo::parseControlState(QString::fromLatin1(GetParam().text)),
              GetParam().state);
}

// Words and digits run in opposite directions: "true" answers a "hide" question and gives 0, while
// a digit is the state itself, so "1" gives 1. Blanks around the text are ignored, but case
// counts, so "TRUE" is as unknown as "yes" and gives 2.
INSTANTIATE_TEST_SUITE_P(Texts, ControlState,
                         ::testing::Values(StateRow{"", 2}, StateRow{"true", 0},
                                           StateRow{"false", 1}, StateRow{"1", 1}, StateRow{"0", 0},
                                           StateRow{" true\n", 0}, StateRow{"yes", 2},
                                           StateRow{"TRUE", 2}, StateRow{"2", 2}));

// A product whose description already switches pop after install on and names the
// affiliate-control and counting addresses.
class Affiliate : public ::testing::Test {
protected:
    // Releases the instance first so that nothing read by an earlier test remains. The server must
    // be listening before describeProduct, which writes its address into the description. A failed
    // ASSERT here makes the test framework skip the test body.
    void SetUp() override {
        FwAffiliateInfo::release();
        layout.mkdir(QStringLiteral("language/en"));
        ASSERT_TRUE(server.listen());
    }
    // Runs while the members still exist, so the affiliate object is gone before the network
    // manager it was given. The type families are static and would otherwise carry "shop" over to
    // the next test.
    void TearDown() override {
        FwAffiliateInfo::release();
        FwAffiliateInfo::setAffiliateTypeFamilies({}, {});
    }

    // One arg() call replaces all three %1, so counting and control requests reach the local
    // server. The other addresses use the reserved .invalid domain, which never resolves.
    // Uninstall counting is marked enable="0" here, in contrast to the install one.
    void describeProduct() {
        const QString base = server.url(QStringLiteral("")).toString();
        FwProductInfo::instance()->parseProductInfoContent(
            QStringLiteral(
                "<Product_Info><Product><Name>Video Studio</Name><ProductID>vs1</ProductID>"
                "<Version>2.0</Version><GUID>{ABC}</GUID><Language lang=\"en\">"
                "<ProductUrl>http://example.invalid/product</ProductUrl>"
                "<AfterInstallUrl enable=\"1\">http://example.invalid/thanks</AfterInstallUrl>"
                "<AfterInstallCountingUrl enable=\"1\">%1/count</AfterInstallCountingUrl>"
                "<AfterUninstallCountingUrl enable=\"0\">%1/uncount</AfterUninstallCountingUrl>"
                "<CustomAffiliateControlUrl>%1/control</CustomAffiliateControlUrl>"
                "</Language></Product></Product_Info>")
                .arg(base));
    }

    // The gate value that the control answer stored, once it is stored; -1 when never.
    static int awaitedGate() {
        // Reads with an invalid default, so "not stored yet" can be told from a stored 0. Without
        // that, a test waiting for an answer could not distinguish a closed gate from a missing
        // value.
        const auto stored = [] {
            return FwSettings::instance()->readValueUnderGuid(
                QStringLiteral("custom_affiliate_control"), {});
        };
        return mp::test::waitFor([&] { return stored().isValid(); }) ? stored().toInt() : -1;
    }

    // A failed ASSERT leaves only this helper and not the calling test, which then goes on and
    // reports its own failures as well.
    void readAffiliate(const QString& xml) {
        ASSERT_TRUE(FwProductInfo::instance()->parseAffiliateInfoContent(xml));
    }

    // Destroyed in reverse order: the network manager goes before the server its requests are
    // connected to, and the layout goes last.
    FwLayout layout;
    HttpTestServer server;
    QNetworkAccessManager nam;
};

// The blanks around values are deliberate and must be trimmed. The type is blank, the code hides
// the id 123 behind "?Affiliate=", and the three hide elements cover the three states: "true"
// gives 0, "1" gives 1 and "yes" gives 2.
const char kAffiliateXml[] = R"(<affiliate>
  <affiliate_type value=" "/>
  <purchase_code value=" xyz?Affiliate=123 "/>
  <custom_version value="2.0.1-aff"/>
  <custom_product_url> http://reseller.invalid/product </custom_product_url>
  <custom_after_install_counting_url enable="true">http://reseller.invalid/c</custom_after_install_counting_url>
  <custom_hide_update>true</custom_hide_update>
  <custom_hide_product_link>1</custom_hide_product_link>
  <custom_hide_support_link>yes</custom_hide_support_link>
  <custom_pop_feedback_whenSupportHide> false </custom_pop_feedback_whenSupportHide>
</affiliate>)";

// Starts with the ordinary switch on, so the file has to clear it and not merely leave it alone,
// while the forced and uninstall switches have to be turned on. The update flag is absent and
// stays false.
TEST_F(Affiliate, FlagsFileSetsAndClearsThePopUpSwitchesBySubstring) {
    describeProduct();
    FwProductInfo* product = FwProductInfo::instance();
    ASSERT_TRUE(product->isPopAfterinstallUrl());
    product->parseAffiliateInfoExtContent(
        QStringLiteral("[x]\npopup_url_after_install=0\npopup_url_after_install_force=1\n"
                       "popup_url_after_uninstall=1\nIs_this_file_affiliate=1\n"),
        QString(), false, false);
    EXPECT_FALSE(product->isPopAfterinstallUrl());
    EXPECT_TRUE(product->isPopAfterInstallForceUrl());
    EXPECT_TRUE(product->isPopAfterUninstallUrl());
    EXPECT_TRUE(product->isAffiliate());
    EXPECT_FALSE(product->isUpdateVersion());
    // The key may stand on any line, but its case must match: the lower-case spelling in the next
    // check is not recognised.
    EXPECT_TRUE(product->trytoSureUpdateVersion(QStringLiteral("a\nIs_this_file_update=1")));
    EXPECT_FALSE(product->trytoSureUpdateVersion(QStringLiteral("is_this_file_update=1")));
}

// "popup_url_after_install" is a prefix of the forced key, so a search for the name alone would
// switch both on. Searching with "=1" included avoids this, because the forced key continues with
// "_force". The product is left undescribed so that the ordinary switch starts off.
TEST_F(Affiliate, TheForcedPopUpKeyDoesNotSwitchOnTheOrdinaryOne) {
    FwProductInfo* product = FwProductInfo::instance();
    ASSERT_FALSE(product->isPopAfterinstallUrl());
    product->parseAffiliateInfoExtContent(QStringLiteral("popup_url_after_install_force=1\n"),
                                          QString(), false, false);
    EXPECT_TRUE(product->isPopAfterInstallForceUrl());
    EXPECT_FALSE(product->isPopAfterinstallUrl());
}

// With no stored gate value the gate counts as open, so the reseller's address and version replace
// the product's own. The three control states come from the hide elements through the tri-state
// reading.
TEST_F(Affiliate, TheDescriptionSpeaksFirstWhileTheGateIsOpen) {
    describeProduct();
    readAffiliate(QString::fromUtf8(kAffiliateXml));
    const FwProductInfo* product = FwProductInfo::instance();
    EXPECT_EQ(product->productUrl(), QStringLiteral("http://reseller.invalid/product"));
    EXPECT_EQ(product->productVersion(), QStringLiteral("2.0.1-aff"));
    // Only the part after "Affiliate=" of the purchase code is the pure id; the closed-gate test
    // below shows that affiliateID keeps the whole code.
    EXPECT_EQ(product->pureAffiliateID(), QStringLiteral("123"));
    EXPECT_EQ(product->updateControlState(), 0);
    EXPECT_EQ(product->productControlState(), 1);
    EXPECT_EQ(product->supportControlState(), 2);
    EXPECT_FALSE(product->popFeedbackWhenSupportHided());
    EXPECT_TRUE(product->homePageOnlyShowLinkWhenHided());
    // "true" on the counting element switches counting off.
    EXPECT_FALSE(product->isAccessUrlAfterInstall());
}

TEST_F(Affiliate, AClosedGateSilencesEverythingButTheAffiliateId) {
    describeProduct();
    // Stored before the description is read. The control test shows that a value stored later
    // leaves the running gate at 1, so the order of these two lines matters.
    FwSettings::instance()->setValueUnderGuid(QStringLiteral("custom_affiliate_control"), 0);
    readAffiliate(QString::fromUtf8(kAffiliateXml));
    const FwProductInfo* product = FwProductInfo::instance();
    EXPECT_EQ(product->productUrl(), QStringLiteral("http://example.invalid/product"));
    EXPECT_EQ(product->productVersion(), QStringLiteral("2.0"));
    // The description says "true", which would give 0. With the gate closed it is not consulted,
    // and 2 is the answer for "nothing said".
    EXPECT_EQ(product->updateControlState(), 2);
    EXPECT_TRUE(product->isAccessUrlAfterInstall());
    // The id is still needed with a closed gate, since it goes into the requests sent to the
    // server.
    EXPECT_EQ(product->affiliateID(), QStringLiteral("xyz?Affiliate=123"));
    EXPECT_FALSE(product->popFeedbackWhenSupportHided());
}

// A refused description must leave the product as it was, so its own address is checked after both
// attempts. The deep text is well-formed, with 50000 elements inside each other, so it is refused
// for its depth and not for a syntax error.
TEST_F(Affiliate, AMalformedDescriptionIsIgnored) {
    describeProduct();
    EXPECT_FALSE(
        FwProductInfo::instance()->parseAffiliateInfoContent(QStringLiteral("<a><b></a>")));
    // Nested deep enough to overflow the DOM parser's stack: refused, not parsed.
    const QString deep =
        QStringLiteral("<a>").repeated(50000) + QStringLiteral("</a>").repeated(50000);
    EXPECT_FALSE(FwProductInfo::instance()->parseAffiliateInfoContent(deep));
    EXPECT_EQ(FwProductInfo::instance()->productUrl(),
              QStringLiteral("http://example.invalid/product"));
}

TEST_F(Affiliate, TheControlAnswerClosesTheGateFromTheNextStartAndIsAskedOnceADay) {
    describeProduct();
    readAffiliate(QString::fromUtf8(kAffiliateXml));
    // Queued before the request is made, so the server has its answer ready when the request
    // arrives.
    server.enqueue(HttpAnswer::withBody("0 closed", "text/plain"));
    FwAffiliateInfo* affiliate = FwAffiliateInfo::instance();
    affiliate->setNetworkAccessManager(&nam);
    ASSERT_TRUE(affiliate->requestAffiliateControl());
    ASSERT_TRUE(server.waitForRequests(1, 10000));
    EXPECT_EQ(server.requests().at(0).path(), QByteArray("/control"));
    // A blank affiliate type is sent as type=3. The id is the pure 123 and not the whole purchase
    // code, and the version is the reseller's 2.0.1-aff because the gate is still open at this
    // point.
    EXPECT_EQ(server.requests().at(0).body,
              QByteArray("type=3&aff_id=123&product_id=vs1&product_version=2.0.1-aff"));

    FwSettings* settings = FwSettings::instance();
    const auto stored = [settings](const char* key) {
        return settings->readValueUnderGuid(QString::fromLatin1(key), QVariant());
    };
    EXPECT_TRUE(mp::test::waitFor([&] { return stored("custom_affiliate_control").isValid(); }));
    EXPECT_EQ(stored("custom_affiliate_control").toInt(), 0);
    // The date is stored as seconds since the epoch; 60 seconds of tolerance allow for a slow run.
    EXPECT_NEAR(stored("request_affiliate_control_date").toLongLong(),
                QDateTime::currentSecsSinceEpoch(), 60);
    EXPECT_EQ(affiliate->gate(), 1); // takes effect at the next start

    // The date just stored is what refuses this second call. The short wait then confirms that
    // nothing was sent in spite of the false result.
    EXPECT_FALSE(affiliate->requestAffiliateControl());
    EXPECT_FALSE(server.waitForRequests(2, 200));
}

// The families are set before the second reading, so that "shop" is sent as type=1. The replace
// has to match the XML line exactly; otherwise the type would stay blank and be sent as type=3.
TEST_F(Affiliate, AFailedControlRequestKeepsTheGateAndAsksAgain) {
    describeProduct();
    readAffiliate(QString::fromUtf8(kAffiliateXml));
    FwAffiliateInfo::setAffiliateTypeFamilies({QStringLiteral("shop")}, {});
    readAffiliate(QString::fromUtf8(kAffiliateXml)
                      .replace(QStringLiteral("<affiliate_type value=\" \"/>"),
                               QStringLiteral("<affiliate_type value=\"shop\"/>")));
    // The 503 makes the request fail although the body looks like a valid answer. The gate value 1
    // is stored all the same, but no request date, and so the next call is allowed on the same
    // day.
    server.enqueue(HttpAnswer::withBody("1", "text/plain", 503));
    FwAffiliateInfo* affiliate = FwAffiliateInfo::instance();
    affiliate->setNetworkAccessManager(&nam);
    ASSERT_TRUE(affiliate->requestAffiliateControl());
    ASSERT_TRUE(server.waitForRequests(1, 10000));
    EXPECT_TRUE(server.requests().at(0).body.startsWith("type=1&"));

    FwSettings* settings = FwSettings::instance();
    EXPECT_EQ(awaitedGate(), 1);
    EXPECT_FALSE(settings->readValueUnderGuid(QStringLiteral("request_affiliate_control_date"), {})
                     .isValid());
    server.enqueue(HttpAnswer::withBody("1", "text/plain"));
    EXPECT_TRUE(affiliate->requestAffiliateControl());
}

// The body starts with "0", which would close the gate if it were accepted. A stored value of 1
// therefore proves that the answer of just over 2 MiB was rejected for its size.
TEST_F(Affiliate, AControlAnswerLargerThanTheLimitIsMalformedAndKeepsTheGate) {
    describeProduct();
    readAffiliate(QString::fromUtf8(kAffiliateXml));
    server.enqueue(HttpAnswer::withBody("0" + QByteArray(2 * 1024 * 1024, ' '), "text/plain"));
    FwAffiliateInfo* affiliate = FwAffiliateInfo::instance();
    affiliate->setNetworkAccessManager(&nam);
    ASSERT_TRUE(affiliate->requestAffiliateControl());
    EXPECT_EQ(awaitedGate(), 1);
}

// Regression: the limit was checked only after the toolkit had buffered what the server sent.
TEST_F(Affiliate, AnEndlessControlAnswerIsCutAtTheLimitAndKeepsTheGate) {
    describeProduct();
    readAffiliate(QString::fromUtf8(kAffiliateXml));
    // This answer never finishes, so a check made only at the end of the reply would never run.
    // The request has to be cut while data is still arriving.
    server.enqueue(HttpAnswer::endless("0 "));
    FwAffiliateInfo* affiliate = FwAffiliateInfo::instance();
    affiliate->setNetworkAccessManager(&nam);
    ASSERT_TRUE(affiliate->requestAffiliateControl());
    EXPECT_EQ(awaitedGate(), 1);
    // The bound of 16 MiB is on what the server sent, which can be more than the client has read
    // by the time it stops.
    EXPECT_LT(server.streamedBytes(), 16 << 20);
}

// Adds one precondition at a time: first there is no manager, then a manager but no affiliate id,
// since no affiliate description was read. The final wait shows that neither call reached the
// server.
TEST_F(Affiliate, NoControlRequestWithoutManagerAddressOrId) {
    describeProduct();
    FwAffiliateInfo* affiliate = FwAffiliateInfo::instance();
    EXPECT_FALSE(affiliate->requestAffiliateControl()); // no manager
    affiliate->setNetworkAccessManager(&nam);
    EXPECT_FALSE(affiliate->requestAffiliateControl()); // no affiliate id
    EXPECT_FALSE(server.waitForRequests(1, 200));
}

// The server accepts the request but never answers, so the awaited call can only return through
// its own time limit. The first argument selects the install address, the second makes the call
// wait.
TEST_F(Affiliate, AnAwaitedCountingRequestGivesUpAfterThreeSeconds) {
    describeProduct();
    server.setDefaultAnswer(HttpAnswer::silent());
    FwAffiliateInfo* affiliate = FwAffiliateInfo::instance();
    affiliate->setNetworkAccessManager(&nam);
    QElapsedTimer elapsed;
    elapsed.start();
    affiliate->accessCountingUrl(true, true);
    const qint64 ms = elapsed.elapsed();
    // Timers may fire slightly early, hence the 100 ms below the limit; the 5000 ms above it leave
    // room for a loaded machine.
    EXPECT_GE(ms, FwAffiliateInfo::kCountingWaitMs - 100);
    EXPECT_LT(ms, FwAffiliateInfo::kCountingWaitMs + 5000);
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().at(0).path(), QByteArray("/count"));
    // Without an affiliate description the id is empty but its field is still sent, and the
    // version is the product's own 2.0.
    EXPECT_EQ(server.requests().at(0).body,
              QByteArray("aff_id=&product_id=vs1&product_version=2.0&lang=en"));
}

// With false as its first argument the call goes to the uninstall address. That address is marked
// enable="0", so accessCountingUrl itself does not look at the switch; a caller who wants it
// respected has to ask first.
TEST_F(Affiliate, AnAnsweredCountingRequestReturnsAtOnceAndIsLogged) {
    describeProduct();
    // Created ahead of the request, so that the folder for debugging output exists when the log is
    // written.
    QDir().mkpath(layout.debugBase());
    server.setDefaultAnswer(HttpAnswer::withBody("ok", "text/plain"));
    FwAffiliateInfo* affiliate = FwAffiliateInfo::instance();
    affiliate->setNetworkAccessManager(&nam);
    QElapsedTimer elapsed;
    elapsed.start();
    affiliate->accessCountingUrl(false, true);
    // An answer has to end the wait early. Without that, every answered request would still hold
    // up the caller for the full limit.
    EXPECT_LT(elapsed.elapsed(), FwAffiliateInfo::kCountingWaitMs);
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().at(0).path(), QByteArray("/uncount"));
    const QByteArray log =
        mp::test::readAll(FwResourceMgr::instance()->testOutputDir() + QStringLiteral("/aff.log"));
    // The texts are matched without what stands before the colon, so the test does not depend on
    // how a log line begins.
    EXPECT_TRUE(log.contains(":    access uninstall counting url:\n")) << log.constData();
    EXPECT_TRUE(log.contains(":    args:aff_id=&product_id=vs1")) << log.constData();
}

} // namespace
