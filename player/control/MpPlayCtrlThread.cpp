#include "MpPlayCtrlThread.h"

#include "MpPlayerRecords.h"
#include "avMediaInput.h"

#include <map>
#include <set>

MpPlayCtrlThread::MpPlayCtrlThread(avMediainputfile* input, MpPlayController::Options options)
    : QThread(nullptr), input_(input), options_(std::move(options)) {}

void MpPlayCtrlThread::run() {
    MpPlayController* controller = MpPlayController::createInstance(input_, options_);
    controller_ = controller;
    {
        std::lock_guard<std::mutex> lock(lock_);
        done_ = true;
    }
    published_.notify_all();
    if (!controller)
        return;
    MpPlayController::markControlThread(controller);
    exec();
    MpPlayController::markControlThread(nullptr);
    controller_ = nullptr;
    MpPlayController::deleteInstance(&controller);
}

MpPlayController* MpPlayCtrlThread::waitForController() {
    std::unique_lock<std::mutex> lock(lock_);
    published_.wait(lock, [this] { return done_; });
    return controller_.load();
}

namespace {

// The previews started and not yet closed: only these may be closed, each once, so two
// closers of one preview or a pointer already closed never reach a deleted controller.
std::mutex& liveLock() {
    static std::mutex m;
    return m;
}
std::set<IPlayController*>& livePreviews() {
    static std::set<IPlayController*> live;
    return live;
}

// Which preview's thread is closing which other preview, and so waits for its threads.
std::map<const MpPlayController*, const MpPlayController*>& closing() {
    static std::map<const MpPlayController*, const MpPlayController*> waits;
    return waits;
}

// Whether from (through the closes under way) waits for the threads of to.
bool waitsFor(const MpPlayController* from, const MpPlayController* to) {
    for (size_t hops = 0; from && hops <= closing().size(); ++hops) {
        if (from == to)
            return true;
        const auto next = closing().find(from);
        from = next == closing().end() ? nullptr : next->second;
    }
    return false;
}

// The played index of one kind: the wanted one, or the first of its kind for 0xffff;
// every other stream of the kind is discarded.
int chooseStream(avMediainputfile* input, int mediaType, int wanted) {
    int played = -1;
    for (int i = 0; i < input->streamCount; ++i) {
        avMediaInputStream* stream = input->streams[i];
        if (!stream || stream->mediaType != mediaType)
            continue;
        if (wanted == kPreviewFirstStream)
            wanted = i;
        const bool keep = i == wanted;
        avMedia_SetDiscardFlag(stream, keep ? 1 : 0);
        if (keep)
            played = i;
    }
    return played;
}

} // namespace

MpPlayController* MpPlayCtrlThread::startPreview(avMediainputfile* input,
                                                 const AVPreviewContext* context,
                                                 const MpPlayController::Options& options) {
    if (!input || !context)
        return nullptr;
    auto* thread = new MpPlayCtrlThread(input, options);
    thread->start(QThread::InheritPriority);
    MpPlayController* controller = thread->waitForController();
    if (!controller) {
        thread->wait();
        delete thread;
        return nullptr;
    }
    const int flags = context->flags;
    const int wantedVideo = (flags & kPreviewPlayVideo) ? context->videoIndex : -1;
    const int wantedAudio = (flags & kPreviewPlayAudio) ? context->audioIndex : -1;
    const int wantedSubtitle = (flags & kPreviewPlaySubtitle) ? context->subtitleIndex : -1;
    const int video = chooseStream(input, AVMEDIA_TYPE_VIDEO, wantedVideo);
    const int audio = chooseStream(input, AVMEDIA_TYPE_AUDIO, wantedAudio);
    const int subtitle = chooseStream(input, AVMEDIA_TYPE_SUBTITLE, wantedSubtitle);
    controller->selectStreams(audio, video, subtitle);
    controller->setOutputSize(context->outputWidth, context->outputHeight, context->outputDarNum,
                              context->outputDarDen);
    controller->setOriginalViewSize(context->originalViewWidth, context->originalViewHeight);
    controller->setRenderViewSize(context->renderViewWidth, context->renderViewHeight);
    controller->setInitEditData(*context);
    if (flags & kPreviewRange)
        controller->setPreviewRange(context->rangeOrigin, context->rangeStart,
                                    context->rangeLength);
    std::lock_guard<std::mutex> lock(liveLock());
    livePreviews().insert(controller);
    return controller;
}

bool MpPlayCtrlThread::closePreview(IPlayController** controller) {
    if (!controller || !*controller)
        return false;
    MpPlayController* player = nullptr;
    // A preview's own thread closing another preview waits for that preview's threads;
    // if those are, through closes under way, waiting for ours, the close is refused.
    const MpPlayController* closer = MpPlayController::previewOfThisThread();
    {
        std::lock_guard<std::mutex> lock(liveLock());
        auto live = livePreviews().find(*controller);
        if (live == livePreviews().end()) {
            *controller = nullptr;
            return false;
        }
        player = static_cast<MpPlayController*>(*live);
        if (!player->mayBeClosedHere() || (closer && waitsFor(player, closer)))
            return false;
        livePreviews().erase(live);
        if (closer)
            closing()[closer] = player;
    }
    QThread* thread = player->thread();
    *controller = nullptr;
    player->release();
    thread->wait();
    delete thread;
    if (closer) {
        std::lock_guard<std::mutex> lock(liveLock());
        closing().erase(closer);
    }
    return true;
}
