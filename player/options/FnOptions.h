#pragma once

// The option layer: reads an input string as an ffmpeg-style command line, opens every
// input group through the engine and keeps what it opened in one process-wide parse
// state. The fnopt_ functions with plain names are exported; the rest stays inside the
// library.

#include "MediaInputRecords.h"
#include "MpPlayerExport.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

struct AVDictionary;
struct SwsContext;
struct SwrContext;

// Bits of FnOptionRow::flags.
enum : int {
    FNOPT_HAS_ARG = 0x1,
    FNOPT_BOOL = 0x2,
    FNOPT_EXPERT = 0x4,
    FNOPT_STRING = 0x8,
    FNOPT_VIDEO = 0x10,
    FNOPT_AUDIO = 0x20,
    FNOPT_INT = 0x80,
    FNOPT_FLOAT = 0x100,
    FNOPT_SUBTITLE = 0x200,
    FNOPT_INT64 = 0x400,
    FNOPT_EXIT = 0x800,
    FNOPT_DATA = 0x1000,
    FNOPT_PERFILE = 0x2000,
    FNOPT_OFFSET = 0x4000,
    FNOPT_SPEC = 0x8000,
    FNOPT_TIME = 0x10000,
    FNOPT_DOUBLE = 0x20000,
};

// What fnopt_StoreValue returns after an exit row ran: the parse ends without input.
constexpr int kFnParseExit = 1;

struct FnFileOptions;
using FnOptionHandler = int (*)(FnFileOptions* o, const char* name, const char* arg);

// One row of the option table. Exactly one of global, offset (with FNOPT_OFFSET or
// FNOPT_SPEC) and handler is the row's target.
struct FnOptionRow {
    const char* name;
    int flags;
    void* global;
    size_t offset;
    FnOptionHandler handler;
    const char* help;
    const char* argName;
};

struct FnStreamMap {
    int disabled;
    int file;
    int stream;
    int syncFile;
    int syncStream;
    char* linkLabel; // owned
};

struct FnChannelMap {
    int file;
    int stream;
    int channel;
    int outFile;
    int outStream;
};

class FnArgGroup;

// The options of one file group. Plain fields so that rows can name them by offset;
// the destructor frees what the record owns.
struct FnFileOptions {
    FnArgGroup* group;
    int64_t startTime;
    char* format;
    FnSpecifierOptList codecNames;
    FnSpecifierOptList audioChannels;
    FnSpecifierOptList audioSampleRates;
    FnSpecifierOptList frameRates;
    FnSpecifierOptList frameSizes;
    FnSpecifierOptList frameFormats;
    int64_t inputTsOffset;
    int rateEmu;
    FnSpecifierOptList tsScales;
    FnSpecifierOptList dumpAttachment;
    FnStreamMap* streamMaps;
    int streamMapCount;
    FnChannelMap* channelMaps;
    int channelMapCount;
    int metadataGlobalManual;
    int metadataStreamsManual;
    int metadataChaptersManual;
    const char** attachments; // the array is owned, the names are borrowed
    int attachmentCount;
    int chaptersInputFile;
    int64_t recordingTime;
    uint64_t limitFilesize;
    float muxPreload;
    float muxMaxDelay;
    int shortest;
    int videoDisable;
    int audioDisable;
    int subtitleDisable;
    int dataDisable;
    int* streamIds;
    int streamIdCount;
    FnSpecifierOptList metadata;
    FnSpecifierOptList maxFrames;
    FnSpecifierOptList bitstreamFilters;
    FnSpecifierOptList codecTags;
    FnSpecifierOptList sampleFormats;
    FnSpecifierOptList qscale;
    FnSpecifierOptList forcedKeyFrames;
    FnSpecifierOptList forceFps;
    FnSpecifierOptList frameAspectRatios;
    FnSpecifierOptList rcOverrides;
    FnSpecifierOptList intraMatrices;
    FnSpecifierOptList interMatrices;
    FnSpecifierOptList topFieldFirst;
    FnSpecifierOptList metadataMap;
    FnSpecifierOptList presets;
    FnSpecifierOptList copyInitialNonkeyframes;
    FnSpecifierOptList copyPriorStart;
    FnSpecifierOptList filters;
    FnSpecifierOptList reinitFilters;
    FnSpecifierOptList fixSubDuration;
    FnSpecifierOptList passes;
    FnSpecifierOptList passLogfiles;

