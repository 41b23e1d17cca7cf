#include "audio/frontend.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "audio/output.h"

namespace mf::audio {
namespace {

float clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

AudioFrontend::~AudioFrontend() {
    stop_audio(*this);
}

AudioFrontend audio_frontend_new() {
    return audio_frontend_new([] { return load_sound_bank(); }, AudioTiming{});
}

AudioFrontend audio_frontend_new(std::function<Result<SharedBank>()> load, const AudioTiming& timing) {
    AudioFrontend audio;
    audio.shared = std::make_shared<AudioShared>();
    auto thread = spawn_named("morrowfen-audio", [shared = audio.shared, load = std::move(load), timing] {
        audio_thread_main(shared, load, timing);
    });
    if (thread) audio.thread = std::move(*thread);
    return audio;
}

void queue_cue(AudioFrontend& audio, SoundCue cue) {
    if (!audio.shared) return;
    AudioShared& s = *audio.shared;
    std::lock_guard lock(s.mutex);
    if (s.queue.size() >= kCueCapacity) {
        s.queue_full.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    s.queue.push_back({Clock::now(), std::move(cue)});
}

void set_volumes(AudioFrontend& audio, float master, float effects, float ambience, float music) {
    if (!audio.shared) return;
    std::lock_guard lock(audio.shared->mutex);
    MixerSnapshot& s = audio.shared->snapshot;
    s.master = clamp01(master);
    s.effects = clamp01(effects);
    s.ambience = clamp01(ambience);
    s.music = clamp01(music);
}

void set_underwater(AudioFrontend& audio, bool underwater) {
    if (!audio.shared) return;
    std::lock_guard lock(audio.shared->mutex);
    audio.shared->snapshot.underwater = underwater;
}

void set_death_state(AudioFrontend& audio, bool dead, float seconds) {
    if (!audio.shared) return;
    std::lock_guard lock(audio.shared->mutex);
    MixerSnapshot& s = audio.shared->snapshot;
    s.dead = dead && std::isfinite(seconds) && seconds >= 0.0f;
    s.death_time = seconds;
}

void set_listener(AudioFrontend& audio, const float position[3], const float view[3]) {
    if (!audio.shared) return;
    if (!std::isfinite(position[0]) || !std::isfinite(position[1]) || !std::isfinite(position[2])) return;
    std::lock_guard lock(audio.shared->mutex);
    MixerSnapshot& s = audio.shared->snapshot;
    std::copy(position, position + 3, s.listener);
    const float len = std::hypot(view[0], view[2]);
    if (std::isfinite(len) && len > 0.0f) {
        s.right[0] = -view[2] / len;
        s.right[1] = 0.0f;
        s.right[2] = view[0] / len;
    }
}

void set_loops(AudioFrontend& audio, std::span<const LoopRequest> loops) {
    if (!audio.shared) return;
    std::vector<const LoopRequest*> keep;
    for (const LoopRequest& r : loops)
        if (!r.name.empty() && r.gain > 0.0f) keep.push_back(&r);
    std::stable_sort(keep.begin(), keep.end(), [](const LoopRequest* a, const LoopRequest* b) { return a->gain > b->gain; });
    std::lock_guard lock(audio.shared->mutex);
    auto& slots = audio.shared->snapshot.loops;
    slots.fill(LoopRequest{});
    for (size_t i = 0; i < std::min(keep.size(), kLoopSlots); ++i)
        slots[i] = {keep[i]->name, clamp01(keep[i]->gain), 0.0f};
}

void set_loop_pitches(AudioFrontend& audio, std::span<const std::pair<std::string, float>> pitches) {
    if (!audio.shared) return;
    std::lock_guard lock(audio.shared->mutex);
    auto& slots = audio.shared->snapshot.loops;
    for (const auto& [name, pitch] : pitches) {
        for (LoopRequest& slot : slots) {
            if (slot.name != name) continue;
            slot.pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.45f, 2.4f) : 0.0f;
            break;
        }
    }
}

void reset_audio(AudioFrontend& audio) {
    if (!audio.shared) return;
    std::lock_guard lock(audio.shared->mutex);
    MixerSnapshot& s = audio.shared->snapshot;
    s.dead = false;
    s.loops.fill(LoopRequest{});
    ++s.epoch;
}

std::string audio_status(const AudioFrontend& audio) {
    if (!audio.shared) return "{}";
    const AudioShared& s = *audio.shared;
    return fmt::format(
        "{{\"device_open\": {}, \"frames\": {}, \"voices\": {}, \"effects_started\": {}, \"death_scores_started\": {}, "
        "\"death_score_playing\": {}, \"missing\": {}, \"queue_full\": {}}}",
        s.device_open.load(), s.frames.load(), s.voices.load(), s.effects_started.load(), s.death_scores_started.load(),
        s.death_score_playing.load(), s.missing.load(), s.queue_full.load());
}

void stop_audio(AudioFrontend& audio) {
    if (!audio.shared) return;
    {
        std::lock_guard lock(audio.shared->mutex);
        audio.shared->stop = true;
    }
    audio.shared->wake.notify_all();
    if (audio.thread.joinable()) (void)audio.thread.join();
}

}  // namespace mf::audio
