// The main-window bases: the standard menus and their conditions, skin and language
// switching with what is stored, help files and web entries, the window title, saved
// geometry, interaction gating, the link colour, the callback interface and the window
// side of the update check.
#include "Framework.h"
#include "FwApplicationUpdate.h"
#include "FwChromeFixtures.h"
#include "FwCommonMainWindowInt.h"
#include "FwMainWindowBase.h"
#include "FwMainWindowCore.h"
#include "FwMessageBox.h"
#include "FwNativeMainWindow.h"
#include "FwProductInfo.h"
#include "FwSettings.h"
#include "FwTestKit.h"
#include "FwTestTools.h"
#include "FwWindowKit.h"
#include "HttpTestServer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <memory>

namespace {

using mp::test::FwLayout;

// Drives complete main windows, framed by the framework or by the system, against a product
// description and folders made for each test. HostWindow builds a window the way an application
// does and records what the window's hooks are asked; MainWindow supplies skins, languages and
// product data, and MainWindowUpdate starts the whole framework with a local server. Settings,
// resource manager, product info and the application's style sheet are shared, so product data is
// loaded before a window is built and fixtures tidy up afterwards. Modal dialogs block their
// caller, so an answerer is armed first and does its work from inside the dialog.
struct ProductOptions {
    int localManual = 1;  // "enable" of LocaleManual
    int onlineManual = 1; // "enable" of OnlineManual
    // Left empty, the help lookup uses its default names instead of a file named by the product.
    QString manualFile;
    QString homePage = QStringLiteral("http://example.com/home");
    QString productUrl = QStringLiteral("https://example.com/product");
    QString supportUrl = QStringLiteral("https://example.com/support");
    // The blank and the question mark are deliberate: the mail test checks that both are encoded
    // as part of the address.
    QString supportMail = QStringLiteral("help desk@example.com?cc=x@evil.example");
    QString onlineManualUrl = QStringLiteral("https://example.com/manual");
    // Decides whether loadProduct parses an extend document with isSupportAutoUpdate set to 1 or
    // an empty one.
    bool autoUpdate = false;
};

// Values are escaped so that "&" or "<" in an address keeps the XML well formed. All eight go into
// one arg call, which replaces the markers in a single pass; chained calls would also replace a
// "%2" inside a value. The product and its English record have different names, so a title shows
// which one was used.
QByteArray productXml(const ProductOptions& o) {
    return QStringLiteral(
               "<Product_Info><Company><FullName>Test Company</FullName></Company>"
               "<Product><Name>Video Studio</Name><GUID>{5678-EF}</GUID><Version>2.0</Version>"
               "<UpdateUrl>http://127.0.0.1:9/update</UpdateUrl>"
               "<Language lang=\"en\"><Name>Video Studio EN</Name><HomePage>%1</HomePage>"
               "<ProductUrl>%2</ProductUrl><SupportUrl>%3</SupportUrl>"
               "<SupportEMail>%4</SupportEMail>"
               "<OnlineManual enable=\"%5\">%6</OnlineManual>"
               "<LocaleManual enable=\"%7\">%8</LocaleManual></Language>"
               "</Product></Product_Info>")
        .arg(o.homePage.toHtmlEscaped(), o.productUrl.toHtmlEscaped(), o.supportUrl.toHtmlEscaped(),
             o.supportMail.toHtmlEscaped(), QString::number(o.onlineManual),
             o.onlineManualUrl.toHtmlEscaped(), QString::number(o.localManual),
             o.manualFile.toHtmlEscaped())
        .toUtf8();
}

// A host's main window: its interface with the client frame, then the post-create
// steps and the standard menus, as a host builds it.
template <class Base> class HostWindow : public Base {
public:
    // Without a bar the window makes its own. With menus set to false the standard menus are left
    // out and menuHelp() stays null, so entry() must not be called on such a window.
    explicit HostWindow(bool menus = true, QMenuBar* bar = nullptr) {
        // The branch not taken is not instantiated, so each may call members that only its own
        // base class has.
        if constexpr (std::is_same_v<Base, FwMainWindowBase>) {
            mp::test::addClientFrame(this, QStringLiteral("fwMainWindowClient"));
            menuBar = bar ? bar : new QMenuBar(this);
            // The frameless window gets its client frame first and then the bar through this step,
            // where the native window simply uses setMenuBar.
            Base::postCreateDerivedMainWindow(true, true, menuBar);
        } else {
            menuBar = bar ? bar : new QMenuBar(this);
            Base::setMenuBar(menuBar);
        }
        if (menus)
            Base::appendStandardMenus(menuBar);
    }
    using Base::appendStandardMenus;
    using Base::openLocalChmHelpFile;
    using Base::openLocalHtmlHelpFile;
    using Base::productTitle;

    // Returning false leaves the title alone and lets the window use the product's name; true
    // means that the host has filled it in.
    bool derivedProcGenerateWindowTitle(QString& title) override {
        if (customTitle.isEmpty())
            return false;
        title = customTitle;
        return true;
    }
    // The return value is a veto: true stops the switch. The code is recorded first, so refused
    // requests are seen as well.
    bool doSomethingBeforeLanguageChanged(const QString& language) override {
        asked << language;
        return veto;
    }
    // True tells the window that the host has dealt with the notice; false passes it on to the
    // installed dialogs.
    bool derivedProcShowUpdateDialog(FwApplicationUpdate*) override {
        ++updateNotices;
        return handlesNotice;
    }

    // Searches by object name, because texts change with language and product. Gives null when the
    // Help menu has no such entry, as with Check Update without an update service.
    QAction* entry(const char* name) const {
        for (QAction* a : Base::menuHelp()->actions()) {
            if (a->objectName() == QLatin1String(name))
                return a;
        }
        return nullptr;
    }

    QMenuBar* menuBar = nullptr;
    QString customTitle;
    QStringList asked;
    bool veto = false;
    int updateNotices = 0;
    bool handlesNotice = true;
};

using FramelessHost = HostWindow<FwMainWindowBase>;
using NativeHost = HostWindow<FwNativeMainWindow>;

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Pins the zoom so that sizes do not depend on the screen the tests run on.
        FwResourceMgr::setZoomDPIForTest(1.0);
        for (const char* dir : {"skin/dark", "skin/light", "language/en", "language/de"})
            layout.mkdir(QLatin1String(dir));
        // The two style sheets differ in one colour, by which a test recognises the skin in force.
        layout.write(QStringLiteral("skin/dark/skin.css"), "QWidget { color: #101010; }");
        layout.write(QStringLiteral("skin/light/skin.css"), "QWidget { color: #f0f0f0; }");
        loadProduct(ProductOptions());
    }
    void TearDown() override {
        mp::test::TimeLimit::closeStrayModals();
        // The style sheet belongs to the one application shared by the suite and would otherwise
        // carry over into the next test.
        qApp->setStyleSheet(QString());
    }
    // Call this before building the window that is meant to see the options; the tests that change
    // the product make a new window afterwards.
    void loadProduct(const ProductOptions& o) {
        FwProductInfo* product = FwProductInfo::instance();
        product->parseProductInfoContent(QString::fromUtf8(productXml(o)));
        product->parseProductExtendInfoContent(
            o.autoUpdate ? QStringLiteral("<Extend><Param name=\"isSupportAutoUpdate\" "
                                          "value=\"1\"/></Extend>")
                         : QStringLiteral("<Extend/>"));
    }
    // Separators have no useful text, so they appear as "-" and the expected lists can show the
    // grouping.
    static QStringList texts(const QMenu* menu) {
        QStringList result;
        for (QAction* a : menu->actions())
            result << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return result;
    }

    FwLayout layout;
    mp::test::TimeLimit limit{30000};
};

