// The creatures' splashes: their droplets and the cues heard within 40 of the listener.
#include "game/creatures/living/water_cues.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/core/events.h"

namespace mf::game {
namespace {

// A fall throws droplets of J = min((0.45 · min(size, 2) + 0.55) · strength, 2.35), trunc(7 J) + 8 of
// them, and sounds at min(1, 0.3 I + 0.35) of the unheld I; a panic J = 0.45 + 0.25 · min(size, 2)
// at 0.62; a drowning only gurgles, at 0.7. The pitch is 1.3 − 0.22 · size held to 0.75..1.35.
TEST(WaterCues, DropletsVolumesAndPitchesByKind) {
    struct Case {
        const char* what;
        int32_t kind;
        float size, strength;
        std::optional<float> intensity;
        uint64_t count;
        const char* cue;
        float volume, pitch;
    };
    const Case cases[] = {
        {"a fall", 0, 1.0f, 1.0f, 1.0f, 15, "creature_splash_fall", 0.65f, 1.08f},
        {"a big hard fall", 0, 3.0f, 2.0f, 2.35f, 24, "creature_splash_fall", 1.0f, 0.75f},
        {"a fall of no strength", 0, 1.0f, 0.0f, 0.0f, 8, "creature_splash_fall", 0.35f, 1.08f},
        {"a panic", 1, 1.0f, 0.3f, 0.7f, 12, "creature_panic_splash", 0.62f, 1.08f},
        {"a big panic", 1, 4.0f, 0.3f, 0.95f, 14, "creature_panic_splash", 0.62f, 0.75f},
        {"a drowning", 2, 0.2f, 1.0f, std::nullopt, 0, "creature_drown_gurgle", 0.7f, 1.256f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Events ev;
        const CreatureSplash splash{{3.0f, 4.0f, 5.0f}, k.kind, k.strength, k.size};
        const std::vector<SplashBurst> bursts = water_cues({&splash, 1}, {3.0f, 4.0f, 20.0f}, ev);
        ASSERT_EQ(bursts.size(), k.intensity ? 1u : 0u);
        if (k.intensity) {
            EXPECT_EQ(bursts[0].position, splash.position);
            EXPECT_NEAR(bursts[0].intensity, *k.intensity, 1e-6f);
            EXPECT_EQ(bursts[0].count, k.count);
        }
        ASSERT_EQ(ev.sounds.size(), 1u);
        EXPECT_EQ(ev.sounds[0].name, k.cue);
        EXPECT_NEAR(ev.sounds[0].volume, k.volume, 1e-6f);
        EXPECT_NEAR(ev.sounds[0].pitch, k.pitch, 1e-6f);
        EXPECT_EQ(ev.sounds[0].position, splash.position);
    }
}

// Cues are heard only closer than 40; the droplets come however far; other kinds do nothing.
TEST(WaterCues, HeardWithinFortyOnly) {
    struct Case {
        int32_t kind;
        float away;
        size_t bursts, cues;
    };
    for (const Case& k : {Case{0, 39.9f, 1, 1}, Case{0, 40.0f, 1, 0}, Case{1, 40.0f, 1, 0},
                          Case{2, 40.0f, 0, 0}, Case{2, 39.9f, 0, 1}, Case{3, 1.0f, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << "kind " << k.kind << " at " << k.away);
        Events ev;
        const CreatureSplash splash{{0.0f, 0.0f, 0.0f}, k.kind, 1.0f, 1.0f};
        EXPECT_EQ(water_cues({&splash, 1}, {0.0f, 0.0f, k.away}, ev).size(), k.bursts);
        EXPECT_EQ(ev.sounds.size(), k.cues);
    }
}

}  // namespace
}  // namespace mf::game
