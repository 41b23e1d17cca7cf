#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/num.h"
#include "cue_counts.h"
#include "game/actions/blows/melee.h"
#include "game/actions/blows/swings.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/core/player_pose.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/bestiary.h"
#include "game/creatures/creature_strikes.h"
#include "game/creatures/living/behaviour.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_cuts.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/living/creature_loot.h"
#include "game/creatures/living/creature_tick.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/player_blows.h"
#include "game/creatures/remains/corpses.h"
#include "game/creatures/remains/remains.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/item_names.h"
#include "game/records/text.h"
#include "game/tick.h"
#include "game_test_world.h"
#include "stage_hands.h"
#include "stage_run.h"
#include "world/seeds/world_kind.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

uint16_t fight_kind(std::string_view key) {
    return *builtin_kind_of_key(key);
}

// The player on a stone floor looking toward −z with full stamina; creatures are put in front.
struct CreatureFights : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;

    void SetUp() override {
        g = testing::player_on_floor(w, kAreaX - 8, kAreaX + 8, kAreaZ - 8, kAreaZ + 8);
        g.player.yaw = g.player.body_yaw = 0.0f;
        g.player.pitch = 0.0f;
        g.player.stamina = 1.0f;
        g.player.health = 1.0f;
        g.avatar.hurt_cooldown = 0.0f;
        g.events.sounds.clear();
        g.events.chat.clear();
    }
    glm::vec3 feet() const { return g.player.position; }
    Creature& put(std::string_view key, glm::vec3 offset, uint64_t id = 77) {
        Creature c = new_creature(id, fight_kind(key), feet() + offset, 0.0f);
        c.position.y = float(kAreaY) + 1.0f;
        g.creatures.creatures.push_back(c);
        return g.creatures.creatures.back();
    }
    size_t cues(std::string_view name) const { return cues_named(g.events, name); }
    float taken() const { return (1.0f - g.player.health) / world::player_damage_scale(); }

    // What the game's strikes deal: the hit, its kill rewarded.
    bool deal(uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy, uint8_t style) {
        testing::StageHands stage(g, w);
        return strike_creature(g.creatures, g.events, g.effects, g.player, id, damage, impulse, heavy, style,
                               stage.kills());
    }
    // The walkers' blows of a tick against the player as the creature stage meets them, the sparks
    // they throw handed on to the effects.
    void resolve(std::span<const Blow> blows) {
        testing::StageHands stage(g, w);
        std::vector<DebrisBurst> sparks;
        resolve_blows(g.creatures, g.player, g.events, stage.defence(), held_item(g.items, g.player.mode),
                      g.ships.riding_boat.has_value(), blows, sparks);
        post_notice(g.events, DebrisBursts{std::move(sparks)});
        hand_notices(g, w);
    }
    void arrow_in(const CreatureArrow& arrow, glm::vec3 at) {
        testing::StageHands stage(g, w);
        arrow_hits_player(g.creatures, g.player, g.events, stage.defence(), arrow, at);
    }
    void corpse_step() {
        testing::StageHands stage(g, w);
        player_corpse_step(g.creatures, g.player, stage.defence());
    }
};

// ---- Blows and arrows on the player ----

