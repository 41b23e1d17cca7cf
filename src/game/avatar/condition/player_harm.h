#pragma once
// The hurt and the fall of the player's body, with what they reach beyond the avatar: a hit meets
// the shield in hand and a rowed boat, and a fall stops the hands and clears the aim.
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"

namespace mf::game {

struct ArmsPoseInput;
struct AvatarState;

// What a hit and a fall reach outside the avatar, answered at once by their owners.
struct HarmReach {
    // The shield in hand takes the hit whole: true when it did.
    virtual bool shield_takes(glm::vec3 feet, float damage) = 0;
    // A rowed boat takes `share` of the blow the body took; nothing when the player rows none.
    virtual void boat_takes(float share) = 0;
    // The arms as the figure stands now, read when the fall keeps the body's pose.
    virtual ArmsPoseInput arms_pose() = 0;
    // Every transient action of the hands and the gadgets ends and the aim clears.
    virtual void body_fallen() = 0;

protected:
    ~HarmReach() = default;
};

// Takes damage (a shield absorbs it first; scaled by the difficulty) in Normal mode while no
// finish runs and the hurt cooldown is 0; a rowed boat takes half the blow; a hit that empties
// health makes the player fall towards `direction`.
void hurt_player(Player& player, AvatarState& avatar, Events& events, float clock, HarmReach& reach,
                 float damage, glm::vec3 direction);
// The player's fall towards (dir_x, dir_z), none during a paired finish: health 0, the fall state
// with the pose the figure stands in, the hands and gadgets idle, the aim cleared.
void begin_player_fall(Player& player, AvatarState& avatar, Events& events, float clock, HarmReach& reach,
                       float dir_x, float dir_z);

}  // namespace mf::game
