// Edit settings that travel between the player and the engine, and the engine's own
// per-input edit configuration.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Colour and de-interlace. The four adjustments are meaningful in -100..100, 0 = unchanged.
struct CIEffectV {
    double brightness;
    double contrast;
    double hue;
    double saturation;
    int deinterlace; // non-zero = on
};

// Volume in 1/256 units (256 = unchanged).
struct CIEffectA {
    int volume;
};

// Subtitle effect; the engine reads neither value, the player reads forcedOnly.
struct CIEffectS {
    int32_t reserved;
    int32_t forcedOnly; // 1 = draw forced rectangles only
};

enum CropZoomMode {
    CROPZOOM_NONE = 0,
    CROPZOOM_KEEP_ASPECT = 1,
    CROPZOOM_16_9 = 2,
    CROPZOOM_4_3 = 3,
    CROPZOOM_PAN_SCAN = 4,
    CROPZOOM_HALF_PAN_SCAN = 5,
};

// Crop rectangle in source pixels (height 0 = no rectangle) and a CropZoomMode.
struct CICropAndZoom {
    int x;
    int y;
    int width;
    int height;
    int mode;
};

struct AVWaterMark {
    char path[256];
    int x;
    int y;
    int width;
    int height;
    int transparency;
};

// Input layouts of AVVideo3D.
enum Stereo3DInputLayout {
    STEREO_IN_2D = 0,
    STEREO_IN_SBS = 1,
    STEREO_IN_SBS_HALF = 2,
    STEREO_IN_TB = 3,
    STEREO_IN_TB_HALF = 4,
    STEREO_IN_SBS_ALT1 = 4096,
    STEREO_IN_SBS_ALT2 = 4097,
};

// Output layouts of AVVideo3D; 10..19 are the anaglyph colourings.
enum Stereo3DOutputLayout {
    STEREO_OUT_NONE = 0,
    STEREO_OUT_SBS_DOUBLE = 1,
    STEREO_OUT_SBS = 2,
    STEREO_OUT_TB_DOUBLE = 3,
    STEREO_OUT_TB = 4,
    STEREO_OUT_ANAGLYPH_FIRST = 10,
    STEREO_OUT_ANAGLYPH_RC_GREY = 10,
    STEREO_OUT_ANAGLYPH_RC_HALF = 11,
    STEREO_OUT_ANAGLYPH_RC_COLOR = 12,
    STEREO_OUT_ANAGLYPH_RC_DUBOIS = 13,
    STEREO_OUT_ANAGLYPH_GM_GREY = 14,
    STEREO_OUT_ANAGLYPH_GM_HALF = 15,
    STEREO_OUT_ANAGLYPH_GM_COLOR = 16,
    STEREO_OUT_ANAGLYPH_YB_GREY = 17,
    STEREO_OUT_ANAGLYPH_YB_HALF = 18,
    STEREO_OUT_ANAGLYPH_YB_COLOR = 19,
    STEREO_OUT_ANAGLYPH_LAST = 19,
    STEREO_OUT_LEFT = 30,
    STEREO_OUT_RIGHT = 31,
    STEREO_OUT_TWO_OUTPUTS = 40,
};

// 3D is in use when inputLayout or outputLayout is not 0.
struct AVVideo3D {
    int inputLayout;
    int reserved1;
    int reserved2;
    int outputLayout;
    int depthPercent;
    int swapEyes; // non-zero = left and right exchanged
};

// The player's edit settings of one editor input.
struct AVEditConf {
    int outWidth; // output size: used only with crop and zoom
    int outHeight;
    int aspectNum; // display aspect, 0 = take outWidth:outHeight
    int aspectDen;
    int enableEffectV;
    int enableCropZoom;
    int enableWaterMark;
    int enable3D;
    int enableEffectA;
    CIEffectV effectV;
    CICropAndZoom cropZoom;
    AVWaterMark waterMark;
    AVVideo3D video3D;
    CIEffectA effectA;
    CIEffectS effectS;
};

// A stream's source description. The fractions stand denominator first.
union SRC_ST_PROP {
    struct Video {
        int width;
        int height;
        int pixFmt;
        int timeBaseDen;
        int timeBaseNum;
        int frameRateDen; // frame rate 0 = none
        int frameRateNum;
        int sarDen;
        int sarNum;
        int swsFlags;
    } video;
    struct Audio {
        int timeBaseDen;
        int timeBaseNum;
        int sampleRate;
        const char* sampleFmtName; // FFmpeg's static name of the sample format
        uint64_t channelLayout;    // channel mask
    } audio;
};

// The audio output format an editor converts to.
struct AUDIOPROP {
    int sampleFmt;
    int channels;
    int channelLayout; // channel mask, 0 = the default layout of the channel count
    int sampleRate;
};

struct AVCropAndPad {
    int cropLeft;
    int cropTop;
    int cropRight;
    int cropBottom;
    int padLeft;
    int padTop;
    int padRight;
    int padBottom;
};

// A frame description for the crop-and-zoom geometry.
struct _vfd {
    int width;
    int height;
    double sar;
};

// The fields of EditConf, copied member by member.
struct EditConfFields {
    bool cropOn = false;
    CICropAndZoom cropZoom;
    int outWidth = -1;
    int outHeight = -1;
    int aspectDen = -1;
    int aspectNum = -1;
    bool padAllowed = false;
    bool effectOn = false;
    bool volumeOn = false;
    CIEffectV effect;
    int volume = 0;
    bool reserved = false; // the next three are never filled by the engine, only copied
    AVWaterMark waterMark;
    char waterMarkPath2[256];
    bool stereoOn = false;
    AVVideo3D video3D;
    std::vector<int> renderSubtitles;
    std::vector<int> forcedSubtitles;
    bool audioFormatOn = false;
    AUDIOPROP audioFormat;
};

// The engine's configuration of one editor input.
class EditConf : public EditConfFields {
public:
    EditConf() {
        cropZoom = CICropAndZoom{-1, -1, -1, -1, 0};
        std::memset(&effect, 0, sizeof(effect));
        std::memset(&waterMark, 0, sizeof(waterMark));
        std::memset(waterMarkPath2, 0, sizeof(waterMarkPath2));
        std::memset(&video3D, 0, sizeof(video3D));
        std::memset(&audioFormat, 0, sizeof(audioFormat));
    }
    EditConf(const EditConf& other) : EditConfFields(other) { keepWaterMarkPath(); }
    EditConf& operator=(const EditConf& other) {
        EditConfFields::operator=(other);
        keepWaterMarkPath();
        return *this;
    }
    ~EditConf() = default;

    void setAudioFormat(const AUDIOPROP& format) {
        audioFormatOn = true;
        audioFormat = format;
    }
    void setRenderSubtitles(const std::vector<int>& streams) { renderSubtitles = streams; }
    // The index when it is in the list, else -1.
    int isRendered(int index) const { return find(renderSubtitles, index); }
    void setForcedSubtitles(const std::vector<int>& streams) { forcedSubtitles = streams; }
    int isForced(int index) const { return find(forcedSubtitles, index); }

private:
    // A copy carries its watermark path in the second path as well.
    void keepWaterMarkPath() {
        const size_t n = strnlen(waterMark.path, sizeof(waterMark.path) - 1);
        if (n == 0 || std::strncmp(waterMark.path, waterMarkPath2, n + 1) == 0)
            return;
        std::memcpy(waterMarkPath2, waterMark.path, n);
        waterMarkPath2[n] = '\0';
    }
    static int find(const std::vector<int>& list, int index) {
        return std::find(list.begin(), list.end(), index) != list.end() ? index : -1;
    }
};
