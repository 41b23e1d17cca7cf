// Energy weapons by family: heat and cooling, bolts, rail shots, area hits and block changes, the
// trigger's cycles, and the effect pieces and HUD panel built from the same state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/avatar/avatar.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/records/text.h"
#include "game/ships/ships.h"
#include "game/tick_rows.h"
#include "game/weapons/energy/energy_fire.h"
#include "game/weapons/energy/energy_hud.h"
#include "game/weapons/energy/energy_shots.h"
#include "game/weapons/energy/energy_trigger.h"
#include "game/weapons/energy/energy_vfx.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_state.h"
#include "game_test_world.h"
#include "held_buttons.h"
#include "quiet_strikes.h"
#include "stage_run.h"
#include "world/mesh/fixture_instances.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

int cues(const Events& e, std::string_view name) {
    return static_cast<int>(
        std::count_if(e.sounds.begin(), e.sounds.end(), [&](const SoundCue& c) { return c.name == name; }));
}

const EnergyWeapon& nth(size_t index) {
    return energy_catalog().weapons.at(index);
}

// Bodies that answer what the test sets and record every blow.
struct FakeBodies final : QuietStrikes {
    std::vector<ShotTarget> segment, radius;
    struct Blow {
        uint64_t kind, id;
        uint16_t damage;
        glm::vec3 impulse;
        uint8_t style;
    };
    std::vector<Blow> blows;
    std::vector<std::pair<uint64_t, uint64_t>> chilled;
    BeamHit beam;
    BeamHit beam_on_ray(glm::vec3, glm::vec3, float) override { return beam; }
    std::vector<ShotTarget> bodies_on_segment(glm::vec3, glm::vec3, float) override { return segment; }
    std::vector<ShotTarget> bodies_within(glm::vec3, float) override { return radius; }
    bool strike_creature(uint64_t id, uint16_t n, glm::vec3 imp, bool, uint8_t style) override {
        blows.push_back({0, id, n, imp, style});
        return true;
    }
    bool hurt_beast(size_t i, uint16_t n) override {
        blows.push_back({1, i, n, {}, 0});
        return true;
    }
    void chill(uint64_t k, uint64_t id) override { chilled.emplace_back(k, id); }
};

struct EnergyWeapons : ::testing::Test {
    world::World w = testing::make_test_world();
    WeaponsState weapons;
    Events events;
    FakeBodies bodies;
    EnergyScene scene{weapons, events, w, 3.0f, bodies};

    void SetUp() override {
        ensure_heat_lists(weapons);
        testing::fill(w, kAreaX - 8, kAreaX + 8, kAreaY, kAreaY, kAreaZ - 40, kAreaZ + 8, Block::Stone);
    }
    glm::vec3 above(float dy = 1.5f) const { return {kAreaX + 0.5f, kAreaY + dy, kAreaZ + 0.5f}; }
    Block at(int32_t dx, int32_t dy, int32_t dz) const {
        return world::block_at(w, {kAreaX + dx, kAreaY + dy, kAreaZ + dz});
    }
    void put(int32_t dx, int32_t dy, int32_t dz, Block b) {
        world::put_block(w, {kAreaX + dx, kAreaY + dy, kAreaZ + dz}, b, 0);
    }
    BlockRayHit top_of(int32_t dx, int32_t dy, int32_t dz) const {
        return {1, {kAreaX + dx, kAreaY + dy, kAreaZ + dz}, {0, 1, 0}, 1.0f};
    }
};

