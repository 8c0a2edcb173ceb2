/*
 * Puts pictures on screen through OpenGL, with two canvases that share the picture description
 * kept in TPrivate. loadFrame records the description under lock_ and uploads or stages the
 * pixels; draw later scales them to the display size. The modern canvas uses rectangle textures:
 * three planes through a shader, or one packed texture, or rows staged for writeThrough to copy
 * straight into the framebuffer's texture. The legacy canvas cuts the picture into 2D tiles.
 * Loading, drawing, clearing and destruction make GL calls, so they need the canvas's context
 * current.
 */
#include "widget/MpVideoCanvas.h"

#include "video/TPixelFormat.h"
#include "video/TPlanarBuffer.h"
#include "widget/TTextureFormat.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <QByteArray>
#include <QGenericMatrix>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> gForceLegacy{false};
std::atomic<int> gMaxTileOverride{0};
std::atomic<TCanvasChoice::Planar> gPlanarYuv{TCanvasChoice::Planar::Auto};
std::atomic<TCanvasChoice::Use> gWriteThrough{TCanvasChoice::Use::Auto};

void readChoiceOnce() {
    // The static initialiser runs once per process, even with several threads arriving together.
    // "legacy:256" forces the legacy canvas and caps tiles at 256; a negative or unreadable number
    // becomes 0, which means no cap.
    static const bool done = [] {
        const QByteArray value = qgetenv("MP_VIDEO_CANVAS");
        if (value.startsWith("legacy")) {
            gForceLegacy = true;
            if (value.startsWith("legacy:"))
                gMaxTileOverride = std::max(0, value.mid(7).toInt());
        } else if (value == "shader") {
            gPlanarYuv = TCanvasChoice::Planar::Always;
        } else if (value == "packed") {
            gPlanarYuv = TCanvasChoice::Planar::Never;
        } else if (value == "quad") {
            gWriteThrough = TCanvasChoice::Use::Never;
        }
        return true;
    }();
    (void)done;
}

// What of the first plane can go into a texture: the upload is clamped to the rows and
// line bytes the buffer really has, whatever size the picture is labelled with.
struct Upload {
    TTextureFormat texture;
    const uint8_t* data = nullptr;
    int rowLength = 0; // texels per buffer row
    int width = 0;
    int height = 0;
    bool ok = false;
};

Upload prepareUpload(const MpVideoWidget* widget, const TPlanarBuffer* buffer, int format,
                     int width, int height) {
    Upload u;
    const bool ycbcr422 = widget && widget->isExtensionSupportedYUYV422();
    const TPixelFormatDescriptor* d = pixelFormatDescriptor(format);
    if (!buffer || !d || width <= 0 || height <= 0)
        return u;
    u.texture = glTextureFormat(format, ycbcr422);
    // Steps count bits, so a 24-bit step is 3 bytes and a 1920-byte line holds 640 texels. Formats
    // whose step is not a whole number of bytes are refused, because the row length is given to GL
    // in whole texels.
    const int bytesPerPixel = d->step[0] / 8;
    if (u.texture.components == 0 || bytesPerPixel <= 0 || d->step[0] % 8 != 0)
        return u;
    u.data = buffer->planeData(0);
    u.rowLength = buffer->lineBytes(0) / bytesPerPixel;
    u.width = std::min(width, u.rowLength);
    u.height = std::min(height, buffer->rows(0));
    u.ok = u.data && u.width > 0 && u.height > 0;
    return u;
}

// Unpack state of one upload, restored on leaving.
class UnpackScope {
public:
    UnpackScope(bool swapBytes, int rowLength) {
        // Saves the client pixel-store state, so the skip values the tile upload sets later are
        // undone by the destructor too.
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, swapBytes ? GL_TRUE : GL_FALSE);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        // The default alignment of 4 would round row starts up: a tight row of 641 three-byte
        // pixels is 1923 bytes, and GL would look for the next one at 1924.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~UnpackScope() { glPopClientAttrib(); }
    UnpackScope(const UnpackScope&) = delete;
    UnpackScope& operator=(const UnpackScope&) = delete;
};

