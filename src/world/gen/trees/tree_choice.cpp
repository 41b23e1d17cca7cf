#include "world/gen/trees/tree_choice.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <bit>
#include <span>
#include <tuple>
#include <utility>

#include "base/num.h"
#include "base/weighted.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/relief/extreme_relief_weight.h"
#include "world/relief/relief_height.h"
#include "world/seeds/world_kind.h"
#include "world/water/column.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

using K = BiomeKind;
using Weighted = std::pair<uint8_t, uint32_t>;

// Species rows by slug: 0 oak-old, 1 oak-young, 2 birch, 3 birch-pair, 4 pine, 5 spruce,
// 6 spruce-young, 7 fir, 8 willow, 9 beech, 10 maple, 11 dead-tree, 12 palm, 13 acacia.
constexpr uint8_t kOakOld = 0, kOakYoung = 1, kBirch = 2, kBirchPair = 3, kPine = 4, kSpruce = 5,
                  kSpruceYoung = 6, kFir = 7, kWillow = 8, kBeech = 9, kMaple = 10, kDead = 11;

constexpr Weighted kPlains[] = {{0, 8}, {1, 5}, {9, 3}, {2, 2}, {11, 1}};
constexpr Weighted kForest[] = {{0, 5}, {1, 5}, {2, 4}, {3, 2}, {9, 4}};
constexpr Weighted kTaiga[] = {{5, 7}, {7, 5}, {4, 4}, {6, 3}, {11, 1}};
constexpr Weighted kAutumn[] = {{10, 9}, {2, 5}, {3, 2}, {9, 4}};
constexpr Weighted kSwamp[] = {{8, 11}, {11, 4}, {0, 3}, {2, 2}, {17, 3}};
constexpr Weighted kDry[] = {{11, 7}, {4, 3}, {13, 4}, {16, 1}, {12, 2}};
constexpr Weighted kCrags[] = {{4, 10}, {7, 4}, {11, 3}, {6, 3}};
constexpr Weighted kCold[] = {{6, 8}, {7, 6}, {4, 4}, {11, 2}};
constexpr Weighted kValley[] = {{9, 5}, {0, 5}, {8, 4}, {10, 2}, {2, 2}, {15, 1}};
constexpr Weighted kOther[] = {{4, 5}, {1, 3}, {11, 2}};
constexpr Weighted kWet[] = {{8, 5}, {1, 2}, {2, 2}, {11, 1}};

std::span<const Weighted> fallback_species(BiomeKind kind, bool wet) {
    if (wet) {
        switch (kind) {
            case K::Taiga:
                return kTaiga;
            case K::Desert:
                return kDry;
            case K::Peaks:
            case K::Tundra:
                return kCold;
            default:
                return kWet;
        }
    }
    switch (kind) {
        case K::Plains:
            return kPlains;
        case K::Forest:
            return kForest;
        case K::Taiga:
            return kTaiga;
        case K::Autumn:
            return kAutumn;
        case K::Swamp:
            return kSwamp;
        case K::Desert:
        case K::Badlands:
            return kDry;
        case K::Crags:
            return kCrags;
        case K::Peaks:
        case K::Tundra:
            return kCold;
        case K::Valley:
            return kValley;
        default:
            return kOther;
    }
}

template <class List>
uint8_t walk(const List& list, uint64_t h) {
    uint64_t total = 0;
    for (const auto& [row, weight] : list)
        total += weight;
    if (total == 0) return std::begin(list)->first;
    const auto at = base::weighted_index(list, h % total, [](const auto& e) { return e.second; });
    return at ? std::next(std::begin(list), *at)->first : std::begin(list)->first;
}

bool tree_line_biome(BiomeKind kind) {
    switch (kind) {
        case K::Plains:
        case K::Forest:
        case K::Taiga:
        case K::Autumn:
        case K::Crags:
        case K::Peaks:
        case K::Tundra:
        case K::Valley:
        case K::AlpineMeadow:
            return true;
        default:
            return false;
    }
}

