#include "audio/place_ambience.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "audio/sound_sites.h"
#include "world/gen/waters/sea_life.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_layout.h"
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
        for (const LoopRequest& r : loops)
            EXPECT_EQ(r.pitch, 0.0f) << c.name << ": " << r.name << " plays at its own pitch";
    }
}

// Each landmark kind at its centre (near = core = 1) and at 0.85 of its radius (near = 0.5,
// core = 0); past 1.15 radii a landmark adds nothing.
TEST(Landmarks, EachKindAtItsCentreAndPartWayOut) {
    constexpr uint64_t seed = 7003;
    ASSERT_TRUE(world::extreme_relief_allowed(seed));
    const auto& features = world::extreme_relief_layout(seed).features;
    ASSERT_GE(features.size(), 8u);
    using K = world::ExtremeKind;
    for (const world::ExtremeFeature& f : features) {
        for (const float out : {0.0f, 0.85f, 1.2f}) {
            const float near = out == 0.0f ? 1.0f : out == 0.85f ? 0.5f : 0.0f;
            const float core = out == 0.0f ? 1.0f : 0.0f;
            const float x = f.centre_x + out * f.radius, y = 60.0f, z = f.centre_z;
            SCOPED_TRACE(::testing::Message() << "kind " << int(f.kind) << " at " << out << " radii");
            const AmbienceLoops loops = landmark_ambience(seed, true, x, y, z);
            const SiteLevels levels = sound_site_levels(seed, true, x, y, z);
            AmbienceLoops want;
            if (near > 0.0f) {
                if (f.kind == K::TheAbyss) want.emplace_back("amb_abyss", 0.35f * near + 0.5f * core);
                if (f.kind == K::Caldera) want.emplace_back("amb_caldera", 0.3f * near + 0.55f * core);
                if (f.kind == K::SkyArches) want.emplace_back("amb_sea_arches", 0.45f * near);
            }
            const float canyon = f.kind == K::TitanTablelands || f.kind == K::GreatRift ? 0.5f * near
                                 : f.kind == K::NeedleForest                            ? 0.32f * near
                                                                                        : 0.0f;
            float small = levels.small * 0.75f;
            if (f.kind == K::CascadeTerraces) small = std::max(small, 0.55f * near);
            want.emplace_back("amb_canyon_wind", canyon);
            want.emplace_back("amb_waterfall_small", std::min(small, 0.85f));
            want.emplace_back("amb_waterfall_giant", levels.giant * 0.95f);
            want.emplace_back("amb_waterfall_crevasse", levels.crevasse * 0.8f);
            want.emplace_back("", levels.duck);
            ASSERT_EQ(loops.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(loops[i].first, want[i].first);
                EXPECT_NEAR(loops[i].second, want[i].second, 1e-4f) << want[i].first;
            }
        }
    }
}

// Sea life sounds by nearness: full right at a plant, 0.62 of the gain under water as algae.
TEST(SeaLife, NearnessIsFullAtAPlant) {
    constexpr uint64_t seed = 7003;
    std::optional<glm::vec3> plant;
    for (int32_t t = 220; t < 240 && !plant; ++t)
        for (const auto& piece : world::sea_life_of_tile(seed, t, t))
            if (!piece.meadow) {
                plant = glm::vec3(piece.position[0], piece.position[1], piece.position[2]);
                break;
            }
    ASSERT_TRUE(plant);
    PlaceAmbience state;
    EXPECT_FLOAT_EQ(sea_life_nearness(state, seed, *plant), 1.0f);
    // 20 blocks above the sea floor nothing is within 14.
    EXPECT_EQ(sea_life_nearness(state, seed, *plant + glm::vec3(0.0f, 20.0f, 0.0f)), 0.0f);

    const world::World w =
        world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    PlaceAmbience listener;
    std::vector<LoopRequest> loops;
    (void)update_place_ambience(listener, w, *plant, {1.0f / 60.0f, true, false, false, 0.5f}, loops);
    float algae = -1.0f;
    for (const LoopRequest& r : loops)
        if (r.name == "amb_underwater_algae") algae = r.gain;
    EXPECT_FLOAT_EQ(algae, 0.62f * 0.5f);
}

// Landmarks are worked out again after a move of more than 6, not at 6 exactly.
TEST(PlaceLoops, RefreshedAfterAMoveOfMoreThanSix) {
    const world::World w = pool_world(world::WorldKind::Biomes, false);
    PlaceAmbience state;
    std::vector<LoopRequest> loops;
    const glm::vec3 start{kX + 0.5f, kY + 0.5f, kZ + 0.5f};
    (void)update_place_ambience(state, w, start, {0.01f, false, false, false, 1.0f}, loops);
    ASSERT_EQ(state.last, start);
    ASSERT_FALSE(state.pending);
    const glm::vec3 six = start + glm::vec3(6.0f, 0.0f, 0.0f);
    (void)update_place_ambience(state, w, six, {0.01f, false, false, false, 1.0f}, loops);
    EXPECT_EQ(state.last, start);
    const glm::vec3 past = start + glm::vec3(6.0f, 0.0f, 0.25f);
    (void)update_place_ambience(state, w, past, {0.01f, false, false, false, 1.0f}, loops);
    EXPECT_EQ(state.last, past);
}

// The first lava attempt comes on the first frame even when that frame takes no time.
TEST(LavaPops, FirstAttemptOnTheFirstFrameEvenAtZeroTime) {
    const world::World w = pool_world(world::WorldKind::Biomes, true);
    PlaceAmbience state;
    std::vector<LoopRequest> loops;
    const auto cue = update_place_ambience(state, w, {kX + 0.5f, kY + 0.2f, kZ + 0.5f},
                                           {0.0f, false, false, true, 1.0f}, loops);
    ASSERT_TRUE(cue);
    EXPECT_EQ(cue->name, "lava_pop");
}

}  // namespace
}  // namespace mf::audio