TEST_F(MainWindow, StandardMenusComeInTheirOrderWithTheirEntries) {
    FramelessHost window;
    const QList<QAction*> bar = window.menuBar->actions();
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar.at(0)->menu(), window.menuFile());
    EXPECT_EQ(bar.at(1)->menu(), window.menuTools());
    EXPECT_EQ(bar.at(2)->menu(), window.menuHelp());
    EXPECT_EQ(window.menuFile()->title(), QStringLiteral("&File"));
    EXPECT_EQ(texts(window.menuFile()), QStringList{QStringLiteral("E&xit")});
    EXPECT_EQ(window.menuFile()->actions().at(0)->shortcut(),
              QKeySequence(QStringLiteral("Alt+F4")));
    EXPECT_EQ(texts(window.menuTools()), (QStringList{"S&kin", "&Language"}));
    // Submenus are found by object name among the children of Tools, which holds in any language.
    auto* skins = window.menuTools()->findChild<QMenu*>(QStringLiteral("menuToolsSkin"));
    ASSERT_NE(skins, nullptr);
    EXPECT_EQ(texts(skins), (QStringList{"dark", "light"}));
    auto* languages = window.menuTools()->findChild<QMenu*>(QStringLiteral("menuToolsLanguage"));
    ASSERT_NE(languages, nullptr);
    EXPECT_EQ(languages->actions().size(), 2);
    // Languages are listed by code, so "de" is entry 0 and "en" entry 1; later tests rely on these
    // positions. The folder code is in the action's data, not its text.
    EXPECT_EQ(languages->actions().at(1)->data().toString(), QStringLiteral("en"));
    EXPECT_TRUE(languages->actions().at(1)->isCheckable());
    // No update service here, so no Check Update entry.
    EXPECT_EQ(texts(window.menuHelp()),
              (QStringList{"User Help", "&Online Help", "&Support", "-", "&Home Page",
                           "&Product Page", "-", "&About..."}));
    EXPECT_EQ(window.entry("helpUserHelp")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(window.entry("helpOnlineHelp")->shortcut().isEmpty());
}

// A host may bring its own menus. They are recognised by the object names menuFile and menuTools,
// not by their titles, and "Edit", which has no such name, is left as it is.
TEST_F(MainWindow, MenusAlreadyInTheBarAreCompletedNotDuplicated) {
    auto* bar = new QMenuBar();
    auto* host = new QMenu(QStringLiteral("Edit"), bar);
    bar->addMenu(host);
    auto* file = new QMenu(QStringLiteral("File"), bar);
    file->setObjectName(QStringLiteral("menuFile"));
    file->addAction(QStringLiteral("Open"));
    bar->addMenu(file);
    auto* tools = new QMenu(QStringLiteral("Tools"), bar);
    tools->setObjectName(QStringLiteral("menuTools"));
    tools->addAction(QStringLiteral("Options"));
    bar->addMenu(tools);
    FramelessHost window(true, bar);
    EXPECT_EQ(window.menuFile(), file);
    EXPECT_EQ(window.menuTools(), tools);
    // Searching from the window also shows that the bar handed in without a parent has become part
    // of it.
    EXPECT_EQ(window.findChildren<QMenu*>(QStringLiteral("menuFile")).size(), 1);
    // The expected list is "Open", "-", "E&xit", since replaceInStrings turns the first text into
    // "Open". In File the standard entry follows the host's own; in Tools, checked next, the
    // submenus come before them.
    EXPECT_EQ(texts(file), (QStringList{"&Open", "-", "E&xit"}).replaceInStrings("&Open", "Open"));
    EXPECT_EQ(texts(tools), (QStringList{"S&kin", "&Language", "-", "Options"}));
    EXPECT_EQ(bar->actions().size(), 4); // Edit, File, Tools and the new Help
    EXPECT_EQ(bar->actions().at(3)->menu(), window.menuHelp());
}

