#include "column_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/climate/biome.h"
#include "world/climate/ext_biomes.h"
#include "world/gen/column/column_cache.h"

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

// One colour per plain biome, by kind.
constexpr Rgb kBiomeColours[world::kPlainBiomeCount] = {
    {128, 176, 84},  {40, 80, 160},   {232, 218, 160}, {90, 150, 200},  {150, 196, 92},  {52, 120, 48},
    {60, 100, 80},   {200, 120, 40},  {80, 110, 60},   {236, 206, 130}, {200, 100, 60},  {140, 130, 120},
    {240, 244, 250}, {200, 214, 220}, {110, 170, 110}, {196, 180, 90},  {20, 140, 50},   {90, 210, 120},
    {70, 120, 90},   {90, 60, 60},    {170, 110, 160}, {240, 170, 200}, {200, 220, 150}, {160, 210, 140},
    {190, 190, 120}, {245, 245, 235}, {120, 200, 160}, {230, 190, 110},
};

// Extended biomes: their vegetation biome's colour, turned by the record number so that
// neighbouring extended biomes differ.
Rgb biome_colour(world::Biome b) {
    if (b.kind != BiomeKind::Ext)
        return kBiomeColours[static_cast<std::size_t>(b.kind) % world::kPlainBiomeCount];
    const world::ExtendedBiome& r = world::extended_biome(b.ext);
    const Rgb base =
        kBiomeColours[static_cast<std::size_t>(r.vegetation_biome.kind) % world::kPlainBiomeCount];
    const float a = static_cast<float>(b.ext % world::kExtBiomeCount) * 2.39996f;
    const float k = 70.0f;
    return {base.r + k * std::cos(a), base.g + k * std::cos(a + 2.094f), base.b + k * std::cos(a + 4.189f)};
}

// A 3 × 5 pixel font for the legend: lower-case letters, digits, '-', '(' and ')'. Each glyph is
// five rows of three bits, top row first.
constexpr std::string_view kGlyphChars = "abcdefghijklmnopqrstuvwxyz0123456789-()";
constexpr uint16_t kGlyphs[] = {
    0x2BED, 0x6BAE, 0x3923, 0x6B6E, 0x79A7, 0x79A4, 0x396B, 0x5BED, 0x7497, 0x126A, 0x5BAD, 0x4927, 0x5FED,
    0x6B6D, 0x2B6A, 0x6BA4, 0x2B73, 0x6BAD, 0x388E, 0x7492, 0x5B6F, 0x5B6A, 0x5BFD, 0x5AAD, 0x5A92, 0x72A7,
    0x7B6F, 0x2C97, 0x62A7, 0x628E, 0x5BC9, 0x798E, 0x39EF, 0x7292, 0x7BEF, 0x7BCE, 0x01C0, 0x1491, 0x4494,
};

void put_pixel(RgbImage& image, int32_t x, int32_t y, Rgb c) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 3;
    p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 255.0f));
    p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 255.0f));
    p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 255.0f));
}

void draw_text(RgbImage& image, int32_t x, int32_t y, std::string_view text, Rgb c) {
    for (char ch : text) {
        const auto g = kGlyphChars.find(ch);
        if (g != std::string_view::npos) {
            for (int32_t row = 0; row < 5; ++row)
                for (int32_t col = 0; col < 3; ++col)
                    if ((kGlyphs[g] >> (14 - (row * 3 + col))) & 1) put_pixel(image, x + col, y + row, c);
        }
        x += 4;
    }
}

uint8_t to_byte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

RgbImage draw_column_map(const ColumnMapRequest& rq, ColumnMapStats& stats) {
    // One border column on each side for the shading.
    const int32_t n = rq.size + 2;
    std::vector<Column> columns(static_cast<std::size_t>(n) * n);
    std::optional<world::ScopedThreadMode> plain;
    if (rq.plain) plain.emplace(world::ThreadMode::PlainGround);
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

    // The legend strip on the right names the biomes of the map, most columns first.
    constexpr int32_t kLegendWidth = 120;
    RgbImage image;
    image.width = rq.size + kLegendWidth;
    image.height = std::max<int32_t>(rq.size, 40);
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 3, 24);
    std::map<uint16_t, int64_t> biome_columns;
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
                out = rq.by_biome && c.surface != Block::Snow && c.surface != Block::Rimstone
                          ? biome_colour(c.biome)
                          : land_colour(c);
                // Only an extended biome's second byte names it; plain biomes may carry any.
                const uint8_t ext = c.biome.kind == BiomeKind::Ext ? c.biome.ext : 0;
                ++biome_columns[static_cast<uint16_t>(static_cast<uint16_t>(c.biome.kind) << 8 | ext)];
                // Light from the north-west (−x, −z).
                const float slope = static_cast<float>(at(i - 1, j).height - at(i + 1, j).height +
                                                       at(i, j - 1).height - at(i, j + 1).height) /
                                    static_cast<float>(rq.step);
                const float light = std::clamp(1.0f + 0.06f * slope, 0.55f, 1.35f);
                out = {out.r * light, out.g * light, out.b * light};
            }
            uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(j - 1) * image.width + (i - 1)) * 3;
            p[0] = to_byte(out.r);
            p[1] = to_byte(out.g);
            p[2] = to_byte(out.b);
        }
    }
    std::vector<std::pair<int64_t, world::Biome>> present;
    for (const auto& [key, n] : biome_columns)
        present.push_back(
            {n, world::Biome{static_cast<BiomeKind>(key >> 8), static_cast<uint8_t>(key & 0xff)}});
    std::stable_sort(present.begin(), present.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    int32_t y = 4;
    for (const auto& [n, biome] : present) {
        const std::string slug(world::biome_slug(biome));
        stats.legend.push_back({slug, n});
        if (y + 7 > image.height) continue;
        const Rgb c = rq.by_biome ? biome_colour(biome) : Rgb{200, 200, 200};
        for (int32_t dy = 0; dy < 6; ++dy)
            for (int32_t dx = 0; dx < 6; ++dx)
                put_pixel(image, rq.size + 4 + dx, y + dy, c);
        draw_text(image, rq.size + 13, y, slug, {230, 230, 230});
        y += 8;
    }
    return image;
}

}  // namespace mf::tools
