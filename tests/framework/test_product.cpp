#include "FwTestKit.h"

#include "FwProductInfo.h"
#include "FwResourceMgr.h"
#include "FwSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using mp::test::FwLayout;

namespace {

// Locale type fr; records for en (complete), de (no product address) and fr; the
// languages en, de, fr and ja are installed (ja has no record).
const char* const kDescription = R"(<?xml version="1.0" encoding="UTF-8"?>
<ProductInfo>
  <Company>
    <Title>Acme</Title><FullName>Acme Software Ltd</FullName><Brand>AcmeBrand</Brand>
    <FoundYear>2008</FoundYear><ToYear>2014</ToYear>
    <DefaultSkin>blue</DefaultSkin><DefaultLanguage>de</DefaultLanguage>
    <AllowedSkins>blue::red:</AllowedSkins><AllowedLanguages>en::de</AllowedLanguages>
  </Company>
  <Program><Name>acmeprog</Name><Version>1.2.0</Version></Program>
  <Product>
    <Name>Acme Studio</Name><Description>Native description</Description>
    <GUID>{0A1B2C3D-1111-2222-3333-444455556666}</GUID>
    <Package>package</Package><ProductID>42</ProductID><SE>1</SE>
    <LocaleType>fr</LocaleType><Version>2.6</Version>
    <UpdateUrl> http://update.example/product </UpdateUrl>
    <Language lang="en">
      <Name>Studio EN</Name><Description>Description EN</Description>
      <HomePage> http://en.example/home </HomePage><ProductUrl>http://en.example/product</ProductUrl>
      <SalesEMail> sales@en </SalesEMail><SupportUrl>http://en.example/support</SupportUrl>
      <SupportEMail>support@en</SupportEMail><UpdateUrl> http://en.example/update </UpdateUrl>
      <CustomAffiliateControlUrl>http://en.example/control</CustomAffiliateControlUrl>
      <AfterUninstallUrl>http://en.example/bye?x=1</AfterUninstallUrl>
      <AfterInstallUrl enable="1">http://en.example/welcome</AfterInstallUrl>
      <AfterInstallForceUrl>http://en.example/force</AfterInstallForceUrl>
      <AfterInstallCountingUrl enable="1">http://en.example/count-in</AfterInstallCountingUrl>
      <FacebookUrl>http://en.example/social</FacebookUrl>
      <OnlineManual enable="1">http://en.example/manual</OnlineManual>
      <LocaleManual enable="0">manual_en.pdf</LocaleManual>
    </Language>
    <Language lang="de">
      <Name>Studio DE</Name><Description/>
      <HomePage>http://de.example/home</HomePage><ProductUrl></ProductUrl>
      <SalesEMail>sales@de</SalesEMail><SupportUrl>   </SupportUrl>
      <SupportEMail>support@de</SupportEMail>
      <CustomAffiliateControlUrl>http://de.example/control</CustomAffiliateControlUrl>
      <AfterInstallUrl enable="0"></AfterInstallUrl>
      <AfterInstallForceUrl>http://de.example/force</AfterInstallForceUrl>
      <OnlineManual enable="0"> http://de.example/manual </OnlineManual>
    </Language>
    <Language lang="fr">
      <Name></Name>
      <HomePage> http://fr.example/home </HomePage><ProductUrl> http://fr.example/product </ProductUrl>
      <SalesEMail>sales@fr</SalesEMail><SupportUrl>http://fr.example/support</SupportUrl>
      <SupportEMail>support@fr</SupportEMail>
      <AfterUninstallUrl>http://fr.example/bye</AfterUninstallUrl>
      <AfterInstallForceUrl>http://fr.example/force</AfterInstallForceUrl>
      <FacebookUrl enable="1">http://fr.example/social</FacebookUrl>
      <OnlineManual enable="2">http://fr.example/manual</OnlineManual>
      <LocaleManual enable="x">manual_fr.pdf</LocaleManual>
    </Language>
  </Product>
</ProductInfo>
)";

