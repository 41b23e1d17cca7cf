#pragma once
// The system's default audio output through SDL2: one stream with the device's own configuration
// and a data callback on the device's thread. SDL_AUDIODRIVER chooses the driver (dummy, disk …).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/error.h"

namespace mf::platform {

enum class SampleFormat : uint8_t { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };

struct AudioConfig {
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    SampleFormat format = SampleFormat::F32;
};

// Called on the device's thread with an interleaved buffer of `bytes` bytes in the stream's format.
using AudioDataCallback = void (*)(void* user, void* buffer, size_t bytes);

class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual const AudioConfig& config() const = 0;
    virtual Result<void> start() = 0;
    // The device went away or stopped playing on its own (SDL's device-removed state).
    virtual bool failed() const = 0;
};

// The stream's error callback: raises the shared failure flag and drops the error. It never clears
// the flag, stops the stream or logs.
void stream_error_callback(std::atomic<bool>& failed, std::string_view error);

// Whether SDL knows any output device or driver at all.
Result<void> init_audio_platform();
// Opens the default output device with its preferred configuration, paused; the callback runs
// only after start(). Closing happens when the stream is released.
Result<std::unique_ptr<AudioStream>> open_default_audio_output(AudioDataCallback callback, void* user);
// Frees what SDL keeps for the calling thread (its error text, among others). SDL does this itself
// only for threads it started, so a thread of ours that opened the audio calls it before it ends.
void release_thread_audio_state();

}  // namespace mf::platform