// A guard raised just in time parries (no damage, the attacker staggers), a later one blocks for
// stamina (a shield lets less through), a guard that cannot pay or looks away takes the blow.
TEST_F(CreatureFights, BlowsAreParriedBlockedOrTaken) {
    struct Case {
        const char* what;
        float guard_time;
        bool guarding;
        float stamina;
        Slot held;
        float behind;  // 1: the attacker stands behind the player
        GameMode mode;
        float damage;  // share of the 0.16 blow that lands
        float stamina_after;
        bool parried;
    };
    const ArsenalWeapon* buckler = arsenal_weapon(item::Buckler);
    ASSERT_TRUE(buckler && buckler->block);
    const float r = *buckler->block;
    const std::vector<Case> cases = {
        {"parry at 0.2 s", 0.2f, true, 1.0f, kEmptyHand, 0, GameMode::Normal, 0.0f, 0.84f, true},
        {"block at 0.21 s", 0.21f, true, 1.0f, kEmptyHand, 0, GameMode::Normal, 0.2f, 0.84f, false},
        {"block with a shield", 0.5f, true, 1.0f, item::Buckler, 0, GameMode::Normal, 1.0f - r, 0.91f, false},
        {"too tired to block", 0.5f, true, 0.1f, kEmptyHand, 0, GameMode::Normal, 1.0f, 0.1f, false},
        {"guard down", 0.5f, false, 1.0f, kEmptyHand, 0, GameMode::Normal, 1.0f, 1.0f, false},
        {"attacked from behind", 0.1f, true, 1.0f, kEmptyHand, 1, GameMode::Normal, 1.0f, 1.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        if (k.held != kEmptyHand) set_pack_slot(g.items, g.player.mode, 0, k.held, 1);
        g.player.stamina = k.stamina;
        g.hands.guarding = k.guarding;
        g.hands.guard_time = k.guard_time;
        Creature& z = put("zombie", {0.0f, 0.0f, k.behind > 0 ? 1.2f : -1.2f});
        const std::vector<Blow> blows = {{z.id, 0.16f}};
        g.effects = {};
        resolve(blows);
        // A parry throws eleven sparks at the attacker.
        EXPECT_EQ(g.effects.debris.size(), k.parried ? 11u : 0u);
        EXPECT_NEAR(taken(), 0.16f * k.damage, 1e-5f);
        EXPECT_NEAR(g.player.stamina, k.stamina_after, 1e-5f);
        const Creature& after = g.creatures.creatures[0];
        EXPECT_EQ(after.state == kHurt, k.parried);
        EXPECT_EQ(cues("weapon_parry"), k.parried ? 1u : 0u);
        EXPECT_EQ(std::count(g.events.chat.begin(), g.events.chat.end(), std::string("chat.parry")),
                  k.parried ? 1 : 0);
        if (k.parried) {
            EXPECT_GE(after.state_length, 0.74f);
            EXPECT_EQ(g.hands.parry_flash, 0.72f);
        }
    }
}

// A blow that lands starts the hurt cooldown, which the next blow of the same tick meets: of two
// zombies striking together only the first is heard, knocks the player back and hurts.
TEST_F(CreatureFights, TheNextBlowOfATickMeetsTheCooldownTheFirstStarted) {
    struct Outcome {
        glm::vec3 velocity;
        size_t sounds;
        float taken;
    };
    const auto strike = [&](size_t attackers) {
        SetUp();
        g.player.velocity = glm::vec3(0.0f);
        std::vector<Blow> blows;
        for (uint64_t id = 1; id <= attackers; ++id) {
            put("zombie", {0.0f, 0.0f, -1.2f}, id);
            blows.push_back({id, 0.16f});
        }
        resolve(blows);
        return Outcome{g.player.velocity, g.events.sounds.size(), taken()};
    };
    const Outcome one = strike(1), two = strike(2);
    EXPECT_NEAR(one.taken, 0.16f, 1e-5f);
    EXPECT_GT(one.sounds, 0u);
    EXPECT_GT(glm::length(one.velocity), 0.0f);
    EXPECT_EQ(two.sounds, one.sounds);
    EXPECT_EQ(two.velocity, one.velocity);
    EXPECT_NEAR(two.taken, one.taken, 1e-6f);
    EXPECT_GT(g.avatar.hurt_cooldown, 0.0f);
}

// Arrows can only be blocked, by a guard facing them; in Dreamer mode without stamina.
TEST_F(CreatureFights, ArrowsAreBlockedFacingTheGuardOrHurt) {
    struct Case {
        const char* what;
        bool guarding;
        float from_z;  // the arrow flies from this side toward the player
        GameMode mode;
        float stamina;
        bool blocked;
    };
    const std::vector<Case> cases = {
        {"guard facing the arrow", true, -1.0f, GameMode::Normal, 1.0f, true},
        {"guard facing away", true, 1.0f, GameMode::Normal, 1.0f, false},
        {"no guard", false, -1.0f, GameMode::Normal, 1.0f, false},
        {"too tired", true, -1.0f, GameMode::Normal, 0.07f, false},
        {"dreamer without stamina", true, -1.0f, GameMode::Dreamer, 0.0f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        g.player.mode = k.mode;
        g.player.stamina = k.stamina;
        g.hands.guarding = k.guarding;
        g.hands.guard_time = 1.0f;
        CreatureArrow arrow{
            42, feet() + glm::vec3(0.0f, 1.2f, 0.3f * k.from_z), {0.0f, -1.0f, -20.0f * k.from_z}, 0.0f, 0.1f,
            0};
        arrow_in(arrow, arrow.position);
        EXPECT_EQ(cues("weapon_block"), k.blocked ? 1u : 0u);
        EXPECT_EQ(cues("rirarod_impact"), k.blocked ? 0u : 1u);
        if (k.mode == GameMode::Normal) {
            EXPECT_NEAR(taken(), k.blocked ? 0.0f : 0.1f, 1e-5f);
        }
        if (k.blocked && k.mode == GameMode::Normal) {
            EXPECT_NEAR(g.player.stamina, k.stamina - 0.08f, 1e-5f);
        }
    }
}

// The hunting beasts' stage on the game: a beast alerted within it growls, unless the avatar
// muted the growls for that one step; the step spends the mute.
TEST_F(CreatureFights, AMutedHuntingStepSpendsTheMuteAndHidesTheGrowl) {
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "heard");
        SetUp();
        g.creatures.hostiles = {new_hostile_creature(
            8, CreatureKind::Thornhound, {}, feet() + glm::vec3(6.0f, 0.0f, 0.0f), -base::kHalfPi, 1.0f)};
        g.clock = 10.0f;
        size_t growls = 0;
        for (int i = 0; i < 240 && !g.creatures.hostiles[0].engaged; ++i) {
            g.clock += 1.0f / 60.0f;
            g.avatar.growl_muted = muted ? 1 : 0;
            g.events.sounds.clear();
            testing::run_tick_stage(g, w, "hunt_player");
            EXPECT_EQ(g.avatar.growl_muted, 0);
            growls += cues("hound_growl");
        }
        ASSERT_TRUE(g.creatures.hostiles[0].engaged) << "the beast was alerted";
        EXPECT_EQ(growls, muted ? 0u : 1u);
    }
}

