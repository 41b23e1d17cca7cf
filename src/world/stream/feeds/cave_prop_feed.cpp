#include "world/stream/feeds/cave_prop_feed.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "world/stream/world_state.h"

namespace mf::world {
namespace {

BlockPos cave_prop_key(const CaveProp& p) {
    return {p.cell_x, p.cell_z, static_cast<int32_t>(p.slot)};
}

// Support solid and loaded at every footprint column, the body span open.
bool cave_prop_stands(const CaveProp& p, const World& world, BlockReader& reader) {
    if (state_of(world).cave_props.broken.contains(cave_prop_key(p))) return false;
    for (const auto& [x, z] : p.cells) {
        const uint8_t support = block_reader_at(reader, {x, p.support_y, z});
        if (support == kNotLoaded || !is_solid(static_cast<Block>(support))) return false;
        for (int32_t y = p.body_low; y <= p.body_high; ++y)
            if (block_reader_at(reader, {x, y, z}) != static_cast<uint8_t>(Block::Air)) return false;
    }
    return true;
}

bool blocks_bodies(const CaveProp& p) {
    const CavePropEntry& e = cave_prop_catalogue()[p.entry];
    return !e.ceiling && e.height > 0.7f && std::min(e.half_x, e.half_z) > 0.22f;
}

// The game's store holds exactly the standing props after a refresh.
void publish_standing(const CavePropState& state, PropStore& store) {
    store.cells.clear();
    for (const auto& [key, props] : state.cells)
        for (const CaveProp& p : props)
            if (p.standing) place_standing_prop(store, standing_view(p));
    if (store.shake.present && !store.cells.contains(store.shake.cell)) store.shake = {};
}

}  // namespace

StandingProp standing_view(const CaveProp& p) {
    const CavePropEntry& e = cave_prop_catalogue()[p.entry];
    StandingProp v;
    v.entry = p.entry;
    v.cell = cave_prop_key(p);
    // A hanging prop is anchored at the roof, above its lowest point.
    v.position = {p.x, e.ceiling ? p.y + p.scale * e.height : p.y, p.z};
    v.scale = p.scale;
    v.height = e.height;
    v.half_width = std::min(e.half_x, e.half_z);
    v.half_x = e.half_x;
    v.half_z = e.half_z;
    v.yaw = p.yaw;
    v.ceiling = e.ceiling;
    return v;
}

void stream_cave_props(World& world, float x, float y, float z) {
    WorldState& ws = state_of(world);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || ws.kind != WorldKind::Biomes) return;
    CavePropState& state = ws.cave_prop_feed;
    const CellKey centre = cell_of_position(x, z, kCaveCellSide);
    const FeedChecks checks = step_cell_feed(state.feed, state.cells, state.centre, state.pending,
                                             state.frame_count, centre, kCavePropRings, kCavePropNear,
                                             ws.fast_motion, CavePropContext{ws.seed}, 3, FastChecks::Spread);

    BlockReader reader(world);
    bool refreshed = checks.all;
    for (auto& [key, props] : state.cells) {
        if (!checks.covers(key)) continue;
        for (CaveProp& p : props)
            p.standing = cave_prop_stands(p, world, reader) ? 1 : 0;
        refreshed = true;
    }
    if (checks.lists) {
        state.solid_props.clear();
        for (const auto& [key, props] : state.cells)
            for (const CaveProp& p : props)
                if (p.standing && blocks_bodies(p)) state.solid_props.push_back(p);
    }
    if (refreshed) publish_standing(state, ws.cave_props);
}

const CaveProp* find_cave_prop(const CavePropState& state, const CavePropId& id) {
    const auto cell = state.cells.find(id.cell);
    if (cell == state.cells.end()) return nullptr;
    for (const CaveProp& p : cell->second)
        if (p.cell_x == id.cell.x && p.cell_z == id.cell.z && p.slot == id.slot && p.standing) return &p;
    return nullptr;
}

std::optional<CaveProp> cell_decor_lookup(const World& world, const CavePropId& id) {
    const CaveProp* p = find_cave_prop(state_of(world).cave_prop_feed, id);
    if (!p) return std::nullopt;
    return *p;
}

std::optional<PropRayHit> cave_prop_hit(const CavePropState& state, std::array<float, 3> o,
                                        std::array<float, 3> d, float max_distance) {
    const auto& catalogue = cave_prop_catalogue();
    std::vector<const CellKey*> keys;
    keys.reserve(state.cells.size());
    for (const auto& [key, props] : state.cells)
        keys.push_back(&key);
    std::sort(keys.begin(), keys.end(), [](const CellKey* a, const CellKey* b) { return *a < *b; });
    const float reach = max_distance + 4.0f;
    std::optional<PropRayHit> best;
    float nearest = max_distance;
    for (const CellKey* key : keys) {
        for (const CaveProp& p : state.cells.at(*key)) {
            if (!p.standing || p.entry >= catalogue.size()) continue;
            const float dx = p.x - o[0], dy = p.y - o[1], dz = p.z - o[2];
            if (dx * dx + dy * dy + dz * dz > reach * reach) continue;
            const CavePropEntry& e = catalogue[p.entry];
            const float c = std::fabs(std::cos(p.yaw)), s = std::fabs(std::sin(p.yaw));
            const float ex = std::max(p.scale * e.half_x * c + p.scale * e.half_z * s, 0.15f);
            const float ez = std::max(p.scale * e.half_x * s + p.scale * e.half_z * c, 0.15f);
            const std::array<float, 3> lo{p.x - ex, p.y, p.z - ez};
            const std::array<float, 3> hi{p.x + ex, p.y + std::max(p.scale * e.height, 0.25f), p.z + ez};
            // The slab test: entry the largest of the axes' near sides (raised to 0), exit the least
            // of their far sides.
            float entry = -std::numeric_limits<float>::infinity(),
                  exit = std::numeric_limits<float>::infinity();
            for (int a = 0; a < 3; ++a) {
                const float inv = 1.0f / d[a];
                float t0 = (lo[a] - o[a]) * inv, t1 = (hi[a] - o[a]) * inv;
                if (t0 > t1) std::swap(t0, t1);
                entry = std::max(entry, t0);
                exit = std::min(exit, t1);
            }
            entry = std::max(entry, 0.0f);
            if (!(exit >= entry) || !(entry <= nearest)) continue;
            nearest = entry;
            best = PropRayHit{cave_prop_key(p), entry};
        }
    }
    return best;
}

std::optional<CaveProp> break_cave_prop(World& world, const CavePropId& id) {
    WorldState& ws = state_of(world);
    CavePropState& state = ws.cave_prop_feed;
    const auto cell = state.cells.find(id.cell);
    if (cell == state.cells.end()) return std::nullopt;
    const auto same = [&](const CaveProp& p) {
        return p.cell_x == id.cell.x && p.cell_z == id.cell.z && p.slot == id.slot;
    };
    const auto it = std::find_if(cell->second.begin(), cell->second.end(),
                                 [&](const CaveProp& p) { return same(p) && p.standing; });
    if (it == cell->second.end()) return std::nullopt;
    it->standing = 0;
    const BlockPos key = cave_prop_key(*it);
    ws.cave_props.broken.insert(key);
    if (auto held = ws.cave_props.cells.find(key); held != ws.cave_props.cells.end())
        held->second.present = false;
    if (ws.cave_props.shake.present && ws.cave_props.shake.cell == key) ws.cave_props.shake = {};
    std::erase_if(state.solid_props, same);
    return *it;
}

const CavePropState& cave_prop_feed_of(const World& world) {
    return state_of(world).cave_prop_feed;
}

}  // namespace mf::world
