#include "world/stream/feeds/sea_decor_feed.h"

#include <cmath>

#include "world/stream/world_state.h"

namespace mf::world {

namespace {

bool supported_in(BlockReader& reader, const SeaDecor& prop) {
    for (const auto& [x, z] : prop.cells) {
        const uint8_t b = block_reader_at(reader, {x, prop.base_y, z});
        if (b == kNotLoaded || !is_solid(static_cast<Block>(b)) || static_cast<Block>(b) == Block::Water)
            return false;
    }
    return true;
}

bool live_in(BlockReader& reader, const SeaLifePlacement& piece) {
    const auto [x, y, z] = piece.cell;
    const uint8_t floor = block_reader_at(reader, {x, y - 1, z});
    if (floor == kNotLoaded || !is_solid(static_cast<Block>(floor)) ||
        static_cast<Block>(floor) == Block::Water)
        return false;
    for (int32_t level = y; level <= piece.top; ++level)
        if (block_reader_at(reader, {x, level, z}) != static_cast<uint8_t>(Block::Water)) return false;
    return true;
}

bool river_live_in(BlockReader& reader, const RiverLifePlacement& piece, bool bank) {
    const auto [x, y, z] = piece.cell;
    const uint8_t floor = block_reader_at(reader, {x, y - 1, z});
    if (floor == kNotLoaded || !is_solid(static_cast<Block>(floor)) ||
        static_cast<Block>(floor) == Block::Water)
        return false;
    const uint8_t own = block_reader_at(reader, {x, y, z});
    if (bank) return own == static_cast<uint8_t>(Block::Water) || own == static_cast<uint8_t>(Block::Air);
    for (int32_t level = y; level <= piece.top; ++level)
        if (block_reader_at(reader, {x, level, z}) != static_cast<uint8_t>(Block::Water)) return false;
    return true;
}

}  // namespace

bool sea_decor_supported(const World& world, const SeaDecor& prop) {
    BlockReader reader(world);
    return supported_in(reader, prop);
}

void stream_sea_decor(World& world, float x, float z) {
    WorldState& ws = state_of(world);
    if (!std::isfinite(x) || !std::isfinite(z) || ws.kind != WorldKind::Biomes) return;
    SeaDecorState& state = ws.sea_decor;
    const CellKey centre = cell_of_position(x, z, kSeaDecorCell);
    const FeedChecks checks = step_cell_feed(state.feed, state.cells, state.centre, state.pending,
                                             state.frame_count, centre, kSeaDecorRings, kSeaDecorNear,
                                             ws.fast_motion, SeaDecorContext{ws.seed}, 3, FastChecks::All);
    if (!checks.all) return;
    state.solid_props.clear();
    BlockReader reader(world);
    for (auto& [key, props] : state.cells) {
        for (SeaDecor& p : props)
            p.supported = supported_in(reader, p) ? 1 : 0;
        collect_solid_sea_decor(props, state.solid_props);
    }
}

const SeaDecorState& sea_decor_of(const World& world) {
    return state_of(world).sea_decor;
}

bool sea_life_live(const World& world, const SeaLifePlacement& piece) {
    BlockReader reader(world);
    return live_in(reader, piece);
}

void stream_sea_life(World& world, float x, float z) {
    WorldState& ws = state_of(world);
    if (!std::isfinite(x) || !std::isfinite(z) || ws.kind != WorldKind::Biomes) return;
    SeaLifeState& state = ws.sea_life;
    const CellKey centre = cell_of_position(x, z, kSeaLifeTile);
    const FeedChecks checks = step_cell_feed(state.feed, state.tiles, state.centre, state.pending,
                                             state.frame_count, centre, kSeaLifeRings, kSeaLifeNear,
                                             ws.fast_motion, SeaLifeContext{ws.seed}, 0, FastChecks::All);
    if (!checks.all) return;
    BlockReader reader(world);
    for (auto& [key, pieces] : state.tiles)
        for (SeaLifePlacement& p : pieces)
            p.live = live_in(reader, p) ? 1 : 0;
}

const SeaLifeState& sea_life_of(const World& world) {
    return state_of(world).sea_life;
}

void stream_river_life(World& world, float x, float z) {
    WorldState& ws = state_of(world);
    if (!std::isfinite(x) || !std::isfinite(z) || ws.kind != WorldKind::Biomes) return;
    RiverLifeState& state = ws.river_life;
    const CellKey centre = cell_of_position(x, z, kSeaLifeTile);
    const FeedChecks checks = step_cell_feed(state.feed, state.tiles, state.centre, state.pending,
                                             state.frame_count, centre, kRiverLifeRings, kSeaLifeNear,
                                             ws.fast_motion, RiverLifeContext{ws.seed}, 0, FastChecks::All);
    if (!checks.all) return;
    const auto& catalogue = river_life_catalogue();
    BlockReader reader(world);
    for (auto& [key, pieces] : state.tiles)
        for (RiverLifePlacement& p : pieces)
            p.live = river_live_in(reader, p, catalogue[p.kind].bank) ? 1 : 0;
}

const RiverLifeState& river_life_of(const World& world) {
    return state_of(world).river_life;
}

}  // namespace mf::world
