#pragma once
// The density stage of the woodland survey: over 4.8 km around a spot, ground props and trees
// per hectare by ecozone, wooded land split by the deep-forest weight into deep, edge and open.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json.h"
#include "models/posed_part.h"
#include "world/gen/decor/ground_prop_placement.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

// The woodland layer of a deep-forest weight: "deep" above 0.6, "edge" above 0.05, else "open".
std::string woodland_layer(float weight);

// The "density_survey" object for the spot (x, z), over the square of the given half extent.
base::json::Value survey_woodland_density(uint64_t seed, int32_t x, int32_t z, int32_t half_extent = 2400);

// Flora placed per biome: tiles whose centre column has the biome, props, distinct species.
struct FloraBiomeTally {
    uint32_t cells = 0;
    uint32_t props = 0;
    uint64_t species = 0;
};
// One {"cells", "props", "species", "props_per_ha"} object per biome; a tile covers 0.0144 ha and
// the density is null without cells.
base::json::Value flora_props_entries(const std::map<std::string, FloraBiomeTally>& per_biome);

// The catalogue's mean triangles of the given levels, each rounded to a whole number.
std::array<double, 3> mean_species_triangles(const std::array<std::size_t, 3>& levels, double divisor);

// The flora placement survey around the core point: the 240-block square of flora tiles around
// it, a wide sample of 1,764 tiles over about 10 km, and the baked species' statistics.
base::json::Value survey_flora_placement(uint64_t seed, float core_x, float core_z);

// The deep-forest core nearest the spot: the first column, over rings of radius 16·l blocks
// (l = 0 … 94, 8·l points each, one at l = 0), with a surface height of 5 or more and a
// deep-forest weight of at least 0.9; none within 1.5 km.
std::optional<std::array<int32_t, 2>> deep_forest_core(uint64_t seed, int32_t x, int32_t z);

// The standing ground props of the world's loaded lists within `radius` blocks of the eye (in
// three dimensions), in the lists' key order.
std::vector<GroundProp> standing_ground_props_within(const World& world, const glm::vec3& eye, float radius);

// Footprint columns of the props where a plant would grow: five points per prop (the centre and
// the corners of 0.7 of its turned half size), each tested on the ground of its column.
uint64_t grass_in_prop_footprints(const World& world, std::span<const GroundProp> props);

// The triangles of the parts' atlas shapes (an id of 0 or past the atlas stops the thread).
uint64_t part_triangles(std::span<const models::PosedPart> parts);

// The flora checks at the eye of a loaded world: what the flora stage draws at each detail preset,
// the standing flora within 30 blocks (by layer and species), how many of them have grass growing
// under their centre, and the flora parts of the frame's draw list. Keys: "parts_drawn",
// "within_30m", "species_within_30m", "within_30m_per_layer", "grass_at_flora_centres",
// "per_detail_preset".
base::json::Value::Object flora_near_checks(const World& world, const glm::vec3& eye,
                                            std::span<const models::PosedPart> draw);

}  // namespace mf::world