class ProductFixture {
public:
    explicit ProductFixture(const QStringList& languages = {"en", "de", "fr", "ja"},
                            const QStringList& skins = {}) {
        for (const QString& code : languages)
            layout.mkdir("language/" + code);
        for (const QString& skin : skins)
            layout.mkdir("skin/" + skin);
    }
    FwProductInfo* product() { return FwProductInfo::instance(); }
    // The interface and the setting language both follow the stored choice.
    void useLanguage(const QString& code) { FwSettings::instance()->setCurrentLanguage(code); }

    FwLayout layout;
};

// ---- queries per language --------------------------------------------------------------

struct QueryCase {
    const char* language;
    const char* query;
    std::function<QString(const FwProductInfo&)> ask;
    const char* expected;
};

void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << c.language << " " << c.query;
}

std::string queryRowName(const ::testing::TestParamInfo<QueryCase>& info) {
    return std::string(info.param.query) + "_" + info.param.language;
}

// Asks the query of the description in the row's language.
void expectAnswer(const char* description, const QueryCase& c) {
    ProductFixture f;
    ASSERT_TRUE(f.product()->parseProductInfoContent(description));
    f.useLanguage(c.language);
    ASSERT_EQ(FwResourceMgr::instance()->currentLanguage(), c.language);
    EXPECT_EQ(c.ask(*f.product()), QString::fromUtf8(c.expected));
}

class ProductQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ProductQuery, AnswersWithItsLanguageFallbacks) {
    expectAnswer(kDescription, GetParam());
}

QString yes(bool b) {
    return b ? "yes" : "no";
}

#define Q(lang, query, expected)                                                                   \
    QueryCase {                                                                                    \
        lang, #query, [](const FwProductInfo& p) { return QString(p.query()); }, expected          \
    }
#define QB(lang, query, expected)                                                                  \
    QueryCase {                                                                                    \
        lang, #query, [](const FwProductInfo& p) { return yes(p.query()); }, expected              \
    }

INSTANTIATE_TEST_SUITE_P(
    Records, ProductQuery,
    ::testing::Values(
        // A record's own name, else the native one; a record's description even when empty.
        Q("de", productName, "Studio DE"), Q("fr", productName, "Acme Studio"),
        Q("ja", productName, "Acme Studio"), Q("de", description, ""),
        Q("ja", description, "Native description"), Q("en", description, "Description EN"),
        // Home page, sales and support e-mail count only beside the record's product address.
        Q("en", homePage, "http://en.example/home"), Q("de", homePage, "http://fr.example/home"),
        Q("ja", homePage, "http://fr.example/home"), Q("de", salesEMail, "sales@fr"),
        Q("en", salesEMail, " sales@en "), Q("de", supportEMail, "support@fr"),
        Q("en", supportEMail, "support@en"),
        // Product, support and manual addresses fall back to the locale type only.
        Q("de", productUrl, "http://fr.example/product"),
        Q("fr", productUrl, "http://fr.example/product"),
        Q("de", supportUrl, "http://fr.example/support"),
        Q("en", supportUrl, "http://en.example/support"),
        Q("de", manualUrl, "http://de.example/manual"),
        Q("ja", manualUrl, "http://fr.example/manual"), Q("de", manualFile, "manual_fr.pdf"),
        Q("en", manualFile, "manual_en.pdf"), QB("en", isOnlineManual, "yes"),
        QB("de", isOnlineManual, "no"), QB("fr", isOnlineManual, "yes"),
        QB("fr", isLocaleManual, "no"), QB("ja", isOnlineManual, "no"),
        // The update address is the English record's, whatever the language.
        Q("de", updateUrl, "http://en.example/update"),
        // The remaining addresses: setting language, then locale type, then English.
        Q("de", afterInstallForceUrl, "http://de.example/force"),
        Q("ja", afterInstallForceUrl, "http://fr.example/force"),
        Q("de", customAffiliateControlUrl, "http://de.example/control"),
        Q("ja", customAffiliateControlUrl, "http://en.example/control"),
        Q("de", afterInstallCountingUrl, "http://en.example/count-in"),
        Q("ja", facebookUrl, "http://fr.example/social"),
        Q("en", facebookUrl, "http://en.example/social"),
        Q("de", afterInstallUrl, "http://en.example/welcome"),
        Q("en", afterUninstallUrl, "http://en.example/bye?x=1&v=2.6"),
        Q("fr", afterUninstallUrl, "http://fr.example/bye?v=2.6"),
        Q("de", afterUninstallUrl, "http://fr.example/bye?v=2.6"),
        Q("ja", afterUninstallCountingUrl, ""),
        // Without a record of the language asked for, the locale type's record answers
        // first; with one, its own text.
        Q("ja", productUrl, "http://fr.example/product"),
        Q("en", productUrl, "http://en.example/product"), Q("ja", salesEMail, "sales@fr"),
        Q("ja", supportUrl, "http://fr.example/support"), Q("ja", supportEMail, "support@fr"),
        Q("en", manualUrl, "http://en.example/manual"), Q("ja", manualFile, "manual_fr.pdf"),
        Q("ja", updateUrl, "http://en.example/update"),
        Q("en", afterInstallForceUrl, "http://en.example/force"),
        Q("en", customAffiliateControlUrl, "http://en.example/control"),
        Q("ja", afterInstallCountingUrl, "http://en.example/count-in"),
        Q("en", afterInstallCountingUrl, "http://en.example/count-in"),
        Q("ja", afterInstallUrl, "http://en.example/welcome"),
        Q("en", afterInstallUrl, "http://en.example/welcome"),
        Q("ja", afterUninstallUrl, "http://fr.example/bye?v=2.6")),
    queryRowName);

