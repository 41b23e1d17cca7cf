#include "game/assembly.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/actions/swings.h"
#include "game/avatar/avatar.h"
#include "game/avatar/body_box.h"
#include "game/avatar/fallen_body.h"
#include "game/avatar/world_probes.h"
#include "game/creatures/corpses.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_tick.h"
#include "game/creatures/hostile.h"
#include "game/creatures/hunt.h"
#include "game/creatures/rig.h"
#include "game/creatures/species.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/text.h"
#include "game/records/weapon_catalogue.h"

namespace mf::game {

// --- creatures

namespace {

glm::vec3 bite_flat_unit(glm::vec3 from, glm::vec3 to) {
    glm::vec3 d = to - from;
    d.y = 0.0f;
    const float len = glm::length(d);
    return len > 0.0f ? d / len : glm::vec3(0.0f);
}

// A beast's strike on the player: parried or blocked by a guard facing it that can pay its
// stamina, else it hurts and a fall it begins takes the look of the beast.
void beast_bites_player(Game& game, HostileCreature& c, float damage) {
    const BeastBite row = beast_bite(c.kind);
    const glm::vec3 hit = strike_point(c.kind, c.attack, c.position, c.yaw);
    const glm::vec3 toward = bite_flat_unit(game.player.position, c.position);
    const glm::vec3 away = -toward;
    const bool faces = std::sin(game.player.yaw) * toward.x - std::cos(game.player.yaw) * toward.z > 0.32f;
    bool guard = faces && game.hands.guarding;
    if (guard && game.player.mode == GameMode::Normal) {
        if (game.player.stamina + 0.0001f < 0.16f) {
            guard = false;
        } else {
            game.player.stamina = std::max(0.0f, game.player.stamina - 0.16f);
            game.player.stamina_pause = 0.55f;
        }
    }
    if (guard) {
        if (game.hands.guard_time < 0.21f) {
            const glm::vec3 at = game.player.position + (c.position - game.player.position) * 0.52f +
                                 glm::vec3(0.0f, 0.46f, 0.0f);
            push_sound_at(game.events, "weapon_parry", at, 0.94f, 1.0f);
            game.hands.parry_flash = 0.72f;
            // The parried beast reels back: its clip is cut off and it stands stunned.
            c.stun = std::max(c.stun, 0.74f);
            c.attack.state = 2;
            spark_burst(game.effects, game.clock, at, c.id, {0.92f, 0.68f, 0.29f, 1.0f}, 11);
            push_chat_line(game.events, translate_key("chat.parry"));
            return;
        }
        push_sound_at(game.events, "weapon_block", hit, 0.84f, 0.95f);
        game.player.velocity += 0.75f * away;
        hurt_player(game, 0.2f * damage, away);
    } else {
        push_sound_at(game.events, row.sound, hit, 0.82f, 1.0f);
        game.player.velocity += row.knock_back * away;
        hurt_player(game, damage, away);
        if (game.avatar.fallen && game.avatar.fallen->style != FallStyle::Drowned &&
            !(game.avatar.fallen->time > 0.0f)) {
            const glm::vec3 at = game.player.position + glm::vec3(0.0f, 1.1f, 0.0f);
            if (c.kind == CreatureKind::Thornhound) {
                game.avatar.fallen->style = FallStyle::Slash;
                push_sound_at(game.events, "death_slash", at, 0.7f, 1.0f);
            } else {
                game.avatar.fallen->style = FallStyle::Heavy;
                push_sound_at(game.events, "death_slash", at, 0.56f, 0.84f);
                const float s = game.avatar.fallen->forward & 1 ? 1.0f : -1.0f;
                const float h = game.avatar.fallen->heading;
                game.player.velocity.x += 3.4f * s * std::sin(h);
                game.player.velocity.z += -3.4f * s * std::cos(h);
            }
        }
    }
    if (game.avatar.fallen) game.avatar.fallen->cause = row.cause;
}

}  // namespace

void step_hostile_creatures(Game& game, const world::World& world) {
    CreatureTarget target;
    if (game.player.mode == GameMode::Normal) {
        target.present = true;
        target.point = game.avatar.quicksand.state != 2 ? game.avatar.quicksand.anchor : game.player.position;
    }
    const float body_height = game.player.crouched ? kPlayerCrouchHeight : kPlayerHeight;
    const bool muted = game.avatar.growl_muted != 0;
    game.avatar.growl_muted = 0;
    advance_hunting_beasts(game.creatures, game.events, world, game.player, game.clock, target, body_height,
                           muted, kind_name_from_table, [&](HostileCreature& c, float strength) {
                               if (!(game.avatar.hurt_cooldown > 0.0f) && game.player.health != 0.0f)
                                   beast_bites_player(game, c, strength);
                           });
}

namespace {

constexpr uint16_t kSkeletonArcherKind = 4;  // the built-in Skeleton Archer

// A fall that a blow or an arrow has just begun (not yet under way, not held or drifting) takes
// the look of what felled the player.
bool fresh_fall(const Game& game) {
    const auto& fall = game.avatar.fallen;
    return fall && !(fall->elapsed > 0.0f) && fall->style != FallStyle::Drowned;
}

// After a creature's blow: a heavy blow (or one from a big quadruped) throws the felled player
// back, any other cuts them down; a fall the blow caused is the attacker's.
void mark_blow_fall(Game& game, const Creature& attacker, float damage) {
    const SpeciesRecord& s = species_of(attacker.kind);
    if (fresh_fall(game)) {
        PlayerFall& fall = *game.avatar.fallen;
        const glm::vec3 at = game.player.position + glm::vec3(0.0f, 1.1f, 0.0f);
        if (damage >= 0.2f || (s.family == 1 && s.half >= 0.33f)) {
            fall.style = FallStyle::Heavy;
            push_sound_at(game.events, "death_slash", at, 0.56f, 0.84f);
            const float side = fall.side < 0.0f ? -1.0f : 1.0f;
            game.player.velocity = {std::sin(fall.heading) * side * 3.4f, 3.2f,
                                    -std::cos(fall.heading) * side * 3.4f};
        } else {
            fall.style = FallStyle::Slash;
            push_sound_at(game.events, "death_slash", at, 0.7f, 1.0f);
        }
    }
    if (game.avatar.fallen) game.avatar.fallen->cause = Cause(FallCause::Beast, attacker.kind);
}

// After a creature's arrow: the fall is an arrow's, credited to its archer, or to a skeleton
// archer when the archer is gone.
void mark_arrow_fall(Game& game, const CreaturesState& cs, const CreatureArrow& arrow) {
    if (fresh_fall(game)) {
        game.avatar.fallen->style = FallStyle::Arrow;
        push_sound_at(game.events, "death_arrow", game.player.position + glm::vec3(0.0f, 1.1f, 0.0f), 0.74f,
                      1.0f);
    }
    if (!game.avatar.fallen) return;
    const auto shooter = find_creature(cs.creatures, arrow.shooter);
    game.avatar.fallen->cause =
        Cause(FallCause::Beast, shooter ? cs.creatures[*shooter].kind : kSkeletonArcherKind);
}

// The defence against a blow from A: none (0) when the guard is down, the player looks away or
// cannot pay; else 1 for a parry and 2 for a block. Pays the stamina.
int guard_against(Game& game, glm::vec3 A, float cost, float parry_age) {
    glm::vec2 to{A.x - game.player.position.x, A.z - game.player.position.z};
    const float len = glm::length(to);
    to = len > 0.0f ? to / len : glm::vec2(0.0f);
    const bool faces = std::sin(game.player.yaw) * to.x - std::cos(game.player.yaw) * to.y > 0.32f;
    if (!game.hands.guarding || !faces) return 0;
    if (game.player.mode == GameMode::Normal) {
        if (game.player.stamina + 0.0001f < cost) return 0;
        game.player.stamina = std::max(game.player.stamina - cost, 0.0f);
        game.player.stamina_pause = 0.55f;
    }
    return game.hands.guard_time < parry_age ? 1 : 2;
}

// The share of a blow the held shield stops, none when no shield is held.
std::optional<float> held_shield_share(const Game& game) {
    const ArsenalWeapon* w = arsenal_weapon(held_item(game));
    if (!w || !w->block) return std::nullopt;
    return *w->block;
}

}  // namespace

void resolve_blows(Game& game, std::span<const Blow> blows) {
    CreaturesState& cs = game.creatures;
    for (const Blow& b : blows) {
        AvatarState& av = game.avatar;
        if (av.hurt_cooldown > 0.0f || game.player.health == 0.0f || game.ships.riding_boat) continue;
        const auto i = find_creature(cs.creatures, b.attacker);
        if (!i) continue;
        Creature& c = cs.creatures[*i];
        const glm::vec3 A = creature_centre(c);
        const glm::vec3 S = 0.6f * game.player.position + 0.4f * A + glm::vec3(0.0f, 0.5f, 0.0f);
        glm::vec3 away = game.player.position - A;
        away.y = 0.0f;
        if (glm::length(away) > 0.0f) away = glm::normalize(away);
        const std::optional<float> shield = held_shield_share(game);
        const int guard = guard_against(game, A, shield ? 0.09f : 0.16f, 0.21f);
        if (guard == 1) {
            push_sound_at(game.events, "weapon_parry", S, 0.94f, 1.0f);
            game.hands.parry_flash = 0.72f;
            stagger_parried(c);
            spawn_debris_burst(game.effects, A, c.id, {0.92f, 0.68f, 0.29f, 1.0f}, 11);
            push_chat_line(game.events, translate_key("chat.parry"));
            continue;
        }
        if (guard == 2) {
            push_sound_at(game.events, shield ? "arsenal_shield_block" : "weapon_block", S, 0.84f, 0.95f);
            game.player.velocity += 0.75f * away;
            hurt_player(game, b.damage * (1.0f - shield.value_or(0.8f)), away);
            continue;
        }
        if (const auto sound = species_sound(c.kind, 2))
            push_sound_at(game.events, sound->name, S, sound->volume, sound->pitch);
        game.player.velocity += away * (3.0f * species_of(c.kind).half + 1.2f);
        hurt_player(game, b.damage, away);
        mark_blow_fall(game, c, b.damage);
    }
}

void arrow_hits_player(Game& game, const CreatureArrow& arrow, glm::vec3 hit) {
    AvatarState& av = game.avatar;
    if (av.hurt_cooldown > 0.0f || game.player.health == 0.0f) return;
    // The guard meets the arrow where it comes from.
    const glm::vec3 from = game.player.position - arrow.velocity;
    if (guard_against(game, from, 0.08f, -1.0f) != 0) {
        push_sound_at(game.events, "weapon_block", hit, 0.8f, 1.2f);
        return;
    }
    push_sound_at(game.events, "rirarod_impact", hit, 0.7f, 1.45f);
    hurt_player(game, arrow.damage, arrow.velocity);
    mark_arrow_fall(game, game.creatures, arrow);
}

void player_corpse_step(Game& game) {
    CreaturesState& cs = game.creatures;
    const AvatarState& av = game.avatar;
    if (game.player.health > 0.0f) {
        cs.player_corpse_made = false;
        return;
    }
    if (cs.player_corpse_made || game.player.mode != GameMode::Normal || !av.fallen ||
        av.fallen->time < 1.58f)
        return;
    std::vector<models::PosedPart> capture;
    draw_fallen_body(game.player, av, *av.fallen, is_melee_weapon(held_item(game)), capture);
    leave_player_corpse(cs, capture, game.player.yaw, game.player.position);
}

void advance_remains(Game& game, const world::World& world) {
    make_creature_corpses(game.creatures, game.player.position);
    player_corpse_step(game);
    step_remains(game.creatures, game.events, game.effects, world, game.player, game.clock);
}

void tick_creatures(Game& game, const world::World& world) {
    CreaturesState& cs = game.creatures;
    if (cs.bestiary != 1) return;
    const AvatarState& av = game.avatar;
    const glm::vec3 V = av.quicksand.state != 2 ? av.quicksand.anchor : game.player.position;
    const CreatureTick did = step_creatures(cs, game.events, world, game.player, game.clock,
                                            game.clock_minutes, V, held_item(game), kind_name_from_table);
    for (const auto& [arrow, at] : did.arrived)
        arrow_hits_player(game, arrow, at);
    resolve_blows(game, did.blows);
    log_creature_census(cs, game.clock);
}

}  // namespace mf::game
