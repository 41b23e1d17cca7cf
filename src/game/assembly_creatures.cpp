#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <string>
#include <vector>

#include "game/actions/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/actions/pickups.h"
#include "game/actions/shape_pick.h"
#include "game/actions/swings.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/fallen_body.h"
#include "game/core/body_box.h"
#include "game/core/world_probes.h"
#include "game/creatures/beast_parts.h"
#include "game/creatures/corpses.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_hits.h"
#include "game/creatures/creature_tick.h"
#include "game/creatures/hostile.h"
#include "game/creatures/hunt.h"
#include "game/creatures/player_blows.h"
#include "game/creatures/remains.h"
#include "game/creatures/rig.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/item_names.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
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

// The player's guard, hurt cooldown and fall as the creatures' blows reach them; the hurt is the
// avatar's glue.
PlayerDefence player_defence(Game& game) {
    return {game.hands.guarding,
            game.hands.guard_time,
            game.hands.parry_flash,
            game.avatar.hurt_cooldown,
            game.avatar.fallen,
            [&game](float damage, glm::vec3 direction) { hurt_player(game, damage, direction); }};
}

}  // namespace

void posed_beast_parts(const Game& game, const HostileCreature& c, std::vector<models::PosedPart>& parts) {
    posed_beast_parts(game.player, game.clock, c, finish_lurch(game.player, c), parts);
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
                                   beast_bites_player(c, game.player, game.events, game.effects, game.clock,
                                                      player_defence(game), strength);
                           });
}

void resolve_blows(Game& game, std::span<const Blow> blows) {
    resolve_blows(game.creatures, game.player, game.events, game.effects, player_defence(game),
                  held_item(game.items, game.player.mode), game.ships.riding_boat, blows);
}

void arrow_hits_player(Game& game, const CreatureArrow& arrow, glm::vec3 hit) {
    arrow_hits_player(game.creatures, game.player, game.events, player_defence(game), arrow, hit);
}

void player_corpse_step(Game& game) {
    const AvatarState& av = game.avatar;
    if (!player_corpse_due(game.creatures, game.player, av.fallen)) return;
    std::vector<models::PosedPart> capture;
    draw_fallen_body(game.player, av, *av.fallen, is_melee_weapon(held_item(game.items, game.player.mode)),
                     capture);
    leave_player_corpse(game.creatures, capture, game.player.yaw, game.player.position);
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
        if (punch_beast(c, game.events, damage, heavy, (h.punch_index & 1) == 0 ? 1.0f : -1.0f, hit.at))
            grant_loot(game, c.id, c.kind);
        punch_impact(game, heavy, c.id, hit.at);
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

// --- the creatures' rows of the tick

#include "game/assembly.h"
#include "game/creatures/dying_beasts.h"
#include "game/creatures/sinking.h"
#include "game/game.h"
#include "game/tick_rows.h"

namespace mf::game {
namespace {

Flow bestiary_stage(Game& game, world::World& world, FrameInput&) {
    tick_creatures(game, world);
    age_dying_beasts(game.creatures.hostiles, world, game.player.paired_finish);
    return Flow::Next;
}

Flow sink_beasts_stage(Game& game, world::World& world, FrameInput&) {
    sink_beasts(game.creatures, game.events, world);
    return Flow::Next;
}

Flow corpses_stage(Game& game, world::World& world, FrameInput&) {
    advance_remains(game, world);
    return Flow::Next;
}

Flow populate_stage(Game& game, world::World& world, FrameInput&) {
    populate_beasts_around(game, world);
    return Flow::Next;
}

constexpr TickRow kCreaturesRows[] = {
    {"advance_bestiary", bestiary_stage},
    {"sink_beasts", sink_beasts_stage},
    {"advance_corpses", corpses_stage},
    {"populate", populate_stage},
};

}  // namespace

std::span<const TickRow> creatures_rows() {
    return kCreaturesRows;
}

}  // namespace mf::game
