// The bow in hand and the arrows' own flight: what a loose sends off and sounds by its draw, when
// a stuck arrow is picked up, and the push of a flying one.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "game/weapons/arrows.h"
#include "game/weapons/weapons_state.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

// A pack that takes what it has room for, and remembers what it was offered.
struct PackWithRoom final : PackTaker {
    uint16_t room = 64;
    std::vector<std::pair<Slot, uint16_t>> offered;
    uint16_t take(Slot item, uint16_t amount) override {
        offered.emplace_back(item, amount);
        const uint16_t taken = std::min(room, amount);
        room = static_cast<uint16_t>(room - taken);
        return taken;
    }
    bool takes_all(Slot, uint16_t amount) override { return amount <= room; }
    void spend_held() override {}
    Pockets& contents() override { return pockets; }
    Pockets pockets{};
};

const SoundCue* cue(const Events& events, std::string_view name) {
    for (const SoundCue& c : events.sounds)
        if (c.name == name) return &c;
    return nullptr;
}

// The string drawn for `steps` ticks and let go, looking straight north (-z).
struct Loose {
    WeaponsState weapons;
    Events events;
    Pockets pack{};
    Player player;
    Loose(Slot held, int steps) {
        weapons.bow_notice_time = 2.0f;  // long past the last no-arrow notice
        player.yaw = 0.0f;
        player.pitch = 0.0f;
        pack.at(7) = Stack{item::Arrow, 3};
        update_bow(weapons, events, player, pack, held, eye, true);
        for (int i = 0; i < steps; ++i)
            update_bow(weapons, events, player, pack, held, eye, true);
        events = {};
        update_bow(weapons, events, player, pack, held, eye, false);
    }
    static constexpr glm::vec3 eye{1.0f, 2.0f, 3.0f};
};

