// Destruction: the breaking walk, blasts and rams by toughness, support checks, the collapse into
// falling chunks and their landing, rubble, the blast command and the drain into the game.
#include "game/destruction/destruction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/actions/mining/loose_blocks.h"
#include "game/avatar/avatar.h"
#include "game/commands/blast_commands.h"
#include "game/destruction/blast.h"
#include "game/destruction/debris.h"
#include "game/destruction/effect_particles.h"
#include "game/destruction/integrity.h"
#include "game/game.h"
#include "game/game_states.h"
#include "game/records/headings.h"
#include "game/shell.h"
#include "game/tick_rows.h"
#include "game/weapons/guns/gun_shots.h"
#include "game_test_world.h"
#include "stage_run.h"
#include "world/core/block_impact.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;
using world::Block;

world::BlockPos at(int32_t dx, int32_t dy, int32_t dz) {
    return {kAreaX + dx, kAreaY + dy, kAreaZ + dz};
}
glm::vec3 centre(int32_t dx, int32_t dy, int32_t dz) {
    return glm::vec3(kAreaX + dx, kAreaY + dy, kAreaZ + dz) + 0.5f;
}
std::array<float, 3> arr(glm::vec3 v) {
    return {v.x, v.y, v.z};
}

size_t count_blocks(const world::World& w, Block b, int32_t r) {
    size_t n = 0;
    for (int32_t x = -r; x <= r; ++x)
        for (int32_t y = -r; y <= r; ++y)
            for (int32_t z = -r; z <= r; ++z)
                if (world::block_at(w, at(x, y, z)) == b) ++n;
    return n;
}

TEST(BreakBlockList, BudgetBreaksWearsAndShields) {
    world::World w = make_test_world();
    world::BlockDamageMap damage;
    const world::BlockBreakEntry a{at(0, 0, 0).x, at(0, 0, 0).y, at(0, 0, 0).z, true};
    // Dirt (toughness 30000): 40000 breaks it and leaves 10000; 20000 wears it by 10000.
    world::put_block(w, at(0, 0, 0), Block::Dirt, 0);
    auto r = world::break_block_list(w, {a}, arr(centre(0, 0, 0)), 40000.0f, damage);
    EXPECT_EQ(r.broken.size(), 1u);
    EXPECT_FLOAT_EQ(r.spent, 30000.0f);
    EXPECT_EQ(r.held, 0u);
    EXPECT_EQ(world::block_at(w, at(0, 0, 0)), Block::Air);

    world::put_block(w, at(0, 0, 0), Block::Dirt, 0);
    r = world::break_block_list(w, {a}, arr(centre(0, 0, 0)), 20000.0f, damage);
    EXPECT_TRUE(r.broken.empty());
    EXPECT_FLOAT_EQ(r.spent, 10000.0f);
    EXPECT_EQ(r.held, 1u);
    EXPECT_FLOAT_EQ(damage.at(at(0, 0, 0)), 10000.0f);
    // Wear stops at 95 %: the last blow costs the rest.
    damage[at(0, 0, 0)] = 28500.0f;
    r = world::break_block_list(w, {a}, arr(centre(0, 0, 0)), 1500.0f, damage);
    EXPECT_EQ(r.broken.size(), 1u);
    EXPECT_FALSE(damage.contains(at(0, 0, 0)));

    // Budget 0 and an infinite budget change nothing.
    world::put_block(w, at(0, 0, 0), Block::Dirt, 0);
    r = world::break_block_list(w, {a}, arr(centre(0, 0, 0)), 0.0f, damage);
    EXPECT_EQ(r.held, 1u);
    EXPECT_EQ(r.spent, 0.0f);
    r = world::break_block_list(w, {a}, arr(centre(0, 0, 0)), INFINITY, damage);
    EXPECT_EQ(r.counted, 0u);
    EXPECT_EQ(world::block_at(w, at(0, 0, 0)), Block::Dirt);

    // A stone cell behind another, seen from 2 blocks away, is shielded.
    world::put_block(w, at(1, 0, 0), Block::Stone, 0);
    world::put_block(w, at(2, 0, 0), Block::Stone, 0);
    const world::BlockBreakEntry behind{at(2, 0, 0).x, at(2, 0, 0).y, at(2, 0, 0).z, true};
    r = world::break_block_list(w, {behind}, arr(centre(0, 0, 0)), 1e6f, damage);
    EXPECT_TRUE(r.broken.empty());
    EXPECT_EQ(r.spent, 0.0f);
    // Bedrock stops the blast.
    world::put_block(w, at(0, 3, 0), Block::HellBedrock, 0);
    const world::BlockBreakEntry hard{at(0, 3, 0).x, at(0, 3, 0).y, at(0, 3, 0).z, false};
    EXPECT_TRUE(world::break_block_list(w, {hard}, arr(centre(0, 3, 0)), 1e6f, damage).hard_stop);
}

// A broken cell wakes the fluids around it: water 5 steps on, lava 30; dry neighbours are left.
TEST(BreakBlockList, BreakingWakesWaterAndLavaNextToTheCell) {
    world::World w = make_test_world();
    world::BlockDamageMap damage;
    world::put_block(w, at(0, 0, 0), Block::Dirt, 0);
    world::put_block(w, at(1, 0, 0), Block::Water, 0);
    world::put_block(w, at(-1, 0, 0), Block::Lava, 0);
    world::put_block(w, at(0, 0, 1), Block::Stone, 0);
    world::BlockUpdates& updates = world::state_of(w).sim.block_updates;
    updates.due.clear();
    updates.scheduled.clear();
    updates.tick = 1000;
    const auto r = world::break_block_list(w, {{at(0, 0, 0).x, at(0, 0, 0).y, at(0, 0, 0).z, true}},
                                           arr(centre(0, 0, 0)), 40000.0f, damage);
    ASSERT_EQ(r.broken.size(), 1u);
    ASSERT_TRUE(updates.scheduled.contains(at(1, 0, 0)));
    EXPECT_EQ(updates.scheduled.at(at(1, 0, 0)), 1005u);
    ASSERT_TRUE(updates.scheduled.contains(at(-1, 0, 0)));
    EXPECT_EQ(updates.scheduled.at(at(-1, 0, 0)), 1030u);
    EXPECT_FALSE(updates.scheduled.contains(at(0, 0, 1)));
}

