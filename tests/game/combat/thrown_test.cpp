// Thrown items and the beasts they hit: the list's cap, sticking and glancing, falling again,
// tumbling hits, lying items, pickup, the landing sounds and the beast segment test.
#include "game/actions/blows/thrown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/actions/actions_save.h"
#include "game/actions/aim.h"
#include "game/actions/blows/thrown_items.h"
#include "game/actions/hand_actions.h"
#include "game/actions/mining/mining.h"
#include "game/actions/pack_access.h"
#include "game/core/reach/strike_services.h"
#include "game/creatures/creature_queries.h"
#include "game/creatures/creature_strikes.h"
#include "game/game.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/tick_rows.h"
#include "game/weapons/guns/guns.h"
#include "game_test_world.h"
#include "stage_hands.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {
namespace thrown_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

constexpr int32_t X = kAreaX, Y = kAreaY, Z = kAreaZ;

// One tick of one thrown item, with the pack in use and the beasts as the tick hands them.
bool step_thrown(Game& g, const world::World& w, ThrownItem& t) {
    bool kept = false;
    with_stage_services(g, w, [&](Services& services) {
        kept = step_thrown_item(g.hands, g.player, g.events, services.pack, w, services.creatures, t);
    });
    return kept;
}

struct Thrown : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;

    void SetUp() override {
        g = testing::player_on_floor(w, X - 8, X + 8, Z - 8, Z + 8);
        g.events.sounds.clear();
    }
    bool cued(std::string_view name) const {
        return std::any_of(g.events.sounds.begin(), g.events.sounds.end(),
                           [&](const SoundCue& c) { return c.name == name; });
    }
    // Throws along +x at `speed` from half a block west of the wall cells at x = X + 3.
    ThrownItem& throw_east(Slot item, float speed) {
        g.hands.thrown.clear();
        throw_held_item(g.hands.thrown, g.hands.loose_blocks, g.player.mode, g.clock, item, 1,
                        {X + 2.5f, Y + 3.5f, Z - 5.5f}, {speed, 0.0f, 0.0f});
        return g.hands.thrown.back();
    }
    HostileCreature& beast(CreatureKind kind, glm::vec3 at) {
        HostileCreature b;
        b.id = 7 + g.creatures.hostiles.size();
        b.kind = kind;
        b.position = at;
        b.health = 100;
        g.creatures.hostiles.push_back(b);
        return g.creatures.hostiles.back();
    }
};

// The 65th throw drops the oldest into the world in Normal mode and just forgets it in Dreamer.
TEST_F(Thrown, TheSixtyFifthThrowDropsTheOldest) {
    for (GameMode mode : {GameMode::Normal, GameMode::Dreamer}) {
        g.hands.thrown.clear();
        g.hands.loose_blocks.clear();
        for (int i = 0; i < 65; ++i)
            throw_held_item(g.hands.thrown, g.hands.loose_blocks, mode, g.clock,
                            i == 0 ? item::Sword : item::Stone, 1, {X, Y + 3.0f, Z}, {0.0f, 0.0f, -5.0f});
        EXPECT_EQ(g.hands.thrown.size(), kMaxThrown);
        EXPECT_EQ(g.hands.thrown.front().item, item::Stone);
        ASSERT_EQ(g.hands.loose_blocks.size(), mode == GameMode::Normal ? 1u : 0u);
        if (mode == GameMode::Normal) EXPECT_EQ(g.hands.loose_blocks[0].item, item::Sword);
    }
}

// A spear faster than 7 blocks a second sticks with the sound of what it struck; slower, it glances
// off with a landing sound and tumbles.
TEST_F(Thrown, ASpearSticksOrGlancesByItsSpeed) {
    const struct {
        Block wall;
        float speed;
        bool sticks;
        const char* sound;
    } cases[] = {{Block::Log, 20.0f, true, "spear_stick_wood"},
                 {Block::Leaves, 20.0f, true, "spear_stick_wood"},
                 {Block::Stone, 20.0f, true, "spear_stick_stone"},
                 {Block::Log, 6.0f, false, "item_land_wood"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound);
        fill(w, X + 3, X + 3, Y + 1, Y + 6, Z - 6, Z - 5, c.wall);
        ThrownItem& t = throw_east(item::Spear, c.speed);
        ASSERT_EQ(t.point_first, 1);
        g.events.sounds.clear();
        for (int i = 0; i < 60 && t.state == 0 && t.point_first; ++i)
            step_thrown(g, w, t);
        EXPECT_EQ(t.state, c.sticks ? 1 : 0);
        EXPECT_EQ(t.point_first, c.sticks ? 1 : 0);
        EXPECT_TRUE(cued(c.sound));
        if (c.sticks) EXPECT_NEAR(t.position.x, X + 3.0f, 0.2f);
        fill(w, X + 3, X + 3, Y + 1, Y + 6, Z - 6, Z - 5, Block::Air);
    }
}