TEST_F(MainWindow, WithoutSkinsOrLanguagesToolsGetsNoSubmenuAndNoSeparator) {
    // A second layout, without skin or language folders, takes over from the fixture's, and the
    // product is parsed again under it.
    FwLayout bare;
    loadProduct(ProductOptions());
    auto* bar = new QMenuBar();
    auto* tools = new QMenu(QStringLiteral("Tools"), bar);
    tools->setObjectName(QStringLiteral("menuTools"));
    tools->addAction(QStringLiteral("Options"));
    bar->addMenu(tools);
    FramelessHost window(true, bar);
    // The separator only serves to set the submenus apart from the host's entries, so it is
    // missing when there are none.
    EXPECT_EQ(texts(tools), QStringList{QStringLiteral("Options")});
    EXPECT_EQ(texts(window.menuFile()), QStringList{QStringLiteral("E&xit")});
}

// F1 belongs to the local help when that is enabled, else to the online help, else to nobody. The
// online entry has a mnemonic only while the local one is shown.
TEST_F(MainWindow, HelpEntriesFollowTheLocalAndOnlineSwitches) {
    const struct {
        const char* name;
        int local, online;
        bool userHelpVisible, onlineVisible;
        const char* onlineText;
        const char* f1; // the entry holding F1, or null
    } rows[] = {
        {"both on", 1, 1, true, true, "&Online Help", "helpUserHelp"},
        {"local off, online on", 0, 1, false, true, "Online Help", "helpOnlineHelp"},
        {"both off", 0, 0, false, false, "Online Help", nullptr},
        {"local only", 1, 0, true, false, "&Online Help", "helpUserHelp"},
    };
    for (const auto& row : rows) {
        ProductOptions o;
        o.localManual = row.local;
        o.onlineManual = row.online;
        loadProduct(o);
        FramelessHost window;
        // The menu is not really opened, so the signal that refreshes the entries is sent by hand.
        emit window.menuHelp()->aboutToShow();
        EXPECT_EQ(window.entry("helpUserHelp")->isVisible(), row.userHelpVisible) << row.name;
        EXPECT_EQ(window.entry("helpOnlineHelp")->isVisible(), row.onlineVisible) << row.name;
        EXPECT_EQ(window.entry("helpOnlineHelp")->text(), QLatin1String(row.onlineText))
            << row.name;
        for (const char* name : {"helpUserHelp", "helpOnlineHelp"}) {
            // Both entries are checked in each row, because two enabled actions with the same
            // shortcut make it ambiguous in Qt and neither is triggered.
            const bool holds = row.f1 && qstrcmp(row.f1, name) == 0;
            EXPECT_EQ(window.entry(name)->shortcut() == QKeySequence(Qt::Key_F1), holds)
                << row.name << " " << name;
        }
    }
}

TEST_F(MainWindow, WebEntriesOpenOnlyWebAndMailAddressesAndTheMailIsEncoded) {
    // Includes "file", so that a local address opened by mistake would be recorded too.
    mp::test::UrlRecorder recorder({QStringLiteral("http"), QStringLiteral("https"),
                                    QStringLiteral("file"), QStringLiteral("mailto")});
    FramelessHost window;
    window.entry("helpHomePage")->trigger();
    window.entry("helpProductPage")->trigger();
    window.entry("helpSupport")->trigger();
    window.entry("helpOnlineHelp")->trigger();
    window.on_contactus();
    window.on_package(); // no package address: nothing
    // Four menu entries and the mail make five; the sixth call has no address and adds nothing.
    // The order of the calls is the order of the indexes below.
    ASSERT_EQ(recorder.urls().size(), 5);
    EXPECT_EQ(recorder.urls().at(0), QUrl(QStringLiteral("http://example.com/home")));
    EXPECT_EQ(recorder.urls().at(1), QUrl(QStringLiteral("https://example.com/product")));
    EXPECT_EQ(recorder.urls().at(2), QUrl(QStringLiteral("https://example.com/support")));
    EXPECT_EQ(recorder.urls().at(3), QUrl(QStringLiteral("https://example.com/manual")));
    // The "?" stays part of the address: no header is added to the mail.
    EXPECT_EQ(recorder.urls().at(4).toEncoded(),
              QByteArray("mailto:help%20desk@example.com%3Fcc=x@evil.example"));
    // With the question mark encoded as %3F, QUrl sees no query, so the "cc" part cannot become a
    // mail header.
    EXPECT_TRUE(recorder.urls().at(4).query().isEmpty());

    // Addresses of any other scheme in the description open nothing.
    ProductOptions o;
    o.homePage = QStringLiteral("file:///etc/passwd");
    o.productUrl = QStringLiteral("javascript:alert(1)");
    o.supportUrl = QStringLiteral("smb://host/share");
    // An online manual must be a web address; the mail scheme is not accepted here.
    o.onlineManualUrl = QStringLiteral("mailto:");
    loadProduct(o);
    recorder.clear();
    // A new window is built after the description has changed, and its slots are called directly,
    // without going through the menu.
    FramelessHost other;
    other.on_homePage();
    other.on_product();
    other.on_support();
    other.on_onlineHelp();
    EXPECT_TRUE(recorder.urls().isEmpty());
}