TEST(BreakBlockList, FullDamageMapIsEmptiedBeforeTheNextWear) {
    world::World w = make_test_world();
    world::BlockDamageMap damage;
    for (int32_t i = 0; i < 4096; ++i)
        damage[{i, -200, 0}] = 1.0f;
    world::put_block(w, at(0, 0, 0), Block::Stone, 0);
    world::break_block_list(w, {{at(0, 0, 0).x, at(0, 0, 0).y, at(0, 0, 0).z, false}}, arr(centre(0, 0, 0)),
                            100.0f, damage);
    EXPECT_EQ(damage.size(), 1u);
}

TEST(Explosion, RadiusFollowsEnergy) {
    struct Case {
        float energy;
        float size;
    };
    for (const Case c : {Case{110000.0f, 1.15f}, Case{880000.0f, 2.3f}, Case{110000.0f * 1000.0f, 11.5f}})
        EXPECT_NEAR(blast_size(c.energy), c.size, 1e-4f) << c.energy;
    // Centred in a cell, a blast of 110,000 J reaches a face neighbour only when its hash is 2 or
    // more. Seven centres 4 apart along x give the neighbours every hash value.
    world::World w = make_test_world();
    for (int32_t k = 0; k < 7; ++k) {
        const int32_t x = 4 * k;
        fill(w, kAreaX + x - 1, kAreaX + x + 1, kAreaY - 1, kAreaY + 1, kAreaZ - 1, kAreaZ + 1,
             Block::Leaves);
        DestructionState s;
        explode_blocks(s, w, centre(x, 0, 0), 110000.0f, false);
        EXPECT_EQ(world::block_at(w, at(x, 0, 0)), Block::Air);
        for (const auto [dx, dy, dz] : {std::array{1, 0, 0}, std::array{-1, 0, 0}, std::array{0, 1, 0},
                                        std::array{0, -1, 0}, std::array{0, 0, 1}, std::array{0, 0, -1}}) {
            const world::BlockPos p = at(x + dx, dy, dz);
            const int64_t h = ((73 * int64_t(p.x) + 31 * int64_t(p.y) + 17 * int64_t(p.z)) % 7 + 7) % 7;
            EXPECT_EQ(world::block_at(w, p) == Block::Air, h >= 2) << "hash " << h;
        }
    }
}

// The same blast in a solid mass breaks fewer blocks the tougher the material.
TEST(Explosion, CraterShrinksWithToughness) {
    // 2,000,000 J pays for ⌊energy / toughness⌋ blocks where that is fewer than the sphere holds.
    struct Case {
        Block block;
        size_t expected;  // 0: the whole ragged sphere
    };
    size_t previous = SIZE_MAX;
    for (const Case c : {Case{Block::Leaves, 0}, Case{Block::Planks, 0}, Case{Block::Dirt, 66},
                         Case{Block::Stone, 33}, Case{Block::Obsidian, 3}}) {
        world::World w = make_test_world();
        fill(w, kAreaX - 8, kAreaX + 8, kAreaY - 8, kAreaY + 8, kAreaZ - 8, kAreaZ + 8, c.block);
        DestructionState s;
        const RamResult r = explode_blocks(s, w, centre(0, 0, 0), 2'000'000.0f, false);
        EXPECT_EQ(r.broken, 17u * 17u * 17u - count_blocks(w, c.block, 8)) << world::block_name(c.block);
        if (c.expected) EXPECT_EQ(r.broken, c.expected) << world::block_name(c.block);
        EXPECT_LE(r.broken, previous) << world::block_name(c.block);
        EXPECT_LE(r.spent, 2'000'000.0f * 1.0001f);
        previous = r.broken;
        // Every broken cell is recorded, sounded by its class and queued for a support check.
        EXPECT_EQ(s.cleared.size(), r.broken);
        EXPECT_EQ(s.blocks_broken, r.broken);
        EXPECT_EQ(s.integrity.size(), r.broken ? 1u : 0u);
        EXPECT_EQ(std::count_if(s.sounds.begin(), s.sounds.end(),
                                [&](const SoundRequest& q) {
                                    return q.name ==
                                           class_sound(world::block_impact_props(c.block).material_class);
                                }),
                  r.broken ? 1 : 0);
    }
}

TEST(Explosion, BurstAddsParticlesAndTheSoundWithPitchFallingWithSize) {
    world::World w = make_test_world();
    DestructionState s;
    explode_blocks(s, w, centre(0, 5, 0), 1'000'000.0f, true);
    EXPECT_EQ(s.effects.particles.size(), 12u + 16u + 14u + 16u);
    ASSERT_EQ(s.sounds.size(), 1u);
    EXPECT_EQ(s.sounds[0].name, "gun_explosion");
    EXPECT_NEAR(s.sounds[0].pitch, 1.05f - 0.03f * blast_size(1'000'000.0f), 1e-5f);
    s.sounds.clear();
    explode_blocks(s, w, centre(0, 5, 0), 1e10f, true);
    EXPECT_FLOAT_EQ(s.sounds[0].pitch, 0.7f);
    // Invalid energies do nothing.
    for (const float e : {0.0f, -5.0f, NAN, INFINITY}) {
        DestructionState q;
        const RamResult r = explode_blocks(q, w, centre(0, 5, 0), e, true);
        EXPECT_EQ(r.broken, 0u);
        EXPECT_TRUE(q.sounds.empty() && q.effects.particles.empty());
    }
}

