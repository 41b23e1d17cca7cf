#include "world/gen/tree_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <utility>

#include "base/num.h"
#include "world/climate/biome.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column_cache.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"
#include "world/water/column.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

using K = BiomeKind;
using Weighted = std::pair<uint8_t, uint32_t>;

// Tree model rows: 0 oak-old, 1 oak-young, 2 birch, 3 birch-pair, 4 pine, 5 spruce,
// 6 spruce-young, 7 fir, 8 willow, 9 beech, 10 maple, 11 dead-tree, 12 palm, 13 acacia,
// 14 jungle, 15 cherry, 16 baobab, 17 mangrove.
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

// The forest species where a biome has no list of its own.
std::span<const Weighted> forest_species(BiomeKind kind, bool wet) {
    switch (kind) {
        case K::Taiga:
            return kTaiga;
        case K::Desert:
            return kDry;
        case K::Peaks:
        case K::Tundra:
            return kCold;
        default:
            break;
    }
    if (wet) return kWet;
    switch (kind) {
        case K::Plains:
            return kPlains;
        case K::Forest:
            return kForest;
        case K::Autumn:
            return kAutumn;
        case K::Swamp:
            return kSwamp;
        case K::Badlands:
            return kDry;
        case K::Crags:
            return kCrags;
        case K::Valley:
            return kValley;
        default:
            return kOther;
    }
}

uint8_t pick(std::span<const Weighted> list, uint64_t hash) {
    uint64_t total = 0;
    for (const auto& [row, weight] : list)
        total += weight;
    uint64_t r = hash % total;
    for (const auto& [row, weight] : list) {
        if (weight > r) return row;
        r -= weight;
    }
    return list.front().first;
}

bool tree_ground(const Column& c) {
    if (c.height < 4 || (c.has_water && c.height < c.water_level)) return false;
    switch (c.surface) {
        case Block::Grass:
        case Block::Dirt:
        case Block::Moss:
        case Block::Podzol:
        case Block::CoarseDirt:
        case Block::Mud:
        case Block::Sand:
        case Block::RedSand:
        case Block::Snow:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool wet_tree_ground(const Column& column) {
    return column.height < 6 || column.terrain_class == 2;
}

uint8_t pick_tree_species(const Column& column, uint64_t hash) {
    const bool wet = wet_tree_ground(column);
    const SpeciesList own = biome_tree_species(column.biome, wet, tree_model_index);
    if (own) return pick(*own, hash);
    return pick(forest_species(column.biome.kind, wet), hash);
}

uint8_t tree_spot_hash(uint64_t seed, int32_t x, int32_t z, uint8_t mode, const Column& column) {
    return pick_tree_species(column, mix(seed ^ 0x5a91'1e60ull ^ widen(x) * K1 ^ widen(z) * K2 ^ mode));
}

std::vector<TreeInstance> tree_tile_layout(uint64_t seed, int32_t cell_x, int32_t cell_z) {
    std::vector<TreeInstance> trees;
    const uint64_t h = mix(seed ^ 0x7ee5'1a70'c0ffull ^ widen(cell_x) * K1 ^ widen(cell_z) * K2);
    const int32_t x = kTreeCellSide * cell_x + 2 + static_cast<int32_t>(h % 7);
    const int32_t z = kTreeCellSide * cell_z + 2 + static_cast<int32_t>((h >> 8) % 7);
    const Column c = sample_column_cached(seed, x, z);
    if (!tree_ground(c)) return trees;
    const float fx = static_cast<float>(x) + 0.5f, fz = static_cast<float>(z) + 0.5f;
    float cover = tree_spot_weight(seed, fx, fz, static_cast<uint8_t>(c.biome.kind), c.biome.ext);
    // Biomes with species of their own keep a thin scatter of trees outside the deep forest.
    if (biome_tree_species(c.biome, wet_tree_ground(c), tree_model_index)) cover = std::max(cover, 0.15f);
    if (!(unit(h, 40) < cover)) return trees;
    TreeInstance t;
    t.key_x = x;
    t.key_z = z;
    t.x = fx;
    t.y = static_cast<float>(c.height);
    t.z = fz;
    t.yaw = unit(h, 17) * 2.0f * std::numbers::pi_v<float>;
    t.scale = 0.85f + 0.3f * unit(h, 23);
    t.phase = unit(h, 29) * 8.0f;
    t.model = pick_tree_species(c, salted_mix(h, 0x5bec));
    t.size = static_cast<uint8_t>((h >> 48) % 15);
    trees.push_back(t);
    return trees;
}

void far_tile_trees(uint64_t seed, int32_t cx, int32_t cz, std::vector<FarTileTree>& out) {
    for (const TreeInstance& t : tree_tile_layout(seed, cx, cz)) {
        const TreeSpecies* row = tree_species_row(t.model);
        const Physics* p = row ? find_tree_physics(row->id) : nullptr;
        const TreeScale s = tree_scale(t.scale, t.size);
        const float trunk = p ? p->trunk_height : 3.0f;
        const float top = p ? std::max(p->leaf_top, p->trunk_height) : 8.0f;
        const float radius = p ? p->crown_radius : 2.5f;
        const Column c = sample_column_cached(seed, t.key_x, t.key_z);
        out.push_back({t.key_x, t.key_z, static_cast<int32_t>(t.y), top * s.sy, radius * s.sx, trunk * s.sy,
                       t.model, static_cast<uint8_t>(c.biome.kind), c.biome.ext});
    }
}

std::vector<TreeInstance> layout_instances(std::vector<TreeInstance> layout, std::array<float, 3> spawn) {
    std::erase_if(layout, [&](const TreeInstance& t) {
        const float dx = t.x - spawn[0], dz = t.z - spawn[2];
        return dx * dx + dz * dz <= 3.5f * 3.5f;
    });
    return layout;
}

std::vector<TreeInstance> trees_around(uint64_t seed, float x, float z, float radius) {
    std::vector<TreeInstance> out;
    const int32_t x0 = base::floor_div(base::floor_to<int32_t>(x - radius), kTreeCellSide);
    const int32_t x1 = base::floor_div(base::floor_to<int32_t>(x + radius), kTreeCellSide);
    const int32_t z0 = base::floor_div(base::floor_to<int32_t>(z - radius), kTreeCellSide);
    const int32_t z1 = base::floor_div(base::floor_to<int32_t>(z + radius), kTreeCellSide);
    for (int32_t cz = z0; cz <= z1; ++cz) {
        for (int32_t cx = x0; cx <= x1; ++cx) {
            for (const TreeInstance& t : tree_tile_layout(seed, cx, cz)) {
                if (std::hypot(t.x - x, t.z - z) <= radius) out.push_back(t);
            }
        }
    }
    return out;
}

bool clear_of_trees(uint64_t seed, float x, float z, float reach) {
    const int32_t cx = base::floor_div(base::floor_to<int32_t>(x), kTreeCellSide);
    const int32_t cz = base::floor_div(base::floor_to<int32_t>(z), kTreeCellSide);
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (const TreeInstance& t : tree_tile_layout(seed, cx + dx, cz + dz))
                if (std::hypot(t.x - x, t.z - z) < t.scale + reach + 0.35f) return false;
    return true;
}

}  // namespace mf::world
