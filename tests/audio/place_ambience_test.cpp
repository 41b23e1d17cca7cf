#include "audio/place_ambience.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::audio {
namespace {

constexpr int32_t kX = 4800, kY = 100, kZ = 4800;

// Chunks around (kX, kZ) loaded empty, so the blocks there are the ones the test writes; with
// `lava`, a pool two deep whose top (y = 97) lies three below the listener's feet and reaches
// 15 blocks out on every side.
world::World pool_world(world::WorldKind kind, bool lava) {
    world::World w = world::World::create(7003, world::ForestGenerator::Models, kind, 1, 1);
    const world::ChunkKey lo = world::chunk_key_of(kX - 48, kZ - 48);
    const world::ChunkKey hi = world::chunk_key_of(kX + 48, kZ + 48);
    for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
        for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
            state_of(w).loaded.try_emplace(world::ChunkKey{cx, cz}, world::ChunkKey{cx, cz});
    if (!lava) return w;
    for (int32_t x = kX - 15; x <= kX + 15; ++x)
        for (int32_t z = kZ - 15; z <= kZ + 15; ++z)
            for (int32_t y = kY - 4; y <= kY - 3; ++y)
                world::put_block(w, {x, y, z}, world::Block::Lava, 0);
    return w;
}

struct Pop {
    float time;
    SoundCue cue;
};

std::vector<Pop> listen(const world::World& w, float seconds, bool under_water, bool in_play, float gain) {
    PlaceAmbience state;
    std::vector<Pop> pops;
    const glm::vec3 ear{kX + 0.5f, kY + 0.2f, kZ + 0.5f};
    const int frames = static_cast<int>(seconds * 60.0f);
    std::vector<LoopRequest> loops;
    for (int i = 1; i <= frames; ++i) {
        loops.clear();
        if (auto cue = update_place_ambience(state, w, ear, {1.0f / 60.0f, under_water, false, in_play, gain},
                                             loops))
            pops.push_back({i / 60.0f, *cue});
    }
    return pops;
}

TEST(LavaPops, OnlyInPlayAboveWaterOffTheMoonAndNearLava) {
    struct Case {
        const char* name;
        world::WorldKind kind;
        bool lava, under_water, in_play, pops;
    };
    const Case cases[] = {
        {"in play by lava", world::WorldKind::Biomes, true, false, true, true},
        {"no lava", world::WorldKind::Biomes, false, false, true, false},
        {"under water", world::WorldKind::Biomes, true, true, true, false},
        {"not in play", world::WorldKind::Biomes, true, false, false, false},
        {"on the Moon", world::WorldKind::Moon, true, false, true, false},
    };
    for (const Case& c : cases) {
        const world::World w = pool_world(c.kind, c.lava);
        EXPECT_EQ(!listen(w, 10.0f, c.under_water, c.in_play, 1.0f).empty(), c.pops) << c.name;
    }
}

TEST(LavaPops, ComeHalfASecondToTwoSecondsApartOnTheLavaTop) {
    const world::World w = pool_world(world::WorldKind::Biomes, true);
    for (const float gain : {1.0f, 0.5f}) {
        const std::vector<Pop> pops = listen(w, 60.0f, false, true, gain);
        ASSERT_GT(pops.size(), 20u);
        // The first attempt comes on the first frame and the pool is under every column tried.
        EXPECT_FLOAT_EQ(pops[0].time, 1.0f / 60.0f);
        float shortest = 10.0f, longest = 0.0f, low = 10.0f, high = 0.0f;
        for (std::size_t i = 0; i < pops.size(); ++i) {
            const SoundCue& cue = pops[i].cue;
            EXPECT_EQ(cue.name, "lava_pop");
            EXPECT_EQ(cue.kind, 1u);
            EXPECT_FLOAT_EQ(cue.volume, 0.55f * gain);
            low = std::min(low, cue.pitch);
            high = std::max(high, cue.pitch);
            // The top face of the pool's upper layer, centred on its cell.
            EXPECT_EQ(cue.position[1], static_cast<float>(kY - 3) + 1.0f);
            EXPECT_EQ(cue.position[0] - std::floor(cue.position[0]), 0.5f);
            const float d = std::hypot(cue.position[0] - (kX + 0.5f), cue.position[2] - (kZ + 0.5f));
            EXPECT_LE(d, 15.5f);
            if (i == 0) continue;
            const float gap = pops[i].time - pops[i - 1].time;
            shortest = std::min(shortest, gap);
            longest = std::max(longest, gap);
        }
        EXPECT_GE(shortest, 0.5f - 1e-4f);
        EXPECT_LE(longest, 2.1f + 1.0f / 60.0f + 1e-4f);
        EXPECT_LT(shortest, 0.8f);  // the spread of the wait is used
        EXPECT_GT(longest, 1.7f);
        EXPECT_GE(low, 0.85f);
        EXPECT_LE(high, 1.15f);
        EXPECT_LT(low, 0.9f);
        EXPECT_GT(high, 1.1f);
    }
}

// The frame's loops from a landmark list held fixed (a worker started with a request pending, so
// nothing replaces it): altitude, the Moon, water and the waterfall duck.
TEST(PlaceLoops, AltitudeMoonWaterAndDuck) {
    const float K = 1.0f / 60.0f;  // elapsed after one frame
    const float abyss =
        0.825f + 0.175f * (0.5f * std::sin(1.3f + 0.083f * K) + 0.3f * std::sin(2.99f + 0.191f * K) +
                           0.2f * std::sin(0.91f + 0.037f * K));
    const float breath = 0.3f * (0.9f + 0.1f * std::sin(0.31f * K));
    constexpr float e = 0.5f, none = -1.0f;
    struct Case {
        const char* name;
        world::WorldKind kind;
        float y;
        bool under_water, lantern;
        // expected gains (none: not requested)
        float abyss, small, waterfall, breath, hum, drift, lantern_loop;
    };
    const Case cases[] = {
        {"on the ground", world::WorldKind::Biomes, 100.0f, false, false, 0.6f * abyss, 0.5f, 0.35f, none,
         none, none, none},
        {"at 1000 only the suit", world::WorldKind::Biomes, 1000.0f, false, false, none, none, 0.35f, breath,
         0.18f, 0.48f, none},
        {"half way up at 850", world::WorldKind::Biomes, 850.0f, false, false, 0.15f * abyss, 0.125f, 0.35f,
         0.5f * breath, 0.09f, 0.24f, none},
        {"under water a quarter, with the lantern", world::WorldKind::Biomes, 100.0f, true, true,
         0.15f * abyss, 0.125f, 0.35f, none, none, none, 0.42f},
        {"on the Moon the suit at full", world::WorldKind::Moon, 100.0f, false, false, 0.6f * abyss, 0.5f,
         0.35f, breath, 0.18f, 0.14f, none},
    };
    for (const Case& c : cases) {
        const world::World w = pool_world(c.kind, false);
        const glm::vec3 ear{kX + 0.5f, c.y, kZ + 0.5f};
        PlaceAmbience state;
        ASSERT_TRUE(state.worker.start());
        state.pending = true;
        state.refresh_timer = 100.0f;
        state.last = ear;
        state.landmarks = {{"amb_abyss", 0.6f}, {"amb_waterfall_small", 0.5f}, {"", 0.35f}};
        std::vector<LoopRequest> loops{{"amb_waterfall", 1.0f, 0.0f}};  // the base ambience's fall
        (void)update_place_ambience(state, w, ear, {1.0f / 60.0f, c.under_water, c.lantern, false, e}, loops);
        const auto gain_of = [&](std::string_view name) {
            float g = none;
            for (const LoopRequest& r : loops)
                if (r.name == name) g = r.gain;
            return g;
        };
        const std::pair<const char*, float> want[] = {
            {"amb_abyss", c.abyss},        {"amb_waterfall_small", c.small},
            {"amb_suit_breath", c.breath}, {"amb_suit_hum", c.hum},
            {"amb_space_drift", c.drift},  {"amb_underwater_lantern", c.lantern_loop}};
        for (const auto& [name, g] : want) {
            if (g == none)
                EXPECT_EQ(gain_of(name), none) << c.name << ": " << name;
            else
                EXPECT_NEAR(gain_of(name), g * e, 1e-5f) << c.name << ": " << name;
        }
        EXPECT_NEAR(gain_of("amb_waterfall"), c.waterfall, 1e-6f) << c.name;  // not scaled by e: not ours
        EXPECT_EQ(gain_of(""), none) << c.name;  // the duck entry is never requested
    }
}

}  // namespace
}  // namespace mf::audio
