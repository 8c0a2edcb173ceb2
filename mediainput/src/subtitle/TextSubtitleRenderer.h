// Draws the text subtitles of one stream as bitmaps at their display time (libass behind
// it). A stream without one hands its text subtitles out as text.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

class TextSubtitleRenderer {
public:
    virtual ~TextSubtitleRenderer() = default;
    // A decoded subtitle that lies in the stream's window. With forcedOnly, rectangles
    // that are not forced are skipped unless the stream itself is marked forced.
    virtual void feed(const AVSubtitle& subtitle, bool forcedOnly, bool streamForced) = 0;
    // Replaces the subtitle's rectangles with the picture shown at that time
    // (milliseconds); false leaves the subtitle as it was.
    virtual bool render(AVSubtitle* subtitle, int64_t timeMs) = 0;
    // Forgets every event, so that nothing from before a seek shows after it.
    virtual void flush() = 0;
};
