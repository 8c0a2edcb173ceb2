// Languages: the Windows language table, the name tables, and switching translation files
// on layouts built at test time.
#include "FwLanguageTable.h"
#include "FwProductInfo.h"
#include "FwResourceMgr.h"
#include "FwSettings.h"
#include "FwTestKit.h"
#include "FwTestTools.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

#include <vector>

namespace {

using mp::test::FwLayout;

// Checks which language codes the framework derives from ids, locales and files, and how the
// resource manager loads and drops translations. The table tests feed rows to pure lookups and
// compare text. The switching tests write skeleton language folders or packed resource files into
// an FwLayout, ask the shared FwResourceMgr to change language, then look at three results: what
// QCoreApplication::translate returns, whether languageChanged was sent, and which files exist
// under ":/language". The layout has to be filled before the manager is first asked for, because
// the manager answers from the languages it found.
struct IdRow {
    int languageId;
    const char* code;
};

// The rows carry no name, so GoogleTest numbers the cases by their position; adding a row in the
// middle renumbers those after it.
class WindowsLanguageTable : public ::testing::TestWithParam<IdRow> {};

// The result is turned into a std::string so that the comparison with the char pointer compares
// text, not addresses.
TEST_P(WindowsLanguageTable, MapsTheLanguageIdToTheFolderCode) {
    EXPECT_EQ(fw::languageCodeForId(GetParam().languageId).toStdString(), GetParam().code);
}

// The low ten bits of such an id are the primary language. 0x0409 and 0x0809 share 0x09 and both
// give "en", but 0x0804 and 0x0404 share 0x04 and differ in their folder, so for Chinese the upper
// bits decide. Ids without a folder code of their own, here 0x042A and 0x0000, fall back to "en".
INSTANTIATE_TEST_SUITE_P(Ids, WindowsLanguageTable,
                         ::testing::Values(IdRow{0x0804, "zh_CN"}, IdRow{0x0404, "zh_TW"},
                                           IdRow{0x0C04, "zh_TW"}, IdRow{0x1004, "zh_TW"},
                                           IdRow{0x0409, "en"}, IdRow{0x0809, "en"},
                                           IdRow{0x041A, "hr"}, IdRow{0x0407, "de"},
                                           IdRow{0x0414, "no"}, IdRow{0x0451, "bo"},
                                           IdRow{0x042A, "en"}, IdRow{0x0000, "en"}));

struct LocaleRow {
    const char* locale;
    const char* code;
};

class SystemLocaleLanguage : public ::testing::TestWithParam<LocaleRow> {};

// Two steps are chained, locale to id and id to code, so a wrong id shows up here even when the
// table above is right.
TEST_P(SystemLocaleLanguage, GoesThroughTheLanguageIdWindowsWouldReport) {
    const QLocale locale(QString::fromLatin1(GetParam().locale));
    EXPECT_EQ(fw::languageCodeForId(fw::windowsLanguageId(locale)).toStdString(), GetParam().code);
}

// Of the Chinese locales only zh_CN gives "zh_CN"; zh_SG lands on "zh_TW" with Taiwan and Hong
// Kong. Both Norwegian locales give "no". vi_VN and the C locale have no folder code and end at
// "en".
INSTANTIATE_TEST_SUITE_P(Locales, SystemLocaleLanguage,
                         ::testing::Values(LocaleRow{"zh_CN", "zh_CN"}, LocaleRow{"zh_SG", "zh_TW"},
                                           LocaleRow{"zh_TW", "zh_TW"}, LocaleRow{"zh_HK", "zh_TW"},
                                           LocaleRow{"en_US", "en"}, LocaleRow{"en_GB", "en"},
                                           LocaleRow{"de_AT", "de"}, LocaleRow{"nb_NO", "no"},
                                           LocaleRow{"nn_NO", "no"}, LocaleRow{"pt_BR", "pt"},
                                           // Windows files Serbian under the Croatian primary id.
                                           LocaleRow{"hr_HR", "hr"}, LocaleRow{"sr_RS", "hr"},
                                           LocaleRow{"bo_CN", "bo"}, LocaleRow{"vi_VN", "en"},
                                           LocaleRow{"C", "en"}));

struct NameRow {
    const char* code;
    const char* name;
};

class LongLanguageName : public ::testing::TestWithParam<NameRow> {};

// An exact match gives the English name; a code without a match comes back unchanged, so the
// caller has something to show.
TEST_P(LongLanguageName, LooksUpTwoAndThreeLetterCodesWithCase) {
    EXPECT_EQ(FwResourceMgr::longLanguage(GetParam().code).toStdString(), GetParam().name);
}

// Case matters: "de" is German, while "DE" stays "DE". Two blanks match the table's blank row and
// give "Not Specified", but an empty code stays empty.
INSTANTIATE_TEST_SUITE_P(
    Codes, LongLanguageName,
    ::testing::Values(NameRow{"de", "German"}, NameRow{"ger", "German"}, NameRow{"deu", "German"},
                      NameRow{"DE", "DE"}, NameRow{"Germ", "Germ"}, NameRow{"  ", "Not Specified"},
                      NameRow{"bod", "Tibetan Standard"}, NameRow{"tib", "Tibetan Standard"},
                      NameRow{"zho", "Chinese"}, NameRow{"aa", "Afar"}, NameRow{"zul", "Zulu"},
                      NameRow{"", ""}, NameRow{"x", "x"}));

TEST(LanguageNameTable, EveryTwoLetterCodeHasARowAndBibliographicCodesComeFirst) {
    int rows = 0;
    QStringList twoLetter;
    // A row with an empty two-letter code ends the table. The blank row holds blanks instead of an
    // empty string, so it is counted and does not stop the loop.
    for (const fw::LanguageRow* row = fw::kLanguageRows; row->twoLetter[0] != '\0'; ++row) {
        ++rows;
        // Collects distinct codes only, because a language with two three-letter codes, such as
        // "fre" and "fra", takes more than one row.
        if (!twoLetter.contains(QLatin1String(row->twoLetter)))
            twoLetter << QLatin1String(row->twoLetter);
        EXPECT_LT(std::strlen(row->name), 40u);
    }
    // 205 rows with 185 distinct codes leave 20 rows that repeat a two-letter code. Adding a
    // language or an alternative code changes these numbers.
    EXPECT_EQ(rows, 205);
    EXPECT_EQ(twoLetter.size(), 185); // the blank row and the 184 codes of ISO 639-1
    EXPECT_STREQ(fw::languageNameFor("fre"), "French");
    EXPECT_STREQ(fw::languageNameFor("fra"), "French");
    // Unlike longLanguage, which hands an unknown code back, this lookup reports it with a null
    // pointer that callers must check.
    EXPECT_EQ(fw::languageNameFor("xx"), nullptr);
}

TEST(NativeLanguageName, UsesTheOwnNameElseQtsEnglishName) {
    FwLayout layout;
    FwResourceMgr* resources = FwResourceMgr::instance();
    EXPECT_EQ(resources->nativeLanguageName(QStringLiteral("zh_HK")),
              QString::fromUtf8("繁體中文(HK)"));
    EXPECT_EQ(resources->nativeLanguageName(QStringLiteral("de")), QStringLiteral("Deutsch"));
    EXPECT_EQ(resources->nativeLanguageName(QStringLiteral("bo")), QString::fromUtf8("བོད་ཡིག"));
    EXPECT_EQ(resources->nativeLanguageName(QStringLiteral("vi")), QStringLiteral("Vietnamese"));
    // For a code Qt does not know, the expected text is taken from Qt itself, so the test does not
    // depend on how Qt words it.
    EXPECT_EQ(resources->nativeLanguageName(QStringLiteral("xx")),
              QLocale::languageToString(QLocale(QStringLiteral("xx")).language()));
}

// A language folder with two resource-file languages and one folder language, each
// translation file saying which language and which file it came from.
class LanguageSwitch : public ::testing::Test {
protected:
    // German gets two files and English one, so a switch from "de" to "en" must leave the "FwCtx"
    // context untranslated. French exists only as a folder, to be hidden by the resource files.
    void SetUp() override {
        ASSERT_TRUE(addResourceLanguage(QStringLiteral("de"),
                                        {QStringLiteral("app"), QStringLiteral("fw")}));
        ASSERT_TRUE(addResourceLanguage(QStringLiteral("en"), {QStringLiteral("app")}));
        ASSERT_TRUE(mp::test::buildTranslation(
            layout.path(QStringLiteral("language/fr/app_fr.qm")), QStringLiteral("Ctx"),
            {{QStringLiteral("Open"), QStringLiteral("Ouvrir")}}));
    }