void drawQuad(double x0, double y0, double x1, double y1, double s0, double t0, double s1,
              double t1) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // With GL_MODULATE the texture is multiplied by the current colour, so white leaves the
    // picture unchanged.
    glColor4f(1, 1, 1, 1);
    // Drawn from arrays: immediate mode gives every context a vertex store of half a
    // megabyte that the driver keeps, which ten previews pay ten times.
    const GLdouble vertices[] = {x0, y0, x1, y0, x1, y1, x0, y1};
    const GLdouble coords[] = {s0, t0, s1, t0, s1, t1, s0, t1};
    // The arrays are locals. glDrawArrays reads them before it returns, and the pop removes the
    // pointers from the client state before they go out of scope.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_DOUBLE, 0, vertices);
    glTexCoordPointer(2, GL_DOUBLE, 0, coords);
    glDrawArrays(GL_QUADS, 0, 4);
    glPopClientAttrib();
}

// Planes drawn at exactly their own size need no filtering, which a software rasteriser
// spends much of its time on; the bound texture's filter is set to match.
void filterForViewport(GLenum target, int planeWidth, int planeHeight, int* filter) {
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, view);
    const int wanted = view[2] == planeWidth && view[3] == planeHeight ? GL_NEAREST : GL_LINEAR;
    // The cached value must describe the texture now bound. fillTexture sets it back to GL_LINEAR
    // whenever it makes a new texture, which keeps the two in step.
    if (*filter == wanted)
        return;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, wanted);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, wanted);
    *filter = wanted;
}

// Byte-sized formats a framebuffer's RGBA texture takes as they are.
bool writableThrough(const TTextureFormat& t) {
    return t.type == GL_UNSIGNED_BYTE && !t.swapBytes &&
           (t.format == GL_RGB || t.format == GL_BGR || t.format == GL_LUMINANCE);
}

// The upload's rows, bottom first and without padding.
void stageRows(const Upload& u, std::vector<uint8_t>* rows) {
    // Relies on writableThrough having let through just one-byte luminance and three-byte RGB or
    // BGR.
    const size_t bytesPerPixel = u.texture.format == GL_LUMINANCE ? 1 : 3;
    const size_t lineBytes = bytesPerPixel * static_cast<size_t>(u.width);
    const size_t sourceLine = bytesPerPixel * static_cast<size_t>(u.rowLength);
    rows->resize(lineBytes * static_cast<size_t>(u.height));
    // GL counts framebuffer rows from the bottom, so in a 360-row picture source row 0 lands in
    // staged row 359 and row 359 in row 0.
    for (int r = 0; r < u.height; ++r)
        std::memcpy(rows->data() + lineBytes * static_cast<size_t>(u.height - 1 - r),
                    u.data + sourceLine * static_cast<size_t>(r), lineBytes);
}

// Whether the widget shows the upload at exactly its own size as things stand; a picture
// that is drawn scaled goes into a texture without the detour.
bool shownAtOwnSize(const MpVideoWidget* widget, const Upload& u, int width, int height,
                    int aspectNum, int aspectDen, int planeWidth, int planeHeight) {
    int viewWidth = 0, viewHeight = 0, displayWidth = 0, displayHeight = 0;
    if (!widget || !widget->viewSize(&viewWidth, &viewHeight) ||
        !::displaySize(width, height, aspectNum, aspectDen, &displayWidth, &displayHeight))
        return false;
    const TViewRect view = viewRect(displayWidth, displayHeight, viewWidth, viewHeight);
    // The plane comparison also rejects an upload that was clamped to a smaller buffer, as its
    // rows would not fill the view.
    return view.width == u.width && view.height == u.height && u.width == planeWidth &&
           u.height == planeHeight;
}

