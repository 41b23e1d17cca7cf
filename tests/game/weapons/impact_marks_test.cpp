// What a shot's impact leaves by material: the pieces of each burst by the shot's strength, the
// sound of each material at its loudness and pitch, the water that takes no mark, the chips of
// each crack stage worn in, and the turn and colour of a mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "game/core/events.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/weapons/guns/gun_shots.h"
#include "game/weapons/shot_impacts.h"
#include "game/weapons/weapons_state.h"
#include "test_world.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using world::Block;

const GunSpec& single_pellet_gun_of_damage(bool strong) {
    const GunSpec* best = nullptr;
    for (const GunSpec& g : gun_catalog().guns) {
        if (g.pellets > 1 || g.blast > 0.0f) continue;
        if (!best || (strong ? g.damage > best->damage : g.damage < best->damage)) best = &g;
    }
    return *best;
}

struct ImpactMarks : ::testing::Test {
    world::World w = testing::make_test_world();
    WeaponsState weapons;
    Events events;
    const world::BlockPos cell{testing::kAreaX, testing::kAreaY + 3, testing::kAreaZ - 3};

    ShotImpact on(Block b, const GunSpec& gun, uint8_t kind = 0) {
        world::put_block(w, cell, b, 0);
        weapons.gun_effects.list.particles.clear();
        events = {};
        return {gun.index,          {cell.x, cell.y, cell.z}, {cell.x + 0.5f, cell.y + 0.5f, cell.z + 1.0f},
                {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f},      kind};
    }
    size_t count(uint32_t material, float life) const {
        const auto& ps = weapons.gun_effects.list.particles;
        return static_cast<size_t>(std::count_if(ps.begin(), ps.end(), [&](const EffectParticle& p) {
            return p.material == material && std::fabs(p.life - life) < 1e-6f;
        }));
    }
};

// Each burst's own pieces number round(k × Q), at most 14: splinters 6 on wood, clods 3 on earth,
// shards 7 on glass, drops 10 on water, chips 4 on stone.
TEST_F(ImpactMarks, EachMaterialsBurstNumbersByTheShotsStrength) {
    const GunSpec& weak = single_pellet_gun_of_damage(false);
    const GunSpec& strong = single_pellet_gun_of_damage(true);
    ASSERT_LT(weak.damage, 10.0f);    // Q 0.5
    ASSERT_GE(strong.damage, 40.0f);  // Q 2
    struct Case {
        Block block;
        uint8_t kind;
        uint32_t material;
        float life, per_q;
    };
    for (const Case c :
         {Case{Block::Planks, 0, kPlainParticle, 1.6f, 6.0f},
          Case{Block::Dirt, 0, kPlainParticle, 1.0f, 3.0f}, Case{Block::Glass, 0, kGlassParticle, 1.5f, 7.0f},
          Case{Block::Water, 1, kGlassParticle, 0.7f, 10.0f},
          Case{Block::Stone, 0, kPlainParticle, 1.2f, 4.0f}}) {
        for (const GunSpec* gun : {&weak, &strong}) {
            SCOPED_TRACE(::testing::Message() << world::block_name(c.block) << ", damage " << gun->damage);
            impact_effects(weapons, events, w, on(c.block, *gun, c.kind));
            const float Q = std::clamp(0.05f * gun->damage, 0.5f, 2.0f);
            EXPECT_EQ(count(c.material, c.life), size_t(std::min(std::lround(c.per_q * Q), 14L)));
            for (const EffectParticle& p : weapons.gun_effects.list.particles) {
                if (p.material != c.material || std::fabs(p.life - c.life) > 1e-6f) continue;
                if (c.block == Block::Glass) {
                    EXPECT_EQ(p.size, glm::vec3(0.02f, 0.003f, 0.03f));
                    EXPECT_EQ(p.color, (std::array<float, 4>{0.7f, 0.85f, 0.9f, 1.0f}));
                }
                if (c.block == Block::Dirt) {
                    EXPECT_EQ(p.size, glm::vec3(0.025f));
                }
                if (c.block == Block::Water) {
                    EXPECT_EQ(p.color, (std::array<float, 4>{0.75f, 0.85f, 0.9f, 1.0f}));
                }
            }
        }
    }
}

