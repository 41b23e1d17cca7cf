#include "world/gen/decor/ground_prop_placement.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <tuple>

#include "base/hash.h"
#include "base/num.h"
#include "base/weighted.h"
#include "world/biomes/ground_prop_mix.h"
#include "world/biomes/ground_props.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/decor/surface_ground.h"
#include "world/gen/structures/settlements.h"
#include "world/gen/trees/tree_layout.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

constexpr uint16_t kFence = 22;

// Fallback palettes by surface class 1..6: mean count and (kind, weight) rows in pick order.
struct ClassPalette {
    float mean;
    std::vector<GroundPropWeight> rows;
};

const ClassPalette* class_palette(uint8_t surface_class) {
    static const std::array<ClassPalette, 6> table = {{
        {1.9f,
         {{0, 7},
          {1, 3},
          {2, 1},
          {5, 1},
          {26, 3},
          {27, 5},
          {23, 1},
          {36, 3},
          {29, 2},
          {32, 2},
          {40, 1},
          {34, 1}}},
        {1.9f, {{0, 5}, {1, 3}, {4, 1}, {25, 8}, {15, 1}, {10, 1}, {36, 6}, {29, 3}, {30, 2}, {31, 2}}},
        {2.2f,
         {{1, 6},
          {2, 3},
          {0, 2},
          {4, 1},
          {7, 1},
          {11, 8},
          {9, 3},
          {16, 2},
          {20, 1},
          {21, 1},
          {22, 2},
          {18, 1},
          {29, 3},
          {30, 2},
          {35, 2},
          {37, 2},
          {32, 2},
          {38, 1},
          {31, 1}}},
        {5.0f,
         {{5, 4},  {6, 3},  {7, 4},  {8, 5},  {4, 4},  {1, 2},  {3, 1},  {9, 5},  {10, 6}, {12, 3}, {13, 1},
          {14, 4}, {15, 2}, {18, 1}, {19, 1}, {24, 1}, {31, 3}, {29, 1}, {37, 1}, {33, 1}, {38, 1}}},
        {3.2f,
         {{2, 6},
          {3, 4},
          {1, 4},
          {4, 2},
          {7, 1},
          {5, 1},
          {16, 3},
          {17, 2},
          {23, 1},
          {20, 1},
          {10, 2},
          {9, 1},
          {35, 3},
          {39, 3},
          {33, 2},
          {37, 2},
          {40, 2},
          {32, 1},
          {34, 2}}},
        {2.4f, {{3, 5}, {2, 5}, {1, 3}, {28, 6}, {17, 2}, {23, 1}, {39, 4}, {35, 2}, {33, 2}, {40, 2}}},
    }};
    if (surface_class < 1 || surface_class > 6) return nullptr;
    return &table[surface_class - 1u];
}

bool floats(uint16_t kind) {
    const auto spec = surface_prop_spec(kind);
    return spec && spec->on_water == 1;
}

// The height difference a kind's footprint may span.
int32_t kind_step(uint16_t kind) {
    const auto spec = surface_prop_spec(kind);
    return spec && spec->cover <= 1 && spec->bulky == 0 && spec->on_water == 0 ? 1 : 0;
}

struct Placed {
    GroundProp prop;
    float radius;
};

// The town site whose fence ring crosses the tile, as its centre.
std::optional<std::pair<float, float>> fence_ring_centre(uint64_t seed, int32_t x0, int32_t z0) {
    const auto site =
        settlement_site_in_cell(seed, base::floor_div(x0 + 6, 128), base::floor_div(z0 + 6, 128));
    if (!site) return std::nullopt;
    const float cx = static_cast<float>(site->first) + 0.5f;
    const float cz = static_cast<float>(site->second) + 0.5f;
    const float lx = static_cast<float>(x0), hx = static_cast<float>(x0 + kGroundPropTile);
    const float lz = static_cast<float>(z0), hz = static_cast<float>(z0 + kGroundPropTile);
    const float near = std::max(std::max({lx - cx, 0.0f, cx - hx}), std::max({lz - cz, 0.0f, cz - hz}));
    const float far = std::max(std::max(std::fabs(cx - lx), std::fabs(cx - hx)),
                               std::max(std::fabs(cz - lz), std::fabs(cz - hz)));
    if (near <= 24.5f && far >= 19.5f) return std::pair{cx, cz};
    return std::nullopt;
}

}  // namespace

float ground_prop_radius(uint16_t kind, float scale) {
    const GroundPropSize& s = ground_prop_sizes()[kind];
    return std::sqrt(s.half_x * s.half_x + s.half_z * s.half_z) * scale;
}