void setTextureParameters(GLenum target) {
    // The default wrap mode would blend opposite borders under linear filtering, and the default
    // minifying filter of a 2D texture expects mipmaps, which are not made here.
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// ftransform applies the fixed-function matrices, so the shader path places its quad under the
// same transforms as the packed path.
const char* const kYuvVertex = R"(#version 110
void main() {
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
)";

// Rectangle samplers take coordinates in texels, not 0..1. The luma position therefore has to be
// multiplied by chromaScale to find the matching chroma texel, about 0.5 each way for 4:2:0.
const char* const kYuvFragment = R"(#version 110
#extension GL_ARB_texture_rectangle : require
uniform sampler2DRect planeY;
uniform sampler2DRect planeU;
uniform sampler2DRect planeV;
uniform vec2 chromaScale;
uniform mat3 toRgb;
uniform vec3 offset;
void main() {
    vec2 at = gl_TexCoord[0].st;
    vec3 yuv = vec3(texture2DRect(planeY, at).r, texture2DRect(planeU, at * chromaScale).r,
                    texture2DRect(planeV, at * chromaScale).r);
    gl_FragColor = vec4(clamp(toRgb * (yuv - offset), 0.0, 1.0), 1.0);
}
)";

// The luma weights the scaler uses for each AVColorSpace it knows; the rest read as BT.601.
void lumaWeights(int matrix, double* kr, double* kb) {
    switch (matrix) {
    case 1: // BT.709
        *kr = 0.2126, *kb = 0.0722;
        return;
    case 4: // FCC
        *kr = 0.30, *kb = 0.11;
        return;
    case 7: // SMPTE 240M
        *kr = 0.212, *kb = 0.087;
        return;
    case 9: // BT.2020
    case 10:
        *kr = 0.2627, *kb = 0.0593;
        return;
    default:
        *kr = 0.299, *kb = 0.114;
    }
}

// Y'CbCr (each 0..1 as sampled, less the offset) to RGB, with the range folded in.
QMatrix3x3 yuvToRgb(const TYuvColour& colour) {
    double kr = 0, kb = 0;
    lumaWeights(colour.matrix, &kr, &kb);
    const double kg = 1 - kr - kb;
    // Limited range spans 219 steps for luma and 224 for chroma. Luma 235, less the offset of 16,
    // is 219/255 and scales back to exactly 1.
    const double ys = colour.fullRange ? 1.0 : 255.0 / 219.0;
    const double cs = colour.fullRange ? 1.0 : 255.0 / 224.0;
    // Row by row for R, G and B, with columns Y, Cb and Cr. Limited-range BT.601 gives about 1.164
    // for Y, 1.596 for Cr in red, -0.392 and -0.813 in green, and 2.017 for Cb in blue.
    const float rows[9] = {
        float(ys),
        0.0f,
        float(cs * 2 * (1 - kr)),
        float(ys),
        float(-cs * 2 * kb * (1 - kb) / kg),
        float(-cs * 2 * kr * (1 - kr) / kg),
        float(ys),
        float(cs * 2 * (1 - kb)),
        0.0f,
    };
    return QMatrix3x3(rows);
}

bool softwareRasteriser() {
    // Needs a current context. A missing renderer string counts as software, which leads the
    // automatic choices to packed pictures and write-through.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer)
        return true;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (std::strstr(renderer, name))
            return true;
    return false;
}

bool chooseWriteThrough() {
    const TCanvasChoice::Use choice = canvasChoice().writeThrough;
    return choice == TCanvasChoice::Use::Always ||
           (choice == TCanvasChoice::Use::Auto && softwareRasteriser());
}

std::unique_ptr<QOpenGLShaderProgram> buildYuvProgram() {
    // A null result is a normal outcome that keeps the canvas on the packed path. Choosing Always
    // skips the renderer test, but the shaders must still be supported, compile and link.
    const TCanvasChoice::Planar choice = canvasChoice().planarYuv;
    if (choice == TCanvasChoice::Planar::Never ||
        (choice == TCanvasChoice::Planar::Auto && softwareRasteriser()) ||
        !QOpenGLShaderProgram::hasOpenGLShaderPrograms())
        return nullptr;
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, kYuvVertex) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, kYuvFragment) ||
        !program->link())
        return nullptr; // packed pictures only
    return program;
}

} // namespace

TCanvasChoice canvasChoice() {
    readChoiceOnce();
    TCanvasChoice c;
    c.forceLegacy = gForceLegacy;
    c.maxTile = gMaxTileOverride;
    c.planarYuv = gPlanarYuv;
    c.writeThrough = gWriteThrough;
    return c;
}

