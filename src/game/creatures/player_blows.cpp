#include "game/creatures/player_blows.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/reach/player_defence.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/beasts/hunt.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/behaviour.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_tick.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/effects_state.h"
#include "game/records/text.h"

namespace mf::game {

namespace {

constexpr uint16_t kSkeletonArcherKind = 4;  // the built-in Skeleton Archer

glm::vec3 bite_flat_unit(glm::vec3 from, glm::vec3 to) {
    glm::vec3 d = to - from;
    d.y = 0.0f;
    const float len = glm::length(d);
    return len > 0.0f ? d / len : glm::vec3(0.0f);
}

// A fall that a blow or an arrow has just begun (not yet under way, not held or drifting) takes
// the look of what felled the player.
bool fresh_fall(const std::optional<PlayerFall>& fall) {
    return fall && !(fall->elapsed > 0.0f) && fall->style != FallStyle::Drowned;
}

// After a creature's blow: a heavy blow (or one from a big quadruped) throws the felled player
// back, any other cuts them down; a fall the blow caused is the attacker's.
void mark_blow_fall(Player& player, Events& events, PlayerDefence& defence, const Creature& attacker,
                    float damage) {
    const SpeciesRecord& s = species_of(attacker.kind);
    std::optional<PlayerFall> fallen = defence.fall();
    if (fresh_fall(fallen)) {
        PlayerFall& fall = *fallen;
        const glm::vec3 at = player.position + glm::vec3(0.0f, 1.1f, 0.0f);
        if (damage >= 0.2f || (s.family == 1 && s.half >= 0.33f)) {
            fall.style = FallStyle::Heavy;
            push_sound_at(events, "death_slash", at, 0.56f, 0.84f);
            const float side = fall.side < 0.0f ? -1.0f : 1.0f;
            player.velocity = {std::sin(fall.heading) * side * 3.4f, 3.2f,
                               -std::cos(fall.heading) * side * 3.4f};
        } else {
            fall.style = FallStyle::Slash;
            push_sound_at(events, "death_slash", at, 0.7f, 1.0f);
        }
    }
    if (fallen) defence.mark_fall(fallen->style, Cause(FallCause::Beast, attacker.kind));
}

// After a creature's arrow: the fall is an arrow's, credited to its archer, or to a skeleton
// archer when the archer is gone.
void mark_arrow_fall(const Player& player, Events& events, PlayerDefence& defence, const CreaturesState& cs,
                     const CreatureArrow& arrow) {
    std::optional<PlayerFall> fallen = defence.fall();
    if (fresh_fall(fallen)) {
        fallen->style = FallStyle::Arrow;
        push_sound_at(events, "death_arrow", player.position + glm::vec3(0.0f, 1.1f, 0.0f), 0.74f, 1.0f);
    }
    if (!fallen) return;
    const auto shooter = find_creature(cs.creatures, arrow.shooter);
    defence.mark_fall(fallen->style,
                      Cause(FallCause::Beast, shooter ? cs.creatures[*shooter].kind : kSkeletonArcherKind));
}

// The defence against a blow from A: none (0) when the guard is down, the player looks away or
// cannot pay; else 1 for a parry and 2 for a block. Pays the stamina.
int guard_against(Player& player, PlayerDefence& defence, glm::vec3 A, float cost, float parry_age) {
    glm::vec2 to{A.x - player.position.x, A.z - player.position.z};
    const float len = glm::length(to);
    to = len > 0.0f ? to / len : glm::vec2(0.0f);
    const bool faces = std::sin(player.yaw) * to.x - std::cos(player.yaw) * to.y > 0.32f;
    const PlayerGuard guard = defence.guard();
    if (!guard.up || !faces) return 0;
    if (player.mode == GameMode::Normal) {
        if (player.stamina + 0.0001f < cost) return 0;
        player.stamina = std::max(player.stamina - cost, 0.0f);
        player.stamina_pause = 0.55f;
    }
    return guard.time < parry_age ? 1 : 2;
}

// The share of a blow the held shield stops, none when no shield is held.
std::optional<float> held_shield_share(Slot held) {
    const ArsenalWeapon* w = arsenal_weapon(held);
    if (!w || !w->block) return std::nullopt;
    return *w->block;
}

}  // namespace

void beast_bites_player(HostileCreature& c, Player& player, Events& events, EffectsState& effects,
                        float clock, PlayerDefence& defence, float damage) {
    const BeastBite row = beast_bite(c.kind);
    const glm::vec3 hit = strike_point(c.kind, c.attack, c.position, c.yaw);
    const glm::vec3 toward = bite_flat_unit(player.position, c.position);
    const glm::vec3 away = -toward;
    const bool faces = std::sin(player.yaw) * toward.x - std::cos(player.yaw) * toward.z > 0.32f;
    const PlayerGuard raised = defence.guard();
    bool guard = faces && raised.up;
    if (guard && player.mode == GameMode::Normal) {
        if (player.stamina + 0.0001f < 0.16f) {
            guard = false;
        } else {
            player.stamina = std::max(0.0f, player.stamina - 0.16f);
            player.stamina_pause = 0.55f;
        }
    }
    if (guard) {
        if (raised.time < 0.21f) {
            const glm::vec3 at =
                player.position + (c.position - player.position) * 0.52f + glm::vec3(0.0f, 0.46f, 0.0f);
            push_sound_at(events, "weapon_parry", at, 0.94f, 1.0f);
            defence.flash_parry(0.72f);
            // The parried beast reels back: its clip is cut off and it stands stunned.
            c.stun = std::max(c.stun, 0.74f);
            c.attack.state = 2;
            spark_burst(effects, clock, at, c.id, {0.92f, 0.68f, 0.29f, 1.0f}, 11);
            push_chat_line(events, translate_key("chat.parry"));
            return;
        }
        push_sound_at(events, "weapon_block", hit, 0.84f, 0.95f);
        player.velocity += 0.75f * away;
        defence.hurt(0.2f * damage, away);
    } else {
        push_sound_at(events, row.sound, hit, 0.82f, 1.0f);
        player.velocity += row.knock_back * away;
        defence.hurt(damage, away);
    }
    std::optional<PlayerFall> fallen = defence.fall();
    // A bite taken, not blocked, gives the fall it began the beast's look.
    if (!guard && fallen && fallen->style != FallStyle::Drowned && !(fallen->time > 0.0f)) {
        const glm::vec3 at = player.position + glm::vec3(0.0f, 1.1f, 0.0f);
        if (c.kind == CreatureKind::Thornhound) {
            fallen->style = FallStyle::Slash;
            push_sound_at(events, "death_slash", at, 0.7f, 1.0f);
        } else {
            fallen->style = FallStyle::Heavy;
            push_sound_at(events, "death_slash", at, 0.56f, 0.84f);
            const float s = fallen->forward & 1 ? 1.0f : -1.0f;
            const float h = fallen->heading;
            player.velocity.x += 3.4f * s * std::sin(h);
            player.velocity.z += -3.4f * s * std::cos(h);
        }
    }
    if (fallen) defence.mark_fall(fallen->style, row.cause);
}

void resolve_blows(CreaturesState& cs, Player& player, Events& events, PlayerDefence& defence, Slot held,
                   bool rowing, std::span<const Blow> blows, std::vector<DebrisBurst>& sparks) {
    for (const Blow& b : blows) {
        if (defence.hurt_cooldown() > 0.0f || player.health == 0.0f || rowing) continue;
        const auto i = find_creature(cs.creatures, b.attacker);
        if (!i) continue;
        Creature& c = cs.creatures[*i];
        const glm::vec3 A = creature_centre(c);
        const glm::vec3 S = 0.6f * player.position + 0.4f * A + glm::vec3(0.0f, 0.5f, 0.0f);
        glm::vec3 away = player.position - A;
        away.y = 0.0f;
        if (glm::length(away) > 0.0f) away = glm::normalize(away);
        const std::optional<float> shield = held_shield_share(held);
        const int guard = guard_against(player, defence, A, shield ? 0.09f : 0.16f, 0.21f);
        if (guard == 1) {
            push_sound_at(events, "weapon_parry", S, 0.94f, 1.0f);
            defence.flash_parry(0.72f);
            stagger_parried(c);
            sparks.push_back({A, c.id, {0.92f, 0.68f, 0.29f, 1.0f}, 11});
            push_chat_line(events, translate_key("chat.parry"));
            continue;
        }
        if (guard == 2) {
            push_sound_at(events, shield ? "arsenal_shield_block" : "weapon_block", S, 0.84f, 0.95f);
            player.velocity += 0.75f * away;
            defence.hurt(b.damage * (1.0f - shield.value_or(0.8f)), away);
            continue;
        }
        if (const auto sound = species_sound(c.kind, 2))
            push_sound_at(events, sound->name, S, sound->volume, sound->pitch);
        player.velocity += away * (3.0f * species_of(c.kind).half + 1.2f);
        defence.hurt(b.damage, away);
        mark_blow_fall(player, events, defence, c, b.damage);
    }
}

void arrow_hits_player(const CreaturesState& cs, Player& player, Events& events, PlayerDefence& defence,
                       const CreatureArrow& arrow, glm::vec3 hit) {
    if (defence.hurt_cooldown() > 0.0f || player.health == 0.0f) return;
    // The guard meets the arrow where it comes from.
    const glm::vec3 from = player.position - arrow.velocity;
    if (guard_against(player, defence, from, 0.08f, -1.0f) != 0) {
        push_sound_at(events, "weapon_block", hit, 0.8f, 1.2f);
        return;
    }
    push_sound_at(events, "rirarod_impact", hit, 0.7f, 1.45f);
    defence.hurt(arrow.damage, arrow.velocity);
    mark_arrow_fall(player, events, defence, cs, arrow);
}

bool player_corpse_due(CreaturesState& cs, const Player& player, const std::optional<PlayerFall>& fallen) {
    if (player.health > 0.0f) {
        cs.player_corpse_made = false;
        return false;
    }
    return !cs.player_corpse_made && player.mode == GameMode::Normal && fallen && !(fallen->time < 1.58f);
}

bool punch_beast(HostileCreature& c, Events& events, uint16_t damage, bool heavy, float side, glm::vec3 at) {
    c.health = c.health > damage ? static_cast<uint16_t>(c.health - damage) : 0;
    c.hurt_flash = 0.18f;
    c.stun = std::max(c.stun, heavy ? 0.5f : 0.18f);
    const bool rirarod = c.kind == CreatureKind::Rirarod;
    const glm::vec3 cue = at + glm::vec3(0.0f, 0.2f, 0.0f);
    if (c.health > 0) {
        push_sound_at(events, rirarod ? "rirarod_hurt" : "hound_hurt", cue, 0.7f, 1.0f);
        return false;
    }
    c.fall = BeastClip{0.0f, side, 0, {}};
    push_sound_at(events, rirarod ? "rirarod_death" : "hound_death", cue, 0.77f, 1.0f);
    return true;
}

}  // namespace mf::game