TEST_F(MainWindow, HelpFilesAreFoundWithoutRegardToCaseAndNeverOutsideTheirFolder) {
    // Each row lists the files that exist and the one that must open. HTML manuals are looked for
    // below "product", CHM files in the application folder itself. The exact suffix ".chm" skips
    // the HTML attempt: "Guide.chm" ignores product/Guide.chm and opens guide.CHM, while
    // "Guide.CHM" is first tried as HTML and finds product/guide.chm.
    const struct {
        const char* name;
        const char* manual;
        QStringList files;  // below the application folder
        const char* opened; // below the application folder, or null
    } rows[] = {
        {"default html of the language",
         "",
         {"product/help_en/help.html"},
         "product/help_en/help.html"},
        {"html in other case", "", {"product/Help_EN/Help.HTML"}, "product/Help_EN/Help.HTML"},
        {"fallback help/help.html", "", {"product/help/help.html"}, "product/help/help.html"},
        {"chm of the language", "", {"help_en.CHM"}, "help_en.CHM"},
        {"lower-case chm skips the html attempt",
         "Guide.chm",
         {"product/Guide.chm", "guide.CHM"},
         "guide.CHM"},
        {"upper-case CHM is tried as html first",
         "Guide.CHM",
         {"product/guide.chm", "Guide.CHM"},
         "product/guide.chm"},
        {"a named html file",
         "manual/index.html",
         {"product/Manual/Index.html"},
         "product/Manual/Index.html"},
        {"html never falls back to chm", "manual.html", {"help.CHM"}, nullptr},
        {"a path leaving the folder", "../secret/help.html", {"secret/help.html"}, nullptr},
        {"nothing there", "", {}, nullptr},
    };
    for (const auto& row : rows) {
        // Each row has a layout of its own, so files from one row cannot answer the lookup of the
        // next.
        FwLayout own;
        for (const char* dir : {"language/en"})
            own.mkdir(QLatin1String(dir));
        for (const QString& file : row.files)
            own.write(file, "<html/>");
        ProductOptions o;
        o.manualFile = QLatin1String(row.manual);
        loadProduct(o);
        mp::test::UrlRecorder recorder({QStringLiteral("file")});
        FramelessHost window;
        window.entry("helpUserHelp")->trigger();
        if (!row.opened) {
            EXPECT_TRUE(recorder.urls().isEmpty()) << row.name;
            continue;
        }
        ASSERT_EQ(recorder.urls().size(), 1) << row.name;
        // The path is compared with the name as stored on disk, so the lookup must return the real
        // spelling and not the one asked for.
        EXPECT_EQ(recorder.urls().at(0).toLocalFile(), own.path(QLatin1String(row.opened)))
            << row.name;
    }
}

TEST_F(MainWindow, ASkinChosenInTheMenuIsAppliedCheckedAndStored) {
    FramelessHost window;
    auto* skins = window.menuTools()->findChild<QMenu*>(QStringLiteral("menuToolsSkin"));
    // Entry 1 is "light", the skins being listed by folder name.
    skins->actions().at(1)->trigger();
    EXPECT_EQ(FwResourceMgr::instance()->currentSkin(), QStringLiteral("light"));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#f0f0f0")));
    EXPECT_EQ(FwSettings::instance()->currentSkin(QString()), QStringLiteral("light"));
    EXPECT_TRUE(skins->actions().at(1)->isChecked());
    FwResourceMgr::instance()->setCurrentSkin(QStringLiteral("dark"));
    // A change made outside the menu moves the check mark when the menu is about to open, so the
    // signal stands in for opening it.
    emit skins->aboutToShow();
    EXPECT_TRUE(skins->actions().at(0)->isChecked());
    EXPECT_FALSE(skins->actions().at(1)->isChecked());
}

// In a menu text a single "&" marks the mnemonic and is not shown. A folder named "Black & White"
// must therefore have it doubled in the text, while the action's data keeps the plain name.
TEST_F(MainWindow, SkinFolderNamesOfAnyScriptOrWithAnAmpersandShowAsWrittenInTheMenu) {
    const QStringList names = {QStringLiteral("Black & White"), QStringLiteral("\u00c9t\u00e9"),
                               QStringLiteral("\u6df1\u8272"),
                               QStringLiteral("\u0644\u064a\u0644")};
    for (const QString& name : names)
        layout.mkdir(QStringLiteral("skin/") + name);
    FwResourceMgr::release(); // lists the skin folders again
    FramelessHost window;
    auto* skins = window.menuTools()->findChild<QMenu*>(QStringLiteral("menuToolsSkin"));
    ASSERT_NE(skins, nullptr);
    for (QAction* a : skins->actions()) {
        // iconText is the text without its mnemonic marks: what the entry shows.
        EXPECT_EQ(a->iconText(), a->data().toString());
    }
    // The two extra entries are the fixture's "dark" and "light"; the count shows that no folder
    // was skipped.
    EXPECT_EQ(skins->actions().size(), names.size() + 2);
}

// Storing the choice is the window's work, not the menu's, so it has to happen for windows of both
// kinds that have no menus.
TEST_F(MainWindow, SkinAndLanguageChangesAreStoredEvenWithoutMenus) {
    FramelessHost frameless(false);
    NativeHost native(false);
    FwResourceMgr::instance()->setCurrentSkin(QStringLiteral("dark"));
    FwResourceMgr::instance()->setCurrentLanguage(QStringLiteral("de"));
    EXPECT_EQ(FwSettings::instance()->currentSkin(QString()), QStringLiteral("dark"));
    EXPECT_EQ(FwSettings::instance()->currentLanguage(QString()), QStringLiteral("de"));
    EXPECT_EQ(frameless.menuHelp(), nullptr);
}