void setCanvasChoice(const TCanvasChoice& choice) {
    // The environment is read first, so that a later first call to canvasChoice cannot overwrite
    // the values set here. The shader and write-through choices are taken when a modern canvas is
    // constructed; the tile cap is read at each new tile layout.
    readChoiceOnce();
    gForceLegacy = choice.forceLegacy;
    gMaxTileOverride = choice.maxTile;
    gPlanarYuv = choice.planarYuv;
    gWriteThrough = choice.writeThrough;
}

bool reportGlError() {
    // Takes one pending error and clears it. An error left by an earlier GL call counts as well,
    // so true does not prove that the call just before failed.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return false;
    const GLubyte* text = gluErrorString(error);
    std::fprintf(stderr, "GL_ERROR: %s\n", text ? reinterpret_cast<const char*>(text) : "");
    return true;
}

// ---- TPrivate

MpVideoWidget::TPrivate::~TPrivate() = default;

bool MpVideoWidget::TPrivate::displaySize(int* width, int* height) const {
    QMutexLocker lock(&lock_);
    // The size stays unavailable until describe has accepted a picture, and again after forget.
    // The global displaySize then applies the aspect ratio.
    if (!hasImage_)
        return false;
    return ::displaySize(width_, height_, aspectNum_, aspectDen_, width, height);
}

int MpVideoWidget::TPrivate::format() const {
    QMutexLocker lock(&lock_);
    return format_;
}

int MpVideoWidget::TPrivate::imageWidthRaw() const {
    QMutexLocker lock(&lock_);
    return width_;
}

int MpVideoWidget::TPrivate::imageHeightRaw() const {
    QMutexLocker lock(&lock_);
    return height_;
}

void MpVideoWidget::TPrivate::describe(const TPlanarBuffer* buffer, int format, int width,
                                       int height, int aspectNum, int aspectDen, int planeWidth,
                                       int planeHeight) {
    // Does not lock; the loadFrame methods call it with lock_ held. hasImage_ covers the labels
    // and the buffer pointer, not whether the upload worked, so draw also checks for its textures
    // or staged rows.
    hasImage_ = buffer != nullptr && width > 0 && height > 0 && planeWidth > 0 && planeHeight > 0;
    planeWidth_ = planeWidth;
    planeHeight_ = planeHeight;
    format_ = format;
    width_ = width;
    height_ = height;
    aspectNum_ = aspectNum;
    aspectDen_ = aspectDen;
}

void MpVideoWidget::TPrivate::forget() {
    // Called with lock_ held. format_ keeps its last value, and the aspect goes back to 1:1.
    hasImage_ = false;
    width_ = height_ = 0;
    planeWidth_ = planeHeight_ = 0;
    aspectNum_ = aspectDen_ = 1;
}

// ---- TModernCanvas

TModernCanvas::TModernCanvas()
    : yuvProgram_(buildYuvProgram()), writesThrough_(chooseWriteThrough()) {}

TModernCanvas::~TModernCanvas() {
    dropTexture();
    dropPlanes();
}

bool TModernCanvas::drawsPlanarYuv() const {
    return yuvProgram_ != nullptr;
}

void TModernCanvas::dropPlanes() {
    // The three names are generated and deleted together, so the first one stands for the whole
    // set.
    if (planes_[0])
        glDeleteTextures(3, planes_);
    for (int i = 0; i < 3; ++i) {
        planes_[i] = 0;
        planeTextureWidth_[i] = planeTextureHeight_[i] = 0;
    }
    planar_ = false;
}

