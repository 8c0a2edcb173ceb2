#pragma once

// The seam between the play controller and its two renders. The controller and its
// dispatcher drive the renders through IAudioOutput and IVideoOutput; the renders ask
// the controller through IRenderHost. Tests put fakes on either side.

#include "control/PlayHandles.h"

#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/time.h>
}

struct avMediaInputStream;
struct AVSubtitle;
struct AVEditConf;
class IVideoSink;
class QObject;

// What the renders need from the preview that owns them. Called from the dispatcher,
// the control thread and SDL's audio thread; every call is cheap and never blocks on
// the host.
class IRenderHost {
public:
    virtual ~IRenderHost() = default;

    // 0 audio, 1 video, 2 external clock.
    virtual int syncType() const = 0;
    // -1 after reset: late pictures are dropped only while audio is played.
    virtual int frameDrop() const = 0;
    virtual bool hasAudioOutput() const = 0;
    virtual bool hasVideoOutput() const = 0;
    virtual bool hasSubtitleOutput() const = 0;
    virtual bool is_abort_request() const = 0;
    virtual bool is_paused() const = 0;
    virtual bool is_step() const = 0;
    virtual bool usingVideoCallback() const = 0;

    virtual double get_master_clock() const = 0;
    virtual double compute_target_delay(double delay) const = 0;
    // Whether the sound's clock leads the pictures now: sound is played and has sound to
    // play. Before the sound starts, in a gap and after it ended, the pictures go on at
    // their own rate.
    virtual bool soundLeads() const { return syncType() == 0 && hasAudioOutput(); }
    // Whether the pictures alone set the pace: no sound is read beside them and no other
    // clock can make one late, so a queued picture only rides out an uneven decoder.
    virtual bool picturesAlone() const { return false; }
    // The video render calls it once it has queued a picture while stepping: pauses
    // again (shifting the video clock, without telling the listener) only when still
    // stepping and not paused. Call it holding none of the render's own locks.
    virtual void stream_toggle_pause() = 0;
    // The preview's wall clock in microseconds; renders time themselves with it too.
    virtual int64_t nowMicros() const { return av_gettime_relative(); }

    // Copies the edit settings under the edit lock.
    virtual void getEditConf(AVEditConf* target) const = 0;

    // Pictures for the listener: BGR24 bytes valid only during the call.
    virtual void outputOriginal(const uint8_t* data, int width, int height, int lineSize,
                                double position) = 0;
    virtual void outputRender(const uint8_t* data, int width, int height, int lineSize,
                              double position) = 0;
    virtual void outputSnapshot(const uint8_t* data, int width, int height, int lineSize, int which,
                                double position) = 0;

    // Whether a forced refresh was set; clears it.
    virtual bool forceRefreshDone() = 0;
    // true: this chunk or picture starts no playback yet. From the audio side with a
    // video stream played, drop the frame taken (the first picture decides); without a
    // video stream the pause is on its way and never waited for: play silence and take
    // no frame off the queue until paused. Never blocks.
    virtual bool checkAutoPause(bool fromAudio) = 0;
    virtual void procStreamEOFReached(bool audio) = 0;

    // The video render's queue changed (a picture queued, the queued ones marked to go at
    // a seek): the tick that deals with it runs now, not at the refresher's next step.
    // Call it holding none of the render's own locks.
    virtual void videoQueueChanged() {}
    // The refresh tick showed a picture (converted and handed to every output). Call it
    // holding none of the render's own locks.
    virtual void pictureShown() {}

    // Seek steps the renders take (see the controller's seek machinery).
    virtual bool needProcSeekRequest() = 0;
    virtual bool procForNextDisplay() = 0;
    virtual bool procSeekSyncForVideo(double pts) = 0;
    // The same for a picture known to last duration seconds (0: unknown).
    virtual bool procSeekSyncForVideo(double pts, double /*duration*/) {
        return procSeekSyncForVideo(pts);
    }
    // pictureTime: the picture about to be shown, in seconds.
    virtual bool procSeekDoneForVideo(double pictureTime) = 0;
    virtual bool procSeekSyncForAudio() = 0;
    // Sound that ends at pts (seconds), before the target of the seek under way.
    virtual bool checkNeedDropAudioDataForSeek(double pts) = 0;
    // A seek under way, as the sound sees it: false when none; else its target, and
    // whether pictures land it (the sound then waits at the target until they have).
    virtual bool soundSeek(double* /*target*/, bool* /*picturesLand*/) { return false; }
    virtual bool checkNeedMute() = 0;
};