// Broken cells scatter by their class: glass eight shards, foliage four leaves, anything else one
// chunk of itself (two when it takes 20,000 or more to break) and three puffs of dust in its
// material's colour, under caps of 140 chunks and 90 dust a call; a cell nothing breaks leaves
// nothing and draws no seed.
TEST(ImpactBurst, EachClassLeavesItsPiecesUnderTheCaps) {
    struct Case {
        Block block;
        size_t cells, chunks, particles;
        std::array<float, 3> colour;
    };
    const Case cases[] = {
        {Block::Glass, 1, 0, 8, {0.64f, 0.89f, 0.94f}},     {Block::Leaves, 1, 0, 4, {0.20f, 0.36f, 0.10f}},
        {Block::Planks, 1, 1, 3, {0.42f, 0.27f, 0.13f}},    {Block::Stone, 1, 2, 3, {0.46f, 0.45f, 0.42f}},
        {Block::Dirt, 100, 140, 90, {0.33f, 0.22f, 0.12f}}, {Block::Water, 5, 0, 0, {}},
    };
    for (const Case& c : cases) {
        DestructionState s;
        std::vector<world::BrokenBlock> cells;
        for (size_t i = 0; i < c.cells; ++i)
            cells.push_back({kAreaX + static_cast<int32_t>(i % 10), kAreaY,
                             kAreaZ + static_cast<int32_t>(i / 10), c.block});
        spawn_impact_effects(s, cells, centre(4, 0, 4), 5.0f);
        EXPECT_EQ(s.rubble.size(), c.chunks) << world::block_name(c.block);
        ASSERT_EQ(s.effects.particles.size(), c.particles) << world::block_name(c.block);
        for (const EffectParticle& p : s.effects.particles)
            EXPECT_EQ((std::array{p.color[0], p.color[1], p.color[2]}), c.colour)
                << world::block_name(c.block);
        if (c.block == Block::Water) EXPECT_EQ(s.fx_seed, 0u);
    }
    // The same cells scatter alike; dust rises and grows, the pieces fly off the blast.
    DestructionState a, b;
    const std::vector<world::BrokenBlock> one{{kAreaX, kAreaY, kAreaZ, Block::Stone}};
    spawn_impact_effects(a, one, centre(0, -2, 0), 3.0f);
    spawn_impact_effects(b, one, centre(0, -2, 0), 3.0f);
    ASSERT_EQ(a.effects.particles.size(), 3u);
    EXPECT_EQ(a.effects.particles[0].position, b.effects.particles[0].position);
    EXPECT_EQ(a.rubble[1].velocity, b.rubble[1].velocity);
    EXPECT_FLOAT_EQ(a.effects.particles[0].growth, 1.4f);
    EXPECT_FLOAT_EQ(a.effects.particles[0].gravity, -0.2f);
    EXPECT_GT(a.rubble[0].velocity.y, 2.0f) << "pushed up and away from a blast below";
    // One sound per material, louder and deeper the more broke.
    DestructionState wall;
    std::vector<world::BrokenBlock> stones;
    for (int32_t i = 0; i < 50; ++i)
        stones.push_back({kAreaX + i, kAreaY, kAreaZ, Block::Stone});
    spawn_impact_effects(wall, stones, centre(0, 0, 0), 5.0f);
    ASSERT_EQ(wall.sounds.size(), 1u);
    EXPECT_FLOAT_EQ(wall.sounds[0].volume, 1.15f);
    EXPECT_NEAR(wall.sounds[0].pitch, 1.08f - 0.05f * std::log(50.0f), 1e-5f);
}

// The clods a blast throws are the colour of the ground under it as it was before the blast.
TEST(Explosion, ClodsTakeTheGroundsColourBeforeTheBlast) {
    world::World w = make_test_world();
    fill(w, kAreaX - 6, kAreaX + 6, kAreaY - 6, kAreaY, kAreaZ - 6, kAreaZ + 6, Block::Dirt);
    DestructionState s;
    explode_blocks(s, w, centre(0, 1, 0), 2'000'000.0f, true);
    ASSERT_EQ(world::block_at(w, at(0, 0, 0)), Block::Air);
    const auto dirt = srgb_to_linear(world::block_color(Block::Dirt));
    const size_t clods =
        std::count_if(s.effects.particles.begin(), s.effects.particles.end(), [&](const EffectParticle& p) {
            return p.material == kPlainParticle && p.gravity == 9.8f && p.collides == 1 && p.color == dirt;
        });
    EXPECT_EQ(clods, 14u);
}

TEST(Ram, DepthFollowsEnergyAndLandingsStayShallow) {
    world::World w = make_test_world();
    // A ram from above into a dirt column 12 deep: 40,000 J digs at most 2.5 blocks.
    struct Case {
        float energy;
        RamKind kind;
        int32_t deepest;  // lowest dy that may be broken
    };
    // Depth √(energy / 40000) + 1.5, at most 10, at most 2.5 for a landing: the cell under the struck
    // top at depth u = 0.5 − dy is reached when u ≤ depth.
    for (const Case c :
         {Case{40000.0f * 1000.0f, RamKind::Command, -9}, Case{40000.0f * 1000.0f, RamKind::Landing, -2},
          Case{40000.0f * 16.0f, RamKind::Command, -5}}) {
        fill(w, kAreaX - 2, kAreaX + 2, kAreaY - 12, kAreaY, kAreaZ - 2, kAreaZ + 2, Block::Leaves);
        DestructionState s;
        const RamResult r = ram_blocks(s, w, centre(0, 0, 0) + glm::vec3(0.0f, 0.5f, 0.0f),
                                       {0.0f, 0.0f, 0.0f}, c.energy, 0.5f, c.kind);
        EXPECT_GT(r.broken, 0u);
        int32_t lowest = 1;
        for (int32_t y = -12; y <= 0; ++y)
            if (world::block_at(w, at(0, y, 0)) == Block::Air) lowest = std::min(lowest, y);
        EXPECT_EQ(lowest, c.deepest);
        EXPECT_EQ(s.sounds.size() == 2u, c.kind == RamKind::Command) << "foliage class sound plus the ram";
    }
    // 40,000 J: depth 2.5; the tapering column reaches 3 cells below the struck top.
    fill(w, kAreaX - 2, kAreaX + 2, kAreaY - 12, kAreaY, kAreaZ - 2, kAreaZ + 2, Block::Leaves);
    DestructionState s;
    ram_blocks(s, w, centre(0, 0, 0) + glm::vec3(0.0f, 0.5f, 0.0f), {0.0f, 1.0f, 0.0f}, 40000.0f, 0.3f,
               RamKind::Command);
    EXPECT_EQ(world::block_at(w, at(0, -2, 0)), Block::Air);
    EXPECT_EQ(world::block_at(w, at(0, -3, 0)), Block::Leaves);
    for (const float e : {0.0f, -1.0f, NAN}) {
        DestructionState q;
        EXPECT_EQ(ram_blocks(q, w, centre(0, 0, 0), {0, 1, 0}, e, 1.0f, RamKind::Command).broken, 0u);
        EXPECT_TRUE(q.sounds.empty());
    }
}

