#include "world/hell/hell_map.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell.h"

namespace mf::world {
namespace {

// Runs f(i, j) over the cells of `size` that touch the gathering area, rows of z outer.
template <class F>
void each_cell(int32_t cx, int32_t cz, int32_t size, const F& f) {
    const int32_t lx = 24 * cx - 54, hx = 24 * cx + 78;
    const int32_t lz = 24 * cz - 54, hz = 24 * cz + 78;
    for (int32_t j = base::floor_div(lz, size); j <= base::floor_div(hz, size); ++j)
        for (int32_t i = base::floor_div(lx, size); i <= base::floor_div(hx, size); ++i)
            f(i, j);
}

}  // namespace

std::optional<HellCeilingCluster> hell_ceiling_cluster(uint64_t seed, int32_t i, int32_t j) {
    const uint64_t h = hash2(seed, i, j, 0x851BC9B239B28EEAull);
    const int32_t x = 13 * i + static_cast<int32_t>(h % 13);
    const int32_t z = 13 * j + static_cast<int32_t>((h >> 20) % 13);
    const bool crystal = hell_relief_height(seed, static_cast<float>(x), static_cast<float>(z)).first ==
                         HellRegion::CrystalWastes;
    if (unit(h, 33) > (crystal ? 0.85f : 0.42f)) return std::nullopt;
    const float r = 1.6f + 2.4f * unit(h, 21);
    const auto m = static_cast<int32_t>(std::rotl(h, 33) % 7);
    const HellColumn c = hell_column(seed, x, z);
    if (c.solid || c.floor >= c.ceiling || c.lava_column || c.platform) return std::nullopt;
    // One to four levels under the roof.
    return HellCeilingCluster{x, z, h, r, (m + 2) / 2, c.ceiling};
}

std::vector<HellLight> hell_map_lights(uint64_t seed, int32_t cx, int32_t cz) {
    std::vector<HellLight> lights;
    each_cell(cx, cz, 6, [&](int32_t i, int32_t j) {
        const int32_t x = 6 * i + 3;
        const int32_t z = 6 * j + 3;
        const HellColumn c = hell_column(seed, x, z);
        if (!c.solid && c.floor < c.ceiling && !c.lava_column && c.floor < c.lava_level)
            lights.push_back({static_cast<float>(x) + 0.5f, static_cast<float>(c.lava_level) + 0.3f,
                              static_cast<float>(z) + 0.5f, 36.0f, true});
    });
    each_cell(cx, cz, 44, [&](int32_t i, int32_t j) {
        const std::optional<HellLavafall> fall = hell_lavafall(seed, i, j);
        if (!fall) return;
        const HellColumn c = hell_column(seed, base::saturating_cast<int32_t>(fall->x),
                                         base::saturating_cast<int32_t>(fall->z));
        if (!c.lava_column) return;
        const float px = fall->x, pz = fall->z, r = fall->radius;
        for (int32_t y = c.floor; y < c.ceiling; y += 8)
            lights.push_back({px, static_cast<float>(y) + 0.5f, pz, 7.0f * r * r, false});
    });
    each_cell(cx, cz, 13, [&](int32_t i, int32_t j) {
        const std::optional<HellCeilingCluster> cluster = hell_ceiling_cluster(seed, i, j);
        if (!cluster) return;
        const float r = cluster->radius;
        lights.push_back({static_cast<float>(cluster->x) + 0.5f,
                          static_cast<float>(cluster->ceiling - cluster->levels),
                          static_cast<float>(cluster->z) + 0.5f, 9.0f * r * r, false});
    });
    return lights;
}

HellMapTile hell_map_tile(uint64_t seed, int32_t cx, int32_t cz) {
    HellMapTile tile;
    tile.origin_x = 24 * cx - 4;
    tile.origin_y = -28;
    tile.origin_z = 24 * cz - 4;
    const std::vector<HellLight> lights = hell_map_lights(seed, cx, cz);
    if (lights.empty()) return tile;
    for (int32_t j = 0; j < kHellMapLevels; ++j) {
        const auto qy = static_cast<float>(tile.origin_y + kHellMapStep * j);
        for (int32_t k = 0; k < kHellMapSide; ++k) {
            const auto qz = static_cast<float>(tile.origin_z + kHellMapStep * k);
            for (int32_t i = 0; i < kHellMapSide; ++i) {
                const auto qx = static_cast<float>(tile.origin_x + kHellMapStep * i);
                float s = 0.0f;
                for (const HellLight& l : lights) {
                    const float d2 =
                        (qx - l.x) * (qx - l.x) + (qy - l.y) * (qy - l.y) + (qz - l.z) * (qz - l.z);
                    // Light under a lava surface is dimmed.
                    const float strength =
                        (l.lava_surface && l.y > qy + 1.0f) ? l.strength / 4.0f : l.strength;
                    s += strength / (d2 + 40.0f);
                }
                tile.values[static_cast<std::size_t>(
                    i + kHellMapSide * k + kHellMapSide * kHellMapSide * j)] = 1.0f - std::exp(-s / 4.0f);
            }
        }
    }
    return tile;
}

float hell_map_cell(const HellMapTile& tile, float x, float y, float z) {
    const auto step = static_cast<float>(kHellMapStep);
    const float gx = std::clamp((x - static_cast<float>(tile.origin_x)) / step, 0.0f, 7.999f);
    const float gy = std::clamp((y + 28.0f) / step, 0.0f, 71.999f);
    const float gz = std::clamp((z - static_cast<float>(tile.origin_z)) / step, 0.0f, 7.999f);
    const auto ix = static_cast<int32_t>(gx);
    const auto iy = static_cast<int32_t>(gy);
    const auto iz = static_cast<int32_t>(gz);
    const float fx = gx - static_cast<float>(ix);
    const float fy = gy - static_cast<float>(iy);
    const float fz = gz - static_cast<float>(iz);
    auto at = [&](int32_t dx, int32_t dy, int32_t dz) {
        return tile.values[static_cast<std::size_t>((ix + dx) + kHellMapSide * (iz + dz) +
                                                    kHellMapSide * kHellMapSide * (iy + dy))];
    };
    auto lerp = [](float a, float b, float t) { return a + t * (b - a); };
    auto level = [&](int32_t dy) {
        return lerp(lerp(at(0, dy, 0), at(1, dy, 0), fx), lerp(at(0, dy, 1), at(1, dy, 1), fx), fz);
    };
    return lerp(level(0), level(1), fy);
}

}  // namespace mf::world
