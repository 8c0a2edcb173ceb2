// The about dialog: its three version layouts, the links and their escaping, the rights
// line, the scaled image, the host's hook and the main window's About entry.
#include "FwAboutDlg.h"
#include "FwChromeFixtures.h"
#include "FwCommonMainWindowInt.h"
#include "FwMainWindowBase.h"
#include "FwMainWindowCore.h"
#include "FwProductInfo.h"
#include "FwStandardMainWindowDialogs.h"
#include "FwTestKit.h"
#include "FwWindowKit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

// The name, company and home page carry XML entities on purpose. Parsing turns "Video
// &lt;Studio&gt;" into "Video <Studio>", and the home page then holds a bare & and quotes, so the
// dialog has to escape it again when it builds a link. The tests below compare against the decoded
// values.
const char kProduct[] =
    "<Product_Info><Company><FullName>Test &amp; Sons</FullName>"
    "<FoundYear>2008</FoundYear><ToYear>2014</ToYear></Company>"
    "<Product><Name>Video &lt;Studio&gt;</Name><GUID>{1234-AB}</GUID><Version>2.0</Version>"
    "<Language lang=\"en\"><Name>Video &lt;Studio&gt;</Name>"
    "<HomePage>http://example.com/home?a=1&amp;b=\"2\"</HomePage>"
    "<SupportUrl>https://example.com/support</SupportUrl></Language>"
    "</Product></Product_Info>";

// The html column is the exact expected string, including the leading blank that separates the
// link from the caption before it. A default-constructed QColor is invalid and stands for "no
// colour set".
struct LinkRow {
    const char* name;
    const char* address;
    QColor colour;
    const char* html;
};

// Escaping applies to the address both inside href and as the visible text, so each row repeats
// the escaped form twice. The %2 row guards the way the string is filled: with chained arg()
// calls, an address inserted first would have its own %2 replaced by the colour.
TEST(AboutLinks, AddressesAreEscapedAndColouredOnlyWithAValidColour) {
    const LinkRow rows[] = {
        {"plain", "http://example.com", QColor(),
         " <a href=\"http://example.com\">"
         "http://example.com</a>"},
        {"red", "http://example.com", QColor(Qt::red),
         " <a href=\"http://example.com\" style=\"color:#ff0000\">http://example.com</a>"},
        {"quotes and markup", "http://x/\"><script>", QColor(),
         " <a href=\"http://x/&quot;&gt;&lt;script&gt;\">"
         "http://x/&quot;&gt;&lt;script&gt;</a>"},
        {"a %2 in the address stays", "http://x/%2", QColor(Qt::blue),
         " <a href=\"http://x/%2\" style=\"color:#0000ff\">http://x/%2</a>"},
    };
    for (const LinkRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FwAboutDlg::linkHtml(QString::fromUtf8(row.address), row.colour),
                  QString::fromUtf8(row.html));
    }
}

// States 1 and 2 both give a rich "HomePage:" link. In state 0 the onlyShowLink flag decides
// between the bare address without a caption and a hidden line. The support line has no such flag,
// so state 0 hides it.
TEST(AboutLines, HomePageShowsALinkABareAddressOrNothingAndSupportALinkOrNothing) {
    // The angle brackets make the two forms differ: the link must contain &lt;home&gt;, while the
    // plain line must keep <home> unescaped.
    const QString home = QStringLiteral("http://example.com/<home>");
    const struct {
        int state;
        bool onlyShowLink;
        bool rich;
        bool visible;
    } rows[] = {{1, false, true, true},
                {2, false, true, true},
                {0, true, false, true},
                {0, false, false, false}};
    for (const auto& row : rows) {
        const FwAboutDlg::Line line =
            FwAboutDlg::homePageLine(row.state, row.onlyShowLink, home, QColor());
        EXPECT_EQ(line.rich, row.rich) << row.state << row.onlyShowLink;
        EXPECT_EQ(line.visible, row.visible) << row.state << row.onlyShowLink;
        if (row.rich) {
            EXPECT_EQ(line.text, QStringLiteral("HomePage:") + FwAboutDlg::linkHtml(home, {}));
        } else if (row.visible) {
            EXPECT_EQ(line.text, home); // plain text: shown as it is
        }
    }
    EXPECT_TRUE(FwAboutDlg::supportLine(2, home, QColor()).visible);
    EXPECT_TRUE(FwAboutDlg::supportLine(1, home, QColor()).visible);
    EXPECT_FALSE(FwAboutDlg::supportLine(0, home, QColor()).visible);
}