std::vector<GroundProp> place_ground_props(uint64_t seed, int32_t tx, int32_t tz) {
    const int32_t x0 = kGroundPropTile * tx, z0 = kGroundPropTile * tz;
    const Column centre = sample_column_cached(seed, x0 + 6, z0 + 6);
    const float w = deep_forest_enabled()
                        ? tree_spot_weight(seed, static_cast<float>(x0) + 6.5f, static_cast<float>(z0) + 6.5f,
                                           static_cast<uint8_t>(centre.biome.kind), centre.biome.ext)
                        : 0.0f;
    const uint64_t h = base::splitmix64(widen(tx) * K1 ^ widen(tz) * K2 ^ seed ^ 0x67726f756e647072ull);

    float mean = 0.0f;
    std::span<const GroundPropWeight> rows;
    if (const auto mix = ground_prop_mix(centre.biome, w, rotated_unit_float(h, 17))) {
        mean = mix->amount;
        rows = mix->mix;
    } else if (const ClassPalette* fallback = class_palette(centre.terrain_class)) {
        mean = fallback->mean;
        rows = fallback->rows;
    }
    uint64_t total = 0;
    for (const GroundPropWeight& r : rows)
        total += r.weight;
    // No rows, or rows that all weigh nothing, place nothing (and nothing to draw from).
    if (total == 0) return {};

    const float whole = std::floor(mean);
    const int32_t count = static_cast<int32_t>(whole) + (rotated_unit_float(h, 0) < mean - whole ? 1 : 0);
    const int32_t attempts = count < 7 ? 2 * count : 5 * count;
    const auto site = fence_ring_centre(seed, x0, z0);
    const int32_t ring = site ? 6 : 0;

    std::vector<Placed> placed;
    int32_t fences = 0;
    for (int32_t i = 0; i < ring + attempts; ++i) {
        if (i >= ring && static_cast<int32_t>(placed.size()) - fences >= count) break;
        const uint64_t hi = base::splitmix64(widen(i) * K1 ^ h ^ 0x61a715f2b9a97645ull);
        uint16_t kind = kFence;
        if (i < ring) {
            if (fences >= 2 || rotated_unit_float(hi, 5) > 0.45f) continue;
        } else {
            if (const auto at = base::weighted_index(rows, hi % total,
                                                     [](const GroundPropWeight& row) { return row.weight; }))
                kind = rows[*at].kind;
            if (kind == kFence || kind >= kGroundPropKinds) continue;
        }
        const float u = rotated_unit_float(hi, 41);
        const float scale = ground_prop_is_rock(kind) ? 0.72f + 0.6f * u : 0.9f + 0.2f * u;
        const GroundPropSize& size = ground_prop_sizes()[kind];
        const float radius = ground_prop_radius(kind, scale);
        const float span = static_cast<float>(kGroundPropTile) - 2.0f * radius;
        if (!(span > 0.0f)) continue;
        float yaw = rotated_unit_float(hi, 53) * base::kTwoPi;
        const float x = static_cast<float>(x0) + radius + rotated_unit_float(hi, 11) * span;
        const float z = static_cast<float>(z0) + radius + rotated_unit_float(hi, 29) * span;
        if (kind == kFence) {
            const float dx = std::fabs(x - site->first), dz = std::fabs(z - site->second);
            const float outer = std::max(dx, dz);
            if (outer < 19.5f || outer > 24.5f || std::min(dx, dz) > 18.0f) continue;
            yaw = (rotated_unit_float(hi, 59) - 0.5f) * 0.3f + (dx >= dz ? base::kTwoPi / 4.0f : 0.0f);
        }
        const bool apart = std::all_of(placed.begin(), placed.end(), [&](const Placed& p) {
            return std::hypot(p.prop.x - x, p.prop.z - z) >= p.radius + radius + 0.4f;
        });
        if (!apart) continue;

        const bool floating = floats(kind);
        const int32_t step = kind_step(kind);
        const Column spot =
            sample_column_cached(seed, base::floor_to<int32_t>(x), base::floor_to<int32_t>(z));
        const int32_t h0 = spot.height;
        if (spot.terrain_class == 0) continue;
        if (floating ? h0 > 2 : (h0 < 4 || !holds_ground_props(spot.surface))) continue;

        const float hx = 0.85f * scale * size.half_x, hz = 0.85f * scale * size.half_z;
        const float c = std::fabs(std::cos(yaw)), s = std::fabs(std::sin(yaw));
        const float ex = hx * c + hz * s, ez = hx * s + hz * c;
        std::vector<std::pair<PropCell, int32_t>> cells;
        int32_t min_h = h0;
        bool fits = true;
        for (int32_t cz = base::floor_to<int32_t>(z - ez); fits && cz <= base::floor_to<int32_t>(z + ez);
             ++cz) {
            for (int32_t cx = base::floor_to<int32_t>(x - ex); cx <= base::floor_to<int32_t>(x + ex); ++cx) {
                const Column col = sample_column_cached(seed, cx, cz);
                if (floating) {
                    if (col.height > 2)
                        fits = false;
                    else
                        cells.push_back({{cx, cz, Block::Water}, col.height});
                } else if (std::abs(col.height - h0) > step || !holds_ground_props(col.surface) ||
                           col.height < 4) {
                    fits = false;
                } else {
                    cells.push_back({{cx, cz, col.surface}, col.height});
                    min_h = std::min(min_h, col.height);
                }
                if (!fits) break;
            }
        }
        if (!fits) continue;

        GroundProp prop;
        if (!floating) {
            const bool level = std::all_of(cells.begin(), cells.end(),
                                           [&](const auto& e) { return std::abs(e.second - min_h) <= step; });
            if (!level) continue;
            if (step == 1) std::erase_if(cells, [&](const auto& e) { return e.second != min_h; });
        }
        for (const auto& e : cells)
            prop.cells.push_back(e.first);
        prop.tile_x = tx;
        prop.tile_z = tz;
        prop.index = static_cast<int32_t>(placed.size());
        prop.x = x;
        prop.z = z;
        prop.yaw = yaw;
        prop.scale = scale;
        if (floating) {
            prop.ground_y = 3;
            prop.y = 3.015f;
        } else {
            prop.ground_y = min_h;
            prop.y = static_cast<float>(min_h) - std::clamp(0.02f * size.top * scale, 0.01f, 0.03f);
        }
        prop.height_blocks = std::max(1, static_cast<int32_t>(std::ceil(size.top * scale)));
        prop.kind = kind;
        placed.push_back({std::move(prop), radius});
        if (kind == kFence) ++fences;
    }

    std::vector<GroundProp> out;
    for (Placed& p : placed) {
        const uint64_t mask = ground_prop_thinning_mask(p.prop.kind);
        const uint64_t keep = base::splitmix64(widen(p.prop.tile_x) * K1 ^ widen(p.prop.tile_z) * K2 ^
                                               widen(p.prop.index) * K3 ^ seed ^ 0x131a061b0a01131dull);
        if ((keep & mask) == 0) out.push_back(std::move(p.prop));
    }
    return out;
}

