/*
 * Feeds a preview's renders from its input on a thread of its own. After the outputs are open and
 * the input runs, a loop idles while paused or ended, takes up a queued seek, and otherwise reads
 * a packet, shifts its times and dispatches it. A packet that a render refuses stays held and is
 * offered again on a later pass, unless a seek drops it. Renders and range are plain members read
 * by the loop, so they have to be set before the thread starts.
 */
#include "MpPlayDispatcher.h"

#include "MpPlayController.h"
#include "MpPlayPusher.h"
#include "PlayEditRules.h"
#include "PlayInterfaces.h"
#include "PlayTiming.h"

#include "avMediaInput.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

namespace {

// Upper bound of both waits in run(): a settings change made during a pause is noticed within
// about 10 ms.
constexpr int kIdleMs = 10;

// Null for an index of -1 too, so openOutputs treats a kind that is not played like a missing
// stream.
avMediaInputStream* streamAt(avMediainputfile* input, int index) {
    if (!input || index < 0 || index >= input->streamCount)
        return nullptr;
    return input->streams[index];
}

// An unset time is the lowest int64 value; subtracting from it would overflow and lose the mark.
void shift(int64_t& ts, int64_t origin) {
    if (ts != AV_NOPTS_VALUE)
        ts -= origin;
}

} // namespace

MpPlayDispatcher::MpPlayDispatcher(MpPlayController* controller, avMediainputfile* input)
    : QThread(controller), controller_(controller), input_(input) {}

void MpPlayDispatcher::setRenders(IAudioOutput* audio, IVideoOutput* video) {
    audio_ = audio;
    video_ = video;
}

void MpPlayDispatcher::selectStreams(int audio, int video, int subtitle) {
    audioIndex_ = audio;
    videoIndex_ = video;
    subtitleIndex_ = subtitle;
}

void MpPlayDispatcher::setRange(double origin, double start, double length) {
    origin_ = playtiming::toMicros(origin);
    start_ = playtiming::toMicros(start);
    length_ = playtiming::toMicros(length);
}

// Compares the settings with those last applied and rebuilds just the editors they affect. An
// audio-only change returns false, since no picture has to be redrawn for it.
bool MpPlayDispatcher::applyEditConf() {
    AVEditConf& snapshot = applied_;
    AVEditConf now{};
    controller_->getEditConf(&now);
    if (playedit::same(now, snapshot))
        return false;
    if (audioIndex_.load() >= 0 && playedit::audioEditChanged(snapshot, now))
        audio_->rebuildEditor(&now);
    bool changed = false;
    if (videoIndex_.load() >= 0 && playedit::videoEditChanged(snapshot, now)) {
        video_->rebuildEditor(now);
        changed = true;
    }
    // Recorded only after both comparisons, which need the old settings.
    snapshot = now;
    return changed;
}

// Sets the index of an output that fails to -1, which keeps later code away from that render. One
// open output is enough to play.
bool MpPlayDispatcher::openOutputs() {
    if (avMediaInputStream* audio = streamAt(input_, audioIndex_.load())) {
        if (!audio_->openDevice(audio))
            audioIndex_ = -1;
    } else {
        audioIndex_ = -1;
    }
    if (avMediaInputStream* video = streamAt(input_, videoIndex_.load())) {
        if (!video_->openStreams(video, streamAt(input_, subtitleIndex_.load())))
            videoIndex_ = -1;
    } else {
        videoIndex_ = -1;
    }
    return audioIndex_.load() >= 0 || videoIndex_.load() >= 0;
}

void MpPlayDispatcher::shiftTimes(avMediaInputPacket& packet) const {
    if (origin_ == 0)
        return;
    if (packet.kind == AVMI_PACKET_FRAME && packet.payload.frame) {
        shift(packet.payload.frame->pts, origin_);
        shift(packet.payload.frame->best_effort_timestamp, origin_);
    } else if (packet.kind == AVMI_PACKET_SUBTITLE) {
        shift(packet.payload.subtitle.pts, origin_);
    }
}

// False only when a render refused the packet. Packets of streams that are not played count as
// accepted, so run() releases them and reads on.
bool MpPlayDispatcher::dispatch(avMediaInputPacket& packet) {
    if (packet.kind == AVMI_PACKET_FRAME && packet.payload.frame) {
        if (packet.streamIndex == audioIndex_.load()) {
            // The packet is released right after, so the render may keep its frame as it is.
            FramePtr frame(packet.payload.frame);
            const bool accepted = audio_->pushOwnedFrame(frame);
            // Puts back whatever the render left: null if it took the frame, so run() has nothing
            // to release, or the frame itself for another try.
            packet.payload.frame = frame.release();
            return accepted;
        }
        if (packet.streamIndex == videoIndex_.load()) {
            const bool accepted = video_->onVideoFrame(packet.payload.frame);
            if (accepted) {
                controller_->videoQueueChanged();
                // Never reset, so the wait happens once per thread and not again after a seek.
                if (!firstPictureHanded_) {
                    firstPictureHanded_ = true;
                    controller_->waitForFirstPicture();
                }
            }
            return accepted;
        }
    } else if (packet.kind == AVMI_PACKET_SUBTITLE && packet.streamIndex == subtitleIndex_.load() &&
               videoIndex_.load() >= 0) {
        return video_->enqueueSubtitle(&packet.payload.subtitle);
    }
    return true;
}