TEST_F(MainWindow, ALanguageSwitchAsksTheHookAndRetranslatesEveryMenuText) {
    FramelessHost window;
    auto* languages = window.menuTools()->findChild<QMenu*>(QStringLiteral("menuToolsLanguage"));
    QAction* german = languages->actions().at(0);
    ASSERT_EQ(german->data().toString(), QStringLiteral("de"));
    // With the veto on, the hook is asked but the language stays "en".
    window.veto = true;
    german->trigger();
    EXPECT_EQ(window.asked, QStringList{QStringLiteral("de")});
    EXPECT_EQ(FwResourceMgr::instance()->currentLanguage(), QStringLiteral("en"));
    languages->actions().at(1)->trigger(); // the current one: not even asked
    EXPECT_EQ(window.asked.size(), 1);

    window.veto = false;
    german->trigger();
    EXPECT_EQ(FwResourceMgr::instance()->currentLanguage(), QStringLiteral("de"));
    EXPECT_EQ(FwSettings::instance()->currentLanguage(QString()), QStringLiteral("de"));
    EXPECT_TRUE(german->isChecked());

    // The marking translator wraps each text with its context, so a text that was not fetched
    // again stands out by its missing mark.
    mp::test::MarkingTranslator marking; // sends the language change to every widget
    // The language change reaches the widgets through the event queue, so the queue has to run
    // before the texts are read.
    QCoreApplication::processEvents();
    const auto mark = [](const char* text) {
        return mp::test::MarkingTranslator::mark("FwMainWindowBase", QLatin1String(text));
    };
    EXPECT_EQ(window.menuFile()->title(), mark("&File"));
    EXPECT_EQ(window.menuTools()->title(), mark("&Tools"));
    EXPECT_EQ(window.menuHelp()->title(), mark("&Help"));
    EXPECT_EQ(languages->title(), mark("&Language"));
    // Goes through all File and Help entries, so an entry added without retranslation fails here.
    // Separators have no text to check.
    for (QAction* a : window.menuFile()->actions() + window.menuHelp()->actions()) {
        if (!a->isSeparator()) {
            EXPECT_TRUE(a->text().startsWith(QStringLiteral("[FwMainWindowBase]")))
                << a->text().toStdString();
        }
    }
    // No "de" record: the product's own name.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Video Studio"));
}

TEST_F(MainWindow, TheTitleIsTheProductNameUnlessTheHostFillsIt) {
    FramelessHost window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Video Studio EN"));
    window.customTitle = QStringLiteral("Host title");
    // The title is not watched: after its source changes, the host has to ask for the update.
    window.updateWindowTitle();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Host title"));
    EXPECT_EQ(window.productTitle(), QStringLiteral("Host title"));
}

TEST_F(MainWindow, GeometryIsSavedRestoredOrCentredOnTheScreen) {
    // Default sizes are scaled by the zoom: 600 by 400 at 1.25 gives the minimum size 750 by 500.
    mp::test::ZoomFactor zoom(1.25);
    {
        FramelessHost window;
        // Starts smaller than the minimum, so the window has to grow as well as move.
        window.resize(300, 200);
        EXPECT_TRUE(window.loadDefaultWindowPos(600, 400, false));
        EXPECT_EQ(window.minimumSize(), QSize(750, 500));
        // QRect's right() is left plus width minus one, and the expected values follow that
        // rounding. On a screen 1920 wide at 0, (0 + 1919) / 2 is 959, less 375 for a width of 750
        // gives x = 584.
        const QRect s = window.screen()->geometry();
        const int w = qMin(window.width(), s.width()), h = qMin(window.height(), s.height());
        EXPECT_EQ(window.geometry(), QRect((s.left() + s.right()) / 2 - w / 2,
                                           (s.top() + s.bottom()) / 2 - h / 2, w, h));
        // Larger than the minimum of 750 by 500, so the size is kept and saved unchanged. The
        // window is then destroyed, and the next one can know the geometry only from the settings.
        window.setGeometry(40, 50, 800, 520);
        EXPECT_TRUE(window.saveWindowPos());
    }
    EXPECT_FALSE(FwSettings::instance()
                     ->applicationParam(QStringLiteral("Application/geometry"), QVariant())
                     .toByteArray()
                     .isEmpty());
    {
        FramelessHost window;
        // Zero sizes ask for no default, so the saved position and size come back exactly.
        window.loadDefaultWindowPos(0, 0, false);
        EXPECT_EQ(window.geometry(), QRect(40, 50, 800, 520));
    }
    {
        FramelessHost window;
        window.loadDefaultWindowPos(600, 400, true); // the saved record and minimum ignored
        EXPECT_NE(window.minimumSize(), QSize(750, 500));
        EXPECT_NE(window.geometry(), QRect(40, 50, 800, 520));
    }
    // A damaged record centres the window instead of leaving it anywhere.
    FwSettings::instance()->setApplicationParam(QStringLiteral("Application/geometry"),
                                                QByteArray("damaged"));
    FramelessHost window;
    // Placed far off the screen first, so the check fails if the damaged record merely leaves the
    // window where it is.
    window.setGeometry(-5000, -5000, 200, 100);
    EXPECT_TRUE(window.loadDefaultWindowPos(0, 0, false));
    EXPECT_TRUE(window.screen()->geometry().intersects(window.geometry()));
}

// Only Exit and About are greyed; the Home Page entry stays usable.
TEST_F(MainWindow, DisabledInteractionGreysExitAndAboutAndIgnoresCheckResults) {
    FramelessHost window;
    EXPECT_TRUE(window.enableMainWindowInteraction());
    window.setMainWindowInteractionEnabled(false);
    EXPECT_FALSE(window.enableMainWindowInteraction());
    EXPECT_FALSE(window.menuFile()->actions().at(0)->isEnabled());
    EXPECT_FALSE(window.entry("helpAbout")->isEnabled());
    EXPECT_TRUE(window.entry("helpHomePage")->isEnabled());
    window.onAppUpdateCheckResult(true, QString());
    EXPECT_EQ(window.updateNotices, 0);
    window.setMainWindowInteractionEnabled(true);
    EXPECT_TRUE(window.entry("helpAbout")->isEnabled());
    // The count is 1, not 2: the result that arrived while interaction was off was dropped, not
    // kept for later.
    window.onAppUpdateCheckResult(true, QString());
    EXPECT_EQ(window.updateNotices, 1);
}