namespace {

using BoxList = std::shared_ptr<const std::vector<PropBox>>;

BoxList tile_boxes(uint64_t seed, int32_t tx, int32_t tz) {
    auto boxes = std::make_shared<std::vector<PropBox>>();
    for (const GroundProp& p : place_ground_props(seed, tx, tz)) {
        const GroundPropSize& s = ground_prop_sizes()[p.kind];
        if (clear_of_trees(seed, p.x, p.z, std::hypot(s.half_x * p.scale, s.half_z * p.scale)))
            boxes->push_back(prop_box(p));
    }
    return boxes;
}

}  // namespace

PropBox prop_box(const GroundProp& p) {
    const GroundPropSize& s = ground_prop_sizes()[p.kind];
    return {
        p.x, p.z, std::cos(p.yaw), -std::sin(p.yaw), s.half_x * p.scale + 0.05f, s.half_z * p.scale + 0.05f};
}

// Separating-axis test on world x, world z and the box's two axes (cos, −sin) and (sin, cos).
bool prop_box_covers(const PropBox& b, int32_t x, int32_t z) {
    const float dx = b.x - (static_cast<float>(x) + 0.5f), dz = b.z - (static_cast<float>(z) + 0.5f);
    const float c = std::fabs(b.cos_yaw), s = std::fabs(b.neg_sin_yaw);
    if (std::fabs(dx) > 0.5f + b.half_x * c + b.half_z * s) return false;
    if (std::fabs(dz) > 0.5f + b.half_x * s + b.half_z * c) return false;
    const float square = 0.5f * (c + s);
    if (std::fabs(dx * b.cos_yaw + dz * b.neg_sin_yaw) > square + b.half_x) return false;
    if (std::fabs(-dx * b.neg_sin_yaw + dz * b.cos_yaw) > square + b.half_z) return false;
    return true;
}

namespace {
thread_local absl::flat_hash_map<std::tuple<uint64_t, int32_t, int32_t>, BoxList> t_prop_tiles;
}  // namespace

void clear_ground_prop_tiles() {
    t_prop_tiles = {};
}

bool ground_props_near(uint64_t seed, int32_t x, int32_t z) {
    auto& tiles = t_prop_tiles;
    const int32_t tx = base::floor_div(x, kGroundPropTile), tz = base::floor_div(z, kGroundPropTile);
    const int32_t lx = x - kGroundPropTile * tx, lz = z - kGroundPropTile * tz;
    auto wanted = [](int32_t offset, int32_t local) {
        return offset == 0 || (offset < 0 && local < 2) || (offset > 0 && local >= 10);
    };
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (!wanted(dx, lx) || !wanted(dz, lz)) continue;
            if (tiles.size() > 2048) tiles.clear();
            const auto key = std::tuple{seed, tx + dx, tz + dz};
            auto it = tiles.find(key);
            if (it == tiles.end()) it = tiles.emplace(key, tile_boxes(seed, tx + dx, tz + dz)).first;
            const BoxList boxes = it->second;
            for (const PropBox& b : *boxes)
                if (prop_box_covers(b, x, z)) return true;
        }
    }
    return false;
}

}  // namespace mf::world
