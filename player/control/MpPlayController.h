#pragma once

// One preview: its play state, clocks, seek queue and edit settings, the two renders and
// the dispatcher and refresher threads. Lives on its control thread; the host's
// commands reach it as queued signals, the preview's own threads call its helpers.

#include "ForcedRefresh.h"
#include "IPlayController.h"
#include "ListenerGate.h"
#include "PlayClock.h"
#include "PlayInterfaces.h"
#include "PlaySeekQueue.h"

#include "EditConf.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

struct avMediainputfile;
struct AVPreviewContext;
class MpPlayDispatcher;
class MpPlayRefresher;

class MpPlayController : public QObject, public IPlayController, public IRenderHost {
    Q_OBJECT
public:
    using AudioFactory = std::function<std::unique_ptr<IAudioOutput>(IRenderHost&, QObject*)>;
    using VideoFactory = std::function<std::unique_ptr<IVideoOutput>(IRenderHost&, QObject*)>;
    // Null members take the library's renders and the system clock.
    struct Options {
        AudioFactory audio;
        VideoFactory video;
        IPlayClock* clock = nullptr;
        // The refresher's step between timing ticks; a picture handed to the video render
        // asks for its tick at once, whatever the step.
        std::chrono::microseconds refreshStep{5000};
    };

    static MpPlayController* createInstance(avMediainputfile* input);
    static MpPlayController* createInstance(avMediainputfile* input, const Options& options);
    static bool deleteInstance(MpPlayController** controller);

    ~MpPlayController() override;

    // IPlayController
    bool setEventListener(IPlayEventListener* listener, bool usingVideoCallback) override;
    bool start(bool autoPause, bool wait) override;
    bool pause(bool pause, bool wait) override;
    bool stop(bool wait) override;
    bool stepFrame() override;
    bool seek(double target, void* userData, int flags) override;
    bool takeSnapshot(int bits) override;
    int getState() override { return state_.load(); }
    double getProgress() override;
    double getDuration() override;
    bool setCropAndZoom(const CICropAndZoom* cropAndZoom) override;
    bool setEffectV(const CIEffectV* effect) override;
    bool setEffectA(const CIEffectA* effect) override;
    bool setEffectS(const CIEffectS* effect) override;
    bool setWaterMark(const AVWaterMark* waterMark) override;
    bool setV3D(const AVVideo3D* video3D) override;
    bool addPreviewWidget(MpVideoWidget* widget) override;
    bool removePreviewWidget(MpVideoWidget* widget) override;
    bool getInputFile(avMediainputfile** input) override;
    int getVideoStream() override;
    int getAudioStream() override;
    int getSubtitleStream() override;

    // Set once by the entry before the first command.
    void selectStreams(int audio, int video, int subtitle);
    void setOutputSize(int width, int height, int aspectNum, int aspectDen);
    void setOriginalViewSize(int width, int height);
    void setRenderViewSize(int width, int height);
    void setInitEditData(const AVPreviewContext& context);
    void setPreviewRange(double origin, double start, double length);

    // Host thread: stops the threads and ends the control thread's loop; the input is
    // closed on the control thread after every display call queued before.
    void release();
    // Neither on the control thread nor inside a listener call of this preview, which
    // could not wait for their own thread to end.
    bool mayBeClosedHere() const;
    // The preview whose listener this thread is calling, else the preview whose control
    // thread this is; null for other threads.
    static const MpPlayController* previewOfThisThread();
    static void markControlThread(const MpPlayController* controller);
    // Dispatcher thread: the played video stream's record was rewritten; the host's thread
    // reads the copy taken here, never the record.
    void noteVideoGeometry();

    // IRenderHost
    int syncType() const override { return syncType_.load(); }
    int frameDrop() const override { return frameDrop_; }
    bool hasAudioOutput() const override;
    bool hasVideoOutput() const override;
    bool hasSubtitleOutput() const override;
    bool is_abort_request() const override { return abortRequest_.load(); }
    bool is_paused() const override { return paused_.load(); }
    bool is_step() const override { return step_.load(); }
    bool usingVideoCallback() const override { return usingVideoCallback_.load(); }
    double get_master_clock() const override;
    double compute_target_delay(double delay) const override;
    void stream_toggle_pause() override;
    int64_t nowMicros() const override { return clock_->nowMicros(); }
    void getEditConf(AVEditConf* target) const override;
    void outputOriginal(const uint8_t* data, int width, int height, int lineSize,
                        double position) override;
    void outputRender(const uint8_t* data, int width, int height, int lineSize,
                      double position) override;
    void outputSnapshot(const uint8_t* data, int width, int height, int lineSize, int which,
                        double position) override;
    bool forceRefreshDone() override;
    bool checkAutoPause(bool fromAudio) override;
    void procStreamEOFReached(bool audio) override;
    bool needProcSeekRequest() override;
    // The dispatcher's idle wait: until the limit, or at once when a seek was asked for,
    // the pause toggled or the preview is ending. Dispatcher thread.
    void waitForDispatcherWork(std::chrono::milliseconds limit);
    bool procForNextDisplay() override;
    bool procSeekSyncForVideo(double pts) override;
    bool procSeekSyncForVideo(double pts, double duration) override;
    bool procSeekDoneForVideo(double pictureTime) override;
    bool procSeekSyncForAudio() override;
    bool checkNeedDropAudioDataForSeek(double pts) override;
    bool soundSeek(double* target, bool* picturesLand) override;
    bool soundLeads() const override;
    bool picturesAlone() const override;
    bool checkNeedMute() override;