// Stands in for the host's interface and notes the client widget of every call, so tests can check
// both how often the hook ran and what it was given.
class RecordingInterface : public FwCommonMainWindowInt {
public:
    void controlAboutDlg(QWidget* client) override { clients << client; }
    // The returned function captures this, so the recorder has to outlive the dialog that holds
    // it. The tests declare the host before the dialog, which destroys the dialog first.
    FwAboutDlg::ClientHook hook() {
        return [this](QWidget* client) { controlAboutDlg(client); };
    }
    QList<QWidget*> clients;
};

// The members are constructed before SetUp runs, so the test layout and the time limit are already
// in place when the product description is parsed.
class AboutDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the zoom at 1.0 so that sizes do not depend on the screen of the machine running
        // the tests.
        FwResourceMgr::setZoomDPIForTest(1.0);
        FwProductInfo* product = FwProductInfo::instance();
        product->parseProductInfoContent(QString::fromUtf8(kProduct));
        product->parseProductExtendInfoContent(QStringLiteral("<Extend/>"));
    }
    void TearDown() override { mp::test::TimeLimit::closeStrayModals(); }

    // Searches the children at any depth and gives null when no QLabel has the name. The callers
    // use the result at once, so the names here must match the object names in the dialog.
    static QLabel* label(const QWidget& dialog, const char* name) {
        return dialog.findChild<QLabel*>(QLatin1String(name));
    }
    // Asks isHidden rather than isVisible because these dialogs are never shown: isVisible would
    // be false for every child. A missing widget also counts as not shown, so a misspelt name
    // would pass an EXPECT_FALSE. The layout test therefore expects each of its three frames to be
    // shown at least once.
    static bool shown(const QWidget& dialog, const char* name) {
        const QWidget* w = dialog.findChild<QWidget*>(QLatin1String(name));
        return w && !w->isHidden();
    }

    mp::test::FwLayout layout;
    mp::test::TimeLimit limit{30000};
};

TEST_F(AboutDialog, FillsNameVersionLinksAndRightsFromTheProduct) {
    RecordingInterface host;
    FwAboutDlg dialog(nullptr, host.hook());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(label(dialog, "labelProduct")->text(), QStringLiteral("Video <Studio>"));
    EXPECT_EQ(label(dialog, "labelProduct")->textFormat(), Qt::PlainText);
    EXPECT_EQ(label(dialog, "labelProduct_2")->text(), QStringLiteral("Video <Studio>"));
    // The version text goes into the labels of all three layouts, not just the visible one, so
    // switching the layout later needs no refill.
    for (const char* name : {"labelVersion", "labelVersion_2", "lblOnlyProductVersion"})
        EXPECT_EQ(label(dialog, name)->text(), QStringLiteral("Version: 2.0")) << name;
    const QString home = FwProductInfo::instance()->homePage();
    EXPECT_EQ(label(dialog, "labelHomePage")->text(),
              QStringLiteral("HomePage:") + FwAboutDlg::linkHtml(home, QColor()));
    // The parsed address contains &b="2", so this proves the label received the escaped form and
    // not the decoded one.
    EXPECT_TRUE(label(dialog, "labelHomePage")->text().contains(QStringLiteral("&amp;b=&quot;2")));
    EXPECT_EQ(label(dialog, "labelSupport")->text(),
              QStringLiteral("Support: <a href=\"https://example.com/support\">"
                             "https://example.com/support</a>"));
    EXPECT_TRUE(shown(dialog, "labelSupport"));
    EXPECT_EQ(label(dialog, "labelCopyright")->text(),
              QStringLiteral("Copyright 2008-2014 Test & Sons. All rights reserved."));
    // One construction means one fill and so one hook call. This is an ASSERT because first() on
    // an empty list is invalid.
    ASSERT_EQ(host.clients.size(), 1);
    EXPECT_EQ(host.clients.first()->objectName(), QStringLiteral("fwDialogExClient"));
}