    // Writes each translation file to "qm", outside the language folder, then packs its bytes into
    // one resource file. "Open" becomes file name and code, such as "app:de", so a test can tell
    // which file answered. It returns false at the first file that cannot be built.
    bool addResourceLanguage(const QString& code, const QStringList& files) {
        QMap<QString, QByteArray> contents;
        for (const QString& f : files) {
            const QString qm = layout.root() + QStringLiteral("/qm/") + f + '_' + code + ".qm";
            if (!mp::test::buildTranslation(qm, f == QLatin1String("app") ? "Ctx" : "FwCtx",
                                            {{QStringLiteral("Open"), f + ':' + code}}))
                return false;
            // The key is the bare file name; once the language is loaded the file is found as, for
            // example, ":/language/app_de.qm".
            contents[f + '_' + code + ".qm"] = mp::test::readAll(qm);
        }
        return mp::test::buildResourceFile(layout.path("language/" + code + ".rcc"), contents);
    }

    // Qt returns the source text when no installed translator knows it, so "Open" as a result
    // means that nothing translated it.
    static QString tr(const char* context) { return QCoreApplication::translate(context, "Open"); }

    FwLayout layout;
};

// The French folder holds a valid translation, yet it is not listed as long as there are resource
// files.
TEST_F(LanguageSwitch, ResourceFilesHideTheFolderLanguages) {
    EXPECT_EQ(FwResourceMgr::instance()->installLanguages(),
              (QStringList{QStringLiteral("de"), QStringLiteral("en")}));
}

TEST_F(LanguageSwitch, InstallsEveryTranslationFileOfTheLanguageAndSignalsIt) {
    FwResourceMgr* resources = FwResourceMgr::instance();
    QSignalSpy changed(resources, &FwResourceMgr::languageChanged);

    resources->setCurrentLanguage(QStringLiteral("de"));
    EXPECT_EQ(tr("Ctx"), QStringLiteral("app:de"));
    EXPECT_EQ(tr("FwCtx"), QStringLiteral("fw:de"));
    EXPECT_EQ(resources->currentLanguage(), QStringLiteral("de"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("de"));

    // The old translators go with their resource file.
    resources->setCurrentLanguage(QStringLiteral("en"));
    // English has no "fw" file. Getting plain "Open" for "FwCtx" proves that the German translator
    // was removed, not merely covered by a newer one.
    EXPECT_EQ(tr("Ctx"), QStringLiteral("app:en"));
    EXPECT_EQ(tr("FwCtx"), QStringLiteral("Open"));
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/language/fw_de.qm")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/language/app_en.qm")));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(LanguageSwitch, ALanguageThatIsNotInstalledChangesNothing) {
    FwResourceMgr* resources = FwResourceMgr::instance();
    resources->setCurrentLanguage(QStringLiteral("de"));
    // The spy starts after the switch to German, so the count covers only the refused requests: a
    // hidden folder language, a code in the wrong case and an empty one.
    QSignalSpy changed(resources, &FwResourceMgr::languageChanged);
    for (const char* code : {"fr", "DE", ""})
        resources->setCurrentLanguage(QString::fromLatin1(code));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(resources->currentLanguage(), QStringLiteral("de"));
    EXPECT_EQ(tr("Ctx"), QStringLiteral("app:de"));
}

