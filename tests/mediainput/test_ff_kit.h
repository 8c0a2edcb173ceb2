// Helpers of the FFmpeg input suites: open a file with an editor per audio and video
// stream, take outputs the way the exported packet reader does, ask ffprobe.
#pragma once

#include "EditConf.h"
#include "FfMediaInput.h"
#include "FfMediaStream.h"
#include "FfStandIns.h"
#include "StreamEditor.h"
#include "TestMedia.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace mp::test {

struct Output {
    int stream = -1;
    int type = -1;
    int64_t pts = 0; // microseconds
    int width = 0;
    int height = 0;
    int samples = 0;
    int displayMs = 0; // subtitles: how long it shows
    bool geometryChanged = false;
};

// An opened FFmpeg input whose chosen streams are used, opened and edited.
struct OpenedInput {
    EditConf conf;
    std::unique_ptr<FfMediaInput> input;
    std::vector<std::unique_ptr<StreamEditor>> editors;

    // types: media types to use (empty: video and audio).
    bool open(const std::string& path, AVAppType app, std::vector<int> types = {},
              FnInputParams* params = nullptr) {
        if (types.empty())
            types = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO};
        input = std::make_unique<FfMediaInput>();
        input->setEditConf(&conf);
        input->setAppType(app);
        if (!input->open(path.c_str(), params))
            return false;
        for (int i = 0; i < input->streamCount(); ++i) {
            MediaStream* s = input->streamAt(i);
            bool use = false;
            for (int t : types)
                use = use || s->mediaType() == t;
            // A stream the probe learnt too little of has nothing for an editor to take.
            if ((s->mediaType() == AVMEDIA_TYPE_VIDEO || s->mediaType() == AVMEDIA_TYPE_AUDIO) &&
                !ffProbeFrameCount(static_cast<FfMediaStream*>(s)->avStream()->codecpar))
                use = false;
            s->setUsed(use);
            if (!use)
                continue;
            if (!s->open())
                return false;
            if (s->mediaType() == AVMEDIA_TYPE_VIDEO || s->mediaType() == AVMEDIA_TYPE_AUDIO) {
                auto editor = std::make_unique<StreamEditor>();
                s->setEditor(editor.get(), "i0");
                if (editor->init("", {"i0"}, {s}, {&conf}) < 0)
                    return false;
                editors.push_back(std::move(editor));
            }
        }
        return true;
    }

    ~OpenedInput() {
        if (input)
            input->stop();
        for (int i = 0; input && i < input->streamCount(); ++i)
            input->streamAt(i)->close();
    }
};

// Opens the file with its video, audio and subtitle streams used and starts reading.
inline bool openEveryKindAndStart(OpenedInput& in, const std::string& path, AVAppType app) {
    return in.open(path, app, {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE}) &&
           in.input->start();
}

// Takes one output of the stream; false when it had none after all.
inline bool takeOutput(MediaStream* s, Output* out) {
    out->stream = s->index();
    out->type = s->mediaType();
    if (s->isCopy()) {
        AVPacket* pkt = av_packet_alloc();
        const bool ok = s->getPacket(pkt);
        out->pts = pkt->pts;
        av_packet_free(&pkt);
        return ok;
    }
    if (out->type == AVMEDIA_TYPE_SUBTITLE) {
        AVSubtitle sub{};
        if (!s->getSubtitle(&sub))
            return false;
        out->pts = sub.pts;
        out->displayMs = static_cast<int>(sub.end_display_time - sub.start_display_time);
        avsubtitle_free(&sub);
        return true;
    }
    AVFrame* frame = nullptr;
    const bool ok =
        out->type == AVMEDIA_TYPE_VIDEO ? s->getVideoFrame(&frame) : s->getAudioFrame(&frame);
    if (!ok || !frame)
        return false;
    out->pts = frame->pts;
    out->width = frame->width;
    out->height = frame->height;
    out->samples = frame->nb_samples;
    out->geometryChanged = s->geometryChanged();
    av_frame_free(&frame);
    return true;
}

// The next output of the input as the exported reader finds it: 0, AVERROR_EOF, another
// error, or EAGAIN when nothing came before the deadline.
inline int nextOutput(MediaInputBase* input, Output* out,
                      std::chrono::milliseconds patience = std::chrono::milliseconds(20000)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (MediaStream* s = input->checkOutputStream(-1))
            if (takeOutput(s, out))
                return 0;
        const int r = input->pushPacket();
        if (r == AVERROR_EOF || (r < 0 && r != AVERROR(EAGAIN)))
            return r;
        if (r == AVERROR(EAGAIN)) {
            if (auto* ff = dynamic_cast<FfMediaInput*>(input))
                ff->waitForPackets(std::chrono::milliseconds(100));
            else
                std::this_thread::yield();
        }
    }
    return AVERROR(EAGAIN);
}

// Every output up to the end of the input.
inline std::vector<Output> readAll(MediaInputBase* input, int* result = nullptr,
                                   size_t limit = SIZE_MAX) {
    std::vector<Output> outs;
    Output o;
    int r = 0;
    while (outs.size() < limit && (r = nextOutput(input, &o)) == 0)
        outs.push_back(o);
    if (result)
        *result = r;
    return outs;
}

// Lines that ffprobe prints for the arguments (after "ffprobe -v error").
inline std::vector<std::string> ffprobe(const std::string& args) {
    std::vector<std::string> lines;
    const std::string cmd = "ffprobe -v error " + args;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return lines;
    char buf[4096];
    while (fgets(buf, sizeof(buf), p)) {
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    pclose(p);
    return lines;
}

inline int countOf(const std::vector<Output>& outs, int type) {
    int n = 0;
    for (const Output& o : outs)
        n += o.type == type;
    return n;
}

} // namespace mp::test
