#include "Sub2VInput.h"

#include "CLocale.h"
#include "EditChainStream.h"
#include "FfMediaStream.h"
#include "InputParamParser.h"
#include "MiLog.h"
#include "MiLogTags.h"
#include "MiUtil.h"
#include "StreamEditor.h"
#include "SubRect.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {
constexpr const char* kInputTag = mitag::kSub2VInput;
constexpr const char* kStreamTag = mitag::kSub2VStream;
} // namespace

Sub2VStream::Sub2VStream(MediaStream* inner) {
    inner_ = inner;
    ownGeometry_ = false;
}

Sub2VStream::~Sub2VStream() = default;

int Sub2VStream::mediaType() {
    // The caller takes the position for a video and leaves the subtitles to us.
    return AVMEDIA_TYPE_VIDEO;
}

void Sub2VStream::renderPending(bool pump) {
    if (!inner_)
        return;
    while (inner_->hasOutput(pump)) {
        pump = false;
        AVSubtitle sub;
        std::memset(&sub, 0, sizeof(sub));
        if (!inner_->getSubtitle(&sub))
            return;
        if (sub.pts != AV_NOPTS_VALUE) {
            for (Target& t : targets_)
                renderSubtitle(t, &sub);
        }
        avsubtitle_free(&sub);
    }
}

bool Sub2VStream::hasOutput(bool pump) {
    renderPending(pump);
    return false;
}

void Sub2VStream::flushOutput(bool decode) {
    if (!decode) {
        // Dropping queued subtitles (a seek) does not end the overlay.
        if (inner_)
            inner_->flushOutput(false);
        return;
    }
    // The decoder may still hold the last subtitle until it knows its end.
    if (inner_) {
        inner_->flushOutput(true);
        renderPending(false);
    }
    for (Target& t : targets_) {
        if (t.ended)
            continue;
        // The overlay repeats the last canvas after the end: a subtitle still on it would
        // stay for the rest of the video.
        clearExpired(t, INT64_MAX);
        t.ended = true;
        if (t.editor)
            t.editor->pushFrame(t.name, nullptr);
    }
}

void Sub2VStream::seekto(int64_t microseconds) {
    for (Target& t : targets_) {
        t.lastPushed = t.expiry = 0;
        // Canvases read ahead of the old position, or the end of the subtitles, still sit in
        // the overlay: it starts afresh so that the new position gets its own.
        if (t.editor)
            t.editor->restartForSeek(t.name);
        t.ended = false;
    }
    BaseStreamProxy::seekto(microseconds);
}

void Sub2VStream::setUsed(bool) {
    // The overlays read this position whatever the host keeps: it feeds the burnt-in video.
    BaseStreamProxy::setUsed(true);
}

void Sub2VStream::fillStreamInfo(avMediaInputStream* info) {
    if (!info)
        return;
    BaseStreamProxy::fillStreamInfo(info);
    // The host sees what mediaType() says: a picture the size of the canvas.
    info->mediaType = AVMEDIA_TYPE_VIDEO;
    info->pixFmt = AV_PIX_FMT_BGRA;
    if (canvasWidth_ > 0 && canvasHeight_ > 0) {
        info->width = canvasWidth_;
        info->height = canvasHeight_;
    } else if (info->width <= 0 || info->height <= 0) {
        info->width = fallbackWidth_;
        info->height = fallbackHeight_;
    }
}

int Sub2VStream::onEditorChanged(StreamEditor*, const std::string&, SRC_ST_PROP*) {
    return 1;
}

void Sub2VStream::getSrcProp(SRC_ST_PROP* prop) {
    if (inner_)
        inner_->getSrcProp(prop);
    else
        std::memset(prop, 0, sizeof(*prop));
    prop->video.width = canvasWidth_;
    prop->video.height = canvasHeight_;
    prop->video.pixFmt = AV_PIX_FMT_BGRA;
    const bool known = sarNum_ != 0 && sarDen_ != 0;
    prop->video.sarNum = known ? sarNum_ : 1;
    prop->video.sarDen = known ? sarDen_ : 1;
}

void Sub2VStream::addEditor(StreamEditor* editor, const std::string& name) {
    Target t;
    t.name = name;
    t.editor = editor;
    t.canvasWidth = canvasWidth_;
    t.canvasHeight = canvasHeight_;
    targets_.push_back(std::move(t));
}

