// What destruction throws, drawn by its seeds: the scatter of broken cells, the blast burst,
// the ground colour, rubble made and moved, falling chunks made from collapsed cells and what a
// landing chunk throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "game/destruction/blast.h"
#include "game/destruction/debris.h"
#include "game/destruction/destruction.h"
#include "game/destruction/effect_particles.h"
#include "game/destruction/integrity.h"
#include "game/destruction/turns.h"
#include "test_world.h"
#include "world/core/block_impact.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {
namespace destruction_scatter {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

glm::vec3 draw_of(uint64_t n) {
    const DestructionDraw d = destruction_hash(n);
    return {d.signed_value(0), d.signed_value(1), d.signed_value(2)};
}

void near3(glm::vec3 got, glm::vec3 want, float tol, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// The seed of the first cell a burst takes up: the counter's first step, the cell's z turned 41
// and its x turned 17 to the left.
uint64_t first_cell_seed(int32_t x, int32_t z) {
    return 0x9E3779B97F4A7C15ull ^ std::rotl(static_cast<uint64_t>(static_cast<int64_t>(z)), 41) ^
           std::rotl(static_cast<uint64_t>(static_cast<int64_t>(x)), 17);
}

// One cell of each class, pushed at a known velocity by a ram: every shard, leaf and puff lies 0.4 (a chunk
// 0.25) along its draw from the cell's centre and flies by its class's recipe.
TEST(DestructionScatter, BrokenCellsScatterByTheirSeedsAndClass) {
    const int32_t x = kAreaX + 3, y = kAreaY, z = kAreaZ - 2;
    const glm::vec3 c = glm::vec3(x, y, z) + 0.5f;
    const glm::vec3 u{1.0f, -2.0f, 0.5f};
    const uint64_t k = first_cell_seed(x, z);
    {
        DestructionState s;
        spawn_ram_effects(s, std::vector<world::BrokenBlock>{{x, y, z, Block::Glass}}, c, u);
        ASSERT_EQ(s.effects.particles.size(), 8u);
        for (uint64_t i = 0; i < 8; ++i) {
            const EffectParticle& p = s.effects.particles[i];
            const glm::vec3 d = draw_of(k + 7 * i);
            const std::string what = "shard " + std::to_string(i);
            near3(p.position, c + 0.4f * d, 1e-3f, what);
            near3(p.velocity, 2.4f * d + 0.8f * u + glm::vec3(0.0f, 1.2f, 0.0f), 1e-5f, what);
            const float a = 0.03f + 0.05f * std::abs(d.x);
            near3(p.size, {0.5f * a, 1.6f * a, 0.18f * a}, 1e-6f, what);
            near3(p.spin, 12.0f * d, 1e-5f, what);
            EXPECT_NEAR(p.life, 1.4f + std::abs(d.z), 1e-6f) << what;
            EXPECT_EQ(p.gravity, 9.8f) << what;
            EXPECT_EQ(p.drag, 0.2f) << what;
            EXPECT_EQ(p.collides, 1) << what;
        }
    }
    {
        DestructionState s;
        spawn_ram_effects(s, std::vector<world::BrokenBlock>{{x, y, z, Block::Leaves}}, c, u);
        ASSERT_EQ(s.effects.particles.size(), 4u);
        for (uint64_t i = 0; i < 4; ++i) {
            const EffectParticle& p = s.effects.particles[i];
            const glm::vec3 d = draw_of(k + 5 * i);
            const std::string what = "leaf " + std::to_string(i);
            near3(p.position, c + 0.4f * d, 1e-3f, what);
            near3(p.velocity, 1.5f * d + 0.4f * u + glm::vec3(0.0f, 1.0f, 0.0f), 1e-5f, what);
            near3(p.size, {0.09f, 0.02f, 0.07f}, 0.0f, what);
            near3(p.spin, 5.0f * d, 1e-5f, what);
            EXPECT_EQ(p.life, 1.6f) << what;
            EXPECT_EQ(p.gravity, 2.5f) << what;
            EXPECT_EQ(p.drag, 1.5f) << what;
        }
    }
    {
        // Stone takes 20,000 or more to break: two chunks, then three puffs of dust.
        DestructionState s;
        spawn_ram_effects(s, std::vector<world::BrokenBlock>{{x, y, z, Block::Stone}}, c, u);
        ASSERT_EQ(s.rubble.size(), 2u);
        for (uint64_t i = 0; i < 2; ++i) {
            const RubblePiece& r = s.rubble[i];
            const glm::vec3 d = draw_of(k + 13 * i + 1);
            const std::string what = "chunk " + std::to_string(i);
            near3(r.position, c + 0.25f * d, 1e-3f, what);
            near3(r.velocity, 2.0f * d + (0.6f + 0.4f * std::abs(d.z)) * u + glm::vec3(0.0f, 1.4f, 0.0f),
                  1e-5f, what);
            EXPECT_NEAR(r.half_size, i == 0 ? 0.26f + 0.16f * std::abs(d.x) : 0.12f + 0.10f * std::abs(d.y),
                        1e-6f)
                << what;
            EXPECT_EQ(r.becomes_drop, i == 0 && (k >> 7) % 3 == 0 ? 1 : 0) << what;
        }
        ASSERT_EQ(s.effects.particles.size(), 3u);
        for (uint64_t i = 0; i < 3; ++i) {
            const EffectParticle& p = s.effects.particles[i];
            const glm::vec3 d = draw_of(k + 100 + i);
            const std::string what = "dust " + std::to_string(i);
            near3(p.position, c + 0.4f * d, 1e-3f, what);
            near3(p.velocity, 0.8f * d + 0.15f * u + glm::vec3(0.0f, 0.6f, 0.0f), 1e-5f, what);
            near3(p.size, glm::vec3(0.3f + 0.25f * std::abs(d.x)), 1e-6f, what);
            EXPECT_NEAR(p.life, 1.6f + 0.8f * std::abs(d.y), 1e-6f) << what;
            EXPECT_EQ(p.drag, 1.8f) << what;
        }
    }
}

// Map colours go from sRGB to linear light channel by channel, red in the low byte.
TEST(DestructionScatter, TheGroundColourIsTakenToLinearLight) {
    struct Case {
        uint32_t packed;
        std::array<float, 4> linear;
    };
    // 10 / 255 lies below 0.04045 (divided by 12.92); 128 / 255 gives 0.2158605.
    const Case cases[] = {
        {0x00FF8000u, {0.0f, 0.2158605f, 1.0f, 1.0f}},
        {0x000A80FFu, {1.0f, 0.2158605f, 0.0030353f, 1.0f}},
        {0x0080FF0Au, {0.0030353f, 1.0f, 0.2158605f, 1.0f}},
    };
    for (const Case& c : cases) {
        const std::array<float, 4> got = srgb_to_linear(c.packed);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.linear[i], 1e-6f) << std::hex << c.packed << " channel " << i;
    }
}

// The burst's flames, every third hotter, and the ring of 16 sparks flying out at 5 c.
TEST(DestructionScatter, TheBlastBurstsFlamesSmokeClodsAndARing) {
    EffectStore effects;
    const glm::vec3 at{10.0f, 20.0f, 30.0f};
    blast_burst(effects, at, 2.0f, {0.1f, 0.2f, 0.3f, 1.0f});
    ASSERT_EQ(effects.particles.size(), 12u + 16u + 14u + 16u);
    for (size_t i = 0; i < 12; ++i) {
        const EffectParticle& p = effects.particles[i];
        const std::array<float, 4> want =
            i % 3 == 0 ? std::array{4.0f, 3.0f, 1.4f, 1.0f} : std::array{4.0f, 1.5f, 0.3f, 1.0f};
        EXPECT_EQ(p.color, want) << "flame " << i;
        near3(p.size, glm::vec3(0.5f), 1e-6f, "flame");
        EXPECT_EQ(p.growth, 4.0f);
        EXPECT_EQ(p.material, kGlowParticle);
        EXPECT_EQ(p.pinned, 1);
        const glm::vec3 o = p.position - at;
        EXPECT_LE(std::abs(o.x), 0.7f);
        near3(p.velocity, {2.0f * o.x, 2.0f * o.y + 1.5f, 2.0f * o.z}, 1e-4f, "flame");
        EXPECT_GE(p.life, 0.32f);
        EXPECT_LE(p.life, 0.47f);
    }
    for (size_t i = 0; i < 14; ++i) {
        const EffectParticle& p = effects.particles[28 + i];
        EXPECT_EQ(p.color, (std::array{0.1f, 0.2f, 0.3f, 1.0f}));
        EXPECT_EQ(p.gravity, 9.8f);
        EXPECT_EQ(p.life, 2.0f);
        EXPECT_EQ(p.collides, 1);
    }
    for (size_t i = 0; i < 16; ++i) {
        const EffectParticle& p = effects.particles[42 + i];
        const float theta = static_cast<float>(i) * 6.2831855f / 16.0f;
        near3(p.velocity, {10.0f * std::cos(theta), 0.5f, 10.0f * std::sin(theta)}, 1e-5f, "spark");
        near3(p.position, at, 0.0f, "spark");
        near3(p.size, {0.15f, 0.06f, 0.15f}, 0.0f, "spark");
        EXPECT_EQ(p.color, (std::array{2.6f, 1.6f, 0.8f, 1.0f}));
        EXPECT_EQ(p.life, 0.22f);
        EXPECT_EQ(p.drag, 5.0f);
        EXPECT_EQ(p.material, kGlowParticle);
    }
    // A small burst is drawn at size 0.6.
    EffectStore small;
    blast_burst(small, at, 0.1f, {0.1f, 0.2f, 0.3f, 1.0f});
    near3(small.particles[0].size, glm::vec3(0.15f), 1e-6f, "smallest flame");
    near3(small.particles[42].velocity, {3.0f, 0.15f, 0.0f}, 1e-6f, "smallest ring");
}

// A refused ram or blast answers only the energy it was given.
TEST(DestructionScatter, RefusedBlowsAnswerOnlyTheirEnergy) {
    world::World w = testing::make_test_world();
    const glm::vec3 p{kAreaX + 0.5f, kAreaY + 0.5f, kAreaZ + 0.5f};
    for (const float e : {0.0f, -3.0f}) {
        DestructionState s;
        for (const RamResult r : {ram_blocks(s, w, p, {0.0f, 1.0f, 0.0f}, e, 1.0f, RamKind::Command),
                                  explode_blocks(s, w, p, e, true)}) {
            EXPECT_EQ(r.broken, 0u);
            EXPECT_EQ(r.energy, e);
            EXPECT_EQ(r.spent, 0.0f);
            EXPECT_EQ(r.resisting, 0.0f);
            EXPECT_EQ(r.blocked, 0);
        }
    }
    DestructionState s;
    const RamResult r =
        ram_blocks(s, w, {NAN, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 5000.0f, 1.0f, RamKind::Impact);
    EXPECT_EQ(r.energy, 5000.0f);
    EXPECT_EQ(r.spent, 0.0f);
    EXPECT_EQ(r.resisting, 0.0f);
}

// New rubble turns and spins by its seed's draws: Euler angles 3 × the seed's, spin 9 × those of
// the seed XOR 0x9E37; its half-size is held to 0.05..0.5.
TEST(DestructionScatter, NewRubbleTurnsAndSpinsByItsSeed) {
    for (const uint64_t seed : {0ull, 5ull, 0x123456789ull}) {
        const RubblePiece p =
            make_rubble_piece({1.0f, 2.0f, 3.0f}, {0.5f, 0.0f, 0.0f}, 0.2f, Block::Dirt, seed);
        near3(p.spin, 9.0f * draw_of(seed ^ 0x9E37), 1e-5f, "spin");
        EXPECT_EQ(p.orientation, quat_from_euler(3.0f * draw_of(seed)));
        EXPECT_EQ(p.half_size, 0.2f);
        EXPECT_EQ(p.resting, 0);
        EXPECT_EQ(p.becomes_drop, 0);
    }
    EXPECT_EQ(make_rubble_piece({}, {}, 0.01f, Block::Dirt, 1).half_size, 0.05f);
    EXPECT_EQ(make_rubble_piece({}, {}, 0.9f, Block::Dirt, 1).half_size, 0.5f);
}

// Rubble caught inside a block is lifted 0.002 clear of the block top and stops falling; one
// falling onto a block settles where its shrunk cube meets the top.
TEST(DestructionScatter, RubbleLiftsOutOfABlockAndSettlesOnItsTop) {
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 2, kAreaX + 2, kAreaY - 2, kAreaY, kAreaZ - 2, kAreaZ + 2, Block::Stone);
    const float top = kAreaY + 1.0f;
    {
        RubblePiece p = make_rubble_piece({kAreaX + 0.5f, top - 0.1f, kAreaZ + 0.5f}, {0.0f, -1.0f, 0.0f},
                                          0.2f, Block::Dirt, 3);
        p.spin = glm::vec3(0.0f);
        step_rubble_piece(w, p, 1.0f / 60.0f);
        EXPECT_NEAR(p.position.y, top + 0.2f + 0.002f, 5e-5f);
        EXPECT_EQ(p.velocity.y, 0.0f);
    }
    {
        // Its bottom 0.005 above the top, falling at 3: settled at 0.92 × 0.2 + 0.001 above the top,
        // where its shrunk cube just clears the block.
        RubblePiece p = make_rubble_piece({kAreaX + 0.5f, top + 0.005f + 0.2f, kAreaZ + 0.5f},
                                          {0.0f, -3.0f, 0.0f}, 0.2f, Block::Dirt, 3);
        const float impact = step_rubble_piece(w, p, 1.0f / 60.0f);
        EXPECT_NEAR(p.position.y, top + 0.92f * 0.2f + 0.001f, 5e-5f);
        EXPECT_NEAR(impact, 3.0f + 9.81f / 60.0f, 0.01f);
        EXPECT_NEAR(p.velocity.y, 0.22f * impact, 1e-4f) << "bounced";
    }
}

// Two overlapping bits of rubble: each moves half the overlap apart; when they close, the first gains
// 0.6 of the closing speed and the second loses it, unless the second rests; bits already
// parting keep their speeds.
TEST(DestructionScatter, OverlappingRubbleIsPushedApartByItsClosingSpeed) {
    struct Case {
        const char* what;
        float va, vb;  // along x; a lies 0.3 east of b
        bool b_rests;
        float want_va, want_vb;
    };
    const Case cases[] = {
        {"closing", -1.0f, 1.0f, false, -1.0f + 0.6f * 2.0f, 1.0f - 0.6f * 2.0f},
        {"closing on resting rubble", -1.0f, 0.0f, true, -1.0f + 0.6f, 0.0f},
        {"parting slowly", 0.03f, -0.02f, false, 0.03f, -0.02f},
        {"parting", 1.0f, 0.0f, false, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        std::vector<RubblePiece> pieces(2);
        pieces[0].position = {kAreaX + 0.5f, kAreaY + 0.5f, kAreaZ + 0.5f};
        pieces[1].position = pieces[0].position - glm::vec3(0.3f, 0.0f, 0.0f);
        pieces[0].half_size = pieces[1].half_size = 0.25f;
        pieces[0].velocity = {c.va, 0.0f, 0.0f};
        pieces[1].velocity = {c.vb, 0.0f, 0.0f};
        pieces[1].resting = c.b_rests ? 1 : 0;
        const glm::vec3 a0 = pieces[0].position, b0 = pieces[1].position;
        collide_rubble_pieces(pieces);
        // The first moves out by half the 0.2 overlap; the second, when awake, too, and then it
        // pushes the first once more from its own side.
        EXPECT_NEAR(pieces[0].velocity.x, c.want_va, 1e-5f) << c.what;
        EXPECT_NEAR(pieces[1].velocity.x, c.want_vb, 1e-5f) << c.what;
        EXPECT_GT(pieces[0].position.x, a0.x) << c.what;
        if (c.b_rests) {
            EXPECT_EQ(pieces[1].position, b0) << c.what;
            EXPECT_NEAR(pieces[0].position.x, a0.x + 0.1f, 1e-5f) << c.what;
        }
    }
}

// Only the first three impacts faster than 4 in a step sound, by their speed and place.
TEST(DestructionScatter, RubbleImpactsSoundByTheirSpeedAndPlace) {
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 8, kAreaX + 8, kAreaY - 1, kAreaY, kAreaZ - 8, kAreaZ + 8, Block::Stone);
    DestructionState s;
    const float xs[4] = {0.3f, 2.3f, 4.6f, 6.1f};
    for (const float dx : xs) {
        RubblePiece p = make_rubble_piece({kAreaX + dx, kAreaY + 1.25f, kAreaZ + 0.5f}, {0.0f, -6.0f, 0.0f},
                                          0.2f, Block::Stone, 2);
        p.spin = glm::vec3(0.0f);
        s.rubble.push_back(p);
    }
    step_rubble(s, w, 1.0f / 60.0f);
    ASSERT_EQ(s.sounds.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const float x = 7.3f * s.sounds[i].position.x;
        EXPECT_EQ(s.sounds[i].name, "destr_rubble");
        EXPECT_NEAR(s.sounds[i].position.x, kAreaX + xs[i], 1e-3f);
        EXPECT_NEAR(s.sounds[i].volume,
                    std::min((6.0f + 9.81f / 60.0f) * (1.0f - 0.05f / 60.0f) / 14.0f, 0.7f), 1e-4f);
        EXPECT_NEAR(s.sounds[i].pitch, 0.9f + 0.3f * std::abs(x - std::trunc(x)), 1e-5f);
    }
}

// Rubble at the very centre of a pusher leaves straight up.
TEST(DestructionScatter, RubbleAtThePushersCentreLeavesUpwards) {
    std::vector<RubblePiece> pieces(1);
    pieces[0].position = {1.0f, 2.0f, 3.0f};
    pieces[0].half_size = 0.1f;
    EXPECT_EQ(push_debris_pieces(pieces, {1.0f, 2.0f, 3.0f}, 0.4f, glm::vec3(0.0f)), 1u);
    near3(pieces[0].position, {1.0f, 2.5f, 3.0f}, 1e-6f, "pushed up");
}

// A chunk weighs its materials' densities (100 for a block of no class), centred on their
// weighted mean, and spins by its seed and start velocity.
TEST(DestructionScatter, AFallingChunkWeighsItsBlocksAndSpinsByItsSeed) {
    const std::vector<ChunkCell> cells{
        {{10, 20, 30}, Block::Stone}, {{11, 20, 30}, Block::Glass}, {{11, 21, 30}, Block::Water}};
    const glm::vec3 v{0.4f, -1.0f, -0.3f};
    const auto chunk = make_falling_chunk(cells, v, 99);
    ASSERT_TRUE(chunk);
    const float ms = world::block_impact_props(Block::Stone).density;
    const float mg = world::block_impact_props(Block::Glass).density;
    ASSERT_EQ(world::block_impact_props(Block::Water).material_class, world::ImpactClass::None);
    EXPECT_EQ(chunk->mass, ms + mg + 100.0f);
    const glm::vec3 centre = (ms * glm::vec3(10.5f, 20.5f, 30.5f) + mg * glm::vec3(11.5f, 20.5f, 30.5f) +
                              100.0f * glm::vec3(11.5f, 21.5f, 30.5f)) /
                             (ms + mg + 100.0f);
    near3(chunk->position, centre, 1e-4f, "centre of mass");
    near3(chunk->blocks[0].offset, glm::vec3(10.5f, 20.5f, 30.5f) - centre, 1e-4f, "first offset");
    ASSERT_EQ(chunk->contacts.size(), 2u) << "the two blocks on the bottom row";
    near3(chunk->contacts[1], glm::vec3(11.5f, 20.06f, 30.5f) - centre, 1e-4f, "contact");
    const float t = 0.9f / std::cbrt(3.0f);
    const glm::vec3 k = draw_of(99);
    near3(chunk->spin, {0.15f * v.z + t * k.x, 0.3f * t * k.y, t * k.z - 0.15f * v.x}, 1e-5f, "spin");
    near3(chunk->velocity, v, 0.0f, "velocity");
    EXPECT_EQ(make_falling_chunk({}, v, 99), std::nullopt);
}

// Three loose cells collapse into one chunk that starts at (0.4 s1, 0, 0.4 s3) of the generator's
// next draw, and the collapse sounds at the cells' centroid.
TEST(DestructionScatter, CollapsedCellsFallFromTheirCentroidByTheNextDraw) {
    world::World w = testing::make_test_world();
    DestructionState s;
    s.rng = 0xC0FFEEull;
    const std::vector<IntegrityChange> change{{kAreaX, kAreaY + 10, kAreaZ, Block::Stone}};
    // x 4800 to 4802 fall as one chunk (⌊x / 5⌋ = 960).
    for (int32_t dx = 0; dx <= 2; ++dx)
        world::put_block(w, {kAreaX + dx, kAreaY + 11, kAreaZ}, Block::Dirt, 0);
    queue_integrity_check(s.integrity, change);
    for (int i = 0; i < 7 && s.cells_collapsed == 0; ++i)
        advance_destruction(s, w, 1.0f / 60.0f);
    ASSERT_EQ(s.cells_collapsed, 3u);
    ASSERT_EQ(s.falling.size(), 1u);
    uint64_t rng = 0xC0FFEEull;
    const DestructionDraw d = destruction_rng(rng);
    const float drag = 1.0f - 0.02f / 60.0f;
    EXPECT_NEAR(s.falling[0].velocity.x, 0.4f * d.signed_value(0) * drag, 1e-5f);
    EXPECT_NEAR(s.falling[0].velocity.z, 0.4f * d.signed_value(2) * drag, 1e-5f);
    const auto it = std::find_if(s.sounds.begin(), s.sounds.end(),
                                 [](const SoundRequest& q) { return q.name == "destr_collapse"; });
    ASSERT_NE(it, s.sounds.end());
    near3(it->position, {kAreaX + 1.5f, kAreaY + 11.5f, kAreaZ + 0.5f}, 1e-3f, "centroid");
    EXPECT_NEAR(it->volume, 3.0f / 120.0f + 0.5f, 1e-6f);
}

// A column of glass under three dirt blocks lands on bedrock at once (a step of no time): the
// glass draws but throws nothing; each dirt block throws rubble by its draw, the top one a
// second; the sounds of both classes and the rubble's, and four puffs of dust.
TEST(DestructionScatter, ALandingChunkThrowsRubbleAndDustByItsDraws) {
    world::World w = testing::make_test_world();
    const int32_t X = kAreaX, Y = kAreaY, Z = kAreaZ;
    world::put_block(w, {X, Y, Z}, Block::HellBedrock, 0);
    const std::vector<ChunkCell> cells{{{X, Y, Z}, Block::Glass},
                                       {{X, Y + 1, Z}, Block::Dirt},
                                       {{X, Y + 2, Z}, Block::Dirt},
                                       {{X, Y + 3, Z}, Block::Dirt}};
    const glm::vec3 v{1.0f, -6.0f, 0.5f};
    DestructionState s;
    s.falling.push_back(*make_falling_chunk(cells, v, 11));
    const float mass = s.falling[0].mass;
    constexpr uint64_t kSeed = 510;
    s.rng = kSeed;
    advance_destruction(s, w, 0.0f);
    ASSERT_EQ(s.chunks_landed, 1u);
    const glm::vec3 P{X + 0.5f, Y + 0.06f, Z + 0.5f};
    ASSERT_EQ(s.crush_zones.size(), 1u);
    near3(s.crush_zones[0].centre, P, 2e-3f, "crush zone");
    EXPECT_FLOAT_EQ(s.crush_zones[0].radius, 1.5f + 0.8f);
    EXPECT_NEAR(s.crush_zones[0].energy, 0.5f * mass * glm::dot(v, v), 1.0f);

    uint64_t rng = kSeed;
    destruction_rng(rng);  // the glass's
    std::vector<RubblePiece> want;
    for (int32_t i = 1; i <= 3; ++i) {
        const DestructionDraw d = destruction_rng(rng);
        const glm::vec3 o{d.signed_value(0), d.signed_value(1), d.signed_value(2)};
        const glm::vec3 W = glm::vec3(X, Y + i, Z) + 0.5f;
        RubblePiece a = make_rubble_piece(
            W + glm::vec3(0.0f, 0.3f, 0.0f),
            {2.2f * o.x + 0.4f * v.x, 2.2f * o.y + 0.1f * 6.0f + 1.5f, 2.2f * o.z + 0.4f * v.z},
            0.3f + 0.18f * std::abs(o.x), Block::Dirt, d.state);
        a.becomes_drop = d.state % 3 == 0 ? 1 : 0;
        want.push_back(a);
        if (i == 3)
            want.push_back(make_rubble_piece(
                W + glm::vec3(0.3f * o.x, 0.4f + 0.3f * o.y, 0.3f * o.z),
                {3.0f * o.x + 0.4f * v.x, 3.0f * o.y + 0.1f * 6.0f + 2.2f, 3.0f * o.z + 0.4f * v.z}, 0.14f,
                Block::Dirt, d.state ^ 1));
    }
    // The draws of this seed keep the top block's two bits of rubble apart, so nothing moves them.
    ASSERT_GE(glm::length(want[2].position - want[3].position), want[2].half_size + want[3].half_size);
    ASSERT_EQ(s.rubble.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const std::string what = "rubble " + std::to_string(i);
        near3(s.rubble[i].position, want[i].position, 2e-3f, what);
        near3(s.rubble[i].velocity, want[i].velocity, 1e-4f, what);
        EXPECT_NEAR(s.rubble[i].half_size, want[i].half_size, 1e-6f) << what;
        EXPECT_EQ(s.rubble[i].becomes_drop, want[i].becomes_drop) << what;
    }

    ASSERT_EQ(s.sounds.size(), 3u);
    EXPECT_EQ(s.sounds[0].name, "destr_glass_shatter");
    EXPECT_NEAR(s.sounds[0].volume, 0.44f, 1e-6f);
    EXPECT_EQ(s.sounds[1].name, "break_earth");
    EXPECT_NEAR(s.sounds[1].volume, 0.52f, 1e-6f);
    EXPECT_EQ(s.sounds[1].pitch, 0.9f);
    EXPECT_EQ(s.sounds[2].name, "destr_rubble");
    EXPECT_NEAR(s.sounds[2].volume, 0.5f + 4.0f / 60.0f, 1e-6f);
    EXPECT_EQ(s.sounds[2].pitch, 0.85f);
    near3(s.sounds[2].position, P, 2e-3f, "rubble sound");

    ASSERT_EQ(s.effects.particles.size(), 4u);
    for (uint64_t l = 0; l < 4; ++l) {
        const DestructionDraw d = destruction_rng(rng, l);
        const glm::vec3 o{d.signed_value(0), d.signed_value(1), d.signed_value(2)};
        const EffectParticle& e = s.effects.particles[l];
        const std::string what = "dust " + std::to_string(l);
        near3(e.position, P + 1.5f * o + glm::vec3(0.0f, 0.3f, 0.0f), 2e-3f, what);
        near3(e.velocity, {1.5f * o.x, 1.5f * o.y + 0.8f, 1.5f * o.z}, 1e-5f, what);
        near3(e.size, glm::vec3(0.4f + 0.3f * std::abs(o.y)), 1e-6f, what);
        EXPECT_NEAR(e.life, 2.0f + std::abs(o.z), 1e-6f) << what;
        EXPECT_EQ(e.color, (std::array{0.42f, 0.40f, 0.37f, 1.0f})) << what;
    }
}

}  // namespace destruction_scatter
}  // namespace
}  // namespace mf::game