TEST(Integrity, SupportReachesByTheMaterialsSpan) {
    // A horizontal beam out of an anchor: stone (span 12) holds 11 blocks, dirt (3) 2, glass (2) 1.
    struct Case {
        uint16_t span;
        int reach;
    };
    for (const Case c : {Case{12, 11}, Case{3, 2}, Case{2, 1}}) {
        std::vector<IntegrityCell> cells(kRegionCells);
        cells[5 + 32 * 5 + 1024 * 10] = {kCellAnchor, 0};
        for (int x = 6; x < 25; ++x)
            cells[x + 32 * 5 + 1024 * 10] = {kCellFree, c.span};
        const auto v = solve_support(cells);
        int held = 0;
        for (int x = 6; x < 25; ++x)
            held += v[x + 32 * 5 + 1024 * 10] > 0 ? 1 : 0;
        EXPECT_EQ(held, c.reach) << c.span;
        // A column of any height stands on its base; hanging below costs 2.
    }
    std::vector<IntegrityCell> cells(kRegionCells);
    cells[5 + 32 * 5] = {kCellAnchor, 0};
    for (int y = 1; y < 40; ++y)
        cells[5 + 32 * 5 + 1024 * y] = {kCellFree, 3};
    const auto v = solve_support(cells);
    EXPECT_EQ(v[5 + 32 * 5 + 1024 * 39], 64);
}

TEST(Integrity, QueueJoinsPendingJobsAndDropsTheOldest) {
    std::deque<IntegrityJob> q;
    const IntegrityChange a{100, 50, 100, Block::Stone};
    queue_integrity_check(q, std::span(&a, 1));
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].origin, (std::array<int32_t, 3>{84, 42, 84}));
    // 4 cells inside joins, 3 cells inside starts a new job.
    const IntegrityChange join{84 + 4, 42 + 4, 84 + 27, Block::Dirt};
    queue_integrity_check(q, std::span(&join, 1));
    EXPECT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].changes.size(), 2u);
    const IntegrityChange apart{84 + 3, 60, 100, Block::Dirt};
    queue_integrity_check(q, std::span(&apart, 1));
    EXPECT_EQ(q.size(), 2u);
    for (int i = 0; i < 11; ++i) {
        const IntegrityChange far{1000 * (i + 1), 0, 0, Block::Dirt};
        queue_integrity_check(q, std::span(&far, 1));
    }
    EXPECT_EQ(q.size(), 12u);
    EXPECT_EQ(q.front().changes.front().y, 60) << "the thirteenth job dropped the oldest";
}

// A stone ledge hangs off a pillar; breaking the pillar's top leaves it without support. The check
// completes on its seventh step, the collapse drops the ledge as a falling chunk, the chunk lands,
// crushes the ground and bursts into rubble, sound and dust.
TEST(Destruction, OverhangCollapsesFallsAndLands) {
    world::World w = make_test_world();
    // Ground down to the check region's floor, which anchors it.
    fill(w, kAreaX - 15, kAreaX + 15, kAreaY - 5, kAreaY - 1, kAreaZ - 15, kAreaZ + 15, Block::Stone);
    fill(w, kAreaX, kAreaX, kAreaY, kAreaY + 6, kAreaZ, kAreaZ, Block::Stone);
    fill(w, kAreaX + 1, kAreaX + 3, kAreaY + 6, kAreaY + 6, kAreaZ, kAreaZ, Block::Dirt);
    DestructionState s;
    advance_destruction(s, w, kTick);
    EXPECT_EQ(s.step_micros, 0.0f) << "nothing to do";

    // Ram away the pillar's middle: the top and the dirt ledge hang on nothing.
    world::BlockDamageMap& damage = s.damage;
    const auto r =
        world::break_block_list(w, {{kAreaX, kAreaY + 3, kAreaZ, false}}, arr(centre(0, 3, 0)), 1e6f, damage);
    ASSERT_EQ(r.broken.size(), 1u);
    record_broken_cells(s, r.broken, centre(0, 3, 0));
    ASSERT_EQ(s.integrity.size(), 1u);
    for (int i = 0; i < 6; ++i) {
        advance_destruction(s, w, kTick);
        EXPECT_EQ(s.checks_done, 0u);
    }
    s.sounds.clear();
    advance_destruction(s, w, kTick);
    EXPECT_EQ(s.checks_done, 1u);
    EXPECT_EQ(s.cells_collapsed, 3u + 3u) << "the pillar's top three and the ledge";
    EXPECT_EQ(s.chunks_made, 1u);
    ASSERT_EQ(s.falling.size(), 1u);
    EXPECT_EQ(s.falling[0].blocks.size(), 6u);
    EXPECT_EQ(world::block_at(w, at(2, 6, 0)), Block::Air);
    EXPECT_EQ(world::block_at(w, at(0, 2, 0)), Block::Stone) << "the supported base stays";
    ASSERT_FALSE(s.sounds.empty());
    EXPECT_EQ(s.sounds[0].name, "destr_collapse");
    EXPECT_FLOAT_EQ(s.sounds[0].pitch, 1.0f);

    for (int i = 0; i < 120 && s.chunks_landed == 0; ++i)
        advance_destruction(s, w, kTick);
    EXPECT_EQ(s.chunks_landed, 1u);
    EXPECT_TRUE(s.falling.empty());
    EXPECT_FALSE(s.rubble.empty());
    EXPECT_FALSE(s.crush_zones.empty());
    EXPECT_FALSE(s.effects.particles.empty());
    // The rubble comes to rest and then becomes drops or shrinks away within seconds.
    for (int i = 0; i < 60 * 16 && !s.rubble.empty(); ++i)
        advance_destruction(s, w, kTick);
    EXPECT_TRUE(s.rubble.empty());
}

