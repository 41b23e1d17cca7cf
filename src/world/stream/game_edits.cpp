#include "world/stream/game_edits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "world/biomes/ground_props.h"
#include "world/gen/column_cache.h"
#include "world/stream/floor.h"
#include "world/stream/world.h"

namespace mf::world {
namespace {

constexpr int32_t kLimit = 1'048'576;

bool writable(const World& world, const BlockPos& c) {
    if (std::abs(c.x) > kLimit || std::abs(c.z) > kLimit || c.y > 1023 || c.y < kFloorY) return false;
    return c.y > kFloorY || floor_cell_is_open(world, c.x, c.z);
}

// Half widths and top of a prop kind at scale 1; a kind without a shape counts as a small box.
GroundPropSize prop_size(uint16_t kind) {
    const GroundPropSize s = kind < kGroundPropKinds ? ground_prop_sizes()[kind] : GroundPropSize{};
    if (!(s.top > 0.0f) || !(s.half_x < 1e6f)) return {0.35f, 0.35f, 0.5f};
    return s;
}

}  // namespace

bool set_block_by_game(World& world, const BlockPos& c, Block b) {
    Block w = b;
    if (b == Block::Air) {
        if (block_at(world, c) == Block::PackedIce && block_at(world, {c.x, c.y - 1, c.z}) == Block::Water) {
            const int32_t level = sample_column_cached(world.seed, c.x, c.z).water_level;
            const int32_t threshold = level >= 4 ? level : 3;
            if (c.y < threshold) w = Block::Water;
        }
    } else if (b == Block::Grass) {
        if (is_opaque(block_at(world, {c.x, c.y + 1, c.z}))) w = Block::Dirt;
    }
    if (!writable(world, c)) return false;
    if (!put_block(world, c, w, 0)) return false;
    const BlockPos below{c.x, c.y - 1, c.z};
    if (is_opaque(w) && block_at(world, below) == Block::Grass && writable(world, below))
        put_block(world, below, Block::Dirt, 0);
    return true;
}

void restore_forms(World& world, const std::vector<std::pair<BlockPos, uint8_t>>& forms) {
    for (const auto& [pos, a] : forms) {
        const Block b = block_at(world, pos);
        const bool level = (b == Block::Water || b == Block::Lava) && a >= 241 && a <= 248;
        const bool form = is_solid(b) && ((a >= 1 && a <= 10) || (a >= 218 && a <= 221));
        if ((level || form) && writable(world, pos)) put_block(world, pos, b, a);
    }
}

void place_ground_prop(World& world, const GroundPropRecord& prop) {
    GroundPropRecord& held = world.ground_prop_cells[prop.cell] = prop;
    if (world.broken_props.contains(prop.cell)) held.present = false;
}

std::optional<GroundPropRecord> ground_prop_at(const World& world, const BlockPos& cell) {
    const auto it = world.ground_prop_cells.find(cell);
    if (it == world.ground_prop_cells.end() || !it->second.present) return std::nullopt;
    return it->second;
}

std::optional<GroundPropRecord> take_ground_prop(World& world, const BlockPos& cell) {
    const auto it = world.ground_prop_cells.find(cell);
    if (it == world.ground_prop_cells.end() || !it->second.present) return std::nullopt;
    it->second.present = false;
    world.broken_props.insert(cell);
    if (world.struck_prop.present && world.struck_prop.cell == cell) world.struck_prop = {};
    return it->second;
}

namespace {

std::optional<float> box_hit(std::array<float, 3> o, std::array<float, 3> d, std::array<float, 3> lo,
                             std::array<float, 3> hi, float max_distance) {
    float t0 = 0.0f, t1 = max_distance;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-9f) {
            if (o[a] < lo[a] || o[a] > hi[a]) return std::nullopt;
            continue;
        }
        float ta = (lo[a] - o[a]) / d[a], tb = (hi[a] - o[a]) / d[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return std::nullopt;
    }
    return t0;
}

}  // namespace

std::optional<StandingProp> standing_prop_at(const PropStore& store, const BlockPos& cell) {
    const auto it = store.cells.find(cell);
    if (it == store.cells.end() || !it->second.present) return std::nullopt;
    return it->second;
}

