#include "world/stream/feeds/flora_feed.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "base/num.h"
#include "world/biomes/flora_catalogue.h"
#include "world/core/detail_level.h"
#include "world/core/smooth_mode.h"
#include "world/gen/decor/flora_tiles.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

// The default level until the application sets one.
std::atomic<uint8_t> g_detail_level{kDefaultDetailLevel};

constexpr float kSpawnClearance = 5.0f;

uint8_t block_byte(Block b) {
    return static_cast<uint8_t>(b);
}

bool on_trunk(const FloraProp& p) {
    return p.tree_key.has_value();
}

bool flora_world(WorldKind kind) {
    const auto k = static_cast<uint8_t>(kind);
    return k < 8 || kind == WorldKind::Biomes || kind == WorldKind::Hell;
}

int32_t tile_distance(const CellKey& a, const CellKey& b) {
    const int64_t dx = static_cast<int64_t>(a.x) - b.x, dz = static_cast<int64_t>(a.z) - b.z;
    return static_cast<int32_t>(std::min<int64_t>(std::max(std::abs(dx), std::abs(dz)), INT32_MAX));
}

bool taken(const FloraFeed& f, const FloraProp& p) {
    return f.picked.contains(identity_of(p)) || f.broken.contains(flora_prop_cell(p));
}

// Appends a standing ground prop to the list its kind's collision puts it in.
void list_prop(FloraFeed& f, const FloraProp& p) {
    if (!p.present || on_trunk(p)) return;
    switch (flora_catalogue()[p.entry].collide) {
        case 2:
            f.solid_props.push_back(p);
            break;
        case 1:
            f.soft_props.push_back(p);
            break;
        default:
            break;
    }
}

void rebuild_lists(FloraFeed& f) {
    f.solid_props.clear();
    f.soft_props.clear();
    for (const auto& [key, tile] : f.cells)
        for (const FloraProp& p : tile)
            list_prop(f, p);
}

void drop_copies(std::vector<FloraProp>& list, FloraPropId id) {
    std::erase_if(list, [&](const FloraProp& p) { return identity_of(p) == id; });
}

StandingProp as_standing(const FloraProp& p) {
    const FloraPropEntry& e = flora_catalogue()[p.entry];
    StandingProp s;
    s.entry = static_cast<uint32_t>(p.entry);
    s.cell = flora_prop_cell(p);
    s.scale = p.scale;
    s.height = e.height;
    s.half_width = std::max(e.half_x, e.half_z);
    // A hanging prop is placed by its tip; the game's record holds the top.
    s.ceiling = p.hanging;
    s.position = {p.x, p.hanging ? p.y + e.height * p.scale : p.y, p.z};
    s.present = p.present;
    return s;
}

// Calls visit on every standing prop of the kept tiles that overlap [lo, hi] in x and z.
template <class F>
void for_standing_in(const FloraFeed& f, float lo_x, float lo_z, float hi_x, float hi_z, F&& visit) {
    const CellKey a = cell_of_position(lo_x, lo_z, kFloraCellSide);
    const CellKey b = cell_of_position(hi_x, hi_z, kFloraCellSide);
    // Far more tiles than are ever kept: walk the kept ones instead.
    const bool wide = static_cast<int64_t>(b.x) - a.x > 32 || static_cast<int64_t>(b.z) - a.z > 32;
    auto tile_props = [&](const FloraTile& tile) {
        for (const FloraProp& p : tile)
            if (p.present) visit(p);
    };
    if (wide) {
        for (const auto& [key, tile] : f.cells)
            if (key.x >= a.x && key.x <= b.x && key.z >= a.z && key.z <= b.z) tile_props(tile);
        return;
    }
    for (int32_t tz = a.z; tz <= b.z; ++tz)
        for (int32_t tx = a.x; tx <= b.x; ++tx)
            if (const auto it = f.cells.find(CellKey{tx, tz}); it != f.cells.end()) tile_props(it->second);
}

// The standing prop named by a block cell. Props stay inside their own tile, but a hanging or
// trunk prop may be named from a neighbouring one.
template <class Feed>
auto standing_in_cell(Feed& f, const BlockPos& cell) -> decltype(&f.cells.begin()->second.front()) {
    const CellKey c = cell_of_block(cell.x, cell.z, kFloraCellSide);
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const auto it = f.cells.find(CellKey{c.x + dx, c.z + dz});
            if (it == f.cells.end()) continue;
            for (auto& p : it->second)
                if (p.present && flora_prop_cell(p) == cell) return &p;
        }
    }
    return nullptr;
}

}  // namespace

