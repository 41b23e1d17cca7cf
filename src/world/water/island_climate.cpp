// River falls are not listed yet: the river networks are a stand-in that plans no rivers.
#include "world/water/island_climate.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/relief/crevasse.h"
#include "world/relief/crevasse_falls.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/seeds/world_kind.h"
#include "world/water/island_column.h"
#include "world/water/islands.h"

namespace mf::world {
namespace {

FallSighting sighting(const Waterfall& f, uint8_t source) {
    FallSighting s;
    s.brink_x = f.top_x;
    s.brink_level = static_cast<float>(f.top_level);
    s.brink_z = f.top_z;
    s.dir_x = f.dir_x;
    s.dir_z = f.dir_z;
    s.drop = static_cast<float>(f.top_level - f.bottom_level);
    s.width = 2.0f * f.half_width;
    s.fall = f;
    s.source = source;
    return s;
}

}  // namespace

ClimateSample climate_at(uint64_t seed, float x, float z) {
    return climate_at(seed, island_blend(seed, island_at(seed, x, z)), x, z);
}

ClimateSample climate_at(uint64_t seed, const IslandBlend& blend, float x, float z) {
    ClimateSample c;
    c.temperature = blend.temperature + 0.03f * (value_noise(seed ^ 0x2b61, x / 9.0f, z / 9.0f) - 0.5f);
    c.moisture = blend.moisture + 0.03f * (value_noise(seed ^ 0x6e0f, x / 9.0f, z / 9.0f) - 0.5f);
    c.relief = clamp01(blend.relief + 0.3f * (value_noise(seed ^ 0x5c11, x / 470.0f, z / 470.0f) - 0.5f));
    return c;
}

ColumnSummary island_column_summary(uint64_t seed, int32_t x, int32_t z) {
    if (const std::optional<NeighbourColumn> hit = crevasse_cache_get(seed, x, z))
        return {hit->height, hit->water_level, hit->wet_or_low};
    const Column c = island_column(seed, x, z);
    const bool shore = c.biome.kind == BiomeKind::Ocean || c.biome.kind == BiomeKind::Beach ||
                       (c.water_level < 4 && c.height < 3);
    crevasse_cache_put(seed, x, z, {c.height, c.water_level, shore});
    return {c.height, c.water_level, shore};
}

std::vector<FallSighting> waterfalls_near(uint64_t seed, float x, float z, float radius) {
    std::vector<FallSighting> out;
    const int32_t i0 = base::floor_to<int32_t>((x - radius) / 24.0f),
                  i1 = base::floor_to<int32_t>((x + radius) / 24.0f);
    const int32_t j0 = base::floor_to<int32_t>((z - radius) / 24.0f),
                  j1 = base::floor_to<int32_t>((z + radius) / 24.0f);
    bool landmarks = world_kind_of_seed(seed) == WorldKind::Biomes;
    if (landmarks) {
        const SharedOptions options = registered_world_settings(seed);
        landmarks = !options || options->structures;
    }
    const ExtremeReliefLayout* layout = landmarks ? &extreme_relief_layout(seed) : nullptr;
    const auto in_chunk = [](float px, float pz, float cx0, float cz0) {
        return px >= cx0 && px < cx0 + 24.0f && pz >= cz0 && pz < cz0 + 24.0f;
    };
    for (int32_t j = j0; j <= j1; ++j) {
        for (int32_t i = i0; i <= i1; ++i) {
            const float cx0 = 24.0f * static_cast<float>(i), cz0 = 24.0f * static_cast<float>(j);
            for (const Waterfall& f : crevasse_waterfalls_in_rect(seed, cx0, cz0, cx0 + 24.0f, cz0 + 24.0f))
                out.push_back(sighting(f, 1));
            if (!layout) continue;
            const float mx = cx0 + 12.0f, mz = cz0 + 12.0f;
            for (const ExtremeFeature& lf : layout->features) {
                if (lf.falls.empty()) continue;
                const float dx = lf.centre_x - mx, dz = lf.centre_z - mz;
                if (!(std::sqrt(dx * dx + dz * dz) <= lf.radius + 48.0f)) continue;
                for (const ExtremeFall& ef : lf.falls) {
                    const Waterfall f = extreme_fall_waterfall(ef);
                    if (in_chunk(f.top_x, f.top_z, cx0, cz0)) out.push_back(sighting(f, 0));
                }
            }
        }
    }
    const auto dist = [&](const FallSighting& s) {
        const float dx = s.brink_x - x, dz = s.brink_z - z;
        return std::sqrt(dx * dx + dz * dz);
    };
    std::erase_if(out, [&](const FallSighting& s) { return dist(s) > radius; });
    std::stable_sort(out.begin(), out.end(), [&](const FallSighting& a, const FallSighting& b) {
        return std::strong_order(dist(a), dist(b)) < 0;
    });
    return out;
}

}  // namespace mf::world