// A stuck spear falls and tumbles once its block is broken.
TEST_F(Thrown, AStuckSpearFallsWhenItsBlockGoes) {
    fill(w, X + 3, X + 3, Y + 1, Y + 6, Z - 6, Z - 5, Block::Log);
    ThrownItem& t = throw_east(item::Spear, 20.0f);
    for (int i = 0; i < 60 && t.state == 0; ++i)
        step_thrown(g, w, t);
    ASSERT_EQ(t.state, 1);
    EXPECT_TRUE(step_thrown(g, w, t));
    EXPECT_EQ(t.state, 1);
    fill(w, X + 3, X + 3, Y + 1, Y + 6, Z - 6, Z - 5, Block::Air);
    EXPECT_TRUE(step_thrown(g, w, t));
    EXPECT_EQ(t.state, 0);
    EXPECT_EQ(t.point_first, 0);
    EXPECT_GT(std::fabs(t.spin.z) + std::fabs(t.spin.x), 1.9f);
}

// A tumbling item hits a beast only when faster than 5: a throwing weapon for its own thrown
// damage, 7 with another weapon or a tool, 1 with a block item.
TEST_F(Thrown, ATumblingItemHitsABeastAboveFiveBlocksASecond) {
    const auto arsenal = [](std::string_view name) { return *slot_from_name(name); };
    const struct {
        Slot item;
        float speed;
        uint16_t damage;
    } cases[] = {{item::Pickaxe, 4.0f, 0},
                 {item::Pickaxe, 6.0f, 7},
                 {item::Stone, 6.0f, 1},
                 {arsenal("Francisca"), 6.0f, 20},
                 {arsenal("ThrowingStar"), 6.0f, 12},
                 {arsenal("Bolas"), 4.0f, 0},
                 {arsenal("ArmingSword"), 6.0f, 7}};
    for (const auto& c : cases) {
        g.creatures.hostiles.clear();
        beast(CreatureKind::Rirarod, {X + 0.5f + 0.14f, Y + 1.0f, Z - 5.5f});
        g.hands.thrown.clear();
        throw_held_item(g.hands.thrown, g.hands.loose_blocks, g.player.mode, g.clock, c.item, 1,
                        {X + 0.5f, Y + 2.5f, Z - 5.5f}, {c.speed, 0.0f, 0.0f});
        ThrownItem& t = g.hands.thrown.back();
        t.velocity.y = 0.26666668f;  // level on its first tick
        step_thrown(g, w, t);
        EXPECT_EQ(100 - g.creatures.hostiles[0].health, c.damage) << c.item << " " << c.speed;
    }
}