// Debris counts of a landing: rubble from every M-th block (two pieces from every 3M-th), none
// from glass and leaves, dust from at most 30 blocks.
TEST(Destruction, LandingDebrisCountsByClassAndSize) {
    struct Case {
        Block block;
        int32_t side;
        size_t rubble;
        size_t dust;
    };
    // 27 blocks (M = 1): 27 + 9 pieces; 125 blocks (M = 1): 125 + 42.
    for (const Case c : {Case{Block::Dirt, 3, 27 + 9, 27}, Case{Block::Glass, 3, 0, 27},
                         Case{Block::Leaves, 3, 0, 27}, Case{Block::Stone, 5, 125 + 42, 30}}) {
        world::World w = make_test_world();
        // Bedrock: the landing's ram breaks nothing, so all rubble and dust come from the landing.
        fill(w, kAreaX - 10, kAreaX + 10, kAreaY - 1, kAreaY - 1, kAreaZ - 10, kAreaZ + 10,
             Block::HellBedrock);
        std::vector<ChunkCell> cells;
        for (int32_t x = 0; x < c.side; ++x)
            for (int32_t y = 0; y < c.side; ++y)
                for (int32_t z = 0; z < c.side; ++z)
                    cells.push_back({{kAreaX + x, kAreaY + 4 + y, kAreaZ + z}, c.block});
        DestructionState s;
        s.falling.push_back(*make_falling_chunk(cells, glm::vec3(0.0f), 7));
        for (int i = 0; i < 200 && s.chunks_landed == 0; ++i)
            advance_destruction(s, w, kTick);
        ASSERT_EQ(s.chunks_landed, 1u);
        EXPECT_EQ(s.rubble.size(), c.rubble) << world::block_name(c.block);
        EXPECT_EQ(s.effects.particles.size(), c.dust) << world::block_name(c.block);
        EXPECT_EQ(s.crush_zones.size(), 1u);
    }
}

TEST(Destruction, CollapsePitchDropsAboveSixtyCells) {
    for (const int32_t n : {60, 61}) {
        world::World w = make_test_world();
        DestructionState s;
        // A floating slab of n cells next to a change: unsupported and near, so it collapses.
        std::vector<IntegrityChange> change{{kAreaX, kAreaY + 10, kAreaZ, Block::Stone}};
        for (int32_t i = 0; i < n; ++i)
            world::put_block(w, at(i % 7 - 3, 11 + i / 49, i / 7 % 7 - 3), Block::Dirt, 0);
        queue_integrity_check(s.integrity, change);
        for (int i = 0; i < 7; ++i)
            advance_destruction(s, w, kTick);
        ASSERT_EQ(s.cells_collapsed, static_cast<uint64_t>(n));
        const auto it = std::find_if(s.sounds.begin(), s.sounds.end(),
                                     [](const SoundRequest& q) { return q.name == "destr_collapse"; });
        ASSERT_NE(it, s.sounds.end());
        EXPECT_FLOAT_EQ(it->pitch, n <= 60 ? 1.0f : 0.85f);
    }
}

TEST(Rubble, RestingPieceWakesWhenItsSupportBreaks) {
    world::World w = make_test_world();
    world::put_block(w, at(0, 0, 0), Block::Stone, 0);
    RubblePiece p = make_rubble_piece(centre(0, 1, 0), glm::vec3(0.0f), 0.2f, Block::Stone, 5);
    for (int i = 0; i < 120 && !p.resting; ++i)
        step_rubble_piece(w, p, kTick);
    ASSERT_TRUE(p.resting);
    EXPECT_NEAR(p.position.y, kAreaY + 1.0f + 0.2f, 0.02f) << "on the block top";
    world::put_block(w, at(0, 0, 0), Block::Air, 0);
    int ticks = 0;
    while (p.resting && ticks < 60) {
        step_rubble_piece(w, p, kTick);
        ++ticks;
    }
    EXPECT_FALSE(p.resting);
    EXPECT_LE(ticks, 31);
}

// A piece lying still on a block top rests once it has been slow for more than 0.35 s.
TEST(Rubble, SettledPieceRestsAfterAThirdOfASecond) {
    world::World w = make_test_world();
    world::put_block(w, at(0, 0, 0), Block::Stone, 0);
    RubblePiece p = make_rubble_piece(centre(0, 0, 0) + glm::vec3(0.0f, 0.5f + 0.92f * 0.2f + 0.001f, 0.0f),
                                      glm::vec3(0.0f), 0.2f, Block::Stone, 5);
    int ticks = 0;
    while (!p.resting && ticks < 120) {
        step_rubble_piece(w, p, kTick);
        ++ticks;
    }
    EXPECT_GE(ticks, 21);
    EXPECT_LE(ticks, 23);
}

// The cube test shrinks a piece to 92 % so that a piece lying on a block or against a wall
// does not count as touching it.
TEST(Rubble, CubeTestShrinksThePieceBeforeLookingAtCells) {
    world::World w = make_test_world();
    world::put_block(w, at(0, 0, 0), Block::Stone, 0);
    const glm::vec3 top = centre(0, 0, 0) + glm::vec3(0.0f, 0.5f, 0.0f);
    const glm::vec3 side = centre(0, 0, 0) + glm::vec3(0.5f, 0.0f, 0.0f);
    struct Case {
        glm::vec3 c;
        bool hits;
    };
    const Case cases[] = {{top + glm::vec3(0.0f, 0.47f, 0.0f), false},
                          {top + glm::vec3(0.0f, 0.45f, 0.0f), true},
                          {side + glm::vec3(0.47f, 0.0f, 0.0f), false},
                          {side + glm::vec3(0.45f, 0.0f, 0.0f), true},
                          {top + glm::vec3(0.0f, 1.2f, 0.0f), false}};
    for (const Case& k : cases)
        EXPECT_EQ(rubble_box_hits_solid(w, k.c, 0.5f), k.hits) << k.c.x - kAreaX << " " << k.c.y - kAreaY;
}

