// A host as an application builds one: the framework started on the product beside the
// program, its skin and language applied, and a frameless main window with the
// framework's standard menus.
//
//   framework_demo [--screenshot file.png] [--quit] [-l language]
//
// --screenshot writes what the screen shows of the window once it is up; --quit ends the
// program right after that.
#include "Framework.h"
#include "FwMainWindowBase.h"
#include "FwProductInfo.h"
#include "FwResourceMgr.h"
#include "FwSettings.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

class DemoWindow : public FwMainWindowBase {
    Q_OBJECT
public:
    DemoWindow() {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* client = new QFrame(this);
        client->setObjectName(QStringLiteral("fwMainWindowClient"));
        auto* layout = new QVBoxLayout(client);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        outer->addWidget(client);
        auto* content = new QFrame(client);
        content->setObjectName(QStringLiteral("demoContent"));
        auto* contentLayout = new QVBoxLayout(content);
        m_text = new QLabel(content);
        contentLayout->addWidget(m_text, 0, Qt::AlignLeft | Qt::AlignTop);
        contentLayout->addStretch(1);
        layout->addWidget(content, 1);

        auto* bar = new QMenuBar(this);
        postCreateDerivedMainWindow(true, true, bar);
        appendStandardMenus(bar);
        retranslateDemo();
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange)
            retranslateDemo();
        FwMainWindowBase::changeEvent(event);
    }

private:
    void retranslateDemo() {
        m_text->setText(tr("A skinned main window with the framework's standard menus."));
    }

    QLabel* m_text = nullptr;
};

bool saveScreenshot(QWidget* window, const QString& file) {
    QPixmap shot;
    QScreen* screen = window->screen();
    // A real display shows the composed window; elsewhere the widget draws itself.
    if (screen && QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QRect g = window->frameGeometry();
        shot = screen->grabWindow(0, g.x(), g.y(), g.width(), g.height());
    }
    if (shot.isNull())
        shot = window->grab();
    return shot.save(file, "PNG");
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QString screenshot;
    bool quit = false;
    // The framework sees only the options that are its own.
    std::vector<char*> frameworkArgs{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--quit") == 0)
            quit = true;
        else
            frameworkArgs.push_back(argv[i]);
    }
    frameworkArgs.push_back(nullptr);

    Framework::init(0, int(frameworkArgs.size()) - 1, frameworkArgs.data());
    if (Framework::isAppUsedToPopUrl()) {
        Framework::uninit();
        return 0;
    }
    // The icon beside the program, for the title bar and the window manager alike.
    QApplication::setWindowIcon(QIcon(FwResourceMgr::applicationIconPath()));
    FwResourceMgr* resources = FwResourceMgr::instance();
    FwProductInfo* product = FwProductInfo::instance();
    resources->setCurrentSkin(FwSettings::instance()->currentSkin(product->defaultSkin()));
    resources->setCurrentLanguage(resources->currentLanguage());

    int status = 0;
    {
        DemoWindow window;
        window.loadDefaultWindowPos(640, 400, !screenshot.isEmpty());
        if (!screenshot.isEmpty())
            window.setGeometry(40, 40, 640, 400); // the same picture every time
        window.show();
        window.setAppEventLoopStarted();
        if (!screenshot.isEmpty()) {
            QTimer::singleShot(800, &window, [&] {
                if (!saveScreenshot(&window, screenshot)) {
                    std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(screenshot));
                    status = 1;
                }
                if (quit || status != 0)
                    window.close();
            });
        }
        const int loop = app.exec();
        if (status == 0)
            status = loop;
        if (screenshot.isEmpty())
            window.saveWindowPos();
    }
    Framework::uninit();
    return status;
}

#include "framework_demo.moc"