void Sub2VStream::setCanvasSize(int width, int height, int aspectNum, int aspectDen,
                                StreamEditor* editor) {
    canvasWidth_ = width;
    canvasHeight_ = height;
    sarNum_ = aspectNum;
    sarDen_ = aspectDen;
    for (Target& t : targets_) {
        if (editor && t.editor != editor)
            continue;
        t.canvasWidth = width;
        t.canvasHeight = height;
        if (t.canvas) {
            t.canvas.reset();
            prepareCanvas(t);
        }
    }
}

void Sub2VStream::prepareCanvas(Target& t) {
    if (t.canvas && av_frame_make_writable(t.canvas.get()) < 0)
        t.canvas.reset();
    if (!t.canvas) {
        if (t.canvasWidth <= 0 || t.canvasHeight <= 0)
            return;
        ff::FramePtr frame(av_frame_alloc());
        AVFrame* f = frame.get();
        if (!f)
            return;
        f->width = t.canvasWidth;
        f->height = t.canvasHeight;
        f->format = AV_PIX_FMT_BGRA;
        if (av_frame_get_buffer(f, 32) < 0) {
            miLog(kStreamTag, MI_LOG_ERROR, "Can not allocate a %dx%d subtitle canvas",
                  t.canvasWidth, t.canvasHeight);
            return;
        }
        t.canvas = std::move(frame);
    }
    for (int y = 0; y < t.canvas->height; ++y)
        std::memset(t.canvas->data[0] + y * t.canvas->linesize[0], 0,
                    static_cast<size_t>(t.canvas->width) * 4);
}

void Sub2VStream::renderSubtitle(Target& t, const AVSubtitle* sub) {
    if (t.ended)
        return;
    int64_t start = t.expiry;
    int64_t end = INT64_MAX;
    if (sub) {
        start = sub->pts + int64_t(sub->start_display_time) * 1000;
        end = sub->pts + int64_t(sub->end_display_time) * 1000;
        // A subtitle decoded after the overlay moved past its end is not shown at all;
        // one that started earlier is shown from now on, since the editor takes no
        // picture older than the last.
        if (end <= t.lastPushed)
            return;
        start = std::max(start, t.lastPushed);
        // Subtitles are read ahead of the other streams' decoding, so the heartbeat may not
        // have reached the end of the previous one: a gap between the two stays empty.
        clearExpired(t, start);
    }
    prepareCanvas(t);
    if (!t.canvas)
        return;
    if (sub)
        for (unsigned i = 0; i < sub->num_rects; ++i)
            if (sub->rects[i])
                blendSubRect(t.canvas->data[0], t.canvas->linesize[0], t.canvas->width,
                             t.canvas->height, *sub->rects[i]);
    pushCanvas(t, start);
    t.expiry = end;
}

void Sub2VStream::pushCanvas(Target& t, int64_t time) {
    if (t.ended || !t.canvas)
        return;
    if (t.editor) {
        t.canvas->pts = time;
        t.editor->pushFrame(t.name, t.canvas.get());
    }
    t.lastPushed = time;
}

void Sub2VStream::clearExpired(Target& t, int64_t before) {
    if (t.expiry < before)
        renderSubtitle(t, nullptr);
}

void Sub2VStream::heartbeat(int64_t time) {
    if (time == AV_NOPTS_VALUE)
        return;
    const int64_t t1 = time - 1;
    for (Target& t : targets_) {
        if (t.ended)
            continue;
        const std::string wanted = t.editor ? t.editor->chooseInput() : std::string();
        // Once per stretch: an editor with output pending asks for nothing, packet after packet.
        if (wanted.empty() && !t.idle)
            miLog(kStreamTag, MI_LOG_ERROR, "Can not select a valid id");
        t.idle = wanted.empty();
        if (t.lastPushed >= t1)
            continue;
        clearExpired(t, time);
        if (wanted == t.name)
            pushCanvas(t, t1);
    }
}

bool Sub2VStream::ended() const {
    return std::all_of(targets_.begin(), targets_.end(), [](const Target& t) { return t.ended; });
}

