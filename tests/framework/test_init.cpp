// Framework start-up and shut-down end to end on application folders built per test.
#include "Framework.h"
#include "FwAffiliateInfo.h"
#include "FwApplicationUpdate.h"
#include "FwInstallInfo.h"
#include "FwProductInfo.h"
#include "FwResourceMgr.h"
#include "FwSettings.h"
#include "FwTestKit.h"
#include "FwTestTools.h"
#include "FwWebRequest.h"
#include "HttpTestServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QUrl>

#include <string>
#include <vector>

namespace {

using mp::test::FwLayout;
using mp::test::HttpAnswer;
using mp::test::HttpTestServer;

// Catches what the framework hands to the user's browser.
class UrlRecorder {
public:
    // The installed function keeps a pointer to this object, so the recorder must stay in place
    // until its destructor has removed the function.
    UrlRecorder() {
        fw::setWebAddressOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
    }
    // Removes the function before the list it writes to is gone.
    ~UrlRecorder() { fw::setWebAddressOpener(nullptr); }
    // Addresses in the order in which they were handed over; an empty list means that the browser
    // was never asked.
    QStringList opened;
};

// argv as a host gets it; the first entry is the program.
class Args {
public:
    // Forwards to the vector form, which the parameterised tests use directly with the arguments
    // of their row.
    Args(std::initializer_list<const char*> args) : Args(std::vector<const char*>(args)) {}
    // Pointers are collected only after every string is stored. Taken earlier, they could dangle,
    // because a growing vector moves its strings and short strings keep their characters inside
    // the object.
    explicit Args(const std::vector<const char*>& args) {
        m_text.emplace_back("videostudio");
        for (const char* a : args)
            m_text.emplace_back(a);
        for (std::string& s : m_text)
            m_ptrs.push_back(s.data());
        // By C convention argv ends with a null pointer. argc() counts the strings and so leaves
        // it out: {"-l", "de"} gives 3, with the program name.
        m_ptrs.push_back(nullptr);
    }
    int argc() const { return int(m_text.size()); }
    char** argv() { return m_ptrs.data(); }

private:
    std::vector<std::string> m_text;
    std::vector<char*> m_ptrs;
};

// The defaults describe a complete product; a test changes just the field it is about and passes
// the rest on to productXml.
struct ProductOptions {
    bool afterInstallEnabled = true;
    QString productUrl = QStringLiteral("http://example.invalid/product");
    QString name = QStringLiteral("Video Studio");
};

class FrameworkInit : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first, since productXml puts the server's address into the description.
        ASSERT_TRUE(server.listen());
        layout.mkdir(QStringLiteral("language/en"));
    }
    // Runs before the members are destroyed, so the framework shuts down while the folder, the
    // server and the recorder still exist. Tests may already have called uninit themselves, which
    // relies on a second call being harmless.
    void TearDown() override { Framework::uninit(); }

    // Update, counting and control addresses point to the test server, where requests can be
    // examined. The pages meant for a browser use example.invalid and show up in the recorder.
    QByteArray productXml(const ProductOptions& o = {}) const {
        const QString base = server.url(QString()).toString();
        // The four values go in with a single arg call, which fills all places in one pass, so a
        // percent sign inside a value is not taken for another place. Name and product address are
        // escaped because characters such as "&" would break the XML.
        return QStringLiteral(
                   "<Product_Info><Company><FullName>Test Company</FullName><Title>Test</Title>"
                   "</Company><Product><Name>%1</Name><ProductID>vs1</ProductID>"
                   "<Version>2.0</Version><GUID>{1234-ABCD}</GUID>"
                   "<UpdateUrl>%2/update</UpdateUrl><Language lang=\"en\"><Name>%1</Name>"
                   "<ProductUrl>%3</ProductUrl><HomePage>http://example.invalid/</HomePage>"
                   "<AfterInstallUrl enable=\"%4\">http://example.invalid/thanks</AfterInstallUrl>"
                   "<AfterInstallCountingUrl enable=\"1\">%2/count</AfterInstallCountingUrl>"
                   "<AfterUninstallCountingUrl enable=\"0\">%2/uncount</AfterUninstallCountingUrl>"
                   "<CustomAffiliateControlUrl>%2/control</CustomAffiliateControlUrl>"
                   "</Language></Product></Product_Info>")
            .arg(o.name.toHtmlEscaped(), base, o.productUrl.toHtmlEscaped(),
                 o.afterInstallEnabled ? QStringLiteral("1") : QStringLiteral("0"))
            .toUtf8();
    }
    void writePlainLayout(const ProductOptions& o = {}) {
        layout.write(QStringLiteral("product/product.xml"), productXml(o));
        layout.write(QStringLiteral("product/product_extend.xml"),
                     "<Extend><Param name=\"isSupportAutoUpdate\" value=\"1\"/></Extend>");
    }
    // The purchase code 77 turns up again as aff_id in the expected request bodies, and the custom
    // address is expected to replace the product address of the description.
    void writeResellerFiles() {
        layout.write(QStringLiteral("aff.ini"), "[aff]\nIs_this_file_affiliate=1\n");
        layout.write(QStringLiteral("product/affiliate.xml"),
                     "<affiliate><purchase_code value=\"77\"/>"
                     "<custom_product_url>http://reseller.invalid/p</custom_product_url>"
                     "</affiliate>");
        layout.write(QStringLiteral("product/affiliate_special.xml"), "<special/>");
    }
    // Takes its own Args because argv() hands out writable pointers; the argument needs to live
    // only for the duration of the call.
    static void init(Args args) { Framework::init(0, args.argc(), args.argv()); }
    // The invalid default makes a missing key read as an empty string in the checks, so it cannot
    // be mistaken for a stored copy.
    static QVariant guidValue(const char* key) {
        return FwSettings::instance()->readValueUnderGuid(QLatin1String(key), QVariant());
    }

    FwLayout layout;
    HttpTestServer server;
    UrlRecorder browser;
};

