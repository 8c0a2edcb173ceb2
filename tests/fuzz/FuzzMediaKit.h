#pragma once

// Drives an opened input the way a host does, with bounds so that no input can keep a
// fuzz run busy for long: start, a few reads, a seek, a few more reads, close.

#include "Rezorez.h"
#include "avMediaInput.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace fuzzkit {

// The folder of generated clips: MP_FUZZ_MEDIA_DIR, else the build's own.
inline std::string mediaDir() {
    if (const char* dir = std::getenv("MP_FUZZ_MEDIA_DIR"))
        return dir;
    return MP_FUZZ_MEDIA_DIR_DEFAULT;
}

// The text with "@1" to "@5" replaced by the paths of the generated clips, so that
// fuzzed descriptions and input strings reach real streams.
inline std::string expandAliases(const std::string& text) {
    static const char* const clips[] = {"h264_aac.mp4", "two_audio_srt.mkv", "audio.wav",
                                        "rgba.png", "subs.srt"};
    static const std::string dir = mediaDir();
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '@' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '5') {
            out += dir + "/" + clips[text[i + 1] - '1'];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads up to maxPackets packets or until the end, an error or the deadline.
inline void readSome(avMediainputfile* file, int maxPackets, std::chrono::milliseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    for (int n = 0; n < maxPackets;) {
        avMediaInputPacket pkt{};
        const int ret = avMedia_GetInputPkt(file, &pkt);
        if (ret == AVERROR(EAGAIN)) {
            if (std::chrono::steady_clock::now() > deadline)
                return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if (ret < 0)
            return;
        avMedia_ReleaseInputPkt(file, &pkt);
        ++n;
    }
}

// Long runs keep the engine's log out of the fuzzer's own output.
inline void quietLogOnce() {
    static const bool done = [] {
        if (std::getenv("MP_FUZZ_QUIET"))
            SetLogfile("/dev/null");
        return true;
    }();
    (void)done;
}

inline void exercise(avMediainputfile* file, int appType, int64_t seekMicroseconds) {
    for (int i = 0; i < file->streamCount; ++i)
        if (file->streams[i])
            avMedia_SetDiscardFlag(file->streams[i], 1);
    if (avMedia_StartInputFileEx(file, static_cast<AVAppType>(appType)) >= 0) {
        readSome(file, 48, std::chrono::milliseconds(1500));
        if (avMedia_SeekInputFile(file, seekMicroseconds, -1) >= 0)
            readSome(file, 16, std::chrono::milliseconds(1000));
    }
    avMedia_CloseInputFile(file);
}

} // namespace fuzzkit
