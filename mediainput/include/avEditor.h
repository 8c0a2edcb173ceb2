// Stream editors for the host: filter-graph editors over inputs named "i0", "i1" ...,
// driven through an opaque handle, and two picture helpers.
//
// Results: 0 (or 1 where stated) for success, -1 for a missing editor or bad arguments,
// FFmpeg's error codes otherwise. Every frame handed out belongs to the caller, who
// releases it with av_frame_free; frames pushed in stay the caller's as well.
#pragma once

#include "EditConf.h"
#include "MpMediaInputExport.h"

#include <cstdint>

struct AVFrame;
struct AVSubtitleRect;
struct avMediaInputStream;

// Builds an editor over count inputs into *editor, which must hold null. graph may be
// null; props may be null, or hold null entries, for "ask the stream".
MPMI_API int avEditor_createEditor(void** editor, const char* graph, int count,
                                   const char* const* names, avMediaInputStream* const* streams,
                                   AVEditConf* const* confs, SRC_ST_PROP* const* props);
// One audio input; format, when given, is the output audio format.
MPMI_API int avEditor_createAudioEditor(void** editor, const char* graph, const char* name,
                                        avMediaInputStream* stream, AVEditConf* conf,
                                        SRC_ST_PROP* props, AUDIOPROP* format);
// Drops the pending outputs, destroys the editor and clears the handle.
MPMI_API int avEditor_closeEditor(void** editor);
// n when the editor wants input "i<n>" next (n is 0 or 1), else -1.
MPMI_API int avEditor_chooseInputID(void* editor);
// Pushes frame (null = end of stream) into input "i<n>": 1 pushed, 0 no such input or no
// graph, -1 null editor or failed split, AVERROR_EXIT when the graph refuses the frame.
MPMI_API int avEditor_pushFrames(void* editor, int n, AVFrame* frame);
// 1 when an output is pending after pulling, else 0.
MPMI_API int avEditor_hasOutput(void* editor);
// Hands over the pending main output, else the second-eye output, else null.
MPMI_API int avEditor_getOutput(void* editor, AVFrame** out);
MPMI_API int avEditor_discardAll(void* editor);
// Input "i<n>" takes props (null: its stream's) and the graphs are rebuilt.
MPMI_API int avEditor_changeStreamProp(void* editor, int n, SRC_ST_PROP* props);
MPMI_API int avEditor_getStreamProp(avMediaInputStream* stream, SRC_ST_PROP* out);
// Pad sizes of input "i<n>"; the crop half stays 0.
MPMI_API int avEditor_getStreamPadding(void* editor, int n, AVCropAndPad* out);

// Crop and pad sizes for showing src in dst (the request itself is left as it is).
MPMI_API int avUtil_parseCropAndZoom(const CICropAndZoom* zoom, const _vfd* src, const _vfd* dst,
                                     AVCropAndPad* out);
// Blends a palettised subtitle rectangle into a 32-bit picture (blue, green, red, alpha
// bytes), clipped to the picture.
MPMI_API int avUtil_renderSubRect(uint8_t* picture, int lineSize, int width, int height,
                                  const AVSubtitleRect* rect);
