#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "game/actions/blows/swings.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/actions/pickups.h"
#include "game/actions/shape_pick.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/fall/fallen_body.h"
#include "game/core/body_box.h"
#include "game/core/world_probes.h"
#include "game/creatures/beasts/beast_parts.h"
#include "game/creatures/beasts/dying_beasts.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/beasts/hunt.h"
#include "game/creatures/hand_strikes.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/living/creature_tick.h"
#include "game/creatures/player_blows.h"
#include "game/creatures/remains/corpses.h"
#include "game/creatures/remains/remains.h"
#include "game/creatures/wildlife/wildlife.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/items/item_names.h"
#include "game/records/melee_strikes.h"
#include "game/records/text.h"
#include "game/tick_rows.h"
#include "world/core/pos.h"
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
                           muted, step_sound_name, [&](HostileCreature& c, float strength) {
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
        step_creatures(cs, game.events, world, game.player, on_foot(game), game.clock, game.clock_minutes, V,
                       held_item(game.items, game.player.mode), step_sound_name);
    for (const auto& [arrow, at] : did.arrived)
        arrow_hits_player(game, arrow, at);
    resolve_blows(game, did.blows);
    log_creature_census(cs, game.clock);
}

namespace {

// The strike of a bare-fist punch on the beasts, creatures and remains in front of the player,
// with the rewards of what it kills.
void resolve_punch(Game& game, const world::World& world, const FistBlow& blow) {
    const StrikeTargets struck =
        strike_targets(game.creatures, world, {blow.origin, blow.facing, blow.reach, blow.arc});
    for (const BeastDefeat& d : punch_beasts(game.creatures, game.events, game.effects, blow, struck.beasts))
        grant_loot(game, d.id, d.kind);
    punch_creatures(game.creatures, game.events, game.effects, game.player, blow, struck.creatures,
                    [&game](const CreatureKill& kill) { apply_creature_kill(game, kill); });
    shove_bodies_by_blow(game.creatures, game.events, world, blow.origin, blow.facing, blow.reach, blow.arc,
                         blow.knockback, game.clock);
}

}  // namespace

void tick_creature_hits(Game& game, const world::World& world) {
    step_punch(game.hands, game.player, game.events,
               [&](const FistBlow& blow) { resolve_punch(game, world, blow); });
}

WildStreaming wild_streaming(const Game& game, const world::World& world) {
    WildStreaming s;
    const glm::vec3 at = game.player.position;
    const glm::vec2 speed(game.player.velocity.x, game.player.velocity.z);
    s.fast_travel = glm::dot(speed, speed) > 225.0f;
    // The nearest chunk within three chunks that is not loaded yet, measured to its nearest edge.
    constexpr int32_t size = world::kChunkSize;
    const int32_t ccx = base::floor_div(base::floor_to<int32_t>(at.x), size);
    const int32_t ccz = base::floor_div(base::floor_to<int32_t>(at.z), size);
    for (int32_t dz = -3; dz <= 3; ++dz)
        for (int32_t dx = -3; dx <= 3; ++dx) {
            if (world.is_chunk_loaded(ccx + dx, ccz + dz)) continue;
            const float x0 = float((ccx + dx) * size), z0 = float((ccz + dz) * size);
            const float nx = std::clamp(at.x, x0, x0 + float(size)),
                        nz = std::clamp(at.z, z0, z0 + float(size));
            s.loaded_margin = std::min(s.loaded_margin, std::hypot(at.x - nx, at.z - nz));
        }
    return s;
}

void advance_wildlife(Game& game, const world::World& world) {
    const std::optional<WildSound> sound = tick_wildlife(game.creatures.wildlife, world, game.player.position,
                                                         game.clock, wild_streaming(game, world));
    if (sound && sound_room(game.events))
        push_sound_at(game.events, sound->name, sound->position, sound->volume, 1.0f);
}

// The creatures' rows of the tick.

namespace {

Flow bestiary_stage(Game& game, world::World& world, FrameInput&) {
    advance_wildlife(game, world);
    tick_creatures(game, world);
    age_dying_beasts(game.creatures.hostiles, world, game.player.paired_finish);
    return Flow::Next;
}

Flow corpses_stage(Game& game, world::World& world, FrameInput&) {
    advance_remains(game, world);
    return Flow::Next;
}

constexpr TickRow kCreaturesRows[] = {
    glue_row<bestiary_stage>("advance_bestiary", "water_fx"),
    glue_row<corpses_stage>("advance_corpses", "sink_beasts"),
};

}  // namespace

std::span<const TickRow> creatures_glue_rows() {
    return kCreaturesRows;
}

}  // namespace mf::game
