#pragma once
// The continuous sounds of the ships and rowboats around the listener, asked for once a frame and
// added to the frame's other loops. Nothing is positioned: each loop plays once, at the loudest
// volume any ship or boat asks for it.
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "world/stream/world_fwd.h"

namespace mf::game {

struct ShipsState;

struct ShipLoop {
    std::string_view name;
    float volume = 0.0f;
};

// Adds one request: a volume of 0.003 or less is dropped; a name already listed keeps the larger
// volume; a NaN is dropped.
void add_ship_loop(std::vector<ShipLoop>& loops, std::string_view name, float volume);

// The ships (within 220 of their reach) then the rowboats (within 60) heard from `listener`; the
// ship the player steers or stands on, and the boat rowed, are heard at full.
std::vector<ShipLoop> update_ship_loop_sounds(const ShipsState& ships, const world::World& world,
                                              glm::vec3 listener);

}  // namespace mf::game
