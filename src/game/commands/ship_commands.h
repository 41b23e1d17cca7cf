#pragma once
// The "/ship" command (a ship launched ahead of the player, or the nearest afloat ship set on
// fire) and the words of taking a ship's helm. The ships' names and their geometry are the ships'
// own: the caller hands them over.
#include <cstdint>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

namespace mf::game {

struct Events;
struct Player;
namespace saved {
struct Ship;
}

// A ship kind's display name.
using ShipName = std::string_view (*)(uint8_t kind);

// Whether the player may take the helm of `ship`; a burning ship is refused with a line.
bool ship_helm_open(const saved::Ship& ship, Events& events);
// The player at the helm of `ship`: facing its heading, standing, with the wheel's sound at
// `wheel` (in the world) and a line naming the ship.
void take_ship_helm(const saved::Ship& ship, Player& player, Events& events, glm::vec3 wheel,
                    std::string_view name);
// `word`: 0 sloop, 1 cog, 2 galleon launch that ship; 3 burn sets the nearest afloat ship to `me`
// on fire.
void ship_chat_command(std::vector<saved::Ship>& ships, glm::vec3 me, Events& events, uint8_t word,
                       ShipName name);

}  // namespace mf::game
