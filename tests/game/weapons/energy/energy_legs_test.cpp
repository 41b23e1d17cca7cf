// The legs of one energy shot seen through the bodies it strikes: the damage each leg deals at the ends of
// its range, when a leg is heavy and how hard it pushes, the beam record each leg and a miss leave, the
// loudness of the shot's firing sound and its kick; the colours of the marks by effect, the spread
// of the sparks a hit throws, and the lowered weapon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/weapons/energy/energy_fire.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_state.h"
#include "quiet_strikes.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

// Bodies that put a row of creatures 3 m apart straight ahead of the eye and record each leg.
struct LegRecorder final : QuietStrikes {
    struct Leg {
        uint64_t id;
        uint16_t damage;
        glm::vec3 impulse;
        bool heavy;
    };
    std::vector<ShotTarget> row;
    std::vector<Leg> legs;
    BeamHit miss;

    BeamHit beam_on_ray(glm::vec3, glm::vec3, float) override {
        if (row.empty()) return miss;
        BeamHit hit;
        hit.tag = row[0].kind;
        hit.target = row[0].id;
        hit.end = row[0].centre;
        return hit;
    }
    std::vector<ShotTarget> shot_targets() override { return row; }
    void zap_creature(uint64_t id, uint16_t n, glm::vec3 u, bool heavy) override {
        legs.push_back({id, n, u, heavy});
    }
    void zap_beast(size_t i, uint16_t n, glm::vec3 u) override { legs.push_back({i, n, u, false}); }
};

struct EnergyLegs : ::testing::Test {
    world::World w = testing::make_test_world();
    WeaponsState weapons;
    Events events;
    Player player;
    LegRecorder recorder;
    static constexpr float kClock = 12.5f;
    const Slot held = kFirstEnergy + 40;  // an arc weapon

    void SetUp() override {
        player.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
        player.yaw = player.pitch = 0.0f;
    }
    glm::vec3 eye() const { return view_bob_offset(player); }
    void line_up(int count) {
        recorder.row.clear();
        for (int i = 0; i < count; ++i)
            recorder.row.push_back({0, uint64_t(i + 1), eye() + glm::vec3(0.0f, 0.0f, -6.0f - 3.0f * i)});
    }
    EnergyWeapon weapon(float damage, uint8_t chain) const {
        EnergyWeapon e = energy_weapon(held);
        e.damage = damage;
        e.chain = chain;
        e.range = 40.0f;
        return e;
    }
    void fire(const EnergyWeapon& e) {
        fire_energy_shot(weapons, events, player, w, held, 0.0f, kClock, e, recorder);
    }
};

// A leg deals round(d) held to 1..65535, and is heavy from 30 on.
TEST_F(EnergyLegs, EachLegsDamageIsRoundedAndHeldToItsRange) {
    struct Case {
        float damage;
        uint16_t first, second;
        bool heavy_first, heavy_second;
    };
    for (const Case c : {Case{70000.0f, 65535, 56000, true, true}, Case{0.3f, 1, 1, false, false},
                         Case{30.0f, 30, 24, true, false}, Case{37.5f, 38, 30, true, true},
                         Case{29.9f, 30, 24, false, false}}) {
        SCOPED_TRACE(c.damage);
        recorder.legs.clear();
        line_up(2);
        fire(weapon(c.damage, 1));
        ASSERT_EQ(recorder.legs.size(), 2u);
        EXPECT_EQ(recorder.legs[0].damage, c.first);
        EXPECT_EQ(recorder.legs[1].damage, c.second);
        EXPECT_EQ(recorder.legs[0].heavy, c.heavy_first);
        EXPECT_EQ(recorder.legs[1].heavy, c.heavy_second);
    }
}