bool TModernCanvas::loadPlanes(const TPlanarBuffer* buffer, const TPixelFormatDescriptor* d,
                               int format, int planeWidth, int planeHeight) {
    int widths[3] = {planeWidth, 0, 0}, heights[3] = {planeHeight, 0, 0};
    for (int i = 1; i < 3; ++i) {
        // Rounded up so that an odd edge keeps its chroma: a width of 641 at factor 2 gives (641 +
        // 1) / 2 = 321.
        widths[i] = (planeWidth + d->horizontalFactor - 1) / d->horizontalFactor;
        heights[i] = (planeHeight + d->verticalFactor - 1) / d->verticalFactor;
    }
    // Clamped to what the buffer holds, whatever the picture is labelled with.
    for (int i = 0; i < 3; ++i) {
        widths[i] = std::min(widths[i], buffer->lineBytes(i));
        heights[i] = std::min(heights[i], buffer->rows(i));
        if (!buffer->planeData(i) || widths[i] <= 0 || heights[i] <= 0)
            return false;
    }
    // Reached only after the three planes passed the checks. The packed texture and staged rows
    // go, as the planar picture replaces them.
    dropTexture();
    if (!planes_[0])
        glGenTextures(3, planes_);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    {
        UnpackScope unpack(false, 0);
        for (int i = 0; i < 3; ++i) {
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, planes_[i]);
            // One texel is one byte here, so the line length in bytes is also the row length in
            // texels. It is set for each plane because luma and chroma lines can differ.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, buffer->lineBytes(i));
            // Storage is made anew only when this plane's size changes; otherwise the existing
            // texture is refilled.
            if (planeTextureWidth_[i] != widths[i] || planeTextureHeight_[i] != heights[i]) {
                setTextureParameters(GL_TEXTURE_RECTANGLE_ARB);
                glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_LUMINANCE8, widths[i], heights[i], 0,
                             GL_LUMINANCE, GL_UNSIGNED_BYTE, buffer->planeData(i));
                planeTextureWidth_[i] = widths[i];
                planeTextureHeight_[i] = heights[i];
            } else {
                glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, widths[i], heights[i],
                                GL_LUMINANCE, GL_UNSIGNED_BYTE, buffer->planeData(i));
            }
        }
    }
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    // Taken from the uploaded sizes rather than the nominal factor, so 641 luma and 321 chroma
    // columns give 0.5008 and the right edges still meet.
    chromaScale_[0] = static_cast<float>(widths[1]) / widths[0];
    chromaScale_[1] = static_cast<float>(heights[1]) / heights[0];
    colour_ = buffer->colour();
    // YUVJ formats are full range whatever the label says.
    if (format == TPIX_FMT_YUVJ420P || format == TPIX_FMT_YUVJ422P || format == TPIX_FMT_YUVJ444P ||
        format == TPIX_FMT_YUVJ440P)
        colour_.fullRange = true;
    planar_ = true;
    reportGlError();
    return true;
}

void TModernCanvas::drawPlanes(int displayWidth, int displayHeight) {
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    // Uniforms are set on the bound program, so the bind comes first. The sampler values 0, 1 and
    // 2 are the texture units filled by the loop below.
    yuvProgram_->bind();
    yuvProgram_->setUniformValue("planeY", 0);
    yuvProgram_->setUniformValue("planeU", 1);
    yuvProgram_->setUniformValue("planeV", 2);
    yuvProgram_->setUniformValue("chromaScale", chromaScale_[0], chromaScale_[1]);
    yuvProgram_->setUniformValue("toRgb", yuvToRgb(colour_));
    yuvProgram_->setUniformValue("offset", colour_.fullRange ? 0.0f : 16.0f / 255, 128.0f / 255,
                                 128.0f / 255);
    // Counts down so that unit 0 is active at the end. The fixed-function calls after it, and the
    // packed path in later draws, work on the active unit.
    for (int i = 2; i >= 0; --i) {
        gl->glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, planes_[i]);
    }
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    drawQuad(0, 0, displayWidth, displayHeight, 0, 0, planeTextureWidth_[0],
             planeTextureHeight_[0]);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    yuvProgram_->release();
}

void TModernCanvas::dropTexture() {
    if (texture_)
        glDeleteTextures(1, &texture_);
    texture_ = 0;
    textureWidth_ = textureHeight_ = 0;
    // No longer matches a format id passed to fillTexture, and with the zero sizes forces new
    // storage at the next fill.
    textureFormat_ = -1;
    staged_.clear();
    stagedInTexture_ = false;
}