TEST_F(EnergyWeapons, HeatOverheatsInNormalModeOnlyAndTheListsCoverTheCatalogue) {
    EXPECT_EQ(weapons.energy_charge.size(), energy_catalog().weapons.size());
    EXPECT_TRUE(std::all_of(weapons.energy_overheated.begin(), weapons.energy_overheated.end(),
                            [](uint8_t o) { return o == 0; }));
    struct Case {
        GameMode mode;
        bool granted;
        float heat;
        uint8_t overheated;
    };
    for (const Case c : {Case{GameMode::Normal, false, 1.0f, 1}, Case{GameMode::Dreamer, true, 0.95f, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        weapons.energy_charge[4] = 0.9f;
        weapons.energy_overheated[4] = 0;
        weapons.beam.hit = 1;
        weapons.charging = 1;
        events = {};
        EXPECT_EQ(add_heat(weapons, events, c.mode, above(), 4, 0.2f), c.granted);
        EXPECT_FLOAT_EQ(weapons.energy_charge[4], c.heat);
        EXPECT_EQ(weapons.energy_overheated[4], c.overheated);
        EXPECT_EQ(cues(events, "energy_overheat"), c.granted ? 0 : 1);
        ASSERT_EQ(events.chat.size(), c.granted ? 0u : 1u);
        if (!c.granted) {
            EXPECT_EQ(events.chat[0], translate_key("chat.energy.overheated"));
            EXPECT_EQ(weapons.beam.hit, 2) << "the live beam stops";
            EXPECT_EQ(weapons.charging, 0u);
        }
    }
}

TEST_F(EnergyWeapons, AnOverheatedWeaponVentsFasterAndAHeldBeamCoolsOnlyAfterItRests) {
    const EnergyWeapon& beam = nth(0);  // cool 0.42
    ASSERT_FLOAT_EQ(beam.cool, 0.42f);
    weapons.energy_charge[0] = 1.0f;
    weapons.energy_overheated[0] = 1;
    int ticks = 0;
    while (weapons.energy_overheated[0] && ticks < 1000) {
        cool_energy_weapons(weapons, events, -1);
        ++ticks;
    }
    // 0.65 of heat at 1.25 × 0.42 per second: about 1.24 s.
    EXPECT_EQ(ticks, 75);
    EXPECT_EQ(cues(events, "energy_ready"), 0) << "not held: no sound";

    // Held, within 0.6 s of its last beam it keeps its heat; later it cools and sounds ready.
    weapons.energy_charge[0] = 1.0f;
    weapons.energy_overheated[0] = 1;
    weapons.beam_idle = 0.0f;
    for (int i = 0; i < 35; ++i) {
        cool_energy_weapons(weapons, events, 0);
        weapons.beam_idle += 1.0f / 60.0f;
    }
    EXPECT_FLOAT_EQ(weapons.energy_charge[0], 1.0f);
    for (int i = 0; i < 200 && weapons.energy_overheated[0]; ++i) {
        cool_energy_weapons(weapons, events, 0);
        weapons.beam_idle += 1.0f / 60.0f;
    }
    EXPECT_EQ(weapons.energy_overheated[0], 0);
    EXPECT_EQ(cues(events, "energy_ready"), 1);
}

TEST_F(EnergyWeapons, BoltsAreSpentPastTheirRangeAndPlasmaFalls) {
    // A pulse bolt of speed 70 and range 60 is spent on its 62nd tick (72.33 m > 72 m).
    const EnergyWeapon& pulse = nth(10);
    ASSERT_FLOAT_EQ(pulse.speed, 70.0f);
    ASSERT_FLOAT_EQ(pulse.range, 60.0f);
    EnergyBolt b{10, above(30.0f), {0.0f, 0.0f, -70.0f}, 0.0f, 4.0f, 1.4f};
    int ticks = 1;
    while (energy_impact_effects(scene, b))
        ++ticks;
    EXPECT_EQ(ticks, 62);
    EXPECT_TRUE(events.sounds.empty()) << "a spent pulse bolt vanishes silently";

    // A spent graviton bolt leaves a field and its sound where it ended.
    EnergyBolt g{82, above(30.0f), {0.0f, 0.0f, -22.0f}, 4.99f, 9.6f, 1.4f};
    EXPECT_FALSE(energy_impact_effects(scene, g));
    ASSERT_EQ(weapons.energy_fields.size(), 1u);
    EXPECT_EQ(weapons.energy_fields[0].centre, g.position);
    EXPECT_FLOAT_EQ(weapons.energy_fields[0].radius, 5.0f);
    EXPECT_EQ(weapons.energy_fields[0].kind, static_cast<uint8_t>(EnergyEffect::Lift));
    EXPECT_EQ(cues(events, "energy_graviton"), 1);

    // A plasma bolt loses 2.5 m/s of height speed a second.
    EnergyBolt p{20, above(40.0f), {0.0f, 0.0f, -26.0f}, 0.0f, 12.0f, 1.4f};
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(energy_impact_effects(scene, p)) << i;
    EXPECT_NEAR(p.velocity.y, -2.5f, 1e-4f);
}

TEST_F(EnergyWeapons, ABoltStrikesTheFirstBodyOrScorchesTheBlockItMeets) {
    // A body on the step: the first is struck with the bolt's damage, the bolt goes.
    bodies.segment = {{0, 7, above(3.0f)}, {1, 2, above(3.0f)}};
    EnergyBolt b{12, above(3.0f), {0.0f, 0.0f, -70.0f}, 0.0f, 5.42f, 1.4f};
    EXPECT_FALSE(energy_impact_effects(scene, b));
    ASSERT_EQ(bodies.blows.size(), 1u);
    EXPECT_EQ(bodies.blows[0].id, 7u);
    EXPECT_EQ(bodies.blows[0].damage, 5);
    EXPECT_EQ(bodies.blows[0].style, 5);
    EXPECT_EQ(cues(events, "energy_impact"), 1);
    // Four sparks fly from the body's centre back toward the shooter (the bolt flew toward -z).
    ASSERT_EQ(weapons.energy_sparks.size(), 4u);
    for (const EnergySpark& spark : weapons.energy_sparks)
        EXPECT_FLOAT_EQ(spark.position.z, above(3.0f).z + 0.03f);
    // Straight down onto the floor: a mark of width × size + 0.12 on its top face.
    bodies.segment.clear();
    EnergyBolt down{12, above(1.1f), {0.0f, -70.0f, 0.0f}, 0.0f, 5.42f, 1.4f};
    EXPECT_FALSE(energy_impact_effects(scene, down));
    ASSERT_EQ(weapons.energy_scorches.size(), 1u);
    EXPECT_EQ(weapons.energy_scorches[0].normal, (std::array<int32_t, 3>{0, 1, 0}));
    EXPECT_FLOAT_EQ(weapons.energy_scorches[0].size, nth(12).width * 1.4f + 0.12f);
    EXPECT_EQ(at(0, 0, 0), Block::Stone);
}

TEST_F(EnergyWeapons, ARailPiercesEveryBodyLosingAQuarterEachAndNeverChangesBlocks) {
    const EnergyWeapon& rail = nth(30);
    bodies.segment = {{0, 1, above(1.5f)}, {1, 0, above(1.5f)}, {0, 3, above(1.5f)}};
    ShotOrigin o{above(1.6f), {0.0f, -1.0f, 0.0f}, above(1.4f), above(1.0f), true};
    fire_rail(scene, o, rail);
    ASSERT_EQ(bodies.blows.size(), 3u);
    const float d = rail.damage;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(bodies.blows[i].damage, static_cast<uint16_t>(std::round(d * std::pow(0.75f, float(i)))))
            << i;
    EXPECT_EQ(bodies.blows[0].style, 2);
    ASSERT_EQ(weapons.energy_beams.size(), 1u);
    EXPECT_FLOAT_EQ(weapons.energy_beams[0].life, 0.55f);
    EXPECT_FLOAT_EQ(weapons.energy_beams[0].width, 1.6f * rail.width);
    EXPECT_EQ(weapons.energy_beams[0].live, 0) << "a straight trace";
    ASSERT_EQ(weapons.energy_scorches.size(), 1u);
    EXPECT_FLOAT_EQ(weapons.energy_scorches[0].size, 0.22f);
    EXPECT_EQ(at(0, 0, 0), Block::Stone);
}

TEST_F(EnergyWeapons, OnlyAChargeAboveHalfPowerBlastsAndScorchesTheOpenSideFaces) {
    const EnergyWeapon& charge = nth(52);
    bodies.radius = {{0, 5, above(1.5f)}};
    // A wall beside the hit cell (+x) with an open front above it.
    put(1, 0, 0, Block::Stone);
    put(1, 1, 0, Block::Air);
    struct Case {
        float size;
        bool blast;
    };
    for (const Case c : {Case{1.0f, false}, Case{1.4f, true}}) {
        SCOPED_TRACE(c.size);
        weapons.energy_sparks.clear();
        weapons.energy_scorches.clear();
        bodies.blows.clear();
        events = {};
        energy_area_effects(scene, above(1.0f), top_of(0, 0, 0), charge, 57.2f, c.size);
        ASSERT_EQ(bodies.blows.size(), 1u) << "splash damage either way";
        EXPECT_EQ(bodies.blows[0].style, 1);
        EXPECT_EQ(cues(events, "energy_blast"), c.blast ? 1 : 0);
        EXPECT_EQ(weapons.energy_sparks.size(), c.blast ? 10u : 0u);
        EXPECT_EQ(weapons.energy_scorches.empty(), !c.blast);
    }
    // The four side cells of the floor are solid with open fronts: four side marks, all of size 0.4.
    EXPECT_EQ(weapons.energy_scorches.size(), 4u);
    for (const ScorchMark& m : weapons.energy_scorches)
        EXPECT_FLOAT_EQ(m.size, 0.4f);
    // An area hit centred on a body's centre throws it straight up.
    bodies.blows.clear();
    bodies.radius = {{0, 9, above(1.0f)}};
    EnergyWeapon splash = charge;
    energy_area_effects(scene, above(1.0f), {}, splash, 40.0f, 1.0f);
    ASSERT_EQ(bodies.blows.size(), 1u);
    EXPECT_EQ(bodies.blows[0].impulse, glm::vec3(0.0f, 4.0f, 0.0f));
}

TEST_F(EnergyWeapons, BlockHitsByEffect) {
    struct Case {
        const char* what;
        Block block;
        EnergyEffect effect;
        bool changed;
        Block after;
    };
    const Case cases[] = {
        {"acid eats dirt", Block::Dirt, EnergyEffect::Acid, true, Block::Air},
        {"melt leaves dirt", Block::Dirt, EnergyEffect::Melt, false, Block::Dirt},
        {"melt glazes sand", Block::Sand, EnergyEffect::Melt, true, Block::Glass},
        {"melt browns grass", Block::Grass, EnergyEffect::Melt, true, Block::Dirt},
        {"a blast spares grass", Block::Grass, EnergyEffect::Blast, false, Block::Grass},
        {"melt burns leaves", Block::Leaves, EnergyEffect::Melt, true, Block::Air},
        {"melt refuses stone", Block::Stone, EnergyEffect::Melt, false, Block::Stone},
        {"erase takes stone", Block::Stone, EnergyEffect::Erase, true, Block::Air},
        {"erase cannot take lava", Block::Lava, EnergyEffect::Erase, false, Block::Lava},
        {"freeze sets lava", Block::Lava, EnergyEffect::Freeze, true, Block::Obsidian},
        {"freeze ices water", Block::Water, EnergyEffect::Freeze, true, Block::PackedIce},
        {"a furnace never changes", Block::Furnace, EnergyEffect::Erase, false, Block::Furnace},
        {"a workbench never changes", Block::Workbench, EnergyEffect::Acid, false, Block::Workbench},
        {"scorch changes nothing", Block::Sand, EnergyEffect::Scorch, false, Block::Sand},
    };
    const EnergyWeapon& weapon = nth(22);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(0, 1, 0, c.block);
        put(0, 2, 0, Block::Air);
        events = {};
        weapons.energy_scorches = {ScorchMark{above(2.0f), {0, 1, 0}, {kAreaX, kAreaY + 1, kAreaZ}}};
        EXPECT_EQ(energy_block_hit(scene, top_of(0, 1, 0), c.effect, weapon), c.changed);
        EXPECT_EQ(at(0, 1, 0), c.after);
        const bool removed = c.changed && c.after == Block::Air;
        EXPECT_EQ(weapons.energy_scorches.empty(), removed) << "the cell's marks go with it";
        EXPECT_EQ(events.sounds.empty(), !c.changed);
    }
    // Freeze on a face with water in front turns that water to ice and leaves the block.
    put(0, 1, 0, Block::Stone);
    put(0, 2, 0, Block::Water);
    EXPECT_TRUE(energy_block_hit(scene, top_of(0, 1, 0), EnergyEffect::Freeze, weapon));
    EXPECT_EQ(at(0, 2, 0), Block::PackedIce);
    EXPECT_EQ(at(0, 1, 0), Block::Stone);
    EXPECT_EQ(cues(events, "energy_freeze"), 1);
    // Below y = −59 nothing but air ever changes.
    world::put_block(w, {kAreaX, -60, kAreaZ}, Block::Stone, 0);
    ASSERT_EQ(world::block_at(w, {kAreaX, -60, kAreaZ}), Block::Stone);
    const BlockRayHit deep{1, {kAreaX, -60, kAreaZ}, {0, 1, 0}, 1.0f};
    EXPECT_FALSE(energy_block_hit(scene, deep, EnergyEffect::Erase, weapon));
    EXPECT_EQ(world::block_at(w, {kAreaX, -60, kAreaZ}), Block::Stone);
}

TEST_F(EnergyWeapons, FieldsAndBoltsKeepTheirNewest) {
    const EnergyWeapon& grav = nth(80);
    for (int i = 0; i < 13; ++i)
        add_graviton_field(scene, glm::vec3(float(i), 0.0f, 0.0f), grav);
    ASSERT_EQ(weapons.energy_fields.size(), 12u);
    EXPECT_FLOAT_EQ(weapons.energy_fields.front().centre.x, 1.0f);
    const ShotOrigin o{above(1.6f), {0.0f, 0.0f, -1.0f}, above(1.4f), above(1.0f), true};
    for (int i = 0; i < 161; ++i) {
        scene.clock = float(i);
        fire_energy_projectile(scene, o, nth(10), 1.0f);
        weapons.energy_bolts.back().age = float(i);
    }
    ASSERT_EQ(weapons.energy_bolts.size(), 160u);
    EXPECT_FLOAT_EQ(weapons.energy_bolts.front().age, 1.0f);
    // A scatter shot launches a bolt per pellet; a released charge flies slower and smaller.
    weapons.energy_bolts.clear();
    fire_energy_projectile(scene, o, nth(90), 1.0f);
    EXPECT_EQ(weapons.energy_bolts.size(), size_t{nth(90).pellets});
    weapons.energy_bolts.clear();
    fire_energy_projectile(scene, o, nth(52), 0.2f);
    ASSERT_EQ(weapons.energy_bolts.size(), 1u);
    EXPECT_NEAR(glm::length(weapons.energy_bolts[0].velocity), nth(52).speed * 0.94f, 1e-3f);
    EXPECT_FLOAT_EQ(weapons.energy_bolts[0].scale, 0.76f);
    EXPECT_FLOAT_EQ(weapons.energy_bolts[0].damage, nth(52).damage * 0.2f);
}

// Each hit's cue at its own loudness and pitch, and where it sounds.
TEST_F(EnergyWeapons, HitsSoundTheirOwnCues) {
    struct Heard {
        const char* name;
        float volume, pitch;
    };
    const auto only_cue = [&](const char* what, Heard want) {
        ASSERT_EQ(events.sounds.size(), 1u) << what;
        EXPECT_EQ(events.sounds[0].name, want.name) << what;
        EXPECT_FLOAT_EQ(events.sounds[0].volume, want.volume) << what;
        EXPECT_FLOAT_EQ(events.sounds[0].pitch, want.pitch) << what;
    };
    const EnergyWeapon& weapon = nth(22);
    // An overheating shot.
    weapons.energy_charge[4] = 0.9f;
    EXPECT_FALSE(add_heat(weapons, events, GameMode::Normal, above(), 4, 0.2f));
    only_cue("overheat", {"energy_overheat", 0.7f, 1.0f});
    EXPECT_EQ(events.sounds[0].position, above());
    // Water frozen in front of a face, at the water's centre.
    events = {};
    put(0, 1, 0, Block::Stone);
    put(0, 2, 0, Block::Water);
    ASSERT_TRUE(energy_block_hit(scene, top_of(0, 1, 0), EnergyEffect::Freeze, weapon));
    only_cue("freeze", {"energy_freeze", 0.55f, 1.0f});
    EXPECT_EQ(events.sounds[0].position, glm::vec3(kAreaX + 0.5f, kAreaY + 2.5f, kAreaZ + 0.5f));
    // A block turned into another: the low sizzle at its centre.
    events = {};
    put(0, 1, 0, Block::Sand);
    put(0, 2, 0, Block::Air);
    ASSERT_TRUE(energy_block_hit(scene, top_of(0, 1, 0), EnergyEffect::Melt, weapon));
    only_cue("sand to glass", {"energy_sizzle", 0.55f, 0.8f});
    EXPECT_EQ(events.sounds[0].position, glm::vec3(kAreaX + 0.5f, kAreaY + 1.5f, kAreaZ + 0.5f));
    // A block taken away: the erase of an eraser, the sizzle of anything else, both louder.
    events = {};
    put(0, 1, 0, Block::Dirt);
    ASSERT_TRUE(energy_block_hit(scene, top_of(0, 1, 0), EnergyEffect::Acid, weapon));
    only_cue("acid on dirt", {"energy_sizzle", 0.6f, 1.0f});
    events = {};
    put(0, 1, 0, Block::Stone);
    ASSERT_TRUE(energy_block_hit(scene, top_of(0, 1, 0), EnergyEffect::Erase, weapon));
    only_cue("erased stone", {"energy_erase", 0.6f, 1.0f});
    // A rail that ends on a block.
    events = {};
    const ShotOrigin o{above(1.6f), {0.0f, -1.0f, 0.0f}, above(1.4f), above(1.0f), true};
    fire_rail(scene, o, nth(30));
    only_cue("rail on the floor", {"energy_impact", 0.5f, 1.2f});
    // A bolt that strikes a body.
    events = {};
    bodies.segment = {{0, 7, above(3.0f)}};
    EnergyBolt b{12, above(3.0f), {0.0f, 0.0f, -70.0f}, 0.0f, 5.42f, 1.4f};
    EXPECT_FALSE(energy_impact_effects(scene, b));
    only_cue("bolt on a body", {"energy_impact", 0.4f, 1.1f});
    EXPECT_EQ(events.sounds[0].position, above(3.0f));
}

// A removed block throws eight debris sparks about its centre and forgets its marks; a charge's
// blast scorches the open side faces around the hit cell but never the face behind it, even where
// the hit took the cell away and opened that face.
TEST_F(EnergyWeapons, ARemovedBlockThrowsEightSparksAndTheFaceBehindStaysClean) {
    put(0, 1, 0, Block::Dirt);
    put(0, 2, 0, Block::Air);
    ASSERT_TRUE(energy_block_hit(scene, top_of(0, 1, 0), EnergyEffect::Acid, nth(22)));
    ASSERT_EQ(weapons.energy_sparks.size(), 8u);
    const glm::vec3 centre{kAreaX + 0.5f, kAreaY + 1.5f, kAreaZ + 0.5f};
    for (const EnergySpark& spark : weapons.energy_sparks) {
        EXPECT_FLOAT_EQ(spark.life, 0.6f);
        EXPECT_FLOAT_EQ(spark.size, 0.07f);
        EXPECT_EQ(spark.age, 0.0f);
        const glm::vec3 off = spark.position - centre;
        EXPECT_LE(std::max({std::fabs(off.x), std::fabs(off.y), std::fabs(off.z)}), 0.4f);
        EXPECT_NEAR(spark.velocity.x, 3.0f * off.x, 2e-3f) << "1.2 of the offset's 0.4 scale";
        EXPECT_NEAR(spark.velocity.y, 3.0f * off.y + 0.6f, 2e-3f);
    }

    weapons.energy_sparks.clear();
    EnergyWeapon acid_charge = nth(52);
    acid_charge.effect = EnergyEffect::Acid;
    ASSERT_GT(acid_charge.splash, 0.0f);
    put(0, 1, 0, Block::Dirt);   // the hit cell, on the stone floor
    put(1, 1, 0, Block::Stone);  // a side cell with open air above it
    put(1, 2, 0, Block::Air);
    energy_area_effects(scene, above(2.0f), top_of(0, 1, 0), acid_charge, 57.2f, 1.4f);
    EXPECT_EQ(at(0, 1, 0), Block::Air) << "the acid took the hit cell";
    ASSERT_EQ(weapons.energy_scorches.size(), 1u) << "only the open side face";
    EXPECT_EQ(weapons.energy_scorches[0].cell, (std::array<int32_t, 3>{kAreaX + 1, kAreaY + 1, kAreaZ}));
    EXPECT_EQ(weapons.energy_scorches[0].normal, (std::array<int32_t, 3>{0, 1, 0}));
}

// The trigger in a game: the player on a floor, the weapon in the bar's first cell.
struct EnergyTrigger : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;
    void SetUp() override {
        g = testing::player_on_floor(w, kAreaX - 16, kAreaX + 16, kAreaZ - 40, kAreaZ + 16);
        g.player.yaw = g.player.body_yaw = 0.0f;
        g.player.pitch = 0.0f;
    }
    void hold(Slot item) { set_pack_slot(g.items, g.player.mode, 0, item, 1); }
    // The energy stage runs before the actions, as in the game's tick.
    void tick(bool pressed, bool held, bool aim = false) {
        testing::run_tick_stage(g, w, "advance_energy");
        testing::press_held_item(g, w, pressed, held, aim);
    }
    void rest(int ticks) {
        for (int i = 0; i < ticks; ++i)
            tick(false, false);
    }
    uint16_t health(uint64_t id) const {
        for (const Creature& c : g.creatures.creatures)
            if (c.id == id) return c.health;
        return 0xFFFF;
    }
};

