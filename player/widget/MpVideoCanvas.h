#pragma once

// The drawing back-ends of MpVideoWidget: a modern canvas with one rectangle texture and a
// legacy canvas of power-of-two tiles. Every call comes on the GUI thread with the widget's
// GL context current; image sizes may be read from any thread.

#include "MpVideoWidget.h"
#include "widget/TCanvasGeometry.h"
#include "widget/TTextureFormat.h"

#include "video/TPlanarBuffer.h"

#include <QMutex>
#include <memory>
#include <vector>

class QOpenGLShaderProgram;
struct TPixelFormatDescriptor;

// Internal to the library, though nested in an exported class.
class __attribute__((visibility("hidden"))) MpVideoWidget::TPrivate {
public:
    virtual ~TPrivate();
    virtual void clear(MpVideoWidget* widget) = 0;
    // The buffer's planes are planeWidth x planeHeight and are drawn over the display size
    // of a picture of width x height.
    virtual bool loadFrame(MpVideoWidget* widget, const TPlanarBuffer* buffer, int format,
                           int width, int height, int aspectNum, int aspectDen, int planeWidth,
                           int planeHeight) = 0;
    virtual void draw() = 0;
    // Writes the picture straight into the colour texture of the bound framebuffer at view
    // (device pixels, GL's bottom-left origin) where it is shown at its own size; false when
    // it has to be drawn instead.
    virtual bool writeThrough(const TViewRect& view) {
        (void)view;
        return false;
    }
    // Whether pictures in three 8-bit YUV planes are drawn in colour; otherwise they come
    // out as their luma plane only.
    virtual bool drawsPlanarYuv() const { return false; }

    // False without a picture of non-zero size.
    bool displaySize(int* width, int* height) const;
    int format() const;
    int imageWidthRaw() const;
    int imageHeightRaw() const;

protected:
    // Stores the description under lock_; held by the caller.
    void describe(const TPlanarBuffer* buffer, int format, int width, int height, int aspectNum,
                  int aspectDen, int planeWidth, int planeHeight);
    void forget();

    mutable QMutex lock_;
    // Only whether a picture was loaded: the buffer itself belongs to the widget.
    bool hasImage_ = false;
    int format_ = -1;
    int width_ = 0;
    int height_ = 0;
    int aspectNum_ = 1;
    int aspectDen_ = 1;
    // The size of the planes that stand for it.
    int planeWidth_ = 0;
    int planeHeight_ = 0;
};

// Planar YUV goes up as three one-byte textures and a small shader turns it into RGB, so
// the pictures need no conversion on the way.
class TModernCanvas : public MpVideoWidget::TPrivate {
public:
    TModernCanvas();
    ~TModernCanvas() override;
    void clear(MpVideoWidget* widget) override;
    bool loadFrame(MpVideoWidget* widget, const TPlanarBuffer* buffer, int format, int width,
                   int height, int aspectNum, int aspectDen, int planeWidth,
                   int planeHeight) override;
    void draw() override;
    bool writeThrough(const TViewRect& view) override;
    bool drawsPlanarYuv() const override;

private:
    void dropTexture();
    void fillTexture(const TTextureFormat& t, const uint8_t* data, int rowLength, int width,
                     int height, int format);
    void dropPlanes();
    bool loadPlanes(const TPlanarBuffer* buffer, const TPixelFormatDescriptor* d, int format,
                    int planeWidth, int planeHeight);
    void drawPlanes(int displayWidth, int displayHeight);

    std::unique_ptr<QOpenGLShaderProgram> yuvProgram_;
    unsigned planes_[3] = {0, 0, 0};
    int planeTextureWidth_[3] = {0, 0, 0};
    int planeTextureHeight_[3] = {0, 0, 0};
    bool planar_ = false; // the picture is in planes_, not texture_
    float chromaScale_[2] = {1, 1};
    TYuvColour colour_;

    unsigned texture_ = 0;
    int filter_ = 0; // texture_'s filter
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    int textureFormat_ = -1;

    // A packed picture kept bottom row first, as a framebuffer's texture holds it: where it
    // is shown at its own size it is written there whole, which costs a software rasteriser
    // far less than drawing a textured quad; texture_ gets it (bottom row first, then) only
    // when it must be scaled.
    bool writesThrough_ = false;
    std::vector<uint8_t> staged_;
    TTextureFormat stagedTexture_;
    int stagedWidth_ = 0;
    int stagedHeight_ = 0;
    bool stagedInTexture_ = false;
};

class TLegacyCanvas : public MpVideoWidget::TPrivate {
public:
    struct Tile {
        TTileSpan x;
        TTileSpan y;
    };

    ~TLegacyCanvas() override;
    void clear(MpVideoWidget* widget) override;
    bool loadFrame(MpVideoWidget* widget, const TPlanarBuffer* buffer, int format, int width,
                   int height, int aspectNum, int aspectDen, int planeWidth,
                   int planeHeight) override;
    void draw() override;

    // The largest tile texture, probed once per process (64 to 16384).
    static int maxTileSize();
    std::vector<Tile> tiles() const;

private:
    void dropTextures();

    int coveredWidth_ = 0;
    int coveredHeight_ = 0;
    int coveredFormat_ = -1;
    std::vector<Tile> tiles_;
    std::vector<unsigned> textures_;
};

// Test and support switches, read once from MP_VIDEO_CANVAS ("legacy" or "legacy:<max tile
// size>"; Mesa always offers rectangle textures, so the tiled canvas needs forcing;
// "shader" or "packed" to take planar YUV or not whatever the renderer; "quad" to draw
// every picture as a textured quad).
struct TCanvasChoice {
    bool forceLegacy = false;
    int maxTile = 0; // 0: as probed
    // Whether the modern canvas takes planar YUV and converts it in a shader. By default
    // only on a GPU: a software rasteriser runs the shader slower than the scaler converts.
    enum class Use { Auto, Always, Never };
    using Planar = Use;
    Planar planarYuv = Planar::Auto;
    // Whether a packed picture shown at its own size is written straight into the widget's
    // framebuffer rather than drawn as a textured quad ("quad" forces the quad). By default
    // only on a software rasteriser: on a GPU the quad costs nothing and the write a copy.
    Use writeThrough = Use::Auto;
};
TCanvasChoice canvasChoice();
void setCanvasChoice(const TCanvasChoice& choice);

// Writes "GL_ERROR: " and GLU's text for a pending GL error; true when there was one.
bool reportGlError();