// The player's body shoves the rubble it walks into and wakes it.
TEST(Rubble, TheTickPushesRubbleOutOfThePlayersBody) {
    world::World w = make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    const glm::vec3 hips = g.player.position + glm::vec3(0.0f, 0.45f, 0.0f);
    // Ahead of the hips along +x, resting; the player walks into it at 4 m/s.
    RubblePiece p =
        make_rubble_piece(hips + glm::vec3(0.3f, 0.0f, 0.0f), glm::vec3(0.0f), 0.1f, Block::Stone, 3);
    p.resting = 1;
    p.rest_timer = 0.2f;
    std::vector<RubblePiece> pieces{p};
    EXPECT_EQ(push_debris_pieces(pieces, hips, 0.4f, {4.0f, 0.0f, 0.0f}), 1u);
    EXPECT_NEAR(pieces[0].position.x, hips.x + 0.5f, 1e-5f) << "out to the sphere's surface";
    EXPECT_NEAR(pieces[0].velocity.x, 1.15f * 4.0f, 1e-5f);
    EXPECT_NEAR(pieces[0].velocity.y, 0.25f * 3.0f, 1e-5f);
    EXPECT_EQ(pieces[0].resting, 0);
    EXPECT_EQ(pieces[0].rest_timer, 0.0f);
    // A pusher moving away leaves the speed alone; a piece beyond reach is not touched.
    pieces[0] = p;
    pieces.push_back(
        make_rubble_piece(hips + glm::vec3(0.0f, 0.0f, 0.51f), glm::vec3(0.0f), 0.1f, Block::Stone, 4));
    EXPECT_EQ(push_debris_pieces(pieces, hips, 0.4f, {-4.0f, 0.0f, 0.0f}), 1u);
    EXPECT_EQ(pieces[0].velocity, glm::vec3(0.0f));
    EXPECT_NEAR(pieces[1].position.z, hips.z + 0.51f, 1e-6f);
    // In the tick: a piece in the chest is pushed out before the destruction step.
    const glm::vec3 chest = g.player.position + glm::vec3(0.05f, 1.25f, 0.0f);
    g.destruction.rubble = {make_rubble_piece(chest, glm::vec3(0.0f), 0.1f, Block::Stone, 5)};
    testing::run_tick_stage(g, w, "advance_destruction");
    ASSERT_EQ(g.destruction.rubble.size(), 1u);
    const glm::vec3 d = g.destruction.rubble[0].position - g.player.position;
    EXPECT_GE(std::hypot(d.x, d.z), 0.44f);
    // A dead player pushes nothing.
    g.player.health = 0.0f;
    g.destruction.rubble = {make_rubble_piece(chest, glm::vec3(0.0f), 0.1f, Block::Stone, 5)};
    testing::run_tick_stage(g, w, "advance_destruction");
    EXPECT_LT(std::abs(g.destruction.rubble[0].position.x - g.player.position.x), 0.1f);
}

TEST(Rubble, FullListReplacesTheFirstRestingPiece) {
    std::vector<RubblePiece> list(kMaxRubble);
    list[7].resting = 1;
    list.back().block = Block::Dirt;
    RubblePiece fresh;
    fresh.block = Block::Sand;
    push_rubble(list, fresh);
    EXPECT_EQ(list.size(), kMaxRubble);
    EXPECT_EQ(list[7].block, Block::Dirt);
    EXPECT_EQ(list.back().block, Block::Sand);
}

TEST(BoomCommand, DreamerCarvesACraterAndTheDrainEmptiesTheState) {
    world::World w = make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 20, kAreaX + 20, kAreaZ - 20, kAreaZ + 20);
    fill(w, kAreaX - 6, kAreaX + 6, kAreaY - 6, kAreaY - 1, kAreaZ - 16, kAreaZ - 4, Block::Dirt);
    g.player.yaw = 0.0f;     // looking along −z
    g.player.pitch = -0.6f;  // down at the floor ahead
    g.player.mode = GameMode::Normal;
    const DestructionAnswer refused = boom_command(g, w, 5000.0f);
    EXPECT_EQ(refused.key, "chat.destruction.dreamer_only");
    EXPECT_EQ(g.destruction.blocks_broken, 0u);

    g.player.mode = GameMode::Dreamer;
    const auto hit = look_ray_hit(g.player, view_bob_offset(g.player), w);
    ASSERT_TRUE(hit.has_value());
    const DestructionAnswer a = boom_command(g, w, 999999.0f);
    EXPECT_EQ(a.key, "chat.destruction.boom");
    EXPECT_EQ(a.args[0].second, "999999");
    EXPECT_GT(g.destruction.blocks_broken, 100u);
    EXPECT_TRUE(g.destruction.sounds.empty() && g.destruction.cleared.empty());
    EXPECT_FALSE(g.events.sounds.empty());
}

// A blast's smoke follows the wind the shots' smoke follows, while its dust keeps its own way.
TEST(BoomCommand, BlastSmokeDriftsWithTheWind) {
    world::World w = make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 20, kAreaX + 20, kAreaZ - 20, kAreaZ + 20);
    EffectParticle smoke;
    smoke.position = glm::vec3(kAreaX + 0.5f, kAreaY + 30.0f, kAreaZ + 0.5f);
    smoke.material = 500;
    smoke.life = 10.0f;
    smoke.drag = 0.92f;
    smoke.wind = 1.0f;
    EffectParticle dust = smoke;
    dust.material = 0;
    dust.wind = 0.0f;
    g.destruction.effects.particles = {smoke, dust};
    for (int i = 0; i < 120; ++i)
        testing::run_tick_stage(g, w, "advance_destruction");
    ASSERT_EQ(g.destruction.effects.particles.size(), 2u);
    const glm::vec3 moved = g.destruction.effects.particles[0].position - smoke.position;
    const glm::vec3 wind = gun_effects_wind(world::world_wave_strength(w), g.clock);
    // Two seconds with the air: well along the wind, nearly at its speed by now.
    EXPECT_GT(
        glm::dot(glm::normalize(glm::vec2(moved.x, moved.z)), glm::normalize(glm::vec2(wind.x, wind.z))),
        0.99f);
    EXPECT_GT(glm::length(glm::vec2(moved.x, moved.z)), 0.8f * glm::length(glm::vec2(wind.x, wind.z)));
    EXPECT_EQ(g.destruction.effects.particles[1].position, dust.position);
}

