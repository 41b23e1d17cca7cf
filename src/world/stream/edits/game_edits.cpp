#include "world/stream/edits/game_edits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>
#include <type_traits>

#include "world/biomes/ground_props.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/edits/floor.h"
#include "world/stream/feeds/cave_prop_feed.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

bool writable(const World& world, const BlockPos& c) {
    if (std::abs(c.x) > kWorldLimit || std::abs(c.z) > kWorldLimit || c.y > kMaxY || c.y < kFloorY)
        return false;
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
            const int32_t level = sample_column_cached(state_of(world).seed, c.x, c.z).water_level;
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

namespace {

BlockPos ground_prop_id(const GroundProp& p) {
    return {p.tile_x, p.tile_z, p.index};
}

GroundPropRecord record_of(const GroundProp& p) {
    return {p.kind, ground_prop_id(p), {p.x, p.y, p.z}, p.scale, p.standing != 0};
}

// The first prop with this identity in its streamed cell.
template <class State>
auto* find_ground_prop(State& state, const BlockPos& id) {
    using Prop = std::conditional_t<std::is_const_v<State>, const GroundProp, GroundProp>;
    const auto cell = state.cells.find(CellKey{id.x, id.y});
    if (cell == state.cells.end()) return static_cast<Prop*>(nullptr);
    for (Prop& p : cell->second)
        if (p.index == id.z) return &p;
    return static_cast<Prop*>(nullptr);
}

}  // namespace

void place_ground_prop(World& world, const GroundPropRecord& prop) {
    WorldState& ws = state_of(world);
    GroundProp p;
    p.tile_x = prop.cell.x;
    p.tile_z = prop.cell.y;
    p.index = prop.cell.z;
    p.x = prop.position[0];
    p.y = prop.position[1];
    p.z = prop.position[2];
    p.scale = prop.scale;
    p.kind = prop.kind;
    p.height_blocks = 0;  // asks for no free level: it stands until taken
    p.standing = prop.present && !ws.broken_props.contains(prop.cell) ? 1 : 0;
    auto& list = ws.ground_prop_cells.cells[CellKey{p.tile_x, p.tile_z}];
    std::erase_if(list, [&](const GroundProp& q) { return q.index == p.index; });
    list.push_back(std::move(p));
}

std::optional<GroundPropRecord> ground_prop_at(const World& world, const BlockPos& id) {
    const GroundProp* p = find_ground_prop(state_of(world).ground_prop_cells, id);
    if (!p || !p->standing) return std::nullopt;
    return record_of(*p);
}

std::vector<GroundPropRecord> exposed_roots_near(const World& world, std::array<float, 3> point,
                                                 float radius) {
    std::vector<GroundPropRecord> roots = ground_props_within(world, point, radius);
    std::erase_if(roots, [](const GroundPropRecord& p) { return p.kind != kExposedRootsKind; });
    return roots;
}

std::vector<GroundPropRecord> ground_props_within(const World& world, std::array<float, 3> centre,
                                                  float radius) {
    std::vector<GroundPropRecord> out;
    for (const auto& [key, props] : state_of(world).ground_prop_cells.cells) {
        for (const GroundProp& p : props) {
            const float dx = p.x - centre[0], dy = p.y - centre[1], dz = p.z - centre[2];
            if (p.standing && dx * dx + dy * dy + dz * dz <= radius * radius) out.push_back(record_of(p));
        }
    }
    // The cells are kept in a hash map: identity order makes the list the same on every run.
    std::sort(out.begin(), out.end(), [](const GroundPropRecord& a, const GroundPropRecord& b) {
        return std::tie(a.cell.x, a.cell.y, a.cell.z) < std::tie(b.cell.x, b.cell.y, b.cell.z);
    });
    return out;
}

std::optional<GroundPropRecord> take_ground_prop(World& world, const BlockPos& id) {
    WorldState& ws = state_of(world);
    GroundProp* p = find_ground_prop(ws.ground_prop_cells, id);
    if (!p || !p->standing) return std::nullopt;
    p->standing = 0;
    ws.broken_props.insert(id);
    std::erase_if(ws.ground_prop_cells.solid_props,
                  [&](const GroundProp& q) { return ground_prop_id(q) == id; });
    if (ws.struck_prop.present && ws.struck_prop.cell == id) ws.struck_prop = {};
    return record_of(*p);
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
    const WorldState& ws = state_of(world);
    return {sorted_cells(ws.broken_props), sorted_cells(ws.cave_props.broken),
            sorted_cells(ws.flora_props.broken)};
}

void replace_broken_props(World& world, const BrokenProps& broken) {
    WorldState& ws = state_of(world);
    ws.broken_props = {broken.ground.begin(), broken.ground.end()};
    ws.cave_props.broken = {broken.cave.begin(), broken.cave.end()};
    ws.flora_props.broken = {broken.flora.begin(), broken.flora.end()};
    for (auto& [key, props] : ws.ground_prop_cells.cells)
        for (GroundProp& p : props)
            if (ws.broken_props.contains(ground_prop_id(p))) p.standing = 0;
    // The next streaming pass checks every cached prop again.
    ws.ground_prop_cells.focus_cell.reset();
    if (ws.struck_prop.present && ws.broken_props.contains(ws.struck_prop.cell)) ws.struck_prop = {};
    take_broken(ws.cave_props);
    take_broken_flora(ws.flora_props);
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
    for (const auto& [key, props] : state_of(world).ground_prop_cells.cells) {
        for (const GroundProp& p : props) {
            if (!p.standing) continue;
            const GroundPropSize s = prop_size(p.kind);
            const std::array<float, 3> lo{p.x - s.half_x * p.scale, p.y, p.z - s.half_z * p.scale};
            const std::array<float, 3> hi{p.x + s.half_x * p.scale, p.y + s.top * p.scale,
                                          p.z + s.half_z * p.scale};
            const auto t = box_hit(o, d, lo, hi, max_distance);
            if (t && (!best || *t < best->distance)) best = PropRayHit{ground_prop_id(p), *t};
        }
    }
    return best;
}

void strike_ground_prop(World& world, const StruckProp& struck) {
    state_of(world).struck_prop = struck;
}

const PropStore& cave_prop_store(const World& world) {
    return state_of(world).cave_props;
}

std::optional<StandingProp> take_standing_prop(World& world, PropSet set, const BlockPos& cell) {
    WorldState& s = state_of(world);
    if (set == PropSet::Flora) return take_standing_prop(s.flora_props, cell);
    const std::optional<StandingProp> held = standing_prop_at(s.cave_props, cell);
    if (!held) return std::nullopt;
    // A streamed prop breaks in the feed too; a prop the store holds without a streamed record
    // (only tests place such props) is taken from the store alone.
    if (break_cave_prop(world, {{cell.x, cell.y}, static_cast<uint32_t>(cell.z)})) return held;
    return take_standing_prop(s.cave_props, cell);
}

void shake_standing_prop(World& world, PropSet set, const StruckProp& shake) {
    WorldState& s = state_of(world);
    (set == PropSet::Cave ? s.cave_props.shake : s.flora_props.shake) = shake;
}

bool tree_felled(const World& world, int32_t key_x, int32_t key_z) {
    return state_of(world).felled_trees.contains({key_x, key_z});
}

std::vector<std::array<int32_t, 2>> collect_felled_trees(const World& world) {
    std::vector<std::array<int32_t, 2>> out;
    for (const auto& [x, z] : state_of(world).felled_trees)
        out.push_back({x, z});
    return out;
}

void replace_world_cell_set(World& world, const std::vector<std::array<int32_t, 2>>& keys) {
    WorldState& s = state_of(world);
    std::set<std::pair<int32_t, int32_t>> fresh;
    for (const auto& [x, z] : keys)
        fresh.insert({x, z});
    s.felled_trees = std::move(fresh);
    // Trees already sorted against the old set would keep standing (or stay felled) otherwise.
    s.trees.centre.reset();
    s.trees.rebuild = true;
}

std::vector<Sapling> collect_saplings(const World& world) {
    return state_of(world).saplings;
}

void replace_saplings(World& world, std::vector<Sapling> saplings) {
    WorldState& s = state_of(world);
    s.saplings = std::move(saplings);
    s.saplings_changed = true;
}

std::vector<BlockEdit> current_blocks(const World& world, std::span<const BlockPos> cells) {
    std::vector<BlockEdit> out;
    out.reserve(cells.size());
    for (const BlockPos& p : cells)
        out.push_back({p, block_at(world, p)});
    return out;
}

}  // namespace mf::world