TEST_F(FrameworkInit, APlainLayoutStartsTheServicesAndUninitLeavesNothingBehind) {
    writePlainLayout();
    init({});
    EXPECT_EQ(FwProductInfo::instance()->productNativeName(), QStringLiteral("Video Studio"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Test Company"));
    EXPECT_FALSE(Framework::isAppUsedToPopUrl());
    QNetworkAccessManager* nam = Framework::networkAccessManager();
    FwApplicationUpdate* updater = Framework::applicationUpdate();
    ASSERT_NE(nam, nullptr);
    ASSERT_NE(updater, nullptr);
    EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_AnimateMenu));
    EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_FadeTooltip));
    // Expects the wait to run out: no request may arrive within 100 ms when the reseller files are
    // absent.
    EXPECT_FALSE(server.waitForRequests(1, 100)); // an ordinary build asks no reseller

    // A second start-up changes nothing.
    init({"-l", "de"});
    // Equal pointers show that the second call kept the running services and did not build new
    // ones.
    EXPECT_EQ(Framework::networkAccessManager(), nam);
    EXPECT_EQ(Framework::applicationUpdate(), updater);

    Framework::uninit();
    EXPECT_EQ(Framework::networkAccessManager(), nullptr);
    EXPECT_EQ(Framework::applicationUpdate(), nullptr);
    EXPECT_EQ(FwAffiliateInfo::existing(), nullptr);
    Framework::uninit(); // twice is harmless
}

TEST_F(FrameworkInit, ThePlatformStyleIsForgottenWhenTheApplicationReplacesIt) {
    writePlainLayout();
    // The QApplication is shared by the tests of this program, so the style is remembered here and
    // set again at the end.
    const QString styleName = QApplication::style()->objectName();
    init({});
    EXPECT_EQ(Framework::platformStyle(), QApplication::style());
    // The application deletes its old style when it gets a new one.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    // Must have become null by itself. A plain pointer would still hold the address of the deleted
    // style.
    EXPECT_EQ(Framework::platformStyle(), nullptr);
    QApplication::setStyle(QStyleFactory::create(styleName));
}

TEST_F(FrameworkInit, AnEncipheredDescriptionWinsOverThePlainOne) {
    // The two descriptions differ in the product name: the plain file says "Plain Name", the
    // enciphered one keeps the default "Video Studio". The name read back thus tells which file
    // was used.
    ProductOptions o;
    o.name = QStringLiteral("Plain Name");
    writePlainLayout(o);
    layout.write(QStringLiteral("product/product.info"),
                 mp::test::encipherDescription(productXml()));
    init({});
    EXPECT_EQ(FwProductInfo::instance()->productNativeName(), QStringLiteral("Video Studio"));
}

