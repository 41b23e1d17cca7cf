#include "probe/gameplay/audio_probe.h"

#include <algorithm>
#include <cmath>

#include "base/files.h"

namespace mf::probe {
namespace {

using base::json::Value;
constexpr uint32_t kRate = 48000;

audio::Mixer fresh(const audio::SharedBank& bank) {
    audio::Mixer m = audio::new_mixer(bank, nullptr);
    m.sample_rate = kRate;
    return m;
}

double left_rms(const StereoFrames& f) {
    return channel_rms(f)[0];
}

double peak_level(const StereoFrames& f) {
    double p = 0.0;
    for (const auto& fr : f)
        for (float x : fr)
            if (!std::isnan(x)) p = std::max(p, static_cast<double>(std::fabs(x)));
    return p;
}

bool has_non_finite(const StereoFrames& f) {
    for (const auto& fr : f)
        for (float x : fr)
            if (!std::isfinite(x)) return true;
    return false;
}

bool all_zero(const StereoFrames& f) {
    for (const auto& fr : f)
        if (fr[0] != 0.0f || fr[1] != 0.0f) return false;
    return true;
}

Value pair(const std::array<double, 2>& p) {
    auto num = [](double v) { return std::isfinite(v) ? Value(v) : Value(nullptr); };
    return Value(Value::Array{num(p[0]), num(p[1])});
}

audio::SoundCue cue(bool positioned, float x, float z, const char* name, float volume) {
    return {positioned ? 1u : 0u, glm::vec3(x, 0.0f, z), name, volume, 1.0f};
}

std::array<double, 2> render_positioned_cue(const audio::SharedBank& bank, float x, float effects) {
    audio::Mixer m = fresh(bank);
    audio::MixerSnapshot s;
    s.effects = effects;
    s.ambience = 0.0f;
    audio::sync_mixer_state(m, s);
    audio::start_voice(m, cue(true, x, -1.5f, "swing_crosscut", 1.0f));
    return channel_rms(render_frames(m, 96000));
}

StereoFrames render_cue_after_settle(const audio::SharedBank& bank, bool underwater, const audio::SoundCue& c) {
    audio::Mixer m = fresh(bank);
    audio::MixerSnapshot s;
    s.underwater = underwater;
    audio::sync_mixer_state(m, s);
    render_frames(m, 24000);
    audio::start_voice(m, c);
    return render_frames(m, 48000);
}

StereoFrames render_underwater_bed(const audio::SharedBank& bank, bool underwater) {
    audio::Mixer m = fresh(bank);
    audio::MixerSnapshot s;
    s.loops[0] = {"amb_underwater", 0.7f, 0.0f};
    s.underwater = underwater;
    audio::sync_mixer_state(m, s);
    return render_frames(m, 24000);
}

// Low-passed and differenced energies of the left channel.
std::array<double, 2> filtered_levels(const StereoFrames& f) {
    double y = 0.0, prev = 0.0, low = 0.0, high = 0.0;
    for (const auto& fr : f) {
        const double x = fr[0];
        y += 0.025 * (x - y);
        low += y * y;
        high += (x - prev) * (x - prev);
        prev = x;
    }
    return {std::sqrt(low), std::sqrt(high)};
}

void append(StereoFrames& to, const StereoFrames& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

StereoFrames render_frames(audio::Mixer& m, size_t n) {
    StereoFrames out(n);
    for (size_t at = 0; at < n; at += audio::kBlockFrames) {
        const size_t len = std::min(audio::kBlockFrames, n - at);
        audio::render_block(m, m.render, len, kRate);
        for (size_t i = 0; i < len; ++i) out[at + i] = {m.render[i * 2], m.render[i * 2 + 1]};
    }
    return out;
}

std::array<double, 2> channel_rms(const StereoFrames& f) {
    double l = 0.0, r = 0.0;
    for (const auto& fr : f) {
        l += static_cast<double>(fr[0]) * fr[0];
        r += static_cast<double>(fr[1]) * fr[1];
    }
    const double n = static_cast<double>(std::max<size_t>(f.size(), 1));
    return {std::sqrt(l / n), std::sqrt(r / n)};
}

Result<void> write_probe_wav(const std::filesystem::path& path, const StereoFrames& frames) {
    return base::write_file_atomic(path, [&](base::json::Sink& sink) -> Result<void> {
        std::string b;
        auto u16 = [&](uint32_t v) {
            b.push_back(static_cast<char>(v & 0xff));
            b.push_back(static_cast<char>((v >> 8) & 0xff));
        };
        auto u32 = [&](uint32_t v) {
            u16(v & 0xffff);
            u16(v >> 16);
        };
        const auto data = static_cast<uint32_t>(frames.size() * 4);
        b += "RIFF";
        u32(data + 36);
        b += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(2);
        u32(kRate);
        u32(kRate * 4);
        u16(4);
        u16(16);
        b += "data";
        u32(data);
        for (const auto& fr : frames)
            for (float x : fr) {
                const double v = std::clamp(std::round(static_cast<double>(x) * 32767.0), -32768.0, 32767.0);
                u16(static_cast<uint16_t>(static_cast<int16_t>(std::isnan(v) ? 0.0 : v)));
            }
        return sink.write(b);
    });
}

Result<Value> run_audio_probe(const std::filesystem::path& out_dir) {
    auto bank = audio::load_sound_bank();
    if (!bank) return fail(std::move(bank.error()));
    return run_audio_probe(out_dir, *bank);
}

Result<Value> run_audio_probe(const std::filesystem::path& out_dir, const audio::SharedBank& shared) {
    const audio::SoundBank& bank = *shared;
    // Footsteps: three takes for each of 44 surfaces.
    size_t surfaces = 0;
    for (size_t i = 0; i < bank.rows.size(); ++i) {
        const std::string& n = bank.rows[i].name;
        if (!audio::has_prefix(n, "step_") || n.ends_with("_2") || n.ends_with("_3")) continue;
        if (audio::variant_count(bank, i) < 3) return fail("Foot contact missing a take: " + n);
        ++surfaces;
    }
    if (surfaces != 44) return fail("Missing material footsteps");
    const auto score = audio::find_row(bank, "music_death");
    if (!score) return fail("Missing death cue");
    const audio::BankRow& score_row = bank.rows[*score];
    const double seconds = static_cast<double>(score_row.frames) / score_row.sample_rate;
    if (!(seconds > 5.0) || score_row.channels != 2) return fail("Death score must be a stereo musical phrase");

    // The death score: reference, held screen, old save, resume, mutes, respawn.
    audio::Mixer M = fresh(shared);
    audio::MixerSnapshot S;
    S.effects = 0.0f;
    S.ambience = 0.0f;
    S.dead = true;
    S.death_time = 0.0f;
    audio::sync_mixer_state(M, S);
    const StereoFrames reference = render_frames(M, static_cast<size_t>(std::ceil(48000.0 * seconds)) + 256);
    const auto stereo_rms = channel_rms(reference);
    float spread = 0.0f;
    for (const auto& fr : reference) spread += std::fabs(fr[0] - fr[1]);
    spread /= static_cast<float>(std::max<size_t>(reference.size(), 1));
    if (!(stereo_rms[0] > 0.004 && stereo_rms[1] > 0.004 && spread > 0.0005f && M.voices.empty()))
        return fail("Silent, mono or looping death cue");
    if (auto w = write_probe_wav(out_dir / "death-score.wav", reference); !w) return fail(std::move(w.error()));
    for (float t : {0.1f, 1.0f, 4.0f, 10.0f, 15.0f, 60.0f}) {
        S.death_time = t;
        audio::sync_mixer_state(M, S);
        if (!M.voices.empty()) return fail("Death music restarted from a held death screen");
    }
    S.dead = false;
    audio::sync_mixer_state(M, S);
    S.dead = true;
    S.death_time = 60.0f;
    audio::sync_mixer_state(M, S);
    if (!M.voices.empty()) return fail("An old save replayed the score");
    S.death_time = 4.0f;
    audio::sync_mixer_state(M, S);
    const StereoFrames resumed = render_frames(M, 24000);
    double resume_error = 0.0;
    if (reference.size() > 201600) {
        const size_t n = std::min<size_t>(14400, reference.size() - 201600);
        for (size_t i = 0; i < n; ++i)
            resume_error = std::max(resume_error, std::fabs(static_cast<double>(resumed[9600 + i][0]) -
                                                            static_cast<double>(reference[201600 + i][0])));
    }
    if (!(resume_error < 0.0005)) return fail("Mid-fall soundtrack resume lost its musical position");
    for (float* bus : {&S.music, &S.master}) {
        *bus = 0.0f;
        audio::sync_mixer_state(M, S);
        if (!all_zero(render_frames(M, 1024))) return fail("Death music leaked through mute");
        *bus = 1.0f;
        audio::sync_mixer_state(M, S);
        if (!(left_rms(render_frames(M, 12000)) > 0.002)) return fail("Death music failed to unmute");
    }
    S.dead = false;
    audio::sync_mixer_state(M, S);
    render_frames(M, 48000);
    if (!M.voices.empty()) return fail("Death music carried into respawn");
    Value::Object death;
    death.emplace("seconds", Value(seconds));
    death.emplace("channels", Value(uint64_t{score_row.channels}));
    death.emplace("stereo_rms", pair(stereo_rms));
    death.emplace("resume_max_error", Value(resume_error));
    death.emplace("no_retrigger", Value(true));
    death.emplace("music_and_master_mute", Value(true));
    death.emplace("file", Value("death-score.wav"));

    for (const char* name : {"swing_crosscut", "step_grass", "step_grass_2", "ui_click", "amb_forest_day", "amb_river",
                             "rirarod_attack", "weapon_hit", "hound_attack"})
        if (!audio::find_row(bank, name)) return fail(std::string("Missing recorded sound ") + name);

    const auto A = render_positioned_cue(shared, -2.0f, 1.0f), B = render_positioned_cue(shared, 2.0f, 1.0f),
               C = render_positioned_cue(shared, 32.0f, 1.0f), D = render_positioned_cue(shared, 2.0f, 0.0f);
    if (!(A[0] > 1.6 * A[1] && B[1] > 1.6 * B[0] && B[1] > 3.0 * C[1] && D[0] == 0.0 && D[1] == 0.0))
        return fail("Positional sound level or mute failed");

    for (int busn = 0; busn < 3; ++busn) {
        audio::Mixer m = fresh(shared);
        audio::MixerSnapshot s;
        float* bus = busn == 0 ? &s.master : busn == 1 ? &s.effects : &s.ambience;
        if (busn != 1) s.loops[0] = {"amb_forest_day", 0.75f, 0.0f};
        audio::sync_mixer_state(m, s);
        if (busn != 2) audio::start_voice(m, cue(false, 0.0f, 0.0f, "amb_river", 1.0f));
        if (!(left_rms(render_frames(m, 16000)) > 0.0001)) return fail("Silent active-mute test source");
        *bus = 0.0f;
        audio::sync_mixer_state(m, s);
        if (!all_zero(render_frames(m, 1024)))
            return fail("Bus " + std::to_string(busn) + " leaked audible samples after muting");
        *bus = 1.0f;
        audio::sync_mixer_state(m, s);
        if (!(left_rms(render_frames(m, 16000)) > 0.0001)) return fail("Muted bus did not resume");
    }

    const audio::SoundCue hit = cue(true, 0.0f, -1.0f, "weapon_hit", 1.0f);
    const auto dry = filtered_levels(render_cue_after_settle(shared, false, hit));
    const auto wet = filtered_levels(render_cue_after_settle(shared, true, hit));
    const std::array<double, 2> ratios{wet[0] / dry[0], wet[1] / dry[1]};
    if (!(ratios[0] > 0.35 && 0.65 * ratios[0] > ratios[1]))
        return fail("Underwater high frequency response: " + base::json::to_compact(pair(ratios)));
    const audio::SoundCue click = cue(false, 0.0f, 0.0f, "ui_click", 1.0f);
    if (render_cue_after_settle(shared, false, click) != render_cue_after_settle(shared, true, click))
        return fail("Interface was muffled under water");
    if (render_underwater_bed(shared, false) != render_underwater_bed(shared, true))
        return fail("Underwater ambience was filtered twice");

    audio::Mixer X = fresh(shared);
    audio::MixerSnapshot xs;
    xs.loops[0] = {"amb_forest_day", 0.32f, 0.0f};
    xs.loops[1] = {"amb_river", 0.28f, 0.0f};
    audio::sync_mixer_state(X, xs);
    StereoFrames mix = render_frames(X, 24000);
    const auto ambience_rms = channel_rms(mix);
    if (!(ambience_rms[0] > 0.0001) || X.voices.size() != 2) return fail("Silent ambience");
    struct Hit {
        const char* name;
        float x, seconds;
    };
    static constexpr Hit kHits[] = {{"step_grass", -1.4f, 0.36f},  {"step_grass", -0.8f, 0.36f},
                                    {"swing_crosscut", 0.8f, 0.16f}, {"weapon_hit", 2.0f, 0.55f},
                                    {"rirarod_attack", -2.9f, 0.78f}, {"hound_attack", 4.0f, 0.85f},
                                    {"ui_click", 0.0f, 0.38f}};
    for (const Hit& h : kHits) {
        const bool ui = audio::has_prefix(h.name, "ui_");
        audio::start_voice(X, ui ? cue(false, 0.0f, 0.0f, h.name, 0.7f) : cue(true, h.x, -1.2f, h.name, 0.8f));
        append(mix, render_frames(X, static_cast<size_t>(h.seconds * 48000.0f)));
    }
    xs.loops = {};
    audio::sync_mixer_state(X, xs);
    append(mix, render_frames(X, 192000));
    if (!X.voices.empty() || X.missing != 0) return fail("Audio tail did not clear");
    const double peak = peak_level(mix);
    if (!(peak > 0.02 && peak <= 0.991) || has_non_finite(mix))
        return fail("Silent or clipping output: " + std::to_string(peak));
    if (auto w = write_probe_wav(out_dir / "audio-mix.wav", mix); !w) return fail(std::move(w.error()));

    Value::Object o;
    o.emplace("assets", Value(uint64_t{bank.rows.size()}));
    o.emplace("footstep_surfaces", Value(uint64_t{surfaces}));
    o.emplace("takes_per_surface", Value(uint64_t{3}));
    o.emplace("death_music", Value(std::move(death)));
    o.emplace("sample_rate", Value(uint64_t{kRate}));
    o.emplace("channels", Value(uint64_t{2}));
    o.emplace("left_source_rms", pair(A));
    o.emplace("right_source_rms", pair(B));
    o.emplace("distant_source_rms", pair(C));
    o.emplace("muted_effects_rms", pair(D));
    o.emplace("active_master_effects_ambience_mute_is_digital_zero", Value(true));
    o.emplace("underwater_low_high_transmission", pair(ratios));
    o.emplace("ui_and_underwater_bed_preserved", Value(true));
    o.emplace("ambience_rms", pair(ambience_rms));
    o.emplace("effects_started", Value(uint64_t{X.effects_started}));
    o.emplace("voices_after_fade", Value(uint64_t{X.voices.size()}));
    o.emplace("missing", Value(uint64_t{X.missing}));
    o.emplace("peak", Value(peak));
    o.emplace("file", Value("audio-mix.wav"));
    return Value(std::move(o));
}

}  // namespace mf::probe
