#include "IAudioDevice.h"

#include <SDL2/SDL.h>

namespace {

class SdlAudioDevice final : public IAudioDevice {
public:
    ~SdlAudioDevice() override { close(); }

    bool open(const SDL_AudioSpec& wanted, SDL_AudioSpec* obtained) override {
        close();
        // Asked before SDL runs, SDL would keep its error text in a per-thread block that
        // this thread (not one of SDL's) never gives back.
        if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
            error_ = "Audio subsystem is not initialized";
            return false;
        }
        SDL_AudioSpec want = wanted;
        // The rate and the channel count may change, the sample format may not: the
        // render converts to signed 16-bit itself.
        id_ =
            SDL_OpenAudioDevice(nullptr, 0, &want, obtained,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        if (id_ == 0) {
            const char* text = SDL_GetError();
            error_ = text ? text : "";
            return false;
        }
        error_.clear();
        return true;
    }

    std::string error() const override { return error_; }

    void pause(bool paused) override {
        if (id_ != 0)
            SDL_PauseAudioDevice(id_, paused ? 1 : 0);
    }

    void close() override {
        if (id_ == 0)
            return;
        SDL_CloseAudioDevice(id_);
        id_ = 0;
    }

private:
    SDL_AudioDeviceID id_ = 0;
    std::string error_;
};

} // namespace

std::unique_ptr<IAudioDevice> createSdlAudioDevice() {
    return std::make_unique<SdlAudioDevice>();
}
