#pragma once
// The sea floor around the focus of a Biomes world, kept through cell feeds: the sea decoration
// of the 10-block sea cells, with which props still stand on intact seabed and the standing large
// ones; and the sea and river life of the 8-block tiles, with which pieces still have their floor
// and water.
#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "world/gen/waters/river_life.h"
#include "world/gen/waters/sea_decor.h"
#include "world/gen/waters/sea_life.h"
#include "world/stream/feeds/cell_feeds.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

using SeaDecorList = std::vector<SeaDecor>;

struct SeaDecorState {
    CellFeed<SeaDecorList> feed;
    absl::flat_hash_map<CellKey, SeaDecorList> cells;
    // Copies of the supported props large enough to block bodies.
    SeaDecorList solid_props;
    std::optional<CellKey> centre;
    uint32_t frame_count = 0;
    bool pending = false;
};

inline constexpr int32_t kSeaDecorRings = 5;
inline constexpr int32_t kSeaDecorNear = 2;

struct SeaDecorContext {
    uint64_t seed = 0;
    SeaDecorList operator()(CellKey cell) const { return sea_decor_of_cell(seed, cell.x, cell.z); }
};

// Whether every seabed column under the prop is loaded and solid.
bool sea_decor_supported(const World& world, const SeaDecor& prop);

// One pass of the pump with the focus at (x, z); Biomes worlds only. The supported flags and the
// solid list are refreshed when the cells change and every sixth pass.
void stream_sea_decor(World& world, float x, float z);

// The World's sea decoration, for tools that report on it.
const SeaDecorState& sea_decor_of(const World& world);

using SeaLifeList = std::vector<SeaLifePlacement>;

struct SeaLifeState {
    CellFeed<SeaLifeList> feed;
    absl::flat_hash_map<CellKey, SeaLifeList> tiles;
    std::optional<CellKey> centre;
    uint32_t frame_count = 0;
    bool pending = false;
};

inline constexpr int32_t kSeaLifeRings = 6;
inline constexpr int32_t kSeaLifeNear = 2;

struct SeaLifeContext {
    uint64_t seed = 0;
    SeaLifeList operator()(CellKey tile) const { return sea_life_of_tile(seed, tile.x, tile.z); }
};

// Whether the block under the piece's cell is solid ground and every block from the cell up to
// its top is water (all loaded).
bool sea_life_live(const World& world, const SeaLifePlacement& piece);

// One pass of the pump with the focus at (x, z); Biomes worlds only. The live flags are refreshed
// when the tiles change and every sixth pass.
void stream_sea_life(World& world, float x, float z);

const SeaLifeState& sea_life_of(const World& world);

}  // namespace mf::world

namespace mf::world {

using RiverLifeList = std::vector<RiverLifePlacement>;

struct RiverLifeState {
    CellFeed<RiverLifeList> feed;
    absl::flat_hash_map<CellKey, RiverLifeList> tiles;
    std::optional<CellKey> centre;
    uint32_t frame_count = 0;
    bool pending = false;
};

inline constexpr int32_t kRiverLifeRings = 6;

struct RiverLifeContext {
    uint64_t seed = 0;
    RiverLifeList operator()(CellKey tile) const { return river_life_of_tile(seed, tile.x, tile.z); }
};

// One pass of the pump with the focus at (x, z); Biomes worlds only. A piece is live while the
// block under it is solid ground and its cell is open (water or air), in-water pieces with water
// up to their top.
void stream_river_life(World& world, float x, float z);

const RiverLifeState& river_life_of(const World& world);

}  // namespace mf::world
