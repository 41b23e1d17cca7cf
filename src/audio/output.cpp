#include "audio/output.h"

#include "audio/device.h"
#include "base/log.h"
#include "platform/audio_output.h"

namespace mf::audio {
namespace {

struct CallbackState {
    Mixer mixer;
    platform::SampleFormat format = platform::SampleFormat::F32;
};

void data_callback(void* user, void* buffer, size_t bytes) {
    auto* state = static_cast<CallbackState*>(user);
    audio_output_callback(state->mixer, state->format, buffer, bytes);
}

}  // namespace

void wait_unless_stopped(AudioShared& shared, std::chrono::milliseconds wait) {
    std::unique_lock lock(shared.mutex);
    shared.wake.wait_for(lock, wait, [&] { return shared.stop.load(); });
}

Result<void> run_output_stream(const std::shared_ptr<AudioShared>& shared, const SharedBank& bank,
                               const AudioTiming& timing) {
    auto state = std::make_unique<CallbackState>();
    auto stream = platform::open_default_audio_output(&data_callback, state.get());
    if (!stream) return fail(std::move(stream.error()));
    const platform::AudioConfig& config = (*stream)->config();
    if (config.channels == 0 || config.sample_rate == 0) return fail("Empty audio stream");
    base::log("[audio] output: {} channels at {} Hz, sample format {}", config.channels, config.sample_rate,
              static_cast<int>(config.format));
    // The stream is paused until start: the callback cannot see the mixer half made.
    state->mixer = new_mixer(bank, shared);
    state->mixer.channels = config.channels;
    state->mixer.sample_rate = config.sample_rate;
    state->format = config.format;
    if (auto started = (*stream)->start(); !started) return fail(std::move(started.error()));
    shared->device_open = true;
    bool failed = false;
    while (!shared->stop.load()) {
        if ((*stream)->failed()) {
            failed = true;
            break;
        }
        wait_unless_stopped(*shared, timing.poll);
    }
    stream->reset();  // the stream goes before the state its callback reads
    if (failed) return fail("Audio device changed");
    return {};
}

void audio_thread_main(const std::shared_ptr<AudioShared>& shared, const std::function<Result<SharedBank>()>& load,
                       const AudioTiming& timing) {
    struct ThreadState {
        ~ThreadState() { platform::release_thread_audio_state(); }
    } thread_state;
    auto bank = load();
    if (!bank) {
        base::log("[audio] Morrowfen audio bank: {}", bank.error().chain());
        return;
    }
    if (!*bank || (*bank)->rows.empty()) return;
    std::string last;
    while (!shared->stop.load()) {
        auto run = run_output_stream(shared, *bank, timing);
        shared->device_open = false;
        shared->death_score_playing = false;
        if (!run) {
            const std::string text = run.error().chain();
            if (text != last) base::log("[audio] Morrowfen audio device: {}", text);
            last = text;
        }
        if (!shared->stop.load()) wait_unless_stopped(*shared, timing.retry);
    }
}

}  // namespace mf::audio