bool TModernCanvas::loadFrame(MpVideoWidget* widget, const TPlanarBuffer* buffer, int format,
                              int width, int height, int aspectNum, int aspectDen, int planeWidth,
                              int planeHeight) {
    QMutexLocker lock(&lock_);
    describe(buffer, format, width, height, aspectNum, aspectDen, planeWidth, planeHeight);
    const TPixelFormatDescriptor* d = pixelFormatDescriptor(format);
    // Planar pictures go to the shader when it was built. When the planes cannot be loaded they
    // are dropped, so the previous picture is not drawn in their place, and the call still returns
    // true.
    if (yuvProgram_ && buffer && isPlanarYuv8(d) && planeWidth > 0 && planeHeight > 0) {
        if (!loadPlanes(buffer, d, format, planeWidth, planeHeight))
            dropPlanes();
        return true;
    }
    dropPlanes();
    const Upload u = prepareUpload(widget, buffer, format, planeWidth, planeHeight);
    if (!u.ok) {
        dropTexture();
        return true;
    }
    // When the picture would be shown pixel for pixel, the rows are only staged here and no
    // texture is touched. writeThrough can then copy them to the framebuffer, or draw uploads them
    // if the view has changed since.
    if (writesThrough_ && writableThrough(u.texture) &&
        shownAtOwnSize(widget, u, width, height, aspectNum, aspectDen, planeWidth, planeHeight)) {
        stageRows(u, &staged_);
        stagedTexture_ = u.texture;
        stagedWidth_ = u.width;
        stagedHeight_ = u.height;
        stagedInTexture_ = false;
        return true;
    }
    // Empty staged rows tell draw that the texture holds the picture top row first.
    staged_.clear();
    fillTexture(u.texture, u.data, u.rowLength, u.width, u.height, format);
    return true;
}

void TModernCanvas::fillTexture(const TTextureFormat& t, const uint8_t* data, int rowLength,
                                int width, int height, int format) {
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    // A texture of the same size and format is refilled rather than made again: a steady
    // stream of pictures then allocates nothing in the driver.
    if (!texture_ || textureWidth_ != width || textureHeight_ != height ||
        textureFormat_ != format) {
        if (texture_)
            glDeleteTextures(1, &texture_);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture_);
        setTextureParameters(GL_TEXTURE_RECTANGLE_ARB);
        filter_ = GL_LINEAR;
        reportGlError();
        // Only reserves storage; the pixels follow through glTexSubImage2D, which the new and the
        // reused texture share.
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, t.internalFormat, width, height, 0, t.format,
                     t.type, nullptr);
        textureWidth_ = width;
        textureHeight_ = height;
        textureFormat_ = format;
    } else {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture_);
    }
    {
        UnpackScope unpack(t.swapBytes, rowLength);
        glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, width, height, t.format, t.type, data);
    }
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    reportGlError();
}

bool TModernCanvas::writeThrough(const TViewRect& view) {
    QMutexLocker lock(&lock_);
    // The view may have changed since loadFrame staged the rows, so the sizes are compared again.
    // The early returns write no pixels, which leaves the picture for draw.
    if (!hasImage_ || planar_ || staged_.empty() || view.width != stagedWidth_ ||
        view.height != stagedHeight_ || stagedWidth_ != planeWidth_ ||
        stagedHeight_ != planeHeight_)
        return false;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    GLint type = GL_NONE, name = 0, level = -1;
    gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_TEXTURE)
        return false; // a multisampled widget renders into a renderbuffer
    gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
    if (name <= 0 || level != 0 || glGetError() != GL_NO_ERROR)
        return false;
    // The framebuffer's texture is bound only for the copy. The previous binding is put back
    // before the result is returned, also when the copy raised an error.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    {
        // Row length 0 makes GL use the upload width, which fits the unpadded rows from stageRows.
        UnpackScope unpack(false, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, view.x, view.y, stagedWidth_, stagedHeight_,
                        stagedTexture_.format, stagedTexture_.type, staged_.data());
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return !reportGlError();
}

