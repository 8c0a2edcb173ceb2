/*
 * Turns a crop request and a zoom mode into a source rectangle and four destination pads. Both
 * pictures are first stretched to square-pixel display units, so that their aspects compare
 * directly. The mode then adds bars, moves the crop inwards, or does some of both. The results go
 * back to each picture's own pixels and are rounded to even numbers.
 */
#include "CropZoom.h"

#include <algorithm>
#include <cmath>

namespace {

int evenDown(int v) {
    return v & ~1;
}

int evenDown(double v) {
    // Truncate, then clear the low bit. The nudge keeps 239.99999 from a chain of
    // divisions at the 240 that the exact arithmetic gives.
    return evenDown(static_cast<int>(std::trunc(v + (v >= 0 ? 1e-6 : -1e-6))));
}

// A missing or nonsensical aspect counts as square pixels.
double usableAspect(double sar) {
    return (sar > 0 && std::isfinite(sar)) ? sar : 1.0;
}

struct Fit {
    double width;
    double height;
};

// Largest size of the given aspect that fits into the destination.
Fit fitInto(double aspect, double dstWidth, double dstHeight) {
    // A 4:3 picture in 1920x1080 would need 1440 lines at full width, so the height limits it to
    // 1440x1080, which leaves pads of 240 left and right.
    if (dstWidth / aspect > dstHeight)
        return {aspect * dstHeight, dstHeight};
    return {dstWidth, dstWidth / aspect};
}

} // namespace

void cropZoomGeometry(CICropAndZoom& request, const _vfd& src, const _vfd& dst, double pads[4]) {
    pads[0] = pads[1] = pads[2] = pads[3] = 0;
    if (request.mode == CROPZOOM_NONE)
        return;

    const double sa = usableAspect(src.sar);
    const double da = usableAspect(dst.sar);
    const int x0 = evenDown(request.x);
    const int y0 = evenDown(request.y);
    // What the crop leaves off at the right; even, because both terms are.
    const int right0 = evenDown(src.width - request.width) - x0;
    const int bottom0 = evenDown(src.height - request.height) - y0;

    // Display units: widen for aspects of 1 or more, heighten below 1.
    const bool wide = sa >= 1.0;
    const double srcW = wide ? src.width * sa : src.width;
    const double srcH = wide ? src.height : src.height / sa;
    double x = wide ? x0 * sa : x0;
    double right = wide ? right0 * sa : right0;
    double y = wide ? y0 : y0 / sa;
    double bottom = wide ? bottom0 : bottom0 / sa;
    const double dstW = da >= 1.0 ? dst.width * da : dst.width;
    const double dstH = da >= 1.0 ? dst.height : dst.height / da;

    double contentW = srcW - x - right;
    double contentH = srcH - y - bottom;
    double padL = 0, padT = 0, padR = 0, padB = 0;
    // The aspects and scales below divide by these sizes; an empty one skips the mode, leaving
    // zero pads and an evened origin.
    const bool usable = contentW > 0 && contentH > 0 && dstW > 0 && dstH > 0;

    auto fitPads = [&](double aspect) {
        const Fit fit = fitInto(aspect, dstW, dstH);
        padL = padR = (dstW - fit.width) / 2;
        padT = padB = (dstH - fit.height) / 2;
    };
    auto panScanExcess = [&](double* ex, double* ey) {
        // The larger scale covers the whole destination; the overhang is halved per side and
        // brought back to source units. Content of 1440x1080 for 1920x1080 scales by 4/3 to 1440
        // lines, so ey is 360 / 2 / (4/3) = 135.
        const double scale = std::max(dstW / contentW, dstH / contentH);
        *ex = (contentW * scale - dstW) / 2 / scale;
        *ey = (contentH * scale - dstH) / 2 / scale;
    };

    if (usable) {
        switch (request.mode) {
        case CROPZOOM_KEEP_ASPECT:
            fitPads(contentW / contentH);
            break;
        case CROPZOOM_16_9:
            fitPads(16.0 / 9.0);
            break;
        case CROPZOOM_4_3:
            fitPads(4.0 / 3.0);
            break;
        case CROPZOOM_PAN_SCAN: {
            double ex, ey;
            panScanExcess(&ex, &ey);
            x += ex;
            y += ey;
            break;
        }
        case CROPZOOM_HALF_PAN_SCAN: {
            double ex, ey;
            panScanExcess(&ex, &ey);
            // Half the excess is cropped and bars take up the rest, so the content must shrink
            // before its aspect is fitted.
            ex /= 2;
            ey /= 2;
            x += ex;
            y += ey;
            contentW -= 2 * ex;
            contentH -= 2 * ey;
            fitPads(contentW / contentH);
            break;
        }
        default:
            break;
        }
    }

    const int newX = evenDown(wide ? x / sa : x);
    const int newY = evenDown(wide ? y : y * sa);
    const bool dwide = da >= 1.0;
    pads[0] = evenDown(dwide ? padL / da : padL);
    pads[2] = evenDown(dwide ? padR / da : padR);
    pads[1] = evenDown(dwide ? padT : padT * da);
    pads[3] = evenDown(dwide ? padB : padB * da);

    // The rectangle shrinks on both sides by what the origin moved in.
    if (newX != x0)
        request.width -= 2 * (newX - x0);
    // Measured from the evened y0, so rounding an odd request.y does not change the height. An
    // origin moved from 0 to 134 takes 268 lines off.
    if (newY != y0)
        request.height -= 2 * (newY - y0);
    request.x = newX;
    request.y = newY;
}
