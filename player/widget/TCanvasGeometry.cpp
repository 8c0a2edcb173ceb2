#include "TCanvasGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

int roundHalfUp(double v) {
    return static_cast<int>(v + 0.5);
}

} // namespace

std::vector<TTileSpan> layoutTiles(int n, int maxSize) {
    std::vector<TTileSpan> spans;
    n = std::max(n, 0);
    // Below 4 texels an overlap of 2 would never move on.
    maxSize = std::max(maxSize, 4);
    int source = 0;
    int dest = 0;
    for (;;) {
        int size = 1;
        while (2 * size <= n && 2 * size <= maxSize)
            size *= 2;
        // One texture covers the rest rather than a chain of ever smaller ones.
        if (size < n && size < maxSize)
            size *= 2;
        const int lead = spans.empty() ? 0 : 1;
        const int trail = size < n ? 1 : 0;
        TTileSpan s;
        s.sourceStart = source;
        s.textureSize = size;
        s.used = std::min(n, size);
        s.destStart = dest;
        s.destEnd = dest + s.used - trail - lead;
        s.texStart = static_cast<double>(lead) / size;
        s.texEnd = static_cast<double>(s.used - trail) / size;
        spans.push_back(s);
        if (size >= n)
            break;
        source += size - 2;
        n -= size - 2;
        dest = s.destEnd;
    }
    return spans;
}

bool displaySize(int width, int height, int aspectNum, int aspectDen, int* displayWidth,
                 int* displayHeight) {
    if (width <= 0 || height <= 0)
        return false;
    int w = width;
    if (aspectDen != 0 && aspectNum != 0)
        w = static_cast<int>(
            std::floor(width * (static_cast<double>(aspectNum) / aspectDen) + 0.5));
    if (displayWidth)
        *displayWidth = w;
    if (displayHeight)
        *displayHeight = height;
    return w > 0;
}

TViewRect viewRect(int displayWidth, int displayHeight, int widgetWidth, int widgetHeight) {
    TViewRect r;
    if (displayWidth <= 0 || displayHeight <= 0 || widgetWidth <= 0 || widgetHeight <= 0)
        return r;
    const double display = static_cast<double>(displayWidth) / displayHeight;
    const double widget = static_cast<double>(widgetWidth) / widgetHeight;
    if (widget > display) {
        const double w = display * widgetHeight;
        r.width = roundHalfUp(w);
        r.height = widgetHeight;
        r.x = roundHalfUp((widgetWidth - w) / 2);
    } else {
        const double h = widgetWidth * (static_cast<double>(displayHeight) / displayWidth);
        r.width = widgetWidth;
        r.height = roundHalfUp(h);
        r.y = roundHalfUp((widgetHeight - h) / 2);
    }
    return r;
}