// Locale type de with an empty record; only the English record holds texts.
const char* const kEnglishOnlyDescription = R"(<ProductInfo><Product>
    <LocaleType>de</LocaleType><Version>3.1</Version>
    <Language lang="de"/>
    <Language lang="en">
      <HomePage>http://en/home</HomePage><ProductUrl>http://en/product</ProductUrl>
      <SalesEMail>sales@en</SalesEMail><SupportUrl>http://en/support</SupportUrl>
      <SupportEMail>support@en</SupportEMail><UpdateUrl>http://en/update</UpdateUrl>
      <CustomAffiliateControlUrl>http://en/control</CustomAffiliateControlUrl>
      <AfterUninstallUrl>http://en/bye</AfterUninstallUrl>
      <AfterInstallUrl enable="1">http://en/welcome</AfterInstallUrl>
      <AfterInstallForceUrl>http://en/force</AfterInstallForceUrl>
      <AfterInstallCountingUrl>http://en/count-in</AfterInstallCountingUrl>
      <AfterUninstallCountingUrl>http://en/count-out</AfterUninstallCountingUrl>
      <FacebookUrl>http://en/social</FacebookUrl>
      <OnlineManual>http://en/manual</OnlineManual><LocaleManual>manual_en.pdf</LocaleManual>
    </Language>
</Product></ProductInfo>)";