// The attack button aims the weapon in hand; without a living hand (the player dead or held in a
// paired finish) or with anything else in hand the weapon is lowered: not held, not aimed, no beam
// drawn and no charge going on, and nothing fires.
TEST_F(EnergyTrigger, OnlyALivingHandHoldsAimsAndChargesTheWeapon) {
    const Slot item = kFirstEnergy + 52;
    struct Case {
        const char* what;
        void (*set)(Game&);
    };
    const Case cases[] = {
        {"dead", [](Game& g) { g.player.health = 0.0f; }},
        {"in a paired finish", [](Game& g) { g.player.paired_finish = Finish{}; }},
        {"a sword in hand", [](Game& g) { set_pack_slot(g.items, g.player.mode, 0, item::Sword, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        hold(item);
        rest(20);
        testing::press_held_item(g, w, false, false, false);
        EXPECT_EQ(g.weapons.energy_aiming, 0) << "not aimed without the attack button";
        tick(true, true, true);
        ASSERT_EQ(g.weapons.charging, 1u);
        EXPECT_EQ(g.weapons.energy_aiming, 1);
        c.set(g);
        g.weapons.beam.hit = 1;
        tick(false, true, true);
        EXPECT_EQ(g.weapons.energy_weapon.tag, 0);
        EXPECT_EQ(g.weapons.energy_aiming, 0);
        EXPECT_EQ(g.weapons.charging, 0u);
        EXPECT_EQ(g.weapons.beam.hit, 2);
        EXPECT_TRUE(g.weapons.energy_bolts.empty());
    }
    // A gadget in hand is aimed by the attack button only where it has an aim.
    struct Aim {
        uint64_t row;
        bool attack, aimed;
    };
    for (const Aim a : {Aim{0, true, true}, Aim{0, false, false}, Aim{2, true, false}, Aim{7, true, true}}) {
        SCOPED_TRACE(a.row);
        SetUp();
        hold(static_cast<Slot>(kFirstGadget + a.row));
        testing::press_held_item(g, w, false, false, a.attack);
        EXPECT_EQ(g.weapons.energy_aiming, a.aimed ? 1 : 0);
    }
}

TEST_F(EnergyTrigger, AChargeFiresOnReleaseByItsRatio) {
    const Slot item = kFirstEnergy + 52;
    const EnergyWeapon& W = energy_weapon(item);
    hold(item);
    rest(20);  // past the switch's quarter second
    tick(true, true);
    EXPECT_EQ(g.weapons.charging, 1u);
    EXPECT_EQ(cues(g.events, "energy_charge"), 1);
    for (int i = 0; i < 5; ++i)
        tick(false, true);
    ASSERT_TRUE(g.weapons.energy_bolts.empty()) << "nothing flies while charging";
    const float heat_before = g.weapons.energy_charge[W.index];
    testing::press_held_item(g, w, false, false, false);
    ASSERT_EQ(g.weapons.energy_bolts.size(), 1u);
    EXPECT_EQ(g.weapons.charging, 0u);
    // 5 ticks of a 1.2 s charge: the ratio is held at 0.2, the heat 0.52 × heat.
    EXPECT_FLOAT_EQ(g.weapons.energy_charge[W.index] - heat_before, 0.52f * W.heat);
    EXPECT_NEAR(glm::length(g.weapons.energy_bolts[0].velocity), 0.94f * W.speed, 1e-3f);
    EXPECT_FLOAT_EQ(g.weapons.energy_cooldown, 1.0f / W.rate);
}

// Seen from outside, a shot leaves from the muzzle of the weapon in the avatar's fist as the tick
// poses it, turned, aimed or not; in first person the tick keeps no fist.
TEST_F(EnergyTrigger, FromOutsideTheShotsLeaveTheWeaponInTheFist) {
    const Slot item = kFirstEnergy + 52;
    struct Case {
        const char* what;
        uint8_t camera;
        float yaw, pitch;
        bool aim;
    };
    const Case cases[] = {
        {"third person, lowered", 1, 0.0f, 0.0f, false},
        {"third person, aimed and turned", 1, 2.1f, 0.4f, true},
        {"front view, looking down", 2, -0.8f, -0.5f, false},
    };
    for (const Case& c : cases) {
        SetUp();
        hold(item);
        g.player.camera_mode = c.camera;
        g.player.yaw = g.player.body_yaw = c.yaw;
        g.player.pitch = c.pitch;
        for (int i = 0; i < 20; ++i)
            tick(false, false, c.aim);
        tick(true, true, c.aim);
        for (int i = 0; i < 30; ++i)
            tick(false, true, c.aim);
        ASSERT_TRUE(g.weapons.figure_item_frame) << c.what;
        const glm::vec3 fist = figure_muzzle_point(
            avatar_item_frame(g.player, g.avatar, g.clock, arms_reading(g), helm_grips(g.ships)), item);
        testing::press_held_item(g, w, false, false, c.aim);
        ASSERT_EQ(g.weapons.energy_bolts.size(), 1u) << c.what;
        EXPECT_LT(glm::distance(g.weapons.energy_bolts[0].position, fist), 1e-4f) << c.what;
        // The muzzle is where a weapon of its length (11/16 m) can be in the hands: about the
        // body's height, within an arm's reach and the weapon's length of the feet's axis.
        const glm::vec3 from_feet = fist - g.player.position;
        EXPECT_GT(from_feet.y, 0.5f) << c.what;
        EXPECT_LT(from_feet.y, 2.2f) << c.what;
        EXPECT_LT(glm::length(glm::vec2(from_feet.x, from_feet.z)), 0.8f + 11.0f / 16.0f) << c.what;
    }
    SetUp();
    hold(item);
    tick(false, false);
    EXPECT_FALSE(g.weapons.figure_item_frame) << "first person";
}

TEST_F(EnergyTrigger, ASlowRailWantsAFreshPressAFastOneFiresWhileHeld) {
    struct Case {
        float rate;
        size_t shots;
    };
    for (const Case c : {Case{0.92f, 1}, Case{1.36f, 3}}) {
        SCOPED_TRACE(c.rate);
        SetUp();
        const Slot item = kFirstEnergy + 30;
        hold(item);
        rest(20);
        size_t shots = 0;
        // The rate is the catalogue's; a fast rail is one whose rate is above 1.
        const_cast<EnergyWeapon&>(energy_weapon(item)).rate = c.rate;
        for (int i = 0; i < 100; ++i) {
            const size_t before = g.weapons.energy_beams.size();
            tick(i == 0, true);
            if (g.weapons.energy_beams.size() > before) ++shots;
        }
        const_cast<EnergyWeapon&>(energy_weapon(item)).rate = 0.92f;
        EXPECT_EQ(shots, c.shots);
    }
}

TEST_F(EnergyTrigger, ABeamDealsItsDamageInWholeStepsAndRestartsOnAnotherBody) {
    const uint16_t zombie = *builtin_kind_of_key("zombie");
    const glm::vec3 feet{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    g.creatures.creatures.push_back(new_creature(1, zombie, feet + glm::vec3(0, 0, -6), 0.0f));
    g.creatures.creatures.back().health = 400;
    const Slot item = kFirstEnergy + 0;  // 10.5 a second: a step of 4 every 23 ticks
    hold(item);
    rest(20);
    int first = -1;
    for (int i = 0; i < 60 && first < 0; ++i) {
        tick(false, true);
        ASSERT_EQ(g.weapons.beam.hit, 1) << "the beam ends on the zombie";
        if (health(1) < 400) first = i;
    }
    EXPECT_EQ(first, 22);
    EXPECT_EQ(health(1), 396);
    // Another body in the line restarts the sum.
    g.weapons.beam_target = {0, 99, 3.9f};
    tick(false, true);
    EXPECT_EQ(g.weapons.beam_target.id, 1u);
    EXPECT_NEAR(g.weapons.beam_target.damage, 10.5f / 60.0f, 1e-5f);
    // Letting go: no beam drawn and the sum forgotten.
    tick(false, false);
    EXPECT_EQ(g.weapons.beam.hit, 2);
    EXPECT_FLOAT_EQ(g.weapons.beam_target.damage, 0.0f);
}

TEST_F(EnergyTrigger, ACryoBeamFreezesTheWaterItRestsOnAndHoldsWhatItTouches) {
    // A pool before the player: the beam goes through the water and the face under it freezes.
    testing::fill(w, kAreaX, kAreaX, kAreaY + 1, kAreaY + 1, kAreaZ - 2, kAreaZ - 2, Block::Water);
    const Slot item = kFirstEnergy + 72;
    hold(item);
    g.player.pitch = -0.6f;
    rest(20);
    bool frozen = false;
    for (int i = 0; i < 90 && !frozen; ++i) {
        tick(false, true);
        frozen = world::block_at(w, {kAreaX, kAreaY + 1, kAreaZ - 2}) == Block::PackedIce;
    }
    EXPECT_TRUE(frozen);
    // On a creature the cryo beam holds it every tick, before any damage lands.
    const uint16_t zombie = *builtin_kind_of_key("zombie");
    g.player.pitch = 0.0f;
    g.creatures.creatures.push_back(
        new_creature(5, zombie, glm::vec3(kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 5.5f), 0.0f));
    tick(false, true);
    EXPECT_EQ(g.creatures.creatures.back().state, kHurt);
    EXPECT_FLOAT_EQ(g.creatures.creatures.back().state_length, 0.7f);
    EXPECT_EQ(g.creatures.creatures.back().health, 40);
}

TEST_F(EnergyTrigger, OverheatingStopsTheShotsAndOnlyClicks) {
    const Slot item = kFirstEnergy + 30;  // rail: heat 0.3 a shot
    const EnergyWeapon& W = energy_weapon(item);
    hold(item);
    rest(20);
    g.weapons.energy_charge[W.index] = 0.95f;
    const size_t before = g.weapons.energy_beams.size();
    tick(true, true);
    EXPECT_EQ(g.weapons.energy_beams.size(), before) << "the overheating shot is refused";
    EXPECT_EQ(g.weapons.energy_overheated[W.index], 1);
    ASSERT_FALSE(g.events.chat.empty());
    EXPECT_EQ(g.events.chat.back(), translate_key("chat.energy.overheated"));
    // Presses only click, at most once per 0.4 s.
    g.events.sounds.clear();
    int clicks = 0;
    for (int i = 0; i < 60; ++i) {
        tick(true, true);
        clicks += cues(g.events, "energy_empty");
        g.events.sounds.clear();
    }
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(g.weapons.energy_beams.size(), before);
}

TEST_F(EnergyTrigger, SwitchingWeaponsWaitsAQuarterSecondAndEndsACharge) {
    hold(kFirstEnergy + 52);
    rest(20);
    tick(true, true);
    ASSERT_EQ(g.weapons.charging, 1u);
    hold(kFirstEnergy + 10);
    tick(false, true);
    EXPECT_EQ(g.weapons.charging, 0u);
    EXPECT_TRUE(g.weapons.energy_bolts.empty()) << "the charge ended without a shot";
    int first = -1;
    for (int i = 0; i < 30 && first < 0; ++i) {
        tick(false, true);
        if (!g.weapons.energy_bolts.empty()) first = i;
    }
    EXPECT_GE(first, 13);
}

TEST_F(EnergyTrigger, GravitonFieldsPullPushAndLiftTheBodiesWithinThem) {
    const uint16_t zombie = *builtin_kind_of_key("zombie");
    struct Case {
        EnergyEffect effect;
        float toward;  // the push gained toward the centre in one tick, at full strength
        bool rises;
        bool roof = false;  // a block 2.2 m over the feet: no headroom to rise into
    };
    // The roof stays in the world: its case comes last.
    const Case cases[] = {{EnergyEffect::Pull, 24.0f / 60.0f, false},
                          {EnergyEffect::Push, -30.0f / 60.0f, false},
                          {EnergyEffect::Lift, 6.0f / 60.0f, true},
                          {EnergyEffect::Lift, 6.0f / 60.0f, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.effect));
        SetUp();
        const glm::vec3 feet{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 5.5f};
        if (c.roof) world::put_block(w, {kAreaX, kAreaY + 3, kAreaZ - 6}, Block::Stone, 0);
        g.creatures.creatures.push_back(new_creature(3, zombie, feet, 0.0f));
        Creature& z = g.creatures.creatures.back();
        z.push = glm::vec3(0.0f);
        const glm::vec3 centre = creature_centre(z) + glm::vec3(2.0f, 0.0f, 0.0f);
        g.weapons.energy_fields = {{centre, 3.0f, {1, 1, 1}, 0.0f, 1.6f, static_cast<uint8_t>(c.effect)}};
        const glm::vec3 before = g.creatures.creatures.back().position;
        testing::run_tick_stage(g, w, "advance_energy");
        const Creature& after = g.creatures.creatures.back();
        EXPECT_NEAR(after.push.x, c.toward, 1e-4f);
        EXPECT_NEAR(after.push.y, 0.0f, 1e-4f);
        EXPECT_EQ(after.position.y > before.y, c.rises);
    }
    // Out of its radius a field does nothing.
    SetUp();
    g.creatures.creatures.push_back(
        new_creature(4, zombie, {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 5.5f}, 0.0f));
    g.creatures.creatures.back().push = glm::vec3(0.0f);
    g.weapons.energy_fields = {{creature_centre(g.creatures.creatures.back()) + glm::vec3(4.0f, 0, 0),
                                3.0f,
                                {1, 1, 1},
                                0.0f,
                                1.6f,
                                static_cast<uint8_t>(EnergyEffect::Pull)}};
    testing::run_tick_stage(g, w, "advance_energy");
    EXPECT_EQ(g.creatures.creatures.back().push, glm::vec3(0.0f));
}

// The effect pieces are a function of the state: the same state draws the same pieces.
struct EnergyPieces : ::testing::Test {
    WeaponsState w;
    std::vector<models::PosedPart> out;
    void SetUp() override { ensure_heat_lists(w); }
    void build(EnergyVfxView v = {1.0f, kEmptyHand, 1.0f, {}}) {
        out.clear();
        build_energy_vfx(w, v, out);
    }
    size_t lamps() const { return std::count_if(out.begin(), out.end(), is_lamp_marker); }
};

TEST_F(EnergyPieces, LampKindsByColour) {
    struct Case {
        float r, g, b;
        uint8_t kind;
    };
    const Case cases[] = {{1, 1, 1, 11},      {1, 0.6f, 0.1f, 10}, {1, 0.2f, 0.8f, 9},
                          {1, 0.1f, 0.1f, 6}, {0.5f, 0.2f, 1, 9},  {0.2f, 1, 0.3f, 7},
                          {0.2f, 1, 1, 8},    {0.1f, 0.3f, 1, 8},  {0, 0, 0, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(lamp_kind_for_colour(c.r, c.g, c.b), c.kind) << c.r << " " << c.g << " " << c.b;
}

TEST_F(EnergyPieces, TheBeamLightsWhereItEndsAndTheBudgetIsTwo) {
    build();
    EXPECT_TRUE(out.empty()) << "nothing live, nothing drawn";
    w.beam = {0, {0, 0, 0}, {0, 0, -10}, 0};
    build();
    ASSERT_EQ(lamps(), 1u);
    const auto lamp_at = [&] {
        return glm::vec3(std::find_if(out.begin(), out.end(), is_lamp_marker)->model[3]);
    };
    EXPECT_EQ(lamp_at(), glm::vec3(0, 0, 0)) << "a miss lights at the muzzle";
    w.beam.hit = 1;
    build();
    EXPECT_EQ(lamp_at(), glm::vec3(0, 0, -10));
    const size_t plain = out.size();
    // The cryo beam is 1.3 times as thick and throws six motes.
    w.beam.weapon = 70;
    build();
    EXPECT_EQ(out.size(), plain + 6);
    const float cryo = glm::length(glm::vec3(out[0].model[0]));
    const float expect = (0.85f + 0.15f * std::sin(47.0f)) * nth(70).width * 1.3f;
    EXPECT_NEAR(cryo, expect, 1e-5f);
    // With a beam and a bolt, no trace, field or muzzle flash lights.
    w.energy_bolts = {{10, {0, 1, 0}, {0, 0, -70}, 0.1f, 4, 1.4f},
                      {10, {0, 2, 0}, {0, 0, -70}, 0.1f, 4, 1.4f}};
    w.energy_beams = {{{0, 0, 0}, {0, 0, -5}, {1, 1, 1}, 0.05f, 0.0f, 0.5f, 0, 0}};
    w.energy_fields = {{{0, 0, 0}, 3.0f, {1, 0, 1}, 0.0f, 1.6f, 8}};
    w.energy_timer_a = 0.05f;
    build({1.0f, kFirstEnergy, 1.0f, {0, 0, 0}});
    EXPECT_EQ(lamps(), 2u);
    // Only the last bolt lights.
    w.beam.hit = 2;
    w.energy_beams.clear();
    w.energy_fields.clear();
    w.energy_timer_a = 0.0f;
    build();
    ASSERT_EQ(lamps(), 1u);
    EXPECT_EQ(lamp_at(), glm::vec3(0, 2, 0));
}

TEST_F(EnergyPieces, TracesArcsMarksAndFieldsHaveTheirShapes) {
    struct Case {
        const char* what;
        EnergyBeam trace;
        size_t pieces;  // before the lamp
    };
    const Case cases[] = {
        {"a 10 m trace: core and 20 dots", {{0, 0, 0}, {0, 0, -10}, {1, 0, 0}, 0.1f, 0.2f, 0.5f, 0, 0}, 21},
        {"a 100 m trace: 120 dots", {{0, 0, 0}, {0, 0, -100}, {1, 0, 0}, 0.1f, 0.2f, 0.5f, 0, 0}, 121},
        {"coinciding ends: no dots", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 0.1f, 0.2f, 0.5f, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        w.energy_beams = {c.trace};
        build();
        EXPECT_EQ(out.size(), c.pieces) << c.what;
    }
    // Arcs: 3 segments for 1 m, 14 for 20 m, each from `from` to `to`, forks aside.
    for (const auto [length, segments] : {std::pair{1.0f, 3}, std::pair{5.0f, 7}, std::pair{20.0f, 14}}) {
        w.energy_beams = {{{0, 0, 0}, {0, 0, -length}, {0, 0, 1}, 0.1f, 0.2f, 0.5f, 77, 1}};
        build();
        const float main_width = 0.1f * (0.6f + 0.6f * 0.6f);
        const long mains = std::count_if(out.begin(), out.end(), [&](const models::PosedPart& p) {
            return std::abs(glm::length(glm::vec3(p.model[0])) - main_width) < 1e-5f;
        });
        EXPECT_EQ(mains, segments) << length;
        const std::vector<models::PosedPart> first = out;
        build();
        EXPECT_EQ(std::memcmp(first.data(), out.data(), out.size() * sizeof(models::PosedPart)), 0)
            << "the same clock draws the same arc";
        build({1.05f, kEmptyHand, 1.0f, {}});
        EXPECT_NE(std::memcmp(first.data(), out.data(),
                              std::min(first.size(), out.size()) * sizeof(models::PosedPart)),
                  0)
            << "the next 30th of a second reshapes it";
    }
    // A fresh mark glows at 1.6 × its glow; from 1.6 s it is its plain base; it shrinks at the end.
    w.energy_beams.clear();
    w.energy_scorches = {
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0.1f, 0.1f, 0.1f}, {2, 1, 0.5f}, 0.5f, 0.0f, 10.0f}};
    struct Mark {
        float age;
        uint32_t material;
        float red;
        float side;
    };
    for (const Mark m : {Mark{0.0f, 41, 3.2f, 0.5f}, Mark{1.6f, 0, 0.1f, 0.5f}, Mark{7.0f, 0, 0.1f, 0.5f},
                         Mark{8.5f, 0, 0.1f, 0.35f}, Mark{10.0f, 0, 0.1f, 0.2f}}) {
        w.energy_scorches[0].age = m.age;
        build();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].packed_material, m.material) << m.age;
        EXPECT_NEAR(out[0].tint.r, m.red, 1e-5f) << m.age;
        EXPECT_NEAR(glm::length(glm::vec3(out[0].model[0])), m.side, 1e-5f) << m.age;
    }
    // A push field's motes turn against a pull field's; a lift field's rise.
    w.energy_scorches.clear();
    auto mote = [&](uint8_t kind, float age) {
        w.energy_fields = {{{0, 0, 0}, 3.0f, {1, 0, 1}, age, 1.6f, kind}};
        build();
        EXPECT_EQ(out.size(), 16u) << "core, 14 motes and the lamp";
        return glm::vec3(out[1].model[3]);
    };
    const glm::vec3 pull0 = mote(8, 0.1f), pull1 = mote(8, 0.12f);
    const glm::vec3 push0 = mote(10, 0.1f), push1 = mote(10, 0.12f);
    const auto turn = [](glm::vec3 a, glm::vec3 b) { return a.x * b.z - a.z * b.x; };
    EXPECT_LT(turn(pull0, pull1) * turn(push0, push1), 0.0f);
    EXPECT_GT(mote(9, 0.3f).y - mote(8, 0.3f).y, 0.5f);
}

TEST_F(EnergyPieces, TheHeldWeaponGlowsOnlyInALivingHand) {
    const glm::vec3 M{1, 2, 3};
    w.energy_timer_a = 0.05f;
    w.charging = 1;
    w.charge_time = 1.2f;
    w.energy_overheated[52] = 1;
    build({5.0f, kFirstEnergy + 52, 1.0f, M});
    // Flash and its lamp, two charge pieces and theirs, three vent embers.
    EXPECT_EQ(out.size(), 8u);
    const float full = glm::length(glm::vec3(out[2].model[0]));
    w.charge_time = 2.4f;
    build({5.0f, kFirstEnergy + 52, 1.0f, M});
    EXPECT_FLOAT_EQ(glm::length(glm::vec3(out[2].model[0])), full) << "past a full charge it grows no more";
    for (const Slot held : {Slot(kFirstGadget), Slot(kEmptyHand), Slot(item::Sword)}) {
        build({5.0f, held, 1.0f, M});
        EXPECT_TRUE(out.empty()) << held;
    }
    build({5.0f, kFirstEnergy + 52, 0.0f, M});
    EXPECT_TRUE(out.empty()) << "dead";
}

TEST(EnergyPanel, WeaponsShowTheirReticleAndGadgetsTheirHint) {
    WeaponsState w;
    ensure_heat_lists(w);
    const Slot rail = kFirstEnergy + 30;
    ASSERT_EQ(energy_weapon(rail).slot, "Energy031");
    EnergyHudState h = gadget_hint_text(w, {rail, 1.0f, 0}, {});
    EXPECT_EQ(h.shown, 1);
    EXPECT_EQ(h.icon, 3);
    EXPECT_FLOAT_EQ(h.spread, 0.25f);
    w.energy_aim = 1.0f;
    h = gadget_hint_text(w, {rail, 1.0f, 0}, {});
    EXPECT_FLOAT_EQ(h.spread, 0.075f);
    EXPECT_EQ(h.colour[0], srgb_byte(energy_weapon(rail).rgb[0]));
    GadgetPanelInput flying;
    flying.hook_state = -1;
    h = gadget_hint_text(w, {kFirstGadget, 1.0f, 0}, flying);
    EXPECT_EQ(h.hint, "...");
    EXPECT_EQ(h.active, 0);
    EXPECT_EQ(h.icon, 10);
    for (const Slot other : {Slot(kEmptyHand), Slot(item::Sword)})
        EXPECT_EQ(gadget_hint_text(w, {other, 1.0f, 0}, {}).shown, 0);
    EXPECT_EQ(gadget_hint_text(w, {rail, 0.0f, 0}, {}).shown, 0);
    EXPECT_EQ(gadget_hint_text(w, {rail, 1.0f, 2}, {}).shown, 0);
    EXPECT_EQ(srgb_byte(1.0f), 255);
    EXPECT_EQ(srgb_byte(0.0f), 0);
    EXPECT_EQ(srgb_byte(0.5f), 188);
}

}  // namespace
}  // namespace mf::game
