#pragma once
// The avatar's answers to the other systems' stages (game/core/strike_services.h): the rower's
// keys and look go through the avatar's own steps at once, so the oars turn the view on from the
// look of the same stage; the hurt and the fall reach the shield, a boat and the hands through
// the game's `HarmReach`.
#include <cstdint>

#include "game/core/core_fwd.h"
#include "game/core/reach/strike_services.h"

namespace mf::game {

struct AvatarState;
struct HarmReach;

struct AvatarAnswers final : AvatarControls {
    Player& player;
    AvatarState& avatar;
    Events& events;
    const float& clock;  // the game's clock, read when a fall keeps the pose
    HarmReach& reach;

    AvatarAnswers(Player& player, AvatarState& avatar, Events& events, const float& clock, HarmReach& reach)
        : player(player), avatar(avatar), events(events), clock(clock), reach(reach) {}
    void helm_input(FrameInput& input, bool at_helm, uint64_t selected, float& ship_zoom) override;
    void look_and_flight(FrameInput& input) override;
    void knocked_down() override;
    void hurt(float damage, glm::vec3 direction) override;
    void fall(float dir_x, float dir_z) override;
};

}  // namespace mf::game
