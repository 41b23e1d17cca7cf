#pragma once
// Which rocket the player points at, and whether the player is aboard one.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"

namespace mf::game {

struct SpacecraftState;

// The rocket the look ray points at and the point on it in its frame; the earlier of two at the
// same distance. The ray leaves `origin` (the camera) along the unit `direction` and reaches
// 5.9 beyond the eye however far behind it the camera stands. (`pick_rocket` in rocket_look.h
// takes the ray from the player's look.)
struct RocketPick {
    uint64_t index = 0;
    glm::vec3 point{0.0f};
};
std::optional<RocketPick> pick_rocket_along(const SpacecraftState& spacecraft, glm::vec3 eye,
                                            glm::vec3 origin, glm::vec3 direction);

// The first rocket near enough whose cabin holds the player's eye point (one above the feet);
// none while flying.
std::optional<uint64_t> rocket_cabin_of(const SpacecraftState& spacecraft, const Player& player);
// Aboard a rocket: at its helm, or standing in its cabin.
bool player_in_rocket_cabin(const SpacecraftState& spacecraft, const Player& player);

}  // namespace mf::game