std::optional<StandingProp> take_standing_prop(PropStore& store, const BlockPos& cell) {
    const auto it = store.cells.find(cell);
    if (it == store.cells.end() || !it->second.present) return std::nullopt;
    it->second.present = false;
    store.broken.insert(cell);
    if (store.shake.present && store.shake.cell == cell) store.shake = {};
    return it->second;
}

void place_standing_prop(PropStore& store, const StandingProp& prop) {
    StandingProp& held = store.cells[prop.cell] = prop;
    if (store.broken.contains(prop.cell)) held.present = false;
}

namespace {

std::vector<BlockPos> sorted_cells(const absl::flat_hash_set<BlockPos>& set) {
    std::vector<BlockPos> out(set.begin(), set.end());
    std::sort(out.begin(), out.end(), [](const BlockPos& a, const BlockPos& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    return out;
}

void take_broken(PropStore& store) {
    for (auto& [cell, prop] : store.cells) {
        if (store.broken.contains(cell)) prop.present = false;
    }
    if (store.shake.present && store.broken.contains(store.shake.cell)) store.shake = {};
}

}  // namespace

BrokenProps collect_broken_props(const World& world) {
    return {sorted_cells(world.broken_props), sorted_cells(world.cave_props.broken),
            sorted_cells(world.flora_props.broken)};
}

void replace_broken_props(World& world, const BrokenProps& broken) {
    world.broken_props = {broken.ground.begin(), broken.ground.end()};
    world.cave_props.broken = {broken.cave.begin(), broken.cave.end()};
    world.flora_props.broken = {broken.flora.begin(), broken.flora.end()};
    for (auto& [cell, prop] : world.ground_prop_cells) {
        if (world.broken_props.contains(cell)) prop.present = false;
    }
    if (world.struck_prop.present && world.broken_props.contains(world.struck_prop.cell))
        world.struck_prop = {};
    take_broken(world.cave_props);
    take_broken(world.flora_props);
}

std::optional<PropRayHit> standing_prop_ray_hit(const PropStore& store, std::array<float, 3> o,
                                                std::array<float, 3> d, float max_distance) {
    std::optional<PropRayHit> best;
    for (const auto& [cell, p] : store.cells) {
        if (!p.present) continue;
        const float w = p.half_width * p.scale, h = p.height * p.scale;
        const float y0 = p.ceiling ? p.position[1] - h : p.position[1];
        const auto t = box_hit(o, d, {p.position[0] - w, y0, p.position[2] - w},
                               {p.position[0] + w, y0 + h, p.position[2] + w}, max_distance);
        if (t && (!best || *t < best->distance)) best = PropRayHit{cell, *t};
    }
    return best;
}

std::optional<PropRayHit> ground_prop_ray_hit(const World& world, std::array<float, 3> o,
                                              std::array<float, 3> d, float max_distance) {
    std::optional<PropRayHit> best;
    for (const auto& [cell, prop] : world.ground_prop_cells) {
        if (!prop.present) continue;
        const GroundPropSize s = prop_size(prop.kind);
        const std::array<float, 3> lo{prop.position[0] - s.half_x * prop.scale, prop.position[1],
                                      prop.position[2] - s.half_z * prop.scale};
        const std::array<float, 3> hi{prop.position[0] + s.half_x * prop.scale,
                                      prop.position[1] + s.top * prop.scale,
                                      prop.position[2] + s.half_z * prop.scale};
        float t0 = 0.0f, t1 = max_distance;
        bool miss = false;
        for (int a = 0; a < 3 && !miss; ++a) {
            if (std::fabs(d[a]) < 1e-9f) {
                miss = o[a] < lo[a] || o[a] > hi[a];
                continue;
            }
            float ta = (lo[a] - o[a]) / d[a], tb = (hi[a] - o[a]) / d[a];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            miss = t0 > t1;
        }
        if (miss || (best && best->distance <= t0)) continue;
        best = PropRayHit{cell, t0};
    }
    return best;
}

}  // namespace mf::world