uint64_t flora_tile_key(int32_t tx, int32_t tz) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(tx)) << 32) | static_cast<uint32_t>(tz);
}

FloraPropId identity_of(const FloraProp& prop) {
    return {flora_tile_key(prop.cell_x, prop.cell_z), static_cast<uint32_t>(prop.serial)};
}

BlockPos flora_prop_cell(const FloraProp& prop) {
    const int32_t x = base::floor_to<int32_t>(prop.x), z = base::floor_to<int32_t>(prop.z);
    if (on_trunk(prop)) return {x, base::floor_to<int32_t>(prop.y), z};
    return {x, prop.hanging ? prop.level - 2 : prop.level, z};
}

uint8_t detail_level() {
    return g_detail_level.load(std::memory_order_relaxed);
}

void set_detail_level(uint8_t level) {
    g_detail_level.store(clamp_detail_level(level), std::memory_order_relaxed);
}

float detail_factor() {
    return detail_factor_of(detail_level());
}

int32_t flora_keep_radius(float detail) {
    const float tiles = std::ceil(50.0f * detail / static_cast<float>(kFloraCellSide));
    return std::clamp(base::saturating_cast<int32_t>(tiles), 4, 12);
}

std::vector<FloraProp> flora_tile_props(uint64_t seed, std::array<float, 3> spawn, int32_t tx, int32_t tz) {
    std::vector<FloraProp> out = *flora_props_in_tile(seed, tx, tz);
    clear_spawn_of_props(out, spawn);
    return out;
}

void clear_spawn_of_props(std::vector<FloraProp>& props, std::array<float, 3> spawn) {
    std::erase_if(props, [&](const FloraProp& p) {
        return !on_trunk(p) && std::hypot(p.x - spawn[0], p.z - spawn[2]) <= kSpawnClearance;
    });
}

bool flora_prop_present(const World& world, const FloraProp& prop) {
    const WorldState& ws = state_of(world);
    if (on_trunk(prop)) {
        const auto [kx, kz] = *prop.tree_key;
        return std::any_of(ws.trees.standing.begin(), ws.trees.standing.end(),
                           [&](const PlacedTree& t) { return t.cell_x == kx && t.cell_z == kz; });
    }
    if (prop.supports.empty()) return true;
    BlockReader reader(world);
    const int32_t b = prop.level;
    const uint8_t air = block_byte(Block::Air);
    for (const SupportCell& s : prop.supports) {
        const uint8_t below = block_reader_at(reader, {s.x, b - 1, s.z});
        if (prop.hanging) {
            if (below != block_byte(s.block) || block_reader_at(reader, {s.x, b - 2, s.z}) != air)
                return false;
            continue;
        }
        if (s.block == Block::Water) {
            if (below != block_byte(Block::Water)) return false;
            continue;
        }
        if (below != block_byte(s.block)) return false;
        const int32_t k = std::min(prop.height_blocks, 3);
        for (int32_t i = 0; i < k; ++i)
            if (block_reader_at(reader, {s.x, b + i, s.z}) != air) return false;
    }
    return true;
}

void refresh_flora_standing(const FloraFeed& feed, const World& world, FloraTile& tile) {
    for (FloraProp& p : tile)
        p.present = !taken(feed, p) && flora_prop_present(world, p);
}

void update_flora_feed(FloraFeed& feed, const World& world, float x, float y, float z) {
    const FloraPassEnv env{process_cell_pass_env(), flora_enabled(), detail_factor()};
    update_flora_feed_in(env, feed, world, x, y, z);
}

