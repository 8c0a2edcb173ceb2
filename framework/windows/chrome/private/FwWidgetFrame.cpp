/*
 * Moves, resizes and shapes a frameless window from outside by filtering its events. postCreate
 * makes the frame, lets the style sheet fill its properties, attaches it, places the caption and
 * cuts the mask. From then on a left press stores the drag mode and a snapshot of the geometry in
 * m_dragMode and m_drag, each move derives the new geometry from that snapshot, and the release
 * applies the last point and clears the mode. Between drags, mouse moves and a timer keep the
 * cursor shape in step with the edge under the pointer.
 */
#include "FwWidgetFrame.h"

#include "FwWinTitleBar.h"
#include "FwWinTitleBarEx.h"

#include <QBitmap>
#include <QBoxLayout>
#include <QCursor>
#include <QFrame>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QtDebug>

// With zero size the frame covers nothing of the window, yet as a child widget it can still be
// matched by the window's style sheet. The timer polls the cursor because moves over child widgets
// may not reach the window's filter.
FwWidgetFrame::FwWidgetFrame(QWidget* window) : QWidget(window) {
    setGeometry(0, 0, 0, 0);
    m_hoverTimer.setInterval(200);
    connect(&m_hoverTimer, &QTimer::timeout, this, &FwWidgetFrame::detectAndSetMouseDragmode);
}

FwWidgetFrame::~FwWidgetFrame() = default;

// Works once per frame: a second call or a null window returns false. The plain caption installs
// its own filter in setTopWindow, and Qt runs the filter installed last first, so this frame sees
// an event before that caption does.
bool FwWidgetFrame::attachWindow(QWidget* window, bool extendedTitleBar, QMenuBar* menuBar) {
    if (m_window || !window)
        return false;
    m_window = window;
    if (extendedTitleBar) {
        m_titleBarEx = new FwWinTitleBarEx(window);
        m_titleBarEx->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_titleBarEx->setTopWindow(window);
        m_titleBarEx->setMenuBar(menuBar);
    } else {
        m_titleBar = new FwWinTitleBar(window);
        m_titleBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_titleBar->setTopWindow(window);
    }
    window->installEventFilter(this);
    // Without mouse tracking Qt reports moves only while a button is held, and the resize cursors
    // would not follow a hovering pointer.
    if (!window->hasMouseTracking())
        window->setMouseTracking(true);
    return true;
}

QWidget* FwWidgetFrame::titleBar() const {
    if (m_titleBarEx)
        return m_titleBarEx;
    return m_titleBar;
}

FwWinTitleBar* FwWidgetFrame::winTitleBar() const {
    return m_titleBarEx ? m_titleBarEx->titleBar() : m_titleBar;
}

void FwWidgetFrame::setMaskImage(const QString& path) {
    if (path.isEmpty())
        return;
    m_maskImagePath = path;
    // A path that does not load leaves a null image: the mask then comes out empty.
    m_maskImage = QImage(path);
}

QString FwWidgetFrame::maskMargin() const {
    return FwChrome::marginsText(m_maskMargins);
}

// The member is both the current value and the result, so a refused text leaves it as it was.
// "4,8,2,8" means top 4, right 8, bottom 2, left 8.
void FwWidgetFrame::setMaskMargin(const QString& text) {
    FwChrome::parseMarginsText(text, m_maskMargins, &m_maskMargins);
}

QString FwWidgetFrame::frameResizeMargin() const {
    return FwChrome::marginsText(m_resizeMargins);
}

void FwWidgetFrame::setFrameResizeMargin(const QString& text) {
    FwChrome::parseMarginsText(text, m_resizeMargins, &m_resizeMargins);
}

bool FwWidgetFrame::buildWindowMask(QImage& target, const QSize& size) const {
    if (m_maskImagePath.isEmpty())
        return false;
    // A new QImage has undefined pixels; without this fill, stray alpha outside the slices would
    // count as part of the window.
    target.fill(Qt::transparent);
    if (m_maskImage.isNull())
        return true;
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QVector<FwChrome::Slice> slices =
        FwChrome::nineSlices(m_maskImage.size(), size, m_maskMargins);
    for (const FwChrome::Slice& s : slices)
        painter.drawImage(s.target, m_maskImage, s.source);
    return true;
}

int FwWidgetFrame::hitTestDragMode(const QPoint& point) const {
    if (!m_window)
        return FwChrome::kDragNone;
    const bool zones = FwChrome::hasResizeZones(m_resizeFrame, int(m_window->windowFlags()),
                                                m_window->minimumSize(), m_window->maximumSize());
    return FwChrome::hitTestDragMode(point, m_window->size(), m_resizeMargins, zones);
}

void FwWidgetFrame::setDragCursor(int mode) {
    if (!m_window)
        return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (FwChrome::dragCursorShape(mode, &shape))
        m_window->setCursor(shape);
    else
        m_window->unsetCursor();
}

void FwWidgetFrame::applyDragGeometry(int mode, const QPoint& point) {
    if (!m_window)
        return;
    const QRect r = FwChrome::dragGeometry(mode, point, m_drag, m_window->minimumSize(),
                                           m_window->maximumSize());
    // A move leaves the size untouched by using move(). A null rectangle stands for no change, and
    // passing it to setGeometry would shrink the window.
    if (mode == FwChrome::kDragMove)
        m_window->move(r.topLeft());
    else if (!r.isNull())
        m_window->setGeometry(r);
}