// ---- Hits, kills and rewards ----

TEST_F(CreatureFights, HitsStaggerByWeightAndLethalHitsKill) {
    const uint16_t zombie = fight_kind("zombie");
    const uint16_t health = species_of(zombie).health;
    Creature& z = put("zombie", {0.0f, 0.0f, -2.0f}, 5);
    EXPECT_TRUE(deal(5, uint16_t(health - 1), {1.0f, 0.0f, 0.0f}, false, kDeathSlash));
    const Creature& hurt = g.creatures.creatures[0];
    EXPECT_EQ(hurt.health, 1);
    EXPECT_EQ(hurt.state, kHurt);
    EXPECT_FLOAT_EQ(hurt.alarm, 24.0f);
    EXPECT_LE(hurt.state_length, 0.5f);
    EXPECT_FALSE(deal(999, 10, {}, false, kDeathSlash)) << "no such creature";
    EXPECT_TRUE(deal(5, 1, {}, false, kDeathSlash)) << "damage equal to the health kills";
    EXPECT_EQ(g.creatures.creatures[0].state, kDying);
    EXPECT_FALSE(deal(5, 1, {}, false, kDeathSlash)) << "the dead take no more hits";
    (void)z;

    // The push is the impulse over the root of the body's weight, 0.3 .. 3.
    struct Push {
        std::string_view key;
        float weight;
    };
    for (const Push& p : {Push{"elephant", 3.0f}, Push{"sparrow", 0.3f}}) {
        SetUp();
        const uint16_t kind = fight_kind(p.key);
        if (species_of(kind).family == 5) {
            Creature& bird = put(p.key, {0.0f, 0.0f, -2.0f}, 9);
            const uint8_t state = bird.state;
            deal(9, 1, {2.0f, 0.0f, 0.0f}, false, kDeathSlash);
            EXPECT_EQ(g.creatures.creatures[0].state, state) << "birds keep their state";
            EXPECT_EQ(g.creatures.creatures[0].push, glm::vec3(0.0f));
            continue;
        }
        put(p.key, {0.0f, 0.0f, -3.0f}, 9);
        deal(9, 1, {2.0f, 0.0f, 0.0f}, true, kDeathHeavy);
        EXPECT_NEAR(g.creatures.creatures[0].push.x, 2.0f / std::sqrt(p.weight), 1e-5f) << p.key;
        EXPECT_LE(g.creatures.creatures[0].state_length, 1.2f);
    }
}

