#pragma once
// The mixer: what the game wants heard (cues and one snapshot, shared under one mutex) and the
// voices the device callback plays from them.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/bank.h"
#include "audio/sound_cue.h"

namespace mf::audio {

inline constexpr size_t kLoopSlots = 20;
inline constexpr size_t kCueCapacity = 96;
inline constexpr size_t kVoiceCapacity = 52;
inline constexpr size_t kBlockFrames = 256;

using Clock = std::chrono::steady_clock;

struct QueuedCue {
    Clock::time_point queued;
    SoundCue cue;
};

struct LoopRequest {
    std::string name;
    float gain = 0.0f;   // 0..1
    float pitch = 0.0f;  // 0 or less plays at 1
};

struct MixerSnapshot {
    bool dead = false;
    float death_time = 0.0f;
    std::array<LoopRequest, kLoopSlots> loops{};
    float master = 1.0f, effects = 1.0f, ambience = 1.0f, music = 1.0f;
    uint64_t epoch = 0;
    float listener[3] = {0.0f, 0.0f, 0.0f};
    float right[3] = {1.0f, 0.0f, 0.0f};
    bool underwater = false;
};

// Shared between the game thread (the front-end) and the device callback.
struct AudioShared {
    std::mutex mutex;
    std::condition_variable wake;  // stop_audio wakes the audio thread's waits
    std::vector<QueuedCue> queue;  // guarded; capacity kCueCapacity
    MixerSnapshot snapshot;        // guarded
    std::atomic<uint64_t> frames{0}, effects_started{0}, death_scores_started{0}, missing{0}, queue_full{0},
        voices{0};
    std::atomic<bool> stop{false}, device_open{false}, death_score_playing{false};

    AudioShared() { queue.reserve(kCueCapacity); }
};

struct Voice {
    uint32_t kind = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    size_t row = 0;
    double cursor = 0.0;
    float gain_l = 0.0f, gain_r = 0.0f;
    float filter[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // left stage 1, left stage 2, right stage 1, right stage 2
    float pitch = 1.0f;
    float volume = 1.0f;
    float target = 1.0f;
    float priority = 0.0f;
    bool looping = false;
    bool music = false;
};

struct Rotation {
    bool used = false;
    uint64_t last = 0;
};

struct Mixer {
    std::vector<Voice> voices;
    std::vector<Rotation> rotation;
    MixerSnapshot applied;
    SharedBank bank;
    uint64_t effects_started = 0, death_scores_started = 0, missing = 0;
    uint32_t random = 0x674dc595u;
    float muffle = 0.0f;
    std::vector<QueuedCue> cues;
    std::shared_ptr<AudioShared> shared;  // may be empty for an offline mixer
    uint32_t channels = 2;
    uint32_t sample_rate = 48000;
    std::array<float, kBlockFrames * 2> render{};
    // The clock read once per poll; a seam for tests.
    Clock::time_point (*now)() = &Clock::now;
};

// Sound families go by name prefix ("ui_", "step_", "amb_", "music_").
inline bool has_prefix(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && name.substr(0, prefix.size()) == prefix;
}

Mixer new_mixer(SharedBank bank, std::shared_ptr<AudioShared> shared);

// The level of a positioned sound `distance` from the listener: 1 within 1.6, rolling off, faded
// out over the last 18 before 76, 0 from 76 (and for NaN).
float cue_level(float distance);

// True when the 20 slots have equal gains, pitches and names.
bool loop_slots_equal(const std::array<LoopRequest, kLoopSlots>& a, const std::array<LoopRequest, kLoopSlots>& b);

// The first step of every device callback: takes the queued cues and the snapshot, applies a
// changed snapshot and starts voices for cues younger than 0.5 s.
void poll_shared_state(Mixer& mixer);
// Applies a snapshot: epoch, death score and loops.
void sync_mixer_state(Mixer& mixer, const MixerSnapshot& snapshot);
// Starts (or refuses) the voice of one cue.
void start_voice(Mixer& mixer, const SoundCue& cue);

// Renders `frames` (1..256) stereo frames at `rate` into out (2 × frames floats); 0 does nothing.
void render_block(Mixer& mixer, std::span<float> out, size_t frames, uint32_t rate);
// Drops the voices that are done, keeping the order of the rest.
void retire_voices(Mixer& mixer);

}  // namespace mf::audio
