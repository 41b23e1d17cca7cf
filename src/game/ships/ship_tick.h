#pragma once
// The ships' stage of the tick: every ship near enough takes its step, the player aboard is
// carried along, and the ship the player is on creaks and throws its bow wave.
#include <cstdint>

namespace mf::world {
class World;
}

namespace mf::game {

struct Events;
struct Player;
struct ShipsState;
struct SplashState;

// One tick of the ships. `zoom` is the helm camera's zoom factor (0 is read as 1); `clock` the
// game time in seconds.
void tick_ships(ShipsState& ships, Player& player, Events& events, SplashState& splash, float& zoom,
                float clock, const world::World& world);

}  // namespace mf::game
