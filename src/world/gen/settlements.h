#pragma once
// Town sites and settlement ground: the column of a seed with the coordinate fold of Biomes
// worlds and the levelled ground of towns and pads applied, the pad site of each 128-block cell,
// and the settlement services the terrain reads (plans, templates, outlying cells, the fill).
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "world/biomes/biome.h"
#include "world/core/block.h"
#include "world/gen/column.h"

namespace mf::world {

struct BlockSink;

// ---- Settlement plans and templates ----

// One ground cell of a building template.
struct TemplateCell {
    int16_t ground = 0;
    Block surface = Block::Grass;
    bool has_water = false;
    int16_t water_level = 0;
};

// A building template: a W × D footprint of ground cells, row by row along x for each z.
struct SettlementTemplate {
    int32_t width = 0;
    int32_t depth = 0;
    std::vector<TemplateCell> cells;
};

// The one town of a towns world: which template, where its footprint starts, its biome.
struct SettlementPlan {
    uint32_t template_index = 0;
    int32_t x0 = 0;
    int32_t z0 = 0;
    Biome biome;
};

// The outlying layout of a 160-block settlement cell: a rectangle and its ground level.
struct SettlementCellLayout {
    int32_t x = 0;
    int32_t z = 0;
    int32_t width = 0;
    int32_t depth = 0;
    int32_t level = 0;
};

// The building-template table, built once.
const std::vector<SettlementTemplate>& town_templates();

// The seed's town plan, or none.
std::optional<SettlementPlan> settlement_plan_of_seed(uint64_t seed);

// The outlying layout of the 160-block cell (cx, cz), or none.
std::optional<SettlementCellLayout> settlement_cell(uint64_t seed, int32_t cx, int32_t cz);

// Whether the seed builds towns (a Biomes world with `cities` on and templates present).
bool settlements_enabled(uint64_t seed);

// Whether trees and landmarks must keep off column (x, z): near the town footprint, the building
// rectangle of its 160-block cell, or a road.
bool near_settlement(uint64_t seed, int32_t x, int32_t z);

// Zero off settlement ground; bit 0 set on a settlement's ground.
uint32_t settlement_ground_packed(uint64_t seed, int32_t x, int32_t z);

// The spawn point inside the seed's settlement, if it has one.
std::optional<std::array<float, 3>> settlement_spawn_point(uint64_t seed);

// Puts the settlement buildings' blocks that fall inside the sink's box.
void fill_settlement_blocks(uint64_t seed, BlockSink& sink);

// ---- Town sites and settlement ground ----

// The pad site of the 128-block cell (cx, cz): 34 to 93 blocks into the cell on dry, level
// lowland, in one cell of four; none otherwise.
std::optional<std::pair<int32_t, int32_t>> settlement_site_in_cell(uint64_t seed, int32_t cx, int32_t cz);

// The column that every consumer reads: the natural column with the Biomes fold, the town ground
// of a towns world or the pads of any other Islands or Biomes world.
Column settlement_ground_at(uint64_t seed, int32_t x, int32_t z);

// The town ground of a towns world at (x, z) over the natural column `natural`, for a plan and
// its template. A template with an empty footprint levels nothing.
Column town_ground_column(uint64_t seed, const Column& natural, int32_t x, int32_t z,
                          const SettlementPlan& plan, const SettlementTemplate& town);

}  // namespace mf::world
