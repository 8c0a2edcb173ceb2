#include "MpVideoWidget.h"

#include "video/TPixelFormat.h"
#include "video/TPlanarBuffer.h"
#include "widget/MpVideoCanvas.h"

#include <GL/gl.h>

#include <QMutexLocker>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <cstring>
#include <new>

namespace {

constexpr int kChecker = 24;

void orthoTopLeft(double width, double height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
}

// Grey and white squares behind pictures with alpha, the top-left one grey; the last
// column and row are cut at the edge.
void drawCheckerboard(int width, int height) {
    glDisable(GL_TEXTURE_2D);
    for (int y = 0, row = 0; y < height; y += kChecker, ++row)
        for (int x = 0, col = 0; x < width; x += kChecker, ++col) {
            if ((row + col) % 2 == 0)
                glColor3f(0.7f, 0.7f, 0.7f);
            else
                glColor3f(1, 1, 1);
            glRecti(x, y, std::min(x + kChecker, width), std::min(y + kChecker, height));
        }
}

void clearToBlack() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

MpVideoWidget::MpVideoWidget(QWidget* parent) : QOpenGLWidget(parent, Qt::WindowFlags()) {
    setObjectName(QStringLiteral("Canvas"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // paintGL covers the whole framebuffer on every path, so the toolkit's clear before it
    // would only cost a software rasteriser a pass of its own.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setMouseTracking(true);
    connect(this, &MpVideoWidget::updateFrame, this, &MpVideoWidget::onUpdateFrame);
}

MpVideoWidget::~MpVideoWidget() {
    // Off the video render's list first, so that no picture arrives while this goes.
    leaveList();
    // The base's destructor ends the context; this part of the object is gone by then.
    QObject::disconnect(contextGone_);
    dropCanvas();
    QMutexLocker lock(&frameLock_);
    pending_.reset();
    copy_.reset();
}

bool MpVideoWidget::contextReady() const {
    return context() && context()->isValid();
}

void MpVideoWidget::replaceCanvas(TPrivate* canvas) {
    TPrivate* old = nullptr;
    {
        // Other threads read the image size through the canvas under the frame lock.
        QMutexLocker lock(&frameLock_);
        old = canvas_;
        canvas_ = canvas;
    }
    planarYuv_ = canvas && canvas->drawsPlanarYuv();
    delete old;
}

void MpVideoWidget::dropCanvas() {
    if (!canvas_)
        return;
    // Textures belong to the context: delete them with it current.
    if (contextReady()) {
        makeCurrent();
        replaceCanvas(nullptr);
        doneCurrent();
    } else {
        replaceCanvas(nullptr);
    }
}

void MpVideoWidget::chooseCanvas() {
    QOpenGLContext* ctx = context();
    ycbcr422_ = ctx->hasExtension(QByteArrayLiteral("GL_APPLE_ycbcr_422"));
    const bool rectangle = ctx->hasExtension(QByteArrayLiteral("GL_EXT_texture_rectangle")) ||
                           ctx->hasExtension(QByteArrayLiteral("GL_ARB_texture_rectangle"));
    replaceCanvas(nullptr);
    try {
        if (rectangle && !canvasChoice().forceLegacy)
            replaceCanvas(new TModernCanvas);
        else
            replaceCanvas(new TLegacyCanvas);
    } catch (...) {
        // No canvas: pictures are kept and the widget stays black.
    }
}

void MpVideoWidget::initializePrivateBackend() {
    if (!contextReady())
        return; // initializeGL chooses once the widget has a context
    makeCurrent();
    chooseCanvas();
    loadPending();
    doneCurrent();
    update();
}

void MpVideoWidget::initializeGL() {
    // A context that goes away (the widget moved to another window) takes the textures
    // along; the next initializeGL makes a new canvas.
    QObject::disconnect(contextGone_);
    contextGone_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        if (!canvas_)
            return;
        makeCurrent();
        replaceCanvas(nullptr);
        doneCurrent();
    });
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_FLAT);
    glClearDepth(0);
    glClearStencil(0);
    glClearAccum(0, 0, 0, 1);
    glClearColor(0, 0, 0, 1);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glAlphaFunc(GL_ALWAYS, 0);
    chooseCanvas();
    loadPending();
}

// With the context current.
void MpVideoWidget::loadPending() {
    if (!canvas_)
        return;
    QMutexLocker lock(&frameLock_);
    try {
        canvas_->loadFrame(this, pending_.get(), format_, width_, height_, aspectNum_, aspectDen_,
                           planeWidth_, planeHeight_);
    } catch (...) {
        // A frame that cannot be loaded is skipped; the next one tries again.
    }
}

void MpVideoWidget::notePending(int format, int planeWidth, int planeHeight, int width, int height,
                                int aspectNum, int aspectDen) {
    format_ = format;
    planeWidth_ = planeWidth;
    planeHeight_ = planeHeight;
    width_ = width;
    height_ = height;
    aspectNum_ = aspectNum;
    aspectDen_ = aspectDen;
}

