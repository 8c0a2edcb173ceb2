#pragma once

// A preview of a file with sound through the controller and the library's renders, with
// the video render kept at hand so that a widget stand-in can be listed on it. Shared by
// the playback test and the playback benchmark.

#include "control/MpPlayController.h"
#include "video/MpVideoRender.h"

#include "MpPlayerRecords.h"

#include <cstring>
#include <memory>

namespace mp::test {

// Video and sound from the first streams, edited frames at the render size.
inline AVPreviewContext soundAndPictureContext(int renderWidth, int renderHeight) {
    AVPreviewContext ctx;
    std::memset(&ctx, 0, sizeof(ctx));
    ctx.flags = kPreviewPlayVideo | kPreviewPlayAudio;
    ctx.videoIndex = ctx.audioIndex = ctx.subtitleIndex = kPreviewFirstStream;
    ctx.renderViewWidth = renderWidth;
    ctx.renderViewHeight = renderHeight;
    ctx.effectA.volume = 256;
    return ctx;
}

// The library's renders; *video is the video render once the controller made it.
inline MpPlayController::Options keepingVideoRender(MpVideoRender** video) {
    MpPlayController::Options options;
    options.video = [video](IRenderHost& host, QObject* parent) {
        auto r = std::make_unique<MpVideoRender>(host, parent);
        *video = r.get();
        return std::unique_ptr<IVideoOutput>(std::move(r));
    };
    return options;
}

} // namespace mp::test
