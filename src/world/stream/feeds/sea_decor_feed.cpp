#include "world/stream/feeds/sea_decor_feed.h"

#include <cmath>

#include "world/stream/world_state.h"

namespace mf::world {

namespace {

// Loaded solid ground that is not water.
bool firm_sea_floor(uint8_t b) {
    return b != kNotLoaded && is_solid(static_cast<Block>(b)) && static_cast<Block>(b) != Block::Water;
}

// Whether every block of the column from `y` up to `top` is water.
bool water_column_up_to(BlockReader& reader, int32_t x, int32_t y, int32_t top, int32_t z) {
    for (int32_t level = y; level <= top; ++level)
        if (block_reader_at(reader, {x, level, z}) != static_cast<uint8_t>(Block::Water)) return false;
    return true;
}

bool supported_in(BlockReader& reader, const SeaDecor& prop) {
    for (const auto& [x, z] : prop.cells)
        if (!firm_sea_floor(block_reader_at(reader, {x, prop.base_y, z}))) return false;
    return true;
}

bool live_in(BlockReader& reader, const SeaLifePlacement& piece) {
    const auto [x, y, z] = piece.cell;
    return firm_sea_floor(block_reader_at(reader, {x, y - 1, z})) &&
           water_column_up_to(reader, x, y, piece.top, z);
}

bool river_live_in(BlockReader& reader, const RiverLifePlacement& piece, bool bank) {
    const auto [x, y, z] = piece.cell;
    if (!firm_sea_floor(block_reader_at(reader, {x, y - 1, z}))) return false;
    const uint8_t own = block_reader_at(reader, {x, y, z});
    if (bank) return own == static_cast<uint8_t>(Block::Water) || own == static_cast<uint8_t>(Block::Air);
    return water_column_up_to(reader, x, y, piece.top, z);
}

// One pass of a sea feed's pump with the focus at (x, z), Biomes worlds only: the feed's state when
// all its cells are to be checked again, else none.
template <class Context, class State, class T>
State* due_sea_pass(World& world, float x, float z, State WorldState::*feed,
                    absl::flat_hash_map<CellKey, T> State::*cells, int32_t side, int32_t rings, int32_t near,
                    uint32_t phase) {
    WorldState& ws = state_of(world);
    if (!std::isfinite(x) || !std::isfinite(z) || ws.kind != WorldKind::Biomes) return nullptr;
    State& state = ws.*feed;
    const CellKey centre = cell_of_position(x, z, side);
    const FeedChecks checks =
        step_cell_feed(state.feed, state.*cells, state.centre, state.pending, state.frame_count, centre,
                       rings, near, ws.fast_motion, Context{ws.seed}, phase, FastChecks::All);
    return checks.all ? &state : nullptr;
}

// Marks each piece of the tiles live or not by `live(reader, piece)`.
template <class T, class Live>
void mark_live_pieces(const World& world, absl::flat_hash_map<CellKey, std::vector<T>>& tiles, Live live) {
    BlockReader reader(world);
    for (auto& [key, pieces] : tiles)
        for (T& p : pieces)
            p.live = live(reader, p) ? 1 : 0;
}

}  // namespace

bool sea_decor_supported(const World& world, const SeaDecor& prop) {
    BlockReader reader(world);
    return supported_in(reader, prop);
}

void stream_sea_decor(World& world, float x, float z) {
    SeaDecorState* state =
        due_sea_pass<SeaDecorContext>(world, x, z, &WorldState::sea_decor, &SeaDecorState::cells,
                                      kSeaDecorCell, kSeaDecorRings, kSeaDecorNear, 3);
    if (!state) return;
    state->solid_props.clear();
    BlockReader reader(world);
    for (auto& [key, props] : state->cells) {
        for (SeaDecor& p : props)
            p.supported = supported_in(reader, p) ? 1 : 0;
        collect_solid_sea_decor(props, state->solid_props);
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
    if (SeaLifeState* state =
            due_sea_pass<SeaLifeContext>(world, x, z, &WorldState::sea_life, &SeaLifeState::tiles,
                                         kSeaLifeTile, kSeaLifeRings, kSeaLifeNear, 0))
        mark_live_pieces(world, state->tiles, live_in);
}

const SeaLifeState& sea_life_of(const World& world) {
    return state_of(world).sea_life;
}

void stream_river_life(World& world, float x, float z) {
    RiverLifeState* state =
        due_sea_pass<RiverLifeContext>(world, x, z, &WorldState::river_life, &RiverLifeState::tiles,
                                       kSeaLifeTile, kRiverLifeRings, kSeaLifeNear, 0);
    if (!state) return;
    const auto& catalogue = river_life_catalogue();
    mark_live_pieces(world, state->tiles, [&](BlockReader& reader, const RiverLifePlacement& p) {
        return river_live_in(reader, p, catalogue[p.kind].bank);
    });
}

const RiverLifeState& river_life_of(const World& world) {
    return state_of(world).river_life;
}

}  // namespace mf::world
