// The short-lived effects as drawn boxes (particles, flames, fire puffs, splash droplets), the
// tick's flames around the listener, and the splash droplets' own motion.
#include "game/effects/effect_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "base/num.h"
#include "game/core/sight/world_probes.h"
#include "game/destruction/destruction_draw.h"
#include "game/effects/fire_effects.h"
#include "game/effects/water_drops.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "game_test_world.h"
#include "models/posed_part.h"
#include "world/core/block.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;

glm::vec3 drawn_size(const models::PosedPart& p) {
    return {glm::length(glm::vec3(p.model[0])), glm::length(glm::vec3(p.model[1])),
            glm::length(glm::vec3(p.model[2]))};
}

EffectParticle piece(uint32_t kind, float age, float lifetime, bool pinned = false) {
    EffectParticle p;
    p.material = kind;
    p.age = age;
    p.life = lifetime;
    p.pinned = pinned;
    p.size = glm::vec3(0.2f, 0.1f, 0.4f);
    p.position = {1.0f, 2.0f, 3.0f};
    p.color = {0.5f, 0.4f, 0.3f, 0.8f};
    return p;
}

TEST(EffectDraw, ParticlesKeepTheirSizeThenShrinkAndSmokeFadesInAndOut) {
    struct Case {
        const char* what;
        EffectParticle p;
        float size_factor;  // of the particle's scale; 0 means not drawn
        float alpha;
        uint32_t surface;
    };
    EffectParticle grown = piece(kPlainParticle, 0.5f, 1.0f);
    grown.growth = 2.0f;
    EffectParticle smoke = piece(kSmokeParticle, 0.5f, 1.0f);
    smoke.opacity = 0.3f;
    smoke.growth = 1.0f;
    const float smoke_scale = 1.0f + 0.25f * 0.5f + 2.2f * (1.0f - std::exp(-0.65f));
    EffectParticle fresh_smoke = piece(kSmokeParticle, 0.0f, 1.0f);
    const std::vector<Case> cases{
        {"plain at 70 % of its life", piece(kPlainParticle, 0.7f, 1.0f), 1.0f, 0.8f, kPlainSurface},
        {"plain at 85 %", piece(kPlainParticle, 0.85f, 1.0f), 0.5f, 0.8f, kPlainSurface},
        {"plain at its end", piece(kPlainParticle, 1.0f, 1.0f), 0.0f, 0.0f, kPlainSurface},
        {"protected glow at its end", piece(kGlowParticle, 2.0f, 2.0f, true), 0.3f, 0.8f, kGlowSurface},
        {"protected glow half-way", piece(kGlowParticle, 1.0f, 2.0f, true), 0.65f, 0.8f, kGlowSurface},
        {"growing plain", grown, 2.0f, 0.8f, kPlainSurface},
        {"smoke half-way", smoke, smoke_scale, 0.3f * std::pow(0.5f, 1.4f), kSmokeSurface},
        {"smoke at its first instant", fresh_smoke, 0.0f, 0.0f, kSmokeSurface},
    };
    for (const Case& c : cases) {
        std::vector<models::PosedPart> parts;
        trail_vertices(std::span<const EffectParticle>(&c.p, 1), parts);
        if (c.size_factor == 0.0f) {
            EXPECT_TRUE(parts.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(parts.size(), 1u) << c.what;
        const glm::vec3 s = drawn_size(parts[0]);
        EXPECT_NEAR(s.x, c.size_factor * 0.2f, 1e-4f) << c.what;
        EXPECT_NEAR(s.z, c.size_factor * 0.4f, 1e-4f) << c.what;
        EXPECT_NEAR(parts[0].tint.a, c.alpha, 1e-4f) << c.what;
        EXPECT_EQ(parts[0].packed_material, c.surface) << c.what;
        EXPECT_EQ(glm::vec3(parts[0].model[3]), c.p.position) << c.what;
    }
}

TEST(EffectDraw, ABlastBurstIsDrawnWithTheDestruction) {
    // The burst's flames glow, its smoke goes to the translucent pass, its earth is plain.
    DestructionState state;
    state.effects.particles = {piece(kGlowParticle, 0.1f, 1.0f, true), piece(kSmokeParticle, 0.3f, 2.0f),
                               piece(kPlainParticle, 0.1f, 1.0f)};
    std::vector<models::PosedPart> parts;
    destruction_parts(state, glm::vec3(0.0f), parts);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].packed_material, kGlowSurface);
    EXPECT_EQ(parts[1].packed_material, kSmokeSurface);
    EXPECT_EQ(parts[2].packed_material, kPlainSurface);
}