// Each material's sound at its loudness, its pitch within 0.94 to 1.06 of its base; a water
// impact splashes whatever its cell holds now, and water takes no wear and no mark.
TEST_F(ImpactMarks, EachMaterialSoundsItsOwnCue) {
    const GunSpec& gun = single_pellet_gun_of_damage(false);
    struct Case {
        Block block;
        uint8_t kind;
        std::string_view name;
        float volume, pitch;
        bool marks;
    };
    for (const Case c : {Case{Block::Stone, 0, "item_land_stone", 0.55f, 1.35f, true},
                         Case{Block::Planks, 0, "item_land_wood", 0.6f, 1.2f, true},
                         Case{Block::Dirt, 0, "item_land_earth", 0.55f, 1.15f, true},
                         Case{Block::Glass, 0, "item_land_glass", 0.6f, 1.25f, true},
                         Case{Block::Copper, 0, "gun_ricochet", 0.6f, 1.1f, true},
                         Case{Block::Leaves, 0, "item_land_foliage", 0.5f, 1.2f, true},
                         Case{Block::Water, 1, "item_land_splash", 0.6f, 1.3f, false},
                         Case{Block::Water, 0, "item_land_splash", 0.6f, 1.3f, false},
                         Case{Block::Stone, 1, "item_land_splash", 0.6f, 1.3f, false}}) {
        SCOPED_TRACE(::testing::Message() << c.name << " kind " << int(c.kind));
        const ShotImpact im = on(c.block, gun, c.kind);
        const std::optional<ImpactHit> hit = impact_effects(weapons, events, w, im);
        ASSERT_EQ(events.sounds.size(), 1u);
        EXPECT_EQ(events.sounds[0].name, c.name);
        EXPECT_FLOAT_EQ(events.sounds[0].volume, c.volume);
        const float x = 7.3f * im.point.x + 3.1f * im.point.z;
        EXPECT_NEAR(events.sounds[0].pitch, c.pitch * (0.94f + 0.12f * std::fabs(x - std::trunc(x))), 1e-5f);
        EXPECT_EQ(hit.has_value(), c.marks);
    }
}

// Each crack stage newly crossed throws a chip of e = 0.12 + 0.06 k that lives 4 s and clinks where
// it lands; a broken block keeps neither mark nor chips. A mark turns by an angle within [0, 6.28)
// and takes 0.45 of the block's colour.
TEST_F(ImpactMarks, WornStagesThrowChipsAndMarksTakeTheirTurnAndShade) {
    const GunSpec& gun = single_pellet_gun_of_damage(false);
    const ShotImpact im = on(Block::Stone, gun);
    const std::optional<ImpactHit> hit = impact_effects(weapons, events, w, im);
    ASSERT_TRUE(hit);
    struct Case {
        uint64_t stages;
        float fraction;
        bool broken;
        size_t chips, marks;
    };
    for (const Case c : {Case{0, 0.1f, false, 0, 1}, Case{2, 0.3f, false, 2, 1}, Case{3, 1.0f, true, 0, 0}}) {
        SCOPED_TRACE(c.stages);
        weapons.gun_effects.list.particles.clear();
        weapons.gun.decals.clear();
        impact_marks(weapons, im, *hit, {c.stages, c.fraction, c.broken});
        EXPECT_EQ(count(kPlainParticle, 4.0f), c.chips);
        ASSERT_EQ(weapons.gun.decals.size(), c.marks);
        const float k = std::floor(8.0f * c.fraction), e = 0.12f + 0.06f * k;
        for (const EffectParticle& p : weapons.gun_effects.list.particles) {
            if (p.life != 4.0f) continue;
            EXPECT_EQ(p.size, glm::vec3(e, 0.8f * e, 0.6f * e));
            EXPECT_EQ(p.marks, 1);
            EXPECT_EQ(p.mark_kind, 1);
            EXPECT_EQ(p.collides, 1);
        }
        if (c.marks == 0) continue;
        const BulletDecal& m = weapons.gun.decals[0];
        EXPECT_GE(m.angle, 0.0f);
        EXPECT_LT(m.angle, 6.28f);
        // The turn is fixed by the hit point alone.
        const float v =
            43758.547f * std::sin(12.9898f * im.point.x + 78.233f * im.point.y + 37.719f * im.point.z);
        const float turn = 6.28f * (v - std::trunc(v));
        EXPECT_FLOAT_EQ(m.angle, turn < 0.0f ? turn + 6.28f : turn);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(m.color[i], 0.45f * hit->colour[i]);
        EXPECT_EQ(m.block, static_cast<uint8_t>(Block::Stone));
        EXPECT_EQ(m.glass, 0);
        EXPECT_NEAR(m.size, (k + 1.0f) * (0.022f + 0.012f * std::min(hit->q, 2.0f)), 1e-6f);
    }
}

