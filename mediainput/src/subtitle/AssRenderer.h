// Text subtitles drawn by libass into palettised bitmap rectangles.
#pragma once

#include "TextSubtitleRenderer.h"

#include <cstdint>
#include <memory>

struct ass_library;
struct ass_renderer;
struct ass_track;
struct ass_image;

class AssRenderer : public TextSubtitleRenderer {
public:
    // Writes fonts.conf when missing and sets libass up for a picture of width x height;
    // null (with a log line) when libass cannot be set up. header is the decoder's
    // subtitle header (styles), may be null.
    static std::unique_ptr<AssRenderer> create(int width, int height, const uint8_t* header,
                                               int headerSize, bool streamForced);
    ~AssRenderer() override;
    AssRenderer(const AssRenderer&) = delete;
    AssRenderer& operator=(const AssRenderer&) = delete;

    void feed(const AVSubtitle& subtitle, bool forcedOnly, bool streamForced) override;
    bool render(AVSubtitle* subtitle, int64_t timeMs) override;
    void flush() override;

    // One libass image as a bitmap rectangle: 8-bit indices of coverage times opacity and
    // a 256-entry ARGB palette of the image's colour; null when out of memory.
    static AVSubtitleRect* rectFromImage(const ass_image& image, bool forced);

private:
    AssRenderer() = default;

    struct ass_library* lib_ = nullptr;
    struct ass_renderer* renderer_ = nullptr;
    struct ass_track* track_ = nullptr;
    bool streamForced_ = false;
};
