// A host in miniature for the single-instance tests: runs as the product named by its
// argument, prints "second" and exits 3 when another instance runs, else publishes a
// minimised window, prints "ready" and prints "raised" whenever that window is restored.
#include "FwProductInfo.h"
#include "FwSingleInstance.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class RestoreWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            auto* w = static_cast<QWidget*>(watched);
            if (!w->isMinimized() && w->isVisible())
                say("raised");
        }
        return QObject::eventFilter(watched, event);
    }
};

QString xmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    const bool publish = !args.contains(QStringLiteral("--no-publish"));
    FwProductInfo::instance()->parseProductInfoContent(
        QStringLiteral("<Product_Info><Product><Name>%1</Name></Product></Product_Info>")
            .arg(xmlEscaped(args.at(1))));

    FwSingleInstance* single = FwSingleInstance::instance();
    if (!single->isAppRunnabled()) {
        say("second");
        FwSingleInstance::release();
        FwProductInfo::release();
        return 3;
    }

    QWidget window;
    window.setWindowTitle(args.at(1));
    window.resize(200, 100);
    window.showMinimized();
    RestoreWatcher watcher;
    window.installEventFilter(&watcher);
    if (publish)
        single->setTopLevelWidget(&window);
    say("ready");
    const int rc = app.exec();
    FwSingleInstance::release();
    FwProductInfo::release();
    return rc;
}
