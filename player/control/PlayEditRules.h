#pragma once

// Comparing edit settings and deciding their enable switches. The records have
// padding, so every comparison goes field by field; a watermark path is read only up
// to its 256 bytes.

#include "EditConf.h"

namespace playedit {

bool same(const CICropAndZoom& a, const CICropAndZoom& b);
bool same(const CIEffectV& a, const CIEffectV& b);
bool same(const CIEffectA& a, const CIEffectA& b);
bool same(const CIEffectS& a, const CIEffectS& b);
bool same(const AVWaterMark& a, const AVWaterMark& b);
bool same(const AVVideo3D& a, const AVVideo3D& b);
bool same(const AVEditConf& a, const AVEditConf& b);

// Crop and zoom stays off only while it would leave the picture as it is.
bool cropZoomEnabled(const AVEditConf& conf, int streamWidth, int streamHeight);
bool effectVEnabled(const CIEffectV& effect);
bool effectAEnabled(const CIEffectA& effect);
bool waterMarkEnabled(const AVWaterMark& waterMark);
bool video3DEnabled(const AVVideo3D& video3D);

// Whether the audio editor must be rebuilt, and whether the video picture changes, when
// the settings go from before to now.
bool audioEditChanged(const AVEditConf& before, const AVEditConf& now);
bool videoEditChanged(const AVEditConf& before, const AVEditConf& now);

} // namespace playedit