Sub2VInput::Sub2VInput() {
    registerKey("sub", [this](const std::string& value) {
        std::vector<int> v;
        splitInts(value, &v);
        if (v.size() < 2) {
            miLog(kInputTag, MI_LOG_ERROR, "sub opt number is wrong");
            return;
        }
        table_[v[0]] = std::vector<int>(v.begin() + 1, v.end());
    });
}

Sub2VInput::~Sub2VInput() {
    releaseAll();
}

void Sub2VInput::releaseAll() {
    // The inner subtitle streams point at the overlay settings kept here.
    for (auto& entry : overlays_)
        entry.second->setEditConf(nullptr);
    releaseParts();
    overlayConfs_.clear();
}

std::string Sub2VInput::overlayGraph(int bottomPadding) {
    return formatC("[i0] [i1] overlay=(W-w)/2:max(H-h-%d\\,max((H-h)/2\\,0)) ",
                   std::max(bottomPadding, 0));
}

void Sub2VInput::onParsed() {
    selectInput(0);
    rebuildStreamTable();
    for (const auto& [sid, vids] : table_) {
        MediaStream* st = streamAt(sid);
        // A position already taken as a video cannot carry subtitles as well.
        if (!st || chains_.count(sid))
            continue;
        // Anything but subtitles would never give the canvas a picture, and the overlay
        // would wait for it for ever.
        if (st->mediaType() != AVMEDIA_TYPE_SUBTITLE) {
            miLog(kInputTag, MI_LOG_ERROR, "stream %d is not a subtitle stream, not burnt in", sid);
            continue;
        }
        // Pairs are checked first: subtitles with no picture to go on stay subtitles.
        std::vector<MediaStream*> videos;
        std::vector<int> positions;
        for (int vid : vids) {
            if (chains_.count(vid)) {
                miLog(kInputTag, MI_LOG_ERROR, "vid %d has been rendered with subpicture", vid);
                continue;
            }
            MediaStream* video = streamAt(vid);
            // A subtitle position would end up overlaid on itself; other kinds have no
            // picture to lay the subtitles on.
            if (!video || overlays_.count(vid) || vid == sid ||
                std::find(positions.begin(), positions.end(), vid) != positions.end())
                continue;
            if (video->mediaType() != AVMEDIA_TYPE_VIDEO) {
                miLog(kInputTag, MI_LOG_ERROR,
                      "stream %d is not a video stream, no subtitles on it", vid);
                continue;
            }
            videos.push_back(video);
            positions.push_back(vid);
        }
        if (videos.empty())
            continue;
        st->setUsed(true);
        st->setRenderSubtitle(true);
        std::unique_ptr<Sub2VStream> sub(new Sub2VStream(st));
        sub->setLabel(formatC("sub2v subtitles %d", sid));
        SRC_ST_PROP prop{};
        videos.front()->getSrcProp(&prop);
        sub->setFallbackSize(prop.video.width, prop.video.height);
        // Text from a file of its own (an external subtitle file mixed in) has no picture
        // in its file to take a size from: it is drawn for the video it goes on.
        auto* file = dynamic_cast<FfMediaStream*>(BaseStreamProxy::innermostStream(st));
        if (file && (file->width() <= 0 || file->height() <= 0))
            file->setSize(prop.video.width, prop.video.height);
        replaceStream(sid, sub.get());
        overlays_[sid] = std::move(sub);
        for (size_t k = 0; k < videos.size(); ++k) {
            std::unique_ptr<EditChainStream> chain(new EditChainStream(videos[k]));
            chain->setLabel(formatC("sub2v for vid %d, sid %d", positions[k], sid));
            replaceStream(positions[k], chain.get());
            chains_[positions[k]] = std::move(chain);
        }
    }
}