// A struck stone face throws sparks of (4, 2.6, 0.9) off 0.01 above it, 5 to 11 m/s fast, living
// 0.08 to 0.2 s; they leave as much along the face's normal as along the shot's reflection.
TEST_F(ImpactMarks, SparksLeaveBetweenTheNormalAndTheReflection) {
    const GunSpec& gun = single_pellet_gun_of_damage(true);
    const glm::vec3 n{0.0f, 0.0f, 1.0f};
    const glm::vec3 d{1.0f, 0.0f, 0.0f};  // a grazing shot: its reflection lies along the face
    const glm::vec3 R = glm::normalize(d - 2.0f * glm::dot(d, n) * n);
    double along_n = 0.0, along_r = 0.0;
    int sparks = 0;
    for (uint64_t k = 1; k <= 150; ++k) {
        ShotImpact im = on(Block::Stone, gun);
        im.direction = d;
        weapons.gun_effects.list.rng = k * 0x9E3779B97F4A7C15ull;
        impact_effects(weapons, events, w, im);
        for (const EffectParticle& p : weapons.gun_effects.list.particles) {
            if (p.material != kGlowParticle) continue;
            ++sparks;
            EXPECT_EQ(p.color, (std::array<float, 4>{4.0f, 2.6f, 0.9f, 1.0f}));
            EXPECT_EQ(p.position, im.point + 0.01f * n);
            EXPECT_EQ(p.size, glm::vec3(0.006f, 0.006f, 0.03f));
            EXPECT_GE(p.life, 0.08f - 1e-6f);
            EXPECT_LE(p.life, 0.2f + 1e-6f);
            const float speed = glm::length(p.velocity);
            EXPECT_GE(speed, 5.0f - 1e-4f);
            EXPECT_LE(speed, 11.0f + 1e-4f);
            along_n += glm::dot(p.velocity, n) / speed;
            along_r += glm::dot(p.velocity, R) / speed;
        }
    }
    ASSERT_EQ(sparks, 150 * 8);
    EXPECT_NEAR(along_n / sparks, along_r / sparks, 0.02);
    EXPECT_GT(along_n / sparks, 0.4);
}

// The pieces knocked off a block take shades of its own colour: stone chips 0.85 of it, tumbling
// up to 10 rad/s on each axis; wood splinters 1.1; earth clods 0.8.
TEST_F(ImpactMarks, PiecesTakeShadesOfTheBlocksColour) {
    const GunSpec& gun = single_pellet_gun_of_damage(true);
    struct Case {
        Block block;
        float life, shade, spin;
    };
    for (const Case c : {Case{Block::Stone, 1.2f, 0.85f, 10.0f}, Case{Block::Planks, 1.6f, 1.1f, 14.0f},
                         Case{Block::Dirt, 1.0f, 0.8f, 0.0f}}) {
        SCOPED_TRACE(world::block_name(c.block));
        float fastest = 0.0f;
        for (uint64_t k = 1; k <= 60; ++k) {
            const ShotImpact im = on(c.block, gun);
            weapons.gun_effects.list.rng = k * 0x9E3779B97F4A7C15ull;
            const std::optional<ImpactHit> hit = impact_effects(weapons, events, w, im);
            ASSERT_TRUE(hit);
            for (const EffectParticle& p : weapons.gun_effects.list.particles) {
                if (p.material != kPlainParticle || std::fabs(p.life - c.life) > 1e-6f) continue;
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(p.color[i], c.shade * hit->colour[i], 1e-6f) << i;
                EXPECT_EQ(p.color[3], 1.0f);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_LE(std::fabs(p.spin[i]), c.spin + 1e-5f);
                    fastest = std::max(fastest, std::fabs(p.spin[i]));
                }
            }
        }
        if (c.spin > 0.0f) {
            EXPECT_GT(fastest, 0.9f * c.spin) << "the tumble reaches near its limit";
        }
    }
}

}  // namespace
}  // namespace mf::game