// Runs two start-ups on one folder. The first has the reseller files and must store copies of them
// in the settings; the second lacks the reseller description and must reach the same product
// address from those copies.
TEST_F(FrameworkInit, AResellerBuildKeepsCopiesAsksForControlAndAnUpdateBuildReadsThemBack) {
    writePlainLayout();
    writeResellerFiles();
    server.setDefaultAnswer(HttpAnswer::withBody("1", "text/plain"));
    init({});
    FwProductInfo* product = FwProductInfo::instance();
    EXPECT_TRUE(product->isAffiliate());
    EXPECT_EQ(product->productUrl(), QStringLiteral("http://reseller.invalid/p"));
    EXPECT_TRUE(guidValue("affiliatexml").toString().contains(QStringLiteral("purchase_code")));
    EXPECT_EQ(guidValue("affini").toString(), QStringLiteral("[aff]\nIs_this_file_affiliate=1\n"));
    EXPECT_EQ(FwSettings::instance()->affilateSpacialContents(), QStringLiteral("<special/>"));
    // ASSERT, because the next lines read the first request and need it to exist.
    ASSERT_TRUE(server.waitForRequests(1, 10000));
    EXPECT_EQ(server.requests().at(0).path(), QByteArray("/control"));
    // The values come from both files: 77 is the purchase code of the reseller file, while vs1 and
    // 2.0 are the ProductID and Version of the product description.
    EXPECT_EQ(server.requests().at(0).body,
              QByteArray("type=3&aff_id=77&product_id=vs1&product_version=2.0"));
    // Ends the first run before the files change, so that the next init is a real start-up and not
    // the ignored second call.
    Framework::uninit();

    // The update build ships without the reseller description and reads the copies.
    QFile::remove(layout.path(QStringLiteral("product/affiliate.xml")));
    layout.write(QStringLiteral("aff.ini"), "Is_this_file_update=1\n");
    init({});
    product = FwProductInfo::instance();
    EXPECT_TRUE(product->isUpdateVersion());
    EXPECT_TRUE(product->isAffiliate());
    EXPECT_EQ(product->productUrl(), QStringLiteral("http://reseller.invalid/p"));
    // The aff.ini on disk now holds the update flag, yet the stored copy must still be the text of
    // the reseller build.
    EXPECT_EQ(guidValue("affini").toString(), QStringLiteral("[aff]\nIs_this_file_affiliate=1\n"));
}