// Each leg pushes 0.8 along its own line and leaves a live trace of 0.16 s seeded by the clock
// × 977 plus the leg's number; the shot's sound is 0.55 loud.
TEST_F(EnergyLegs, EachLegLeavesItsTraceAndPushesAlongItsLine) {
    line_up(3);
    const EnergyWeapon e = weapon(20.0f, 2);
    const glm::vec3 muzzle = energy_muzzle_point(weapons, player, held, 0.0f);  // before the shot's kick
    fire(e);
    ASSERT_EQ(recorder.legs.size(), 3u);
    ASSERT_EQ(weapons.energy_beams.size(), 3u);
    const uint32_t seed = uint32_t(kClock * 977.0f);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const EnergyBeam& b = weapons.energy_beams[k];
        const glm::vec3 from = k == 0 ? muzzle : recorder.row[k - 1].centre;
        EXPECT_LT(glm::distance(b.start, from), 1e-4f);
        EXPECT_LT(glm::distance(b.end, recorder.row[k].centre), 1e-4f);
        EXPECT_FLOAT_EQ(b.life, 0.16f);
        EXPECT_EQ(b.age, 0.0f);
        EXPECT_EQ(b.seed, seed + k);
        EXPECT_EQ(b.live, 1);
        EXPECT_FLOAT_EQ(b.width, e.width);
        EXPECT_EQ(b.colour, e.rgb);
        const glm::vec3 u = recorder.legs[k].impulse;
        EXPECT_NEAR(glm::length(u), 0.8f, 1e-5f);
        EXPECT_NEAR(glm::dot(u, glm::normalize(recorder.row[k].centre - from)), 0.8f, 1e-5f);
    }
    ASSERT_EQ(events.sounds.size(), 1u);
    EXPECT_FLOAT_EQ(events.sounds[0].volume, 0.55f);
}

// A shot at nothing leaves one live trace of 0.12 s to where the beam ended, and sounds as loud.
TEST_F(EnergyLegs, AMissLeavesOneShortTraceAndTheSameSound) {
    recorder.row.clear();
    recorder.miss.end = eye() + glm::vec3(0.0f, 0.0f, -40.0f);
    fire(weapon(20.0f, 2));
    EXPECT_TRUE(recorder.legs.empty());
    ASSERT_EQ(weapons.energy_beams.size(), 1u);
    const EnergyBeam& b = weapons.energy_beams[0];
    EXPECT_FLOAT_EQ(b.life, 0.12f);
    EXPECT_EQ(b.seed, uint32_t(kClock * 977.0f));
    EXPECT_EQ(b.live, 1);
    EXPECT_EQ(b.end, recorder.miss.end);
    ASSERT_EQ(events.sounds.size(), 1u);
    EXPECT_FLOAT_EQ(events.sounds[0].volume, 0.55f);
    EXPECT_EQ(events.sounds[0].name, "energy_arc");
}

// A shot's kick grows by 0.35 and 0.005 per point of damage up to 60, and stops at 1.
TEST_F(EnergyLegs, TheKickGrowsWithDamageUpToSixty) {
    struct Case {
        float before, damage, after;
    };
    for (const Case c : {Case{0.0f, 0.0f, 0.35f}, Case{0.0f, 20.0f, 0.45f}, Case{0.0f, 60.0f, 0.65f},
                         Case{0.0f, 100.0f, 0.65f}, Case{0.2f, 40.0f, 0.75f}, Case{0.5f, 60.0f, 1.0f}}) {
        weapons.energy_kick = c.before;
        energy_shot_feedback(weapons, events, player, held, 0.0f, kClock, weapon(c.damage, 0), 0.55f);
        EXPECT_NEAR(weapons.energy_kick, c.after, 1e-6f) << c.before << " + " << c.damage;
        EXPECT_FLOAT_EQ(weapons.energy_timer_a, 0.06f);
        EXPECT_EQ(weapons.beam_idle, 0.0f);
    }
}

