// Helpers of the text subtitle suites: a fonts.conf folder per test, subtitles read from an
// input with what their rectangles hold.
#pragma once

#include "test_ff_kit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mp::test {

inline bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// A fresh folder per test, and FONTCONFIG_PATH put back afterwards.
class FontConfFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir();
        if (!pattern.empty() && pattern.back() == '/')
            pattern.pop_back();
        pattern += "/fontconf.XXXXXX";
        ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
        const char* old = std::getenv("FONTCONFIG_PATH");
        hadPath = old != nullptr;
        if (old)
            oldPath = old;
        setenv("FONTCONFIG_PATH", dir.c_str(), 1);
    }
    void TearDown() override {
        if (hadPath)
            setenv("FONTCONFIG_PATH", oldPath.c_str(), 1);
        else
            unsetenv("FONTCONFIG_PATH");
    }
    std::string dir;
    std::string oldPath;
    bool hadPath = false;
};

// Every subtitle that the input hands out, with its rectangles' types; other outputs are
// taken and dropped.
struct SubtitleOut {
    int64_t pts = 0;
    std::vector<int> types;
    bool inside = true; // every bitmap within the picture
    bool inked = false; // some index above 0
};

inline std::vector<SubtitleOut> readSubtitles(MediaInputBase* input, int width, int height) {
    std::vector<SubtitleOut> subs;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (MediaStream* s = input->checkOutputStream(-1)) {
            if (s->mediaType() != AVMEDIA_TYPE_SUBTITLE) {
                Output ignored;
                takeOutput(s, &ignored);
                continue;
            }
            AVSubtitle sub{};
            if (!s->getSubtitle(&sub))
                continue;
            SubtitleOut out;
            out.pts = sub.pts;
            for (unsigned i = 0; i < sub.num_rects; ++i) {
                const AVSubtitleRect* r = sub.rects[i];
                out.types.push_back(r->type);
                if (r->type != SUBTITLE_BITMAP)
                    continue;
                out.inside = out.inside && r->x >= 0 && r->y >= 0 && r->x + r->w <= width &&
                             r->y + r->h <= height;
                for (int k = 0; k < r->w * r->h; ++k)
                    out.inked = out.inked || r->data[0][k] > 0;
            }
            avsubtitle_free(&sub);
            subs.push_back(out);
            continue;
        }
        const int r = input->pushPacket();
        if (r == AVERROR_EOF || (r < 0 && r != AVERROR(EAGAIN)))
            break;
        if (r == AVERROR(EAGAIN))
            static_cast<FfMediaInput*>(input)->waitForPackets(std::chrono::milliseconds(100));
    }
    return subs;
}

} // namespace mp::test