// A spear that meets a beast hurts it by round(0.8 |v| + 6) of its speed after the tick's drag
// (20 → 19.993: 22; 25 → 24.992: 26) and glances back off it, tumbling.
TEST_F(Thrown, ASpearHurtsABeastByItsSpeed) {
    const struct {
        float speed;
        uint16_t damage;
    } cases[] = {{20.0f, 22}, {25.0f, 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        g.creatures.hostiles.clear();
        beast(CreatureKind::Rirarod, {X + 0.8f, Y + 1.0f, Z - 5.5f});
        g.hands.thrown.clear();
        throw_held_item(g.hands.thrown, g.hands.loose_blocks, g.player.mode, g.clock, item::Spear, 1,
                        {X + 0.5f, Y + 2.5f, Z - 5.5f}, {c.speed, 0.16333334f, 0.0f});
        ThrownItem& t = g.hands.thrown.back();
        ASSERT_EQ(t.point_first, 1);
        ASSERT_TRUE(step_thrown(g, w, t));
        EXPECT_EQ(100 - g.creatures.hostiles[0].health, c.damage);
        EXPECT_EQ(t.point_first, 0) << "it tumbles after the hit";
        EXPECT_NEAR(t.velocity.x, -1.2f, 1e-5f);
        EXPECT_NEAR(t.velocity.y, 1.6f, 1e-5f);
    }
}

// In Dreamer mode a thrown item comes to rest lying: a tool on its side, a block item upright.
TEST_F(Thrown, ALyingToolRestsOnItsSideABlockUpright) {
    g.player.mode = GameMode::Dreamer;
    for (Slot item : {item::Pickaxe, item::Stone}) {
        g.hands.thrown.clear();
        throw_held_item(g.hands.thrown, g.hands.loose_blocks, g.player.mode, g.clock, item, 1,
                        {X + 0.5f, Y + 1.5f, Z - 5.5f}, {1.0f, 0.0f, 0.0f});
        ThrownItem& t = g.hands.thrown.back();
        for (int i = 0; i < 600 && t.state == 0; ++i)
            ASSERT_TRUE(step_thrown(g, w, t));
        ASSERT_EQ(t.state, 2) << item;
        const glm::vec3 a = long_axis(t);
        if (item == item::Pickaxe)
            EXPECT_NEAR(a.y, 0.0f, 1e-4f);
        else
            EXPECT_NEAR(a.y, 1.0f, 1e-4f);
    }
}

// Walking over a lying item takes all of it or nothing.
TEST_F(Thrown, APickupTakesTheWholeStackOrNothing) {
    for (uint32_t slot = 0; slot < 35; ++slot)
        set_pack_slot(g.items, g.player.mode, slot, item::Sword, 1);
    set_pack_slot(g.items, g.player.mode, 35, item::Arrow, 59);
    ThrownItem t;
    t.state = 2;
    t.item = item::Arrow;
    t.amount = 10;
    t.age = 1.0f;
    t.position = g.player.position + glm::vec3(0.3f, 0.5f, 0.0f);
    EXPECT_TRUE(step_thrown(g, w, t));
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Arrow), 59u);
    t.amount = 5;
    EXPECT_FALSE(step_thrown(g, w, t));
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Arrow), 64u);
    EXPECT_TRUE(cued("pickup"));
}

// Aiming at a thrown item: a spear anywhere along its shaft up to about 1.4 behind its point, a
// stone only at its centre; within 5.4 along the ray and in front of the eye.
TEST(ThrownAim, ASpearAlongItsShaftAStoneAtItsCentre) {
    struct Case {
        bool spear;
        glm::vec3 position;
        bool hit;
    };
    const Case cases[] = {
        {true, {1.4f, 0.0f, -3.0f}, true},   // the last test point, 1.41 behind the point
        {true, {1.8f, 0.0f, -3.0f}, false},  // the shaft ends before the ray
        {false, {0.3f, 0.0f, -3.0f}, true}, {false, {0.4f, 0.0f, -3.0f}, false},
        {false, {0.0f, 0.0f, -5.4f}, true}, {false, {0.0f, 0.0f, -5.5f}, false},
        {false, {0.0f, 0.0f, 1.0f}, false},  // behind the eye
    };
    for (const Case& c : cases) {
        ThrownItem t;
        t.position = c.position;
        t.point_first = c.spear ? 1 : 0;
        t.rotation = turn_from_up({1.0f, 0.0f, 0.0f});  // the point looks along +x
        const ThrownAim a = aim_hits_thrown_item({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, t);
        EXPECT_EQ(a.hit, c.hit) << c.spear << " " << c.position.x << " " << c.position.z;
        if (a.hit) EXPECT_NEAR(a.distance, -c.position.z, 1e-5f);
    }
}

// Using the hand on a stuck item under the aim takes it whole, or leaves it when the pockets are
// too full; an item still in flight is not taken.
TEST_F(Thrown, UsingTheHandOnAnAimedItemTakesItBack) {
    g.player.health = 1.0f;
    for (uint32_t slot = 0; slot < 36; ++slot)
        set_pack_slot(g.items, g.player.mode, slot, item::Sword, 1);
    ThrownItem t;
    t.state = 1;
    t.item = item::Stone;
    t.amount = 3;
    t.position = eye_position(g) + 2.5f * look_direction(g.player);
    g.hands.thrown = {t};
    use_held_item(testing::StageHands(g, w).work());
    ASSERT_EQ(g.hands.thrown.size(), 1u) << "no room: it stays";
    EXPECT_TRUE(cued("ui_error"));
    set_pack_slot(g.items, g.player.mode, 20, 0, 0);
    g.hands.thrown[0].state = 0;
    use_held_item(testing::StageHands(g, w).work());
    ASSERT_EQ(g.hands.thrown.size(), 1u) << "in flight: not taken";
    g.hands.thrown[0].state = 1;
    g.events.sounds.clear();
    use_held_item(testing::StageHands(g, w).work());
    EXPECT_TRUE(g.hands.thrown.empty());
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Stone), 3u);
    EXPECT_TRUE(cued("pickup"));
    EXPECT_EQ(g.hands.hand_action, 1);
}

