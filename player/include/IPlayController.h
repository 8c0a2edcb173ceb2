#pragma once

// What a host gets for one preview (IPlayController) and what it gives the preview to
// hear from it (IPlayEventListener). The order of the operations is part of the
// interface: hosts built against it call through the virtual tables.

#include "MpPlayerExport.h"

struct avMediainputfile;
struct CICropAndZoom;
struct CIEffectV;
struct CIEffectA;
struct CIEffectS;
struct AVWaterMark;
struct AVVideo3D;
class MpVideoWidget;

// 4 is never stored: onStateChanged(4) only announces that the auto-pause takes effect.
enum PlayState : int {
    PLAY_STATE_STOPPED = 0,
    PLAY_STATE_PAUSED = 1,
    PLAY_STATE_PLAYING = 2,
    PLAY_STATE_START_FAILED = 3,
    PLAY_STATE_AUTO_PAUSE = 4,
};

// Called on the preview's control thread, except the auto-pause notice and onSeekDone of
// an input without video, which may come from the audio thread. Picture bytes belong to
// the player and are valid only during the call. A callback may call back into the
// controller; it must not close the preview (closePlayer refuses inside a callback). It
// may close another preview, unless that one is (through its own callbacks) closing this
// one: then closePlayer refuses at once and returns false.
class MPP_API IPlayEventListener {
public:
    virtual void onStateChanged(int state) = 0;
    // which: 1 the decoded frame, 2 the edited frame.
    virtual void onSnapshot(const unsigned char* bgr24, int width, int height, int lineSize,
                            int which, double position) = 0;
    virtual void onOriginalFrame(const unsigned char* bgr24, int width, int height, int lineSize,
                                 double position) = 0;
    virtual void onRenderFrame(const unsigned char* bgr24, int width, int height, int lineSize,
                               double position) = 0;
    // Only for seeks that carried user data, once each. A seek whose user data was
    // replaced by a later seek to nearly the same place, or that was dropped (less than
    // 0.2 s from where the preview is, or a full queue of 10), is never answered.
    virtual void onSeekDone(void* userData) = 0;

protected:
    ~IPlayEventListener() = default;
};

// The control of one preview. Positions count from the preview range's origin.
class MPP_API IPlayController {
public:
    // Returns once no call into the listener it replaces is running (but calls made from
    // inside that listener on this thread, which end after it): the old one may go then.
    virtual bool setEventListener(IPlayEventListener* listener, bool usingVideoCallback) = 0;
    // With wait, each returns once the control thread has run that very command.
    virtual bool start(bool autoPause, bool wait) = 0;
    virtual bool pause(bool pause, bool wait) = 0;
    virtual bool stop(bool wait) = 0;
    // false when no video stream is played or playback has not started.
    virtual bool stepFrame() = 0;
    virtual bool seek(double target, void* userData, int flags) = 0;
    // bits: 1 the decoded frame, 2 the edited frame; false unless paused or playing.
    virtual bool takeSnapshot(int bits) = 0;
    virtual int getState() = 0;
    virtual double getProgress() = 0;
    virtual double getDuration() = 0;
    virtual bool setCropAndZoom(const CICropAndZoom* cropAndZoom) = 0;
    virtual bool setEffectV(const CIEffectV* effect) = 0;
    virtual bool setEffectA(const CIEffectA* effect) = 0;
    virtual bool setEffectS(const CIEffectS* effect) = 0;
    virtual bool setWaterMark(const AVWaterMark* waterMark) = 0;
    virtual bool setV3D(const AVVideo3D* video3D) = 0;
    virtual bool addPreviewWidget(MpVideoWidget* widget) = 0;
    virtual bool removePreviewWidget(MpVideoWidget* widget) = 0;
    virtual bool getInputFile(avMediainputfile** input) = 0;
    virtual int getVideoStream() = 0;
    virtual int getAudioStream() = 0;
    virtual int getSubtitleStream() = 0;

protected:
    ~IPlayController() = default;
};