    // Clocks.
    double get_audio_clock() const;
    double get_video_clock() const;
    double get_external_clock() const;
    double is_audio_clock() const;
    double is_video_clock() const;

    // The preview's threads.
    void emitDisplayRefresh();
    // IRenderHost, and the dispatcher's for each picture it handed over: the first picture
    // after a start or a seek waited for the refresher's next step.
    void videoQueueChanged() override;
    void pictureShown() override;
    // Dispatcher thread, after it handed over the first picture: waits until that picture
    // was shown (or a seek, a pause or the end came), so that decoding the next ones does
    // not take the processor from its conversion and paint.
    void waitForFirstPicture();
    bool procInputError();
    // Dispatcher thread: takes up a queued seek; originMicros is the range origin.
    bool procSeekRequest(int64_t originMicros);
    // Dispatcher thread: the input ended (or its range did); ends a seek still looking for
    // its target.
    void procSeekInputEnded();
    void refresh_thread();
    IPlayClock& clock() const { return *clock_; }
    IAudioOutput* audioOutput() const { return audio_.get(); }
    IVideoOutput* videoOutput() const { return video_.get(); }
    MpPlayDispatcher* dispatcher() const { return dispatcher_; }

signals:
    void cmdStart(bool autoPause, bool wait);
    void cmdPause(bool pause, bool wait);
    void cmdStop(bool wait);
    void cmdStepFrame();
    void cmdSeek(double target, void* userData, int flags);
    void cmdTakeSnapshot(int bits);
    void refreshDisplay();

public slots:
    void onCmdStart(bool autoPause, bool wait);
    void onCmdPause(bool pause, bool wait);
    void onCmdStop(bool wait);
    void onCmdStepFrame();
    void onCmdSeek(double target, void* userData, int flags);
    void onCmdTakeSnapshot(int bits);
    void onRefreshDisplay();

private:
    MpPlayController(avMediainputfile* input, const Options& options);

    bool onControlThread() const;
    // Queues a command whose slot ends its ticket, waiting for it when asked.
    template <typename Emit> void sendCommand(bool wait, Emit emitter);
    void finishTicket();
    void reset();
    bool prepare();
    void startImpl(bool autoPause);
    void pauseImpl(bool pause);
    void stopImpl();
    void stepImpl();
    void setState(int state);
    // Under pauseLock_: flips paused, shifting the video clock over the pause.
    void togglePausedLocked();
    void wakeDispatcher();
    // After the abort request: the refresher's step ends at once.
    void wakeRefresher();
    // Queues a refresh tick unless one is queued already or a paused preview was not
    // asked for one.
    void askRefreshTick();
    void runAutoPause();
    void stopFromAnyThread();
    void notifySeekDone(void* userData);
    // Calls the listener, marked as this preview's listener call.
    template <typename Call> void callListener(Call&& call);
    const avMediaInputStream* playedVideoStream() const;
    bool picturesLandSeeks() const;
    // Whether the sound's clock is the time of the preview now.
    bool soundKeepsTime() const;
    template <typename Record, typename Enabled>
    bool storeEdit(Record AVEditConf::*field, const Record& value, int AVEditConf::*enable,
                   Enabled enabled);

    IPlayClock* clock_;
    ListenerGate<IPlayEventListener> listener_;
    std::atomic<int> videoWidth_{0};
    std::atomic<int> videoHeight_{0};
    std::atomic<bool> usingVideoCallback_{false};
    MpPlayDispatcher* dispatcher_ = nullptr;
    MpPlayRefresher* refresher_ = nullptr;
    std::unique_ptr<IAudioOutput> audio_;
    std::unique_ptr<IVideoOutput> video_;

    std::atomic<int> state_{PLAY_STATE_STOPPED};
    bool prepared_ = false; // control thread only
    std::atomic<bool> threadsStarted_{false};
    std::atomic<avMediainputfile*> input_;
    std::atomic<bool> abortRequest_{false};
    std::atomic<bool> released_{false};
    ForcedRefresh forceRefresh_;
    std::atomic<bool> paused_{false};
    std::atomic<int> syncType_{0};
    int frameDrop_ = -1;
    std::atomic<double> externalClockBase_{0};
    std::atomic<int64_t> externalClockTime_{0};
    std::atomic<bool> step_{false};
    std::atomic<bool> refreshPending_{false};
    // The video queue changed while a tick was queued or running; that tick may have
    // looked at the queue before.
    std::atomic<bool> queueChangedSinceTick_{false};
    std::atomic<bool> firstPictureShown_{false};
    const std::chrono::microseconds refreshStep_;
    std::mutex refreshLock_;
    std::condition_variable refreshWake_;
    std::atomic<bool> autoPause_{false};
    // An auto-pause was asked for and the control thread has not paused yet.
    std::atomic<bool> autoPausePending_{false};

    // Orders the first start of the threads against release.
    std::mutex lifeLock_;
    // Every change of paused_ and step_ happens under it, so a step re-pauses only once.
    std::mutex pauseLock_;

    mutable std::mutex seekLock_;
    std::mutex workLock_;
    std::condition_variable workCond_;
    bool workPending_ = false; // under workLock_
    playseek::SeekQueue seek_;

    mutable std::mutex editLock_;
    AVEditConf editConf_{};

    // Command tickets: a waiter returns once its own ticket is done or on release.
    std::mutex commandLock_;
    std::condition_variable commandDone_;
    uint64_t ticketsIssued_ = 0;
    uint64_t ticketsDone_ = 0;

    std::mutex endLock_;
    bool audioEnded_ = false;
    bool videoEnded_ = false;
};