// Translators are registered with the application, which outlives the manager; releasing the
// manager must take both them and its resource file away.
TEST_F(LanguageSwitch, ReleasingTheManagerRemovesItsTranslators) {
    FwResourceMgr::instance()->setCurrentLanguage(QStringLiteral("de"));
    FwResourceMgr::release();
    EXPECT_EQ(tr("Ctx"), QStringLiteral("Open"));
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/language/app_de.qm")));
}

TEST_F(LanguageSwitch, AStoredLanguageThatIsGoneFallsBackToTheDefaultAndStaysStored) {
    // The setting is written before the manager is asked, as if an earlier run had stored a
    // language that has since disappeared.
    FwSettings::instance()->setCurrentLanguage(QStringLiteral("fr"));
    const QString current = FwResourceMgr::instance()->currentLanguage();
    // Either listed language is accepted, since the test does not fix which one is the default.
    EXPECT_TRUE(current == QLatin1String("de") || current == QLatin1String("en"));
    // The fallback is not written back, so the stored choice applies again if that language
    // returns.
    EXPECT_EQ(FwSettings::instance()->applicationParam(QStringLiteral("Language"), {}).toString(),
              QStringLiteral("fr"));

    // The earlier fallback does not stick: a usable stored code is now taken up, and the blanks
    // around it do not prevent the match.
    FwSettings::instance()->setCurrentLanguage(QStringLiteral(" de "));
    EXPECT_EQ(FwResourceMgr::instance()->currentLanguage(), QStringLiteral("de"));
}

