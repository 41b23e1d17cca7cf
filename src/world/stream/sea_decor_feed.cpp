#include "world/stream/sea_decor_feed.h"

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
    bool changed = false;
    bool feed = state.pending;
    if (state.centre != centre) {
        state.centre = centre;
        const CellSquare keep{centre.x, centre.z, kSeaDecorRings};
        absl::erase_if(state.cells, [&](const auto& entry) { return !keep.contains(entry.first); });
        changed = true;
        feed = true;
    }
    if (feed) {
        const CellPassResult pass =
            update_cell_feed(state.feed, state.cells, centre.x, centre.z, kSeaDecorRings, kSeaDecorNear,
                             ws.fast_motion, SeaDecorContext{ws.seed});
        state.pending = !pass.done;
        changed = changed || pass.changed;
    }
    state.frame_count += 1;
    if (!changed && state.frame_count % 6 != 3) return;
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

}  // namespace mf::world
