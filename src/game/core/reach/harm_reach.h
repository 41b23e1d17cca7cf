#pragma once
// What a hit and a fall of the player's body reach outside the avatar (the avatar's
// `hurt_player` and `begin_player_fall`), answered at once by their owners.
#include <glm/vec3.hpp>

namespace mf::game {

struct ArmsPoseInput;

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

}  // namespace mf::game
