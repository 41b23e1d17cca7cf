#include "world/hell/hell_regions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"

namespace mf::world {
namespace {

constexpr float kRegionCell = 400.0f;

struct RegionKind {
    std::string_view name;
    float base;
};
constexpr RegionKind kRegionKinds[5] = {
    {"Lava Sea", -14.0f},     {"Basalt Terraces", -5.0f}, {"Crimson Ash Forest", 3.0f},
    {"Crystal Wastes", 1.0f}, {"Bone Canyons", 6.0f},
};

HellRegion region_of_roll(uint64_t k) {
    if (k < 24) return HellRegion::LavaSea;
    if (k < 45) return HellRegion::BasaltTerraces;
    if (k < 66) return HellRegion::CrimsonAshForest;
    if (k < 83) return HellRegion::CrystalWastes;
    return HellRegion::BoneCanyons;
}

}  // namespace

std::string_view hell_region_display_name(HellRegion region) {
    return kRegionKinds[static_cast<uint8_t>(region)].name;
}

float hell_region_base_height(HellRegion region) {
    return kRegionKinds[static_cast<uint8_t>(region)].base;
}

std::pair<HellRegion, float> hell_relief_height(uint64_t seed, float x, float z) {
    const float wx = x + 140.0f * (value_noise(seed ^ 0x77A1ull, 0.006f * x, 0.006f * z) - 0.5f);
    const float wz = z + 140.0f * (value_noise(seed ^ 0x1A77ull, 0.006f * x, 0.006f * z) - 0.5f);
    // Saturating (NaN gives cell 0); the neighbours of the last cell wrap instead of overflowing.
    const auto cx = static_cast<uint32_t>(base::floor_to<int32_t>(wx / kRegionCell));
    const auto cz = static_cast<uint32_t>(base::floor_to<int32_t>(wz / kRegionCell));

    float dist[9];
    float base[9];
    HellRegion best = HellRegion::LavaSea;
    float d_min = std::numeric_limits<float>::infinity();
    int n = 0;
    for (uint32_t dj = 0; dj < 3; ++dj) {
        for (uint32_t di = 0; di < 3; ++di, ++n) {
            const auto i = static_cast<int32_t>(cx + di - 1u);
            const auto j = static_cast<int32_t>(cz + dj - 1u);
            const uint64_t h = hash2(seed, i, j, 0x4E6C2DFA218075F7ull);
            const HellRegion kind = region_of_roll(std::rotl(h, 37) % 100);
            const float px = (static_cast<float>(i) + 0.1f + 0.8f * unit_float(h)) * kRegionCell;
            const float pz = (static_cast<float>(j) + 0.1f + 0.8f * unit(h, 19)) * kRegionCell;
            const float dx = px - wx;
            const float dz = pz - wz;
            dist[n] = std::sqrt(dx * dx + dz * dz);
            base[n] = hell_region_base_height(kind);
            // Only a strictly nearer seed point replaces the best: the first of equals wins.
            if (dist[n] < d_min) {
                d_min = dist[n];
                best = kind;
            }
        }
    }
    float sum_w = 0.0f;
    float sum = 0.0f;
    for (int k = 0; k < 9; ++k) {
        const float w = std::exp(-(dist[k] - d_min) / 38.0f);
        sum_w += w;
        sum += w * base[k];
    }
    return {best, sum / std::max(sum_w, 1e-6f)};
}

}  // namespace mf::world