    explicit FnFileOptions(FnArgGroup* owner = nullptr);
    ~FnFileOptions();
    FnFileOptions(const FnFileOptions&) = delete;
    FnFileOptions& operator=(const FnFileOptions&) = delete;
};

// One opened input of the parse state.
struct FnInputEntry {
    avMediainputfile* file; // not owned by the parse state
    int firstStream;
    int streamCount;
    int rateEmu;
};

// One stream of an opened input.
struct FnInputStreamEntry {
    int fileIndex;
    avMediaInputStream* stream; // borrowed from the input
    int discard;
    int reinitFilters;
};

// The option globals that global rows write; fnopt_ResetGlobals puts the defaults back.
struct FnGlobals {
    int overwrite = 0;
    int neverOverwrite = 0;
    int stdinInteraction = 1;
    int printStats = 1;
    int benchmark = 0;
    int benchmarkAll = 0;
    int dumpPackets = 0;
    int hexDump = 0;
    int copyTs = 0;
    int exitOnError = 0;
    int debugTs = 0;
    int intraOnly = 0;
    int psnr = 0;
    int qpHistogram = 0;
    int audioSyncMethod = 0;
    int copyTimebase = -1;
    int bitsPerRawSample = 0;
    int discardThreshold = 0;
    int intraDcPrecision = 8;
    int audioVolume = 256;
    float audioDriftThreshold = 0.1f;
    float dtsDeltaThreshold = 10;
    float dtsErrorThreshold = 108000;
    int videoSyncMethod = -1;
    int deinterlace = 0;
    std::string statsFileName;
    bool progressValid = false; // the progress target was checked; nothing is opened
    int64_t carriedRecordingTime = INT64_MAX;
};

extern FnGlobals g_fnGlobals;
// Not reset at release, as the tool never did.
extern int g_fnInputSync;

extern "C" {

// The whole parse of argc words (word 0 is the program name). 0 or a negative code.
MPP_API int fnopt_ParseArguments(int argc, char** argv);
// Resets the globals and frees the parse state; closeInputs != 0 also closes every input.
MPP_API int fnopt_ReleaseAll(int closeInputs);
MPP_API void fnopt_SetInputOnly(void);
MPP_API int fnopt_InputCount(void);
// Null for an index outside the input list.
MPP_API const FnInputEntry* fnopt_InputAt(int index);
// Hands the first input to the caller, who closes it; the release then leaves it alone.
// Null when the parse opened nothing.
MPP_API avMediainputfile* fnopt_TakeFirstInput(void);
MPP_API int fnopt_InputStreamCount(void);
MPP_API const FnInputStreamEntry* fnopt_InputStreamAt(int index);
// FFmpeg interrupt callback: non-zero once more than one signal was received.
MPP_API int fnopt_InterruptCheck(void* opaque);
// FFmpeg log callback: error-level lines also go to Rezorez under "FFMPEG-CTL".
MPP_API void fnopt_LogBridge(void* context, int level, const char* format, va_list args);
// 1 when the row took the argument, 0 when it takes none, negative on failure.
MPP_API int fnopt_ParseOne(const char* name, FnFileOptions* o, const char* arg);
// 0 when a library took the option, AVERROR_OPTION_NOT_FOUND when none knows it.
MPP_API int fnopt_RouteLibraryOption(const char* name, const char* arg);
// kind: FNOPT_INT, FNOPT_INT64, FNOPT_FLOAT or FNOPT_DOUBLE. 0 or -22 (logged).
MPP_API int fnopt_ParseNumber(const char* name, const char* text, int kind, double min, double max,
                              double* out);
// A duration (isDuration != 0) or a date, in microseconds. 0 or -22 (logged).
MPP_API int fnopt_ParseTime(const char* name, const char* text, int isDuration, int64_t* out);
// Grows *array of elemSize-byte elements to newCount, zero-filling; 0 or -12 (logged).
MPP_API int fnopt_GrowArray(void** array, int elemSize, int* count, int newCount);
}

