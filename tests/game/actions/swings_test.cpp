// Melee swings and punches: the stamina each swing kind costs, the kind that continues a combo for
// every weapon style, the attack kinds by the player's state, the punch whooshes and the fists
// easing down.
#include "game/actions/blows/swings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/actions/actions_state.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/item_names.h"
#include "game/records/tick_step.h"

namespace mf::game {
namespace {
namespace swing_cases {

// In the Normal mode a swing costs its kind's base × the item's factor × 1.25 and pauses the
// stamina 0.55 s; the hand action costs nothing.
TEST(Swings, EachKindCostsItsBaseStamina) {
    constexpr float kBase[9] = {0.085f, 0.085f, 0.115f, 0.16f, 0.25f, 0.15f, 0.18f, 0.075f, 0.0f};
    const struct {
        Slot item;
        float factor;
    } items[] = {{item::Sword, 1.0f}, {item::Hatchet, 0.82f}, {item::Warhammer, 1.4f}, {item::Spear, 1.04f}};
    for (const auto& it : items) {
        for (uint8_t k = 0; k < 9; ++k) {
            SCOPED_TRACE(std::to_string(it.item) + " kind " + std::to_string(k));
            HandsState hands;
            Player player;
            Events events;
            player.mode = GameMode::Normal;
            player.stamina = 1.0f;
            player.stamina_pause = 0.0f;
            start_swing(hands, player, events, it.item, glm::vec3(0.0f), static_cast<SwingKind>(k));
            EXPECT_FLOAT_EQ(player.stamina, 1.0f - kBase[k] * it.factor * 1.25f);
            EXPECT_FLOAT_EQ(player.stamina_pause, 0.55f);
            EXPECT_EQ(hands.melee_swing.kind, k);
        }
    }
}

// The kind at each step of a combo, by the weapon's style (and the three plain weapons).
TEST(Swings, CombosFollowTheWeaponsStyle) {
    using K = SwingKind;
    const auto expected = [](const ArsenalWeapon& w, uint8_t s) {
        switch (w.style) {
            case Style::Heavy:
                return s % 2 == 1 ? K::Overhead : static_cast<K>(s % 4);
            case Style::Thrust:
                return s % 2 == 1 ? K::Crosscut : K::Thrust;
            case Style::Polearm:
                return s % 3 == 2 ? K::Overhead : K::Thrust;
            case Style::Sweep:
                return static_cast<K>(s % 2);
            case Style::Bash:
                return K::Thrust;
            default:
                return w.rig == Rig::Spear ? K::Thrust : static_cast<K>(s % 4);
        }
    };
    int styles_seen = 0;
    bool seen[8] = {};
    for (uint32_t slot = 0; slot < 500; ++slot) {
        const ArsenalWeapon* w = arsenal_weapon(static_cast<Slot>(slot));
        if (!w) continue;
        if (!seen[static_cast<int>(w->style)]) ++styles_seen;
        seen[static_cast<int>(w->style)] = true;
        for (uint8_t s = 0; s < 6; ++s)
            EXPECT_EQ(combo_kind(static_cast<Slot>(slot), s), expected(*w, s)) << w->id << " step " << int(s);
    }
    EXPECT_TRUE(seen[static_cast<int>(Style::Heavy)]) << "a heavy weapon in the arsenal";
    EXPECT_GE(styles_seen, 4);
    const K warhammer[4] = {K::Crosscut, K::Overhead, K::Thrust, K::Overhead};
    for (uint8_t s = 0; s < 4; ++s) {
        EXPECT_EQ(combo_kind(item::Warhammer, s), warhammer[s]);
        EXPECT_EQ(combo_kind(item::Spear, s), K::Thrust);
        EXPECT_EQ(combo_kind(item::Sword, s), static_cast<K>(s));
    }
}

// The attack key with the sprint key held dashes only above 4.3 blocks a second.
TEST(Swings, ASprintingAttackDashesAbove4_3) {
    for (const float speed : {4.3f, 4.31f}) {
        HandsState hands;
        Player player;
        Events events;
        player.mode = GameMode::Dreamer;
        player.health = 1.0f;
        player.grounded = 1;
        FrameInput input;
        input.attack_key = 1;
        input.sprint_key = 1;
        attack_step(hands, player, events, item::Sword, glm::vec3(0.0f), speed, input);
        EXPECT_EQ(hands.melee_swing.kind, speed > 4.3f ? uint8_t{5} : uint8_t{0}) << speed;
    }
}

// Each punch of a chain whooshes at its time with its pitch, 0.4 ahead of the feet along the
// body's facing and 1.3 up.
TEST(Swings, PunchesWhooshAtTheirTimesAndPitches) {
    const float at[4] = {0.03f, 0.05f, 0.09f, 0.14f};
    const float pitch[4] = {1.12f, 1.0f, 0.92f, 0.84f};
    for (uint8_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(int(i));
        HandsState hands;
        Player player;
        Events events;
        player.position = {10.0f, 5.0f, -3.0f};
        player.body_yaw = 0.5f;
        begin_punch(hands, i, 0.0f);
        int ticks = 0;
        while (events.sounds.empty() && ticks < 60) {
            step_punch(hands, player, events, [](const FistBlow&) {});
            ++ticks;
        }
        ASSERT_EQ(events.sounds.size(), 1u);
        EXPECT_EQ(ticks, static_cast<int>(std::ceil(at[i] * 60.0f - 1e-3f)));
        EXPECT_EQ(events.sounds[0].name, "punch_whoosh");
        EXPECT_FLOAT_EQ(events.sounds[0].pitch, pitch[i]);
        EXPECT_FLOAT_EQ(events.sounds[0].volume, 0.5f);
        const glm::vec3 p = events.sounds[0].position;
        EXPECT_NEAR(p.x, 10.0f + 0.4f * std::sin(0.5f), 1e-5f);
        EXPECT_NEAR(p.y, 6.3f, 1e-5f);
        EXPECT_NEAR(p.z, -3.0f - 0.4f * std::cos(0.5f), 1e-5f);
    }
}

// With no punch running the fists ease a fifth of the way each tick, up while the cooldown runs
// and down once it is out, and drop to 0 below 0.02.
TEST(Swings, FistsEaseTowardTheCooldown) {
    HandsState hands;
    Player player;
    Events events;
    hands.punch_state = 2;
    hands.punch_cooldown = 0.5f;
    hands.fist_raise = 0.0f;
    step_punch(hands, player, events, [](const FistBlow&) {});
    EXPECT_FLOAT_EQ(hands.fist_raise, 0.2f);
    EXPECT_FLOAT_EQ(hands.punch_cooldown, 0.5f - kTick);
    hands.punch_cooldown = 0.0f;
    hands.fist_raise = 0.5f;
    step_punch(hands, player, events, [](const FistBlow&) {});
    EXPECT_FLOAT_EQ(hands.fist_raise, 0.4f);
    hands.fist_raise = 0.024f;
    step_punch(hands, player, events, [](const FistBlow&) {});
    EXPECT_EQ(hands.fist_raise, 0.0f);
    EXPECT_EQ(hands.punch_cooldown, 0.0f);
}

}  // namespace swing_cases
}  // namespace
}  // namespace mf::game
