#pragma once

// Windows on the frameless bases for tests, the injectable zoom factor and mouse events
// with chosen positions. Header only; suites that use it link the framework.

#include "FwDialogBase.h"
#include "FwMainWindowCore.h"
#include "FwResourceMgr.h"
#include "FwWidgetBase.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QImage>
#include <QMouseEvent>
#include <QString>

namespace mp::test {

// The screen scale the framework reports while it lives.
class ZoomFactor {
public:
    explicit ZoomFactor(double scale) : m_previous(FwResourceMgr::getZoomDPI()) {
        FwResourceMgr::setZoomDPIForTest(scale);
    }
    ~ZoomFactor() { FwResourceMgr::setZoomDPIForTest(m_previous); }
    ZoomFactor(const ZoomFactor&) = delete;
    ZoomFactor& operator=(const ZoomFactor&) = delete;

private:
    double m_previous;
};

// The main windows' dialog set while it lives; the set before comes back after.
class MainWindowDialogsScope {
public:
    explicit MainWindowDialogsScope(FwMainWindowDialogs* dialogs)
        : m_previous(FwMainWindowCore::mainWindowDialogs()) {
        FwMainWindowCore::setMainWindowDialogs(dialogs);
    }
    ~MainWindowDialogsScope() { FwMainWindowCore::setMainWindowDialogs(m_previous); }
    MainWindowDialogsScope(const MainWindowDialogsScope&) = delete;
    MainWindowDialogsScope& operator=(const MainWindowDialogsScope&) = delete;

private:
    FwMainWindowDialogs* m_previous;
};

// What a derived window's interface provides: a client frame with a vertical box layout
// that fills the window. Returns the client frame.
inline QFrame* addClientFrame(QWidget* window, const QString& name) {
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* client = new QFrame(window);
    client->setObjectName(name);
    auto* inner = new QVBoxLayout(client);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    outer->addWidget(client);
    return client;
}

// A dialog as the framework's own dialogs build themselves: base, interface, post-create.
class ChromeDialog : public FwDialogBase {
public:
    explicit ChromeDialog(Qt::WindowFlags flags = Qt::WindowFlags(), bool titleBar = true,
                          bool extended = false, QWidget* parent = nullptr)
        : FwDialogBase(parent, flags) {
        client = addClientFrame(this, QStringLiteral("fwDialogExClient"));
        content = new QFrame(client);
        content->setObjectName(QStringLiteral("frmContent"));
        content->setMinimumSize(120, 60);
        client->layout()->addWidget(content);
        placed = postCreateDerivedDialog(titleBar, extended, nullptr);
    }
    using FwDialogBase::updateWindowMask;

    QFrame* client = nullptr;
    QFrame* content = nullptr;
    bool placed = false;
};

class ChromeWidget : public FwWidgetBase {
public:
    explicit ChromeWidget(Qt::WindowFlags flags = Qt::WindowFlags(), bool titleBar = true,
                          bool extended = false, QMenuBar* menuBar = nullptr)
        : FwWidgetBase(nullptr, flags) {
        client = addClientFrame(this, QStringLiteral("fwWidgetExClient"));
        content = new QFrame(client);
        content->setObjectName(QStringLiteral("frmContent"));
        content->setMinimumSize(120, 60);
        client->layout()->addWidget(content);
        placed = postCreateDerivedWidget(titleBar, extended, menuBar);
    }
    using FwWidgetBase::updateWindowMask;

    QFrame* client = nullptr;
    QFrame* content = nullptr;
    bool placed = false;
};

// A square opaque mask image whose corner squares of the given side are transparent.
inline QImage cornerCutMask(int side, int corner) {
    QImage mask(side, side, QImage::Format_ARGB32);
    mask.fill(Qt::black);
    for (int y = 0; y < corner; ++y) {
        for (int x = 0; x < corner; ++x) {
            for (const QPoint c : {QPoint(x, y), QPoint(side - 1 - x, y), QPoint(x, side - 1 - y),
                                   QPoint(side - 1 - x, side - 1 - y)})
                mask.setPixel(c, qRgba(0, 0, 0, 0));
        }
    }
    return mask;
}

// Sends a mouse event to widget at a local position with the global position given
// (by default the one the widget maps it to).
inline bool sendMouse(QWidget* widget, QEvent::Type type, const QPoint& local,
                      Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons buttons = Qt::LeftButton, QPoint global = QPoint(-1, -1)) {
    if (global == QPoint(-1, -1))
        global = widget->mapToGlobal(local);
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global), button, buttons,
                      Qt::NoModifier);
    return QApplication::sendEvent(widget, &event);
}

} // namespace mp::test
