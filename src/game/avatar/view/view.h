#pragma once
// Where the frame's camera stands and looks: the player's eyes, or, once a fall has its shot,
// the move from the eyes to the fallen body.
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct AvatarState;

struct PlayerView {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f, 0.0f, -1.0f};
};

PlayerView player_view(const Player& player, const AvatarState& avatar, const world::World& world);

}  // namespace mf::game