// The tree line of a cell (its height, not the height above it) and its climate.
TreeLine compute_tree_line(uint64_t seed, int32_t x, int32_t z) {
    const float px = static_cast<float>((x & ~7) | 4);
    const float pz = static_cast<float>((z & ~7) | 4);
    const IslandHit isl = island_at(seed, px, pz);
    const float shore = isl.land;

    // The seed's relief offsets, kept for the last seed this thread asked about.
    thread_local std::optional<uint64_t> offsets_seed;
    thread_local float ox = 0.0f, oz = 0.0f;
    if (offsets_seed != seed) {
        const uint64_t g = mix(seed ^ 0x5bac0001ull);
        ox = static_cast<float>(static_cast<int32_t>(g % 41) - 20);
        oz = static_cast<float>(static_cast<int32_t>((g >> 16) % 41) - 20);
        offsets_seed = seed;
    }
    const float g = extreme_relief_weight(seed, px, pz, shore, ox, oz);
    const float m = shore < -0.14f ? 0.0f : relief_height_at(seed, px, pz, g).rock;
    const float climate = island_blend(seed, isl).temperature +
                          0.03f * (value_noise(seed ^ 0x2b61, px / 9.0f, pz / 9.0f) - 0.5f);
    const float s = std::clamp(61.0f - 34.0f * (climate - 0.5f), 40.0f, 78.0f);
    const float v = clamp01(
        shore / (0.35f + 0.6f * value_noise(seed ^ 0x7a31, isl.wx / 1.6f / 300.0f, isl.wz / 1.6f / 300.0f)));
    const float line = 240.0f * smooth01(g / 0.6f) + 0.9f * smooth01(v) * (-10.0f * m) + s;
    return {base::saturating_cast<int32_t>(line), climate};
}

}  // namespace

bool wet_tree_ground(int32_t surface_height, uint8_t surface_class) {
    return surface_height < 6 || surface_class == 2;
}

uint8_t pick_tree_species(uint64_t seed, int32_t x, int32_t z, uint8_t zone, int32_t surface_height,
                          uint8_t surface_class, Biome biome) {
    const uint64_t h = hash2(seed, x, z, 0x4e6c2dfa317465e4ull);
    const bool wet = wet_tree_ground(surface_height, surface_class);
    if (biome.kind == K::Classic) {
        const float w = unit(h, 40);
        if (w < 0.025f || (surface_class == 5 && w < 0.09f)) return kDead;
        const float d = unit(h, 23);
        switch (zone) {
            case 0:
                if (wet && d < 0.55f) return kWillow;
                return d < 0.45f ? kOakOld : (d < 0.75f ? kOakYoung : kBeech);
            case 1:
                if (surface_class >= 5 && d < 0.45f) return kPine;
                return d < 0.4f ? kSpruce : (d < 0.65f ? kFir : (d < 0.82f ? kPine : kSpruceYoung));
            case 2:
                if (wet && d < 0.3f) return kWillow;
                return d < 0.65f ? kBirch : kBirchPair;
            default:
                return kMaple;
        }
    }
    if (island_link_proximity(seed, x, z) > 0.3f) biome = {K::Tropical, 0};
    if (const SpeciesList own = biome_tree_species(biome, wet, tree_model_index)) return walk(*own, h);
    return walk(fallback_species(biome.kind, wet), h);
}

namespace {

absl::flat_hash_map<SeededCellKey, TreeLine>& tree_line_cells() {
    thread_local absl::flat_hash_map<SeededCellKey, TreeLine> cache;
    return cache;
}

}  // namespace

std::optional<TreeLine> alpine_cache_get(uint64_t seed, int32_t cell_x, int32_t cell_z) {
    const auto& cache = tree_line_cells();
    if (const auto it = cache.find(SeededCellKey{seed, cell_x, cell_z}); it != cache.end()) return it->second;
    return std::nullopt;
}