// Follows the two properties through a sequence in which each step depends on the state left by
// the one before, so the order of the blocks matters. It starts from the default, the horizontal
// layout.
TEST_F(AboutDialog, TheVersionLayoutFollowsTheSkinsProperties) {
    FwAboutDlg dialog(nullptr, nullptr);
    EXPECT_TRUE(shown(dialog, "frmHorzProductVersion"));
    EXPECT_FALSE(shown(dialog, "frmVertProductVersion"));
    EXPECT_FALSE(shown(dialog, "frmOnlyProductVersion"));

    dialog.setProperty("horzProductVersion", false);
    // Reading the value back proves little alone, since setProperty would also store an undeclared
    // name as a dynamic property. The frame checks that follow show that the setter really acted.
    EXPECT_FALSE(dialog.property("horzProductVersion").toBool());
    EXPECT_FALSE(shown(dialog, "frmHorzProductVersion"));
    EXPECT_TRUE(shown(dialog, "frmVertProductVersion"));

    dialog.setProperty("onlyProductVersion", true);
    EXPECT_TRUE(shown(dialog, "frmOnlyProductVersion"));
    EXPECT_FALSE(shown(dialog, "frmHorzProductVersion"));
    EXPECT_FALSE(shown(dialog, "frmVertProductVersion"));

    // A new value of the other property shows its frame beside the single line ...
    dialog.setProperty("horzProductVersion", true);
    EXPECT_TRUE(shown(dialog, "frmHorzProductVersion"));
    EXPECT_TRUE(shown(dialog, "frmOnlyProductVersion"));
    dialog.setProperty("horzProductVersion", true); // the same value changes nothing
    // ... until the single line is asked for again.
    dialog.setProperty("onlyProductVersion", true);
    // The property was already true from the earlier step, so its setter must apply the layout
    // even for an equal value. An early return there would leave the horizontal frame visible.
    EXPECT_FALSE(shown(dialog, "frmHorzProductVersion"));
    EXPECT_TRUE(shown(dialog, "frmOnlyProductVersion"));
}

// Compares the link texts before and after the colour is set: without a colour there is no style
// attribute, and with red both links carry #ff0000.
TEST_F(AboutDialog, ALinkColourRefillsBothLinksWithItsStyle) {
    RecordingInterface host;
    FwAboutDlg dialog(nullptr, host.hook());
    EXPECT_FALSE(label(dialog, "labelSupport")->text().contains(QStringLiteral("style")));
    dialog.setProperty("linkFontColor", QColor(Qt::red));
    EXPECT_EQ(dialog.linkFontColor(), QColor(Qt::red));
    for (const char* name : {"labelHomePage", "labelSupport"})
        EXPECT_TRUE(label(dialog, name)->text().contains(QStringLiteral("style=\"color:#ff0000\"")))
            << name;
    EXPECT_EQ(host.clients.size(), 2); // the hook runs after every fill
}

