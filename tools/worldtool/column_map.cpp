#include "column_map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "world/gen/column_cache.h"

namespace mf::tools {
namespace {

using world::BiomeKind;
using world::Block;
using world::Column;

struct Rgb {
    float r, g, b;
};

// Ground classes 0..6: sea floor, beach, river bed, lowland, forest, upland, peaks.
constexpr Rgb kClassColours[7] = {
    {194, 178, 128}, {232, 218, 160}, {120, 150, 140}, {128, 176, 84},
    {52, 110, 48},   {138, 126, 108}, {176, 172, 168},
};

bool is_void(const Column& c) {
    return c.surface == Block::Rimstone && !c.has_water && c.height <= -60;
}

// The level water stands at: sea level for Classic columns, the water level elsewhere.
int32_t water_top(const Column& c) {
    if (!c.has_water) return std::numeric_limits<int32_t>::min();
    return c.biome.kind == BiomeKind::Classic ? world::kSeaLevel : c.water_level;
}

Rgb land_colour(const Column& c) {
    if (c.surface == Block::Snow) return {242, 244, 248};
    if (c.surface == Block::Rimstone) return {150, 150, 156};
    Rgb base = kClassColours[std::min<int>(c.terrain_class, 6)];
    // Higher ground fades toward pale rock.
    const float t = std::clamp((static_cast<float>(c.height) - 10.0f) / 90.0f, 0.0f, 1.0f);
    base.r += (200.0f - base.r) * t * 0.5f;
    base.g += (196.0f - base.g) * t * 0.5f;
    base.b += (190.0f - base.b) * t * 0.5f;
    return base;
}

uint8_t to_byte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

RgbImage draw_column_map(const ColumnMapRequest& rq, ColumnMapStats& stats) {
    // One border column on each side for the shading.
    const int32_t n = rq.size + 2;
    std::vector<Column> columns(static_cast<std::size_t>(n) * n);
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t x = rq.x0 + (i - 1) * rq.step;
            const int32_t z = rq.z0 + (j - 1) * rq.step;
            columns[static_cast<std::size_t>(j) * n + i] = world::sample_column_cached(rq.seed, x, z);
        }
    }
    auto at = [&](int32_t i, int32_t j) -> const Column& {
        return columns[static_cast<std::size_t>(j) * n + i];
    };

    RgbImage image;
    image.width = rq.size;
    image.height = rq.size;
    image.pixels.resize(static_cast<std::size_t>(rq.size) * rq.size * 3);
    stats = {};
    stats.min_height = std::numeric_limits<int32_t>::max();
    stats.max_height = std::numeric_limits<int32_t>::min();

    for (int32_t j = 1; j <= rq.size; ++j) {
        for (int32_t i = 1; i <= rq.size; ++i) {
            const Column& c = at(i, j);
            ++stats.columns;
            stats.min_height = std::min(stats.min_height, c.height);
            stats.max_height = std::max(stats.max_height, c.height);
            ++stats.classes[std::min<int>(c.terrain_class, 6)];
            Rgb out;
            if (is_void(c)) {
                ++stats.void_columns;
                out = {8, 8, 10};
            } else if (c.height < water_top(c)) {
                ++stats.water;
                const float depth = static_cast<float>(water_top(c) - c.height);
                const float t = std::clamp(depth / 30.0f, 0.0f, 1.0f);
                out = {60.0f - 45.0f * t, 150.0f - 100.0f * t, 200.0f - 80.0f * t};
                if (c.surface == Block::CoralStone) out = {out.r + 60.0f, out.g + 30.0f, out.b};
            } else {
                if (c.surface == Block::Rimstone) ++stats.rim;
                out = land_colour(c);
                // Light from the north-west (−x, −z).
                const float slope = static_cast<float>(at(i - 1, j).height - at(i + 1, j).height +
                                                       at(i, j - 1).height - at(i, j + 1).height) /
                                    static_cast<float>(rq.step);
                const float light = std::clamp(1.0f + 0.06f * slope, 0.55f, 1.35f);
                out = {out.r * light, out.g * light, out.b * light};
            }
            uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(j - 1) * rq.size + (i - 1)) * 3;
            p[0] = to_byte(out.r);
            p[1] = to_byte(out.g);
            p[2] = to_byte(out.b);
        }
    }
    return image;
}

}  // namespace mf::tools
