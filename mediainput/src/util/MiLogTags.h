#pragma once

// Every tag the engine's log lines carry, in one place. The texts are what existing log
// readers and hosts filter on, so the odd spellings stay as they are; give a new part a
// name here rather than a literal at the call.
namespace mitag {

constexpr const char* kInput = "INPUT";          // the exported functions and generic steps
constexpr const char* kBase = "INPUT:BASE";      // input bases and the keyword table
constexpr const char* kBaseLower = "INPUT:base"; // proxy input, nested open failures
constexpr const char* kBaseProxy = "INPUT:BASEPROXY";
constexpr const char* kBaseProxyStream = "INPUT:BASEPROXYST";
constexpr const char* kEditChain = "INPUT:EDITCH";
constexpr const char* kEditor = "INPUT:EDITOR";
constexpr const char* kEditorGraph = "FFMPEG:ED"; // the editor's filter graph
constexpr const char* kEditorExports = "MPME";    // the exported editor functions
constexpr const char* kFfInput = "INPUT:FFIN";
constexpr const char* kFfReader = "INPUT:ff";   // the FFmpeg input's reading thread
constexpr const char* kFfStream = "INPUT:FFST"; // FFmpeg streams and their subtitles
constexpr const char* kDShow = "INPUT:dshow";
constexpr const char* kGen3D = "INPUT:GEN3D";
constexpr const char* kGen3DInput = "INPUT:GEN3DINPUT";
constexpr const char* kMerge = "INPUT:MERGE";
constexpr const char* kNormal = "INPUT:normal";
constexpr const char* kNormalUpper = "INPUT:NORMAL";
constexpr const char* kNormalShort = "INPUT:NOR";
constexpr const char* kPad = "INPUT:pad";
constexpr const char* kSplit3D = "INPUT:SPLIT3D";
constexpr const char* kSplit3DStream = "INPUT:SPLIT3DST";
constexpr const char* kSub2VInput = "INPUT:SUB2VINPUT";
constexpr const char* kSub2VStream = "INPUT:SUB2VST";
constexpr const char* kUtil = "INPUT:UTIL";
constexpr const char* kWaterMark = "INPUT:WM";
constexpr const char* kWaterMarkLong = "INPUT:WATERM";
constexpr const char* kWaterMarkInput = "WATERMINPUT";
constexpr const char* kWaterMarkStream = "WATERMSTREAM";

} // namespace mitag