TEST(ItemLandSound, BlocksByMaterial) {
    const struct {
        uint8_t block;
        std::string_view land, stick;
    } rows[] = {{world::block_id(Block::Grass), "item_land_earth", "spear_stick_earth"},
                {world::block_id(Block::Workbench), "item_land_wood", "spear_stick_wood"},
                {world::block_id(Block::WheatRipe), "item_land_foliage", "spear_stick_wood"},
                {world::block_id(Block::MoonIce), "item_land_glass", "spear_stick_stone"},
                {world::block_id(Block::Water), "item_land_splash", "spear_stick_stone"},
                {world::block_id(Block::HangingIron), "item_land_metal", "spear_stick_stone"},
                {world::block_id(Block::Furnace), "item_land_stone", "spear_stick_stone"},
                {120, "item_land_stone", "spear_stick_stone"}};
    for (const auto& r : rows) {
        EXPECT_EQ(item_land_sound(r.block), r.land) << int(r.block);
        EXPECT_EQ(spear_stick_sound(r.block), r.stick) << int(r.block);
    }
}

// Breaking a block and an item landing on it sound alike: the blocks the two used to disagree on.
TEST(ItemLandSound, BreakingAndLandingAgreeOnTheDriftedBlocks) {
    const struct {
        Block block;
        std::string_view land, broken;
    } rows[] = {{Block::Farmland, "item_land_earth", "break_earth"},
                {Block::Regolith, "item_land_earth", "break_earth"},
                {Block::SoulSand, "item_land_earth", "break_earth"},
                {Block::PackedIce, "item_land_glass", "break_glass"},
                {Block::MoonIce, "item_land_glass", "break_glass"},
                {Block::WheatGreen, "item_land_foliage", "break_foliage"},
                {Block::Nylium, "item_land_stone", "break_stone"}};
    for (const auto& r : rows) {
        EXPECT_EQ(item_land_sound(world::block_id(r.block)), r.land) << world::block_name(r.block);
        EXPECT_EQ(block_place_sound(r.block, false), r.broken) << world::block_name(r.block);
    }
    EXPECT_EQ(spear_stick_sound(world::block_id(Block::SoulSand)), "spear_stick_earth");
    EXPECT_EQ(block_place_sound(Block::Farmland, true), "place_earth");
}

// A Thornhound 0.395 from the path is missed (radius 0.39), a Rirarod at the same distance is hit
// (radius 0.4); a kill queues its cues while there is room and gives its loot in any case.
TEST_F(Thrown, BeastsAreCylindersOfTheirKind) {
    for (CreatureKind kind : {CreatureKind::Thornhound, CreatureKind::Rirarod}) {
        g.creatures.hostiles.clear();
        beast(kind, {X + 2.0f, Y + 1.0f, Z + 0.395f});
        const BeastOnSegment hit =
            first_beast_on_segment(g.creatures, {X, Y + 1.5f, Z}, {X + 4.0f, Y + 1.5f, Z});
        EXPECT_EQ(hit.hit, kind == CreatureKind::Rirarod);
        if (hit.hit) EXPECT_FLOAT_EQ(hit.fraction, 0.5f);
    }
    g.events.sounds.assign(kMaxSounds - 1, SoundCue{});
    const size_t loot_before = g.hands.loose_blocks.size() + g.events.chat.size();
    testing::StageHands stage(g, w);
    hurt_beast(g.creatures, g.events, 0, 500, stage.kills());
    EXPECT_EQ(g.creatures.hostiles[0].health, 0);
    EXPECT_EQ(g.events.sounds.size(), kMaxSounds);
    EXPECT_EQ(g.events.sounds.back().name, "sword_hit_flesh");
    EXPECT_GT(g.hands.loose_blocks.size() + g.events.chat.size(), loot_before) << "the loot comes anyway";
}

