// What the engine and the DirectShow plug-in library (libGraphsource.so) agree on: the
// factory, the object's operation table, the sample record and the format blocks. Plain C
// layout, no engine types, so that a plug-in builds from this header alone.
#pragma once

#include <cstdint>

extern "C" {

struct DShowPluginObject;

// The slots keep their numbering; the engine never calls the reserved ones.
struct DShowPluginOps {
    void* reserved0;
    int (*open)(DShowPluginObject* self, const char* path); // non-zero = opened
    int (*streamCount)(DShowPluginObject* self);
    // 0 = success; kind 1..5 video, 6 audio; the block lives as long as the object.
    int (*streamInfo)(DShowPluginObject* self, int position, int* kind, void** formatBlock);
    void* reserved4;
    // -1 = none; 0 = success.
    int (*defaultStreams)(DShowPluginObject* self, int* videoPosition, int* audioPosition);
    int (*videoSubtype)(DShowPluginObject* self, int* subtype, int* unused1, int* unused2);
    void* reserved7;
    int (*seekable)(DShowPluginObject* self);
    int64_t (*duration)(DShowPluginObject* self); // 100 ns units
    void (*stop)(DShowPluginObject* self);
    int (*run)(DShowPluginObject* self); // 0 = running
    void* reserved12;
    void* reserved13;
    int (*seek)(DShowPluginObject* self, int64_t position); // 100 ns units; 0 done, -1 failed
    void* reserved15;
    // A null sample means the end of the input.
    void (*getSample)(DShowPluginObject* self, struct DShowSample** sample);
    void (*releaseSample)(DShowPluginObject* self, struct DShowSample** sample);
    // Releases the object; called before the library is unloaded.
    void (*destroy)(DShowPluginObject* self);
};

struct DShowPluginObject {
    const DShowPluginOps* ops;
};

// The exported factory: stores the new object (or null) through its argument.
#define DSHOW_PLUGIN_FACTORY "createDShowInputPlugin"
typedef void (*DShowPluginFactory)(DShowPluginObject** object);

enum DShowStreamKind {
    DS_KIND_DV_INFO = 1,
    DS_KIND_MPEG1_VIDEO = 2,
    DS_KIND_MPEG2_VIDEO = 3,
    DS_KIND_VIDEO_INFO = 4,
    DS_KIND_VIDEO_INFO2 = 5,
    DS_KIND_WAVE = 6,
};

enum DShowSampleKind { DS_SAMPLE_VIDEO = 1, DS_SAMPLE_AUDIO = 2 };

enum DShowVideoSubtype {
    DS_SUBTYPE_YUV420P = 21,
    DS_SUBTYPE_YUYV422 = 22,
    DS_SUBTYPE_BGR24 = 23,
    DS_SUBTYPE_NV12 = 24,
};

struct DShowSample {
    int kind;          // DShowSampleKind
    int64_t startTime; // 100 ns units
    uint8_t* planes[3];
    int strides[4]; // audio: strides[0] is the byte size of planes[0]
};

// The Windows format structures, with fixed-width fields.
struct DsRect {
    int32_t left, top, right, bottom;
};

struct DsBitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

struct DsVideoInfoHeader {
    DsRect rcSource;
    DsRect rcTarget;
    uint32_t dwBitRate;
    uint32_t dwBitErrorRate;
    int64_t AvgTimePerFrame;
    DsBitmapInfoHeader bmiHeader;
};

struct DsVideoInfoHeader2 {
    DsRect rcSource;
    DsRect rcTarget;
    uint32_t dwBitRate;
    uint32_t dwBitErrorRate;
    int64_t AvgTimePerFrame;
    uint32_t dwInterlaceFlags;
    uint32_t dwCopyProtectFlags;
    uint32_t dwPictAspectRatioX;
    uint32_t dwPictAspectRatioY;
    uint32_t dwControlFlags;
    uint32_t dwReserved2;
    DsBitmapInfoHeader bmiHeader;
};

struct DsMpeg1VideoInfo {
    DsVideoInfoHeader hdr;
    uint32_t dwStartTimeCode;
    uint32_t cbSequenceHeader;
    uint8_t bSequenceHeader[1];
};

struct DsMpeg2VideoInfo {
    DsVideoInfoHeader2 hdr;
    uint32_t dwStartTimeCode;
    uint32_t cbSequenceHeader;
    uint32_t dwProfile;
    uint32_t dwLevel;
    uint32_t dwFlags;
    uint32_t dwSequenceHeader[1];
};

struct DsDvInfo {
    uint32_t dwDVAAuxSrc;
    uint32_t dwDVAAuxCtl;
    uint32_t dwDVAAuxSrc1;
    uint32_t dwDVAAuxCtl1;
    uint32_t dwDVVAuxSrc;
    uint32_t dwDVVAuxCtl;
    uint32_t dwDVReserved[2];
};

#pragma pack(push, 1)
struct DsWaveFormatEx {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)

enum { DS_WAVE_FORMAT_MPEGLAYER3 = 85 };

} // extern "C"