// Falling chunks spend the shared budget first, block by block; rubble near the camera takes what
// they leave, one unit a piece; the effect particles are drawn whatever is left.
TEST(EffectDraw, DestructionBudgetGoesToChunksFirstThenRubble) {
    const auto chunk = [](glm::vec3 at, int blocks) {
        FallingChunk c;
        c.position = at;
        c.blocks.resize(static_cast<size_t>(blocks), ChunkBlock{glm::vec3(0.0f), world::Block::Stone});
        return c;
    };
    const auto rubble = [](glm::vec3 at, bool gone = false) {
        RubblePiece r;
        r.position = at;
        r.half_size = 0.25f;
        r.block = world::Block::Brick;
        r.expiring = gone ? 1 : 0;
        r.fade = gone ? 1.2f : 0.0f;
        return r;
    };
    const glm::vec3 near_chunk{0.0f, 0.0f, 50.0f}, far_chunk{0.0f, 0.0f, 96.5f};
    const glm::vec3 near_rubble{0.0f, 0.0f, 63.5f}, far_rubble{0.0f, 0.0f, 64.5f};
    struct Case {
        const char* what;
        std::vector<FallingChunk> falling;
        std::vector<RubblePiece> rubble;
        size_t chunk_cubes, rubble_cubes;
    };
    const std::vector<Case> cases{
        {"chunks leave ten units", {chunk(near_chunk, 3990)}, std::vector(20, rubble(near_rubble)), 3990, 10},
        {"chunks spend it all", {chunk(near_chunk, 4000)}, std::vector(20, rubble(near_rubble)), 4000, 0},
        {"a chunk larger than the budget", {chunk(near_chunk, 4010)}, {rubble(near_rubble)}, 4000, 0},
        {"far chunks and rubble cost nothing",
         {chunk(far_chunk, 4000), chunk(near_chunk, 3998)},
         {rubble(far_rubble), rubble(far_rubble), rubble(near_rubble), rubble(near_rubble),
          rubble(near_rubble)},
         3998,
         2},
        {"a faded piece spends its unit unseen",
         {chunk(near_chunk, 3998)},
         {rubble(near_rubble, true), rubble(near_rubble), rubble(near_rubble)},
         3998,
         1},
    };
    for (const Case& c : cases) {
        DestructionState state;
        state.falling = c.falling;
        state.rubble = c.rubble;
        state.effects.particles = {piece(kPlainParticle, 0.1f, 1.0f)};
        std::vector<models::PosedPart> parts;
        destruction_parts(state, glm::vec3(0.0f), parts);
        ASSERT_EQ(parts.size(), c.chunk_cubes + c.rubble_cubes + 1) << c.what;
        // In that order: chunk cubes (unit edge), rubble cubes (edge 0.5), the particle last.
        for (size_t i = 0; i < parts.size(); ++i) {
            const glm::vec3 at(parts[i].model[3]);
            if (i < c.chunk_cubes) {
                EXPECT_EQ(at, near_chunk) << c.what << " " << i;
                EXPECT_NEAR(drawn_size(parts[i]).x, 1.0f, 1e-5f) << c.what << " " << i;
            } else if (i < c.chunk_cubes + c.rubble_cubes) {
                EXPECT_EQ(at, near_rubble) << c.what << " " << i;
                EXPECT_NEAR(drawn_size(parts[i]).x, 0.5f, 1e-5f) << c.what << " " << i;
            } else {
                EXPECT_EQ(at, glm::vec3(1.0f, 2.0f, 3.0f)) << c.what;
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// A block of a falling chunk and a rubble piece show the block's own side tile (grass side 3, bark
// 6, not the tops 1 and 7) marked as a block tile, under a white tint; glass stays glass.
TEST(EffectDraw, BrokenOffBlocksShowTheirOwnSideTileUnderWhite) {
    struct Case {
        world::Block block;
        uint32_t material;
    };
    const Case cases[] = {{world::Block::Grass, 3u | models::kBlockTileMaterial},
                          {world::Block::Log, 6u | models::kBlockTileMaterial},
                          {world::Block::Stone, 4u | models::kBlockTileMaterial},
                          {world::Block::Glass, world::block_face_tile(world::Block::Glass, 0, 1)}};
    DestructionState state;
    FallingChunk chunk;
    for (const Case& c : cases) {
        chunk.blocks.push_back({glm::vec3(float(chunk.blocks.size()), 0.0f, 0.0f), c.block});
        RubblePiece r;
        r.position = {0.0f, 2.0f, 0.0f};
        r.half_size = 0.25f;
        r.block = c.block;
        state.rubble.push_back(r);
    }
    state.falling = {chunk};
    std::vector<models::PosedPart> parts;
    destruction_parts(state, glm::vec3(0.0f), parts);
    const size_t n = std::size(cases);
    ASSERT_EQ(parts.size(), 2 * n);
    for (size_t i = 0; i < parts.size(); ++i) {
        const Case& c = cases[i % n];
        EXPECT_EQ(parts[i].packed_material, c.material) << i;
        EXPECT_EQ(parts[i].tint, glm::vec4(1.0f)) << i;
    }
}

TEST(EffectDraw, FlamesStandOnTheirPointTallerAndYellowerAsTheyBurn) {
    std::vector<world::FirePoint> flames(2);
    flames[0].position = {10.0f, 20.0f, 30.0f};
    flames[0].size = 1.0f;
    flames[0].strength = 0.0f;
    flames[0].phase = 1.25f;
    flames[1] = flames[0];
    flames[1].strength = 1.0f;
    std::vector<models::PosedPart> parts;
    flame_parts(flames, parts);
    ASSERT_EQ(parts.size(), 2u);
    // Heat 0: a short red box 0.55 wide; heat 1: a tall yellow one, 1.6 times taller than wide.
    EXPECT_NEAR(drawn_size(parts[0]).x, 0.55f, 1e-5f);
    EXPECT_NEAR(drawn_size(parts[0]).y, 0.88f, 1e-5f);
    EXPECT_NEAR(parts[0].model[3].y, 20.0f + 0.44f, 1e-5f);
    EXPECT_NEAR(drawn_size(parts[1]).x, 1.0f, 1e-5f);
    EXPECT_NEAR(drawn_size(parts[1]).y, 1.6f, 1e-5f);
    EXPECT_NEAR(parts[1].model[3].y, 20.8f, 1e-5f);
    // A flame's emission code shines four times its colour; its phase is the fraction.
    EXPECT_NEAR(parts[0].tint.g / parts[0].tint.r, 0.25f, 1e-6f);
    EXPECT_NEAR(parts[1].tint.g / parts[1].tint.r, 0.9f, 1e-6f);
    EXPECT_FLOAT_EQ(parts[0].tint.r, 4.0f);
    EXPECT_FLOAT_EQ(parts[0].tint.a, 4.25f);
    EXPECT_EQ(parts[0].packed_material, kGlowSurface);
}

TEST(EffectDraw, FirePuffsByKind) {
    auto puff = [](uint8_t kind, float e) {
        FireParticle p;
        p.kind = kind;
        p.life = 2.0f;
        p.age = 2.0f * e;
        p.size = 0.5f;
        p.position = {0.0f, 1.0f, 0.0f};
        return p;
    };
    struct Case {
        const char* what;
        FireParticle p;
        float edge;
        uint32_t surface;
    };
    const std::vector<Case> cases{
        {"steam at its start", puff(2, 0.0f), 0.3f, kPlainSurface},
        {"steam at its widest", puff(2, 0.6f), 0.6f, kPlainSurface},
        {"steam at its end", puff(2, 1.0f), 0.0f, kPlainSurface},
        {"ember half-way", puff(0, 0.5f), 0.325f, kGlowSurface},
        {"smoke before thinning", puff(1, 0.65f), 0.5f, kPlainSurface},
        {"smoke at its end", puff(1, 1.0f), 0.25f, kPlainSurface},
        {"hot droplet still glowing", puff(3, 0.59f), 0.5f, kGlowSurface},
        {"hot droplet gone dark", puff(3, 0.6f), 0.5f, kPlainSurface},
    };
    for (const Case& c : cases) {
        std::vector<models::PosedPart> parts;
        fire_puff_parts(std::span<const FireParticle>(&c.p, 1), glm::vec3(0.0f), parts);
        ASSERT_EQ(parts.size(), 1u) << c.what;
        EXPECT_NEAR(drawn_size(parts[0]).y, c.edge, 1e-4f) << c.what;
        EXPECT_EQ(parts[0].packed_material, c.surface) << c.what;
    }
    // Puffs farther than 120 blocks from the eye are not drawn.
    FireParticle far = puff(0, 0.1f);
    std::vector<models::PosedPart> parts;
    fire_puff_parts(std::span<const FireParticle>(&far, 1), glm::vec3(120.5f, 1.0f, 0.0f), parts);
    EXPECT_TRUE(parts.empty());
    fire_puff_parts(std::span<const FireParticle>(&far, 1), glm::vec3(119.5f, 1.0f, 0.0f), parts);
    EXPECT_EQ(parts.size(), 1u);
}

TEST(EffectDraw, FirePointsOfBurningCellsAndTrees) {
    world::FireState fire;
    fire.cells[{4, 5, 6}] = {1.0f, 2.0f};    // half-way: burning hardest
    fire.cells[{300, 5, 6}] = {0.0f, 2.0f};  // out of range
    fire.trees.push_back({{0, 0}, {0.5f, 10.0f, 0.5f}, 4.5f});
    const std::vector<world::FirePoint> points = world::fire_points_near(fire, {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(points.size(), 1u + 12u);
    EXPECT_EQ(points[0].position, (std::array<float, 3>{4.5f, 5.85f, 6.5f}));
    EXPECT_FLOAT_EQ(points[0].strength, 1.0f);
    // The tree's column climbs its trunk in even steps, each flame a little larger than a block.
    const world::TreeFireColumn column = world::burning_tree_column(fire.trees[0]);
    EXPECT_FLOAT_EQ(points[1].position[1], 10.0f + 0.15f * column.spacing);
    EXPECT_FLOAT_EQ(points[12].position[1], 10.0f + (0.3f * 11.0f + 0.15f) * column.spacing);
    EXPECT_FLOAT_EQ(points[1].size, 0.5f * column.strength + 1.4f);
    // A fresh fire is already a small flame.
    EXPECT_FLOAT_EQ(world::burning_cell_fire_point({0, 0, 0}, {0.0f, 2.0f}).strength, 0.2f);
}

TEST(EffectDraw, TheTickKeepsTheNearestFlamesAndCracklesAtTheNearest) {
    EffectsState fx;
    std::vector<SoundCue> sounds;
    std::vector<world::FirePoint> points;
    for (int i = 0; i < 100; ++i) {
        world::FirePoint f;
        f.position = {static_cast<float>(99 - i) * 1.5f, 0.0f, 0.0f};  // farthest first; the last 20 past 120
        f.strength = 1.0f;
        points.push_back(f);
    }
    flames_and_crackle(fx, sounds, glm::vec3(0.0f), points);
    ASSERT_EQ(fx.flames.size(), 64u);
    for (size_t i = 0; i < fx.flames.size(); ++i)
        EXPECT_FLOAT_EQ(fx.flames[i].position[0], 1.5f * static_cast<float>(i));
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].name, "fire_catch");
    EXPECT_EQ(sounds[0].position, glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(sounds[0].volume, 0.43f);
    EXPECT_GE(fx.crackle_timer, 0.9f);
    EXPECT_LE(fx.crackle_timer, 1.7f);
    // Only the 24 nearest send up particles: smoke low, flames high above their point.
    for (const FireParticle& p : fx.fire_particles)
        EXPECT_LT(p.position.x, 1.5f * 23.0f + 0.31f);
}

TEST(EffectDraw, ABurningPlankShowsFlamesInTheRunningTick) {
    world::World w = make_test_world();
    fill(w, kAreaX - 4, kAreaX + 4, kAreaY - 1, kAreaY - 1, kAreaZ - 4, kAreaZ + 4, world::Block::Stone);
    Game g = new_game(w, true);
    g.player.position = g.player.prev_position = {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
    const world::BlockPos plank{kAreaX + 3, kAreaY, kAreaZ - 3};
    world::put_block(w, plank, world::Block::Planks, 0);
    ASSERT_TRUE(world::ignite_cell(w, plank));
    FrameInput input;
    for (int i = 0; i < 60; ++i)
        game_tick(g, w, input);
    ASSERT_EQ(g.effects.flames.size(), 1u);
    std::vector<models::PosedPart> parts;
    fire_and_water_parts(g.effects, g.player.position, parts);
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(),
                            [](const models::PosedPart& p) { return p.packed_material == kGlowSurface; }));
}

TEST(EffectDraw, SplashDropletsFlyAndGoSoTheNextSplashAppears) {
    world::World w = make_test_world();
    fill(w, kAreaX - 4, kAreaX + 4, kAreaY - 1, kAreaY - 1, kAreaZ - 4, kAreaZ + 4, world::Block::Stone);
    Game g = new_game(w, true);
    g.player.position = g.player.prev_position = {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
    const glm::vec3 at(kAreaX + 0.5f, kAreaY + 0.2f, kAreaZ + 0.5f);
    for (int i = 0; i < 10; ++i)
        spawn_splash(g.effects.splash, w, at, 0.0f, 0.0f, 0.5f, 10);
    ASSERT_EQ(g.effects.splash.droplets.size(), 80u);
    const glm::vec3 start = g.effects.splash.droplets[0].position;
    FrameInput input;
    game_tick(g, w, input);
    // The droplets rise and fall under gravity.
    const SplashDroplet& d = g.effects.splash.droplets[0];
    EXPECT_NEAR(d.position.y - start.y, (d.velocity.y) / 60.0f, 1e-4f);
    EXPECT_GT(d.age, 0.0f);
    std::vector<models::PosedPart> parts;
    fire_and_water_parts(g.effects, g.player.position, parts);
    EXPECT_EQ(parts.size(), 80u);
    for (int i = 0; i < 60; ++i)
        game_tick(g, w, input);
    EXPECT_TRUE(g.effects.splash.droplets.empty());
    spawn_splash(g.effects.splash, w, at, 0.0f, 0.0f, 0.5f, 10);
    EXPECT_EQ(g.effects.splash.droplets.size(), 10u);
}

TEST(WaterDrops, ClingRunDownLetGoAndLand) {
    world::World w = make_test_world();
    // Near the origin, where floats resolve the small offsets finely; no block is looked at.
    const glm::vec3 feet(0.5f, 10.0f, 0.5f);
    WaterParticle d;
    d.zone = 1;
    d.side = -1.0f;
    d.start_height = 2.0f;
    d.slide_speed = 0.3f;
    d.lifetime = 2.0f;
    // Facing along -z (yaw 0), zone 1 sits to the left at 0.252 + 0.21 t, height 1.16 - t, standing
    // still (no sway), having run down (1.65 age + 0.13) / 60 in its first tick.
    ASSERT_TRUE(step_water_drop(feet, 0.0f, 0.25f, 0.0f, glm::vec3(0.0f), w, d));
    const float t = (1.65f / 60.0f + 0.13f) / 60.0f;
    EXPECT_NEAR(d.slide, t, 1e-7f);
    EXPECT_NEAR(d.position.x - feet.x, -(0.21f * t + 0.252f), 1e-5f);
    EXPECT_NEAR(d.position.y - feet.y, 1.16f - t, 1e-5f);
    EXPECT_NEAR(d.position.z - feet.z, -0.055f, 1e-5f);
    // Turned a quarter: the offset turns with the body; walking adds the sway along the facing but
    // runs the drip down no faster; an older drip runs faster: a second old it moves
    // (1.65 · 61/60 + 0.13) / 60 a tick.
    WaterParticle turned = d;
    turned.age = 0.0f;
    turned.slide = 0.0f;
    ASSERT_TRUE(step_water_drop(feet, base::kHalfPi, 0.25f, 1.0f, glm::vec3(0.0f), w, turned));
    EXPECT_NEAR(turned.slide, t, 1e-7f);
    WaterParticle older = d;
    older.age = 1.0f;
    older.slide = 0.5f;
    ASSERT_TRUE(step_water_drop(feet, 0.0f, 0.25f, 0.0f, glm::vec3(0.0f), w, older));
    EXPECT_NEAR(older.slide - 0.5f, (1.65f * (1.0f + 1.0f / 60.0f) + 0.13f) / 60.0f, 1e-6f);
    EXPECT_NEAR(turned.position.x - feet.x, -(0.03f * -1.0f - 0.055f), 1e-4f);
    EXPECT_NEAR(turned.position.z - feet.z, -(0.21f * turned.slide + 0.252f), 1e-4f);
    // Reaching the feet it lets go and flies with its share of the body's speed.
    d.slide = 1.159f;
    const glm::vec3 velocity(2.0f, 1.0f, -3.0f);
    ASSERT_TRUE(step_water_drop(feet, 0.0f, 0.25f, 0.0f, velocity, w, d));
    EXPECT_EQ(d.kind, 0u);
    EXPECT_NEAR(d.position.y, feet.y, 1e-5f);
    EXPECT_NEAR(d.velocity.x, 0.88f, 1e-6f);
    EXPECT_NEAR(d.velocity.z, -1.32f, 1e-6f);
    EXPECT_NEAR(d.velocity.y, 0.44f - (9.81f * 0.24f * d.age + 0.18f), 1e-5f);
    // It dies on the tick its age reaches its lifetime, wherever it is.
    d.age = 2.0f - 0.5f / 60.0f;
    EXPECT_FALSE(step_water_drop(feet, 0.0f, 0.25f, 0.0f, velocity, w, d));
}

// Each spot of the body holds its clinging drop at its own place: sideways a, height limit B and
// along z by slide t and wobble w (walking at full sway, w = the drop's side); spots past 4 sit as 4.
TEST(WaterDrops, EachSpotHoldsItsDropWhereTheBodyTableSays) {
    world::World w = make_test_world();
    const glm::vec3 feet(0.5f, 10.0f, 0.5f);
    struct Spot {
        uint8_t zone;
        float a0, a1;  // a = a0 + a1·t
        float limit;
        float z0, z1;  // z = z0 + z1·w
    };
    const Spot spots[] = {
        {0, 0.195f, 0.13f, 1.48f, -0.09f, 0.0f},    {1, 0.252f, 0.21f, 1.16f, -0.055f, 0.03f},
        {2, 0.318f, -0.14f, 0.98f, -0.105f, 0.07f}, {3, 0.184f, 0.0f, 0.72f, -0.112f, -0.036f},
        {4, 0.146f, 0.0f, 0.37f, -0.109f, -0.086f}, {7, 0.146f, 0.0f, 0.37f, -0.109f, -0.086f},
    };
    for (const Spot& s : spots)
        for (const float side : {1.0f, -1.0f}) {
            SCOPED_TRACE(::testing::Message() << "spot " << int(s.zone) << " side " << side);
            WaterParticle d;
            d.zone = s.zone;
            d.side = side;
            d.start_height = 3.0f;
            d.slide_speed = 0.2f;
            d.slide = 0.1f;
            d.lifetime = 5.0f;
            ASSERT_TRUE(step_water_drop(feet, 0.0f, 0.25f, 1.0f, glm::vec3(0.0f), w, d));
            ASSERT_EQ(d.kind, 1u);
            const float t = d.slide;
            EXPECT_NEAR(d.position.x - feet.x, side * (s.a0 + s.a1 * t), 1e-5f);
            EXPECT_NEAR(d.position.y - feet.y, s.limit - t, 1e-5f);
            EXPECT_NEAR(d.position.z - feet.z, s.z0 + s.z1 * side, 1e-5f);
        }
}

TEST(WaterDrops, AFlyingDropLandsInWaterOrOnASolidBlock) {
    world::World w = make_test_world();
    world::put_block(w, {kAreaX, kAreaY, kAreaZ}, world::Block::Water, 0);
    world::put_block(w, {kAreaX + 2, kAreaY, kAreaZ}, world::Block::Stone, 0);
    struct Case {
        const char* what;
        float x;
        float vy;
        bool stays;
    };
    for (const Case& c :
         {Case{"falls into water", 0.5f, -3.0f, false}, Case{"rises into water", 0.5f, 3.0f, true},
          Case{"falls onto stone", 2.5f, -3.0f, false}, Case{"falls through air", 4.5f, -3.0f, true}}) {
        WaterParticle d;
        d.kind = 0;
        d.lifetime = 5.0f;
        const float above = c.vy < 0.0f ? 1.02f : -0.02f;
        d.position = {kAreaX + c.x, kAreaY + above, kAreaZ + 0.5f};
        d.velocity = {0.0f, c.vy, 0.0f};
        EXPECT_EQ(step_water_drop({}, 0.0f, 0.0f, 0.0f, {}, w, d), c.stays) << c.what;
    }
    // Inside one cell no block is looked at: a drop already in stone keeps falling within it.
    WaterParticle inside;
    inside.kind = 0;
    inside.lifetime = 5.0f;
    inside.position = {kAreaX + 2.5f, kAreaY + 0.8f, kAreaZ + 0.5f};
    EXPECT_TRUE(step_water_drop({}, 0.0f, 0.0f, 0.0f, {}, w, inside));
    EXPECT_FLOAT_EQ(inside.spin, 0.045f);
    // Still rising, however slowly, it passes into the water.
    WaterParticle slow;
    slow.kind = 0;
    slow.lifetime = 5.0f;
    slow.position = {kAreaX + 0.5f, kAreaY - 0.0005f, kAreaZ + 0.5f};
    slow.velocity = {0.0f, 0.05f + 9.81f / 60.0f, 0.0f};
    EXPECT_TRUE(step_water_drop({}, 0.0f, 0.0f, 0.0f, {}, w, slow));
    EXPECT_GE(slow.position.y, float(kAreaY));
}

// A drip lets go on the tick its slide reaches its height above the feet exactly.
TEST(WaterDrops, ADripLetsGoWhereItsSlideMeetsItsHeight) {
    world::World w = make_test_world();
    WaterParticle d;
    d.zone = 4;
    d.side = 1.0f;
    d.lifetime = 5.0f;
    d.slide = 0.2f;
    float age = 0.0f, slide = 0.2f;
    age += 1.0f / 60.0f;
    slide += (1.65f * age + 0.13f) / 60.0f;
    d.start_height = slide;  // below the spot's limit of 0.37: the height decides
    ASSERT_TRUE(step_water_drop({}, 0.0f, 0.0f, 0.0f, glm::vec3(0.0f), w, d));
    ASSERT_EQ(d.slide, slide);
    EXPECT_EQ(d.kind, 0u);
    EXPECT_EQ(d.position.y, 0.0f);
    // Five centimetres short of it, it still clings.
    WaterParticle short_of = d;
    short_of.kind = 1;
    short_of.age = 0.0f;
    short_of.slide = 0.2f;
    short_of.start_height = slide + 0.05f;
    ASSERT_TRUE(step_water_drop({}, 0.0f, 0.0f, 0.0f, glm::vec3(0.0f), w, short_of));
    EXPECT_EQ(short_of.kind, 1u);
    EXPECT_NEAR(short_of.position.y, 0.05f, 1e-6f);
}

TEST(WaterDrops, DripsThatTheTickRunsDownAndDraws) {
    WaterEffects fx;
    for (uint64_t i = 0; i < 5; ++i)
        spawn_drip(fx, glm::vec3(0.0f), 0.0f, 0.0f, 0.0f, i);
    ASSERT_EQ(fx.particles.size(), 5u);
    std::vector<models::PosedPart> parts;
    water_drop_instances(fx.particles, parts);
    ASSERT_EQ(parts.size(), fx.particles.size());
    // A fresh drip swells in from 65 % of its size.
    EXPECT_NEAR(glm::length(glm::vec3(parts[0].model[0])), 0.65f * fx.particles[0].size, 1e-6f);
    EXPECT_EQ(parts[0].packed_material, 63u);
    WaterParticle ending = fx.particles[0];
    ending.kind = 0;
    ending.age = ending.lifetime - 1.0f / 14.0f;  // half of its last seventh of a second left
    parts.clear();
    water_drop_instances(std::span<const WaterParticle>(&ending, 1), parts);
    EXPECT_NEAR(glm::length(glm::vec3(parts[0].model[0])), 0.5f * ending.size, 1e-5f);
    for (int i = 0; i < 200; ++i)
        spawn_drip(fx, glm::vec3(0.0f), 0.0f, 0.0f, 0.0f, 0);
    EXPECT_EQ(fx.particles.size(), 80u);
}

}  // namespace
}  // namespace mf::game
