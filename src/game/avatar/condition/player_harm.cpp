#include "game/avatar/condition/player_harm.h"

#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/core/player.h"

namespace mf::game {

void hurt_player(Player& player, AvatarState& avatar, Events& events, float clock, HarmReach& reach,
                 float damage, glm::vec3 direction) {
    if (!can_take_hit(player, avatar)) return;
    if (reach.shield_takes(player.position, damage)) {
        avatar.hurt_cooldown = 0.3f;
        return;
    }
    const float taken = take_hit(player, damage);
    // The boat's hull effects play even when the body took nothing.
    reach.boat_takes(taken * 0.5f);
    if (feel_hit(player, avatar, events, taken))
        begin_player_fall(player, avatar, events, clock, reach, direction.x, direction.z);
}

void begin_player_fall(Player& player, AvatarState& avatar, Events& events, float clock, HarmReach& reach,
                       float dir_x, float dir_z) {
    if (player.paired_finish) return;
    cry_fall(player, events);
    start_fall(player, avatar, clock, reach.arms_pose(), dir_x, dir_z);
    reach.body_fallen();
}

}  // namespace mf::game