// The process-wide parse lock: held around a release, the parse after it and the taking
// of the first input.
std::mutex& fnopt_ParseLock();
// A release made on its own, under the parse lock.
void fnopt_ReleaseLocked();
// Splits an input string into words: blanks (0x20 only) separate, a leading double quote
// runs to the next one.
std::vector<std::string> fnopt_SplitInputString(const std::string& text);
// Under the parse lock: release, parse words (word 0 the program name), take the first
// input. Null when the parse failed or opened nothing.
avMediainputfile* fnopt_ParseFirstInput(const std::vector<std::string>& words);

// What opens an input description: the engine, unless a test puts a stand-in here
// (null puts the engine back).
using FnInputOpener = avMediainputfile* (*)(const char* description, FnInputParams* params);
void fnopt_SetInputOpener(FnInputOpener opener);

// The option table (ends with an all-zero row) and its lookup.
extern const FnOptionRow g_fnOptionRows[];
const FnOptionRow* fnopt_FindRow(const char* name);
int fnopt_StoreValue(FnFileOptions* o, const FnOptionRow* row, const char* name, const char* arg);
void fnopt_ResetGlobals();

// The parse state's collectors, where options no row knows are gathered.
AVDictionary** fnopt_CollectedCodecOpts();
AVDictionary** fnopt_CollectedFormatOpts();

// The filter-graph list that filter_complex fills; nothing here reads it.
int fnopt_AddFilterGraph(const char* text);
int fnopt_FilterGraphCount();

// Where listings and the help printer write; standard output unless a test says.
FILE* fnopt_Output();
void fnopt_SetOutput(FILE* out);

// Help, version and listings (the exit rows).
int fnopt_ShowHelp(FnFileOptions*, const char* name, const char* arg);
int fnopt_ShowVersion(FnFileOptions*, const char* name, const char* arg);
int fnopt_ShowLicense(FnFileOptions*, const char* name, const char* arg);
int fnopt_ShowFormats(FnFileOptions*, const char* name, const char* arg);
int fnopt_ShowCodecs(FnFileOptions*, const char* name, const char* arg);
int fnopt_ShowDecoders(FnFileOptions*, const char* name, const char* arg);
int fnopt_ShowEncoders(FnFileOptions*, const char* name, const char* arg);
int fnopt_ShowBsfs(FnFileOptions*, const char* name, const char* arg);
int fnopt_ShowProtocols(FnFileOptions*, const char* name, const char* arg);
int fnopt_ShowFilters(FnFileOptions*, const char* name, const char* arg);
int fnopt_ShowPixFmts(FnFileOptions*, const char* name, const char* arg);
int fnopt_ShowLayouts(FnFileOptions*, const char* name, const char* arg);
int fnopt_ShowSampleFmts(FnFileOptions*, const char* name, const char* arg);

// Global handlers of the logging options.
int fnopt_OptLogLevel(FnFileOptions*, const char* name, const char* arg);
int fnopt_OptReport(FnFileOptions*, const char* name, const char* arg);
int fnopt_OptLogDir(FnFileOptions*, const char* name, const char* arg);
int fnopt_OptMaxAlloc(FnFileOptions*, const char* name, const char* arg);
int fnopt_OptCpuFlags(FnFileOptions*, const char* name, const char* arg);
int fnopt_OptTimeLimit(FnFileOptions*, const char* name, const char* arg);
