// The preview side of a plain playback for the audio render: never paused, no seek, no
// video. Tests and the benchmark override what they count or steer.
#pragma once

#include "control/PlayInterfaces.h"

#include "EditConf.h"

#include <cstring>

namespace mp::test {

// Answers the audio render's questions with constants and ignores its notifications, so it holds
// no state and its calls may come in any order. Derived hosts replace just the answers they need,
// as FakeRenderHost does with switches and counters.
class PlainRenderHost : public IRenderHost {
public:
    int syncType() const override { return 0; }
    int frameDrop() const override { return -1; }
    bool hasAudioOutput() const override { return true; }
    bool hasVideoOutput() const override { return false; }
    bool hasSubtitleOutput() const override { return false; }
    bool is_abort_request() const override { return false; }
    bool is_paused() const override { return false; }
    bool is_step() const override { return false; }
    bool usingVideoCallback() const override { return false; }
    double get_master_clock() const override { return 0; }
    // Hands the delay back unchanged, so no correction towards a master clock is made.
    double compute_target_delay(double delay) const override { return delay; }
    void stream_toggle_pause() override {}
    // All bytes become zero, so every switch in the settings, such as enableEffectA, reads as off.
    void getEditConf(AVEditConf* target) const override { std::memset(target, 0, sizeof(*target)); }
    void outputOriginal(const uint8_t*, int, int, int, double) override {}
    void outputRender(const uint8_t*, int, int, int, double) override {}
    void outputSnapshot(const uint8_t*, int, int, int, int, double) override {}
    bool forceRefreshDone() override { return false; }
    bool checkAutoPause(bool) override { return false; }
    void procStreamEOFReached(bool) override {}
    bool needProcSeekRequest() override { return false; }
    bool procForNextDisplay() override { return true; }
    bool procSeekSyncForVideo(double) override { return true; }
    bool procSeekDoneForVideo(double) override { return true; }
    // True lets a chunk be played; with false the render uses it up in silence.
    bool procSeekSyncForAudio() override { return true; }
    // False keeps each frame, whatever its time.
    bool checkNeedDropAudioDataForSeek(double) override { return false; }
    bool checkNeedMute() override { return false; }
};

} // namespace mp::test