// The tick's destruction stage leaves what it drained to the systems it reaches as the stage ends,
// each list on its own or all together: the cleared workbench's record goes, the stone drop lies as
// a loose block (a drop no item answers does not), the crush zone at the chest hurts, and the
// queued sound plays.
TEST(Drain, TheDestructionStageHandsItsDrainOn) {
    enum : unsigned { kCleared = 1, kDrops = 2, kCrush = 4 };
    const struct {
        const char* what;
        unsigned queued;
    } cases[] = {{"a cleared workbench alone", kCleared},
                 {"rubble drops alone", kDrops},
                 {"a crush zone alone", kCrush},
                 {"all three", kCleared | kDrops | kCrush}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        world::World w = make_test_world();
        Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
        g.player.mode = GameMode::Normal;
        g.player.health = 10.0f;
        g.avatar.hurt_cooldown = 0.0f;
        const std::array<int32_t, 3> bench{kAreaX + 2, kAreaY, kAreaZ + 2};
        const std::array<int32_t, 3> other{kAreaX - 2, kAreaY, kAreaZ - 2};
        g.items.workbenches = {Workbench{bench}, Workbench{other}};
        const glm::vec3 dropped{kAreaX + 1.5f, kAreaY + 0.5f, kAreaZ + 0.5f};
        if (k.queued & kCleared) g.destruction.cleared = {{bench[0], bench[1], bench[2], Block::Workbench}};
        if (k.queued & kDrops) g.destruction.drops = {{Block::Stone, dropped}, {Block::Air, dropped}};
        if (k.queued & kCrush)
            g.destruction.crush_zones = {{g.player.position + glm::vec3(0.0f, 0.9f, 0.0f), 1.5f, 30000.0f}};
        g.destruction.sounds = {{"destr_stone_crumble", dropped, 1.0f, 1.0f}};
        const size_t loose_before = g.hands.loose_blocks.size();
        const size_t sounds_before = g.events.sounds.size();

        testing::run_tick_stage(g, w, "advance_destruction");

        ASSERT_EQ(g.items.workbenches.size(), k.queued & kCleared ? 1u : 2u);
        EXPECT_EQ(g.items.workbenches[0].cell, k.queued & kCleared ? other : bench);
        ASSERT_EQ(g.hands.loose_blocks.size(), loose_before + (k.queued & kDrops ? 1 : 0));
        if (k.queued & kDrops) {
            const LooseBlock& piece = g.hands.loose_blocks.back();
            EXPECT_EQ(piece.block, static_cast<uint8_t>(Block::Stone));
            EXPECT_EQ(piece.position, dropped);
            EXPECT_FLOAT_EQ(piece.spin, drop_spin(dropped));
        }
        EXPECT_EQ(g.player.health < 10.0f, (k.queued & kCrush) != 0);
        EXPECT_GT(g.events.sounds.size(), sounds_before);
        EXPECT_TRUE(g.destruction.cleared.empty() && g.destruction.drops.empty() &&
                    g.destruction.crush_zones.empty() && g.destruction.sounds.empty());
        EXPECT_TRUE(g.events.notices.empty());
    }
}

// A furnace the destruction cleared goes with its block and spills its goods among the loose
// blocks before the rubble of the same step lands; a furnace whose block stands is left.
TEST(Drain, AClearedFurnaceSpillsItsGoodsBeforeTheRubbleLands) {
    world::World w = make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    g.player.mode = GameMode::Normal;
    const std::array<int32_t, 3> gone{kAreaX + 2, kAreaY, kAreaZ + 2};
    const std::array<int32_t, 3> kept{kAreaX - 2, kAreaY, kAreaZ - 2};
    Furnace f;
    f.cell = gone;
    f.fuel = {item::Log, 5};
    f.output = {item::Charcoal, 3};
    g.items.furnaces = {f, Furnace{}};
    g.items.furnaces[1].cell = kept;
    g.hands.loose_blocks.clear();
    const glm::vec3 dropped{kAreaX + 1.5f, kAreaY + 0.5f, kAreaZ + 0.5f};
    g.destruction.cleared = {{gone[0], gone[1], gone[2], Block::Furnace}};
    g.destruction.drops = {{Block::Stone, dropped}};

    testing::run_tick_stage(g, w, "advance_destruction");

    ASSERT_EQ(g.items.furnaces.size(), 1u);
    EXPECT_EQ(g.items.furnaces[0].cell, kept);
    ASSERT_EQ(g.hands.loose_blocks.size(), 3u);
    EXPECT_EQ(g.hands.loose_blocks[0].block, world::block_id(Block::Log));
    EXPECT_EQ(g.hands.loose_blocks[0].amount, 5);
    EXPECT_EQ(g.hands.loose_blocks[1].item, item::Charcoal);
    EXPECT_EQ(g.hands.loose_blocks[1].amount, 3);
    EXPECT_EQ(g.hands.loose_blocks[2].block, static_cast<uint8_t>(Block::Stone));
    EXPECT_EQ(g.hands.loose_blocks[2].position, dropped);
}

