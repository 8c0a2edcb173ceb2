#pragma once

#include "FwChromeRules.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class FwWinTitleBar;
class FwWinTitleBarEx;
class QMenu;
class QMenuBar;

// The invisible companion of a frameless window: it owns the caption, watches the
// window's mouse for moving and edge resizing, and holds the frame's skin properties.
class FwWidgetFrame : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString maskImage READ maskImage WRITE setMaskImage)
    Q_PROPERTY(QString maskMargin READ maskMargin WRITE setMaskMargin)
    Q_PROPERTY(bool resizeWidgetFrame READ resizeWidgetFrame WRITE setResizeWidgetFrame)
    Q_PROPERTY(QString frameResizeMargin READ frameResizeMargin WRITE setFrameResizeMargin)
public:
    explicit FwWidgetFrame(QWidget* window);
    ~FwWidgetFrame() override;

    bool attachWindow(QWidget* window, bool extendedTitleBar, QMenuBar* menuBar);
    QWidget* attachedWindow() const { return m_window; }
    // The caption: the extended one when attached so, else the plain one.
    QWidget* titleBar() const;
    // The plain caption, the inner one of an extended caption.
    FwWinTitleBar* winTitleBar() const;
    FwWinTitleBarEx* winTitleBarEx() const { return m_titleBarEx; }

    QString maskImage() const { return m_maskImagePath; }
    void setMaskImage(const QString& path);
    QString maskMargin() const;
    void setMaskMargin(const QString& text);
    bool resizeWidgetFrame() const { return m_resizeFrame; }
    void setResizeWidgetFrame(bool on) { m_resizeFrame = on; }
    QString frameResizeMargin() const;
    void setFrameResizeMargin(const QString& text);

    // Paints the window's shape into target; false when no mask image was set.
    bool buildWindowMask(QImage& target, const QSize& size) const;
    int hitTestDragMode(const QPoint& point) const;
    void setDragCursor(int mode);
    void applyDragGeometry(int mode, const QPoint& point);
    int dragMode() const { return m_dragMode; }
    bool isHoverTimerActive() const { return m_hoverTimer.isActive(); }

    // The steps a window base runs once its derived interface is built: make and attach
    // the frame, put the caption on top of the client frame's vertical layout (or hide
    // it), and cut the window's shape. Without the client frame or its layout the caption
    // stays hidden and *placed is false.
    static FwWidgetFrame* postCreate(QWidget* window, const QString& clientName, bool showTitleBar,
                                     bool extendedTitleBar, QMenuBar* menuBar, bool* placed);
    // Cuts the window's shape from the frame's mask image; no frame or no image keeps
    // the current shape.
    static void updateWindowMask(QWidget* window, const FwWidgetFrame* frame);
    // Gives the extended caption's menu button the menu; false without that caption.
    static bool giveMenuButtonMenu(FwWidgetFrame* frame, QMenu* menu);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void detectAndSetMouseDragmode();

private:
    void onPress(QMouseEvent* event);
    void onMove(QMouseEvent* event);
    void onRelease(QMouseEvent* event);

    QPointer<QWidget> m_window;
    FwWinTitleBar* m_titleBar = nullptr;
    FwWinTitleBarEx* m_titleBarEx = nullptr;

    QString m_maskImagePath;
    QImage m_maskImage;
    FwChrome::Margins m_maskMargins;
    bool m_resizeFrame = true;
    FwChrome::Margins m_resizeMargins{2, 2, 2, 2};

    QTimer m_hoverTimer;
    int m_dragMode = FwChrome::kDragNone;
    FwChrome::DragStart m_drag;
};
