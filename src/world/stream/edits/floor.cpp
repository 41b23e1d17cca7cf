#include "world/stream/edits/floor.h"

#include <array>
#include <cmath>

#include "world/core/noise.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

constexpr uint8_t kTheBelt = 5;

bool opens_floor(WorldKind kind) {
    return is_overworld(kind);
}

}  // namespace

Block floor_block(const World& world, const BlockPos& pos) {
    if (column_is_void(state_of(world).seed, pos.x, pos.z)) return Block::Air;
    if (floor_cell_is_open(world, pos.x, pos.z)) return Block::Air;
    return Block::Stone;
}

bool abyss_core_contains(uint64_t seed, const ExtremeFeature& feature, int32_t x, int32_t z) {
    const float fx = static_cast<float>(x);
    const float fz = static_cast<float>(z);
    const float dx = fx - feature.centre_x;
    const float dz = fz - feature.centre_z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float r = 0.36f * feature.radius;
    if (!(1.12f * r + 4.0f > d)) return false;
    const uint64_t s = seed ^ feature.hash;
    const float p = value_noise(s ^ 0xAB01ull, fx / 38.0f, fz / 38.0f);
    const float q = value_noise(s ^ 0xAB02ull, fx / 9.0f, fz / 9.0f);
    const float rim = r * ((p - 0.5f) * 0.22f + 1.0f) + (q - 0.5f) * 5.0f;
    return rim > d;
}

bool column_is_void(uint64_t seed, int32_t x, int32_t z) {
    if (map_limit_falloff(seed, x, z).zone != MapLimitZone::Inside) return true;
    if (const auto f = extreme_relief_cell(seed, static_cast<float>(x), static_cast<float>(z));
        f && f->kind == ExtremeKind::TheAbyss) {
        if (abyss_core_contains(seed, *f, x, z)) return true;
    }
    return world_kind_of_seed(seed) == planet_world_kind(kTheBelt);
}

bool floor_cell_is_open(const World& world, int32_t x, int32_t z) {
    const WorldState& ws = state_of(world);
    if (!opens_floor(ws.kind)) return false;
    const auto chunk = ws.edits.find(chunk_key_of(x, z));
    if (chunk == ws.edits.end()) return false;
    const auto edit = chunk->second.find(BlockPos{x, kFloorY, z});
    return edit != chunk->second.end() && edit->second == Block::Air;
}

bool open_floor_cell(World& world, const BlockPos& pos) {
    WorldState& ws = state_of(world);
    if (pos.y >= kFloorY + 1 || !opens_floor(ws.kind)) return false;
    if (block_at(world, pos) == Block::Air) return false;
    if (!world_settings_of_seed(ws.seed)->hell) return false;
    if (!put_block(world, BlockPos{pos.x, kFloorY, pos.z}, Block::Air, 0)) return false;
    wake_fluids_around(world, BlockPos{pos.x, kFloorY, pos.z});
    return true;
}

}  // namespace mf::world
