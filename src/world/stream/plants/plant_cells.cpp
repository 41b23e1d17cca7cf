#include "world/stream/plants/plant_cells.h"

#include <algorithm>
#include <cmath>

#include "world/biomes/plant_spots.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/decor/plant_spot.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

bool surface_plant_ground(Block b) {
    return b == Block::Sand || b == Block::Moss || b == Block::Gravel || b == Block::Mud ||
           b == Block::Podzol;
}

PlantSpot spot_of(const World& world, const BlockPos& cell) {
    return check_plant_spot(state_of(world).seed, cell,
                            [&](const BlockPos& p) { return block_at(world, p); });
}

// The grown height of a single plant before its own variation.
constexpr float kPlantBaseHeight = 0.5f;

}  // namespace

PlantAtCell plant_cell_ok(const World& world, const BlockPos& cell) {
    const WorldState& ws = state_of(world);
    const Block ground = block_at(world, {cell.x, cell.y - 1, cell.z});
    if (ground != Block::Grass &&
        (cell.y != world_height_at(world, cell.x, cell.z) || !surface_plant_ground(ground)))
        return {};
    if (const auto set = ws.plant_cells.find(chunk_key_of(cell));
        set != ws.plant_cells.end() && set->second.contains(cell))
        return {};
    const PlantSpot spot = spot_of(world, cell);
    if (spot.kind == 2) return {};
    float height;
    if (spot.kind == 1) {
        height = spot.size;
    } else if (spot.shore) {
        height = kPlantBaseHeight * 1.2f;
    } else {
        const float r = static_cast<float>(spot.hash >> 40) / 16777216.0f;
        float extra = 0.0f;
        if (!spot.shaded) {
            const float t = std::clamp((0.3f * spot.bloom + 0.7f * spot.spread - 0.56f) / 0.26f, 0.0f, 1.0f);
            extra = 0.45f * t * t * (3.0f - 2.0f * t);
        }
        height = kPlantBaseHeight * (0.72f + 0.22f * r) + extra;
    }
    return {static_cast<uint8_t>(spot.kind == 1 ? 1 : 0), height};
}

bool add_plant_cell(World& world, const BlockPos& cell) {
    WorldState& ws = state_of(world);
    if (plant_cell_ok(world, cell).kind == 2) return false;
    const ChunkKey key = chunk_key_of(cell);
    ws.plant_cells[key].insert(cell);
    if (ws.loaded.contains(key)) ws.remesh_dirty.insert(key);
    return true;
}

uint8_t plant_patch_kind(const World& world, const BlockPos& cell) {
    if (plant_cell_ok(world, cell).kind == 2) return 0;
    const PlantSpot spot = spot_of(world, cell);
    if (spot.shore || spot.shaded) return 0;
    if (block_at(world, {cell.x, cell.y - 1, cell.z}) != Block::Grass) return 0;
    return surface_patch_at(state_of(world).seed, cell.x, cell.z, spot.hash, 0.0f).kind;
}

float sapling_light_at(const World& world, const BlockPos& cell) {
    for (int32_t dy = 1; dy <= 24; ++dy)
        if (is_solid(block_at(world, {cell.x, cell.y + dy, cell.z}))) return 0.25f;
    return tree_cover_at(state_of(world).seed, cell.x, cell.z).shaded ? 0.55f : 1.0f;
}

bool plant_sapling_at(World& world, const BlockPos& cell) {
    WorldState& ws = state_of(world);
    const Block ground = block_at(world, {cell.x, cell.y - 1, cell.z});
    const bool good_ground = ground == Block::Grass || ground == Block::Dirt || ground == Block::Moss ||
                             ground == Block::Mud || ground == Block::CoarseDirt || ground == Block::Podzol;
    if (!good_ground || block_at(world, cell) != Block::Air ||
        is_solid(block_at(world, {cell.x, cell.y + 1, cell.z})))
        return false;
    if (!clear_of_trees(ws.seed, static_cast<float>(cell.x) + 0.5f, static_cast<float>(cell.z) + 0.5f, 0.6f))
        return false;
    for (const Sapling& s : ws.saplings) {
        const float dx = static_cast<float>(s.cell.x - cell.x), dz = static_cast<float>(s.cell.z - cell.z);
        if (std::sqrt(dx * dx + dz * dz) < 2.0f) return false;
    }
    ws.saplings.push_back({cell, 0.0f, sapling_light_at(world, cell)});
    ws.saplings_changed = true;
    return true;
}

}  // namespace mf::world