// Emitting the label's signal stands in for a click. Of the three addresses only the https one
// reaches the recorder; the file and javascript ones are dropped. Comparing the whole list also
// catches an address that is opened twice.
TEST_F(AboutDialog, LinksOpenThroughTheAddressGate) {
    mp::test::UrlRecorder recorder;
    FwAboutDlg dialog(nullptr, nullptr);
    QLabel* support = label(dialog, "labelSupport");
    emit support->linkActivated(QStringLiteral("https://example.com/support"));
    emit support->linkActivated(QStringLiteral("file:///etc/passwd"));
    emit support->linkActivated(QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(recorder.urls(), QList<QUrl>{QUrl(QStringLiteral("https://example.com/support"))});
}

TEST_F(AboutDialog, TheImageIsScaledToTheScreenAndAMissingOneTakesNoRoom) {
    {
        // Runs before any picture exists. Minimum and maximum are both zero, which pins the label
        // to no space at all. The inner block destroys this dialog before the resource manager is
        // released.
        FwAboutDlg dialog(nullptr, nullptr);
        QLabel* image = label(dialog, "lblAboutImage");
        EXPECT_EQ(image->minimumSize(), QSize(0, 0));
        EXPECT_EQ(image->maximumSize(), QSize(0, 0));
    }
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // QImage::save does not create folders, so the product folder has to exist first.
    QDir().mkpath(layout.path(QStringLiteral("product")));
    ASSERT_TRUE(picture.save(layout.path(QStringLiteral("product/about.png"))));
    // Drops the manager that served the first dialog, so the second one starts with a fresh
    // manager after the picture has been written.
    FwResourceMgr::release();
    mp::test::ZoomFactor zoom(1.25);
    FwAboutDlg dialog(nullptr, nullptr);
    QLabel* image = label(dialog, "lblAboutImage");
    // 200 x 100 at a zoom of 1.25 gives 250 x 125. The pixmap is checked as well as the label,
    // because a label of the right size could still hold an unscaled picture.
    EXPECT_EQ(image->minimumSize(), QSize(250, 125));
    EXPECT_EQ(image->maximumSize(), QSize(250, 125));
    EXPECT_EQ(image->pixmap(Qt::ReturnByValue).size(), QSize(250, 125));
}

TEST_F(AboutDialog, ALanguageChangeRefillsTheTexts) {
    FwAboutDlg dialog(nullptr, nullptr);
    // The translator comes after the dialog, so the texts already shown must change. Language
    // changes reach widgets as events, and processEvents delivers those that were posted before
    // the checks run.
    mp::test::MarkingTranslator marking;
    QCoreApplication::processEvents();
    const auto mark = [](const char* text) {
        return mp::test::MarkingTranslator::mark("FwAboutDlg", QLatin1String(text));
    };
    EXPECT_EQ(dialog.windowTitle(), mark("About"));
    // The translated pattern is "Version: %1" with its placeholder, and the number is filled in
    // afterwards. Translating the finished text "Version: 2.0" would find no entry.
    EXPECT_EQ(label(dialog, "labelVersion")->text(), mark("Version: %1").arg("2.0"));
    // The product name comes from the description and not from the translator, so it must survive
    // the refill unmarked.
    EXPECT_EQ(label(dialog, "labelProduct")->text(), QStringLiteral("Video <Studio>"));
    EXPECT_TRUE(label(dialog, "labelCopyright")->text().startsWith(mark("Copyright")));
}

// A set of main-window dialogs that brings only the update dialogs.
class UpdateOnlyDialogs : public FwMainWindowDialogs {
public:
    // Overrides nothing that concerns the about dialog. The test below still expects one dialog
    // titled "About" with this set, so the base class has to supply it.
    FwDialogBase* createUpdateCheckProgress(QWidget*, const QString&, const QString&) override {
        return nullptr;
    }
    bool runUpdateNotice(QWidget*, FwApplicationUpdate*) override { return false; }
};

// A minimal host. The client frame is added first, then the bar is handed over in
// postCreateDerivedMainWindow, and only after that does appendStandardMenus fill it.
class HostWindow : public FwMainWindowBase {
public:
    HostWindow() {
        mp::test::addClientFrame(this, QStringLiteral("fwMainWindowClient"));
        auto* bar = new QMenuBar(this);
        postCreateDerivedMainWindow(true, true, bar);
        appendStandardMenus(bar);
    }
};

// Runs the same About command against both dialog sets. Everything is created anew for each set,
// so the counts of one answered dialog and one hook call apply to that set alone.
TEST_F(AboutDialog, TheMainWindowsAboutEntryRunsItModallyOverTheWindowWithItsInterface) {
    UpdateOnlyDialogs updateOnly;
    // A set that brings only the update dialogs, and the framework's own set.
    for (FwMainWindowDialogs* dialogs :
         {static_cast<FwMainWindowDialogs*>(&updateOnly),
          static_cast<FwMainWindowDialogs*>(FwStandardMainWindowDialogs::instance())}) {
        SCOPED_TRACE(dialogs == &updateOnly ? "update only" : "standard");
        mp::test::MainWindowDialogsScope seam(dialogs);
        HostWindow window;
        auto* host = new RecordingInterface;
        window.setFwCommonMainWindowInt(host);
        window.show();
        mp::test::ModalAnswerer answerer;
        QString title;
        QWidget* parent = nullptr;
        // Registered before on_about, because that call blocks in the modal loop until the dialog
        // is answered. The lambda writes to title and parent by reference, and both outlive the
        // call.
        answerer.answerNext([&](QWidget* shownDialog) {
            title = shownDialog->windowTitle();
            parent = shownDialog->parentWidget();
            // Placing the dialog runs the event loop before exec starts: reject only inside.
            auto* inside = new QTimer(shownDialog);
            // The timer repeats every 5 ms and does nothing until a popup is counted as running,
            // then rejects the dialog. A reject before exec would be lost and exec would then wait
            // until the time limit. As a child of the dialog, the timer goes away with it.
            QObject::connect(inside, &QTimer::timeout, shownDialog, [shownDialog] {
                if (FwDialogBase::getPopupDialogCount() > 0)
                    static_cast<QDialog*>(shownDialog)->reject();
            });
            inside->start(5);
        });
        window.on_about();
        EXPECT_EQ(answerer.answeredCount(), 1);
        EXPECT_EQ(title, QStringLiteral("About"));
        EXPECT_EQ(parent, &window);
        // Read while the window still exists. One call shows that the dialog's hook was wired to
        // the interface set on this window.
        EXPECT_EQ(host->clients.size(), 1);
    }
}

} // namespace
