#pragma once
// The rocket the player's look points at.
#include <optional>

#include "game/core/sight/view_ray.h"
#include "game/spacecraft/play/rocket_cabin.h"

namespace mf::game {

struct SpacecraftState;

// The rocket the look ray points at and the point on it in its frame: the ray from the bobbing
// eye along the view (first person) or from the camera (the other views), reaching 5.9 beyond the
// eye (`look.head`).
std::optional<RocketPick> pick_rocket(const SpacecraftState& spacecraft, const ViewRay& look);

}  // namespace mf::game
