#include "FwSplashScreen.h"

#include "FwResourceMgr.h"
#include "FwSplashScreenLayout.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QScreen>

#include <cmath>

namespace {
// Splash screen, frameless, stays on top.
const Qt::WindowFlags kSplashFlags(0x4080F);
} // namespace

FwSplashScreen::FwSplashScreen(QWidget* parent) : QWidget(parent, kSplashFlags) {
    setObjectName(QStringLiteral("FwSplashScreen"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setGeometry(20, 250, 250, 16);
    m_message->setIndent(5);
    m_copyRight = new QLabel(this);
    m_copyRight->setObjectName(QStringLiteral("lblCopyRight"));
    m_copyRight->setGeometry(15, 269, 500, 20);
    m_copyRight->setIndent(5);
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_version->setGeometry(350, 220, 131, 20);
    m_version->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_version->setIndent(3);
    // Texts from the host are shown as they are, never as markup.
    for (QLabel* label : {m_message, m_copyRight, m_version})
        label->setTextFormat(Qt::PlainText);
    retranslateUi();

    const double zoom = FwResourceMgr::getZoomDPI();
    resize(int(std::lround(513 * zoom)), int(std::lround(288 * zoom)));
    Init();
}

FwSplashScreen::~FwSplashScreen() = default;

void FwSplashScreen::retranslateUi() {
    m_message->setText(tr("Load..."));
    m_version->setText(tr("Version"));
    m_copyRight->setText(tr("Copyright"));
}

void FwSplashScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

Qt::Alignment FwSplashScreen::parseHAlign(const QString& word) {
    if (word == QLatin1String("right"))
        return Qt::AlignRight;
    if (word == QLatin1String("center"))
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

Qt::Alignment FwSplashScreen::parseVAlign(const QString& word) {
    if (word == QLatin1String("top"))
        return Qt::AlignTop;
    if (word == QLatin1String("bottom"))
        return Qt::AlignBottom;
    return Qt::AlignVCenter;
}

void FwSplashScreen::Init() {
    QFile file(FwResourceMgr::resourcesPath() + QStringLiteral("/splashscreen.xml"));
    FwSplashLayout::Layout layout;
    if (!file.open(QIODevice::ReadOnly) || !FwSplashLayout::parse(file.readAll(), &layout))
        return;
    m_messageColor = layout.message.color;
    m_versionColor = layout.version.color;
    m_copyRightColor = layout.copyRight.color;

    const double zoom = FwResourceMgr::getZoomDPI();
    const QScreen* shown = screen();
    const QRect area = shown ? shown->geometry() : QRect(0, 0, 800, 600);
    const QRect available = shown ? shown->availableGeometry() : area;
    setGeometry(FwSplashLayout::fitInto(
        FwSplashLayout::windowRect(area, zoom, layout.width, layout.height), available));

    const std::pair<QLabel*, const FwSplashLayout::Label*> places[] = {
        {m_version, &layout.version},
        {m_copyRight, &layout.copyRight},
        {m_message, &layout.message}};
    for (const auto& [label, place] : places) {
        label->setGeometry(FwSplashLayout::scaledRect(place->rect, zoom));
        label->setAlignment(parseHAlign(place->halign) | parseVAlign(place->valign));
    }
}

void FwSplashScreen::showMessage(const QString& text) {
    m_message->setText(text);
}

void FwSplashScreen::showVersion(const QString& text) {
    m_version->setText(text);
}

void FwSplashScreen::showCopyRigth(const QString& text) {
    m_copyRight->setText(text);
}

void FwSplashScreen::setBackgroundImage(const QString& path) {
    delete m_background; // takes the previous movie with it
    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("lblBackground"));
    m_background->lower();
    m_background->setGeometry(rect());
    m_movie = new QMovie(path, QByteArray(), m_background);
    m_movie->setScaledSize(size());
    m_background->setMovie(m_movie);
    m_background->show();
    m_movie->start();
}

void FwSplashScreen::finish(QWidget* widget) {
    if (widget) {
        QWidget* top = widget->window();
        top->raise();
        top->activateWindow();
        QApplication::alert(top);
    }
    close();
}
