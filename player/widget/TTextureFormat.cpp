#include "TTextureFormat.h"

#include "video/TPixelFormat.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

TTextureFormat make(int internalFormat, unsigned format, unsigned type, bool swap, int count) {
    TTextureFormat t;
    t.internalFormat = internalFormat;
    t.format = format;
    t.type = type;
    t.swapBytes = swap;
    t.components = count;
    return t;
}

} // namespace

TTextureFormat glTextureFormat(int pixelFormat, bool ycbcr422) {
    const TTextureFormat grey = make(GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, false, 1);
    const bool be = true;
    switch (pixelFormat) {
    case TPIX_FMT_YUV420P:
    case TPIX_FMT_YUV422P:
    case TPIX_FMT_YUV444P:
    case TPIX_FMT_YUV410P:
    case TPIX_FMT_YUV411P:
    case TPIX_FMT_GRAY8:
    case TPIX_FMT_PAL8:
    case TPIX_FMT_NV12:
    case TPIX_FMT_NV21:
    case TPIX_FMT_YUV440P:
    case TPIX_FMT_YUVA420P:
    case TPIX_FMT_YUVJ420P:
    case TPIX_FMT_YUVJ422P:
    case TPIX_FMT_YUVJ444P:
    case TPIX_FMT_YUVJ440P:
        return grey;
    case TPIX_FMT_YUYV422:
        return make(3, GL_YCBCR_422_APPLE, GL_UNSIGNED_SHORT_8_8_REV_APPLE, false,
                    ycbcr422 ? 3 : 0);
    case TPIX_FMT_UYVY422:
        return make(3, GL_YCBCR_422_APPLE, GL_UNSIGNED_SHORT_8_8_APPLE, false, ycbcr422 ? 3 : 0);
    case TPIX_FMT_RGB24:
        return make(GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, false, 3);
    case TPIX_FMT_BGR24:
        return make(3, GL_BGR, GL_UNSIGNED_BYTE, false, 3);
    case TPIX_FMT_BGR8:
        return make(GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_2_3_3_REV, false, 3);
    case TPIX_FMT_RGB8:
        return make(GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, false, 3);
    case TPIX_FMT_ARGB:
        return make(4, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, false, 4);
    case TPIX_FMT_RGBA:
        return make(4, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, false, 4);
    case TPIX_FMT_ABGR:
        return make(4, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, false, 4);
    case TPIX_FMT_BGRA:
        return make(4, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, 4);
    case TPIX_FMT_GRAY16BE:
    case TPIX_FMT_YUV420P16BE:
    case TPIX_FMT_YUV422P16BE:
    case TPIX_FMT_YUV444P16BE:
        return make(GL_LUMINANCE16, GL_LUMINANCE, GL_UNSIGNED_SHORT, be, 1);
    case TPIX_FMT_GRAY16LE:
    case TPIX_FMT_YUV420P16LE:
    case TPIX_FMT_YUV422P16LE:
    case TPIX_FMT_YUV444P16LE:
        return make(GL_LUMINANCE16, GL_LUMINANCE, GL_UNSIGNED_SHORT, !be, 1);
    case TPIX_FMT_RGB48BE:
    case TPIX_FMT_RGB48LE:
        return make(GL_RGB16, GL_RGB, GL_UNSIGNED_SHORT, pixelFormat == TPIX_FMT_RGB48BE, 3);
    case TPIX_FMT_RGB565BE:
    case TPIX_FMT_RGB565LE:
        return make(3, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixelFormat == TPIX_FMT_RGB565BE, 3);
    case TPIX_FMT_RGB555BE:
    case TPIX_FMT_RGB555LE:
        return make(3, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, pixelFormat == TPIX_FMT_RGB555BE, 3);
    case TPIX_FMT_BGR565BE:
    case TPIX_FMT_BGR565LE:
        return make(3, GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV, pixelFormat == TPIX_FMT_BGR565BE, 3);
    case TPIX_FMT_BGR555BE:
    case TPIX_FMT_BGR555LE:
        return make(3, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV, pixelFormat == TPIX_FMT_BGR555BE, 3);
    case TPIX_FMT_RGB444BE:
    case TPIX_FMT_RGB444LE:
        return make(GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV,
                    pixelFormat == TPIX_FMT_RGB444BE, 3);
    case TPIX_FMT_BGR444BE:
    case TPIX_FMT_BGR444LE:
        return make(GL_RGB4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4_REV,
                    pixelFormat == TPIX_FMT_BGR444BE, 3);
    case TPIX_FMT_Y400A:
        return make(GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, false, 2);
    default:
        return TTextureFormat();
    }
}
