#include "audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "base/panic.h"

namespace mf::audio {
namespace {

constexpr float kAudibleRange = 76.0f;
constexpr float kFadeBand = 18.0f;
constexpr float kReferenceDistance = 1.6f;
constexpr float kRollOff = 0.11f;
constexpr float kRollOffPower = 1.15f;
constexpr size_t kOneShotCap = 31;
constexpr float kStealMargin = 0.1f;
constexpr float kLoopPriority = 2.0f;
constexpr float kPitchGlide = 0.35f;
constexpr float kDeathRestart = 0.25f;

float draw(Mixer& m) {
    uint32_t s = m.random;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    m.random = s;
    return static_cast<float>(s >> 8) * 0x1p-24f;
}

// Removes voice i keeping the order of the rest.
void remove_ordered(Mixer& m, size_t i) {
    m.voices.erase(m.voices.begin() + static_cast<std::ptrdiff_t>(i));
}

bool snapshot_differs(const MixerSnapshot& a, const MixerSnapshot& b) {
    if (a.epoch != b.epoch || a.underwater != b.underwater) return true;
    for (int i = 0; i < 3; ++i)
        if (!(a.listener[i] == b.listener[i])) return true;
    for (int i = 0; i < 3; ++i)
        if (!(a.right[i] == b.right[i])) return true;
    if (!(a.master == b.master) || !(a.effects == b.effects) || !(a.ambience == b.ambience) || !(a.music == b.music))
        return true;
    if (!loop_slots_equal(a.loops, b.loops)) return true;
    // a is the applied snapshot, b the copy.
    if (!a.dead) return b.dead;
    return !b.dead || !(a.death_time == b.death_time);
}

Voice plain_voice(size_t row) {
    Voice v;
    v.row = row;
    return v;
}

}  // namespace

float cue_level(float distance) {
    if (!(distance < kAudibleRange)) return 0.0f;
    const float fade = std::clamp((kAudibleRange - distance) / kFadeBand, 0.0f, 1.0f);
    return fade / std::pow(std::max(distance - kReferenceDistance, 0.0f) * kRollOff + 1.0f, kRollOffPower);
}

Mixer new_mixer(SharedBank bank, std::shared_ptr<AudioShared> shared) {
    Mixer m;
    m.voices.reserve(kVoiceCapacity);
    m.rotation.assign(bank ? bank->rows.size() : 0, Rotation{});
    m.bank = std::move(bank);
    m.cues.reserve(kCueCapacity);
    m.shared = std::move(shared);
    return m;
}

bool loop_slots_equal(const std::array<LoopRequest, kLoopSlots>& a, const std::array<LoopRequest, kLoopSlots>& b) {
    for (size_t i = 0; i < kLoopSlots; ++i)
        if (!(a[i].gain == b[i].gain) || !(a[i].pitch == b[i].pitch) || a[i].name != b[i].name) return false;
    return true;
}

void poll_shared_state(Mixer& m) {
    if (m.shared) {
        MixerSnapshot copy;
        {
            std::lock_guard lock(m.shared->mutex);
            m.cues.clear();
            std::swap(m.cues, m.shared->queue);
            copy = m.shared->snapshot;
        }
        if (snapshot_differs(m.applied, copy)) sync_mixer_state(m, copy);
    }
    const Clock::time_point now = m.now();
    for (const QueuedCue& q : m.cues) {
        const auto age = q.queued > now ? Clock::duration::zero() : now - q.queued;
        if (age < std::chrono::milliseconds(500)) start_voice(m, q.cue);
    }
    m.cues.clear();
}

void sync_mixer_state(Mixer& m, const MixerSnapshot& s) {
    const bool epoch_changed = s.epoch != m.applied.epoch;
    if (epoch_changed) m.voices.clear();
    const bool was_dead = m.applied.dead;
    const float was_time = m.applied.death_time;
    m.applied = s;
    const SoundBank& bank = *m.bank;

    if (s.dead && (epoch_changed || !was_dead || was_time > s.death_time + kDeathRestart)) {
        if (const auto row = find_row(bank, "music_death"); !row) {
            ++m.missing;
        } else {
            std::erase_if(m.voices, [](const Voice& v) { return v.music && !v.looping; });
            const double p = static_cast<double>(m.sample_rate) * static_cast<double>(s.death_time);
            if (p < static_cast<double>(bank.rows[*row].frames)) {
                Voice v = plain_voice(*row);
                v.cursor = p;
                v.priority = kLoopPriority;
                v.music = true;
                m.voices.push_back(v);
                ++m.death_scores_started;
            }
        }
    }
    if (!s.dead && was_dead)
        for (Voice& v : m.voices)
            if (v.music && !v.looping) v.target = 0.0f;

    for (Voice& v : m.voices)
        if (v.looping) v.target = 0.0f;
    for (const LoopRequest& slot : s.loops) {
        if (!(slot.gain > 0.0f)) continue;
        const auto row = find_row(bank, slot.name);
        if (!row) continue;
        const float p = slot.pitch > 0.0f ? slot.pitch : 1.0f;
        auto playing = std::find_if(m.voices.begin(), m.voices.end(),
                                    [&](const Voice& v) { return v.looping && v.row == *row; });
        if (playing != m.voices.end()) {
            playing->target = slot.gain;
            playing->pitch = playing->pitch + (p - playing->pitch) * kPitchGlide;
            continue;
        }
        if (m.voices.size() >= kVoiceCapacity) {
            auto silent = std::find_if(m.voices.begin(), m.voices.end(),
                                       [](const Voice& v) { return v.looping && v.target == 0.0f; });
            if (silent == m.voices.end()) continue;
            *silent = m.voices.back();
            m.voices.pop_back();
        }
        Voice v = plain_voice(*row);
        v.pitch = p;
        v.target = slot.gain;
        v.priority = kLoopPriority;
        v.looping = true;
        v.music = has_prefix(slot.name, "music_");
        m.voices.push_back(v);
    }
}

void start_voice(Mixer& m, const SoundCue& cue) {
    const SoundBank& bank = *m.bank;
    const auto base = find_row(bank, cue.name);
    if (!base) {
        ++m.missing;
        return;
    }
    size_t row = *base;
    if (const uint32_t n = variant_count(bank, row); n >= 2) {
        Rotation& r = m.rotation[row];
        uint64_t e = 0;
        if (r.used) e = (r.last + 1 + static_cast<uint64_t>(std::floor(draw(m) * static_cast<float>(n - 1)))) % n;
        r.used = true;
        r.last = e;
        row += e;
    }
    const bool ui = has_prefix(cue.name, "ui_");
    float level = 1.0f;
    if (cue.kind == 1) {
        const float dx = cue.position.x - m.applied.listener[0];
        const float dy = cue.position.y - m.applied.listener[1];
        const float dz = cue.position.z - m.applied.listener[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!(d < kAudibleRange)) return;
        level = cue_level(d);
        if (!(level > 0.0f)) return;
    }
    if (!(cue.volume > 0.0f)) return;
    const bool step = has_prefix(cue.name, "step_");
    const float priority = ui ? 1.55f : cue.kind == 1 ? level : 1.18f;
    const size_t limit = ui ? 5 : step ? 4 : 7;

    if (!m.voices.empty()) {
        size_t copies = 0, oldest = m.voices.size();
        for (size_t i = 0; i < m.voices.size(); ++i)
            if (!m.voices[i].looping && m.voices[i].row == row) {
                if (copies++ == 0) oldest = i;
            }
        if (copies >= limit) remove_ordered(m, oldest);
    }
    if (!m.voices.empty()) {
        size_t one_shots = 0, lowest = m.voices.size();
        for (size_t i = 0; i < m.voices.size(); ++i) {
            const Voice& v = m.voices[i];
            if (v.looping || v.music) continue;
            ++one_shots;
            if (lowest == m.voices.size() || v.priority < m.voices[lowest].priority) lowest = i;
        }
        if (one_shots >= kOneShotCap) {
            if (m.voices[lowest].priority - priority > kStealMargin) return;
            remove_ordered(m, lowest);
        }
    }
    float pitch = cue.pitch, factor = 0.89f;
    if (!ui) {
        const float u1 = draw(m), u2 = draw(m);
        pitch *= step ? u1 * 0.032f + 0.984f : u1 * 0.08f + 0.96f;
        factor = u2 * 0.12f + 0.88f;
    }
    Voice v = plain_voice(row);
    v.kind = cue.kind;
    v.position[0] = cue.position.x;
    v.position[1] = cue.position.y;
    v.position[2] = cue.position.z;
    v.pitch = pitch;
    v.volume = cue.volume * factor;
    v.priority = priority;
    m.voices.push_back(v);
    ++m.effects_started;
}

}  // namespace mf::audio
