#include "world/far/far_cell.h"

#include <algorithm>
#include <cmath>

#include "base/hash.h"
#include "base/num.h"
#include "world/biomes/terrain_block.h"
#include "world/core/block.h"
#include "world/core/noise.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/structures/settlements.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"
#include "world/water/forest_density.h"
#include "world/water/island_water.h"
#include "world/water/rivers.h"

namespace mf::world {

namespace {

using Rgb = std::array<float, 3>;

uint8_t colour_byte(float v) {
    const float r = std::round(v);  // halves away from zero
    return static_cast<uint8_t>(std::clamp(base::saturating_cast<int32_t>(r), 0, 255));
}

Rgb unpack(uint32_t packed) {
    return {static_cast<float>(packed & 0xff), static_cast<float>((packed >> 8) & 0xff),
            static_cast<float>((packed >> 16) & 0xff)};
}

std::array<uint8_t, 3> to_bytes(const Rgb& c) {
    return {colour_byte(c[0]), colour_byte(c[1]), colour_byte(c[2])};
}

bool wraps(uint64_t seed) {
    static thread_local uint64_t cached_seed = ~0ull;
    static thread_local bool cached = false;
    if (seed != cached_seed) {
        cached_seed = seed;
        cached = world_kind_of_seed(seed) == WorldKind::Biomes && !map_limit_enabled(seed).has_value();
    }
    return cached;
}

int32_t wrap_int(int32_t v) {
    if (v >= -8192 && v <= 8191) return v;
    const auto low = static_cast<uint32_t>(v) & 0x3fffu;
    return low >= 0x2000u ? static_cast<int32_t>(low) - 0x4000 : static_cast<int32_t>(low);
}

// The water colour of a column from its water body: the Water block colour in linear light,
// tinted by the body (1 is the neutral tint) and scaled so that 4.0 is full intensity; the
// fourth value is the body's turbidity.
std::array<float, 4> islands_biome_blend(uint64_t seed, int32_t x, int32_t z, uint8_t biome_id, uint8_t sub) {
    const WaterBody body = water_body_blend(seed, x, z, Biome{static_cast<BiomeKind>(biome_id), sub});
    const Rgb water = unpack(block_color(Block::Water));
    std::array<float, 4> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = std::pow(water[i] / 255.0f, 2.2f) * body.body_rgb[i] * 4.0f;
    out[3] = std::clamp(body.turbidity, 0.0f, 1.0f);
    return out;
}

// The far grass colour: the Grass map colour with the far grass tint.
Rgb far_grass_colour() {
    const Rgb g = unpack(block_color(Block::Grass));
    return {g[0] * 0.965f, g[1] * 0.995f, g[2] * 0.93f};
}

// The far tree colour mix: the tinted, brightened base colour mixed towards snow.
Rgb mix_far_tree_colour(const Rgb& base, const Rgb& tint, float brightness, const Rgb& snow, float amount) {
    Rgb out{};
    const float a = std::clamp(amount, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
        const float c = base[i] * tint[i] * brightness;
        out[i] = std::clamp(c + (snow[i] - c) * a, 0.0f, 255.0f);
    }
    return out;
}

std::array<uint8_t, 3> water_colour(uint64_t seed, int32_t x, int32_t z, uint8_t id, uint8_t sub,
                                    uint8_t& cover) {
    const auto blend = islands_biome_blend(seed, x, z, id, sub);
    std::array<uint8_t, 3> out{};
    for (int i = 0; i < 3; ++i) {
        const float ch = std::max(blend[i] / 4.0f, 0.0f);
        out[i] = ch > 1.0f ? 255 : colour_byte(std::pow(ch, 0.45454544f) * 255.0f);
    }
    cover = colour_byte(blend[3] * 255.0f);
    return out;
}

uint8_t biome_id_of(const Column& col) {
    return static_cast<uint8_t>(col.biome.kind);
}
uint8_t sub_id_of(const Column& col) {
    return col.biome.ext;
}

struct VariantLook {
    Rgb colour;
    float radius;
    float height;
};
constexpr std::array<VariantLook, 4> kVariants = {{
    {{81, 114, 47}, 5.5f, 12.0f},
    {{44, 72, 58}, 3.8f, 15.0f},
    {{127, 150, 73}, 4.0f, 12.0f},
    {{102, 76, 29}, 5.0f, 11.0f},
}};

}  // namespace

uint8_t far_biome_byte(uint8_t id, uint8_t sub) {
    if (id >= 1 && id <= 27) return id;
    if (id == 28) return static_cast<uint8_t>(128 + sub);
    return 100;
}

bool far_tree_ground(uint8_t b, uint8_t surface) {
    const auto s = static_cast<Block>(surface);
    if (b == 0) return s == Block::Grass || s == Block::Moss;
    switch (s) {
        case Block::Grass:
        case Block::Moss:
        case Block::Mud:
        case Block::CoarseDirt:
        case Block::Podzol:
            return true;
        case Block::Sand:
        case Block::RedSand:
            return b == 9 || b == 10 || b == 17 || b == 26 || (b == 28 && s == Block::Sand);
        case Block::Snow:
            return b == 6 || b == 13 || b == 23 || b == 28;
        case Block::Blackstone:
        case Block::Ash:
        case Block::FungusStem:
        case Block::Bone:
            return b == 28;
        default:
            return false;
    }
}

uint8_t far_atlas_tile(uint32_t t) {
    switch (t) {
        case 14:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
            return 255;
        default:
            break;
    }
    if (t >= 1 && t <= 31) return static_cast<uint8_t>(t);
    if (t >= 96 && t <= 119) return static_cast<uint8_t>(t - 64);
    if (t >= 89 && t <= 95) return static_cast<uint8_t>(t - 33);
    if (t >= 38 && t <= 40) return static_cast<uint8_t>(t + 28);
    if (t >= 48 && t <= 59) return static_cast<uint8_t>(t + 21);
    if (t >= 32 && t <= 35) return static_cast<uint8_t>(t + 49);
    if (t == 47) return 85;
    if (t == 66) return 57;
    return 255;
}

size_t await_far_rivers(uint64_t seed, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return 0;
    // A column reads its neighbours (crevasse and gap settling), so take a margin.
    constexpr int32_t kMargin = 64;
    float fx0 = static_cast<float>(x0 - kMargin), fz0 = static_cast<float>(z0 - kMargin);
    float fx1 = static_cast<float>(x1 + kMargin), fz1 = static_cast<float>(z1 + kMargin);
    if (wraps(seed)) {
        // Samples are wrapped into the repeating square: a rectangle that leaves it may reach
        // any of it.
        const bool inside = fx0 >= -8192.0f && fx1 <= 8191.0f && fz0 >= -8192.0f && fz1 <= 8191.0f;
        if (!inside) fx0 = fz0 = -8192.0f - kMargin, fx1 = fz1 = 8191.0f + kMargin;
    }
    return await_river_networks(seed, fx0, fz0, fx1, fz1);
}

FarCell sample_far_cell(uint64_t seed, int32_t x, int32_t z) {
    if (wraps(seed)) x = wrap_int(x), z = wrap_int(z);
    // Waits for the river plan the column needs: a column taken without it would lack its carve,
    // and so would every seed-wide table it happened to build first (island links, settlements).
    // await_far_rivers builds the plans ahead, so the workers seldom wait here.
    const Column col = sample_column_cached(seed, x, z);
    const int32_t h = col.height;
    const int32_t w = col.water_level;
    Block surface = col.surface;
    bool sea = h < 3 && col.has_water;
    if (sea && terrain_block_at(col, seed, x, 2, z) == Block::PackedIce) {
        sea = false;
        surface = Block::PackedIce;
    }
    Rgb colour = unpack(block_color(surface));
    if (surface == Block::Grass) {
        colour = {colour[0] * 0.965f, colour[1] * 0.995f, colour[2] * 0.93f};
    } else if (!sea && (surface == Block::Sand || surface == Block::Gravel || surface == Block::Salt ||
                        surface == Block::RedSand)) {
        const float f = h <= 3 ? 0.62f : h == 4 ? 0.78f : 1.0f;
        for (auto& ch : colour)
            ch *= f;
    }
    const uint8_t id = biome_id_of(col), sub = sub_id_of(col);
    FarCell cell;
    cell.biome = far_biome_byte(id, sub);
    if (w > 3 && h < w) {
        if (surface == Block::Magma) {
            cell.surface_colour = {255, 60, 0};
            cell.tree_cover = 0;
        } else {
            cell.surface_colour = water_colour(seed, x, z, id, sub, cell.tree_cover);
        }
        cell.height16 = static_cast<int16_t>(w * 16);
        cell.height = static_cast<int16_t>(w);
        cell.strata_colour = cell.surface_colour;
        cell.far_tile = 255;
        cell.lake = surface != Block::Magma;
        return cell;
    }
    const float k =
        0.92f + 0.16f * base::unit_float(far_mix(seed ^ 0x61A715F2B9A98C57ull ^
                                                 static_cast<uint64_t>(int64_t{x}) * 0x517CC1B727220A95ull ^
                                                 static_cast<uint64_t>(int64_t{z}) * 0x9E3779B97F4A7C15ull));
    if (sea) {
        cell.surface_colour = water_colour(seed, x, z, id, sub, cell.tree_cover);
        cell.strata_colour = cell.surface_colour;
        cell.far_tile = 255;
    } else {
        cell.surface_colour = to_bytes({colour[0] * k, colour[1] * k, colour[2] * k});
        static constexpr std::array<std::pair<int32_t, float>, 6> kStrata = {
            {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {5, 1.5f}, {7, 1.5f}}};
        Rgb sum{};
        float weights = 0.0f;
        for (const auto& [depth, weight] : kStrata) {
            const Block b = terrain_block_at(col, seed, x, h - 1 - depth, z);
            if (b == Block::Air || b == Block::Water) continue;
            const Rgb c = b == Block::Grass ? far_grass_colour() : unpack(block_color(b));
            for (int i = 0; i < 3; ++i)
                sum[i] += weight * c[i];
            weights += weight;
        }
        cell.strata_colour =
            weights > 0.0f ? to_bytes({sum[0] / weights * k, sum[1] / weights * k, sum[2] / weights * k})
                           : to_bytes({colour[0] * k, colour[1] * k, colour[2] * k});
        cell.far_tile = far_atlas_tile(block_face_tile(surface, 1, 1));
    }
    cell.tree_ground = far_tree_ground(id, static_cast<uint8_t>(surface));
    cell.height16 = static_cast<int16_t>(h * 16);
    cell.height = static_cast<int16_t>(h);
    cell.sea = sea;
    return cell;
}

FarCell far_cell_job(const FarCellContext& context, std::pair<int32_t, int32_t> item) {
    const float c = context.cell;
    float corner_x = c * static_cast<float>(item.first) + 48.0f;
    float corner_z = c * static_cast<float>(item.second) + 48.0f;
    if (c <= 4.0f)
        return sample_far_cell(context.seed, base::floor_to<int32_t>(corner_x + c / 2.0f),
                               base::floor_to<int32_t>(corner_z + c / 2.0f));
    // One jittered column in each quarter of the cell. In a wrapping world the corner is taken
    // in the repeating square (16384 is a multiple of every cell size): the jitter's key and its
    // float sums are then those of the cell a period away.
    if (wraps(context.seed)) {
        corner_x = static_cast<float>(wrap_int(static_cast<int32_t>(corner_x)));
        corner_z = static_cast<float>(wrap_int(static_cast<int32_t>(corner_z)));
    }
    const auto cx = static_cast<int32_t>(corner_x), cz = static_cast<int32_t>(corner_z);
    std::array<FarCell, 4> quad;
    for (int q = 0; q < 4; ++q) {
        const int32_t i = q & 1, j = q >> 1;
        uint64_t v = context.seed ^ static_cast<uint64_t>(int64_t{cz + j}) * 0x9E3779B97F4A7C15ull ^
                     static_cast<uint64_t>(int64_t{cx + i}) * 0x517CC1B727220A95ull ^
                     static_cast<uint64_t>(context.level) * 0xC4CEB9FE1A85EC53ull;
        v ^= v >> 30;
        v ^= 0x7E11;
        v *= 0xBF58476D1CE4E5B9ull;
        v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
        const float fx = base::unit_float(v);
        const float fz = static_cast<float>((v >> 16) & 0xFFFFFFu) * (1.0f / 16777216.0f);
        quad[q] = sample_far_cell(
            context.seed, base::floor_to<int32_t>(corner_x + (c / 2.0f) * (static_cast<float>(i) + fx)),
            base::floor_to<int32_t>(corner_z + (c / 2.0f) * (static_cast<float>(j) + fz)));
    }
    return merge_far_cells(quad[0], quad[1], quad[2], quad[3]);
}

FarCell merge_far_cells(const FarCell& c0, const FarCell& c1, const FarCell& c2, const FarCell& c3) {
    const std::array<const FarCell*, 4> all = {&c0, &c1, &c2, &c3};
    int dry = 0, lakes = 0;
    for (const auto* c : all) {
        dry += !c->sea;
        lakes += c->lake;
    }
    FarCell out;
    out.sea = dry < 2;
    out.lake = dry >= 2 && 2 * lakes > dry;
    std::array<const FarCell*, 4> sel{};
    int n = 0;
    for (const auto* c : all)
        if (out.sea ? c->sea : out.lake ? c->lake : true) sel[n++] = c;
    auto mean = [&](auto get) {
        int32_t sum = 0;
        for (int i = 0; i < n; ++i)
            sum += get(*sel[i]);
        return (sum + n / 2) / n;
    };
    out.height16 = static_cast<int16_t>(mean([](const FarCell& c) { return int32_t{c.height16}; }));
    for (int ch = 0; ch < 3; ++ch) {
        out.surface_colour[ch] =
            static_cast<uint8_t>(mean([ch](const FarCell& c) { return int32_t{c.surface_colour[ch]}; }));
        out.strata_colour[ch] =
            static_cast<uint8_t>(mean([ch](const FarCell& c) { return int32_t{c.strata_colour[ch]}; }));
    }
    out.tree_cover = static_cast<uint8_t>(mean([](const FarCell& c) { return int32_t{c.tree_cover}; }));
    out.canopy = out.lake ? 0 : static_cast<uint8_t>((c0.canopy + c1.canopy + c2.canopy + c3.canopy + 2) / 4);
    out.height = c0.height;
    out.biome = c0.biome;
    if (c0.sea) {
        out.far_tile = 255;
        for (const auto* c : {&c1, &c2, &c3})
            if (!c->sea) {
                out.far_tile = c->far_tile;
                break;
            }
    } else {
        out.far_tile = c0.far_tile;
    }
    out.tree_ground = c0.tree_ground || c1.tree_ground || c2.tree_ground || c3.tree_ground;
    return out;
}

FarForestResult far_forest_job(const FarForestContext& context, const std::pair<uint64_t, FarCell>& item) {
    const auto& win = context.window;
    const auto size = static_cast<int64_t>(win.size);
    const auto column = static_cast<int64_t>(item.first % static_cast<uint64_t>(size));
    const auto row = static_cast<int64_t>(item.first / static_cast<uint64_t>(size));
    const auto x = static_cast<int32_t>(win.origin_x + base::floor_mod<int64_t>(column - win.origin_x, size));
    const auto z = static_cast<int32_t>(win.origin_z + base::floor_mod<int64_t>(row - win.origin_z, size));
    const float c = context.cell;
    float px = c * (static_cast<float>(x) + 0.5f) + 48.0f, pz = c * (static_cast<float>(z) + 0.5f) + 48.0f;
    if (wraps(context.seed)) px = far_wrap_position(px), pz = far_wrap_position(pz);
    const auto ipx = static_cast<int32_t>(px), ipz = static_cast<int32_t>(pz);
    const uint8_t species_d = 0;  // the density service gives no species of its own yet
    const float density = forest_density(context.seed, ipx, ipz);
    FarCell cell = item.second;
    const uint8_t b = cell.biome;
    uint8_t kind = 255, species = 0;
    bool weighted = false;
    if (b == 100) {
        kind = 0, species = species_d, weighted = true;
    } else if (b >= 128) {
        kind = 28, species = static_cast<uint8_t>(b - 128), weighted = true;
    } else if (b >= 1 && b <= 27) {
        kind = b, weighted = true;
    } else if (b != 0) {
        species = static_cast<uint8_t>(b - 1);
    }
    float w = 0.0f;
    if (weighted && world_kind_of_seed(context.seed) == WorldKind::Biomes && deep_forest_enabled())
        w = std::min(std::min(0.7f * tree_spot_weight(context.seed, px, pz, kind, species), 1.0f) * 4.0f,
                     3.0f);
    const float n = value_noise(context.seed ^ 0x7BB2u, px * 0.006f, pz * 0.006f);
    const uint8_t variant = n < 0.55f ? 1 : 0;
    const float cover = std::min(density * 0.86f + 0.035f, 1.0f);
    const float expected = (cover + w) * c * c / 121.0f;
    const bool snowy = cell.surface_colour[0] > 165 && cell.surface_colour[1] > 165 &&
                       cell.surface_colour[2] > 165 && cell.far_tile != 255;
    const FarTreeLook look = far_tree_look(context.seed, ipx, ipz, variant, kind, species, snowy);
    const float f = std::min(expected * base::kPi * look.radius * look.radius / (c * c), 1.0f) * 0.92f;
    for (int ch = 0; ch < 3; ++ch) {
        const float v = static_cast<float>(cell.surface_colour[ch]);
        cell.surface_colour[ch] = colour_byte((look.colour[ch] - v) * f + v);
    }
    cell.tree_cover = colour_byte(std::max(static_cast<float>(cell.tree_cover) / 255.0f, f) * 255.0f);
    cell.canopy =
        colour_byte(std::max(static_cast<float>(cell.canopy) * 0.25f, look.height * 0.8f * f) * 4.0f);
    return {cell, expected};
}

FarTreeLook far_tree_look(uint64_t seed, int32_t x, int32_t z, uint8_t g, uint8_t k, uint8_t e, bool snowy) {
    float l = 1.0f;
    if (k == 28) {
        e = static_cast<uint8_t>(e % 72);
        // The extended species table carries no tree form yet: its trees take the plain form.
        k = 0;
        l = (e >= 20 && e < 40) ? 0.72f : 1.0f;
    }
    uint8_t variant;
    if (snowy || k == 12 || k == 13)
        variant = 1;
    else if (k == 7)
        variant = g <= 1 ? 3 : g;
    else if (k == 6)
        variant = 1;
    else
        variant = g;
    variant = std::min<uint8_t>(variant, 3);
    const uint64_t h =
        far_mix(seed ^ static_cast<uint64_t>(int64_t{z}) * 0x9E3779B97F4A7C15ull ^
                static_cast<uint64_t>(int64_t{x}) * 0x517CC1B727220A95ull ^ 0x899D73FC350B8965ull);
    const Rgb tint = k == 8 ? Rgb{0.85f, 0.95f, 0.8f} : Rgb{1.0f, 1.0f, 1.0f};
    float s = (k == 12 || k == 13) ? 0.38f : k == 6 ? 0.16f : 0.0f;
    if (snowy) s = std::max(s, 0.42f);
    // Full 24-bit fractions of the hash for brightness and snow.
    const float u1 = static_cast<float>((h >> 16) & 0xFFFFFFu) * (1.0f / 16777216.0f);
    const float u2 = static_cast<float>(h & 0xFFFFFFu) * (1.0f / 16777216.0f);
    const float bright = l * (0.86f + 0.28f * u1);
    const float snow = s * (0.7f + 0.6f * u2);
    const auto& v = kVariants[variant];
    FarTreeLook look;
    look.colour = mix_far_tree_colour(v.colour, tint, bright, {214.0f, 222.0f, 230.0f}, snow);
    const float size = 0.8f + 0.4f * base::unit_float(h);
    look.radius = v.radius * size;
    look.height = v.height * size;
    return look;
}

std::optional<FarTreeSpot> tile_tree_spot(uint64_t seed, int32_t tx, int32_t tz) {
    uint64_t v = static_cast<uint64_t>(int64_t{tx}) * 0x517CC1B727220A95ull ^
                 static_cast<uint64_t>(int64_t{tz}) * 0x9E3779B97F4A7C15ull ^ seed ^ 0x39B0B7E93E47B847ull;
    v = far_mix(v);
    const uint64_t c = v ^ (v >> 31);
    const int32_t x = 11 * tx + static_cast<int32_t>(c % 9) + 3;
    const int32_t z = 11 * tz + static_cast<int32_t>((c >> 10) % 9) + 3;
    if (base::unit_float(c) > forest_density(seed, x, z) * 0.86f + 0.035f) return std::nullopt;
    if (auto site = settlement_site_in_cell(seed, x >> 7, z >> 7))
        if (std::max(std::abs(site->first - x), std::abs(site->second - z)) < 20) return std::nullopt;
    const uint64_t k = (c >> 30) % 10;
    uint8_t form;
    if (k == 4 || k == 5)
        form = 2;
    else if (k == 6 || k == 7)
        form = 0;
    else if (k >= 8)
        form = 3;
    else
        form = value_noise(seed ^ 0x7BB2u, static_cast<float>(x) * 0.006f, static_cast<float>(z) * 0.006f) <
                       0.55f
                   ? 1
                   : 0;
    return FarTreeSpot{x, z, form};
}

std::vector<FarTreeSpot> tree_spot_list(const std::optional<FarTreeSpot>& own, const TreeSpots& further) {
    std::vector<FarTreeSpot> out;
    if (own) out.push_back(*own);
    for (const std::optional<TreeSpot>& s : further)
        if (s) out.push_back({s->x, s->z, 0});
    return out;
}

std::vector<FarTree> far_tree_spots_job(const uint64_t& seed, std::pair<int32_t, int32_t> item) {
    const auto [row, column] = item;
    const int32_t x0 = kFarTreeCell * column, z0 = kFarTreeCell * row;
    const bool wrap = wraps(seed);
    const int32_t h = wrap ? wrap_int(x0) : x0, l = wrap ? wrap_int(z0) : z0;
    const auto tile_spots = [&](int32_t tx, int32_t tz) {
        return tree_spot_list(tile_tree_spot(seed, tx, tz), tree_spots_in_tile(seed, tx, tz));
    };
    std::vector<FarTreeSpot> spots;
    if (h == x0 && l == z0) {
        spots = tile_spots(column, row);
    } else {
        for (int32_t tz = base::floor_div(l, kFarTreeCell); tz <= base::floor_div(l + 10, kFarTreeCell); ++tz)
            for (int32_t tx = base::floor_div(h, kFarTreeCell); tx <= base::floor_div(h + 10, kFarTreeCell);
                 ++tx)
                for (const FarTreeSpot& s : tile_spots(tx, tz))
                    if (s.x >= h && s.x < h + 11 && s.z >= l && s.z < l + 11)
                        spots.push_back({s.x + (x0 - h), s.z + (z0 - l), s.form});
    }
    std::vector<FarTree> out;
    for (const auto& s : spots) {
        const Column col = sample_column_cached(seed, s.x, s.z);
        if (col.height < 4 || col.height < col.water_level) continue;
        if (!far_tree_ground(biome_id_of(col), static_cast<uint8_t>(col.surface))) continue;
        const int32_t wx = wrap ? wrap_int(s.x) : s.x, wz = wrap ? wrap_int(s.z) : s.z;
        const bool snowy = col.surface == Block::Snow || col.surface == Block::PackedIce;
        const auto look = far_tree_look(seed, wx, wz, s.form, biome_id_of(col), sub_id_of(col), snowy);
        out.push_back({s.x, s.z, look.colour, look.radius, s.form, look.height});
    }
    return out;
}

bool far_map_wraps(uint64_t seed) {
    return wraps(seed);
}

float far_wrap_position(float v) {
    float m = std::fmod(v + 8192.0f, 16384.0f);
    if (m < 0.0f) m += 16384.0f;
    return m - 8192.0f;
}

void wrapped_tree_tiles(int32_t x0, int32_t z0, int32_t x1, int32_t z1, std::vector<FarTreeTileCopy>& out) {
    constexpr int64_t kPeriod = 16384;
    // The pieces of [a, b] in each period: (first, last) in the repeating square, and the shift.
    auto pieces = [](int32_t a, int32_t b) {
        std::vector<std::array<int64_t, 3>> list;
        for (int64_t p = base::floor_div<int64_t>(int64_t{a} + 8192, kPeriod);
             p <= base::floor_div<int64_t>(int64_t{b} + 8192, kPeriod); ++p) {
            const int64_t lo = std::max<int64_t>(a, p * kPeriod - 8192),
                          hi = std::min<int64_t>(b, p * kPeriod + 8191);
            list.push_back({lo - p * kPeriod, hi - p * kPeriod, p * kPeriod});
        }
        return list;
    };
    // The tiles that hold the rectangle's blocks, as an endless world takes them: inside the
    // square the same tiles in the same order.
    const auto tile = [](int64_t v) {
        return static_cast<int32_t>(base::floor_div<int64_t>(v, kFarTreeCell));
    };
    for (const auto& [zl, zh, sz] : pieces(z0, z1))
        for (const auto& [xl, xh, sx] : pieces(x0, x1))
            for (int32_t row = tile(zl); row <= tile(zh); ++row)
                for (int32_t column = tile(xl); column <= tile(xh); ++column)
                    out.push_back({static_cast<int32_t>(sz), row, static_cast<int32_t>(sx), column});
}

std::vector<FarTree> far_wrapped_tree_spots_job(const uint64_t& seed, FarTreeTileCopy item) {
    std::vector<FarTree> out;
    for (const FarTreeSpot& s : tree_spot_list(tile_tree_spot(seed, item.column, item.row),
                                               tree_spots_in_tile(seed, item.column, item.row))) {
        // A spot past the square's edge belongs to the far side's tiles.
        if (s.x < -8192 || s.x > 8191 || s.z < -8192 || s.z > 8191) continue;
        const Column col = sample_column_cached(seed, s.x, s.z);
        if (col.height < 4 || col.height < col.water_level) continue;
        if (!far_tree_ground(biome_id_of(col), static_cast<uint8_t>(col.surface))) continue;
        const bool snowy = col.surface == Block::Snow || col.surface == Block::PackedIce;
        const auto look = far_tree_look(seed, s.x, s.z, s.form, biome_id_of(col), sub_id_of(col), snowy);
        out.push_back(
            {s.x + item.shift_x, s.z + item.shift_z, look.colour, look.radius, s.form, look.height});
    }
    return out;
}

uint32_t blend_far_colours(const FarCell& cell, float w) {
    uint32_t packed = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const float s = cell.surface_colour[ch], t = cell.strata_colour[ch];
        packed |= uint32_t{colour_byte(s + (t - s) * w)} << (8 * ch);
    }
    return packed;
}

}  // namespace mf::world