TEST_F(FrameworkInit, ACustomBrandNamesTheCompanyAndTheStore) {
    writePlainLayout();
    // An empty brand is refused. The brand has to be set before init, which then uses it in place
    // of the "Test Company" in the description, both for the product and for the application's
    // organization name.
    EXPECT_FALSE(Framework::setCustomBrandBeforeInit(QString()));
    EXPECT_TRUE(Framework::setCustomBrandBeforeInit(QStringLiteral("Brand X")));
    init({});
    EXPECT_EQ(FwProductInfo::instance()->companyFullName(), QStringLiteral("Brand X"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Brand X"));
}

struct LanguageOptionRow {
    const char* name;
    std::vector<const char*> args;
    const char* stored; // null: nothing stored
};

class LanguageOption : public FrameworkInit,
                       public ::testing::WithParamInterface<LanguageOptionRow> {};

// In "-l -l fr" the second -l is not taken as the value of the first; it is an option itself and
// stores "fr". With "-l de -l it" both are stored in turn, so "it" remains.
TEST_P(LanguageOption, StoresTheValueOfEveryDashLThatHasOne) {
    writePlainLayout();
    const LanguageOptionRow& row = GetParam();
    init(Args(row.args));
    // The invalid default separates "nothing stored" from a stored empty text.
    const QVariant stored =
        FwSettings::instance()->applicationParam(QStringLiteral("Language"), QVariant());
    if (row.stored)
        EXPECT_EQ(stored.toString(), QString::fromLatin1(row.stored));
    else
        EXPECT_FALSE(stored.isValid()) << stored.toString().toStdString();
    // The folder holds only language/en, so the language in use stays "en" even though "de", "fr"
    // or "it" has been stored.
    EXPECT_EQ(FwResourceMgr::instance()->currentLanguage(), QStringLiteral("en"));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, LanguageOption,
    ::testing::Values(LanguageOptionRow{"Value", {"-l", "de"}, "de"},
                      LanguageOptionRow{"LoneTrailing", {"x", "-l"}, nullptr},
                      LanguageOptionRow{"ValueThatIsDashL", {"-l", "-l", "fr"}, "fr"},
                      LanguageOptionRow{"LastWins", {"-l", "de", "-l", "it"}, "it"},
                      LanguageOptionRow{"CaseMatters", {"-L", "de"}, nullptr}),
    [](const ::testing::TestParamInfo<LanguageOptionRow>& info) {
        return std::string(info.param.name);
    });

TEST_F(FrameworkInit, RegisterAloneRecordsThisCopyAndDeregisterRemovesTheProduct) {
    writePlainLayout();
    // Opens the record by the company name from the description, so the name here and the one in
    // productXml must agree.
    QSettings record(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Test Company"),
                     QStringLiteral("Installed"));
    // This file belongs to the user and outlives a test run, so entries left from earlier would
    // spoil the check that nothing was recorded.
    record.clear();
    record.sync();
    // None of these is a lone "--register": one has an argument after it, one is in capitals and
    // one has an argument before it. Each start-up is ended so that the next is not ignored.
    for (Args args : {Args{"--register", "x"}, Args{"--REGISTER"}, Args{"x", "--register"}}) {
        init(args);
        Framework::uninit();
    }
    // The record was changed through another object; sync picks up what is now in the file.
    record.sync();
    EXPECT_FALSE(record.contains(QStringLiteral("vs1")));

    init({"--register"});
    EXPECT_TRUE(Framework::isAppUsedToPopUrl());
    EXPECT_EQ(Framework::applicationUpdate(), nullptr);
    // Despite its name the call returns the path of the program file, not a version number.
    EXPECT_EQ(FwInstallInfo::latestVersion(QStringLiteral("vs1")),
              QCoreApplication::applicationFilePath());
    Framework::uninit();
    record.sync();
    // Shape of the record: the product id is the key of a map from program path to version, here
    // the running test program to "2.0".
    EXPECT_EQ(
        record.value(QStringLiteral("vs1")).toMap().value(QCoreApplication::applicationFilePath()),
        QVariant(QStringLiteral("2.0")));

    init({"--deregister"});
    EXPECT_TRUE(Framework::isAppUsedToPopUrl());
    Framework::uninit();
    record.sync();
    // This copy was the only one recorded, so the whole product key has to go and not just its
    // entry.
    EXPECT_FALSE(record.contains(QStringLiteral("vs1")));
}

TEST_F(FrameworkInit, DeregisterKeepsTheOtherInstalledCopiesOfTheProduct) {
    writePlainLayout();
    // write returns the full path of the new file, which serves as the second installed copy.
    const QString other = layout.write(QStringLiteral("other/vs"), "x");
    {
        // Lives in a block of its own because its destructor writes the entry to disk, where the
        // following init must find it.
        QSettings record(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Test Company"),
                         QStringLiteral("Installed"));
        record.setValue(QStringLiteral("vs1"), QVariantMap{{other, QStringLiteral("1.0")}});
    }
    init({"--register"});
    Framework::uninit();
    init({"--deregister"});
    Framework::uninit();
    QSettings record(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Test Company"),
                     QStringLiteral("Installed"));
    // Register added the running program beside the other copy and deregister took just that entry
    // away, so the map is back to its first state.
    EXPECT_EQ(record.value(QStringLiteral("vs1")).toMap(),
              (QVariantMap{{other, QStringLiteral("1.0")}}));
}

TEST_F(FrameworkInit, LatestVersionPicksTheGreatestExistingCopy) {
    writePlainLayout();
    init({});
    // The files need to exist, because an entry whose file is gone is not supposed to count.
    const QString a = layout.write(QStringLiteral("a/vs"), "x");
    const QString b = layout.write(QStringLiteral("b/vs"), "x");
    const QString c = layout.write(QStringLiteral("c/vs"), "x");
    const QString zero = layout.write(QStringLiteral("d/vs"), "x");
    QSettings record(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Test Company"),
                     QStringLiteral("Installed"));
    // Versions must be compared as numbers: as text "2.0" would beat "10". Copies b and c tie at
    // 10 and b, the first in the map's key order, is expected. The 99 belongs to a path without a
    // file and is passed over.
    record.setValue(QStringLiteral("vs2"),
                    QVariantMap{{a, QStringLiteral("2.0")},
                                {b, QStringLiteral("10")},
                                {c, QStringLiteral("10")},
                                {zero, QStringLiteral("0")},
                                {layout.path(QStringLiteral("gone/vs")), QStringLiteral("99")}});
    record.sync();
    EXPECT_EQ(FwInstallInfo::latestVersion(QStringLiteral("vs2")), b);
    // A product without a record gives an empty path.
    EXPECT_EQ(FwInstallInfo::latestVersion(QStringLiteral("none")), QString());
}

// One command line with its expected effects: the pages opened in the browser and the path of the
// one request sent, if any. Both are checked for each row, so an option that opens a page must not
// post as well.
struct InstallerRow {
    const char* name;
    std::vector<const char*> args;
    bool afterInstallEnabled;
    const char* productUrl;
    QStringList opened;
    const char* postedPath; // null: nothing posted
};

class InstallerOption : public FrameworkInit, public ::testing::WithParamInterface<InstallerRow> {};

TEST_P(InstallerOption, ServesOnlyTheFirstOptionOfTheTableAndStopsTheStartUp) {
    const InstallerRow& row = GetParam();
    ProductOptions o;
    o.afterInstallEnabled = row.afterInstallEnabled;
    o.productUrl = QString::fromLatin1(row.productUrl);
    writePlainLayout(o);
    writeResellerFiles(); // no reseller request may go out for an installer run
    // Answers any request at once, so a counting request does not have to run into its time limit.
    server.setDefaultAnswer(HttpAnswer::withBody("ok", "text/plain"));
    init(Args(row.args));

    EXPECT_TRUE(Framework::isAppUsedToPopUrl());
    EXPECT_EQ(Framework::applicationUpdate(), nullptr);
    EXPECT_EQ(browser.opened, row.opened);
    // Holds the path of every request received, so the comparison below also fails on an
    // additional one.
    QStringList posted;
    for (const auto& r : server.requests())
        posted << QString::fromLatin1(r.path());
    EXPECT_EQ(posted,
              row.postedPath ? QStringList{QString::fromLatin1(row.postedPath)} : QStringList());
    if (row.postedPath) {
        // Unlike the control request this body has no type but ends with the language; 77 again is
        // the reseller's purchase code.
        EXPECT_EQ(server.requests().at(0).body,
                  QByteArray("aff_id=77&product_id=vs1&product_version=2.0&lang=en"));
    }
}

// ProductPage expects the reseller's address although the description names another. In
// FirstInTableOrderWins the counting option comes first on the command line, yet the page is
// opened and nothing is posted: the framework's own order decides, not that of the arguments.
INSTANTIATE_TEST_SUITE_P(CommandLines, InstallerOption,
                         ::testing::Values(InstallerRow{"ProductPage",
                                                        {"--pop_product_url"},
                                                        true,
                                                        "http://example.invalid/product",
                                                        {"http://reseller.invalid/p"},
                                                        nullptr},
                                           InstallerRow{"AfterInstallSwitchedOff",
                                                        {"--pop_after_install_url"},
                                                        false,
                                                        "http://example.invalid/product",
                                                        {},
                                                        nullptr},
                                           InstallerRow{"AfterInstall",
                                                        {"--pop_after_install_url"},
                                                        true,
                                                        "http://example.invalid/product",
                                                        {"http://example.invalid/thanks"},
                                                        nullptr},
                                           InstallerRow{"InstallCounting",
                                                        {"--access_after_install_counting_url"},
                                                        true,
                                                        "http://example.invalid/product",
                                                        {},
                                                        "/count"},
                                           InstallerRow{"UninstallCountingSwitchedOff",
                                                        {"--access_after_uninstall_counting_url"},
                                                        true,
                                                        "http://example.invalid/product",
                                                        {},
                                                        nullptr},
                                           InstallerRow{"FirstInTableOrderWins",
                                                        {"--access_after_install_counting_url",
                                                         "--pop_after_install_url"},
                                                        true,
                                                        "http://example.invalid/product",
                                                        {"http://example.invalid/thanks"},
                                                        nullptr}),
                         [](const ::testing::TestParamInfo<InstallerRow>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the row names contain no blanks.
                             return std::string(info.param.name);
                         });

TEST_F(FrameworkInit, OnlyWebAddressesAreOpened) {
    ProductOptions o;
    // A local file address in place of a web page. It must not reach the opener, while the run
    // still counts as an installer run and stops the start-up.
    o.productUrl = QStringLiteral("file:///etc/passwd");
    writePlainLayout(o);
    init({"--pop_product_url"});
    EXPECT_TRUE(Framework::isAppUsedToPopUrl());
    EXPECT_EQ(browser.opened, QStringList());
}

// init itself waits for the answer, so the time around the call shows when the request was given
// up.
TEST_F(FrameworkInit, TheInstallCountingRequestIsGivenUpAfterThreeSecondsOfSilence) {
    writePlainLayout();
    server.setDefaultAnswer(HttpAnswer::silent());
    QElapsedTimer elapsed;
    elapsed.start();
    init({"--access_after_install_counting_url"});
    const qint64 ms = elapsed.elapsed();
    // The lower limit is a little under three seconds to allow for inexact timers; the upper one
    // leaves room for a slow machine.
    EXPECT_GE(ms, 2900);
    EXPECT_LT(ms, 8000);
    // One request in total, so giving up must not lead to a second attempt.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(Framework::isAppUsedToPopUrl());
}

// The callback is handed over as a plain function, which cannot capture anything, so it reports
// through this global. Tests must reset it before they rely on it.
bool g_callbackCalled = false;
bool hostUpdateCallback() {
    g_callbackCalled = true;
    return true;
}

TEST_F(FrameworkInit, ForcedUpdateCallsTheHostOrWarnsAndOpensTheDownload) {
    writePlainLayout();
    init({});
    FwSettings* settings = FwSettings::instance();
    // No minimum version has been set yet, so the check passes and the host is not called.
    EXPECT_TRUE(Framework::forceUpdatedCheck(&hostUpdateCallback));
    EXPECT_FALSE(g_callbackCalled);

    // 3.0 lies above the product's version 2.0, which makes the update compulsory from here on.
    settings->setAppForceMinVersion(QStringLiteral("3.0"), false);
    settings->setAppDownloadUrl(QStringLiteral("http://example.invalid/VideoStudio-3.0.exe"));
    g_callbackCalled = false;
    EXPECT_FALSE(Framework::forceUpdatedCheck(&hostUpdateCallback));
    EXPECT_TRUE(g_callbackCalled);
    // With a callback the matter is left to the host, so the framework does not open the download
    // itself.
    EXPECT_EQ(browser.opened, QStringList());

    QString shownText;
    QTimer closer;
    // Without a callback a modal message box blocks the call below. The box runs an event loop in
    // which this timer still fires, so the handler can note the text and accept the box; without
    // it the test would hang.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shownText = box->text();
            box->accept();
        }
    });
    // Repeats every 20 ms, because the box may not be on the screen yet when the timer first
    // fires.
    closer.start(20);
    EXPECT_FALSE(Framework::forceUpdatedCheck(nullptr));
    EXPECT_EQ(shownText, QStringLiteral("You have to update this program for the regular usage."));
    // The list was empty before, so this one address must come from the call without a callback.
    EXPECT_EQ(browser.opened,
              QStringList{QStringLiteral("http://example.invalid/VideoStudio-3.0.exe")});
}

// The same framework run is used twice with just the setting changed, so the setting alone decides
// whether a request goes out.
TEST_F(FrameworkInit, StartServiceChecksSilentlyOnlyWhenAutomaticUpdatesAreOn) {
    writePlainLayout();
    server.setDefaultAnswer(HttpAnswer::withBody("<u available=\"0\"/>"));
    init({});
    FwSettings::instance()->setAppAutoUpdateEnabled(false);
    Framework::startService();
    // Waits 200 ms for a request that must not come. A request sent here would also be the first
    // in the list checked below.
    EXPECT_FALSE(server.waitForRequests(1, 200));
    FwSettings::instance()->setAppAutoUpdateEnabled(true);
    Framework::startService();
    ASSERT_TRUE(server.waitForRequests(1, 10000));
    // The path comes from the UpdateUrl of the description; the query is added by the update
    // check.
    EXPECT_EQ(server.requests().at(0).target, QByteArray("/update?v2=true"));
}

} // namespace
