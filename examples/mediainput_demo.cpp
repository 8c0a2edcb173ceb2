// Opens a file through the engine's exported functions, prints what the engine found and
// decodes every stream to the end as a player does (playback mode: trims and windows
// apply; information mode would hand out the whole file).
#include "DemoLog.h"
#include "avMediaInput.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
}

namespace {

const char* kindName(int mediaType) {
    switch (mediaType) {
    case AVMEDIA_TYPE_VIDEO:
        return "video";
    case AVMEDIA_TYPE_AUDIO:
        return "audio";
    case AVMEDIA_TYPE_SUBTITLE:
        return "subtitle";
    default:
        return "other";
    }
}

void printStream(int position, const avMediaInputStream* s) {
    const char* codec = s->decoderName[0] ? s->decoderName : "unknown";
    std::printf("stream %d: %s %s", position, kindName(s->mediaType), codec);
    if (s->mediaType == AVMEDIA_TYPE_VIDEO || s->mediaType == AVMEDIA_TYPE_SUBTITLE) {
        std::printf(" %dx%d", s->width, s->height);
    } else if (s->mediaType == AVMEDIA_TYPE_AUDIO) {
        const char* fmt = av_get_sample_fmt_name(static_cast<AVSampleFormat>(s->sampleFmt));
        std::printf(" %d Hz, %d channels, %s", s->sampleRate, s->channels, fmt ? fmt : "?");
    }
    std::printf("\n");
}

// An existing file is opened by name, whatever it contains: "=" would make the text a
// keyword and "," would end the item, so it goes after "fn:" with every comma escaped.
// Anything else is taken as an input description.
std::string describe(const char* arg) {
    struct stat info;
    if (::stat(arg, &info) != 0)
        return arg;
    std::string out = "normal=fn:";
    for (const char* c = arg; *c; ++c) {
        if (*c == ',')
            out += '\\';
        out += *c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    demoLogLevels(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE [--verbose]\n", argv[0]);
        return 2;
    }
    avMediainputfile* file = avMedia_ParseInputFile(describe(argv[1]).c_str(), nullptr);
    if (!file) {
        std::fprintf(stderr, "%s: not an input description the engine knows\n", argv[1]);
        return 1;
    }
    if (file->streamCount == 0) {
        std::fprintf(stderr, "%s: no streams (the file did not open)\n", argv[1]);
        avMedia_CloseInputFile(file);
        return 1;
    }
    for (int i = 0; i < file->streamCount; ++i) {
        avMediaInputStream* s = file->streams[i];
        printStream(i, s);
        const bool decoded =
            s->mediaType == AVMEDIA_TYPE_VIDEO || s->mediaType == AVMEDIA_TYPE_AUDIO;
        avMedia_SetDiscardFlag(s, decoded && avMedia_IsUsableInputStream(s) ? 1 : 0);
    }
    // The engine reports an unknown duration as a negative value.
    std::printf("duration: %.3f\n", file->duration > 0 ? file->duration : 0.0);

    std::printf("mode: playback\n");

    if (avMedia_StartInputFileEx(file, AV_APP_TYPE_PLAYBACK) < 0) {
        std::fprintf(stderr, "%s: the input did not start\n", argv[1]);
        avMedia_CloseInputFile(file);
        return 1;
    }
    long video = 0, audio = 0;
    int ret = 0;
    for (;;) {
        avMediaInputPacket pkt{};
        ret = avMedia_GetInputPkt(file, &pkt);
        if (ret == AVERROR(EAGAIN)) {
            // The reading thread has not caught up yet.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (ret < 0)
            break;
        if (pkt.kind == AVMI_PACKET_FRAME && pkt.streamIndex >= 0 &&
            pkt.streamIndex < file->streamCount) {
            const int type = file->streams[pkt.streamIndex]->mediaType;
            video += type == AVMEDIA_TYPE_VIDEO;
            audio += type == AVMEDIA_TYPE_AUDIO;
        }
        avMedia_ReleaseInputPkt(file, &pkt);
    }
    std::printf("frames: %ld video, %ld audio\n", video, audio);
    avMedia_CloseInputFile(file);
    if (ret != AVERROR_EOF) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {0};
        av_strerror(ret, text, sizeof(text));
        std::fprintf(stderr, "reading stopped early: %s\n", text);
        return 1;
    }
    return 0;
}