TEST(LanguageFolders, FolderLanguagesInstallOnlyTheirOwnCodesFiles) {
    FwLayout layout;
    // Each file translates "Open" to its own name, and one of them carries a foreign code in the
    // zh_CN folder.
    for (const char* file : {"app_zh_CN.qm", "fw_zh_CN.qm", "app_zh_TW.qm"}) {
        ASSERT_TRUE(mp::test::buildTranslation(
            layout.path(QStringLiteral("language/zh_CN/") + file), QStringLiteral("Ctx"),
            {{QStringLiteral("Open"), QString::fromLatin1(file)}}));
    }
    // An empty folder is enough for a language to be listed as installed.
    layout.mkdir(QStringLiteral("language/zh_TW"));
    FwResourceMgr* resources = FwResourceMgr::instance();
    ASSERT_EQ(resources->installLanguages(),
              (QStringList{QStringLiteral("zh_CN"), QStringLiteral("zh_TW")}));

    resources->setCurrentLanguage(QStringLiteral("zh_CN"));
    // Both zh_CN files translate the same text; the later one installed wins.
    EXPECT_EQ(QCoreApplication::translate("Ctx", "Open"), QStringLiteral("fw_zh_CN.qm"));

    QSignalSpy changed(resources, &FwResourceMgr::languageChanged);
    resources->setCurrentLanguage(QStringLiteral("zh_TW"));
    // No translation file exists for zh_TW, so the source text returns, but the switch is still
    // signalled.
    EXPECT_EQ(QCoreApplication::translate("Ctx", "Open"), QStringLiteral("Open"));
    EXPECT_EQ(changed.count(), 1);
}

TEST(LanguageFolders, AnInstalledLanguageWhoseFolderVanishedIsSetButNotSignalled) {
    FwLayout layout;
    layout.mkdir(QStringLiteral("language/de"));
    // The manager must be fetched while the folder exists; it keeps "de" in its list after the
    // folder is removed.
    FwResourceMgr* resources = FwResourceMgr::instance();
    QDir(layout.path(QStringLiteral("language/de"))).removeRecursively();
    QSignalSpy changed(resources, &FwResourceMgr::languageChanged);
    resources->setCurrentLanguage(QStringLiteral("de"));
    EXPECT_EQ(resources->currentLanguage(), QStringLiteral("de"));
    // A missing folder sets the language silently, whereas an empty one, as in the test before,
    // sends the signal.
    EXPECT_EQ(changed.count(), 0);
}