// A kill posts its line by the kind's nature and age and leaves the kind's loot in Normal mode;
// a fish is caught into the pack.
TEST_F(CreatureFights, KillsPostTheirLineAndLeaveTheKindsLoot) {
    set_translator([](std::string_view key) -> std::string {
        if (key == "chat.kill.defeated") return "defeated {name}";
        if (key == "chat.kill.hunted") return "hunted {name}";
        if (key == "chat.kill.caught") return "caught {name}";
        if (key == "creatures.age.young") return "young {name}";
        if (key == "creatures.age.baby") return "baby {name}";
        if (key == "chat.loot.gain") return "+{n} {item}";
        return std::string(key);
    });
    struct Case {
        std::string_view key;
        float growth;
        GameMode mode;
        std::string line_start;
        int drops;  // -1: a baby's scaled roll may come out empty
    };
    const std::vector<Case> cases = {
        {"bear", 1.0f, GameMode::Normal, "defeated Brown Bear", 1},  // always 2..3 meat
        {"ghost", 1.0f, GameMode::Normal, "defeated Ghost", 0},      // no loot at all
        {"bear", 1.0f, GameMode::Dreamer, "defeated Brown Bear", 0},
        {"deer", 0.5f, GameMode::Normal, "hunted young Red Deer", -1},
        {"deer", 0.2f, GameMode::Normal, "hunted baby Red Deer", -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.key) + " " + std::to_string(k.growth));
        SetUp();
        g.player.mode = k.mode;
        Creature& c = put(k.key, {0.0f, 0.0f, -2.0f}, 1234);
        c.growth = k.growth;
        const uint32_t kills = g.hands.kills;
        ASSERT_TRUE(deal(1234, 60000, {}, false, kDeathSlash));
        ASSERT_FALSE(g.events.chat.empty());
        EXPECT_EQ(g.events.chat.back(), k.line_start);
        EXPECT_EQ(g.hands.kills, kills + 1);
        if (k.drops >= 0) {
            EXPECT_EQ(!g.hands.loose_blocks.empty(), k.drops == 1);
        }
        EXPECT_EQ(cues("death_slash"), 1u);
    }

    // A cod goes into the pack, said on the line; with a full pack it falls and the line is bare.
    for (const bool full : {false, true}) {
        SetUp();
        if (full)
            for (uint32_t s = 0; s < kPackSlots; ++s)
                set_pack_slot(g.items, g.player.mode, s, item::Stone, 64);
        put("cod", {0.0f, 0.0f, -2.0f}, 55);
        const uint32_t before = pack_stock(g.items, g.player.mode, item::Fish);
        ASSERT_TRUE(deal(55, 60000, {}, false, kDeathSlash));
        EXPECT_EQ(g.events.chat.back(),
                  full ? std::string("caught Atlantic cod")
                       : "caught Atlantic cod  \u00b7  +1 " + translated_item_name(item::Fish));
        EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Fish), full ? before : before + 1);
        EXPECT_EQ(g.hands.loose_blocks.empty(), !full);
        EXPECT_EQ(cues("pickup"), full ? 0u : 1u);
    }
    set_translator(nullptr);
}

