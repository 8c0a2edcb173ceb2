// The engine's input functions for hosts: open an input description, list its streams,
// keep or discard streams, start reading, take packets, decoded frames and subtitles one
// by one, seek and close. Plain C names; nothing is thrown.
//
// Results: 0 (or a count) for success; EAGAIN (-11) when nothing is ready yet, AVERROR_EOF
// at the end, other negative codes for failure; null for a failed parse.
#pragma once

#include "MediaInputRecords.h"
#include "MpMediaInputExport.h"

#include <cstdint>

extern "C" {

// Checks the fonts.conf file that text subtitles need; create == 1 also writes it.
// 1 present, 0 missing, -1 cannot be written, -2/-3 the subtitle renderer failed.
MPMI_API int avMedia_CheckFontConf(int create);

// Opens a description with the caller's per-input options (null: none). The options are
// only borrowed for the call and never changed. Null for an unknown keyword; a file that
// does not open gives a record without streams.
MPMI_API avMediainputfile* avMedia_ParseInputFile(const char* description, FnInputParams* options);
MPMI_API avMediainputfile* avMedia_ParseInputFileSimple(const char* description);
// Every open of a parse waits at most 10 s for its source's first answer, or the
// microseconds of the format option "rw_timeout" when one is given. FIFOs and sockets named
// as local files are refused: nothing could interrupt a read of them.
//
// Makes every blocking open, read and seek of the input, and of the inputs inside it, give
// up at once; from any thread, also while another thread is blocked in one of them. The
// owner still closes the record. Nothing for null or a record the engine did not make.
MPMI_API void avMedia_InterruptInputFile(avMediainputfile* file);
// Inputs parsed on the calling thread from now on also give up their blocking opens, reads
// and seeks whenever check(opaque) returns non-zero; null clears it. The check must stay
// callable until those inputs are closed.
MPMI_API void avMedia_SetInterruptCheck(int (*check)(void*), void* opaque);

// Opens the streams marked used and starts the input; the stream records are refreshed
// in every case. 0 or -1.
MPMI_API int avMedia_StartInputFile(avMediainputfile* file);
MPMI_API int avMedia_StartInputFileEx(avMediainputfile* file, AVAppType type);
// Frees the record, its stream records and the input behind it. Null does nothing.
MPMI_API void avMedia_CloseInputFile(avMediainputfile* file);
// Frees the record's copies and closes its stream; the record stays.
MPMI_API void avMedia_CloseInputStream(avMediaInputStream* stream);
// 0, or -1 when the seek failed or the file has no input.
MPMI_API int avMedia_SeekInputFile(avMediainputfile* file, int64_t microseconds, int streamIndex);

// Fills packet (zeroed by the caller) with the next packet, frame or subtitle.
MPMI_API int avMedia_GetInputPkt(avMediainputfile* file, avMediaInputPacket* packet);
// After avMedia_GetInputPkt gave AVERROR(EAGAIN): waits until the input may have more
// (its reading thread queued a packet, or ended), at most milliseconds; 0, or -1 without
// an input. Inputs that read no file of their own just wait the time.
MPMI_API int avMedia_WaitInputPkt(avMediainputfile* file, int milliseconds);
// Frees what avMedia_GetInputPkt put in the packet; AVERROR_INVALIDDATA for an unknown
// kind or a frame that did not come from the engine.
MPMI_API int avMedia_ReleaseInputPkt(avMediainputfile* file, avMediaInputPacket* packet);

// Non-zero keeps the stream, 0 discards it.
MPMI_API int avMedia_SetDiscardFlag(avMediaInputStream* stream, int keep);
// 1 match, 0 no match, negative for a bad specifier.
MPMI_API int avMedia_CheckStreamSpecifier(avMediainputfile* file, avMediaInputStream* stream,
                                          const char* specifier);
MPMI_API int avMedia_IsUsableInputStream(avMediaInputStream* stream);
// 1 when candidate is the better video stream.
MPMI_API int avMedia_BetterVideoStream(avMediaInputStream* current, avMediaInputStream* candidate);
MPMI_API int avMedia_CopyStreamParams(avMediaInputStream* stream, AVFormatContext* outFormat,
                                      AVStream* outStream, int copyTimebaseMode);
// From now on the stream delivers demuxed packets instead of decoded frames.
MPMI_API void avMedia_SetStream4Copy(avMediaInputStream* stream);
MPMI_API int avMedia_ParserSplitPkt(avMediaInputStream* stream, AVCodecContext* codec,
                                    const uint8_t* buffer, int size);

// Kept for hosts that still import them: they do nothing and return -1.
MPMI_API int avMedia_SetCodecWidth(...);
MPMI_API int avMedia_SetCodecHeight(...);
MPMI_API int avMedia_GetReinitFilterFlag(...);
MPMI_API int avMedia_DiscardUnusedPrograms(...);
MPMI_API int avMedia_GetAudioChannelLayout(...);
// Kept for hosts that still import them: they return null.
MPMI_API AVDictionary* avMedia_GetStreamMetaData(...);
MPMI_API AVDictionary* avMedia_GetFileMetaData(...);
MPMI_API void avMedia_PacketDestruct(...);
}