class ProductEnglishFallback : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ProductEnglishFallback, ReachesEnglishOnlyForTheSettingLanguagesQueries) {
    expectAnswer(kEnglishOnlyDescription, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Records, ProductEnglishFallback,
                         ::testing::Values(
                             // The interface language's queries stop at the locale type's record.
                             Q("en", homePage, "http://en/home"), Q("ja", homePage, ""),
                             Q("en", productUrl, "http://en/product"), Q("ja", productUrl, ""),
                             Q("en", salesEMail, "sales@en"), Q("ja", salesEMail, ""),
                             Q("en", supportUrl, "http://en/support"), Q("ja", supportUrl, ""),
                             Q("en", supportEMail, "support@en"), Q("ja", supportEMail, ""),
                             Q("en", manualUrl, "http://en/manual"), Q("ja", manualUrl, ""),
                             Q("en", manualFile, "manual_en.pdf"), Q("ja", manualFile, ""),
                             // The setting language's queries end at the English record.
                             Q("en", customAffiliateControlUrl, "http://en/control"),
                             Q("ja", customAffiliateControlUrl, "http://en/control"),
                             Q("de", customAffiliateControlUrl, "http://en/control"),
                             Q("en", afterInstallUrl, "http://en/welcome"),
                             Q("ja", afterInstallUrl, "http://en/welcome"),
                             Q("en", afterInstallForceUrl, "http://en/force"),
                             Q("ja", afterInstallForceUrl, "http://en/force"),
                             Q("en", afterUninstallUrl, "http://en/bye?v=3.1"),
                             Q("ja", afterUninstallUrl, "http://en/bye?v=3.1"),
                             Q("en", afterInstallCountingUrl, "http://en/count-in"),
                             Q("ja", afterInstallCountingUrl, "http://en/count-in"),
                             Q("en", afterUninstallCountingUrl, "http://en/count-out"),
                             Q("ja", afterUninstallCountingUrl, "http://en/count-out"),
                             Q("en", facebookUrl, "http://en/social"),
                             Q("ja", facebookUrl, "http://en/social"),
                             // The update address is the English record's for every language.
                             Q("ja", updateUrl, "http://en/update")),
                         [](const ::testing::TestParamInfo<QueryCase>& info) {
                             return std::string(info.param.query) + "_" + info.param.language;
                         });

TEST(ProductLanguages, InterfaceAndSettingLanguageEachChooseTheirOwnQueries) {
    ProductFixture f;
    FwProductInfo* p = f.product();
    ASSERT_TRUE(p->parseProductInfoContent(kDescription));
    f.useLanguage("ja");                                 // the setting language
    FwResourceMgr::instance()->setCurrentLanguage("de"); // the interface language
    ASSERT_EQ(FwResourceMgr::instance()->currentLanguage(), "de");
    // Names and the home, product, support and manual addresses follow the interface.
    EXPECT_EQ(p->productName(), "Studio DE");
    EXPECT_EQ(p->manualUrl(), "http://de.example/manual");
    EXPECT_EQ(p->salesEMail(), "sales@fr");
    // The other addresses follow the setting language: ja has no record, so the
    // locale type's record answers, then the English one.
    EXPECT_EQ(p->afterInstallForceUrl(), "http://fr.example/force");
    EXPECT_EQ(p->customAffiliateControlUrl(), "http://en.example/control");
    EXPECT_EQ(p->extendParam("x"), "");
}

// ---- texts and switches that no language chooses ---------------------------------------

TEST(ProductDescription, ReadsEveryProductWideText) {
    ProductFixture f;
    FwProductInfo* p = f.product();
    ASSERT_TRUE(p->parseProductInfoContent(kDescription));
    EXPECT_EQ(p->companyTitle(), "Acme");
    EXPECT_EQ(p->companyFullName(), "Acme Software Ltd");
    EXPECT_EQ(p->brand(), "AcmeBrand");
    EXPECT_EQ(p->foundToYear(), "2008-2014");
    EXPECT_EQ(p->programName(), "acmeprog");
    EXPECT_EQ(p->programVersion(), "1.2.0");
    EXPECT_EQ(p->productNativeName(), "Acme Studio");
    EXPECT_EQ(p->nativeDescription(), "Native description");
    EXPECT_EQ(p->GUID(), "{0A1B2C3D-1111-2222-3333-444455556666}");
    EXPECT_EQ(p->productID(), "42");
    EXPECT_EQ(p->localeType(), "fr");
    EXPECT_EQ(p->productVersion(), "2.6");
    EXPECT_TRUE(p->isPackage());
    EXPECT_TRUE(p->isSe());
    EXPECT_EQ(p->allowedSkins(), QStringList({"blue", "red"}));
    EXPECT_EQ(p->allowedLanguages(), QStringList({"en", "de"}));
}

TEST(ProductDescription, SwitchesComeFromAnyRecordAndStayOffWithoutTheirAddress) {
    ProductFixture f;
    FwProductInfo* p = f.product();
    ASSERT_TRUE(p->parseProductInfoContent(kDescription));
    f.useLanguage("de");
    EXPECT_TRUE(p->isPopAfterinstallUrl()); // en enables it, de's enable="0" does not clear it
    EXPECT_FALSE(p->isPopAfterInstallForceUrl());
    EXPECT_FALSE(p->isPopAfterUninstallUrl());
    EXPECT_TRUE(p->isFacebookEnabled());
    EXPECT_TRUE(p->isAccessUrlAfterInstall());
    EXPECT_FALSE(p->isAccessUrlAfterUninstall()); // no counting address anywhere
    EXPECT_TRUE(p->isUpdateEnabled());
    EXPECT_FALSE(p->productUrlReplaced());
    EXPECT_TRUE(p->homePageOnlyShowLinkWhenHided());
    EXPECT_TRUE(p->popFeedbackWhenSupportHided());
    for (int state : {p->homePageControlState(), p->productControlState(), p->supportControlState(),
                      p->supportEMailControlState(), p->helpLocalControlState(),
                      p->helpOnlineControlState(), p->updateControlState()})
        EXPECT_EQ(state, 2);
}

TEST(ProductDescription, WithoutPopAfterInstallTheAfterInstallPageIsTheProductPage) {
    ProductFixture f;
    FwProductInfo* p = f.product();
    ASSERT_TRUE(p->parseProductInfoContent(
        "<R><Product><LocaleType>en</LocaleType><Language lang=\"en\">"
        "<HomePage>http://h</HomePage><ProductUrl>http://p</ProductUrl>"
        "<AfterInstallUrl>http://a</AfterInstallUrl></Language></Product></R>"));
    f.useLanguage("en");
    EXPECT_FALSE(p->isPopAfterinstallUrl());
    EXPECT_EQ(p->afterInstallUrl(), "http://p");
    // The flags file's home page switch picks the home page instead.
    p->parseAffiliateInfoExtContent("Is_pop_homepage=1", QString(), false, false);
    EXPECT_EQ(p->afterInstallUrl(), "http://h");
}

TEST(ProductDescription, UpdateUrlFallsBackToTheProductsOwnWithoutAnEnglishRecord) {
    ProductFixture f;
    ASSERT_TRUE(f.product()->parseProductInfoContent(
        "<R><Product><UpdateUrl> http://u </UpdateUrl>"
        "<Language lang=\"de\"><UpdateUrl>http://de</UpdateUrl></Language></Product></R>"));
    EXPECT_EQ(f.product()->updateUrl(), "http://u");
}

TEST(ProductDescription, ACustomBrandNamesTheCompanyEverywhere) {
    ProductFixture f;
    FwProductInfo* p = f.product();
    ASSERT_TRUE(p->parseProductInfoContent(kDescription));
    EXPECT_FALSE(p->setCustomBrandName(""));
    EXPECT_EQ(p->brand(), "AcmeBrand");
    EXPECT_TRUE(p->setCustomBrandName("Other"));
    EXPECT_EQ(p->companyTitle(), "Other");
    EXPECT_EQ(p->companyFullName(), "Other");
    EXPECT_EQ(p->brand(), "Other");
}

TEST(ProductDescription, PackageInfoMarksASubItemAndTrimsItsAddress) {
    ProductFixture f;
    EXPECT_FALSE(f.product()->isPackageSubItem());
    f.product()->setPackageInfo("  http://package.example/x  ", "second");
    EXPECT_TRUE(f.product()->isPackageSubItem());
    EXPECT_EQ(f.product()->packageUrl(), "http://package.example/x");
}

// ---- odd descriptions ------------------------------------------------------------------

struct ParseCase {
    const char* name;
    const char* xml;
    bool parsed;
    std::function<void(FwProductInfo&)> check;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ProductParse : public ::testing::TestWithParam<ParseCase> {};

// Nested far deeper than the DOM parser's recursion survives.
const QByteArray kDeeplyNested = "<R><Product><Name>Deep</Name></Product>" +
                                 QByteArray("<a>").repeated(200000) +
                                 QByteArray("</a>").repeated(200000) + "</R>";
// Markup that only looks like nesting: quoted '>', comments and CDATA.
const QByteArray kFlatButTricky = "<!-- it's [ --><R><!-- " + QByteArray("<a>").repeated(300) +
                                  " --><![CDATA[" + QByteArray("<a>").repeated(300) + "]]>" +
                                  QByteArray("<p x='>' y=\"/\"/>").repeated(300) +
                                  "<Product><Name>Flat</Name></Product></R>";

TEST_P(ProductParse, GivesTheStatedDefaults) {
    const ParseCase& c = GetParam();
    ProductFixture f({"en"}, {"blue", "en"});
    EXPECT_EQ(f.product()->parseProductInfoContent(QString::fromUtf8(c.xml)), c.parsed);
    c.check(*f.product());
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, ProductParse,
    ::testing::Values(
        ParseCase{"NoCompany", "<R><Product><Name>N</Name></Product></R>", true,
                  [](FwProductInfo& p) {
                      EXPECT_EQ(p.companyTitle(), "");
                      EXPECT_EQ(p.companyFullName(), "");
                      EXPECT_EQ(p.brand(), "");
                      EXPECT_EQ(p.foundToYear(), "0");
                      EXPECT_EQ(p.defaultSkin(), "en"); // absent element: "en", installed here
                      EXPECT_TRUE(p.allowedSkins().isEmpty());
                      EXPECT_TRUE(p.allowedLanguages().isEmpty());
                      EXPECT_EQ(p.localeType(), "en");
                      EXPECT_EQ(p.productNativeName(), "N");
                  }},
        ParseCase{"EmptyDefaultSkinFallsToTheFirstInstalled",
                  "<R><Company><DefaultSkin/><FoundYear>2010</FoundYear>"
                  "<ToYear>2010</ToYear></Company><Product><LocaleType/></Product></R>",
                  true,
                  [](FwProductInfo& p) {
                      EXPECT_EQ(p.defaultSkin(), "blue");
                      EXPECT_EQ(p.foundToYear(), "2010");
                      EXPECT_EQ(p.localeType(), "");
                  }},
        ParseCase{"ElementsAreFoundAnywhereBelowTheRoot",
                  "<R><Wrap><Company><Title>Deep</Title></Company></Wrap>"
                  "<Company><Title>Second</Title></Company></R>",
                  true, [](FwProductInfo& p) { EXPECT_EQ(p.companyTitle(), "Deep"); }},
        ParseCase{"SwitchesNeedTheirExactTexts",
                  "<R><Company><FoundYear>year</FoundYear><ToYear>2014</ToYear></Company>"
                  "<Product><Package>Package</Package><SE>true</SE></Product></R>",
                  true,
                  [](FwProductInfo& p) {
                      EXPECT_FALSE(p.isPackage());
                      EXPECT_FALSE(p.isSe());
                      EXPECT_EQ(p.foundToYear(), "0-2014");
                  }},
        ParseCase{"ALaterRecordOfTheSameLanguageWins",
                  "<R><Product><Language lang=\"en\"><Name>First</Name></Language>"
                  "<Language lang=\"en\"><Name>Second</Name></Language></Product></R>",
                  true,
                  [](FwProductInfo& p) {
                      FwSettings::instance()->setCurrentLanguage("en");
                      EXPECT_EQ(p.productName(), "Second");
                  }},
        ParseCase{"MalformedXml", "<R><Company><Title>Half</Title>", false,
                  [](FwProductInfo& p) {
                      EXPECT_EQ(p.companyTitle(), "");
                      EXPECT_EQ(p.localeType(), "en");
                      EXPECT_EQ(p.defaultSkin(), "en");
                  }},
        ParseCase{"DeeplyNestedTextIsRefusedWithoutACrash", kDeeplyNested.constData(), false,
                  [](FwProductInfo& p) { EXPECT_EQ(p.productNativeName(), ""); }},
        ParseCase{"MarkupThatOnlyLooksNestedIsRead", kFlatButTricky.constData(), true,
                  [](FwProductInfo& p) { EXPECT_EQ(p.productNativeName(), "Flat"); }},
        ParseCase{"EmptyText", "", false,
                  [](FwProductInfo& p) { EXPECT_EQ(p.productNativeName(), ""); }},
        ParseCase{"NotXmlAtAll", "\x01\x02garbage\xff", false,
                  [](FwProductInfo& p) { EXPECT_EQ(p.productID(), ""); }}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ProductParse, AMalformedTextLeavesWhatWasReadBefore) {
    ProductFixture f;
    ASSERT_TRUE(f.product()->parseProductInfoContent(kDescription));
    EXPECT_FALSE(f.product()->parseProductInfoContent("<ProductInfo><Company>"));
    EXPECT_EQ(f.product()->companyTitle(), "Acme");
}

// ---- the product's default language ----------------------------------------------------

TEST(DefaultLanguage, PrefersTheSystemLanguageThenTheDescriptionsThenThePreferredOne) {
    // The system language comes from the environment, so the rows are built around it.
    QString system;
    {
        FwLayout probe;
        system = FwResourceMgr::instance()->localLanguage();
    }
    QStringList pool{"de", "fr", "it", "nl", "pl"};
    pool.removeAll(system);
    const QString described = pool.at(0), locale = pool.at(1), other = pool.at(2);
    const QString xml = "<R><Company><DefaultLanguage>" + described +
                        "</DefaultLanguage></Company><Product><LocaleType>" + locale +
                        "</LocaleType></Product></R>";
    struct Row {
        QStringList installed;
        QString expected;
    } rows[] = {
        {{described, system}, system},
        {{other, described}, described},
        {{other, locale}, locale},    // two installed: the locale type when installed
        {{other, pool.at(3)}, other}, // else the first installed
        {{pool.at(3)}, pool.at(3)},   // a single one
        {{}, ""},
    };
    for (const Row& row : rows) {
        ProductFixture f(row.installed);
        ASSERT_TRUE(f.product()->parseProductInfoContent(xml));
        EXPECT_EQ(f.product()->defaultLanguage(), row.expected)
            << row.installed.join(",").toStdString();
        // Nothing stored: the setting language is that default.
        EXPECT_EQ(FwResourceMgr::instance()->currentLanguage(), row.expected);
    }
}

TEST(DefaultLanguage, AStoredLanguageThatIsNoLongerInstalledIsIgnoredButKept) {
    ProductFixture f({"en", "de"});
    ASSERT_TRUE(f.product()->parseProductInfoContent(kDescription));
    f.useLanguage(" fr ");
    const QString fallback = f.product()->defaultLanguage();
    EXPECT_EQ(FwResourceMgr::instance()->currentLanguage(), fallback);
    EXPECT_EQ(FwSettings::instance()->applicationParam("Language", QVariant()).toString(), " fr ");
    f.useLanguage(" de ");
    EXPECT_EQ(FwResourceMgr::instance()->currentLanguage(), "de");
}

// ---- the product extension -------------------------------------------------------------

TEST(ProductExtension, AGlobalAddressReplacesItInEveryInstalledLanguage) {
    ProductFixture f({"en", "de"});
    FwProductInfo* p = f.product();
    ASSERT_TRUE(p->parseProductInfoContent(kDescription));
    ASSERT_TRUE(p->parseProductExtendInfoContent(
        "<Ext><Param name=\"HomePage\" value=\"http://global/home\"/>"
        "<Param name=\"ProductUrl\" value=\"http://global/product\"/>"
        "<Language lang=\"de\"><Param name=\"HomePage\" value=\"http://de-own\"/></Language>"
        "</Ext>"));
    p->replaceProductInfo();
    f.useLanguage("de");
    EXPECT_EQ(p->homePage(), "http://global/home");
    f.useLanguage("en");
    EXPECT_EQ(p->homePage(), "http://global/home");
    EXPECT_EQ(p->productUrl(), "http://global/product");
}

TEST(ProductExtension, AnEnglishOnlyAddressEmptiesItForInstalledLanguagesWithoutOne) {
    // fr is not installed, so its record keeps its own texts.
    ProductFixture f({"en", "de"});
    FwProductInfo* p = f.product();
    ASSERT_TRUE(p->parseProductInfoContent(kDescription));
    ASSERT_TRUE(p->parseProductExtendInfoContent(
        "<Ext><Language lang=\"en\"><Param name=\"AfterInstallForceUrl\" value=\"http://en-new\"/>"
        "</Language></Ext>"));
    p->replaceProductInfo();
    f.useLanguage("en");
    EXPECT_EQ(p->afterInstallForceUrl(), "http://en-new");
    // de's own address was emptied; the locale type's record (fr) still answers.
    f.useLanguage("de");
    EXPECT_EQ(p->afterInstallForceUrl(), "http://fr.example/force");
}

TEST(ProductExtension, PopUpParametersSetAndClearTheSwitches) {
    ProductFixture f;
    FwProductInfo* p = f.product();
    ASSERT_TRUE(p->parseProductInfoContent(kDescription));
    ASSERT_TRUE(p->isPopAfterinstallUrl());
    ASSERT_TRUE(p->parseProductExtendInfoContent(
        "<Ext><Param name=\"popup_url_after_install\" value=\"0\"/>"
        "<Param name=\"popup_url_after_uninstall\" value=\"1\"/></Ext>"));
    p->replaceProductInfo();
    EXPECT_FALSE(p->isPopAfterinstallUrl());
    EXPECT_TRUE(p->isPopAfterUninstallUrl());
}

TEST(ProductExtension, ParametersPreferTheLanguagesOwnOverTheGlobalOne) {
    ProductFixture f({"en", "de"});
    FwProductInfo* p = f.product();
    ASSERT_TRUE(p->parseProductExtendInfoContent(
        "<Ext><Param name=\"isSupportAutoUpdate\" value=\"1\"/>"
        "<Param name=\"isFilterProductResources\" value=\"2\"/>"
        "<Param name=\"color\" value=\"blue\"/><Param name=\"color\" value=\"green\"/>"
        "<Language lang=\"de\"><Param name=\"isSupportAutoUpdate\" value=\"0\"/>"
        "<Param name=\"color\" value=\"\"/></Language>"
        "<Language lang=\"de\"><Param name=\"isSupportAutoUpdate\" value=\"yes\"/></Language>"
        "</Ext>"));
    f.useLanguage("en");
    EXPECT_TRUE(p->isSupportAutoUpdate());
    EXPECT_FALSE(p->filterProductResources());
    EXPECT_EQ(p->extendParam("color"), "green");
    EXPECT_EQ(p->extendParam("isSupportAutoUpdate", "de"), "yes"); // the later map replaced it
    EXPECT_EQ(p->extendParam("missing"), "");
    f.useLanguage("de");
    EXPECT_FALSE(p->isSupportAutoUpdate());
    EXPECT_EQ(p->extendParam("color"), "green");
}

TEST(ProductExtension, AMalformedExtensionChangesNothing) {
    ProductFixture f;
    FwProductInfo* p = f.product();
    ASSERT_TRUE(p->parseProductExtendInfoContent("<Ext><Param name=\"a\" value=\"1\"/></Ext>"));
    EXPECT_FALSE(p->parseProductExtendInfoContent("<Ext><Param name=\"a\" value=\"2\"/>"));
    EXPECT_FALSE(p->parseProductExtendInfoContent("<Ext><Param name=\"a\" value=\"3\"/>" +
                                                  QString("<b>").repeated(200000) + "</Ext>"));
    EXPECT_EQ(p->extendParam("a"), "1");
}

} // namespace