// Drawn half (30 ticks) the Bow sends an arrow at 36 · 0.5 + 12 = 30 with round(15 · 0.25 + 3) = 7
// damage, fully 48 and 18 (a draw held past full counts as full); a crossbow of power 1.62 at
// 48 · √1.62 with 29. It leaves 0.45 before the eye and 0.06 below, takes one arrow, and sounds the
// release at 0.3 · v + 0.55 and the Bow's twang at 0.45 · v + 0.35, pitched 1.12 - 0.2 · v.
TEST(Archery, ALooseFliesAndSoundsByItsDraw) {
    struct Case {
        Slot held;
        int steps;
        float speed;
        uint16_t damage;
        std::string_view release;
        float volume;
        float twang, twang_pitch;  // 0: no twang
    };
    for (const Case c : {Case{item::Bow, 30, 30.0f, 7, "bow_release", 0.7f, 0.575f, 1.02f},
                         Case{item::Bow, 90, 48.0f, 18, "bow_release", 0.85f, 0.8f, 0.92f},
                         Case{item::Crossbow, 100, 48.0f * std::sqrt(1.62f), 29, "arsenal_crossbow_shot",
                              0.85f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.steps);
        Loose l(c.held, c.steps);
        ASSERT_EQ(l.weapons.arrows.size(), 1u);
        const ShotArrow& a = l.weapons.arrows[0];
        EXPECT_NEAR(glm::distance(a.velocity, glm::vec3(0.0f, 0.0f, -c.speed)), 0.0f, 1e-2f);
        EXPECT_EQ(a.damage, c.damage);
        EXPECT_NEAR(glm::distance(a.position, Loose::eye + glm::vec3(0.0f, -0.06f, -0.45f)), 0.0f, 1e-5f);
        EXPECT_EQ(a.stuck, 0);
        EXPECT_EQ(pack_count(l.pack, item::Arrow), 2u);
        EXPECT_TRUE(l.weapons.bow_release);
        EXPECT_EQ(l.weapons.bow_release_time, 0.0f);
        EXPECT_EQ(l.weapons.bow_notice_time, 0.0f) << "a no-arrow notice waits half a second after a loose";
        const SoundCue* release = cue(l.events, c.release);
        ASSERT_NE(release, nullptr);
        EXPECT_NEAR(release->volume, c.volume, 1e-4f);
        EXPECT_EQ(release->pitch, 1.0f);
        const SoundCue* twang = cue(l.events, "bow_twang");
        ASSERT_EQ(twang != nullptr, c.twang > 0.0f);
        if (twang) {
            EXPECT_NEAR(twang->volume, c.twang, 1e-4f);
            EXPECT_NEAR(twang->pitch, c.twang_pitch, 1e-4f);
        }
        EXPECT_EQ(c.twang > 0.0f ? 2u : 1u, l.events.sounds.size());
    }
}

// The bows draw: the Bow and any weapon of the arsenal rigged as a bow; another item in hand
// stops a draw under way.
TEST(Archery, OnlyABowDraws) {
    Slot sword = 0;
    for (const ArsenalWeapon& w : arsenal_weapons())
        if (w.rig != Rig::Bow) sword = w.slot;
    ASSERT_NE(sword, 0);
    struct Case {
        Slot held;
        bool bow;
    };
    for (const Case c :
         {Case{item::Bow, true}, Case{item::Crossbow, true}, Case{item::Planks, false}, Case{sword, false}}) {
        SCOPED_TRACE(c.held);
        EXPECT_EQ(is_bow(c.held), c.bow);
        WeaponsState weapons;
        weapons.bow_drawing = 1;
        Events events;
        Pockets pack{};
        pack.at(7) = Stack{item::Arrow, 3};
        Player player;
        EXPECT_EQ(update_bow(weapons, events, player, pack, c.held, {0.0f, 0.0f, 0.0f}, true), c.bow);
        EXPECT_EQ(bool(weapons.bow_drawing), c.bow);
    }
}

// The draw the camera and the arms follow eases a quarter of the way each tick toward the hold
// (at most 1) while drawing and toward 0 otherwise, and so does the bow's rise, whatever is held.
TEST(Archery, TheShownDrawAndRiseEaseAQuarterATick) {
    struct Case {
        bool drawing;
        float hold;
        Slot held;
        float draw, up;  // after the tick, from 0.4 and 0.2
    };
    for (const Case c :
         {Case{true, 0.8f, item::Bow, 0.5f, 0.4f}, Case{true, 1.6f, item::Bow, 0.55f, 0.4f},
          Case{false, 0.8f, item::Bow, 0.3f, 0.15f}, Case{true, 0.8f, item::Planks, 0.5f, 0.4f}}) {
        SCOPED_TRACE(::testing::Message() << c.drawing << " " << c.hold << " " << c.held);
        WeaponsState weapons;
        weapons.bow_drawing = c.drawing ? 1 : 0;
        weapons.bow_hold_time = c.hold;
        weapons.bow_draw = 0.4f;
        weapons.bow_up = 0.2f;
        Events events;
        Pockets pack{};
        pack.at(7) = Stack{item::Arrow, 3};
        Player player;
        update_bow(weapons, events, player, pack, c.held, {0.0f, 0.0f, 0.0f}, c.drawing);
        EXPECT_NEAR(weapons.bow_draw, c.draw, 1e-6f);
        EXPECT_NEAR(weapons.bow_up, c.up, 1e-6f);
    }
}

// Held drawn, the string creaks at 0.45 as the draw passes 0.7 s, then at 0.32 each time the hold
// past the first second passes a multiple of 1.7 s, pitched 0.95 + 0.1 · (0.5 + 0.5 · sin 7.3 t).
TEST(Archery, AHeldDrawCreaksAtItsMarks) {
    WeaponsState weapons;
    Events events;
    Pockets pack{};
    pack.at(7) = Stack{item::Arrow, 3};
    Player player;
    const glm::vec3 eye{1.0f, 2.0f, 3.0f};
    update_bow(weapons, events, player, pack, item::Bow, eye, true);
    ASSERT_TRUE(weapons.bow_drawing);
    struct Creak {
        float held, volume, pitch;
    };
    std::vector<Creak> creaks;
    for (int i = 0; i < 300; ++i) {
        events = {};
        update_bow(weapons, events, player, pack, item::Bow, eye, true);
        if (const SoundCue* c = cue(events, "bow_creak"))
            creaks.push_back({weapons.bow_hold_time, c->volume, c->pitch});
    }
    const Creak expected[] = {{0.7f, 0.45f}, {2.7f, 0.32f}, {4.4f, 0.32f}};
    ASSERT_EQ(creaks.size(), std::size(expected));
    for (size_t i = 0; i < creaks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(creaks[i].held, expected[i].held);
        EXPECT_LT(creaks[i].held, expected[i].held + 0.017f) << "the first tick past the mark";
        EXPECT_EQ(creaks[i].volume, expected[i].volume);
        EXPECT_NEAR(creaks[i].pitch, 0.95f + 0.1f * (0.5f + 0.5f * std::sin(7.3f * creaks[i].held)), 1e-5f);
    }
}

// Without arrows in the Normal mode the bow stays undrawn and says so, at most once in half a
// second; the Dreamer draws without any.
TEST(Archery, ABowWithoutArrowsSaysSoAtMostEveryHalfSecond) {
    struct Case {
        const char* what;
        GameMode mode;
        float since;  // since the last notice
        bool told, drawn;
    };
    const Case cases[] = {
        {"just told", GameMode::Normal, 0.2f, false, false},
        {"half a second ago", GameMode::Normal, 0.5f, false, false},
        {"past half a second", GameMode::Normal, 0.51f, true, false},
        {"the Dreamer", GameMode::Dreamer, 1.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WeaponsState weapons;
        weapons.bow_notice_time = c.since;
        Events events;
        Pockets pack{};
        Player player;
        player.mode = c.mode;
        EXPECT_TRUE(update_bow(weapons, events, player, pack, item::Bow, {0.0f, 0.0f, 0.0f}, true));
        EXPECT_EQ(events.chat.size(), c.told ? 1u : 0u);
        EXPECT_EQ(weapons.bow_notice_time, c.told ? 0.0f : c.since);
        EXPECT_EQ(bool(weapons.bow_drawing), c.drawn);
        EXPECT_EQ(cue(events, "bow_draw") != nullptr, c.drawn);
    }
}

// A stuck arrow whose block holds is picked up, with "pickup" at 0.5 and pitch 1.15, by a living
// player in the Normal mode whose middle (0.6 above the feet) is nearer than 1.55, once it is older
// than 0.6 s; a full pack leaves it where it is.
TEST(Archery, AStuckArrowIsPickedUpByALivingWalkerWithinReach) {
    world::World w = testing::make_test_world();
    const world::BlockPos block{kAreaX, kAreaY, kAreaZ};
    testing::fill(w, block.x, block.x, block.y, block.y, block.z, block.z, world::Block::Stone);
    const glm::vec3 tip{kAreaX + 0.5f, kAreaY + 0.9f, kAreaZ + 0.5f};
    struct Case {
        const char* what;
        glm::vec3 from_middle;  // the arrow's tip from the player's middle
        float age, health;
        GameMode mode;
        uint16_t room;
        bool picked;
    };
    const Case cases[] = {
        {"within reach", {1.5f, 0.0f, 0.0f}, 1.0f, 1.0f, GameMode::Normal, 64, true},
        {"within reach the other way", {-1.5f, 0.0f, 0.0f}, 1.0f, 1.0f, GameMode::Normal, 64, true},
        {"within reach above", {0.0f, 1.5f, 0.0f}, 1.0f, 1.0f, GameMode::Normal, 64, true},
        {"beyond reach", {1.6f, 0.0f, 0.0f}, 1.0f, 1.0f, GameMode::Normal, 64, false},
        {"beyond reach below", {0.0f, -1.6f, 0.0f}, 1.0f, 1.0f, GameMode::Normal, 64, false},
        {"too young", {0.5f, 0.0f, 0.0f}, 0.58f, 1.0f, GameMode::Normal, 64, false},
        {"just old enough", {0.5f, 0.0f, 0.0f}, 0.59f, 1.0f, GameMode::Normal, 64, true},
        {"a fallen player", {0.5f, 0.0f, 0.0f}, 1.0f, 0.0f, GameMode::Normal, 64, false},
        {"the Dreamer", {0.5f, 0.0f, 0.0f}, 1.0f, 1.0f, GameMode::Dreamer, 64, false},
        {"a full pack", {0.5f, 0.0f, 0.0f}, 1.0f, 1.0f, GameMode::Normal, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShotArrow a;
        a.position = tip;
        a.velocity = {0.0f, -30.0f, 0.0f};
        a.stuck = 1;
        a.age = c.age;  // the step adds a tick
        Player player;
        player.position = tip - c.from_middle - glm::vec3(0.0f, 0.6f, 0.0f);
        player.health = c.health;
        player.mode = c.mode;
        PackWithRoom pack;
        pack.room = c.room;
        Events events;
        const ArrowStep step = begin_arrow_step(a, w, player, pack, events);
        EXPECT_EQ(step.outcome, c.picked ? ArrowOutcome::Gone : ArrowOutcome::Stays);
        const SoundCue* pickup = cue(events, "pickup");
        ASSERT_EQ(pickup != nullptr, c.picked);
        if (pickup) {
            EXPECT_EQ(pickup->volume, 0.5f);
            EXPECT_EQ(pickup->pitch, 1.15f);
            EXPECT_EQ(pack.offered, (std::vector<std::pair<Slot, uint16_t>>{{item::Arrow, 1}}));
        }
    }
}

// A flying arrow falls by 9.8 a second each tick and moves a sixtieth of its speed; what it strikes
// is pushed 1.6 along its flight over the ground, never up, and not at all by one flying straight up.
TEST(Archery, AFlyingArrowFallsAndPushesAlongItsFlightOverTheGround) {
    world::World w = testing::make_test_world();
    struct Case {
        glm::vec3 velocity, knock;
    };
    for (const Case c : {Case{{30.0f, 5.0f, -40.0f}, {0.96f, 0.0f, -1.28f}},
                         Case{{0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}}) {
        ShotArrow a;
        a.position = {kAreaX + 0.5f, kAreaY + 10.5f, kAreaZ + 0.5f};
        a.velocity = c.velocity;
        Player player;
        PackWithRoom pack;
        Events events;
        const ArrowStep step = begin_arrow_step(a, w, player, pack, events);
        ASSERT_EQ(step.outcome, ArrowOutcome::Flies);
        EXPECT_NEAR(a.velocity.y, c.velocity.y - 9.8f / 60.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(step.to - step.from, a.velocity / 60.0f), 0.0f,
                    1e-3f);  // far out: 0.0005 steps
        EXPECT_EQ(step.block_at, 2.0f) << "no block on the way";
        EXPECT_NEAR(glm::distance(step.knock, c.knock), 0.0f, 1e-5f);
    }
}

// A flying arrow's step is sampled every 0.2 or less, its end included: the first sample in a
// solid block is where the arrow sticks, sounding "arrow_thunk" at 0.6 there, and its age starts
// over (the 0.6 s before a pick-up and its 600 s count from the strike).
TEST(Archery, AnArrowSticksWhereItsStepFirstMeetsABlock) {
    world::World w = testing::make_test_world();
    // A wall filling the cells x = kAreaX + 1 at the arrows' height.
    testing::fill(w, kAreaX + 1, kAreaX + 1, kAreaY + 5, kAreaY + 15, kAreaZ - 2, kAreaZ + 2,
                  world::Block::Stone);
    struct Case {
        const char* what;
        float from_x, speed;  // starting at kAreaX + from_x, flying +x
        float block_at;       // 2: no block on the way
    };
    const Case cases[] = {
        {"the third of four samples", 0.5f, 45.0f, 0.75f},
        {"the last of four samples", 0.3f, 45.0f, 1.0f},
        {"the one sample of a slow arrow", 0.95f, 6.0f, 1.0f},
        {"short of the wall", 0.1f, 6.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShotArrow a;
        a.position = {kAreaX + c.from_x, kAreaY + 10.5f, kAreaZ + 0.5f};
        a.velocity = {c.speed, 0.0f, 0.0f};
        a.age = 2.0f;
        Player player;
        PackWithRoom pack;
        Events events;
        const ArrowStep step = begin_arrow_step(a, w, player, pack, events);
        ASSERT_EQ(step.outcome, ArrowOutcome::Flies);
        EXPECT_EQ(step.block_at, c.block_at);
        end_arrow_flight(a, events, step);
        const SoundCue* thunk = cue(events, "arrow_thunk");
        if (c.block_at <= 1.0f) {
            EXPECT_NEAR(glm::distance(a.position, step.from + c.block_at * (step.to - step.from)), 0.0f,
                        1e-5f);
            EXPECT_EQ(a.stuck, 1);
            EXPECT_EQ(a.age, 0.0f);
            ASSERT_NE(thunk, nullptr);
            EXPECT_EQ(thunk->volume, 0.6f);
            EXPECT_EQ(thunk->position, a.position);
        } else {
            EXPECT_EQ(a.position, step.to);
            EXPECT_EQ(a.stuck, 0);
            EXPECT_GT(a.age, 2.0f);
            EXPECT_EQ(thunk, nullptr);
        }
    }
}

}  // namespace
}  // namespace mf::game
