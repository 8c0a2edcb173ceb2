#pragma once

// The parameters a muxer needs to remux a demuxed stream, taken from its decoder context.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Fills outStream's codec parameters and time base for outFormat from the decoder context
// ctx of the demuxed stream in. copyTimebaseMode 0 and 2 force the frame-rate time base, a
// negative mode leaves it to the output format's rule, any other keeps the demuxer's. 0 when
// done, a negative FFmpeg error otherwise.
int copyDecoderParams(const AVCodecContext* ctx, const AVStream* in, AVFormatContext* outFormat,
                      AVStream* outStream, int copyTimebaseMode);
