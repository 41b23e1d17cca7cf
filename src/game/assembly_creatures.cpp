#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "game/actions/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/actions/pickups.h"
#include "game/actions/shape_pick.h"
#include "game/actions/swings.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/fallen.h"
#include "game/avatar/fallen_body.h"
#include "game/core/finish_curves.h"
#include "game/core/body_box.h"
#include "game/core/world_probes.h"
#include "game/creatures/beast_parts.h"
#include "game/creatures/corpses.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_hits.h"
#include "game/creatures/creature_tick.h"
#include "game/creatures/hostile.h"
#include "game/creatures/hunt.h"
#include "game/creatures/remains.h"
#include "game/creatures/rig.h"
#include "game/creatures/species.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/item_names.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/records/weapon_catalogue.h"
#include "world/stream/world.h"

namespace mf::game {

// --- creatures

void apply_creature_kill(Game& game, const CreatureKill& kill) {
    if (game.hands.kills < std::numeric_limits<uint32_t>::max()) ++game.hands.kills;
    std::string suffix;
    if (!kill.fish) {
        if (game.player.mode == GameMode::Normal) {
            spawn_drops(game.hands.loose_blocks, kill.at, kill.loot, kill.id, kill.loot_scale);
            for (const Slot w : kill.weapons)
                if (w != item::Empty)
                    drop_item_in_world(game.hands.loose_blocks, w, 1, kill.at + glm::vec3(0.0f, 0.15f, 0.0f),
                                       {0.0f, 2.0f, 0.0f});
        }
    } else {
        for (const Stack& st : roll_drops(kill.loot, kill.id, kill.loot_scale)) {
            if (give_all_to_pack(game, st.item, st.amount))
                suffix +=
                    "  \u00b7  " + fill_key("chat.loot.gain", {{"n", std::to_string(st.amount)},
                                                               {"item", translated_item_name(st.item)}});
            else
                drop_item_in_world(game.hands.loose_blocks, st.item, st.amount, kill.at, {0.0f, 1.0f, 0.0f});
        }
        if (!suffix.empty()) push_sound(game.events, "pickup");
    }
    push_chat_line(game.events, kill.line + suffix);
}

bool hit_creature(Game& game, uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy, uint8_t style) {
    const CreatureHit hit = hit_creature(game.creatures, game.events, game.effects, game.player, id, damage,
                                         impulse, heavy, style);
    if (hit.kill) apply_creature_kill(game, *hit.kill);
    return hit.landed;
}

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

void posed_beast_parts(const Game& game, const HostileCreature& c, std::vector<models::PosedPart>& parts) {
    BeastLurch lurch;
    if (const auto& f = game.player.paired_finish; f && !f->beast && f->creature_id == c.id) {
        const VictimOffsets o = finish_victim_offsets(*f);
        lurch = {o.forward, o.turn, o.lift};
    }
    posed_beast_parts(game.player, game.clock, c, lurch, parts);
}

// Declared beside the other shape picks of the aim.
ShapePick pick_beast_body(const Game& game, const HostileCreature& beast, glm::vec3 origin, glm::vec3 dir,
                          float limit) {
    std::vector<models::PosedPart> parts;
    posed_beast_parts(game, beast, parts);
    return pick_creature_shape(parts, origin, dir, limit);
}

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
    const ArsenalWeapon* w = arsenal_weapon(held_item(game.items, game.player.mode));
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
    draw_fallen_body(game.player, av, *av.fallen, is_melee_weapon(held_item(game.items, game.player.mode)),
                     capture);
    leave_player_corpse(cs, capture, game.player.yaw, game.player.position);
}

void advance_remains(Game& game, const world::World& world) {
    make_creature_corpses(game.creatures, game.player.position);
    player_corpse_step(game);
    step_remains(game.creatures, game.events, game.effects, world, game.player, game.clock,
                 place_gravity(world));
}

void tick_creatures(Game& game, const world::World& world) {
    CreaturesState& cs = game.creatures;
    if (cs.bestiary != 1) return;
    const AvatarState& av = game.avatar;
    const glm::vec3 V = av.quicksand.state != 2 ? av.quicksand.anchor : game.player.position;
    const CreatureTick did =
        step_creatures(cs, game.events, world, game.player, game.clock, game.clock_minutes, V,
                       held_item(game.items, game.player.mode), kind_name_from_table);
    for (const auto& [arrow, at] : did.arrived)
        arrow_hits_player(game, arrow, at);
    resolve_blows(game, did.blows);
    log_creature_census(cs, game.clock);
}

