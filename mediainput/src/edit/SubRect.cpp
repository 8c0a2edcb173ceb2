#include "SubRect.h"

#include "MiLog.h"
#include "MiLogTags.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>

void blendSubRect(uint8_t* picture, int lineSize, int width, int height,
                  const AVSubtitleRect& rect) {
    if (rect.type != SUBTITLE_BITMAP) {
        miLog(mitag::kUtil, MI_LOG_INFO, "sub2video: non-bitmap subtitle\n");
        return;
    }
    if (!picture || width <= 0 || height <= 0 || lineSize < static_cast<int64_t>(width) * 4)
        return;
    const uint8_t* indices = rect.data[0];
    const uint32_t* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
    if (!indices || !palette || rect.w <= 0 || rect.h <= 0 || rect.nb_colors <= 0)
        return;
    // Rows of the index plane are as long as its line size, at least the width.
    const int stride = std::max(rect.linesize[0], rect.w);
    const int colours = std::min(rect.nb_colors, 256);

    // Wide enough that no origin plus size can overflow.
    int64_t x = rect.x, y = rect.y, w = rect.w, h = rect.h;
    if (x < 0 || x + w > width || y < 0 || y + h > height) {
        miLog(mitag::kUtil, MI_LOG_INFO, "sub2video: rectangle overflowing\n");
        if (w > width) {
            w = width - 20;
            x = 10;
        } else if (x + w > width) {
            x = (width - w) / 2;
        }
        if (h > height) {
            h = height / 20;
            y = height - h - 10;
        } else if (y + h > height) {
            y = height - h - 1;
        }
    }
    // What the moves above leave outside the picture is clipped away.
    const int64_t rowFrom = std::max<int64_t>(0, -y), rowTo = std::min<int64_t>(h, height - y);
    const int64_t colFrom = std::max<int64_t>(0, -x), colTo = std::min<int64_t>(w, width - x);
    for (int64_t i = rowFrom; i < rowTo; ++i) {
        const uint8_t* src = indices + static_cast<ptrdiff_t>(i) * stride;
        uint8_t* dst = picture + static_cast<ptrdiff_t>(y + i) * lineSize;
        for (int64_t j = colFrom; j < colTo; ++j) {
            if (src[j] >= colours)
                continue;
            const uint32_t c = palette[src[j]];
            uint8_t* p = dst + static_cast<ptrdiff_t>(x + j) * 4;
            const int a = static_cast<int>(c >> 24);
            const int t = p[3];
            if (t == 0) {
                p[0] = c & 0xff;
                p[1] = (c >> 8) & 0xff;
                p[2] = (c >> 16) & 0xff;
                p[3] = static_cast<uint8_t>(a);
                continue;
            }
            const int outA = 255 - ((255 - a) * (255 - t) / 255);
            if (outA == 0) {
                p[3] = 0;
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                const int pc = (c >> (8 * k)) & 0xff;
                p[k] = static_cast<uint8_t>((pc * a + p[k] * t * (255 - a) / 255) / outA);
            }
            p[3] = static_cast<uint8_t>(outA);
        }
    }
}