// During a drag the cursor belongs to the running mode, and a maximised window offers no edge to
// pull, so both cases skip the hit test.
void FwWidgetFrame::detectAndSetMouseDragmode() {
    if (!m_window || m_window->isMaximized() || m_dragMode != FwChrome::kDragNone)
        return;
    setDragCursor(hitTestDragMode(m_window->mapFromGlobal(QCursor::pos())));
}

// Observes without consuming: the base class result is false on every path, so the window still
// handles the event itself.
bool FwWidgetFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window)
        return QWidget::eventFilter(watched, event);
    if (m_window->isMaximized()) {
        // A drag cut short by maximising must not go on after the restore.
        m_dragMode = FwChrome::kDragNone;
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Enter:
        m_hoverTimer.start();
        break;
    case QEvent::Leave:
        m_hoverTimer.stop();
        break;
    case QEvent::MouseButtonPress:
        onPress(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseMove:
        if (m_dragMode != FwChrome::kDragNone)
            onMove(static_cast<QMouseEvent*>(event));
        else
            setDragCursor(hitTestDragMode(static_cast<QMouseEvent*>(event)->pos()));
        break;
    case QEvent::MouseButtonRelease:
        onRelease(static_cast<QMouseEvent*>(event));
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FwWidgetFrame::onPress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int mode = hitTestDragMode(event->pos());
    if (mode == FwChrome::kDragNone)
        return;
    m_dragMode = mode;
    m_drag.size = m_window->size();
    m_drag.press = event->globalPos();
    // The window's top-left in global coordinates: a press at global (500, 300) that is (20, 10)
    // inside the window gives (480, 290).
    m_drag.origin = event->globalPos() - event->pos();
    m_drag.current = m_drag.press;
    setDragCursor(mode);
}

void FwWidgetFrame::onMove(QMouseEvent* event) {
    QPoint p = event->globalPos();
    if (const QScreen* screen = m_window->screen()) {
        const QPoint clamped = FwChrome::clampDragPoint(m_dragMode, p, screen->geometry(),
                                                        screen->availableGeometry());
        if (clamped != p) {
            p = clamped;
            // The pointer is put back too, so that it stays with the edge or caption it drags
            // instead of running ahead of the window.
            QCursor::setPos(p);
        }
    }
    m_drag.current = p;
    applyDragGeometry(m_dragMode, p);
    setDragCursor(m_dragMode);
}

void FwWidgetFrame::onRelease(QMouseEvent* event) {
    if (m_dragMode == FwChrome::kDragNone)
        return;
    applyDragGeometry(m_dragMode, event->globalPos());
    m_dragMode = FwChrome::kDragNone;
    m_window->unsetCursor();
}

FwWidgetFrame* FwWidgetFrame::postCreate(QWidget* window, const QString& clientName,
                                         bool showTitleBar, bool extendedTitleBar,
                                         QMenuBar* menuBar, bool* placed) {
    *placed = false;
    auto* frame = new FwWidgetFrame(window);
    // The skin's frame properties must be in place before the shape is cut.
    frame->ensurePolished();
    frame->attachWindow(window, extendedTitleBar, menuBar);
    QWidget* caption = frame->titleBar();

    auto* client = window->findChild<QFrame*>(clientName);
    auto* layout = client ? qobject_cast<QVBoxLayout*>(client->layout()) : nullptr;
    if (!layout) {
        qWarning("%s: no frame \"%s\" with a vertical box layout; the title bar stays hidden",
                 window->metaObject()->className(), qUtf8Printable(clientName));
        caption->hide();
    } else if (showTitleBar) {
        // Inserting also reparents the caption from the window to the client frame; index 0 puts
        // it above whatever the layout already holds.
        layout->insertWidget(0, caption);
        *placed = true;
    } else {
        caption->hide();
        *placed = true;
    }
    updateWindowMask(window, frame);
    return frame;
}

void FwWidgetFrame::updateWindowMask(QWidget* window, const FwWidgetFrame* frame) {
    if (!window || !frame)
        return;
    const QSize size = window->frameGeometry().size();
    if (size.isEmpty())
        return;
    // A 32-bit format, so that a scan line can be read as QRgb below. Premultiplying changes the
    // colours but not the alpha, which is the one channel tested.
    QImage shape(size, QImage::Format_ARGB32_Premultiplied);
    if (!frame->buildWindowMask(shape, size))
        return;
    // Every pixel with any alpha at all belongs to the window.
    QImage bits(size, QImage::Format_MonoLSB);
    // Bit 1 has to be black: QBitmap treats black as set, and set pixels are the ones a mask
    // keeps.
    bits.setColorCount(2);
    bits.setColor(0, qRgb(255, 255, 255));
    bits.setColor(1, qRgb(0, 0, 0));
    bits.fill(0);
    for (int y = 0; y < size.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        uchar* out = bits.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            // MonoLSB packs eight pixels into a byte, lowest bit first: x = 10 sets bit 2 of byte
            // 1.
            if (qAlpha(line[x]) != 0)
                out[x >> 3] |= uchar(1u << (x & 7));
        }
    }
    window->setMask(QBitmap::fromImage(bits));
}

bool FwWidgetFrame::giveMenuButtonMenu(FwWidgetFrame* frame, QMenu* menu) {
    FwWinTitleBarEx* caption = frame ? frame->winTitleBarEx() : nullptr;
    if (!caption)
        return false;
    caption->setMenuButtonMenu(menu);
    return true;
}