// The audio render as the controller and dispatcher see it.
class IAudioOutput {
public:
    virtual ~IAudioOutput() = default;

    // Dispatcher thread, once at the start of playback.
    virtual bool openDevice(avMediaInputStream* stream) = 0;
    // Host thread, inside the controller's release.
    virtual void closeDevice() = 0;
    // Takes a reference of its own to the frame; false when the queue stayed full, and
    // the caller offers the frame again.
    virtual bool pushFrame(const AVFrame* frame) = 0;
    // As pushFrame, for a frame the caller is done with: once accepted it is the render's
    // and null is left behind, which spares referencing every buffer of it again.
    virtual bool pushOwnedFrame(FramePtr& frame) {
        if (!pushFrame(frame.get()))
            return false;
        frame.reset();
        return true;
    }
    virtual bool rebuildEditor(const AVEditConf* settings) = 0;
    // false for seeks; true at deletion, which also closes the editor.
    virtual void flushQueue(bool closeEditor) = 0;
    // With the drift correction, as the master clock reads it.
    virtual double audioClock() const = 0;
    // The clock as last stored, without the drift correction.
    virtual double storedClock() const = 0;
    // Whether the device plays sound from the stream now (not starved, no gap, not
    // before the sound starts): only then does its clock lead.
    virtual bool clockRunning() const { return true; }
    // Dispatcher thread, right after a seek's flush: the clock reads the target until
    // the sound from there plays.
    virtual void seekClock(double /*target*/) {}
    // Control thread, before the pause flips (paused tells the new value): the clock
    // stands still while paused and goes on from there.
    virtual void pauseClock(bool /*paused*/) {}
    // Seconds of sound in the last frame queued (0: none yet): a seek starts reading that
    // much before its target, so the frame across the target comes too.
    virtual double frameSeconds() const { return 0; }
    virtual void setInputEnded(bool ended) = 0;
    // Clears the input-ended and end-reported marks together.
    virtual void clearEndMarks() = 0;
    // The control thread's refresh tick; the audio side has nothing to do on it.
    virtual void refresh() {}
};

// The video render as the controller and dispatcher see it.
class IVideoOutput {
public:
    virtual ~IVideoOutput() = default;

    virtual bool openStreams(avMediaInputStream* video, avMediaInputStream* subtitle) = 0;
    // Dispatcher thread. Takes a reference of its own; false when the queue stayed full.
    virtual bool onVideoFrame(const AVFrame* frame) = 0;
    // Takes over the subtitle on success (the caller's record is cleared); false when
    // the queue stayed full.
    virtual bool enqueueSubtitle(AVSubtitle* subtitle) = 0;
    virtual void flushForSeek() = 0;
    // Control thread, once per refreshDisplay.
    virtual void refreshTick() = 0;
    virtual double videoClock() const = 0;
    virtual double storedClock() const = 0;
    virtual void togglePauseClock() = 0;
    // Seconds one picture lasts (0: unknown): a seek starts reading that much before its
    // target, so the picture covering the target comes too.
    virtual double pictureSeconds() const { return 0; }

    // Builds a new video editor for the settings into the spare slot; it takes over at
    // the next display. false when it could not be built.
    virtual bool rebuildEditor(const AVEditConf& settings) = 0;
    virtual void releaseEditors() = 0;

    virtual void setOriginalViewSize(int width, int height) = 0;
    virtual void setRenderViewSize(int width, int height) = 0;
    virtual void setSnapshotBits(int bits) = 0;
    virtual void setInputEnded(bool ended) = 0;
    virtual void clearEndMarks() = 0;

    virtual bool addWidget(IVideoSink* widget) = 0;
    virtual bool removeWidget(IVideoSink* widget) = 0;
    // release: wakes the queue waiters and clears every listed widget.
    virtual void abortWait() = 0;
    // release: frees the scaler blocks and converter.
    virtual void closeOutputs() = 0;
};

// Made by the audio and video parts of the player; the controller owns what they return.
std::unique_ptr<IAudioOutput> createAudioRender(IRenderHost& host, QObject* parent);
std::unique_ptr<IVideoOutput> createVideoRender(IRenderHost& host, QObject* parent);
