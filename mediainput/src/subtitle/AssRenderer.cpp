#include "AssRenderer.h"

#include "AssFontConf.h"
#include "FfHandles.h"
#include "MiLog.h"
#include "MiLogTags.h"

#include <climits>
#include <cstring>

extern "C" {
#include <ass/ass.h>
#include <libavutil/mem.h>
}

namespace {

const char* kTag = mitag::kFfStream;

void freeRects(AVSubtitle* subtitle) {
    for (unsigned i = 0; i < subtitle->num_rects; ++i)
        ff::freeSubtitleRect(subtitle->rects[i]);
    av_freep(&subtitle->rects);
    subtitle->num_rects = 0;
}

} // namespace

std::unique_ptr<AssRenderer> AssRenderer::create(int width, int height, const uint8_t* header,
                                                 int headerSize, bool streamForced) {
    // Without a usable cache libass still finds fonts, only more slowly.
    writeFontsConf(true);
    std::unique_ptr<AssRenderer> self(new AssRenderer);
    self->streamForced_ = streamForced;
    self->lib_ = newAssLibrary();
    if (!self->lib_) {
        miLog(kTag, MI_LOG_ERROR, "Can not init ass lib");
        return nullptr;
    }
    ass_set_style_overrides(self->lib_, nullptr);
    self->renderer_ = ass_renderer_init(self->lib_);
    if (!self->renderer_) {
        miLog(kTag, MI_LOG_ERROR, "Can not init a render");
        return nullptr;
    }
    ass_set_use_margins(self->renderer_, 0);
    ass_set_hinting(self->renderer_, ASS_HINTING_NONE);
    ass_set_font_scale(self->renderer_, 1.0);
    ass_set_line_spacing(self->renderer_, 0.0);
    self->track_ = ass_new_track(self->lib_);
    if (!self->track_) {
        miLog(kTag, MI_LOG_ERROR, "Can not create a new track");
        return nullptr;
    }
    if (header && headerSize > 0)
        ass_process_codec_private(
            self->track_, reinterpret_cast<char*>(const_cast<uint8_t*>(header)), headerSize);
    ass_set_frame_size(self->renderer_, width, height);
    ass_set_fonts(self->renderer_, nullptr, "Arial", ASS_FONTPROVIDER_FONTCONFIG,
                  fontsConfPath().c_str(), 1);
    return self;
}

AssRenderer::~AssRenderer() {
    if (track_)
        ass_free_track(track_);
    if (renderer_)
        ass_renderer_done(renderer_);
    if (lib_)
        ass_library_done(lib_);
}

void AssRenderer::feed(const AVSubtitle& subtitle, bool forcedOnly, bool streamForced) {
    if (!track_)
        return;
    // FFmpeg's decoders give events without their times (the Matroska chunk form); the
    // subtitle carries them.
    int64_t start = subtitle.pts == AV_NOPTS_VALUE ? 0 : subtitle.pts / 1000;
    start += subtitle.start_display_time;
    const int64_t duration =
        int64_t(subtitle.end_display_time) - int64_t(subtitle.start_display_time);
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        const AVSubtitleRect* rect = subtitle.rects[i];
        if (!rect || !rect->ass)
            break;
        if (forcedOnly && !streamForced && !(rect->flags & AV_SUBTITLE_FLAG_FORCED))
            continue;
        const size_t size = std::strlen(rect->ass);
        if (size > INT_MAX)
            continue;
        ass_process_chunk(track_, rect->ass, static_cast<int>(size), start, duration);
    }
}

AVSubtitleRect* AssRenderer::rectFromImage(const ASS_Image& image, bool forced) {
    AVSubtitleRect* rect = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
    if (!rect)
        return nullptr;
    rect->x = image.dst_x;
    rect->y = image.dst_y;
    rect->w = image.w;
    rect->h = image.h;
    rect->nb_colors = 256;
    rect->type = SUBTITLE_BITMAP;
    rect->flags = forced ? AV_SUBTITLE_FLAG_FORCED : 0;
    rect->data[0] = static_cast<uint8_t*>(av_malloc(size_t(image.w) * size_t(image.h)));
    rect->data[1] = static_cast<uint8_t*>(av_malloc(256 * 4));
    if (!rect->data[0] || !rect->data[1]) {
        ff::freeSubtitleRect(rect);
        return nullptr;
    }
    rect->linesize[0] = image.w;
    rect->linesize[1] = 256 * 4;
    // libass's colour is RGBA with A as transparency.
    const uint32_t opacity = 255 - (image.color & 0xff);
    for (int y = 0; y < image.h; ++y) {
        const uint8_t* src = image.bitmap + size_t(y) * size_t(image.stride);
        uint8_t* dst = rect->data[0] + size_t(y) * size_t(image.w);
        for (int x = 0; x < image.w; ++x)
            dst[x] = static_cast<uint8_t>(src[x] * opacity / 255);
    }
    const uint32_t rgb = image.color >> 8;
    uint32_t* palette = reinterpret_cast<uint32_t*>(rect->data[1]);
    for (uint32_t j = 0; j < 256; ++j)
        palette[j] = (j << 24) | rgb;
    return rect;
}

bool AssRenderer::render(AVSubtitle* subtitle, int64_t timeMs) {
    if (!renderer_ || !track_ || !subtitle)
        return false;
    int changed = 0;
    ASS_Image* images =
        ass_render_frame(renderer_, track_, static_cast<long long>(timeMs), &changed);
    if (changed)
        miLog(kTag, MI_LOG_INFO, "Change happened at time us:%d", static_cast<int>(timeMs));
    unsigned count = 0;
    for (ASS_Image* i = images; i; i = i->next)
        if (i->w > 0 && i->h > 0 && i->bitmap)
            ++count;
    if (count == 0)
        return false;
    AVSubtitleRect** rects =
        static_cast<AVSubtitleRect**>(av_calloc(count, sizeof(AVSubtitleRect*)));
    if (!rects)
        return false;
    unsigned made = 0;
    for (ASS_Image* i = images; i; i = i->next) {
        if (i->w <= 0 || i->h <= 0 || !i->bitmap)
            continue;
        rects[made] = rectFromImage(*i, streamForced_);
        if (!rects[made]) {
            AVSubtitle partial{};
            partial.rects = rects;
            partial.num_rects = made;
            freeRects(&partial);
            return false;
        }
        ++made;
    }
    freeRects(subtitle);
    subtitle->rects = rects;
    subtitle->num_rects = made;
    subtitle->format = 0; // bitmap
    return true;
}

void AssRenderer::flush() {
    if (track_)
        ass_flush_events(track_);
}
