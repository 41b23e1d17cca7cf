#pragma once
// The spawn pass: now and then one herd of one kind appears on a ring around the player, by spawn
// class in turn, day or night, world, cover and the biome of the spot.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>

#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreaturesState;

// The creature-table name of a column's biome byte ("classic" for 0, empty when none).
std::string surface_biome_name(uint8_t biome_byte, uint8_t ext);
// The roster index's habitat key of a spawn spot: "world:" + the world's name, else "cave:" + a cave
// habitat under cover, "sea:" + a water habitat for fish, else "zone:" + the biome name ("hell" in
// the Hell world, "classic" on a classic column).
struct HabitatSpot {
    std::string_view world_name;
    bool under_cover = false;
    uint8_t spawn_class = 0;
    std::string_view biome;
    int32_t depth = 0;
    float viewer_y = 0.0f;
};
std::string spawn_habitat_key(const HabitatSpot& spot);
// The built-in list for a spot with no table entry, by class, night, cover, terrain zone, depth.
struct FallbackCase {
    uint8_t spawn_class = 0;
    bool night = false;
    bool underground = false;
    uint8_t zone = 0;
    int32_t depth = 0;
};
std::string fallback_keys(const FallbackCase& c);  // "key weight …"; empty when there is none

// One pass at game time `now`.
void spawn_pass(CreaturesState& creatures, float now, const world::World& world, glm::vec3 viewer,
                glm::vec2 facing, bool night, bool under_cover);

}  // namespace mf::game
