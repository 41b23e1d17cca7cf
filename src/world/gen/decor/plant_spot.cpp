#include "world/gen/decor/plant_spot.h"

#include <algorithm>
#include <cmath>

#include "base/hash.h"
#include "base/num.h"
#include "world/biomes/plant_patches.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/decor/flora_tiles.h"
#include "world/gen/decor/ground_prop_placement.h"
#include "world/gen/trees/tree_layout.h"

namespace mf::world {
namespace {

// The top 24 bits of h shifted down by `shift`, as a fraction.
float spot_fraction(uint64_t h, int shift) {
    return static_cast<float>((h >> shift) & 0xFFFFFFu) / 16777216.0f;
}

// The sway value of a vertex at `at` of a plant based at `base`, from its weight.
float packed_sway(float weight, const PlantPoint& at, const PlantPoint& base) {
    float e = weight;
    if (e >= 2.0f) e = std::fmod(e - 2.0f, 512.0f) / 511.0f;
    e = std::clamp(e, 0.0f, 1.0f);
    const auto offset = [](float a, float b) {
        return base::saturating_cast<int32_t>(std::clamp(std::round(64.0f * (a - b)) + 64.0f, 0.0f, 127.0f));
    };
    const int32_t qx = offset(at[0], base[0]);
    const int32_t qz = offset(at[2], base[2]);
    return 2.0f + 512.0f * static_cast<float>(128 * qx + qz) + std::round(511.0f * e);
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
    const uint64_t hash = base::splitmix64(seed ^ widen(x) * K1 ^ widen(z) * K2 ^ 0xc4ceb9fe1a856d2cull);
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

std::optional<uint8_t> plant_patch_at(uint64_t seed, int32_t x, int32_t z, uint64_t column_hash,
                                      float fertility, bool forced) {
    const float fx = static_cast<float>(x);
    const float fz = static_cast<float>(z);
    const float n = value_noise(seed ^ 0x7f1a, 0.21f * fx, 0.21f * fz);
    const uint64_t b = (column_hash >> 10) % 20;
    const bool stands =
        (b <= 14 && fertility > 0.47f && n > 0.5f) || (fertility > 0.55f && b < 7) || (b < 5 && forced);
    if (!stands) return std::nullopt;
    const int32_t cx =
        base::floor_to<int32_t>((6.0f * value_noise(seed ^ 0x3b1f, 0.13f * fx, 0.13f * fz) + fx) / 6.5f);
    const int32_t cz =
        base::floor_to<int32_t>((6.0f * value_noise(seed ^ 0x9e02, 0.13f * fx, 0.13f * fz) + fz) / 6.5f);
    const uint64_t k = base::splitmix64(widen(cx) * K1 ^ widen(cz) * K2 ^ seed ^ 0x4e6c2dfa4f9135f7ull);
    const float r = spot_fraction(column_hash, 33);
    if (r < 0.74f) return static_cast<uint8_t>(k & 7);
    if (r < 0.92f) return static_cast<uint8_t>((k >> 45) & 7);
    return static_cast<uint8_t>((column_hash >> 19) & 7);
}

std::optional<uint8_t> spot_flower(uint64_t seed, int32_t x, int32_t z, const PlantSpot& spot) {
    if (spot.kind != 0 || spot.shore || spot.shaded) return std::nullopt;
    const float v = spot.spread;
    const bool forced = v >= 0.32f && v < 0.49f && spot.bloom > 0.64f;
    return plant_patch_at(seed, x, z, spot.hash, v, forced);
}

bool is_swaying_plant_material(uint32_t material) {
    return (material >= 21 && material <= 25) || material == 44 ||
           (material >= kPetalMaterial && material < kPetalMaterial + kFlowerSpecies.size());
}

void add_plant_blade(MeshBuffers& mesh, const PlantPoint& base, const PlantPoint& direction, float height,
                     float width, float lean, uint32_t material) {
    const PlantPoint side = {-direction[2], 0.0f, direction[0]};
    const float nx = direction[0], ny = direction[1] + 0.25f, nz = direction[2];
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    const float inv = len > 0.0f ? 1.0f / len : 0.0f;
    struct Row {
        float t;
        float half;  // of the width, to either side
        float weight;
    };
    static constexpr std::array<Row, 3> kRows = {
        {{0.0f, 0.88f, 0.51f}, {0.43f, 0.77f, 0.7035f}, {0.74f, 0.46f, 0.843f}}};
    const auto centre = [&](float t) {
        const float bend = lean * (t * t);
        return PlantPoint{base[0] + direction[0] * bend, base[1] + t * height + direction[1] * bend,
                          base[2] + direction[2] * bend};
    };
    const auto push = [&](const PlantPoint& p, float u, float v, float weight) {
        MeshVertex vert;
        vert.x = p[0];
        vert.y = p[1];
        vert.z = p[2];
        vert.nx = nx * inv;
        vert.ny = ny * inv;
        vert.nz = nz * inv;
        vert.u = u;
        vert.v = v;
        vert.tile = material;
        vert.value = is_swaying_plant_material(material) ? packed_sway(weight, p, base) : weight;
        mesh.vertices.push_back(vert);
    };
    const auto first = static_cast<uint32_t>(mesh.vertices.size());
    for (const Row& row : kRows) {
        const PlantPoint c = centre(row.t);
        const float s = row.half * width;
        push({c[0] + s * side[0], c[1] + s * side[1], c[2] + s * side[2]}, 0.0f, row.t, row.weight);
        push({c[0] - s * side[0], c[1] - s * side[1], c[2] - s * side[2]}, 1.0f, row.t, row.weight);
    }
    push(centre(1.0f), 0.5f, 1.0f, 1.0f);
    static constexpr std::array<uint32_t, 15> kTriangles = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6};
    for (const uint32_t i : kTriangles)
        mesh.indices.push_back(first + i);
}

}  // namespace mf::world
