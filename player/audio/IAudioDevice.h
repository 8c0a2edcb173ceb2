#pragma once

// The sound device as the audio render sees it: SDL's device in the library, a fake in
// tests, so that refusals and odd answers no real driver gives can be played through.

#include <SDL2/SDL_audio.h>

#include <memory>
#include <string>

class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;

    // Opens the device for wanted (whose callback and user data it calls); on success
    // obtained holds what the device really plays. false leaves the device closed and
    // error() telling why.
    virtual bool open(const SDL_AudioSpec& wanted, SDL_AudioSpec* obtained) = 0;
    virtual std::string error() const = 0;
    // Returns once the callback has stopped running when paused is true.
    virtual void pause(bool paused) = 0;
    // Returns once the callback has stopped for good. Never call it from the callback.
    virtual void close() = 0;
};

// SDL's default output device; SDL's audio subsystem must be running.
std::unique_ptr<IAudioDevice> createSdlAudioDevice();