// A wound's cues name the beast's kind: a survivor gives its hurt cry after the flesh sound, a
// kill its death cry and the arrow's, with the death fall under way.
TEST_F(Thrown, WoundCuesFollowTheKind) {
    struct Row {
        CreatureKind kind;
        const char* hurt;
        const char* death;
    };
    for (const Row& r : {Row{CreatureKind::Rirarod, "rirarod_hurt", "rirarod_death"},
                         Row{CreatureKind::Thornhound, "hound_hurt", "hound_death"}}) {
        g.creatures.hostiles.clear();
        beast(r.kind, {X + 2.0f, Y + 1.0f, Z});
        g.events.sounds.clear();
        testing::StageHands stage(g, w);
        hurt_beast(g.creatures, g.events, 0, 1, stage.kills());
        ASSERT_EQ(g.events.sounds.size(), 2u);
        EXPECT_EQ(g.events.sounds[0].name, "sword_hit_flesh");
        EXPECT_EQ(g.events.sounds[1].name, r.hurt);
        EXPECT_EQ(g.creatures.hostiles[0].fall.state, 2) << "no fall while it lives";
        g.events.sounds.clear();
        hurt_beast(g.creatures, g.events, 0, 500, stage.kills());
        ASSERT_GE(g.events.sounds.size(), 3u);
        EXPECT_EQ(g.events.sounds[0].name, "sword_hit_flesh");
        EXPECT_EQ(g.events.sounds[1].name, r.death);
        EXPECT_EQ(g.events.sounds[2].name, "death_arrow");
        EXPECT_EQ(g.creatures.hostiles[0].fall.state, 0) << "the death fall runs";
    }
}

// A tumbling item in the air moves each axis by its speed over the tick after gravity's pull.
TEST_F(Thrown, ATumblingItemMovesByItsSpeedAfterGravity) {
    ThrownItem t;
    t.item = item::Stone;
    t.amount = 1;
    t.position = {X + 0.5f, Y + 5.0f, Z - 5.5f};
    t.velocity = {3.0f, 0.0f, -1.5f};
    ASSERT_TRUE(step_thrown(g, w, t));
    EXPECT_FLOAT_EQ(t.velocity.y, -0.26666668f);
    EXPECT_FLOAT_EQ(t.position.x, X + 0.5f + 3.0f / 60.0f);
    EXPECT_FLOAT_EQ(t.position.y, Y + 5.0f - 0.26666668f / 60.0f);
    EXPECT_FLOAT_EQ(t.position.z, Z - 5.5f - 1.5f / 60.0f);
}

// Landing: a fall faster than 2 bounces back at 0.3 of its speed from the floor's top, also just
// above 2; a slower one stops there.
TEST_F(Thrown, AFastLandingBouncesASlowOneStops) {
    const struct {
        float y, vy;
        float after;
    } cases[] = {{Y + 1.2f, -10.0f, 0.3f * (10.0f + 0.26666668f)},
                 {Y + 1.13f, -1.85f, 0.3f * (1.85f + 0.26666668f)},  // 2.12 on impact: just above 2
                 {Y + 1.13f, -1.5f, 0.0f}};
    for (const auto& c : cases) {
        ThrownItem t;
        t.item = item::Stone;
        t.amount = 1;
        t.position = {X + 0.5f, c.y, Z - 5.5f};
        t.velocity = {1.0f, c.vy, 0.0f};
        ASSERT_TRUE(step_thrown(g, w, t));
        EXPECT_NEAR(t.velocity.y, c.after, 1e-5f) << c.vy;
        EXPECT_FLOAT_EQ(t.position.y, Y + 1.12f) << c.vy;
        EXPECT_FLOAT_EQ(t.velocity.x, 0.78f) << "grounded: the sideways speed drops";
    }
}

// A hard knock against a wall above open air sounds the block 0.42 below the item, under the
// item's own column.
TEST_F(Thrown, AKnockInTheAirSoundsTheBlockBelow) {
    fill(w, X + 3, X + 3, Y, Y, Z - 7, Z - 4, Block::Log);            // wood under the item's column
    fill(w, X + 2, X + 4, Y + 1, Y + 3, Z - 7, Z - 7, Block::Stone);  // the wall ahead (-z)
    ThrownItem t;
    t.item = item::Stone;
    t.amount = 1;
    t.position = {X + 3.05f, Y + 1.35f, Z - 5.85f};  // just east of the stone column X + 2
    t.velocity = {0.0f, 0.0f, -6.0f};
    g.events.sounds.clear();
    ASSERT_TRUE(step_thrown(g, w, t));
    ASSERT_EQ(g.events.sounds.size(), 1u);
    EXPECT_EQ(g.events.sounds[0].name, "item_land_wood");
    EXPECT_FLOAT_EQ(g.events.sounds[0].volume, 0.6f * 0.5f);
    EXPECT_FLOAT_EQ(g.events.sounds[0].pitch, 1.05f);
    EXPECT_FLOAT_EQ(t.position.z, Z - 5.85f) << "the move into the wall is refused";
    // The knock sounds 0.22 straight below the item's centre.
    const glm::vec3 knock = g.events.sounds[0].position;
    EXPECT_FLOAT_EQ(knock.x, t.position.x);
    EXPECT_FLOAT_EQ(knock.y, t.position.y - 0.22f);
    EXPECT_FLOAT_EQ(knock.z, t.position.z);
}