bool Sub2VInput::start() {
    if (!BaseInputProxy::start())
        return false;
    const int count = streamCount();
    for (int i = 0; i < count; ++i) {
        MediaStream* st = usedVideoAt(i);
        if (!st)
            continue;
        for (const auto& [sid, vids] : table_) {
            if (editors_.count(i))
                break;
            Sub2VStream* sub = subtitleStream(sid);
            if (!sub || std::find(vids.begin(), vids.end(), i) == vids.end())
                continue;
            EditChainStream* chain = editChain(i);
            if (!chain) {
                miLog(kInputTag, MI_LOG_ERROR, "can not find the specified vid: %d in ecs", i);
                continue;
            }
            StreamEditor* editor = OverlayEditor::create(
                editors_[i], chain,
                [sub](StreamEditor* e, const std::string& n) { sub->addEditor(e, n); });

            SRC_ST_PROP videoOut{}, videoSrc{}, subSrc{};
            st->getOutProp(&videoOut);
            MediaStream* videoInner = BaseStreamProxy::innermostStream(st);
            if (videoInner)
                videoInner->getSrcProp(&videoSrc);
            MediaStream* subInner = BaseStreamProxy::innermostStream(sub);
            if (subInner)
                subInner->getSrcProp(&subSrc);
            int width = subSrc.video.width;
            int height = subSrc.video.height;
            // Rectangles of a subtitle stream without a size of its own sit on the video.
            if (width <= 0 || height <= 0) {
                width = videoSrc.video.width;
                height = videoSrc.video.height;
            }
            sub->setCanvasSize(width, height, videoSrc.video.sarNum, videoSrc.video.sarDen, editor);

            const EditConf* videoConf = videoInner ? videoInner->editConf() : nullptr;
            int aspectNum = videoConf ? videoConf->aspectNum : -1;
            int aspectDen = videoConf ? videoConf->aspectDen : -1;
            if (aspectNum < 0 || aspectDen < 0) {
                aspectNum = videoOut.video.width;
                aspectDen = videoOut.video.height;
            }
            const int bottomPadding =
                videoInner ? truncToInt(videoInner->editorPadding().bottom) : 0;

            std::unique_ptr<EditConf> conf(new EditConf());
            conf->cropOn = true;
            conf->cropZoom = CICropAndZoom{0, 0, width, height, CROPZOOM_KEEP_ASPECT};
            conf->outWidth = videoOut.video.width;
            conf->outHeight = videoOut.video.height;
            conf->aspectNum = aspectNum;
            conf->aspectDen = aspectDen;
            conf->padAllowed = false;
            sub->setEditConf(conf.get());
            const EditConf* overlayConf = conf.get();
            overlayConfs_.push_back(std::move(conf));

            if (OverlayEditor::init(editor, overlayGraph(bottomPadding), chain, sub, overlayConf) <
                0) {
                miLog(kInputTag, MI_LOG_ERROR, "Failed to create the sub editor");
                return false;
            }
        }
    }
    return true;
}

void Sub2VInput::heartbeatFrom(int position) {
    MediaStream* other = streamAt(position);
    if (!other || overlays_.count(position))
        return;
    // On the timeline the pictures and subtitles come out on, which keeps growing across a
    // merge's parts: a later part decodes from 0 and adds its offset only to what it hands
    // out.
    int64_t t = other->currentTime();
    if (t != AV_NOPTS_VALUE)
        t += other->timeOffset();
    for (const auto& entry : overlays_)
        entry.second->heartbeat(t);
}

int Sub2VInput::pushPacket(AVPacket* packet) {
    if (packet)
        heartbeatFrom(packet->stream_index);
    return BaseInputProxy::pushPacket(packet);
}

int Sub2VInput::getPacket(AVPacket* packet) {
    const int ret = BaseInputProxy::getPacket(packet);
    const bool drained = ret < 0 && eof();
    // No packets drive the overlays while the decoders drain at the end of the reading:
    // they move on with what was decoded.
    if (drained && ret != AVERROR_EOF)
        for (int p = 0; p < streamCount(); ++p)
            heartbeatFrom(p);
    // Every overlay learns that no more subtitles come once their stream has delivered its
    // last one, or at the end of the whole input. A reader at the end of its file is no
    // such end: its queue may still hold cues (an external subtitle file mixed in is read
    // to its end at once).
    for (const auto& entry : overlays_) {
        Sub2VStream* sub = entry.second.get();
        if (!sub->ended() && (ret == AVERROR_EOF || (drained && sub->innerEnded())))
            sub->flushOutput(true);
    }
    // The inner input ends once its own streams are drained; the overlays may still hold
    // the last pictures, which the end would leave behind.
    if (ret == AVERROR_EOF && flushStreams() == 0)
        return AVERROR(EAGAIN);
    return ret;
}
