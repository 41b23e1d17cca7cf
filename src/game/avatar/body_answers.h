#pragma once
// The avatar's answers to what the hands ask of the player's body within their own steps
// (game/core/reach/body_reach.h): the look from the bobbing head, the use gesture, the reward
// flash, the walk's speed, the view's near-wall factor, the ease into a finish's pose and the
// quicksand's hold.
#include "game/core/core_fwd.h"
#include "game/core/reach/body_reach.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct AvatarState;

struct BodyAnswers final : BodyReach {
    const Player& player;
    AvatarState& avatar;
    const world::World& world;
    BodyAnswers(const Player& player, AvatarState& avatar, const world::World& world)
        : player(player), avatar(avatar), world(world) {}
    ViewRay look() override;
    void use_gesture() override;
    float& reward_flash() override;
    float speed() override;
    float& near_wall() override;
    void ease_in_finish() override;
    std::optional<glm::vec3> quicksand_anchor() override;
};

}  // namespace mf::game
