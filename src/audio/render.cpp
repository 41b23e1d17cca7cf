// Voice rendering: resampling, distance and pan, gain glides, seamless loops, the underwater
// muffle and the soft limit.
#include <algorithm>
#include <cmath>

#include "audio/mixer.h"
#include "base/num.h"
#include "base/panic.h"

namespace mf::audio {
namespace {

constexpr float kMuffleMax = 0.95f;
constexpr float kMuffleTime = 0.07f;
constexpr float kMuffleCutoff = 1100.0f;
constexpr float kSilentGain = 0.00012f;
constexpr float kLimitKnee = 0.84f;
constexpr float kLimitSoftness = 0.15f;

struct Frame {
    float l, r;
};

// Sample `k` of the row, from whichever form it holds; a 16-bit value (or its high byte) reads
// as pcm16_to_float's.
float sample(const BankRow& row, uint64_t k) {
    if (!row.pcm8.empty()) return static_cast<float>(row.pcm8[k]) * 0x1p-7f;
    return row.pcm.empty() ? row.samples[k] : static_cast<float>(row.pcm[k]) * 0x1p-15f;
}

// Linear interpolation at source position `pos` (0 <= pos).
Frame read_at(const BankRow& row, double pos) {
    const uint64_t last = row.frames - 1;
    const uint64_t i0 = std::min(static_cast<uint64_t>(pos), last);
    const uint64_t i1 = std::min(i0 + 1, last);
    const float f = static_cast<float>(pos - static_cast<double>(i0));
    if (row.channels == 2) {
        const float l0 = sample(row, i0 * 2), l1 = sample(row, i1 * 2);
        const float r0 = sample(row, i0 * 2 + 1), r1 = sample(row, i1 * 2 + 1);
        return {l0 + (l1 - l0) * f, r0 + (r1 - r0) * f};
    }
    const float s0 = sample(row, i0), s1 = sample(row, i1);
    const float s = s0 + (s1 - s0) * f;
    return {s, s};
}

float limit(float x) {
    const float a = std::fabs(x) - kLimitKnee;
    if (!(a > 0.0f)) return x;
    const float y = kLimitKnee + a / (a / kLimitSoftness + 1.0f);
    return x < 0.0f ? -y : y;
}

}  // namespace

void render_block(Mixer& m, std::span<float> out, size_t n, uint32_t rate) {
    if (n == 0) return;
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n * 2), 0.0f);
    const MixerSnapshot& s = m.applied;
    const float R = static_cast<float>(rate);
    const float block_seconds = static_cast<float>(n) / R;
    const float old_muffle = m.muffle;
    const float goal = s.underwater ? kMuffleMax : 0.0f;
    const float new_muffle =
        old_muffle + (goal - old_muffle) * (1.0f - std::exp(-block_seconds / kMuffleTime));
    m.muffle = new_muffle;
    const float alpha = 1.0f - std::exp(-base::kTwoPi * kMuffleCutoff / R);
    const bool may_muffle = std::max(new_muffle, old_muffle) > 0.0001f;
    const float muffle_step = (new_muffle - old_muffle) / static_cast<float>(n);

    for (Voice& v : m.voices) {
        if (v.row >= m.bank->rows.size()) panic("a voice plays a row outside the sound bank");
        const BankRow& row = m.bank->rows[v.row];
        float att = 1.0f, pan = 0.0f;
        if (v.kind == 1) {
            const float dx = v.position[0] - s.listener[0], dy = v.position[1] - s.listener[1],
                        dz = v.position[2] - s.listener[2];
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (d < 76.0f) {
                att = cue_level(d);
                const float side = dx * s.right[0] + dy * s.right[1] + dz * s.right[2];
                pan = std::clamp(side / std::max(d, 1.65f), -0.94f, 0.94f);
            } else {
                att = 0.0f;
            }
        }
        const float category = v.music ? s.music : v.looping ? s.ambience : s.effects;
        if (category == 0.0f || s.master == 0.0f) v.gain_l = v.gain_r = 0.0f;
        const float G = s.master * category * att * v.volume * v.target;
        const float goal_l = G * std::sqrt(1.0f - pan) * 0.70710677f;
        const float goal_r = G * std::sqrt(1.0f + pan) * 0.70710677f;
        float tau;
        if (v.looping)
            tau = G > std::max(v.gain_l, v.gain_r) ? 0.48f : 0.36f;
        else
            tau = v.target == 0.0f && v.music ? 0.09f : 0.006f;
        const float k = std::exp(-block_seconds / tau);
        const float dl = (1.0f - k) * (goal_l - v.gain_l) / static_cast<float>(n);
        const float dr = (1.0f - k) * (goal_r - v.gain_r) / static_cast<float>(n);

        const double F = static_cast<double>(row.frames);
        const double xf = std::max(std::min(static_cast<double>(row.sample_rate) * 0.045, F * 0.15), 1.0);
        const double step = static_cast<double>(v.pitch) * row.sample_rate / static_cast<double>(rate);
        const double fade_frames = static_cast<double>(row.sample_rate) * 0.003;
        const bool muffled =
            may_muffle && (v.kind == 1 ? !has_prefix(row.name, "ui_")
                                       : v.looping && !v.music && !has_prefix(row.name, "amb_underwater") &&
                                             !has_prefix(row.name, "ui_"));
        float mu = old_muffle;

        for (size_t i = 0; i < n; ++i) {
            if (v.cursor >= F) {
                if (!v.looping) break;
                const double over = v.cursor - F;
                v.cursor = std::fmod(over, F - xf) + xf;
            }
            Frame x = read_at(row, v.cursor);
            if (!v.looping) {
                const float fade = static_cast<float>(std::min((F - v.cursor) / fade_frames, 1.0));
                x.l *= fade;
                x.r *= fade;
            } else if (v.cursor >= F - xf) {
                const double t = v.cursor - (F - xf);
                const Frame head = read_at(row, t);
                float w = static_cast<float>(t / xf);
                w = w * w * (3.0f - 2.0f * w);
                x.l += (head.l - x.l) * w;
                x.r += (head.r - x.r) * w;
            }
            if (muffled) {
                mu += muffle_step;
                v.filter[0] += (x.l - v.filter[0]) * alpha;
                v.filter[1] += (v.filter[0] - v.filter[1]) * alpha;
                v.filter[2] += (x.r - v.filter[2]) * alpha;
                v.filter[3] += (v.filter[2] - v.filter[3]) * alpha;
                x.l += (v.filter[1] - x.l) * mu;
                x.r += (v.filter[3] - x.r) * mu;
            }
            v.gain_l += dl;
            v.gain_r += dr;
            if (v.kind == 1) {
                const float mono = (x.l + x.r) * 0.5f;
                out[i * 2] += mono * v.gain_l;
                out[i * 2 + 1] += mono * v.gain_r;
            } else {
                out[i * 2] += x.l * v.gain_l;
                out[i * 2 + 1] += x.r * v.gain_r;
            }
            v.cursor += step;
        }
    }
    retire_voices(m);
    for (size_t i = 0; i < n * 2; ++i)
        out[i] = limit(out[i]);
}

void retire_voices(Mixer& m) {
    std::erase_if(m.voices, [&](const Voice& v) {
        const double frames = static_cast<double>(m.bank->rows[v.row].frames);
        const bool audible = v.target > 0.0f || std::max(v.gain_l, v.gain_r) > kSilentGain;
        if (v.looping) return !audible;
        if (v.music) return !(v.cursor < frames && audible);
        return !(v.cursor < frames);
    });
}

}  // namespace mf::audio