// One unreadable file must not stop the rest of the language: the signal is sent and the intact
// "fw" file still translates.
TEST(LanguageFolders, ABrokenTranslationFileStillCountsAsInstalledButTranslatesNothing) {
    FwLayout layout;
    layout.write(QStringLiteral("language/de/app_de.qm"), "not a translation file");
    ASSERT_TRUE(mp::test::buildTranslation(layout.path(QStringLiteral("language/de/fw_de.qm")),
                                           QStringLiteral("FwCtx"),
                                           {{QStringLiteral("Open"), QStringLiteral("Öffnen")}}));
    FwResourceMgr* resources = FwResourceMgr::instance();
    QSignalSpy changed(resources, &FwResourceMgr::languageChanged);
    resources->setCurrentLanguage(QStringLiteral("de"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(QCoreApplication::translate("Ctx", "Open"), QStringLiteral("Open"));
    EXPECT_EQ(QCoreApplication::translate("FwCtx", "Open"), QStringLiteral("Öffnen"));
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct PreferedRow {
    const char* name;
    std::vector<const char*> folders;
    const char* localeType;
    const char* expected;
};

class PreferedLanguage : public ::testing::TestWithParam<PreferedRow> {};

// The folders are made and the product's LocaleType is parsed before the question is asked,
// because the answer depends on both.
TEST_P(PreferedLanguage, IsTheOnlyOneElseTheProductsLocaleWhenInstalledElseTheFirst) {
    const PreferedRow& row = GetParam();
    FwLayout layout;
    for (const char* code : row.folders)
        layout.mkdir(QStringLiteral("language/") + code);
    FwProductInfo::instance()->parseProductInfoContent(
        QStringLiteral("<Product_Info><Product><LocaleType>%1</LocaleType></Product></Product_Info>")
            .arg(QLatin1String(row.localeType)));
    EXPECT_EQ(FwResourceMgr::instance()->preferedLanguage().toStdString(), row.expected);
}

// With no languages the result is empty, and a single one wins over the locale. In the last row
// "fr" is created first but "de" is expected: first means first in the manager's list, not first
// created.
INSTANTIATE_TEST_SUITE_P(
    Folders, PreferedLanguage,
    ::testing::Values(PreferedRow{"None", {}, "de", ""},
                      PreferedRow{"OnlyOneWhateverTheLocale", {"fr"}, "de", "fr"},
                      PreferedRow{"LocaleInstalled", {"de", "en", "fr"}, "fr", "fr"},
                      PreferedRow{"LocaleNotInstalled", {"fr", "de"}, "it", "de"}),
    [](const ::testing::TestParamInfo<PreferedRow>& info) { return std::string(info.param.name); });

struct FilterRow {
    const char* name;
    const char* filterParam; // isFilterProductResources
    const char* allowed;     // AllowedLanguages
    QStringList expected;
};

class LanguageFilter : public ::testing::TestWithParam<FilterRow> {};

TEST_P(LanguageFilter, KeepsOnlyAllowedCodesWhenTheProductAsks) {
    const FilterRow& row = GetParam();
    FwLayout layout;
    // "Fr" and "fr" differ only in case and must be two folders, so that the filter's handling of
    // case becomes visible.
    for (const char* code : {"Fr", "de", "en", "fr"})
        layout.mkdir(QStringLiteral("language/") + code);
    FwProductInfo* product = FwProductInfo::instance();
    product->parseProductInfoContent(
        QStringLiteral("<Product_Info><Company><AllowedLanguages>%1</AllowedLanguages></Company>"
                       "</Product_Info>")
            .arg(QLatin1String(row.allowed)));
    // The switch and the allowed codes come from two separate documents, and both have to be
    // parsed before the filter runs.
    product->parseProductExtendInfoContent(
        QStringLiteral("<Extend><Param name=\"isFilterProductResources\" value=\"%1\"/></Extend>")
            .arg(QLatin1String(row.filterParam)));
    FwResourceMgr::instance()->filterUnallowedLanguages();
    EXPECT_EQ(FwResourceMgr::instance()->installLanguages(), row.expected);
}

// Codes are separated by colons. "fr:en" gives "en", "fr": the installed list keeps its own order
// and "Fr" is dropped. An empty allowed list means no restriction, even with the switch on.
INSTANTIATE_TEST_SUITE_P(
    Products, LanguageFilter,
    ::testing::Values(FilterRow{"Filtered", "1", "fr:en", {"en", "fr"}},
                      FilterRow{"FilterOff", "0", "fr", {"Fr", "de", "en", "fr"}},
                      FilterRow{"NothingAllowedKeepsAll", "1", "", {"Fr", "de", "en", "fr"}},
                      FilterRow{"AllowedCodesKeepTheirCase", "1", "Fr", {"Fr"}}),
    [](const ::testing::TestParamInfo<FilterRow>& info) { return std::string(info.param.name); });

} // namespace
