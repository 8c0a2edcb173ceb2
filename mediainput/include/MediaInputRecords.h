// Records that cross between the media engine and the player: an opened input, the
// description of one of its streams, one packet/frame/subtitle, and the per-input options
// the player's option layer lends to the engine.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

class MediaInputBase;
class MediaStream;

// Who drives an input. Only "not 0" is tested: playback seeks land one second early.
enum AVAppType : int32_t {
    AV_APP_TYPE_INFO = 0,     // file information and thumbnails
    AV_APP_TYPE_PLAYBACK = 1, // preview playback
    AV_APP_TYPE_UNSET = 2,    // a new input until the caller says
};

// Length of the fixed text fields of the records, terminating zero included.
enum { AVMI_TEXT_LEN = 64 };

// The description of one stream of an opened input.
struct avMediaInputStream {
    int index;    // position in its input
    int streamId; // format-specific id
    int hasDecoder;
    char decoderName[AVMI_TEXT_LEN];
    char language[AVMI_TEXT_LEN];
    int bitRate;
    int probeFrameCount; // 0 also means the description is incomplete
    int companionStream; // position of the stereo companion in the streams array, -1 none
    AVRational timeBase;
    int64_t startTime; // in timeBase
    int64_t firstDts;
    int mediaType; // AVMediaType
    int textSubtitle;
    AVRational codecTimeBase;
    int codecFlags;
    int extradataSize;
    uint8_t* extradata; // owned, followed by zeroed padding
    int disposition;
    int debugFlags;
    int bitsPerRawSample;
    AVRational avgFrameRate;
    int hasBFrames;
    AVRational realFrameRate;
    int ticksPerFrame;
    int width;
    int height;
    int pixFmt;
    AVRational sampleAspectRatio;
    int chromaSampleLocation;
    int interlaced; // 0 from the engine; the player's thumbnail grab stores the frame's flag
    int sampleRate;
    int frameSize; // samples per audio frame
    int channels;
    int sampleFmt;
    uint64_t channelLayout; // channel mask
    char channelLayoutText[AVMI_TEXT_LEN];
    uint8_t* subtitleHeader; // owned, followed by zeroed padding
    int subtitleHeaderSize;
    AVDictionary* metadata; // borrowed from the demuxer
    int profile;
    int level;
    MediaStream* stream; // not owned
};

// One opened input. The streams array and its records belong to this record; programs,
// chapters, metadata and cover art are borrowed from the demuxer while the input is open.
struct avMediainputfile {
    int streamCount;
    avMediaInputStream** streams;
    int programCount;
    AVProgram** programs;
    int chapterCount;
    AVChapter** chapters;
    double duration; // seconds
    int stereoPair;  // 1 when an H.264 stream and its stereo companion are both there
    int formatFlags; // demuxer flags masked with 0x10000000
    AVDictionary* metadata;
    char formatName[AVMI_TEXT_LEN];
    uint8_t* coverArt;
    int coverArtSize;
    MediaInputBase* input; // owned
};

// What an avMediaInputPacket carries.
enum avMediaInputPacketKind {
    AVMI_PACKET_COMPRESSED = 0,
    AVMI_PACKET_FRAME = 1,
    AVMI_PACKET_SUBTITLE = 2,
};

// Filled by the engine for one packet, decoded frame or subtitle; the caller zeroes it
// before each read and hands the contents back to the engine for release.
struct avMediaInputPacket {
    int streamIndex;
    int geometryChanged; // a decoded video frame's size or format changed
    int duration;        // packet duration, copy mode only
    int kind;            // avMediaInputPacketKind
    union {
        AVPacket* packet;
        AVFrame* frame;
        AVSubtitle subtitle;
    } payload;
};

// One per-stream option as the option layer collects it: the stream specifier and a value.
struct FnSpecifierOpt {
    char* specifier;
    union {
        char* str;
        int i;
        int64_t i64;
        double dbl;
    } u;
};

struct FnSpecifierOptList {
    FnSpecifierOpt* opts;
    int count;
};

// The per-input options the player lends for one parse. Every pointer is borrowed; the
// lists marked "unused" are collected by the option layer but not read by the engine.
struct FnInputParams {
    int64_t startTime;                          // "ss", microseconds
    const char* formatName;                     // "f"
    FnSpecifierOptList codecNames;              // "c", "codec"
    FnSpecifierOptList audioChannels;           // "ac"
    FnSpecifierOptList audioSampleRates;        // "ar"
    FnSpecifierOptList frameRates;              // "r"
    FnSpecifierOptList frameSizes;              // "s"
    FnSpecifierOptList frameFormats;            // "pix_fmt"
    int64_t inputTsOffset;                      // "itsoffset", microseconds
    int rateEmu;                                // "re", unused
    FnSpecifierOptList tsScales;                // "itsscale", double values
    FnSpecifierOptList dumpAttachment;          // unused
    FnSpecifierOptList metadata;                // unused
    FnSpecifierOptList maxFrames;               // unused
    FnSpecifierOptList bitstreamFilters;        // unused
    FnSpecifierOptList codecTags;               // "tag"
    FnSpecifierOptList sampleFormats;           // unused
    FnSpecifierOptList qscale;                  // unused
    FnSpecifierOptList forcedKeyFrames;         // unused
    FnSpecifierOptList forceFps;                // unused
    FnSpecifierOptList frameAspectRatios;       // unused
    FnSpecifierOptList rcOverrides;             // unused
    FnSpecifierOptList intraMatrices;           // unused
    FnSpecifierOptList reserved;                // left empty by the option layer
    FnSpecifierOptList topFieldFirst;           // "top", int values
    FnSpecifierOptList metadataMap;             // unused
    FnSpecifierOptList presets;                 // unused
    FnSpecifierOptList copyInitialNonkeyframes; // unused
    FnSpecifierOptList copyPriorStart;          // unused
    FnSpecifierOptList filters;                 // unused
    FnSpecifierOptList fixSubDuration;          // "fix_sub_duration", int values
    FnSpecifierOptList passes;                  // unused
    FnSpecifierOptList passLogfiles;            // unused
    AVDictionary* formatOpts;
    AVDictionary* codecOpts;
};