TEST_F(MainWindow, TheUpdateNoticeWaitsWhileAFrameworkDialogIsOpen) {
    FramelessHost window;
    mp::test::ModalAnswerer answerer;
    // Starts at -1 so that the check for 0 fails if the code inside the dialog does not run.
    int noticesInside = -1;
    bool retrying = false;
    mp::test::ChromeDialog dialog;
    // Has to be armed before exec(), which returns only once the dialog is closed. The notice is
    // requested from inside, while the dialog counts as open.
    answerer.answerNext([&](QWidget*) {
        window.showUpdateDialog();
        noticesInside = window.updateNotices;
        retrying = window.mainWindowCore()->updateRetryPending();
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(noticesInside, 0);
    EXPECT_TRUE(retrying);
    // The postponed notice comes from a timed retry, so the event loop has to run until it
    // arrives.
    EXPECT_TRUE(mp::test::waitFor([&] { return window.updateNotices == 1; }, 5000));

    // With this switched off, a request for the notice is dropped: the count stays at 1 and no
    // retry is started.
    window.setNeedCheckWhenClose(false);
    window.showUpdateDialog();
    EXPECT_EQ(window.updateNotices, 1);
    EXPECT_FALSE(window.mainWindowCore()->updateRetryPending());
}

// The waiting retry must end with its window. There is no value to compare; a call into the
// destroyed object would show up as a crash during the wait.
TEST_F(MainWindow, AWindowDestroyedWhileItsUpdateRetryWaitsIsNeverCalled) {
    // Held by pointer so that the window can be destroyed in the middle of the test, while the
    // retry is pending.
    auto window = std::make_unique<FramelessHost>();
    mp::test::ModalAnswerer answerer;
    mp::test::ChromeDialog dialog;
    answerer.answerNext([&](QWidget*) {
        window->showUpdateDialog();
        dialog.accept();
    });
    dialog.exec();
    ASSERT_TRUE(window->mainWindowCore()->updateRetryPending());
    window.reset();
    // Past the retry's time: nothing may call into the destroyed window.
    bool passed = false;
    QTimer::singleShot(1200, [&] { passed = true; });
    EXPECT_TRUE(mp::test::waitFor([&] { return passed; }, 5000));
}

class RecordingInterface : public FwCommonMainWindowInt {
public:
    explicit RecordingInterface(bool* deleted) : m_deleted(deleted) {}
    // Reports deletion through a flag outside the object, which can still be read when the object
    // is gone.
    ~RecordingInterface() override { *m_deleted = true; }
    bool popFeedbackDlg(bool show) override {
        shows << show;
        return true;
    }
    QList<bool> shows;

private:
    bool* m_deleted;
};

// The window owns its callback object and deletes it when another takes its place. Setting null
// brings in a default object, so callers may use the pointer without a check.
TEST_F(MainWindow, TheCallbackInterfaceIsOwnedReplacedAndNeverNull) {
    FramelessHost window;
    FwCommonMainWindowInt* first = window.fwCommonMainWindowInt();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mainWindowBase(), &window);
    EXPECT_EQ(first->nativeMainWindow(), nullptr);
    EXPECT_FALSE(first->popFeedbackDlg(false)); // the window's hook says no

    bool deleted = false;
    auto* host = new RecordingInterface(&deleted);
    window.setFwCommonMainWindowInt(host);
    // Setting the interface also ties it to the window; the host's object was created without
    // knowing it.
    EXPECT_EQ(host->mainWindowBase(), &window);
    // Setting the same pointer must be recognised, or the window would delete the object it is
    // about to keep.
    window.setFwCommonMainWindowInt(host); // the same one again stays alive
    EXPECT_FALSE(deleted);
    window.setFwCommonMainWindowInt(nullptr);
    EXPECT_TRUE(deleted);
    ASSERT_NE(window.fwCommonMainWindowInt(), nullptr);
    window.fwCommonMainWindowInt()->controlAboutDlg(nullptr);
    {
        // Takes the installed dialogs away for this block only.
        mp::test::MainWindowDialogsScope none(nullptr);
        window.on_about(); // no about dialog installed: nothing, and no null call
    }

    NativeHost native;
    // Each kind of window fills in its own pointer and leaves the other null, so the interface
    // tells which kind it serves.
    EXPECT_EQ(native.fwCommonMainWindowInt()->nativeMainWindow(), &native);
    EXPECT_EQ(native.fwCommonMainWindowInt()->mainWindowBase(), nullptr);
    bool nativeDeleted = false;
    native.setFwCommonMainWindowInt(new RecordingInterface(&nativeDeleted));
    EXPECT_FALSE(nativeDeleted);
}

TEST_F(MainWindow, TheNativeWindowHasTheSameMenusAndKeepsItsFlags) {
    NativeHost native;
    EXPECT_FALSE(native.windowFlags() & Qt::FramelessWindowHint);
    // Only the frameless window publishes its flags as a property; the next test reads it there.
    EXPECT_FALSE(native.property("windowFlags").isValid());
    EXPECT_EQ(texts(native.menuFile()), QStringList{QStringLiteral("E&xit")});
    // Five entries before the product page, that page, one more separator and About: the same
    // eight as in the frameless window's list.
    EXPECT_EQ(native.menuHelp()->actions().size(), 8);
    EXPECT_EQ(native.windowTitle(), QString()); // set by the host through updateWindowTitle
    native.updateWindowTitle();
    EXPECT_EQ(native.windowTitle(), QStringLiteral("Video Studio EN"));
}

TEST_F(MainWindow, FramelessWindowFlagsAndTheExtendedCaptionForwards) {
    // Built without the client frame and the post-create step, so there is no extended caption and
    // the calls forwarded to it report false.
    FwMainWindowBase plain;
    EXPECT_EQ(int(plain.windowFlags()), 0x0800E801);
    EXPECT_EQ(plain.property("windowFlags").toInt(), 0x0800E801);
    EXPECT_EQ(plain.objectName(), QStringLiteral("fwMainWindowBase"));
    EXPECT_FALSE(plain.menuBtnSetMenu(nullptr));
    // Has the window as its parent, so it is freed with the window although the call refuses it.
    auto* contents = new QWidget(&plain);
    EXPECT_FALSE(plain.setCustomToolBar(contents));

    FramelessHost window;
    ASSERT_NE(window.winTitleBarEx(), nullptr);
    EXPECT_FALSE(window.setCustomTitleContents(nullptr));
    EXPECT_TRUE(window.setCustomToolBar(new QWidget()));
    auto* user = new QLabel(QStringLiteral("user"));
    // The widget is placed in a container in the caption and becomes its child; the spacer before
    // it pushes it to the end of the row.
    window.setUserMenuWidget(user, 2);
    QWidget* container = window.findChild<QWidget*>(QStringLiteral("userWndContainer"));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(user->parentWidget(), container);
    auto* row = qobject_cast<QHBoxLayout*>(container->layout());
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->count(), 2); // an expanding spacer, then the widget
    EXPECT_NE(row->itemAt(0)->spacerItem(), nullptr);
    EXPECT_EQ(row->itemAt(1)->widget(), user);

    // Flags passed in replace the default set and do not add to it: 0x2801 is the given 0x2000
    // plus 0x0801, without the other bits of the plain window's value.
    FwMainWindowBase flagged(nullptr, Qt::WindowFlags(0x2000));
    EXPECT_EQ(int(flagged.windowFlags()), 0x2801);
}

