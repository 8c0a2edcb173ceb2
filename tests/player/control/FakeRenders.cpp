/*
 * Stands in for the video and audio outputs by reducing each accepted frame to its time in
 * seconds. Frames are pushed into a bounded queue; a refresh tick takes the pictures out, a device
 * thread takes the audio chunks, and the times that count as shown or played are recorded for the
 * tests. Each output guards its queue and records with its own mutex and releases it before
 * calling the host. The end of input is reported once per output until the end marks are cleared.
 */
#include "FakeRenders.h"

#include <QThread>
#include <chrono>

namespace playtest {

namespace {

double frameTime(const AVFrame* frame) {
    // Takes pts as microseconds, so 40000 becomes 0.04; a frame without a pts counts as time 0.
    return frame->pts == AV_NOPTS_VALUE ? 0 : static_cast<double>(frame->pts) * 0.000001;
}

} // namespace

// ---- video ----

bool FakeVideoOutput::openStreams(avMediaInputStream*, avMediaInputStream*) {
    ++opens;
    return openOk;
}

bool FakeVideoOutput::onVideoFrame(const AVFrame* frame) {
    const double t = frameTime(frame);
    // A picture refused by the seek sync is still reported as taken, so it is dropped without
    // touching the queue or the stored clock.
    if (!host_.procSeekSyncForVideo(t))
        return true;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (queue_.size() >= capacity)
            return false;
        queue_.push_back(t);
    }
    queuedClock_ = t;
    // Reached only by a picture that was queued, so a full queue does not use up the step.
    if (host_.is_step()) {
        ++queuedWhileStepping;
        host_.stream_toggle_pause();
    }
    return true;
}

void FakeVideoOutput::flushForSeek() {
    ++flushes;
    std::lock_guard<std::mutex> lock(lock_);
    queue_.clear();
    // Lets the first picture after the seek be recorded even if the last one was still being
    // redrawn.
    lastShownStill_ = false;
}

void FakeVideoOutput::refreshTick() {
    bool reportEnd = false;
    bool have = false;
    double t = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (queue_.empty()) {
            // The exchange runs only once the input has ended, so an empty queue before that does
            // not use up the single report.
            reportEnd = inputEnded_.load() && !endReported_.exchange(true);
        } else {
            have = true;
            t = queue_.front();
        }
    }
    if (reportEnd) {
        ++endReports;
        host_.procStreamEOFReached(false);
        return;
    }
    if (!have || !host_.procSeekDoneForVideo(t))
        return;
    if (beforeRefreshDone)
        beforeRefreshDone();
    host_.forceRefreshDone();
    host_.checkAutoPause(false);
    shownClock_ = t;
    host_.pictureShown();
    const bool next = host_.procForNextDisplay();
    std::lock_guard<std::mutex> lock(lock_);
    // A picture held for three ticks gets next = false, false, true: the first tick records it,
    // the other two find the mark set, and the third pops it.
    if (!lastShownStill_)
        shown_.push_back(t);
    lastShownStill_ = !next;
    // The lock was free since the front was read, so a flush may have emptied the queue.
    if (next && !queue_.empty())
        queue_.pop_front();
}

bool FakeVideoOutput::rebuildEditor(const AVEditConf& settings) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        lastBuilt_ = settings;
    }
    ++rebuilds;
    return true;
}

AVEditConf FakeVideoOutput::lastBuilt() const {
    std::lock_guard<std::mutex> lock(lock_);
    return lastBuilt_;
}

void FakeVideoOutput::clearEndMarks() {
    inputEnded_ = false;
    endReported_ = false;
}

void FakeVideoOutput::closeOutputs() {
    if (closedOn)
        *closedOn = QThread::currentThread();
}

std::vector<double> FakeVideoOutput::shown() const {
    std::lock_guard<std::mutex> lock(lock_);
    return shown_;
}

size_t FakeVideoOutput::shownCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return shown_.size();
}

// ---- audio ----

bool FakeAudioOutput::openDevice(avMediaInputStream*) {
    ++opens;
    if (!openOk)
        return false;
    // Set before the thread starts, or device() could find it false and return at once.
    running_ = true;
    thread_ = std::thread([this] { device(); });
    return true;
}

void FakeAudioOutput::closeDevice() {
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

bool FakeAudioOutput::pushFrame(const AVFrame* frame) {
    std::lock_guard<std::mutex> lock(lock_);
    if (queue_.size() >= capacity)
        return false;
    const double duration =
        frame->sample_rate > 0 ? static_cast<double>(frame->nb_samples) / frame->sample_rate : 0;
    queue_.push_back(Chunk{frameTime(frame), duration});
    return true;
}

void FakeAudioOutput::flushQueue(bool) {
    std::lock_guard<std::mutex> lock(lock_);
    queue_.clear();
}

std::vector<double> FakeAudioOutput::played() const {
    std::lock_guard<std::mutex> lock(lock_);
    return played_;
}

// One pass per millisecond stands for one device callback.
void FakeAudioOutput::device() {
    while (running_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (host_.is_abort_request())
            continue;
        if (host_.is_paused() && !host_.needProcSeekRequest())
            continue;
        if (realTime && host_.nowMicros() < nextDue_)
            continue;
        if (host_.checkAutoPause(true)) {
            // With video the waiting chunk is thrown away; without it the chunk stays queued and
            // can still be heard after a resume.
            if (host_.hasVideoOutput()) {
                std::lock_guard<std::mutex> lock(lock_);
                if (!queue_.empty())
                    queue_.pop_front();
            }
            continue;
        }
        Chunk chunk{};
        bool report = false;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (queue_.empty()) {
                report = inputEnded_.load() && !endReported_.exchange(true);
                if (!report)
                    continue;
            } else {
                chunk = queue_.front();
                queue_.pop_front();
            }
        }
        if (report) {
            ++endReports;
            host_.procStreamEOFReached(true);
            continue;
        }
        if (host_.checkNeedDropAudioDataForSeek(chunk.time))
            continue;
        // The clock names the chunk's end: time 1.0 with 1024 samples at 48000 Hz gives about
        // 1.021. It moves even when the chunk is not recorded below.
        clock_ = chunk.time + chunk.duration;
        nextDue_ = host_.nowMicros() + static_cast<int64_t>(chunk.duration * 1000000.0);
        if (host_.procSeekSyncForAudio()) {
            std::lock_guard<std::mutex> lock(lock_);
            played_.push_back(chunk.time);
        }
    }
}

MpPlayController::Options FakeRenders::options() {
    MpPlayController::Options o;
    o.clock = clock;
    o.refreshStep = refreshStep;
    // Runs when the controller calls it, so this object must still exist then; the controller owns
    // the result and the pointer kept here only observes it.
    o.video = [this](IRenderHost& host, QObject*) {
        auto v = std::make_unique<FakeVideoOutput>(host);
        v->openOk = videoOpens;
        v->closedOn = &videoClosedOn;
        video = v.get();
        return std::unique_ptr<IVideoOutput>(std::move(v));
    };
    o.audio = [this](IRenderHost& host, QObject*) {
        auto a = std::make_unique<FakeAudioOutput>(host);
        a->openOk = audioOpens;
        a->realTime = audioRealTime;
        audio = a.get();
        return std::unique_ptr<IAudioOutput>(std::move(a));
    };
    return o;
}

} // namespace playtest
