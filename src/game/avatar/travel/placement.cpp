#include "game/avatar/travel/placement.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/avatar/avatar_state.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/body_box.h"
#include "game/core/sight/world_probes.h"
#include "game/records/headings.h"
#include "models/posing.h"
#include "world/stream/world.h"

namespace mf::game {

glm::vec3 free_spot_above(const world::World& world, glm::vec3 position) {
    glm::vec3 found = position;
    for (int lift = 0; lift <= 800; ++lift) {
        const glm::vec3 p = position + glm::vec3(0.0f, static_cast<float>(lift), 0.0f);
        if (!box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, p)) {
            found = p;
            break;
        }
    }
    return found;
}

void set_player_place(Player& player, AvatarState& avatar, const world::World& world, glm::vec3 found,
                      float yaw, float pitch) {
    player.position = found;
    player.velocity = glm::vec3(0.0f);
    player.yaw = player.body_yaw = wrap_turn(yaw);
    player.pitch = std::clamp(pitch, -1.43f, 1.4f);
    renew_feet_water(player, avatar, probe_water_surface(world, found, false), false);
}

glm::vec3 place_player_at(Player& player, AvatarState& avatar, Events& events, const world::World& world,
                          glm::vec3 position, float yaw, float pitch) {
    const glm::vec3 found = free_spot_above(world, position);
    set_player_place(player, avatar, world, found, yaw, pitch);
    post_notice(events, PlayerPlaced{});
    return found;
}

void set_down_at(Player& player, AvatarState& avatar, const world::World& world, glm::vec3 p, float drop) {
    player.position = player.prev_position = p;
    player.velocity = player.prev_velocity = glm::vec3(0.0f);
    player.flying = 0;
    player.crouched = 0;
    player.grounded = 0;
    avatar.hang.reset();
    avatar.climb.reset();
    avatar.descent_time = drop > 2.0f ? drop / 3.5f + 4.0f : 0.0f;
    avatar.descent_floor = p.y - drop;
    renew_feet_water(player, avatar, probe_water_surface(world, p, false), false);
}

void teleport_player(Player& player, AvatarState& avatar, Events& events, const world::World& world,
                     glm::vec3 p, float drop) {
    set_down_at(player, avatar, world, p, drop);
    post_notice(events, PlayerSetDown{p, seat_hip_height()});
}

void renew_feet_water(const Player& player, AvatarState& avatar, const WaterSurface& water, bool eye_under) {
    FeetWater& w = avatar.water;
    w.in_water = water.in_water != 0;
    w.surface_found = water.found != 0;
    w.surface = water.height;
    w.submersion =
        !water.in_water ? 0.0f : (eye_under || !water.found ? 1.7f : water.height - player.position.y);
    w.submersion_weight = std::clamp(w.submersion / 1.43f, 0.0f, 1.0f);
}

float seat_hip_height() {
    const models::PlayerRig& rig = models::player_rig();
    return rig.model->bones.at(rig.right_leg).pivot[1];
}

}  // namespace mf::game
