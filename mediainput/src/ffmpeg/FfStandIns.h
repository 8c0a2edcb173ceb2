// Public stand-ins for the demuxer's private per-stream fields, shared by the FFmpeg input
// and its streams.
#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// 1 when the codec parameters are complete (video: size and format; audio: rate, channels
// and format), else 0.
int ffProbeFrameCount(const AVCodecParameters* par);

// 1 / (frame rate x ticks per frame) from the real frame rate, else the average one;
// 0/1 when the stream has neither. ticksPerFrame below 1 counts as 1.
AVRational ffCodecTimeBase(const AVStream* st, int ticksPerFrame);

// The stream's frame rate (real, else average), 0/1 when it has none.
AVRational ffFrameRate(const AVStream* st);

// Subtitle codecs the engine handles: text ones are fed to the renderer, bitmap ones pass.
bool ffIsTextSubtitleCodec(int codecId);
bool ffIsBitmapSubtitleCodec(int codecId);

// av_channel_layout_describe as text; empty when it cannot describe the layout.
std::string ffLayoutText(const AVChannelLayout& layout);
