#pragma once

// The preview surface a host puts into its windows. The video render hands it pictures
// from any thread through renderShared(), which keeps them without a copy, at the size the
// widget shows them; render() copies a picture under the frame lock. The widget uploads and
// draws on the GUI thread.

#include <QMutex>
#include <QOpenGLWidget>
#include <atomic>
#include <memory>

#include "IVideoSink.h"
#include "MpPlayerExport.h"

class TPlanarBuffer;

class MPP_API MpVideoWidget : public QOpenGLWidget, public IVideoSink {
    Q_OBJECT
public:
    class TPrivate;

    explicit MpVideoWidget(QWidget* parent = nullptr);
    ~MpVideoWidget() override;

    // Chooses the drawing back-end; without a GL context yet, the first initializeGL does.
    void initializePrivateBackend();

    // Copies the picture (format is a TPixelFormatId) and asks the GUI thread to draw it;
    // a null buffer clears the pending picture. Any thread; always true.
    bool render(const TPlanarBuffer* buffer, int format, int width, int height, int aspectNum,
                int aspectDen) override;
    // Keeps the picture itself rather than a copy; the canvas scales its planes to the
    // display size of width x height. Any thread; always true.
    bool renderShared(const std::shared_ptr<const TPlanarBuffer>& buffer, int format,
                      int planeWidth, int planeHeight, int width, int height, int aspectNum,
                      int aspectDen) override;
    // The widget's size in device pixels once it has been laid out; any thread.
    bool viewSize(int* width, int* height) const override;
    // Hands the buffer straight to the canvas, without a copy; GUI thread only.
    bool loadFrame(const TPlanarBuffer* buffer, int format, int width, int height, int aspectNum,
                   int aspectDen);
    void clear();
    void refresh();

    // The display size of the drawn picture, 0 without one.
    int imageWidth() const;
    int imageHeight() const;
    // Width over height of the display size (0 without a picture); both sizes go out.
    double imageAspectRatio(double& width, double& height) const;

    // Whether GL_APPLE_ycbcr_422 was found when the widget's context was set up; any thread.
    bool isExtensionSupportedYUYV422() const override;
    // Whether the canvas draws planar 8-bit YUV in colour (known once the widget's context
    // is set up); any thread.
    bool acceptsPlanarYuv() const override;

signals:
    void updateFrame();

public slots:
    void onUpdateFrame();

protected:
    void initializeGL() override;
    // The copy render keeps, for checks by subclasses; GUI thread.
    const TPlanarBuffer* pendingFrame() const;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool contextReady() const;
    void chooseCanvas();
    void dropCanvas();
    void replaceCanvas(TPrivate* canvas);
    void loadPending();
    void notePending(int format, int planeWidth, int planeHeight, int width, int height,
                     int aspectNum, int aspectDen);

    TPrivate* canvas_ = nullptr;
    mutable QMutex frameLock_;
    // The picture to draw next: either the render's own buffer or copy_.
    std::shared_ptr<const TPlanarBuffer> pending_;
    // Where render copies pictures to; its planes are reused while the geometry stays.
    std::shared_ptr<TPlanarBuffer> copy_;
    int format_ = -1;
    int width_ = 0;
    int height_ = 0;
    int planeWidth_ = 0;
    int planeHeight_ = 0;
    int aspectNum_ = 1;
    int aspectDen_ = 1;
    std::atomic<int> viewWidth_{0};
    std::atomic<int> viewHeight_{0};
    std::atomic<bool> updateQueued_{false};
    std::atomic<bool> ycbcr422_{false};
    std::atomic<bool> planarYuv_{false};
    QMetaObject::Connection contextGone_;
};

// An empty sibling of the video widget.
class MPP_API MpAudioWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit MpAudioWidget(QWidget* parent = nullptr);
    ~MpAudioWidget() override;
};
