#pragma once
// The ground props of the 12-block cells around the focus, kept by the streaming pump through a
// cell feed (inner rings here, outer rings on the feed's worker), with which of them still stand
// on their ground, the standing solid ones, and which stand on snow.
#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "world/gen/decor/ground_prop_placement.h"
#include "world/seeds/world_kind.h"
#include "world/stream/feeds/cell_feeds.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

using GroundPropList = std::vector<GroundProp>;

struct GroundPropCells {
    CellFeed<GroundPropList> feed;
    // Copies of the standing props of a solid kind, for collisions.
    GroundPropList solid_props;
    absl::flat_hash_map<CellKey, GroundPropList> cells;
    std::optional<CellKey> focus_cell;
    uint32_t pass_counter = 0;
    bool busy = false;
};

inline constexpr int32_t kGroundPropRings = 5;
inline constexpr int32_t kGroundPropNear = 4;

// What a cell's payload needs besides its key; copied into the feed's worker.
struct GroundPropContext {
    uint64_t seed = 0;
    std::array<float, 3> spawn_point{};
    ForestGenerator forest = ForestGenerator::Models;

    GroundPropList operator()(CellKey cell) const;
};

// Whether a kind blocks bodies: a fixed set of the loose kinds, the catalogue's flag above.
bool ground_prop_kind_solid(uint16_t kind);

// The props of a cell as the world keeps them: placed, none within 6 blocks of the spawn point,
// none near a model tree, snowy ones marked.
GroundPropList ground_props_of_cell(const GroundPropContext& context, CellKey cell);
// Keeps, in order, the props that no tree stands near.
void remove_props_near_trees(GroundPropList& props, uint64_t seed);
// Marks the props that rest wholly on snow or ice, unless a tree on green ground stands within
// 44 blocks of the cell's centre.
void mark_snowy_props(uint64_t seed, CellKey cell, GroundPropList& props);

// One pass of the pump on an Islands or Biomes world with the focus at (x, z).
void update_ground_prop_cells(World& world, float x, float z);

// The World's streamed ground props, for tools that report on them.
const GroundPropCells& ground_prop_cells_of(const World& world);

}  // namespace mf::world
