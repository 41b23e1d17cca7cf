#pragma once
// The cave props of the 12-block cells around the focus of a Biomes world, kept through a cell
// feed, with which of them still stand (their support solid, their body span open). The standing
// props are handed to the game's prop store, which aim, pickup, mining and collision read.
#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "world/gen/decor/cave_props.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/cell_feeds.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

struct StandingProp;

using CavePropList = std::vector<CaveProp>;

struct CavePropState {
    CellFeed<CavePropList> feed;
    // Copies of the standing floor props big enough to block bodies.
    CavePropList solid_props;
    absl::flat_hash_map<CellKey, CavePropList> cells;
    std::optional<CellKey> centre;
    uint32_t frame_count = 0;
    bool pending = false;
};

inline constexpr int32_t kCavePropRings = 3;
inline constexpr int32_t kCavePropNear = 4;

struct CavePropContext {
    uint64_t seed = 0;
    CavePropList operator()(CellKey cell) const { return cave_props_of_cell(seed, cell.x, cell.z); }
};

// A cave prop's identity: its cell and slot.
struct CavePropId {
    CellKey cell;
    uint32_t slot = 0;
};

// One pass of the pump with the focus at (x, y, z); Biomes worlds only.
void stream_cave_props(World& world, float x, float y, float z);

// The first present record of the identity's cell with that identity; none when the cell is not
// kept or no present record matches.
const CaveProp* find_cave_prop(const CavePropState& state, const CavePropId& id);
// A copy of that record.
std::optional<CaveProp> cell_decor_lookup(const World& world, const CavePropId& id);
// The nearest standing prop whose box the ray enters within `max_distance`, named (cell x, cell z,
// slot): x ± ex and z ± ez with the footprint turned by the prop's yaw at its scale (each at least
// 0.15), from its base up max(scale × height, 0.25). Props farther than max_distance + 4 from the
// origin are not tried; of two at the same distance the later one (cells in key order) wins.
std::optional<PropRayHit> cave_prop_hit(const CavePropState& state, std::array<float, 3> origin,
                                        std::array<float, 3> direction, float max_distance);
// Breaks the standing cave prop with that identity for good: the game's store takes it (the key
// joins the broken set) and the streamed record stops standing and leaves the solid list at once,
// so that it is neither drawn nor in the way until the next refresh. None when it is not standing.
std::optional<CaveProp> break_cave_prop(World& world, const CavePropId& id);

// The game's view of a streamed cave prop, named by (cell x, cell z, slot).
StandingProp standing_view(const CaveProp& prop);

// The World's streamed cave props, for tools that report on them.
const CavePropState& cave_prop_feed_of(const World& world);

}  // namespace mf::world
