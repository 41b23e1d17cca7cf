#include "world/gen/plant_spot.h"

#include <algorithm>

#include "base/hash.h"
#include "world/biomes/plant_patches.h"
#include "world/core/noise.h"
#include "world/gen/column_cache.h"
#include "world/gen/flora_tiles.h"
#include "world/gen/ground_prop_placement.h"
#include "world/gen/tree_layout.h"

namespace mf::world {
namespace {

// The top 24 bits of h shifted down by `shift`, as a fraction.
float spot_fraction(uint64_t h, int shift) {
    return static_cast<float>((h >> shift) & 0xFFFFFFu) / 16777216.0f;
}

}  // namespace

PlantSpot check_plant_spot(uint64_t seed, const BlockPos& cell, const PlantBlocks& blocks) {
    const auto [x, y, z] = cell;
    PlantSpot spot;
    const Block ground = blocks({x, y - 1, z});
    const bool soil = ground == Block::Grass || ground == Block::Moss || ground == Block::Podzol;
    const bool shore = ground == Block::Sand || ground == Block::Gravel || ground == Block::Mud;
    if (!(soil || (y <= 5 && shore))) return {};
    if (blocks(cell) != Block::Air) return {};
    const uint64_t hash =
        base::splitmix64(seed ^ (static_cast<uint64_t>(int64_t{x}) * 0x517cc1b727220a95ull) ^
                         (static_cast<uint64_t>(int64_t{z}) * 0x9e3779b97f4a7c15ull) ^ 0xc4ceb9fe1a856d2cull);
    if (ground == Block::Podzol && spot_fraction(hash, 7) > 0.3f) return {};
    const float u = value_noise(seed ^ 0x6bd4, 0.19f * float(x), 0.19f * float(z));
    const float v = value_noise(seed ^ 0x611e, 0.09f * float(x), 0.09f * float(z));
    bool shaded = false;
    for (int32_t dy = 1; dy <= 7; ++dy) {
        const Block b = blocks({x, y + dy, z});
        if (b == Block::Leaves || b == Block::GoldLeaves) {
            shaded = true;
            continue;
        }
        if (is_solid(b)) return {};
    }
    const TreeCover cover = tree_cover_at(seed, x, z);
    if (cover.blocked || ground_props_near(seed, x, z) || flora_prop_covers(seed, x, z)) return {};
    shaded = shaded || cover.shaded;
    if (shore) {
        const float H = std::clamp((u - 0.31f) / 0.46f, 0.0f, 1.0f);
        if (static_cast<float>(hash >> 40) / 16777216.0f > (3.0f - 2.0f * H) * H * H * 0.43f + 0.12f)
            return {};
    }
    spot.hash = hash;
    spot.bloom = u;
    spot.spread = v;
    spot.shore = shore;
    spot.shaded = shaded;
    spot.x = float(x) + 0.22f + 0.56f * spot_fraction(hash, 28);
    spot.y = float(y) + 0.006f;
    spot.z = float(z) + 0.22f + 0.56f * spot_fraction(hash, 13);
    if (shore) {
        spot.kind = 0;
        spot.size = 0.56f;
        spot.tint = 0.58f * u + 0.37f;
        return spot;
    }
    spot.tint = (0.56f * v + 0.72f) * (0.56f * u) + 0.21f;
    if (shaded) spot.tint *= 0.62f;
    if (blocks({x, y + 1, z}) != Block::Air) {
        spot.kind = 0;
        spot.size = 0.0f;
        return spot;
    }
    const PatchAnswer patch = flower_patch_test(shaded, seed, x, z, hash, sample_column_cached);
    spot.kind = patch.patch ? 1 : 0;
    spot.size = patch.size;
    return spot;
}

}  // namespace mf::world
