#pragma once
// The avatar's answers to the other systems' stages (game/core/strike_services.h): the rower's
// keys and look go through the avatar's own steps at once, so the oars turn the view on from the
// look of the same stage.
#include <cstdint>

#include "game/core/strike_services.h"

namespace mf::game {

struct AvatarState;
struct Events;
struct Player;

struct AvatarAnswers final : AvatarControls {
    Player& player;
    AvatarState& avatar;
    Events& events;

    AvatarAnswers(Player& player, AvatarState& avatar, Events& events)
        : player(player), avatar(avatar), events(events) {}
    void helm_input(FrameInput& input, bool at_helm, uint64_t selected, float& ship_zoom) override;
    void look_and_flight(FrameInput& input) override;
    void knocked_down() override;
};

}  // namespace mf::game
