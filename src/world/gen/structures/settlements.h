#pragma once
// Settlements: the town plan of a seed (town template, origin, roads), the structure sites of
// the 160-column cells, the queries about settlement ground, and the settlement fill that writes
// driftwood, the town, its roads and structure sites (or, without a town, the old buildings of
// the 128-column sites) into any block sink. Also the settlement-aware column every consumer
// reads.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "world/climate/biome.h"
#include "world/core/block.h"
#include "world/water/column.h"

namespace mf::world {

struct BlockSink;
struct LodTileTarget;
struct SinkBox;
struct Template;

// ---- Plan ----

// A road from a town exit out to dry land: the deck level at steps 0..n+2 from the start, which
// lies one step outside the exit; step k is at start + k·dir.
struct Road {
    std::vector<int32_t> profile;
    int32_t start_x = 0;
    int32_t start_z = 0;
    int32_t dir_x = 0;
    int32_t dir_z = 0;
};

struct SettlementPlan {
    std::vector<Road> roads;
    uint64_t town = 0;  // index into town_templates()
    int32_t origin_x = 0;
    int32_t origin_z = 0;
    std::optional<Biome> biome;
};

using SharedPlan = std::shared_ptr<const SettlementPlan>;

// Whether the seed has a town: registered, a Biomes world, `cities` on and towns present.
bool settlements_enabled(uint64_t seed);

// The seed's plan, built on first use and cached; null exactly when settlements are disabled. The
// reference is this thread's last answer: it holds until the thread asks for another seed, or for
// the same seed after a new registration.
const SharedPlan& settlement_plan_of_seed(uint64_t seed);

// ---- Structure sites ----

struct StructureSite {
    uint64_t template_index = 0;  // into structure_templates()
    int32_t x0 = 0;
    int32_t z0 = 0;
    int32_t width = 0;
    int32_t depth = 0;
    int32_t ground_y = 0;
    uint8_t rotation = 0;
};

// The structure site of the 160-column cell (cx, cz), if any.
std::optional<StructureSite> settlement_cell(uint64_t seed, int32_t cx, int32_t cz);

// The world rectangle (min x, min z, max x, max z) of all columns of the placed template.
std::array<int32_t, 4> structure_bounds(const StructureSite& site, const Template& t);

// ---- Queries ----

// In or next to the town, a structure footprint or a road.
bool near_settlement(uint64_t seed, int32_t x, int32_t z);
// Within the wider margins of the town or a structure (roads not tested).
bool near_settlement_wide(uint64_t seed, int32_t x, int32_t z);
// (origin x, origin z, width, depth) of the town.
std::optional<std::array<int32_t, 4>> settlement_info(uint64_t seed);
std::optional<std::pair<int32_t, int32_t>> settlement_centre(uint64_t seed);
std::optional<std::array<float, 3>> settlement_spawn_point(uint64_t seed);
// Whether (x, z) lies on the town's built ground: inside the town footprint, where the ground
// is paving, floor or road rather than soil (Grass, Dirt, Moss, Mud, CoarseDirt, Podzol, Sand,
// Snow). The column there reads its stone as the surface, so plant life must ask.
bool town_paved_at(uint64_t seed, int32_t x, int32_t z);

struct SiteSummary {
    int32_t x = 0;
    int32_t z = 0;
    uint8_t category = 0;
    std::string name;
};
std::vector<SiteSummary> settlement_sites_in_rect(uint64_t seed, int32_t min_x, int32_t min_z, int32_t max_x,
                                                  int32_t max_z);

// Zero off settlement ground; bit 0 set on or around the town and structure sites, where caves
// keep out.
uint32_t settlement_ground_packed(uint64_t seed, int32_t x, int32_t z);

// ---- Fill ----

// Everything the settlement layer adds inside the sink's box, after the plain terrain.
void settlement_fill(uint64_t seed, BlockSink& sink);

// The Plaster, Tiles and Timber the fill writes around the 128-column town sites within
// `radius` cells of the origin; 0 for seeds without a town.
uint32_t count_old_building_blocks(uint64_t seed, int32_t radius);

// The structure pass of a far-voxel tile: the fill into the tile's structure map over `box`.
void collect_far_voxel_structures(uint64_t seed, LodTileTarget& tile, const SinkBox& box);

// ---- Town sites and settlement ground ----

// The pad site of the 128-column cell (cx, cz): 34 to 93 columns into the cell on dry, level
// lowland, in one cell of four; none otherwise.
std::optional<std::pair<int32_t, int32_t>> settlement_site_in_cell(uint64_t seed, int32_t cx, int32_t cz);

// The column that every consumer reads: the natural column with the Biomes fold, the town ground
// of a towns world or the pads of any other Islands or Biomes world.
Column settlement_ground_at(uint64_t seed, int32_t x, int32_t z);

// The town ground at (x, z) over the natural column, for a plan and its town template.
Column town_ground_column(uint64_t seed, const Column& natural, int32_t x, int32_t z,
                          const SettlementPlan& plan, const Template& town);

}  // namespace mf::world