bool MpVideoWidget::render(const TPlanarBuffer* buffer, int format, int width, int height,
                           int aspectNum, int aspectDen) {
    {
        QMutexLocker lock(&frameLock_);
        notePending(format, width, height, width, height, aspectNum, aspectDen);
        pending_.reset();
        try {
            if (buffer) {
                if (copy_ && copy_->planeCount() != buffer->planeCount())
                    copy_.reset();
                if (!copy_)
                    copy_ = std::make_shared<TPlanarBuffer>(buffer->planeCount());
                for (int i = 0; i < buffer->planeCount(); ++i) {
                    const int lineBytes = buffer->lineBytes(i);
                    const int rows = buffer->rows(i);
                    // Same geometry: the plane is reused as it is.
                    if (copy_->lineBytes(i) != lineBytes || copy_->rows(i) != rows)
                        copy_->setPlane(i, lineBytes, rows, 32);
                    const uint8_t* from = buffer->planeData(i);
                    uint8_t* to = copy_->planeData(i);
                    if (from && to)
                        std::memcpy(to, from, static_cast<size_t>(lineBytes) * rows);
                }
                copy_->setColour(buffer->colour());
                pending_ = copy_;
            } else {
                copy_.reset();
            }
        } catch (...) {
            // No room for the copy: show nothing rather than half a picture.
            copy_.reset();
        }
    }
    // One queued update at a time; the GUI thread picks up the latest picture.
    if (!updateQueued_.exchange(true))
        emit updateFrame();
    return true;
}

bool MpVideoWidget::renderShared(const std::shared_ptr<const TPlanarBuffer>& buffer, int format,
                                 int planeWidth, int planeHeight, int width, int height,
                                 int aspectNum, int aspectDen) {
    {
        QMutexLocker lock(&frameLock_);
        notePending(format, planeWidth, planeHeight, width, height, aspectNum, aspectDen);
        pending_ = buffer;
    }
    if (!updateQueued_.exchange(true))
        emit updateFrame();
    return true;
}

bool MpVideoWidget::viewSize(int* width, int* height) const {
    *width = viewWidth_.load();
    *height = viewHeight_.load();
    return *width > 0 && *height > 0;
}

void MpVideoWidget::resizeEvent(QResizeEvent* event) {
    QOpenGLWidget::resizeEvent(event);
    const qreal ratio = devicePixelRatioF();
    viewWidth_.store(static_cast<int>(width() * ratio + 0.5));
    viewHeight_.store(static_cast<int>(height() * ratio + 0.5));
}

void MpVideoWidget::onUpdateFrame() {
    updateQueued_ = false;
    if (!canvas_ || !contextReady())
        return; // kept until the canvas exists
    makeCurrent();
    loadPending();
    doneCurrent();
    update();
}

bool MpVideoWidget::loadFrame(const TPlanarBuffer* buffer, int format, int width, int height,
                              int aspectNum, int aspectDen) {
    if (!canvas_ || !contextReady())
        return false;
    makeCurrent();
    bool ok = false;
    try {
        ok = canvas_->loadFrame(this, buffer, format, width, height, aspectNum, aspectDen, width,
                                height);
    } catch (...) {
        ok = false;
    }
    doneCurrent();
    return ok;
}

void MpVideoWidget::clear() {
    if (canvas_ && contextReady()) {
        makeCurrent();
        canvas_->clear(this);
        doneCurrent();
    }
    update();
}

void MpVideoWidget::refresh() {
    update();
}

int MpVideoWidget::imageWidth() const {
    QMutexLocker lock(&frameLock_);
    int w = 0;
    int h = 0;
    return canvas_ && canvas_->displaySize(&w, &h) ? w : 0;
}

int MpVideoWidget::imageHeight() const {
    QMutexLocker lock(&frameLock_);
    int w = 0;
    int h = 0;
    return canvas_ && canvas_->displaySize(&w, &h) ? h : 0;
}

double MpVideoWidget::imageAspectRatio(double& width, double& height) const {
    QMutexLocker lock(&frameLock_);
    int w = 0;
    int h = 0;
    if (!canvas_ || !canvas_->displaySize(&w, &h) || h == 0) {
        width = height = 0;
        return 0;
    }
    width = w;
    height = h;
    return width / height;
}

const TPlanarBuffer* MpVideoWidget::pendingFrame() const {
    QMutexLocker lock(&frameLock_);
    return pending_.get();
}

bool MpVideoWidget::isExtensionSupportedYUYV422() const {
    return ycbcr422_;
}

bool MpVideoWidget::acceptsPlanarYuv() const {
    return planarYuv_;
}

void MpVideoWidget::paintGL() {
    if (width() == 0 || height() == 0)
        return;
    const qreal ratio = devicePixelRatioF();
    const int deviceWidth = static_cast<int>(width() * ratio + 0.5);
    const int deviceHeight = static_cast<int>(height() * ratio + 0.5);
    glDisable(GL_BLEND);

    const TPixelFormatDescriptor* descriptor = nullptr;
    int dw = 0;
    int dh = 0;
    if (canvas_ && canvas_->displaySize(&dw, &dh))
        descriptor = pixelFormatDescriptor(canvas_->format());

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const bool translucent = descriptor && (descriptor->flags & (TPIX_FLAG_ALPHA | TPIX_FLAG_PAL));
    const TViewRect view = viewRect(dw, dh, deviceWidth, deviceHeight);
    const bool fills =
        view.x == 0 && view.y == 0 && view.width == deviceWidth && view.height == deviceHeight;
    if (translucent) {
        glViewport(0, 0, deviceWidth, deviceHeight);
        orthoTopLeft(width(), height());
        drawCheckerboard(width(), height());
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else if (!descriptor || !fills) {
        clearToBlack(); // the bars are cleared before a picture is written between them
    }
    if (!descriptor)
        return;

    QMutexLocker lock(&frameLock_);
    if (!translucent && canvas_->writeThrough(view))
        return;
    if (!translucent && fills)
        clearToBlack(); // left for the write, which did not come
    glViewport(view.x, view.y, view.width, view.height);
    orthoTopLeft(dw, dh);
    canvas_->draw();
    reportGlError();
    glDisable(GL_BLEND);
}

MpAudioWidget::MpAudioWidget(QWidget* parent) : QOpenGLWidget(parent, Qt::WindowFlags()) {}

MpAudioWidget::~MpAudioWidget() = default;