// A thrown item is gone once older than 600 s or below y = -94.
TEST_F(Thrown, AnItemIsGoneAfter600SecondsOrBelowMinus94) {
    const struct {
        float y, age;
        bool kept;
    } cases[] = {
        {-93.9f, 1.0f, true}, {-94.1f, 1.0f, false}, {Y + 5.0f, 599.9f, true}, {Y + 5.0f, 599.99f, false}};
    for (const auto& c : cases) {
        ThrownItem t;
        t.item = item::Stone;
        t.amount = 1;
        t.state = 2;  // lying, far from the player
        t.position = {X + 40.5f, c.y, Z + 40.5f};
        t.age = c.age;
        EXPECT_EQ(step_thrown(g, w, t), c.kept) << c.y << " " << c.age;
    }
}

}  // namespace thrown_cases
}  // namespace
}  // namespace mf::game

namespace mf::game {
namespace {

TEST(ThrownSnapshot, PointFirstItemsAreDroppedAtTheirGripOthersWhereTheyAre) {
    const auto weapons = arsenal_weapons();
    const auto pointed =
        std::find_if(weapons.begin(), weapons.end(), [](const auto& w) { return w.point_first; });
    const auto blunt =
        std::find_if(weapons.begin(), weapons.end(), [](const auto& w) { return !w.point_first; });
    ASSERT_NE(pointed, weapons.end());
    const Slot trident = Slot(250 + (pointed - weapons.begin())),
               club = Slot(250 + (blunt - weapons.begin()));
    // A quarter turn about x lays the long axis (+y) along +z.
    const glm::vec4 flat{0.70710677f, 0.0f, 0.0f, 0.70710677f};
    struct Case {
        Slot item;
        uint16_t amount;
        glm::vec4 rotation;
        glm::vec3 at;
    };
    const glm::vec3 p{4.0f, 70.0f, -2.0f};
    const Case cases[] = {
        {item::Spear, 1, {0, 0, 0, 1}, p - glm::vec3(0.0f, 1.1f, 0.0f)},
        {item::Spear, 1, flat, p - glm::vec3(0.0f, 0.0f, 1.1f)},
        {trident, 1, {0, 0, 0, 1}, p - glm::vec3(0.0f, 1.1f, 0.0f)},
        {club, 1, flat, p},
        {item::Log, 3, flat, p},
    };
    std::vector<ThrownItem> thrown;
    for (const Case& c : cases) {
        ThrownItem t;
        t.item = c.item;
        t.amount = c.amount;
        t.rotation = c.rotation;
        t.position = p;
        t.point_first = 0;  // the item decides, not the flag of its flight
        thrown.push_back(t);
    }
    const std::vector<ThrownDrop> drops = snapshot_thrown_items(thrown);
    ASSERT_EQ(drops.size(), std::size(cases));
    for (size_t i = 0; i < drops.size(); ++i) {
        EXPECT_EQ(drops[i].item, cases[i].item) << i;
        EXPECT_EQ(drops[i].amount, cases[i].amount) << i;
        EXPECT_NEAR(glm::length(drops[i].at - cases[i].at), 0.0f, 1e-5f) << i;
    }

    // Saved, they come back as loose items where they were dropped.
    Game g;
    g.hands.thrown = thrown;
    saved::GameSave save;
    save_loose_blocks(g.hands, save);
    ASSERT_EQ(save.loose_blocks.size(), drops.size());
    for (size_t i = 0; i < drops.size(); ++i) {
        EXPECT_EQ(save.loose_blocks[i].item, std::optional<SavedSlot>(SavedSlot(drops[i].item)));
        EXPECT_EQ(save.loose_blocks[i].amount, drops[i].amount);
        EXPECT_EQ(save.loose_blocks[i].position, drops[i].at);
        EXPECT_TRUE(keep_loose_block(save.loose_blocks[i])) << i;
    }
}

}  // namespace
}  // namespace mf::game