namespace {

// One punch of the chain, by its index (3 the heavy punch).
struct FistPunchRow {
    float whoosh_at, whoosh_pitch;
    float strike_at;
    uint16_t damage;
    float reach, facing, knockback;
    float follow_at, end_at;
    float chain_cost;
};

constexpr FistPunchRow kFistPunchRows[4] = {
    {0.03f, 1.12f, 0.1f, 2, 2.05f, 0.55f, 0.8f, 0.18f, 0.3f, 0.055f},
    {0.05f, 1.0f, 0.12f, 3, 2.15f, 0.55f, 1.0f, 0.2f, 0.34f, 0.065f},
    {0.09f, 0.92f, 0.16f, 3, 1.95f, 0.3f, 1.3f, 0.24f, 0.4f, 0.08f},
    {0.14f, 0.84f, 0.21f, 5, 2.0f, 0.45f, 4.6f, 0.29f, 0.5f, 0.11f},
};
constexpr std::array<float, 4> kFistPunchDust{0.7f, 0.62f, 0.5f, 1.0f};

glm::vec2 punch_flat_unit(glm::vec3 from, glm::vec3 to, glm::vec2 otherwise) {
    const glm::vec2 d{to.x - from.x, to.z - from.z};
    const float len = std::hypot(d.x, d.y);
    return len > 0.0f ? d / len : otherwise;
}

void punch_impact(Game& game, bool heavy, uint64_t id, glm::vec3 at) {
    if (heavy)
        push_sound_at(game.events, "punch_hit_heavy", at, 0.86f, 1.0f);
    else
        push_sound_at(game.events, "punch_hit", at, 0.74f, 0.94f + static_cast<float>(id % 5) * 0.03f);
    spawn_debris_burst(game.effects, at, id ^ 0x70, kFistPunchDust, heavy ? 6 : 3);
}

void resolve_punch(Game& game, const world::World& world) {
    HandsState& h = game.hands;
    const FistPunchRow& row = kFistPunchRows[h.punch_index & 3];
    const bool heavy = h.punch_index == 3;
    h.strike_flag = 1;
    const float share = std::clamp(game.player.stamina / 0.35f, 0.0f, 1.0f) * 0.45f + 0.55f;
    const float raw = std::round(share * static_cast<float>(row.damage));
    uint16_t damage = static_cast<uint16_t>(std::clamp(raw, 0.0f, 65535.0f));
    if (damage == 0) damage = 1;
    const glm::vec3 origin = game.player.position + glm::vec3(0.0f, 0.95f, 0.0f);
    const glm::vec2 f{std::sin(h.punch_yaw), -std::cos(h.punch_yaw)};

    const StrikeTargets struck = strike_targets(game.creatures, world, {origin, f, row.reach, row.facing});

    // The beasts.
    for (const StruckBeast& hit : struck.beasts) {
        HostileCreature& c = game.creatures.hostiles[hit.index];
        const glm::vec3 at = hit.at;
        c.health = c.health > damage ? static_cast<uint16_t>(c.health - damage) : 0;
        c.hurt_flash = 0.18f;
        c.stun = std::max(c.stun, heavy ? 0.5f : 0.18f);
        const bool rirarod = c.kind == CreatureKind::Rirarod;
        const glm::vec3 cue = at + glm::vec3(0.0f, 0.2f, 0.0f);
        if (c.health > 0) {
            push_sound_at(game.events, rirarod ? "rirarod_hurt" : "hound_hurt", cue, 0.7f, 1.0f);
        } else {
            c.fall = BeastClip{0.0f, (h.punch_index & 1) == 0 ? 1.0f : -1.0f, 0, {}};
            push_sound_at(game.events, rirarod ? "rirarod_death" : "hound_death", cue, 0.77f, 1.0f);
            grant_loot(game, c.id, c.kind);
        }
        punch_impact(game, heavy, c.id, at);
    }

    // The creatures of the living world: all in reach first, then each hit by its id.
    for (const uint64_t id : struck.creatures) {
        const auto i = find_creature(game.creatures.creatures, id);
        if (!i) continue;
        const glm::vec3 centre = creature_centre(game.creatures.creatures[*i]);
        const glm::vec2 d = punch_flat_unit(origin, centre, f);
        const glm::vec3 impulse{d.x * row.knockback, 0.0f, d.y * row.knockback};
        if (hit_creature(game, id, damage, impulse, heavy, heavy ? kDeathHeavy : kDeathFall))
            punch_impact(game, heavy, id, centre);
    }

    // The remains: shoved, then each sounds by how dry it is.
    shove_bodies_by_blow(game.creatures, game.events, world, origin, f, row.reach, row.facing, row.knockback,
                         game.clock);
}

}  // namespace

void tick_creature_hits(Game& game, const world::World& world) {
    HandsState& h = game.hands;
    if (h.punch_state == 2) {
        h.fist_raise += ((h.punch_cooldown > 0.0f ? 1.0f : 0.0f) - h.fist_raise) * 0.2f;
        if (h.fist_raise < 0.02f) h.fist_raise = 0.0f;
        h.punch_cooldown = std::max(0.0f, h.punch_cooldown - kTick);
        return;
    }
    h.fist_raise += (1.0f - h.fist_raise) * 0.2f;
    h.punch_time += kTick;
    const float t = h.punch_time;
    const FistPunchRow& row = kFistPunchRows[h.punch_index & 3];
    if (h.punch_state == 0 && t >= row.whoosh_at) {
        const float b = game.player.body_yaw;
        const glm::vec3 at = game.player.position + glm::vec3(0.4f * std::sin(b), 1.3f, -0.4f * std::cos(b));
        push_sound_at(game.events, "punch_whoosh", at, 0.5f, row.whoosh_pitch);
        h.punch_state = 1;
    }
    if (!h.punch_struck && t >= row.strike_at) {
        resolve_punch(game, world);
        h.punch_struck = 1;
    }
    const bool chained = h.punch_struck && h.punch_queued && t >= row.follow_at;
    if (!chained && t < row.end_at) return;
    h.punch_state = 2;
    h.punch_cooldown = 0.5f;
    if (!h.punch_queued) return;
    const uint8_t next = h.punch_combo & 3;
    if (game.player.mode == GameMode::Normal) {
        const float cost = kFistPunchRows[next].chain_cost;
        if (!(game.player.stamina + 0.0001f >= cost)) return;
        game.player.stamina = std::max(0.0f, game.player.stamina - cost);
        game.player.stamina_pause = 0.55f;
    }
    begin_punch(h, next, game.player.yaw);
}

}  // namespace mf::game