TEST(Drain, CrushZonesHurtOnlyWhereTheChestIs) {
    world::World w = make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    const glm::vec3 chest = g.player.position + glm::vec3(0.0f, 0.9f, 0.0f);
    // Energy / 60,000 clamped to 0.1..1; nothing above the chest by more than 0.5 or beyond
    // radius + 0.6.
    struct Case {
        glm::vec3 centre;
        float energy;
    };
    std::vector<float> taken;
    for (const Case c :
         {Case{chest, 3000.0f}, Case{chest, 120000.0f}, Case{chest + glm::vec3(0.0f, 0.6f, 0.0f), 1e6f},
          Case{chest + glm::vec3(2.05f, 0.0f, 0.0f), 1e6f},
          Case{chest + glm::vec3(2.15f, 0.0f, 0.0f), 1e6f}}) {
        g.player.health = 10.0f;
        g.avatar.hurt_cooldown = 0.0f;
        g.destruction.crush_zones.push_back({c.centre, 1.5f, c.energy});
        apply_queued_damage(g);
        EXPECT_TRUE(g.destruction.crush_zones.empty());
        taken.push_back(10.0f - g.player.health);
    }
    ASSERT_GT(taken[0], 0.0f);
    EXPECT_NEAR(taken[1] / taken[0], 10.0f, 1e-3f);
    EXPECT_EQ(taken[2], 0.0f);
    EXPECT_NEAR(taken[3], taken[1], 1e-5f);
    EXPECT_EQ(taken[4], 0.0f);
}

// Shots wear a block down: each hit crosses crack stages of eight until the block's energy is
// spent, then it breaks through the shared break path with its burst and sound; what no hit may
// wear leaves everything as it was.
TEST(ShotWear, HitsCrackThenBreakAndBadHitsChangeNothing) {
    world::World w = make_test_world();
    DestructionState s;
    const world::BlockPos stone = at(0, 1, 0);
    const std::array<int32_t, 3> cell{stone.x, stone.y, stone.z};
    world::put_block(w, stone, Block::Stone, 0);
    ASSERT_FLOAT_EQ(world::block_impact_props(Block::Stone).toughness, 60000.0f);
    for (int hit = 1; hit <= 3; ++hit) {
        const BlockDamage d = damage_block(s, w, cell, centre(0, 1, 0), {0.0f, 0.0f, 1.0f}, 15000.0f);
        EXPECT_EQ(d.stages, 2u) << hit;
        EXPECT_FLOAT_EQ(d.fraction, 0.25f * hit) << hit;
        EXPECT_FALSE(d.broken) << hit;
    }
    EXPECT_EQ(world::block_at(w, stone), Block::Stone);
    const BlockDamage last = damage_block(s, w, cell, centre(0, 1, 0), {0.0f, 0.0f, 1.0f}, 15000.0f);
    EXPECT_TRUE(last.broken);
    EXPECT_FLOAT_EQ(last.fraction, 1.0f);
    EXPECT_EQ(last.stages, 0u);
    EXPECT_EQ(world::block_at(w, stone), Block::Air);
    EXPECT_FALSE(s.damage.contains(stone));
    EXPECT_EQ(s.blocks_broken, 1u);
    EXPECT_EQ(s.rubble.size(), 2u);  // stone's energy asks for a second chunk
    ASSERT_EQ(s.sounds.size(), 1u);
    EXPECT_EQ(s.sounds[0].name, "destr_stone_crumble");

    // Hits that wear nothing: no damage worth the name, a fluid, the world's floor layers.
    world::put_block(w, at(1, 1, 0), Block::Stone, 0);
    world::put_block(w, at(2, 1, 0), Block::Water, 0);
    const world::BlockPos floor{kAreaX, -60, kAreaZ};
    world::put_block(w, floor, Block::Stone, 0);
    const struct {
        const char* name;
        world::BlockPos cell;
        float damage;
    } none[] = {{"zero", at(1, 1, 0), 0.0f},         {"negative", at(1, 1, 0), -5.0f},
                {"infinite", at(1, 1, 0), INFINITY}, {"not a number", at(1, 1, 0), NAN},
                {"water", at(2, 1, 0), 1e6f},        {"below y -59", floor, 1e6f}};
    for (const auto& c : none) {
        const BlockDamage d =
            damage_block(s, w, {c.cell.x, c.cell.y, c.cell.z}, centre(1, 1, 0), {0.0f, 1.0f, 0.0f}, c.damage);
        EXPECT_EQ(d.stages, 0u) << c.name;
        EXPECT_EQ(d.fraction, 0.0f) << c.name;
        EXPECT_FALSE(d.broken) << c.name;
        EXPECT_FALSE(s.damage.contains(c.cell)) << c.name;
    }
    EXPECT_EQ(world::block_at(w, floor), Block::Stone);

    // A full wear map heals at once: the next hit that holds finds it emptied and is alone in it.
    for (int32_t i = 0; i < 4096; ++i)
        s.damage[{kAreaX + 100 + i % 64, kAreaY, kAreaZ + 100 + i / 64}] = 1.0f;
    damage_block(s, w, {at(1, 1, 0).x, at(1, 1, 0).y, at(1, 1, 0).z}, centre(1, 1, 0), {0.0f, 1.0f, 0.0f},
                 100.0f);
    ASSERT_EQ(s.damage.size(), 1u);
    EXPECT_FLOAT_EQ(s.damage.at(at(1, 1, 0)), 100.0f);
}

// A piece rests on the bottom faces of its blocks with nothing of the piece under them, in the
// order of its list, relative to its centre.
TEST(PieceSupport, BottomFacesOfTheLowestBlocksInListOrder) {
    const auto points = [](std::vector<world::BlockPos> blocks, glm::vec3 centre) {
        const absl::flat_hash_set<world::BlockPos> cells(blocks.begin(), blocks.end());
        return piece_support_points(blocks, cells, centre);
    };
    EXPECT_TRUE(points({}, glm::vec3(0.0f)).empty());
    const auto one = points({{2, 10, -3}}, {2.5f, 10.5f, -2.5f});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(one[0].y, -0.44f, 1e-6f);
    EXPECT_NEAR(one[0].z, 0.0f, 1e-6f);
    // A column and an overhang beside it: the column's foot and the overhang's own underside,
    // listed as the blocks are (the top first here), never the blocks that sit on the piece.
    const auto ell = points({{0, 2, 0}, {1, 2, 0}, {0, 1, 0}, {0, 0, 0}}, glm::vec3(0.0f));
    ASSERT_EQ(ell.size(), 2u);
    EXPECT_EQ(ell[0], glm::vec3(1.5f, 2.06f, 0.5f));
    EXPECT_EQ(ell[1], glm::vec3(0.5f, 0.06f, 0.5f));
}

}  // namespace
}  // namespace mf::game