TEST_F(MainWindow, TheLinkColourGoesIntoTheApplicationPalette) {
    FramelessHost window;
    // The colour is invalid until a host sets one.
    EXPECT_FALSE(window.LinkDefaultColor().isValid());
    window.setLinkDefaultColor(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(window.LinkDefaultColor(), QColor(0x12, 0x34, 0x56));
    // A palette keeps a colour for each group, so setting just one would leave links different in
    // inactive or disabled windows.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(QApplication::palette().color(g, QPalette::Link), QColor(0x12, 0x34, 0x56));
    EXPECT_FALSE(window.isAnyGUIeventLoopStarted());
    window.setAppEventLoopStarted();
    EXPECT_TRUE(window.isAnyGUIeventLoopStarted());
}

// Stands in for the update and about dialogs that plug into the main windows.
class FakeDialogs : public FwMainWindowDialogs {
public:
    // The window becomes the dialog's parent, so deleting the window also deletes a running
    // progress dialog.
    FwDialogBase* createUpdateCheckProgress(QWidget* window, const QString& title,
                                            const QString& message) override {
        texts << title << message;
        auto* dialog = new mp::test::ChromeDialog(Qt::WindowFlags(), true, false, window);
        // Counts acceptance only, which separates a check that ended with a result from one the
        // user cancelled.
        QObject::connect(dialog, &QDialog::accepted, [this] { ++accepted; });
        return dialog;
    }
    // True asks the window to close, as after an installer has been started.
    bool runUpdateNotice(QWidget*, FwApplicationUpdate* update) override {
        ++notices;
        noticeUpdate = update;
        return closeWindow;
    }
    // Shows nothing and only records what it was given, so on_about() returns at once.
    void runAbout(QWidget* window, FwCommonMainWindowInt* callbacks) override {
        aboutOver = window;
        aboutCallbacks = callbacks;
    }

    QStringList texts;
    int accepted = 0;
    int notices = 0;
    FwApplicationUpdate* noticeUpdate = nullptr;
    bool closeWindow = false;
    QWidget* aboutOver = nullptr;
    FwCommonMainWindowInt* aboutCallbacks = nullptr;
    // Installed while the fake lives; the set before it comes back after.
    mp::test::MainWindowDialogsScope seam{this};
};

// The window side of the update check with the framework started on a product whose
// update server answers as a test says.
class MainWindowUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        // The server must be listening before its address is written into the product file below.
        ASSERT_TRUE(server.listen());
        // The server takes requests but does not answer, so the results in these tests come only
        // from the signals they send themselves.
        server.setDefaultAnswer(mp::test::HttpAnswer::silent());
        layout.mkdir(QStringLiteral("language/en"));
        layout.write(QStringLiteral("product/product.xml"),
                     QStringLiteral("<Product_Info><Company><FullName>Test Company</FullName>"
                                    "</Company><Product><Name>Video Studio</Name>"
                                    "<ProductID>vs1</ProductID><Version>2.0</Version>"
                                    "<UpdateUrl>%1</UpdateUrl><Language lang=\"en\">"
                                    "<Name>Video Studio</Name></Language></Product>"
                                    "</Product_Info>")
                         .arg(server.url(QStringLiteral("/update")).toString())
                         .toUtf8());
        // Both files have to be on disk before Framework::init. The switch here and the update
        // address above are what give the framework an update service.
        layout.write(QStringLiteral("product/product_extend.xml"),
                     "<Extend><Param name=\"isSupportAutoUpdate\" value=\"1\"/></Extend>");
        // Static and writable: init takes char pointers, and the arguments stay valid after SetUp
        // has returned.
        static char program[] = "videostudio";
        static char* argv[] = {program, nullptr};
        Framework::init(0, 1, argv);
        ASSERT_NE(Framework::applicationUpdate(), nullptr);
    }
    void TearDown() override {
        // Open dialogs go before the framework they depend on is shut down.
        mp::test::TimeLimit::closeStrayModals();
        Framework::uninit();
    }

    FwLayout layout;
    mp::test::HttpTestServer server;
    mp::test::TimeLimit limit{30000};
};