void update_flora_feed_in(const FloraPassEnv& env, FloraFeed& f, const World& w, float x, float y, float z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    if (!flora_world(state_of(w).kind) || flora_catalogue().empty() || !env.enabled) return;

    const CellKey centre = cell_of_position(x, z, kFloraCellSide);
    const int32_t radius = flora_keep_radius(env.detail);
    const bool moved = !f.centre || *f.centre != centre || f.radius != radius;
    if (moved) {
        f.centre = centre;
        f.radius = radius;
        absl::erase_if(f.cells, [&](const auto& kv) { return tile_distance(kv.first, centre) > radius; });
    }
    if (moved || f.busy) {
        const auto tile = [seed = state_of(w).seed, spawn = state_of(w).spawn_point](const CellKey& k) {
            return flora_tile_props(seed, spawn, k.x, k.z);
        };
        const CellPassResult r = update_cell_feed_in(env.cells, f.feed, f.cells, centre.x, centre.z, radius,
                                                     std::min(radius, 4), state_of(w).fast_motion, tile);
        f.busy = !r.done;
    }

    f.passes += 1;
    const std::vector<CellKey> fresh = std::exchange(f.feed.fresh, {});
    const uint32_t phase = f.passes % 6;
    const bool changed = moved || phase == 1;
    auto recompute_key = [&](const CellKey& k) {
        if (const auto it = f.cells.find(k); it != f.cells.end()) refresh_flora_standing(f, w, it->second);
    };

    if (!changed) {
        for (const CellKey& k : fresh) {
            const auto it = f.cells.find(k);
            if (it == f.cells.end()) continue;
            refresh_flora_standing(f, w, it->second);
            for (const FloraProp& p : it->second)
                list_prop(f, p);
        }
        return;
    }
    if (state_of(w).fast_motion && env.cells.smooth) {
        // Moving fast: one sixth of the tiles per pass, the lists every sixth pass.
        for (auto& [k, tile] : f.cells)
            if (cell_turn(k) == phase) refresh_flora_standing(f, w, tile);
        for (const CellKey& k : fresh)
            recompute_key(k);
        if (phase == 1) rebuild_lists(f);
        return;
    }
    if (state_of(w).fast_motion && phase != 1) return;
    for (auto& [k, tile] : f.cells)
        refresh_flora_standing(f, w, tile);
    rebuild_lists(f);
}

std::optional<FloraProp> find_flora_prop(const FloraFeed& f, FloraPropId id) {
    const auto tx = static_cast<int32_t>(static_cast<uint32_t>(id.tile >> 32));
    const auto tz = static_cast<int32_t>(static_cast<uint32_t>(id.tile));
    const auto it = f.cells.find(CellKey{tx, tz});
    if (it == f.cells.end()) return std::nullopt;
    for (const FloraProp& p : it->second)
        if (p.present && identity_of(p) == id) return p;
    return std::nullopt;
}

std::optional<FloraProp> take_flora_prop(FloraFeed& f, FloraPropId id) {
    const auto tx = static_cast<int32_t>(static_cast<uint32_t>(id.tile >> 32));
    const auto tz = static_cast<int32_t>(static_cast<uint32_t>(id.tile));
    const auto it = f.cells.find(CellKey{tx, tz});
    if (it == f.cells.end()) return std::nullopt;
    for (FloraProp& p : it->second) {
        if (!p.present || identity_of(p) != id) continue;
        p.present = false;
        f.picked.insert(id);
        const BlockPos cell = flora_prop_cell(p);
        f.broken.insert(cell);
        drop_copies(f.solid_props, id);
        drop_copies(f.soft_props, id);
        if (f.shake.present && f.shake.cell == cell) f.shake = {};
        return p;
    }
    return std::nullopt;
}

std::optional<StandingProp> standing_prop_at(const FloraFeed& f, const BlockPos& cell) {
    const FloraProp* p = standing_in_cell(f, cell);
    if (!p) return std::nullopt;
    return as_standing(*p);
}

std::optional<StandingProp> take_standing_prop(FloraFeed& f, const BlockPos& cell) {
    const FloraProp* p = standing_in_cell(f, cell);
    if (!p) return std::nullopt;
    const auto taken_prop = take_flora_prop(f, identity_of(*p));
    if (!taken_prop) return std::nullopt;
    return as_standing(*taken_prop);
}

