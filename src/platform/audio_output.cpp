#include "platform/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

namespace mf::platform {
namespace {

Error sdl_error(std::string what) {
    return Error(std::move(what) + ": " + SDL_GetError());
}

std::optional<SampleFormat> format_of(SDL_AudioFormat f) {
    switch (f) {
        case AUDIO_S8:
            return SampleFormat::I8;
        case AUDIO_U8:
            return SampleFormat::U8;
        case AUDIO_S16SYS:
            return SampleFormat::I16;
        case AUDIO_U16SYS:
            return SampleFormat::U16;
        case AUDIO_S32SYS:
            return SampleFormat::I32;
        case AUDIO_F32SYS:
            return SampleFormat::F32;
        default:
            return std::nullopt;
    }
}

struct Route {
    AudioDataCallback callback;
    void* user;
};

void sdl_callback(void* u, Uint8* stream, int len) {
    const auto* route = static_cast<const Route*>(u);
    route->callback(route->user, stream, static_cast<size_t>(len));
}

class SdlStream final : public AudioStream {
public:
    SdlStream(SDL_AudioDeviceID device, AudioConfig config, std::unique_ptr<Route> route)
        : device_(device), config_(config), route_(std::move(route)) {}
    // Closing waits for a running callback, so the route outlives every call.
    ~SdlStream() override { SDL_CloseAudioDevice(device_); }
    const AudioConfig& config() const override { return config_; }
    Result<void> start() override {
        SDL_PauseAudioDevice(device_, 0);
        if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING)
            return fail(sdl_error("starting the audio stream"));
        return {};
    }
    bool failed() const override {
        if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED)
            stream_error_callback(failed_, SDL_GetError());
        return failed_.load();
    }

private:
    SDL_AudioDeviceID device_;
    AudioConfig config_;
    std::unique_ptr<Route> route_;
    // Raised by the error callback, owned with the device.
    mutable std::atomic<bool> failed_{false};
};

}  // namespace

void stream_error_callback(std::atomic<bool>& failed, std::string_view) {
    failed.store(true);
}

Result<void> init_audio_platform() {
    // SDL counts its subsystem starts; the audio thread starts it once and keeps it.
    static std::mutex mutex;
    static bool started = false;
    std::lock_guard lock(mutex);
    if (started) return {};
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(sdl_error("starting SDL audio"));
    started = true;
    return {};
}

Result<std::unique_ptr<AudioStream>> open_default_audio_output(AudioDataCallback callback, void* user) {
    if (auto ok = init_audio_platform(); !ok) return fail(std::move(ok.error()));
    SDL_AudioSpec want{};
    char* name = nullptr;
    // The default device's preferred configuration where SDL knows it; otherwise a usual one
    // that the device may change at will.
    if (SDL_GetDefaultAudioInfo(&name, &want, 0) != 0) {
        want = SDL_AudioSpec{};
        want.freq = 48000;
        want.channels = 2;
    }
    SDL_free(name);
    want.format = AUDIO_F32SYS;
    want.samples = 0;
    auto route = std::make_unique<Route>(Route{callback, user});
    want.callback = &sdl_callback;
    want.userdata = route.get();
    if (want.freq <= 0) want.freq = 48000;
    if (want.channels == 0) want.channels = 2;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device == 0) return fail(sdl_error("No default audio device"));
    const auto format = format_of(have.format);
    if (!format) {
        SDL_CloseAudioDevice(device);
        return fail("unsupported audio sample format");
    }
    AudioConfig config{static_cast<uint16_t>(have.channels), static_cast<uint32_t>(std::max(have.freq, 0)),
                       *format};
    return std::unique_ptr<AudioStream>(std::make_unique<SdlStream>(device, config, std::move(route)));
}

void release_thread_audio_state() {
    SDL_TLSCleanup();
}

}  // namespace mf::platform