TEST_F(MainWindowUpdate, AUserAskedCheckRunsItsProgressUntilTheResultAndShowsTheReason) {
    FakeDialogs dialogs;
    FramelessHost window;
    // This entry exists only because the framework runs an update service; the simpler fixture has
    // none.
    QAction* check = window.entry("helpCheckUpdate");
    ASSERT_NE(check, nullptr);
    emit window.menuHelp()->aboutToShow();
    EXPECT_TRUE(check->isVisible());
    FwApplicationUpdate* update = Framework::applicationUpdate();

    mp::test::ModalAnswerer answerer;
    // A timer is not run again inside its own timeout, so the message that opens inside
    // the first answer gets an answerer of its own, armed just before.
    mp::test::ModalAnswerer messages;
    bool openWhileDisabled = false;
    QString messageTitle, messageText;
    // Runs inside the progress dialog. The first result arrives with interaction off and must
    // leave both the dialog and the pending check alone; the second one, with interaction on
    // again, ends the check.
    answerer.answerNext([&](QWidget* progress) {
        EXPECT_EQ(window.mainWindowCore()->pendingProgressDialog(), progress);
        // A result while interaction is off changes nothing.
        window.setMainWindowInteractionEnabled(false);
        emit update->appUpdateCheckResult(false, QStringLiteral("ignored"));
        openWhileDisabled = progress->isVisible() && window.mainWindowCore()->isUserAskedCheck();
        window.setMainWindowInteractionEnabled(true);
        // Armed before the signal is sent, because sending it opens the message box and does not
        // return until that box is closed.
        messages.answerNext([&](QWidget* message) {
            messageTitle = message->windowTitle();
            if (auto* box = qobject_cast<FwMessageBox*>(message))
                messageText = box->labelInfo();
            static_cast<QDialog*>(message)->done(QDialogButtonBox::Ok);
        });
        emit update->appUpdateCheckResult(false, QStringLiteral("You have the latest version."));
    });
    // Returns only after progress and message have both been closed, so the checks below see the
    // final state.
    check->trigger();
    EXPECT_TRUE(server.waitForRequests(1, 10000));
    EXPECT_EQ(dialogs.texts, (QStringList{"Check for Updates", "Updates checking..."}));
    EXPECT_TRUE(openWhileDisabled);
    // The result closed the progress dialog by accepting it, exactly once, although two results
    // were sent.
    EXPECT_EQ(dialogs.accepted, 1);
    EXPECT_EQ(messageTitle, QStringLiteral("Update Check"));
    EXPECT_EQ(messageText, QStringLiteral("You have the latest version."));
    EXPECT_FALSE(window.mainWindowCore()->isUserAskedCheck());
    EXPECT_EQ(window.mainWindowCore()->pendingProgressDialog(), nullptr);
    // The count of open framework dialogs must return to zero, since a leftover would hold back
    // the update notice.
    EXPECT_EQ(FwDialogBase::getPopupDialogCount(), 0);

    // Cancelled by the user: the check stops and a late result is silent.
    answerer.rejectNext();
    check->trigger();
    EXPECT_FALSE(window.mainWindowCore()->isUserAskedCheck());
    emit update->appUpdateCheckResult(false, QStringLiteral("silent"));
    // Two progress dialogs were answered, one per check, but only one message: the result after
    // the cancel opened none.
    EXPECT_EQ(answerer.answeredCount(), 2);
    EXPECT_EQ(messages.answeredCount(), 1);
}

TEST_F(MainWindowUpdate, AWindowDeletedWhileItsCheckProgressOrMessageRunsIsNotTouchedAgain) {
    // The window dies once while the progress dialog runs and once while the message runs, since
    // the code goes on with different steps after each.
    for (const bool inMessage : {false, true}) {
        FakeDialogs dialogs;
        auto* window = new FramelessHost();
        // Becomes null when the window is deleted, so the test can tell without touching the
        // window itself.
        const QPointer<QWidget> watch(window);
        QAction* check = window->entry("helpCheckUpdate");
        ASSERT_NE(check, nullptr);
        FwApplicationUpdate* update = Framework::applicationUpdate();
        mp::test::ModalAnswerer answerer;
        mp::test::ModalAnswerer messages;
        answerer.answerNext([&](QWidget*) {
            if (!inMessage) {
                // Deletes the window from inside its own on_update call, which must notice this
                // when the dialog's loop returns.
                delete window;
                return;
            }
            messages.answerNext([&](QWidget*) { delete window; });
            emit update->appUpdateCheckResult(false, QStringLiteral("No update."));
        });
        // Called as the menu entry calls it, without the entry that goes with the window.
        QMetaObject::invokeMethod(window, "on_update");
        EXPECT_TRUE(watch.isNull()) << inMessage;
        EXPECT_EQ(FwDialogBase::getPopupDialogCount(), 0) << inMessage;
        // Shows that the second round really reached the message and the first did not.
        EXPECT_EQ(messages.answeredCount(), inMessage ? 1 : 0);
        // A late result reaches no window.
        emit update->appUpdateCheckResult(false, QStringLiteral("late"));
    }
}

TEST_F(MainWindowUpdate, ANewVersionShowsTheNoticeAndAStartedInstallerClosesTheWindow) {
    FakeDialogs dialogs;
    FramelessHost window;
    // The host's hook is still asked first, but it declines, and so the installed dialogs show the
    // notice.
    window.handlesNotice = false;
    window.show();
    emit Framework::applicationUpdate()->appUpdateCheckResult(true, QString());
    EXPECT_EQ(window.updateNotices, 1);
    EXPECT_EQ(dialogs.notices, 1);
    EXPECT_EQ(dialogs.noticeUpdate, Framework::applicationUpdate());
    // The notice alone leaves the window open; it closes only when the dialog's return value asks
    // for it.
    EXPECT_TRUE(window.isVisible());
    dialogs.closeWindow = true;
    window.showUpdateDialog();
    // The closing may come after the call has returned, so the test waits for it instead of
    // checking at once.
    EXPECT_TRUE(mp::test::waitFor([&] { return !window.isVisible(); }, 5000));

    window.on_about();
    // The about dialog gets the window and the callback object now in force, through which it can
    // reach the host.
    EXPECT_EQ(dialogs.aboutOver, &window);
    EXPECT_EQ(dialogs.aboutCallbacks, window.fwCommonMainWindowInt());
}

} // namespace
