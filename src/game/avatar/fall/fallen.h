#pragma once
// The fallen player, and death in a vacuum.
#include <functional>
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct AvatarState;
struct EffectsState;
struct PlayerFall;

// Whether the point lies in the lunar region of the overworld sky.
bool in_lunar_region(glm::vec3 p);
// The player's fall towards (dir_x, dir_z) as the caller starts it, the hands and the aim with it.
using FallStart = std::function<void(float dir_x, float dir_z)>;

// Death in a vacuum: a living, standing player in Normal mode who is above the air (height over
// 1000 on the home world), in the lunar region, on the Moon or on an airless outer body dies at
// once, unless in a rocket's cabin, and floats (in space) or tips over (on the Moon) as a frozen
// body; the frost follows the frozen body.
void advance_orbit(Player& player, AvatarState& avatar, Events& events, const world::World& world,
                   bool in_rocket_cabin, const FallStart& fall);

// How far the collapse of a fall has gone, 0 at the fall to 1 once complete (1.58 s in).
float collapse_share(const PlayerFall& fall);
// The fallen player's branch: the respawn key once the collapse is complete, else the body's
// motion, the quicksand's pin and the thud.
bool fallen_wants_respawn(const AvatarState& avatar, const FrameInput& input);
void fallen_body_step(Player& player, AvatarState& avatar, Events& events, EffectsState& effects, float clock,
                      const world::World& world);

}  // namespace mf::game