void MpPlayDispatcher::markEnded() {
    controller_->procSeekInputEnded();
    if (audioIndex_.load() >= 0)
        audio_->setInputEnded(true);
    if (videoIndex_.load() >= 0)
        video_->setInputEnded(true);
}

// Compares shifted times, so the origin is not added: with origin 10 s, start 2 s and length 5 s,
// a frame at 17 s arrives as 7 s and meets the end. An end of zero means no limit.
bool MpPlayDispatcher::pastRangeEnd(const avMediaInputPacket& packet) const {
    const int64_t end = start_ + length_;
    if (end <= 0 || packet.kind != AVMI_PACKET_FRAME || !packet.payload.frame)
        return false;
    const int64_t pts = packet.payload.frame->pts;
    return pts != AV_NOPTS_VALUE && pts >= end;
}

void MpPlayDispatcher::run() {
    MpPlayController& ctl = *controller_;
    if (!openOutputs()) {
        ctl.procInputError();
        return;
    }
    applied_ = AVEditConf{};
    applyEditConf();
    const bool started = avMedia_StartInputFileEx(input_, AV_APP_TYPE_PLAYBACK) == 0;
    ctl.noteVideoGeometry();
    if (!started) {
        ctl.procInputError();
        return;
    }
    // The input counts in its own time, so the origin is added back: origin 10 s and start 2 s
    // seek to 12 s.
    if (origin_ != 0 || start_ != 0)
        avMedia_SeekInputFile(input_, origin_ + start_, -1);

    auto pusher = std::make_unique<MpPlayPusher>(this);
    pusher->start(QThread::InheritPriority);
    const int64_t began = ctl.clock().nowMicros();

    bool ended = false;
    bool inputError = false;
    bool holding = false;
    avMediaInputPacket packet{};
    auto handBack = [&] {
        if (holding)
            avMedia_ReleaseInputPkt(input_, &packet);
        holding = false;
    };

    for (;;) {
        // A seek or an abort gets past this branch even when paused or ended; otherwise neither
        // would be taken up.
        if ((ctl.is_paused() || ended || inputError) && !ctl.needProcSeekRequest() &&
            !ctl.is_abort_request()) {
            // The pusher gives up its turn first, because both threads share applied_ and the
            // editors.
            pusher->setActive(false);
            if (applyEditConf())
                ctl.emitDisplayRefresh();
            // Edit changes are looked at every step; a seek or a resume ends the wait.
            ctl.waitForDispatcherWork(std::chrono::milliseconds(kIdleMs));
            continue;
        }
        if (ctl.is_abort_request())
            break;
        pusher->setActive(true);

        bool again = false;
        if (ctl.procSeekRequest(origin_)) {
            ended = false;
            if (audioIndex_.load() >= 0)
                audio_->clearEndMarks();
            if (videoIndex_.load() >= 0)
                video_->clearEndMarks();
            // A held packet belongs to the position before the seek, so it is returned rather than
            // offered again.
            handBack();
        } else {
            again = holding;
        }

        if (!again) {
            packet = avMediaInputPacket{};
            const int result = avMedia_GetInputPkt(input_, &packet);
            if (result == AVERROR(EAGAIN)) {
                // Woken by the input's reading thread, so the first packets go on at once.
                avMedia_WaitInputPkt(input_, kIdleMs);
                continue;
            }
            if (result == AVERROR_EOF) {
                // The thread stays alive at the end of the input, so that a later seek can resume
                // reading.
                ended = true;
                markEnded();
                continue;
            }
            if (result < 0) {
                inputError = true;
                ctl.procSeekInputEnded();
                ctl.procInputError();
                continue;
            }
            if (packet.geometryChanged && packet.streamIndex == videoIndex_.load())
                ctl.noteVideoGeometry();
            // Only fresh packets are shifted. A held one already was: with origin 10 s, 12 s
            // became 2 s and would turn into -8 s.
            shiftTimes(packet);
        }
        holding = false;
        // Read first: a frame the render took is no longer in the packet.
        const bool pastEnd = pastRangeEnd(packet);
        const bool accepted = dispatch(packet);
        if (pastEnd) {
            ended = true;
            markEnded();
        }
        if (!accepted)
            holding = true;
        else if (packet.kind != AVMI_PACKET_FRAME || packet.payload.frame)
            avMedia_ReleaseInputPkt(input_, &packet);
    }

    // The pusher works through this dispatcher, so it has to end before run() returns.
    pusher->stopAndWait();
    pusher.reset();
    handBack();
    std::printf("use time: %" PRId64 "\n", ctl.clock().nowMicros() - began);
    std::fflush(stdout);
}