// The creatures' own hit answers the kill and leaves the rest of the game alone: the counter,
// the loot and the chat line wait for the kill to be applied, which then gives what the whole
// game's hit gives.
TEST_F(CreatureFights, AKillIsAnsweredAndAppliedApart) {
    set_translator([](std::string_view key) -> std::string {
        if (key == "chat.kill.defeated") return "defeated {name}";
        return std::string(key);
    });
    put("bear", {0.0f, 0.0f, -2.0f}, 31);
    const uint32_t kills = g.hands.kills;
    const CreatureHit graze =
        hit_creature(g.creatures, g.events, g.effects, g.player, 31, 1, {}, false, kDeathSlash);
    EXPECT_TRUE(graze.landed);
    EXPECT_FALSE(graze.kill) << "a hit that leaves health kills nothing";
    const glm::vec3 centre = creature_centre(g.creatures.creatures[0]);
    const CreatureHit hit =
        hit_creature(g.creatures, g.events, g.effects, g.player, 31, 60000, {}, false, kDeathSlash);
    ASSERT_TRUE(hit.landed);
    ASSERT_TRUE(hit.kill);
    const CreatureKill& kill = *hit.kill;
    EXPECT_EQ(kill.kind, fight_kind("bear"));
    EXPECT_EQ(kill.id, 31u);
    EXPECT_FALSE(kill.fish);
    EXPECT_EQ(kill.at, centre);
    EXPECT_EQ(kill.loot.size(), creature_loot(kill.kind).size());
    EXPECT_EQ(kill.line, "defeated Brown Bear");
    EXPECT_EQ(cues("death_slash"), 1u) << "the death is the creatures' own";
    EXPECT_EQ(g.hands.kills, kills);
    EXPECT_TRUE(g.hands.loose_blocks.empty());
    EXPECT_TRUE(g.events.chat.empty());
    EXPECT_FALSE(
        hit_creature(g.creatures, g.events, g.effects, g.player, 31, 1, {}, false, kDeathSlash).landed)
        << "the dead take no more hits";

    testing::StageHands(g, w).kills().creature(kill);
    EXPECT_EQ(g.hands.kills, kills + 1);
    EXPECT_FALSE(g.hands.loose_blocks.empty()) << "a bear always leaves meat";
    ASSERT_EQ(g.events.chat.size(), 1u);
    EXPECT_EQ(g.events.chat.back(), "defeated Brown Bear");
    set_translator(nullptr);
}

