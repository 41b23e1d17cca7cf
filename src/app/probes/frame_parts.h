#pragma once
// The model-part stages of a frame timed one by one, as the app frame runs them for one
// viewpoint, for the scenes that measure what each stage of a frame costs.
#include <chrono>
#include <functional>
#include <glm/vec3.hpp>
#include <map>
#include <string_view>
#include <vector>

#include "models/posed_part.h"
#include "world/stream/world_fwd.h"

namespace mf::game {
struct Game;
}

namespace mf::app {

// Milliseconds by part or section name; a name recorded twice accumulates.
using PartTimings = std::map<std::string_view, float, std::less<>>;

// Adds the time since `lap` (a negative interval counts as 0) to the entry of `name`, creating it
// at 0, moves `lap` to now and answers the entry.
float& record_lap(std::string_view name, std::chrono::steady_clock::time_point& lap, PartTimings& timing);

// The six part stages, always recorded in this order: "parts_figures", "parts_asteroids",
// "parts_ground_props", "parts_tree_models", "parts_seaside", "parts_biome_motes". The ground,
// tree, seaside and mote stages run only while the world's residency is not parked (their laps
// are recorded all the same). `parts` is emptied first and filled; `look` points the view (the
// trees are culled to it).
void time_frame_parts(const world::World& world, const game::Game& game, glm::vec3 viewpoint, glm::vec3 look,
                      float clock, std::vector<models::PosedPart>& parts, PartTimings& timing);

}  // namespace mf::app