void alpine_cache_put(uint64_t seed, int32_t cell_x, int32_t cell_z, TreeLine value) {
    auto& cache = tree_line_cells();
    if (cache.size() > 16384) cache.erase(cache.begin(), cache.end());
    cache.insert_or_assign(SeededCellKey{seed, cell_x, cell_z}, value);
}

std::size_t alpine_cache_size() {
    return tree_line_cells().size();
}

void clear_alpine_cache() {
    tree_line_cells() = {};
}

std::optional<TreeLine> tree_line_at(uint64_t seed, int32_t x, int32_t z, int32_t surface_height,
                                     Biome biome) {
    if (world_kind_of_seed(seed) != WorldKind::Biomes || !tree_line_biome(biome.kind) || surface_height < 11)
        return std::nullopt;
    const int32_t cx = x >> 3, cz = z >> 3;
    TreeLine line;  // `above` holds the line itself here
    if (const auto cached = alpine_cache_get(seed, cx, cz)) {
        line = *cached;
    } else {
        line = compute_tree_line(seed, x, z);
        alpine_cache_put(seed, cx, cz, line);
    }
    return TreeLine{surface_height - line.above, line.climate};
}

AlpineChoice alpine_tree_choice(uint64_t seed, int32_t x, int32_t z, const Column& column, uint64_t h) {
    using Kind = AlpineChoice::Kind;
    const std::optional<TreeLine> t = tree_line_at(seed, x, z, column.height, column.biome);
    if (!t) return {};
    const int32_t d = t->above;
    const float climate = t->climate;
    if (d > 4) return {Kind::NoTree};
    const float a = unit(h, 3);
    const float b = unit(std::rotl(h, 1), 0);
    const float c = unit(std::rotl(h, 5), 0);
    if (d >= -5) {
        if (a > 0.34f) return {Kind::NoTree};
        if (10.0f * b < 7.0f) return {Kind::Alpine, 0.75f + 0.4f * c, "tree-krummholz"};
        return {Kind::Alpine, 0.55f + 0.25f * c, "tree-spruce-snow-young"};
    }
    if (d >= -20) {
        const float v = static_cast<float>(d + 20) / 15.0f;
        if (a > 0.5f + 0.5f * v + (climate < 0.25f ? 0.2f : 0.0f)) return {};
        const std::pair<std::string_view, float> rows[] = {{"tree-spruce-snow", 5.0f - 3.5f * v},
                                                           {"tree-fir-snow", 3.5f - 1.5f * v},
                                                           {"tree-spruce-snow-young", 1.5f + 3.0f * v},
                                                           {"tree-krummholz", 1.2f * v * v}};
        float sum = 0.0f;
        for (const auto& row : rows)
            sum += row.second;
        const auto at = base::weighted_index(rows, b * sum, [](const auto& row) { return row.second; });
        const std::string_view pick = at ? rows[*at].first : "tree-krummholz";
        float scale = (0.88f + 0.2f * c) * (1.1f - 0.3f * v);
        if (pick == "tree-spruce-snow-young") scale = 0.75f + 0.4f * c;
        if (pick == "tree-krummholz") scale = 0.8f + 0.3f * c;
        return {Kind::Alpine, scale, pick};
    }
    if (d >= -35) {
        const float w = clamp01((climate - 0.32f) / -0.2f);
        const float p = static_cast<float>(d + 35) * 0.7f * smooth01(w) / 15.0f +
                        (column.surface == Block::Snow ? 0.6f : 0.0f);
        if (!(a < p)) return {};
        const float tenth = 10.0f * b;
        if (tenth < 5.0f) return {Kind::Alpine, 0.95f + 0.25f * c, "tree-spruce-snow"};
        if (tenth < 9.0f) return {Kind::Alpine, 0.95f + 0.25f * c, "tree-fir-snow"};
        return {Kind::Alpine, 0.8f + 0.4f * c, "tree-spruce-snow-young"};
    }
    return {};
}

}  // namespace mf::world