void TModernCanvas::draw() {
    QMutexLocker lock(&lock_);
    int dw = 0;
    int dh = 0;
    // hasImage_ also guarantees positive plane sizes, which the texture coordinates below rely on.
    if (!hasImage_ || !::displaySize(width_, height_, aspectNum_, aspectDen_, &dw, &dh))
        return;
    if (planar_) {
        drawPlanes(dw, dh);
        return;
    }
    if (!staged_.empty() && !stagedInTexture_) {
        // Shown at another size than it was made for: drawn scaled after all.
        fillTexture(stagedTexture_, staged_.data(), stagedWidth_, stagedWidth_, stagedHeight_,
                    format_);
        // Marks the rows as uploaded, so repeated draws of one picture do not upload it again. The
        // next staged picture clears the mark.
        stagedInTexture_ = true;
    }
    if (!texture_)
        return;
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture_);
    filterForViewport(GL_TEXTURE_RECTANGLE_ARB, planeWidth_, planeHeight_, &filter_);
    // Staged rows lie bottom first, so the vertical coordinate runs backwards: for 360 rows from
    // 360 at the quad's first edge to 0 at the other.
    if (!staged_.empty()) // filled from the staged rows, bottom first
        drawQuad(0, 0, dw, dh, 0, textureHeight_, planeWidth_, textureHeight_ - planeHeight_);
    else
        drawQuad(0, 0, dw, dh, 0, 0, planeWidth_, planeHeight_);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
}

void TModernCanvas::clear(MpVideoWidget*) {
    QMutexLocker lock(&lock_);
    dropTexture();
    dropPlanes();
    forget();
}

// ---- TLegacyCanvas

int TLegacyCanvas::maxTileSize() {
    // Probed once per process, in whichever context is current at the first call. Sizes double
    // from 64, eight steps at most, up to 16384. If 4096 is accepted and 8192 reports width 0, the
    // result is 4096.
    static int probed = 0;
    if (!probed) {
        int size = 64;
        for (int i = 0; i < 8; ++i) {
            const int next = size * 2;
            glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA, next, next, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            GLint width = 0;
            glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            if (glGetError() != GL_NO_ERROR || width != next)
                break;
            size = next;
        }
        probed = size;
    }
    // Read on each call, outside the cached probe. A cap can only lower the limit: 256 against
    // 4096 gives 256, while 0 leaves 4096.
    const int cap = canvasChoice().maxTile;
    return cap > 0 ? std::min(cap, probed) : probed;
}

TLegacyCanvas::~TLegacyCanvas() {
    dropTextures();
}

std::vector<TLegacyCanvas::Tile> TLegacyCanvas::tiles() const {
    // Returns a copy made under the lock, so the caller's list is not affected by a later
    // relayout.
    QMutexLocker lock(&lock_);
    return tiles_;
}

void TLegacyCanvas::dropTextures() {
    if (!textures_.empty())
        glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    textures_.clear();
    tiles_.clear();
    coveredWidth_ = coveredHeight_ = 0;
    coveredFormat_ = -1;
}

