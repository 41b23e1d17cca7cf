// Blows, bites and arrows on the player, against a small stand-in for the player's side: the guard,
// the hurt cooldown and a fall the hurt can begin.
#include "game/creatures/player_blows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/reach/player_defence.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/behaviour.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/records/effects_state.h"
#include "game/records/items/slot.h"
#include "game/records/text.h"

namespace mf::game {
namespace {
namespace player_blows_cases {

struct Defence final : PlayerDefence {
    PlayerGuard raised;
    float cooldown = 0.0f;
    std::optional<PlayerFall> fallen;
    std::optional<PlayerFall> fells;  // the fall a hurt begins, when it does
    std::vector<float> hurts;
    float flash = 0.0f;
    std::optional<FallStyle> marked_style;
    std::optional<Cause> marked_cause;

    PlayerGuard guard() override { return raised; }
    void flash_parry(float f) override { flash = f; }
    float hurt_cooldown() override { return cooldown; }
    void hurt(float damage, glm::vec3) override {
        hurts.push_back(damage);
        if (fells && !fallen) fallen = fells;
    }
    std::optional<PlayerFall> fall() override { return fallen; }
    void mark_fall(FallStyle style, Cause cause) override {
        marked_style = style;
        marked_cause = cause;
        if (fallen) fallen->style = style;
    }
    void fallen_figure(std::vector<models::PosedPart>&) override {}
};

const audio::SoundCue* cue(const Events& e, std::string_view name) {
    for (const auto& c : e.sounds)
        if (c.name == name) return &c;
    return nullptr;
}

void expect_vec(glm::vec3 got, glm::vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// The player at the origin looking toward -z; the attacker stands in front.
struct Scene {
    Player player;
    Events events;
    Defence defence;
    CreaturesState cs;
    std::vector<DebrisBurst> sparks;

    explicit Scene(uint16_t kind) {
        player.position = {10.0f, 64.0f, 20.0f};
        cs.creatures.push_back(new_creature(77, kind, player.position + glm::vec3(0.0f, 0.0f, -1.2f), 0.0f));
    }
    void blow(float damage, Slot held = kEmptyHand) {
        const std::vector<Blow> blows = {{77, damage}};
        resolve_blows(cs, player, events, defence, held, false, blows, sparks);
    }
};

uint16_t kind_of(std::string_view key) {
    return *builtin_kind_of_key(key);
}

// A blow that fells the player: a heavy one (0.2 and more) throws the body back along the fall's
// heading, to the side the fall leans; a lighter one cuts it down where it stands. Either way the
// fall is the attacker's.
TEST(PlayerBlows, AFellingBlowGivesTheFallItsLookAndCause) {
    struct Case {
        const char* what;
        float damage;
        float side;
        bool heavy;
    };
    const Case cases[] = {
        {"just under heavy", 0.19f, 1.0f, false},
        {"heavy at 0.2", 0.2f, 1.0f, true},
        {"heavy leaning left", 0.5f, -1.0f, true},
        {"heavy with no lean", 0.5f, 0.0f, true},
    };
    const uint16_t zombie = kind_of("zombie");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Scene s(zombie);
        PlayerFall fall;
        fall.heading = 0.5f;
        fall.side = k.side;
        s.defence.fells = fall;
        s.blow(k.damage);
        ASSERT_TRUE(s.defence.marked_style);
        EXPECT_EQ(*s.defence.marked_style, k.heavy ? FallStyle::Heavy : FallStyle::Slash);
        EXPECT_EQ(*s.defence.marked_cause, Cause(FallCause::Beast, zombie));
        const audio::SoundCue* c = cue(s.events, "death_slash");
        ASSERT_NE(c, nullptr);
        expect_vec(c->position, s.player.position + glm::vec3(0.0f, 1.1f, 0.0f));
        EXPECT_FLOAT_EQ(c->volume, k.heavy ? 0.56f : 0.7f);
        EXPECT_FLOAT_EQ(c->pitch, k.heavy ? 0.84f : 1.0f);
        if (k.heavy) {
            const float sign = k.side < 0.0f ? -1.0f : 1.0f;
            expect_vec(s.player.velocity,
                       {std::sin(0.5f) * sign * 3.4f, 3.2f, -std::cos(0.5f) * sign * 3.4f});
        } else {
            EXPECT_EQ(s.player.velocity.y, 0.0f);
        }
    }
}

// Only a fall the blow has just begun takes its look; one already under way or drowned keeps its
// own, though the blow still becomes its cause.
TEST(PlayerBlows, AFallUnderWayKeepsItsLook) {
    struct Case {
        const char* what;
        FallStyle style;
        float elapsed;
    };
    const Case cases[] = {{"under way", FallStyle::Fall, 0.1f}, {"drowned", FallStyle::Drowned, 0.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Scene s(kind_of("zombie"));
        PlayerFall fall;
        fall.style = k.style;
        fall.elapsed = k.elapsed;
        s.defence.fallen = fall;
        s.blow(0.5f);
        EXPECT_EQ(cue(s.events, "death_slash"), nullptr);
        EXPECT_EQ(*s.defence.marked_style, k.style);
        EXPECT_EQ(s.defence.marked_cause->kind, FallCause::Beast);
    }
}

// A guard that can pay blocks (the blow's fifth through) and one that cannot lets it all land;
// paying the whole of the stamina leaves none and pauses its return.
TEST(PlayerBlows, TheGuardPaysWhatItHas) {
    struct Case {
        const char* what;
        float stamina;
        float guard_time;
        float through;  // share of the 0.1 blow that lands
        float stamina_after;
    };
    const Case cases[] = {
        {"exactly the cost", 0.16f, 0.5f, 0.2f, 0.0f},
        {"a ten-thousandth short", 0.1599f, 0.5f, 0.2f, 0.0f},
        {"short of the cost", 0.15f, 0.5f, 1.0f, 0.15f},
        {"late guard blocks", 1.0f, 0.21f, 0.2f, 0.84f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Scene s(kind_of("zombie"));
        s.player.stamina = k.stamina;
        s.defence.raised = {true, k.guard_time};
        s.blow(0.1f);
        ASSERT_EQ(s.defence.hurts.size(), 1u);
        EXPECT_NEAR(s.defence.hurts[0], 0.1f * k.through, 1e-6f);
        EXPECT_NEAR(s.player.stamina, k.stamina_after, 1e-6f);
        EXPECT_EQ(cue(s.events, "weapon_block") != nullptr, k.through < 1.0f);
        if (k.through < 1.0f) EXPECT_FLOAT_EQ(s.player.stamina_pause, 0.55f);
    }
}

// An arrow that fells the player gives the fall the arrow's look at the chest; the cause is its
// archer's kind, or the skeleton archer's when the archer is gone.
TEST(PlayerBlows, AFellingArrowIsCreditedToItsArcher) {
    const uint16_t zombie = kind_of("zombie");
    for (const bool archer_gone : {false, true}) {
        SCOPED_TRACE(archer_gone ? "archer gone" : "archer here");
        Scene s(zombie);
        s.defence.fells = PlayerFall{};
        const CreatureArrow arrow{
            archer_gone ? 999u : 77u, s.player.position, {0.0f, 0.0f, 20.0f}, 0.0f, 0.1f, 0};
        arrow_hits_player(s.cs, s.player, s.events, s.defence, arrow, s.player.position);
        const audio::SoundCue* c = cue(s.events, "death_arrow");
        ASSERT_NE(c, nullptr);
        expect_vec(c->position, s.player.position + glm::vec3(0.0f, 1.1f, 0.0f));
        EXPECT_FLOAT_EQ(c->volume, 0.74f);
        EXPECT_EQ(*s.defence.marked_style, FallStyle::Arrow);
        EXPECT_EQ(*s.defence.marked_cause, Cause(FallCause::Beast, archer_gone ? uint16_t(4) : zombie));
    }
}

// A beast's bite against the guard: a guard that pays all its stamina (or all but a ten-thousandth
// of the cost) blocks and leaves none; an unguarded bite that fells the player gives the fall the beast's
// look.
TEST(PlayerBlows, BeastBitesAgainstTheGuardAndFells) {
    for (const float stamina : {0.16f, 0.1599f}) {
        SCOPED_TRACE(stamina);
        Scene s(kind_of("zombie"));
        HostileCreature c;
        c.kind = CreatureKind::Rirarod;
        c.position = s.player.position + glm::vec3(0.0f, 0.0f, -1.5f);
        s.player.stamina = stamina;
        s.defence.raised = {true, 0.5f};
        EffectsState effects;
        beast_bites_player(c, s.player, s.events, effects, 0.0f, s.defence, 0.3f);
        ASSERT_EQ(s.defence.hurts.size(), 1u);
        EXPECT_NEAR(s.defence.hurts[0], 0.2f * 0.3f, 1e-6f);
        EXPECT_EQ(s.player.stamina, 0.0f);
    }
    struct Case {
        const char* what;
        CreatureKind kind;
        bool forward;
        FallStyle style;
        float volume, pitch;
    };
    const Case cases[] = {
        {"thornhound", CreatureKind::Thornhound, true, FallStyle::Slash, 0.7f, 1.0f},
        {"rirarod forward", CreatureKind::Rirarod, true, FallStyle::Heavy, 0.56f, 0.84f},
        {"rirarod backward", CreatureKind::Rirarod, false, FallStyle::Heavy, 0.56f, 0.84f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Scene s(kind_of("zombie"));
        HostileCreature c;
        c.kind = k.kind;
        c.position = s.player.position + glm::vec3(0.0f, 0.0f, -1.5f);
        PlayerFall fall;
        fall.heading = 0.5f;
        fall.forward = k.forward;
        s.defence.fells = fall;
        EffectsState effects;
        beast_bites_player(c, s.player, s.events, effects, 0.0f, s.defence, 0.3f);
        const audio::SoundCue* d = cue(s.events, "death_slash");
        ASSERT_NE(d, nullptr);
        expect_vec(d->position, s.player.position + glm::vec3(0.0f, 1.1f, 0.0f));
        EXPECT_FLOAT_EQ(d->volume, k.volume);
        EXPECT_FLOAT_EQ(d->pitch, k.pitch);
        EXPECT_EQ(*s.defence.marked_style, k.style);
        // The bite pushes the player back along +z (away from the beast); a rirarod's fall adds
        // 3.4 along the heading.
        const float knock = k.kind == CreatureKind::Rirarod ? 2.7f : 1.75f;
        const float sign = k.forward ? 1.0f : -1.0f;
        const float throw_ = k.kind == CreatureKind::Rirarod ? 3.4f : 0.0f;
        expect_vec(s.player.velocity,
                   {throw_ * sign * std::sin(0.5f), 0.0f, knock - throw_ * sign * std::cos(0.5f)});
    }
}

// No blow lands while the hurt cooldown runs, on a player already down or on one rowing a boat.
TEST(PlayerBlows, BlowsSkipAPlayerWhoCannotTakeThem) {
    struct Case {
        const char* what;
        float cooldown;
        float health;
        bool rowing;
        size_t hurts;
    };
    const Case cases[] = {
        {"open to blows", 0.0f, 1.0f, false, 1},
        {"cooling down", 0.1f, 1.0f, false, 0},
        {"already down", 0.0f, 0.0f, false, 0},
        {"rowing", 0.0f, 1.0f, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Scene s(kind_of("zombie"));
        s.defence.cooldown = k.cooldown;
        s.player.health = k.health;
        const std::vector<Blow> blows = {{77, 0.1f}};
        resolve_blows(s.cs, s.player, s.events, s.defence, kEmptyHand, k.rowing, blows, s.sparks);
        EXPECT_EQ(s.defence.hurts.size(), k.hurts);
        EXPECT_EQ(s.events.sounds.empty(), k.hurts == 0);
        // An arrow meets the same cooldown and health; a rowing player is open to it.
        const CreatureArrow arrow{77, s.player.position, {0.0f, 0.0f, 20.0f}, 0.0f, 0.1f, 0};
        arrow_hits_player(s.cs, s.player, s.events, s.defence, arrow, s.player.position);
        EXPECT_EQ(s.defence.hurts.size(), k.rowing ? 1u : 2 * k.hurts);
    }
}

// The blow is heard between the two bodies, three fifths of the way toward the player and half a
// block up: the block's cue, or the attacker's hurt-giving voice when it lands.
TEST(PlayerBlows, TheBlowIsHeardBetweenTheBodies) {
    const uint16_t zombie = kind_of("zombie");
    const auto voice = species_sound(zombie, 2);
    ASSERT_TRUE(voice);
    for (const bool guarded : {true, false}) {
        SCOPED_TRACE(guarded ? "blocked" : "taken");
        Scene s(zombie);
        s.defence.raised = {guarded, 0.5f};
        s.blow(0.1f);
        const glm::vec3 at = 0.6f * s.player.position + 0.4f * creature_centre(s.cs.creatures[0]) +
                             glm::vec3(0.0f, 0.5f, 0.0f);
        const audio::SoundCue* c = cue(s.events, guarded ? "weapon_block" : voice->name);
        ASSERT_NE(c, nullptr);
        expect_vec(c->position, at);
    }
}

// The fallen player leaves a body once per death, 1.58 s into the fall and only in the Normal mode.
TEST(PlayerBlows, APlayerCorpseIsDueOncePerDeath) {
    struct Case {
        const char* what;
        float health;
        GameMode mode;
        float fall_time;
        bool made;
        bool due;
    };
    const Case cases[] = {
        {"just short", 0.0f, GameMode::Normal, 1.57f, false, false},
        {"at 1.58 s", 0.0f, GameMode::Normal, 1.58f, false, true},
        {"already left", 0.0f, GameMode::Normal, 3.0f, true, false},
        {"dreaming", 0.0f, GameMode::Dreamer, 3.0f, false, false},
        {"standing again", 0.5f, GameMode::Normal, 3.0f, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CreaturesState cs;
        cs.player_corpse_made = k.made;
        Player p;
        p.health = k.health;
        p.mode = k.mode;
        PlayerFall fall;
        fall.time = k.fall_time;
        EXPECT_EQ(player_corpse_due(cs, p, fall), k.due);
        // Standing up clears the mark, so that the next death leaves a body again.
        if (k.health > 0.0f) EXPECT_FALSE(cs.player_corpse_made);
    }
    CreaturesState cs;
    Player p;
    p.health = 0.0f;
    EXPECT_FALSE(player_corpse_due(cs, p, std::nullopt)) << "no fall, no body";
}

// A big quadruped's blow throws the player back however light it is; a biped's light blow or a
// small quadruped's cuts the player down.
TEST(PlayerBlows, ABigQuadrupedsBlowIsAlwaysHeavy) {
    std::optional<uint16_t> big, small, biped;
    const auto& all = builtin_species();
    for (size_t k = 0; k < all.size(); ++k) {
        const SpeciesRecord& s = all[k];
        if (s.family == 1 && s.half >= 0.33f && !big) big = uint16_t(k);
        if (s.family == 1 && s.half < 0.33f && !small) small = uint16_t(k);
        if (s.family != 1 && s.half >= 0.33f && !biped) biped = uint16_t(k);
    }
    ASSERT_TRUE(big && small && biped);
    struct Case {
        const char* what;
        uint16_t kind;
        FallStyle style;
    };
    const Case cases[] = {
        {"big quadruped", *big, FallStyle::Heavy},
        {"small quadruped", *small, FallStyle::Slash},
        {"broad non-quadruped", *biped, FallStyle::Slash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s(c.kind);
        s.defence.fells = PlayerFall{};
        s.blow(0.05f);
        ASSERT_TRUE(s.defence.marked_style);
        EXPECT_EQ(*s.defence.marked_style, c.style);
    }
}

// A bite met by a guard raised just in time is parried: nothing lands, the beast reels back
// stunned with its clip cut off, and the sparks fly where the parry rings.
TEST(PlayerBlows, AParriedBiteStunsTheBeast) {
    Scene s(kind_of("zombie"));
    HostileCreature c;
    c.kind = CreatureKind::Thornhound;
    c.position = s.player.position + glm::vec3(0.0f, 0.0f, -1.5f);
    c.attack.state = 1;
    s.defence.raised = {true, 0.2f};
    EffectsState effects;
    beast_bites_player(c, s.player, s.events, effects, 0.0f, s.defence, 0.3f);
    EXPECT_TRUE(s.defence.hurts.empty());
    EXPECT_GE(c.stun, 0.74f);
    EXPECT_EQ(c.attack.state, 2);
    EXPECT_FLOAT_EQ(s.defence.flash, 0.72f);
    const audio::SoundCue* parry = cue(s.events, "weapon_parry");
    ASSERT_NE(parry, nullptr);
    expect_vec(parry->position, s.player.position + glm::vec3(0.0f, 0.46f, -1.5f * 0.52f));
    EXPECT_FLOAT_EQ(parry->volume, 0.94f);
    EXPECT_EQ(s.events.chat, std::vector<std::string>{translate_key("chat.parry")});
    EXPECT_NEAR(s.player.stamina, 0.84f, 1e-6f);
}

}  // namespace player_blows_cases
}  // namespace
}  // namespace mf::game
