#include "game/avatar/avatar_save.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/condition/player_harm.h"
#include "game/avatar/motion/locomotion_parts.h"
#include "game/avatar/travel/placement.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/core/sight/body_box.h"
#include "game/core/sight/world_probes.h"
#include "game/core/snapshot_views.h"
#include "game/records/headings.h"
#include "game/records/saved/player_record.h"
#include "game/records/saved/record_helpers.h"
#include "models/avatar/finisher.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// A saved place is taken back only when it is a real place in this world and the body fits there.
bool usable_position(glm::vec3 p, const world::World& world) {
    if (!finite(p) || p.y <= -50.0f) return false;
    if (std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}) >= 1'000'000.0f) return false;
    return !box_hits_solid(0.28f, 1.78f, world, p);
}

// A saved fall is taken back only while its numbers hold: its times, sides and room are finite;
// the collapse time and the room are clamped, and ground offsets of 18 blocks or more (or not
// numbers) are forgotten.
std::optional<PlayerFall> usable_fall(const std::optional<PlayerFall>& saved) {
    if (!saved) return std::nullopt;
    const PlayerFall& f = *saved;
    for (const float v : {f.time, f.side, f.heading, f.start_heading, f.room})
        if (!std::isfinite(v)) return std::nullopt;
    PlayerFall out = f;
    out.time = std::clamp(f.time, 0.0f, 60.0f);
    out.elapsed = std::min(std::isfinite(f.elapsed) ? std::max(f.elapsed, out.time) : out.time, 60.0f);
    out.room = std::clamp(f.room, 0.0f, 1.0f);
    if (!std::all_of(f.ground.begin(), f.ground.end(),
                     [](float g) { return std::isfinite(g) && g * g < 324.0f; }))
        out.ground = {};
    return out;
}

// A saved finish goes on only against a living Rirarod partner (one the record does not count
// defeated) near the player, with the sequence's own partner kind and every number inside what a
// finish can reach.
bool usable_finish(const Finish& f, const Player& player, const saved::GameSave& save) {
    if (f.kind != CreatureKind::Rirarod || !(player.health > 0.0f)) return false;
    if (std::ranges::find(save.defeated, f.creature_id) != save.defeated.end() || f.sequence == Sequence::Pin)
        return false;
    const bool partner_sequence = f.sequence == Sequence::Sidestep || f.sequence == Sequence::Leap;
    if (f.beast.has_value() != partner_sequence) return false;
    for (const float v :
         {f.center.x, f.center.y, f.center.z, f.yaw, f.creature_yaw, f.lunge, f.time, f.side, f.aim})
        if (!std::isfinite(v)) return false;
    const glm::vec3 d = f.center - player.position;
    if (!(glm::dot(d, d) < 20.0f) || f.lunge < -0.8f || f.lunge > 1.9f || !(std::abs(f.aim) < 1.2f))
        return false;
    const float length = models::finish_script(static_cast<uint8_t>(f.sequence)).end;
    return f.time >= 0.0f && f.time < length && f.creature_health != 0 && (f.side == 1.0f || f.side == -1.0f);
}

void restore_condition(AvatarState& avatar, RestoreContext& context, const saved::GameSave& save) {
    // The game is fresh from `new_game`, so the player's short timers are already at rest.
    Player& player = context.player;
    player.velocity = glm::vec3(0.0f);
    player.yaw = player.body_yaw = wrap_turn(save.yaw);
    player.pitch = std::isfinite(save.pitch) ? std::clamp(save.pitch, -1.43f, 1.4f) : 0.0f;
    player.health = std::isfinite(save.health) ? std::clamp(save.health, 0.0f, 1.0f) : 1.0f;
    avatar.fall_pose = restore_fall_pose(save.fall_pose);
    avatar.fallen.reset();
    if (player.health == 0.0f) {
        // A save made while the player lay fallen: its fall, or a fresh one facing the body.
        avatar.fallen = usable_fall(save.fallen);
        if (!avatar.fallen) {
            const std::vector<FallJoint> pose = avatar.fall_pose;
            begin_player_fall(player, avatar, context.events, context.clock, context.harm, 0.0f, 0.0f);
            avatar.fall_pose = pose;
            sweep_fall_room(*avatar.fallen, context.world, player.position);
        }
    }
    player.stamina = std::isfinite(save.stamina) ? std::clamp(save.stamina, 0.0f, 1.0f) : 1.0f;
    player.mode = save.mode;
    player.camera_mode = save.third_person ? (save.front_camera ? 2 : 1) : 0;
    // Only a Dreamer flies.
    player.flying = save.flying && player.mode == GameMode::Dreamer ? 1 : 0;
    avatar.flight_weight = player.flying ? 1.0f : 0.0f;
    player.paired_finish.reset();
    if (save.paired_finish && usable_finish(*save.paired_finish, player, save))
        player.paired_finish = save.paired_finish;
}

// The water and the ground around a restored player. Where the chunks are still awaited, the
// player is neither in water nor on the ground (on dry land in the air) until the first tick looks.
void restore_water_and_ground(AvatarState& avatar, RestoreContext& context) {
    const world::World& world = context.world;
    Player& player = context.player;
    const bool area_known =
        !context.awaiting_chunks || world.is_chunk_loaded(base::floor_to<int32_t>(player.position.x),
                                                          base::floor_to<int32_t>(player.position.z));
    player.submerged = area_known && !player.flying &&
                       point_under_water(world, player.position + glm::vec3(0.0f, 0.58f, 0.0f));
    player.eye_height = player.submerged ? 1.52f : 1.61f;
    player.head_under = 0;
    if (area_known) {
        player.head_under = point_under_water(world, view_bob_offset(player)) ? 1 : 0;
        renew_feet_water(player, avatar, probe_water_surface(world, player.position, player.head_under != 0),
                         player.head_under != 0);
    }
    player.grounded = area_known && box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world,
                                                   player.position - glm::vec3(0.0f, 0.025f, 0.0f));
}

}  // namespace

void save_avatar(const AvatarState& avatar, const SnapshotViews& views, saved::GameSave& out) {
    const Player& player = views.player;
    out.position = avatar.climb                  ? avatar.climb->end
                   : avatar.quicksand.state != 2 ? avatar.quicksand.anchor
                                                 : player.position;
    out.yaw = player.yaw;
    out.pitch = player.pitch;
    out.health = player.health;
    out.fallen = avatar.fallen;
    out.fall_pose = avatar.fall_pose;
    out.stamina = player.stamina;
    out.mode = player.mode;
    out.paired_finish = player.paired_finish;
    out.third_person = player.camera_mode != 0;
    out.front_camera = player.camera_mode == 2;
    out.flying = player.flying != 0;
}

void restore_avatar(AvatarState& avatar, RestoreStage stage, RestoreContext& context,
                    const saved::GameSave& save) {
    if (stage == RestoreStage::Position) {
        const glm::vec3 place =
            usable_position(save.position, context.world) ? save.position : find_free_spot(context.world);
        context.player.position = context.player.prev_position = place;
    } else if (stage == RestoreStage::State) {
        restore_condition(avatar, context, save);
    } else if (stage == RestoreStage::WaterGround) {
        restore_water_and_ground(avatar, context);
    }
}

}  // namespace mf::game