// A fresh mark's cooled and glowing colours by the weapon's effect, and its life.
TEST_F(EnergyLegs, MarksTakeTheirColoursFromTheEffect) {
    struct Case {
        EnergyEffect effect;
        std::array<float, 3> base, glow;
        float life;
    };
    const std::array<float, 3> c{0.2f, 0.5f, 0.8f};
    const Case cases[] = {
        {EnergyEffect::Scorch,
         {0.025f, 0.02f, 0.018f},
         {1.5f * 0.2f + 0.9f, 1.5f * 0.5f + 0.35f, 1.5f * 0.8f + 0.05f},
         24.0f},
        {EnergyEffect::Melt,
         {0.025f, 0.02f, 0.018f},
         {1.5f * 0.2f + 0.9f, 1.5f * 0.5f + 0.35f, 1.5f * 0.8f + 0.05f},
         24.0f},
        {EnergyEffect::Acid, {0.05f, 0.08f, 0.02f}, {0.4f, 1.6f, 0.2f}, 24.0f},
        {EnergyEffect::Erase, {0.03f, 0.03f, 0.04f}, {1.8f * 0.2f, 1.8f * 0.5f, 1.8f * 0.8f}, 24.0f},
        {EnergyEffect::Freeze, {0.55f, 0.75f, 0.95f}, {0.75f, 0.92f, 1.2f}, 14.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.effect));
        weapons.energy_scorches.clear();
        EnergyWeapon e = weapon(10.0f, 0);
        e.effect = k.effect;
        e.rgb = c;
        energy_scorch(weapons, {kAreaX, kAreaY, kAreaZ}, {0, 1, 0},
                      glm::vec3(kAreaX + 0.3f, kAreaY + 1.0f, kAreaZ + 0.6f), e, 0.3f);
        ASSERT_EQ(weapons.energy_scorches.size(), 1u);
        const ScorchMark& m = weapons.energy_scorches[0];
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(m.base[i], k.base[i]) << i;
            EXPECT_FLOAT_EQ(m.glow[i], k.glow[i]) << i;
        }
        EXPECT_FLOAT_EQ(m.life, k.life);
        EXPECT_FLOAT_EQ(m.size, 0.3f);
    }
}

// The sparks of a hit leave 0.03 off the face and scatter by offsets over the whole of −1..1:
// velocity 2.4 × the offsets plus 2.2 along the face's normal and 0.8 up, life 0.25 to 0.5 s.
TEST_F(EnergyLegs, SparksScatterOverTheirWholeRange) {
    const glm::vec3 at{kAreaX + 1.0f, kAreaY + 1.5f, kAreaZ + 0.25f};
    energy_sparks(weapons, kClock, at, {1.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.0f}, 260);
    ASSERT_EQ(weapons.energy_sparks.size(), 260u);
    glm::vec3 lo(1e9f), hi(-1e9f);
    float shortest = 1e9f, longest = 0.0f;
    for (const EnergySpark& s : weapons.energy_sparks) {
        EXPECT_EQ(s.position, at + glm::vec3(0.03f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(s.size, 0.035f);
        lo = glm::min(lo, s.velocity);
        hi = glm::max(hi, s.velocity);
        shortest = std::min(shortest, s.life);
        longest = std::max(longest, s.life);
        // The life follows the first offset, the x speed the same offset.
        EXPECT_NEAR(s.life, 0.25f + 0.25f * std::fabs((s.velocity.x - 2.2f) / 2.4f), 1e-5f);
    }
    const glm::vec3 centre{2.2f, 0.8f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(lo[i], centre[i] - 2.4f - 1e-5f) << i;
        EXPECT_LE(hi[i], centre[i] + 2.4f + 1e-5f) << i;
        EXPECT_LT(lo[i], centre[i] - 2.2f) << i << ": the offsets reach near −1";
        EXPECT_GT(hi[i], centre[i] + 2.2f) << i << ": and near 1";
    }
    EXPECT_GE(shortest, 0.25f);
    EXPECT_LE(longest, 0.5f);
    EXPECT_GT(longest, 0.48f);
    EXPECT_LT(shortest, 0.27f);
}

// Lowered, no energy weapon is held or aimed.
TEST_F(EnergyLegs, ALoweredWeaponIsNeitherHeldNorAimed) {
    weapons.energy_weapon.tag = 1;
    weapons.energy_weapon.index = 40;
    weapons.energy_aiming = 1;
    lower_energy_weapon(weapons);
    EXPECT_EQ(weapons.energy_weapon.tag, 0);
    EXPECT_EQ(weapons.energy_aiming, 0);
}

}  // namespace
}  // namespace mf::game
