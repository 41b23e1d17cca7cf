// The mixer's cost: blocks of 256 frames at 48 kHz with N voices of the embedded bank (a mix of
// positioned one-shots and ambience loops, some under the underwater muffle). The counter
// "voice_frames_per_ms" is voices × frames mixed per millisecond of CPU.
#include <benchmark/benchmark.h>

#include "audio/bank.h"
#include "audio/mixer.h"

namespace {

using namespace mf::audio;

const SharedBank& bank() {
    static const SharedBank b = [] {
        auto loaded = load_sound_bank();
        return loaded ? *loaded : std::make_shared<const SoundBank>();
    }();
    return b;
}

void BM_MixBlock(benchmark::State& state) {
    const auto voices = static_cast<size_t>(state.range(0));
    const bool underwater = state.range(1) != 0;
    Mixer m = new_mixer(bank(), nullptr);
    m.sample_rate = 48000;
    MixerSnapshot s;
    s.underwater = underwater;
    const char* loops[] = {"amb_wind", "amb_forest_day", "amb_river", "amb_surf", "amb_cave", "amb_night"};
    for (size_t i = 0; i < std::min<size_t>(voices / 4, 6); ++i) s.loops[i] = {loops[i], 0.5f, 0.0f};
    sync_mixer_state(m, s);
    // One-shots long enough not to end: loops of the bank played as plain positioned voices.
    const auto row = find_row(*bank(), "amb_rain");
    while (m.voices.size() < voices) {
        Voice v;
        v.kind = 1;
        v.row = row.value_or(0);
        v.position[0] = static_cast<float>(m.voices.size() % 9) - 4.0f;
        v.position[2] = -3.0f;
        v.pitch = 0.9f + 0.01f * static_cast<float>(m.voices.size());
        v.target = 1.0f;
        m.voices.push_back(v);
    }
    if (m.voices.size() != voices) state.SkipWithError("voices missing");
    for (auto _ : state) {
        for (Voice& v : m.voices)
            if (!v.looping && v.cursor > 10000.0) v.cursor = 0.0;
        render_block(m, m.render, kBlockFrames, 48000);
        benchmark::DoNotOptimize(m.render.data());
    }
    if (m.voices.size() != voices) state.SkipWithError("voices retired while measuring");
    state.counters["voice_frames_per_ms"] = benchmark::Counter(
        static_cast<double>(state.iterations() * voices * kBlockFrames) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixBlock)->Args({8, 0})->Args({31, 0})->Args({52, 0})->Args({52, 1});

}  // namespace

BENCHMARK_MAIN();