std::optional<PropRayHit> standing_prop_ray_hit(const FloraFeed& f, std::array<float, 3> o,
                                                std::array<float, 3> d, float max_distance) {
    if (!(max_distance >= 0.0f) || !std::isfinite(max_distance)) return std::nullopt;
    // The props near the ray, as the game's prop records, then the box test of those records.
    const float ex = o[0] + d[0] * max_distance, ez = o[2] + d[2] * max_distance;
    constexpr float kMargin = 3.0f;  // wider than any prop's half width
    PropStore near;
    for_standing_in(f, std::min(o[0], ex) - kMargin, std::min(o[2], ez) - kMargin,
                    std::max(o[0], ex) + kMargin, std::max(o[2], ez) + kMargin, [&](const FloraProp& p) {
                        const StandingProp s = as_standing(p);
                        near.cells.try_emplace(s.cell, s);
                    });
    return standing_prop_ray_hit(near, o, d, max_distance);
}

std::vector<BlockPos> standing_flora_within(const FloraFeed& f, std::array<float, 3> p, float r) {
    std::vector<BlockPos> out;
    if (!(r >= 0.0f)) return out;
    for_standing_in(f, p[0] - r, p[2] - r, p[0] + r, p[2] + r, [&](const FloraProp& prop) {
        const float dx = prop.x - p[0], dy = prop.y - p[1], dz = prop.z - p[2];
        if (dx * dx + dy * dy + dz * dz <= r * r) out.push_back(flora_prop_cell(prop));
    });
    return out;
}

void take_broken_flora(FloraFeed& f) {
    for (auto& [key, tile] : f.cells) {
        for (FloraProp& p : tile) {
            if (!p.present || !f.broken.contains(flora_prop_cell(p))) continue;
            p.present = false;
            f.picked.insert(identity_of(p));
        }
    }
    const auto gone = [&](const FloraProp& p) { return f.broken.contains(flora_prop_cell(p)); };
    std::erase_if(f.solid_props, gone);
    std::erase_if(f.soft_props, gone);
    if (f.shake.present && f.broken.contains(f.shake.cell)) f.shake = {};
}

bool flora_prop_overlaps_box(const FloraProp& p, std::array<float, 3> lo, std::array<float, 3> hi, float k) {
    const FloraPropEntry& e = flora_catalogue()[p.entry];
    if (p.y + 0.02f >= hi[1] || lo[1] >= p.y + 0.92f * e.height * p.scale) return false;
    // Separating axes in the plane: the box's x and z, then the prop's own two.
    const float c = std::cos(p.yaw), s = std::sin(p.yaw);
    const std::array<float, 2> u{c, -s}, v{s, c};
    const float hx = k * p.scale * e.half_x, hz = k * p.scale * e.half_z;
    const float bx = 0.5f * (hi[0] - lo[0]), bz = 0.5f * (hi[2] - lo[2]);
    const float dx = 0.5f * (lo[0] + hi[0]) - p.x, dz = 0.5f * (lo[2] + hi[2]) - p.z;
    for (const std::array<float, 2>& a :
         {std::array<float, 2>{1.0f, 0.0f}, std::array<float, 2>{0.0f, 1.0f}, u, v}) {
        const float box = std::abs(a[0]) * bx + std::abs(a[1]) * bz;
        const float prop =
            hx * std::abs(a[0] * u[0] + a[1] * u[1]) + hz * std::abs(a[0] * v[0] + a[1] * v[1]);
        if (!(std::abs(a[0] * dx + a[1] * dz) < box + prop)) return false;
    }
    return true;
}

bool touches_cactus(const FloraProp& prop, std::array<float, 3> lo, std::array<float, 3> hi) {
    const auto& catalogue = flora_catalogue();
    if (prop.entry >= catalogue.size()) return false;
    const std::string_view id = catalogue[prop.entry].id;
    return id.size() >= 10 && id.starts_with("flora_cac_") && flora_prop_overlaps_box(prop, lo, hi, 0.75f);
}

float flora_slowdown(const FloraFeed& feed, std::array<float, 3> lo, std::array<float, 3> hi) {
    float factor = 1.0f;
    for (const FloraProp& p : feed.soft_props) {
        if (!flora_prop_overlaps_box(p, lo, hi, 0.7f)) continue;
        const FloraPropEntry& e = flora_catalogue()[p.entry];
        const float f = e.layer == FloraLayer::Sapling
                            ? 0.7f
                            : std::max(0.85f - 0.2f * std::min(e.height * p.scale, 2.0f), 0.45f);
        factor = std::min(factor, f);
    }
    return factor;
}

const FloraFeed& flora_feed_of(const World& world) {
    return state_of(world).flora_props;
}

}  // namespace mf::world