// A kill in the Normal mode leaves the arsenal weapons of its kind where it died, one of each
// 0.15 above the body centre, tossed straight up at 2; the Dreamer mode drops nothing. A caught
// fish leaves no weapons, and a catch the full pack refuses lies at the body centre, tossed up
// at 1.
TEST_F(CreatureFights, AKillsWeaponsAndARefusedCatchLieWhereItDied) {
    struct Case {
        const char* what;
        GameMode mode;
        bool fish;
        bool full;
        size_t pieces;
        Slot item;
        float rise;   // above the body centre
        float speed;  // tossed up at
    };
    const Case cases[] = {
        {"weapons in the Normal mode", GameMode::Normal, false, false, 1, item::Buckler, 0.15f, 2.0f},
        {"weapons in the Dreamer mode", GameMode::Dreamer, false, false, 0, item::Buckler, 0.0f, 0.0f},
        {"a catch the pack takes", GameMode::Normal, true, false, 0, item::Fish, 0.0f, 0.0f},
        {"a catch the full pack refuses", GameMode::Normal, true, true, 1, item::Fish, 0.0f, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        g.player.mode = k.mode;
        g.hands.loose_blocks.clear();
        if (k.full)
            for (uint32_t s = 0; s < kPackSlots; ++s)
                set_pack_slot(g.items, g.player.mode, s, item::Stone, 64);
        CreatureKill kill;
        kill.id = 55;  // a cod of this id always gives one fish
        kill.fish = k.fish;
        kill.at = feet() + glm::vec3(1.0f, 0.5f, -2.0f);
        if (k.fish) kill.loot = creature_loot(fight_kind("cod"));
        kill.weapons = {item::Buckler, item::Empty};
        kill.line = "gone";
        testing::StageHands(g, w).kills().creature(kill);
        ASSERT_EQ(g.hands.loose_blocks.size(), k.pieces) << "an empty weapon slot drops nothing";
        ASSERT_FALSE(g.events.chat.empty());
        EXPECT_EQ(g.events.chat.back().rfind("gone", 0), 0u);
        if (k.pieces == 0) continue;
        const LooseBlock& piece = g.hands.loose_blocks[0];
        EXPECT_EQ(piece.item, k.item);
        EXPECT_EQ(piece.amount, 1);
        EXPECT_EQ(piece.position, kill.at + glm::vec3(0.0f, k.rise, 0.0f));
        EXPECT_EQ(piece.velocity, k.speed);
        EXPECT_EQ(piece.lateral[0], 0.0f);
        EXPECT_EQ(piece.lateral[1], 0.0f);
    }
}

TEST(CreatureLoot, TablesByKindAndRosterWord) {
    const auto zombie = creature_loot(0);
    ASSERT_EQ(zombie.size(), 3u);
    EXPECT_EQ(zombie[0].item, item::RottenFlesh);
    EXPECT_EQ(zombie[1].chance, 0.06f);
    EXPECT_TRUE(creature_loot(10).empty()) << "the ghost leaves nothing";
    EXPECT_EQ(creature_loot(20)[0].chance, 0.3f);
    EXPECT_EQ(creature_loot(53)[0].chance, 0.4f);
    const auto bears = creature_loot(40);
    ASSERT_EQ(bears.size(), 3u);
    EXPECT_EQ(bears[0].minimum, 3);
    EXPECT_EQ(bears[0].maximum, 5);
    EXPECT_EQ(creature_loot(60).size(), 3u);
    EXPECT_EQ(drops_table("big_flesh").size(), 3u);
    EXPECT_EQ(drops_table("crystal")[0].item, item::AmethystShard);
    EXPECT_TRUE(drops_table("Fur").empty()) << "the word is matched exactly";
    // Every rolled amount lies in its entry's range, and the same seed rolls the same loot.
    for (uint64_t seed = 1; seed < 40; ++seed) {
        const auto a = roll_drops(creature_loot(40), seed, 1.0f);
        EXPECT_EQ(a, roll_drops(creature_loot(40), seed, 1.0f));
        for (const Stack& s : a)
            if (s.item == item::RawBearMeat) {
                EXPECT_TRUE(s.amount >= 3 && s.amount <= 5) << s.amount;
            }
    }
}

// ---- Cutting ----

TEST(CreatureCuts, OnlySlashingBladesCut) {
    struct Case {
        Slot item;
        uint8_t kind;
        bool cuts;
    };
    for (const Case& k :
         {Case{item::Sword, 0, true}, Case{item::Sword, 2, false}, Case{item::Hatchet, 4, true},
          Case{item::Hatchet, 8, false}, Case{item::Warhammer, 0, false}, Case{item::Spear, 0, false},
          Case{kEmptyHand, 0, false}})
        EXPECT_EQ(can_sever_with(k.item, k.kind), k.cuts) << k.item << " " << int(k.kind);
}

// Each arsenal class has its swing sound; a rapier sounds only on thrusts, a scythe only on cuts.
TEST(CreatureCuts, SwingSoundsFollowTheWeaponClass) {
    struct Case {
        const char* class_name;
        uint8_t kind;
        const char* sound;  // nullptr: none
    };
    const Case cases[] = {
        {"axe", 0, "hatchet_swing"},
        {"maul", 4, "arsenal_swing_blunt"},
        {"hammer", 0, "arsenal_swing_blunt"},
        {"flail", 0, "arsenal_swing_chain"},
        {"spear", 2, "spear_thrust"},
        {"throwing", 0, "arsenal_swing_light"},
        {"rapier", 2, "arsenal_swing_rapier"},
        {"rapier", 0, nullptr},
        {"scythe", 2, nullptr},
        {"scythe", 1, "arsenal_swing_polearm"},
        {"polearm", 2, "spear_thrust"},
        {"polearm", 0, "arsenal_swing_polearm"},
        {"shield", 0, "arsenal_shield_bash"},
        {"greatsword", 4, "arsenal_swing_heavy"},
        {"sword", 0, nullptr},
    };
    for (const Case& c : cases) {
        ArsenalWeapon w;
        w.class_name = c.class_name;
        const auto got = swing_sound_name(w, c.kind);
        if (c.sound)
            EXPECT_EQ(got, std::optional<std::string_view>(c.sound)) << c.class_name << " " << int(c.kind);
        else
            EXPECT_FALSE(got) << c.class_name << " " << int(c.kind);
    }
}

// Blows land with the sound of the arsenal weapon's damage type; the built-in weapons keep theirs.
TEST(CreatureCuts, HitSoundsFollowTheDamageType) {
    EXPECT_EQ(hit_sound_name(item::Sword), "weapon_hit");
    EXPECT_EQ(hit_sound_name(kEmptyHand), "weapon_hit");
    const char* by_type[3] = {"arsenal_hit_slash", "arsenal_hit_pierce", "arsenal_hit_blunt"};
    bool seen[3] = {};
    for (const ArsenalWeapon& w : arsenal_weapons()) {
        const auto t = static_cast<size_t>(w.damage_type);
        EXPECT_EQ(hit_sound_name(w.slot), by_type[t]) << w.id;
        seen[t] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

// The fallen player leaves one body "Ranger" per death, 1.58 s into the fall, in the Normal mode.
TEST_F(CreatureFights, TheFallenPlayerLeavesOneBodyPerDeath) {
    struct Case {
        const char* what;
        float fall_time;
        GameMode mode;
        size_t bodies;
    };
    const Case cases[] = {
        {"still falling", 1.5f, GameMode::Normal, 0},
        {"fallen", 1.58f, GameMode::Normal, 1},
        {"dreaming", 3.0f, GameMode::Dreamer, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        g.creatures.remains = {};
        g.player.health = 0.0f;
        g.player.mode = c.mode;
        g.avatar.fallen = PlayerFall{};
        g.avatar.fallen->time = c.fall_time;
        corpse_step();
        corpse_step();
        ASSERT_EQ(g.creatures.remains.bodies.size(), c.bodies);
        if (c.bodies == 0) continue;
        const Body& b = g.creatures.remains.bodies[0];
        EXPECT_TRUE(b.player);
        EXPECT_EQ(b.name, "Ranger");
        EXPECT_EQ(b.model, "ranger");
        EXPECT_EQ(b.id, g.creatures.next_body_id);
        EXPECT_LT(glm::length(b.position - feet()), 2.0f);
        // Back on its feet, the player may leave a body again at its next death.
        g.player.health = 1.0f;
        corpse_step();
        g.player.health = 0.0f;
        corpse_step();
        EXPECT_EQ(g.creatures.remains.bodies.size(), 2u);
    }
}

TEST_F(CreatureFights, GoreCyclesItsColours) {
    g.effects = {};
    spray_gore(g.effects, feet(), glm::vec3(0.0f), true, 7, 0);
    EXPECT_TRUE(g.effects.debris.empty());
    spray_gore(g.effects, feet(), glm::vec3(0.0f), true, 7, 4);
    ASSERT_EQ(g.effects.debris.size(), 4u);
    EXPECT_FLOAT_EQ(g.effects.debris[0].color[0], 0.34f);
    EXPECT_FLOAT_EQ(g.effects.debris[1].color[0], 0.17f);
    EXPECT_FLOAT_EQ(g.effects.debris[2].color[0], 0.48f);
    EXPECT_FLOAT_EQ(g.effects.debris[3].color[0], 0.34f);
    g.effects = {};
    spray_gore(g.effects, feet(), glm::vec3(0.0f), false, 7, 3);
    ASSERT_EQ(g.effects.debris.size(), 3u);
    EXPECT_FLOAT_EQ(g.effects.debris[0].color[0], 0.2f);
    EXPECT_FLOAT_EQ(g.effects.debris[1].color[0], 0.34f);
    EXPECT_FLOAT_EQ(g.effects.debris[2].color[0], 0.2f);
}

// A killing sword cut takes off the limb the view meets: it flies off as a limb body, and the
// creature (and later its corpse) lacks it; a thrust cuts nothing. A later cut on the corpse
// takes off another part.
TEST_F(CreatureFights, KillingCutsTakeOffALimb) {
    for (const bool thrust : {false, true}) {
        SetUp();
        set_pack_slot(g.items, g.player.mode, 0, item::Sword, 1);
        track_held_item(g.items, g.player.mode);
        Creature& z = put("zombie", {0.0f, 0.0f, -1.3f}, 31);
        z.yaw = 3.14159f;  // facing the player
        z.health = 1;
        // Look at the zombie's chest.
        g.player.pitch = -0.15f;
        start_swing(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                    thrust ? SwingKind::Thrust : SwingKind::Crosscut);
        for (int i = 0; i < 120 && g.hands.melee_swing.item != -1; ++i)
            melee_step(testing::StageHands(g, w).work());
        SCOPED_TRACE(thrust ? "thrust" : "crosscut");
        ASSERT_EQ(g.creatures.creatures[0].state, kDying);
        const auto* flags = severed_flags(g.creatures, 31);
        EXPECT_EQ(flags != nullptr, !thrust);
        EXPECT_EQ(g.creatures.remains.bodies.size(), thrust ? 0u : 1u);
        if (!thrust) {
            EXPECT_TRUE(g.creatures.remains.bodies[0].limb);
            EXPECT_GE(g.creatures.remains.bodies[0].velocity.y, 2.6f);
            EXPECT_EQ(cues("limb_sever"), 1u);
            EXPECT_GE(std::count(flags->begin(), flags->end(), true), 1);
        }
    }
}

// A body straight below the swing is reached from any side; one behind the player, farther than
// its radius allows, is not; a body the swing reaches is knocked.
TEST_F(CreatureFights, SwingsReachBodiesAndKnockThem) {
    const Creature z = new_creature(3, fight_kind("zombie"), feet() + glm::vec3(0.0f, 0.0f, -1.2f), 0.0f);
    const models::Model& m = *rig_of_kind(z.kind).model;
    CreaturesState cs;
    auto bones = creature_world_bones(cs, z);
    auto body = make_corpse(1, m, "Zombie", bones, 0.0f, glm::vec4(1.0f));
    ASSERT_TRUE(body);
    const glm::vec3 c = body_centre(*body);
    Remains remains;
    remains.bodies.push_back(*body);
    const glm::vec2 ahead{0.0f, -1.0f};
    const glm::vec2 behind{0.0f, 1.0f};
    EXPECT_EQ(bodies_hit_by_swing(remains, c + glm::vec3(0.0f, 1.55f, 0.0f), 2.0f, behind, 0.9f, w).size(),
              1u)
        << "straight above it";
    EXPECT_TRUE(bodies_hit_by_swing(remains, c + glm::vec3(0.0f, 1.7f, 0.0f), 2.0f, ahead, 0.0f, w).empty());
    EXPECT_EQ(bodies_hit_by_swing(remains, c + glm::vec3(0.0f, 0.0f, 2.0f), 2.0f, ahead, 0.5f, w).size(), 1u);
    EXPECT_TRUE(bodies_hit_by_swing(remains, c + glm::vec3(0.0f, 0.0f, 2.0f), 2.0f, behind, 0.5f, w).empty());
    EXPECT_TRUE(bodies_hit_by_swing(remains, c + glm::vec3(0.0f, 0.0f, 3.5f), 2.0f, ahead, 0.5f, w).empty());

    Body pushed = *body;
    push_body(pushed, {2.0f, 0.8f, 0.0f}, 9);
    EXPECT_GT(pushed.velocity.x, 0.0f);
    EXPECT_LT(pushed.velocity.x, 2.0f / std::sqrt(0.2f) + 1e-4f);
    EXPECT_TRUE(pushed.awake);
    Body again = *body;
    push_body(again, {2.0f, 0.8f, 0.0f}, 10);
    EXPECT_NE(pushed.spin, again.spin) << "the seed turns the spin";
}

}  // namespace
}  // namespace mf::game