bool TLegacyCanvas::loadFrame(MpVideoWidget* widget, const TPlanarBuffer* buffer, int format,
                              int width, int height, int aspectNum, int aspectDen, int planeWidth,
                              int planeHeight) {
    QMutexLocker lock(&lock_);
    describe(buffer, format, width, height, aspectNum, aspectDen, planeWidth, planeHeight);
    const Upload u = prepareUpload(widget, buffer, format, planeWidth, planeHeight);
    if (!u.ok) {
        dropTextures();
        return true;
    }
    // The tiles depend on plane size, format and the tile limit. While size and format hold, the
    // existing textures are refilled, and a changed cap waits for the next relayout.
    if (tiles_.empty() || coveredWidth_ != planeWidth || coveredHeight_ != planeHeight ||
        coveredFormat_ != format) {
        dropTextures();
        const int maxSize = maxTileSize();
        const std::vector<TTileSpan> xs = layoutTiles(planeWidth, maxSize);
        const std::vector<TTileSpan> ys = layoutTiles(planeHeight, maxSize);
        // Both lists are made before either is kept, so they always have one entry per tile.
        std::vector<Tile> tiles;
        for (const TTileSpan& y : ys)
            for (const TTileSpan& x : xs)
                tiles.push_back(Tile{x, y});
        std::vector<unsigned> names(tiles.size());
        tiles_.swap(tiles);
        textures_.swap(names);
        glGenTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
        for (size_t i = 0; i < tiles_.size(); ++i) {
            glBindTexture(GL_TEXTURE_2D, textures_[i]);
            setTextureParameters(GL_TEXTURE_2D);
            // Limits the texture to the single level that is made, so it counts as complete
            // without mipmaps.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, u.texture.internalFormat, tiles_[i].x.textureSize,
                         tiles_[i].y.textureSize, 0, u.texture.format, u.texture.type, nullptr);
            // One failed tile discards the whole layout and the picture description, so draw shows
            // nothing instead of a picture with holes. This is the one path on which loadFrame
            // returns false.
            if (!glIsTexture(textures_[i]) || reportGlError()) {
                dropTextures();
                forget();
                return false;
            }
        }
        coveredWidth_ = planeWidth;
        coveredHeight_ = planeHeight;
        coveredFormat_ = format;
    }

    // The row length is that of the whole picture. Each tile reads its part out of the same buffer
    // through the skip values, without copying rows first.
    UnpackScope unpack(u.texture.swapBytes, u.rowLength);
    const auto sub = [&u](int skipX, int skipY, int x, int y, int w, int h) {
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipX);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, skipY);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, u.texture.format, u.texture.type, u.data);
    };
    for (size_t i = 0; i < tiles_.size(); ++i) {
        if (!glIsTexture(textures_[i]))
            continue;
        const TTileSpan& sx = tiles_[i].x;
        const TTileSpan& sy = tiles_[i].y;
        // The upload can be smaller than the layout when the buffer holds less than the label
        // says, so a tile's share is cut to the rows and columns that exist.
        const int w = std::min(sx.used, u.width - sx.sourceStart);
        const int h = std::min(sy.used, u.height - sy.sourceStart);
        if (w <= 0 || h <= 0)
            continue;
        glBindTexture(GL_TEXTURE_2D, textures_[i]);
        sub(sx.sourceStart, sy.sourceStart, 0, 0, w, h);
        // Repeat the last column and row into the unused texels, so that filtering at the
        // tile's edge reads picture instead of garbage.
        const bool padX = w < sx.textureSize;
        const bool padY = h < sy.textureSize;
        // With 40 columns in a 64-texel tile, source column 39 is written again at texel 40.
        if (padX)
            sub(sx.sourceStart + w - 1, sy.sourceStart, w, 0, 1, h);
        if (padY)
            sub(sx.sourceStart, sy.sourceStart + h - 1, 0, h, w, 1);
        // Linear filtering at the corner reads four texels, so the diagonal one needs the last
        // pixel too; the column and row copies do not reach it.
        if (padX && padY)
            sub(sx.sourceStart + w - 1, sy.sourceStart + h - 1, w, h, 1, 1);
    }
    reportGlError();
    return true;
}

void TLegacyCanvas::draw() {
    QMutexLocker lock(&lock_);
    int dw = 0;
    int dh = 0;
    if (textures_.empty() || !hasImage_ ||
        !::displaySize(width_, height_, aspectNum_, aspectDen_, &dw, &dh))
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Tile positions are in plane pixels, and this scale stretches them to the display size: a
    // 720-wide plane shown 1024 wide scales by about 1.42. The matrix is pushed before and popped
    // after, so the scale does not build up over draws.
    glScaled(static_cast<double>(dw) / planeWidth_, static_cast<double>(dh) / planeHeight_, 1);
    glEnable(GL_TEXTURE_2D);
    for (size_t i = 0; i < tiles_.size(); ++i) {
        if (!glIsTexture(textures_[i]))
            continue;
        const TTileSpan& sx = tiles_[i].x;
        const TTileSpan& sy = tiles_[i].y;
        glBindTexture(GL_TEXTURE_2D, textures_[i]);
        drawQuad(sx.destStart, sy.destStart, sx.destEnd, sy.destEnd, sx.texStart, sy.texStart,
                 sx.texEnd, sy.texEnd);
    }
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

void TLegacyCanvas::clear(MpVideoWidget*) {
    QMutexLocker lock(&lock_);
    forget();
    dropTextures();
}
