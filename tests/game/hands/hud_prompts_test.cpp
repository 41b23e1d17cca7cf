// The HUD's action prompt, threat flag and weapon hint, from the live game.
#include "game/actions/hud_prompts.h"

#include <gtest/gtest.h>

#include <string>

#include "game/actions/pack_access.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creature_queries.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species_traits.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/slot.h"
#include "game/weapons/guns/guns.h"

namespace mf::game {
namespace {

std::string prompt_of(const Game& g) {
    const auto p = action_prompt(g.aim, g.avatar.plant_cover, g.avatar.cover_crouched);
    return p ? std::string(*p) : std::string("(none)");
}

TEST(ActionPrompt, TheFirstCandidateThatAppliesWins) {
    struct Case {
        const char* what;
        int catch_kind;  // −1: no catch aimed
        uint8_t ground, cave, flora;
        float cover;
        bool crouched;
        const char* prompt;
    };
    const Case cases[] = {
        {"nothing", -1, 2, 2, 2, 0.0f, false, "(none)"},
        {"a fish in tall grass", 0, 2, 2, 2, 0.8f, false, "Right click to catch fish"},
        {"a second fish kind", 1, 2, 2, 2, 0.0f, false, "Right click to catch fish"},
        {"a reef shark in tall grass", 5, 2, 2, 2, 0.8f, false, "Hidden in tall grass · crouch to vanish"},
        {"stones, first", 11, 1, 2, 2, 0.0f, false, "Right click to collect stone"},
        {"stones, last", 14, 2, 2, 2, 0.0f, false, "Right click to collect stone"},
        {"past the stones", 15, 2, 2, 2, 0.0f, false, "(none)"},
        {"a ground prop over a cave prop", -1, 1, 0, 2, 0.0f, false, "Click to pick up"},
        {"a cave prop to break", -1, 2, 0, 1, 0.0f, false, "Hold to break"},
        {"a cave prop too big", -1, 2, 2, 0, 0.0f, false, "Hold to break"},
        {"a small flora prop", -1, 2, 2, 1, 0.0f, false, "Click to pick up"},
        {"grass at the edge", -1, 2, 2, 2, 0.5f, true, "Hidden in tall grass · crouching"},
        {"grass too thin", -1, 2, 2, 2, 0.49f, true, "(none)"},
    };
    for (const Case& c : cases) {
        Game g;
        if (c.catch_kind >= 0) {
            g.aim.target_kind = 1;
            g.aim.hit_slot = uint16_t(c.catch_kind);
        }
        g.aim.ground_prop.tag = c.ground;
        g.aim.cave_prop.tag = c.cave;
        g.aim.flora_prop.tag = c.flora;
        g.avatar.plant_cover = c.cover;
        g.avatar.cover_crouched = c.crouched ? 1 : 0;
        EXPECT_EQ(prompt_of(g), c.prompt) << c.what;
    }
}

TEST(ThreatFlag, AlertBeastsAndNoticingCreaturesNearby) {
    const uint16_t wolf = *builtin_kind_of_key("wolf");
    struct Case {
        const char* what;
        bool beast, beast_alert, beast_alive;
        float creature_at;  // blocks from the player; < 0: none
        bool noticed, alive, finish;
        bool threat;
    };
    const Case cases[] = {
        {"no one", false, false, false, -1.0f, false, false, false, false},
        {"a beast on the alert", true, true, true, -1.0f, false, false, false, true},
        {"a calm beast", true, false, true, -1.0f, false, false, false, false},
        {"a dead alert beast", true, true, false, -1.0f, false, false, false, false},
        {"a noticing wolf at 29.9", false, false, false, 29.9f, true, true, false, true},
        {"a noticing wolf at 30", false, false, false, 30.0f, true, true, false, false},
        {"an unaware wolf", false, false, false, 5.0f, false, true, false, false},
        {"a dead wolf", false, false, false, 5.0f, true, false, false, false},
        {"during a paired finish", true, true, true, 5.0f, true, true, true, false},
    };
    for (const Case& c : cases) {
        Game g;
        g.player.position = {10.0f, 64.0f, 10.0f};
        if (c.beast) {
            HostileCreature b =
                new_hostile_creature(1, CreatureKind::Rirarod, {0, 0}, {40.0f, 64.0f, 40.0f}, 0.0f, 1.0f);
            b.engaged = c.beast_alert ? 1 : 0;
            b.health = c.beast_alive ? 54 : 0;
            g.creatures.hostiles.push_back(b);
        }
        if (c.creature_at >= 0.0f) {
            Creature w =
                new_creature(2, wolf, g.player.position + glm::vec3(0.6f, 0.0f, 0.8f) * c.creature_at, 0.0f);
            w.engaged = c.noticed ? 1 : 0;
            if (!c.alive) w.health = 0;
            g.creatures.creatures.push_back(w);
        }
        if (c.finish) g.player.paired_finish.emplace();
        EXPECT_EQ(threat_flag(g.creatures, g.player), c.threat) << c.what;
    }
}

TEST(WeaponHint, GunsAndEnergyWeaponsNameTheirControls) {
    const GunSpec* single = nullptr;
    const GunSpec* multi = nullptr;
    for (const GunSpec& gun : gun_catalog().guns) {
        if (!single && gun.modes.size() == 1) single = &gun;
        if (!multi && gun.modes.size() >= 2) multi = &gun;
    }
    ASSERT_TRUE(single && multi);
    struct Case {
        Slot item;
        const char* hint;
    };
    const Case cases[] = {
        {Slot(142 + single->index), "Right click to fire · Hold left click to aim · R to reload"},
        {Slot(142 + multi->index),
         "Right click to fire · Hold left click to aim · R to reload · B to switch fire mode"},
        {kFirstEnergy, "Right click to fire · Hold left click to aim"},
        {kLastEnergy, "Right click to fire · Hold left click to aim"},
        {kFirstGadget, "(none)"},
        {item::Sword, "(none)"},
        {item::Bow, "(none)"},
    };
    for (const Case& c : cases) {
        Game g;
        set_pack_slot(g.items, g.player.mode, 0, c.item, 1);
        const Slot held = held_item(g.items, g.player.mode);
        const auto h = held_weapon_hint(held_gun(g.player, held), held);
        EXPECT_EQ(h ? std::string(*h) : std::string("(none)"), c.hint) << c.item;
    }
}

}  // namespace
}  // namespace mf::game
