#pragma once

// Records a host fills or receives through MpPlayer.

#include "EditConf.h"

// The settings of one play request, read once while the preview starts.
struct AVPreviewContext {
    int outputWidth;
    int outputHeight;
    int outputDarNum;
    int outputDarDen;
    int originalViewWidth;
    int originalViewHeight;
    int renderViewWidth;
    int renderViewHeight;
    double rangeOrigin;
    int flags;
    double rangeStart;
    double rangeLength;
    CIEffectV effectV;
    CICropAndZoom cropAndZoom;
    AVWaterMark waterMark;
    AVVideo3D video3D;
    CIEffectA effectA;
    CIEffectS effectS;
    int videoIndex;
    int audioIndex;
    int subtitleIndex;
};

// Bits of AVPreviewContext::flags.
enum : int {
    kPreviewEffectV = 0x2,
    kPreviewRange = 0x4,
    kPreviewCropAndZoom = 0x8,
    kPreviewWaterMark = 0x10,
    kPreviewVideo3D = 0x20,
    kPreviewEffectA = 0x40,
    kPreviewPlayVideo = 0x10000,
    kPreviewPlayAudio = 0x20000,
    kPreviewPlaySubtitle = 0x40000,
};

// 0xffff as a stream index: the first stream of that kind.
constexpr int kPreviewFirstStream = 0xffff;

// A thumbnail picture: packed RGB24, top row first. The library allocates the record
// and its data; the host frees both with MpPlayer::freeThumbnail. A host that presets a
// wanted width and height allocates the record with calloc (data null).
struct AVFileThumbnail {
    int valid;
    int width;
    int height;
    int linesize;
    int size;
    unsigned char* data;
};
