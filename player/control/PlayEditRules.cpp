/*
 * Compares edit settings and decides which of their parts count as switched on. The same()
 * overloads for the single parts feed the one for AVEditConf, which wants every switch and every
 * part equal, even a part that is off. audioEditChanged and videoEditChanged are laxer: through
 * switchedPartChanged they ignore the contents of a part that is off on both sides. Nothing here
 * keeps state, so results depend on the arguments alone.
 */
#include "PlayEditRules.h"

#include <cstring>

namespace playedit {

namespace {
// Byte for byte, field by field: a NaN equals itself (== never would, and a setting that
// never equals its snapshot rebuilds the editors forever), and padding is not compared.
template <typename Field> bool sameBytes(const Field& a, const Field& b) {
    // The price of comparing bytes is that 0.0 and -0.0 in a floating-point field count as
    // different.
    return std::memcmp(&a, &b, sizeof(Field)) == 0;
}
} // namespace

bool same(const CICropAndZoom& a, const CICropAndZoom& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           a.mode == b.mode;
}

bool same(const CIEffectV& a, const CIEffectV& b) {
    return sameBytes(a.brightness, b.brightness) && sameBytes(a.contrast, b.contrast) &&
           sameBytes(a.hue, b.hue) && sameBytes(a.saturation, b.saturation) &&
           a.deinterlace == b.deinterlace;
}

bool same(const CIEffectA& a, const CIEffectA& b) {
    return a.volume == b.volume;
}

bool same(const CIEffectS& a, const CIEffectS& b) {
    return a.reserved == b.reserved && a.forcedOnly == b.forcedOnly;
}

bool same(const AVWaterMark& a, const AVWaterMark& b) {
    // The comparison ends at the terminator, so leftover bytes behind a shorter path make no
    // difference.
    return std::strncmp(a.path, b.path, sizeof(a.path)) == 0 && a.x == b.x && a.y == b.y &&
           a.width == b.width && a.height == b.height && a.transparency == b.transparency;
}

bool same(const AVVideo3D& a, const AVVideo3D& b) {
    return a.inputLayout == b.inputLayout && a.reserved1 == b.reserved1 &&
           a.reserved2 == b.reserved2 && a.outputLayout == b.outputLayout &&
           a.depthPercent == b.depthPercent && a.swapEyes == b.swapEyes;
}

bool same(const AVEditConf& a, const AVEditConf& b) {
    return a.outWidth == b.outWidth && a.outHeight == b.outHeight && a.aspectNum == b.aspectNum &&
           a.aspectDen == b.aspectDen && a.enableEffectV == b.enableEffectV &&
           a.enableCropZoom == b.enableCropZoom && a.enableWaterMark == b.enableWaterMark &&
           a.enable3D == b.enable3D && a.enableEffectA == b.enableEffectA &&
           same(a.effectV, b.effectV) && same(a.cropZoom, b.cropZoom) &&
           same(a.waterMark, b.waterMark) && same(a.video3D, b.video3D) &&
           same(a.effectA, b.effectA) && same(a.effectS, b.effectS);
}

bool cropZoomEnabled(const AVEditConf& conf, int streamWidth, int streamHeight) {
    const CICropAndZoom& c = conf.cropZoom;
    // An all-zero crop is not the whole picture: with a 1920x1080 stream its width 0 differs from
    // 1920, so crop and zoom turns on.
    const bool wholePicture =
        c.x == 0 && c.y == 0 && c.width == streamWidth && c.height == streamHeight;
    // An output width or height of 0 means no size of its own is asked for; each is tested
    // separately, so 0x1080 still matches a 1920x1080 stream.
    const bool sameSize = (conf.outWidth == 0 || conf.outWidth == streamWidth) &&
                          (conf.outHeight == 0 || conf.outHeight == streamHeight);
    // Widened before multiplying so that two large ints cannot overflow; one zero term, as in
    // 16:0, is enough to mean no aspect.
    const bool noAspect = static_cast<long long>(conf.aspectNum) * conf.aspectDen == 0;
    return !(wholePicture && c.mode == 0 && sameSize && noAspect);
}

bool effectVEnabled(const CIEffectV& e) {
    return e.brightness != 0 || e.contrast != 0 || e.hue != 0 || e.saturation != 0 ||
           e.deinterlace != 0;
}

bool effectAEnabled(const CIEffectA& e) {
    // 256 is the one volume that leaves the effect off; 0 turns it on like any other value.
    return e.volume != 256;
}

bool waterMarkEnabled(const AVWaterMark& w) {
    return w.path[0] != '\0';
}

bool video3DEnabled(const AVVideo3D& v) {
    // Only the layouts count: a depth or an eye swap alone does not turn 3D on.
    return v.inputLayout != 0 || v.outputLayout != 0;
}

namespace {
template <typename Record>
bool switchedPartChanged(int beforeOn, int nowOn, const Record& before, const Record& now) {
    // Switches are compared as on or off, so going from 1 to 2 is no change.
    if ((beforeOn != 0) != (nowOn != 0))
        return true;
    // Both sides agree here, so the contents matter only while on: a volume going from 256 to 300
    // with the switch off reports nothing.
    return nowOn != 0 && !same(before, now);
}
} // namespace

bool audioEditChanged(const AVEditConf& before, const AVEditConf& now) {
    return switchedPartChanged(before.enableEffectA, now.enableEffectA, before.effectA,
                               now.effectA);
}

bool videoEditChanged(const AVEditConf& before, const AVEditConf& now) {
    // Size and aspect have no switch and count even while crop and zoom is off.
    return before.outWidth != now.outWidth || before.outHeight != now.outHeight ||
           before.aspectNum != now.aspectNum || before.aspectDen != now.aspectDen ||
           switchedPartChanged(before.enableCropZoom, now.enableCropZoom, before.cropZoom,
                               now.cropZoom) ||
           switchedPartChanged(before.enableEffectV, now.enableEffectV, before.effectV,
                               now.effectV) ||
           switchedPartChanged(before.enableWaterMark, now.enableWaterMark, before.waterMark,
                               now.waterMark) ||
           switchedPartChanged(before.enable3D, now.enable3D, before.video3D, now.video3D);
}

} // namespace playedit
