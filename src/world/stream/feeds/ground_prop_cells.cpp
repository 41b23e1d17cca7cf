#include "world/stream/feeds/ground_prop_cells.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>

#include "base/num.h"
#include "world/biomes/ground_props.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

bool snow_or_ice(Block b) {
    return b == Block::Snow || b == Block::PackedIce;
}

// A prop with no support counts as resting on snow.
bool on_snow(const GroundProp& p) {
    return std::all_of(p.cells.begin(), p.cells.end(),
                       [](const PropCell& c) { return snow_or_ice(c.block); });
}

bool one_of(Block b, std::initializer_list<Block> list) {
    return std::find(list.begin(), list.end(), b) != list.end();
}

// Whether a tree's ground (surface class c, surface block b) is green enough to keep the snow off.
bool green_ground(uint8_t c, Block b) {
    using B = Block;
    const auto dark = {B::Snow, B::Blackstone, B::Ash, B::FungusStem, B::Bone};
    if (c == 0) return b == B::Grass || b == B::Moss;
    if (static_cast<uint8_t>(b) > 59) return (c == 28 && one_of(b, dark)) || b == B::Sand;
    if (b == B::Sand || b == B::RedSand)
        return (c == 28 && b == B::Sand) || c == 9 || c == 10 || c == 17 || c == 26;
    if (b == B::Snow) return c == 6 || c == 13 || c == 23 || c == 28;
    return one_of(b, {B::Grass, B::Moss, B::Mud, B::CoarseDirt, B::Podzol}) ||
           (c == 28 && (one_of(b, dark) || b == B::Sand));
}

bool stands(const GroundProp& p, const World& world, BlockReader& reader) {
    if (state_of(world).broken_props.contains(BlockPos{p.tile_x, p.tile_z, p.index})) return false;
    for (const PropCell& c : p.cells) {
        if (block_reader_at(reader, {c.x, p.ground_y - 1, c.z}) != static_cast<uint8_t>(c.block))
            return false;
        for (int32_t y = p.ground_y; y < p.ground_y + p.height_blocks; ++y)
            if (block_reader_at(reader, {c.x, y, c.z}) != static_cast<uint8_t>(Block::Air)) return false;
    }
    return true;
}

void check_standing(GroundPropList& props, const World& world, BlockReader& reader) {
    for (GroundProp& p : props)
        p.standing = stands(p, world, reader) ? 1 : 0;
}

void rebuild_solid(GroundPropCells& state) {
    state.solid_props.clear();
    for (const auto& [key, props] : state.cells)
        for (const GroundProp& p : props)
            if (p.standing && ground_prop_kind_solid(p.kind)) state.solid_props.push_back(p);
}

}  // namespace

bool ground_prop_kind_solid(uint16_t kind) {
    if (kind <= 40) {
        static constexpr uint64_t kSolid =
            (1ull << 2) | (1ull << 3) | (1ull << 4) | (1ull << 5) | (1ull << 6) | (1ull << 7) | (1ull << 13) |
            (1ull << 17) | (1ull << 18) | (1ull << 19) | (1ull << 20) | (1ull << 21) | (1ull << 22) |
            (1ull << 24) | (1ull << 28) | (1ull << 33) | (1ull << 34) | (1ull << 35) | (1ull << 37) |
            (1ull << 38) | (1ull << 39) | (1ull << 40);
        return (kSolid >> kind) & 1u;
    }
    // The surface kinds that block are the bulky ones (logs, stumps, the tall cactus, rocks, ice).
    const auto spec = surface_prop_spec(kind);
    return spec && spec->bulky == 1;
}

GroundPropList GroundPropContext::operator()(CellKey cell) const {
    return ground_props_of_cell(*this, cell);
}

GroundPropList ground_props_of_cell(const GroundPropContext& context, CellKey cell) {
    GroundPropList props = place_ground_props(context.seed, cell.x, cell.z);
    std::erase_if(props, [&](const GroundProp& p) {
        return std::hypot(p.x - context.spawn_point[0], p.z - context.spawn_point[2]) <= 6.0f;
    });
    if (context.forest == ForestGenerator::Models) remove_props_near_trees(props, context.seed);
    mark_snowy_props(context.seed, cell, props);
    return props;
}

void remove_props_near_trees(GroundPropList& props, uint64_t seed) {
    std::erase_if(props, [&](const GroundProp& p) {
        const GroundPropSize& s = ground_prop_sizes()[p.kind];
        const float reach = std::hypot(p.scale * s.half_x, p.scale * s.half_z);
        return !clear_of_trees(seed, p.x, p.z, reach);
    });
}

void mark_snowy_props(uint64_t seed, CellKey cell, GroundPropList& props) {
    if (std::none_of(props.begin(), props.end(), on_snow)) return;
    const int32_t cx = kGroundPropTile * cell.x + 6, cz = kGroundPropTile * cell.z + 6;
    for (int32_t tz = base::floor_div(cz - 44, kTreeCellSide); tz <= base::floor_div(cz + 44, kTreeCellSide);
         ++tz) {
        for (int32_t tx = base::floor_div(cx - 44, kTreeCellSide);
             tx <= base::floor_div(cx + 44, kTreeCellSide); ++tx) {
            for (const PlacedTree& t : tree_tile_layout(seed, tx, tz)) {
                if (std::hypot(static_cast<float>(t.cell_x - cx), static_cast<float>(t.cell_z - cz)) > 44.0f)
                    continue;
                const Column col = sample_column_cached(seed, t.cell_x, t.cell_z);
                if (col.height >= 4 && col.height >= col.water_level &&
                    green_ground(col.terrain_class, col.surface))
                    return;
            }
        }
    }
    for (GroundProp& p : props)
        p.snowy = on_snow(p) ? 1 : 0;
}

void update_ground_prop_cells(World& world, float x, float z) {
    WorldState& ws = state_of(world);
    GroundPropCells& state = ws.ground_prop_cells;
    const CellKey focus = cell_of_position(x, z, kGroundPropTile);
    const FeedChecks checks =
        step_cell_feed(state.feed, state.cells, state.focus_cell, state.busy, state.pass_counter, focus,
                       kGroundPropRings, kGroundPropNear, ws.fast_motion,
                       GroundPropContext{ws.seed, ws.spawn_point, ws.forest}, 0, FastChecks::Spread);

    BlockReader reader(world);
    for (auto& [key, props] : state.cells)
        if (checks.covers(key)) check_standing(props, world, reader);
    if (checks.lists) rebuild_solid(state);
}

const GroundPropCells& ground_prop_cells_of(const World& world) {
    return state_of(world).ground_prop_cells;
}

}  // namespace mf::world
