#include "world/relief/moon_relief.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "base/num.h"
#include "base/panic.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/relief/relief_atlas.h"
#include "world/relief/relief_height.h"

namespace mf::world {
namespace {

constexpr std::string_view kClassNames[4] = {"mare", "highlands", "complexcrater", "rille"};
constexpr float kCell = 360.0f;
constexpr float kCraterCell = 520.0f;

// The 24 bits of v starting at bit k, as a fraction.
float bits(uint64_t v, int k) {
    return static_cast<float>((v >> k) & 0xFFFFFFull) * 5.9604645e-8f;
}

float mare_weight(uint64_t s, float x, float z) {
    const float a = value_noise(s ^ 0x3a7e, x / 1900.0f, z / 1900.0f);
    const float b = value_noise(s ^ 0x3a7f, x / 700.0f, z / 700.0f);
    return smooth01((0.3f * b + 0.7f * a - 0.52f) / 0.100000024f);
}

float noise_base(uint64_t s, float x, float z) {
    return 0.6f * value_noise(s ^ 0x51, x / 140.0f, z / 140.0f) +
           0.4f * value_noise(s ^ 0x52, x / 45.0f, z / 45.0f);
}

MoonClass cell_class(uint64_t s, int32_t cx, int32_t cz) {
    const float xc = kCell * (static_cast<float>(cx) + 0.5f);
    const float zc = kCell * (static_cast<float>(cz) + 0.5f);
    const float k = mare_weight(s, xc, zc);
    const auto i = base::saturating_cast<int32_t>(std::trunc(xc / 37.0f));
    const auto j = base::saturating_cast<int32_t>(std::trunc(zc / 37.0f));
    const float ar = bits(mix(widen(i) * K1 ^ (s ^ 0xd809a1f6849df095ull) ^ widen(j) * K2), 40);
    if (k > 0.5f) return ar < 0.3f ? MoonClass::Rille : MoonClass::Mare;
    return ar < 0.25f ? MoonClass::ComplexCrater : MoonClass::Highlands;
}

std::optional<MoonReliefCell> compute_cell(const MoonReliefAtlas& atlas, uint64_t seed, int32_t cx,
                                           int32_t cz, MoonClass cls) {
    const std::vector<uint16_t>* list = tiles_of_class_or_any(atlas.lists, static_cast<std::size_t>(cls));
    if (!list) return std::nullopt;
    const uint64_t u = mix(seed ^ widen(cx) * K1 ^ widen(cz) * K2 ^ 0xae92b5d40f08756aull);
    MoonReliefCell c;
    c.tile = (*list)[std::rotl(u, 29) % list->size()];
    const float m = (0.8f + 0.45f * bits(u, 33)) * atlas.texel_m;
    c.metres_per_texel = m;
    // The tile slides as long as 0.7 of the cell around its centre stays inside it.
    const float d = 0.9f * std::max(0.0f, (static_cast<float>(atlas.tile) / 2.0f * m - 252.0f) / m);
    c.offset_u = d * (2.0f * bits(u, 27) - 1.0f);
    c.offset_v = d * (2.0f * bits(std::rotr(u, 51), 0) - 1.0f);
    c.rotation = static_cast<uint8_t>((u >> 3) & 3);
    c.flip = static_cast<uint8_t>((u >> 5) & 1);
    c.centre_x = kCell * (static_cast<float>(cx) + 0.5f);
    c.centre_z = kCell * (static_cast<float>(cz) + 0.5f);
    return c;
}

// Mirrored repeat and a clamped bilinear read of one tile, in [0, 1].
float read_tile(const std::vector<uint8_t>& pixels, uint64_t tile, float u, float v) {
    const float a = relief_mirrored_texel(u, tile);
    const float b = relief_mirrored_texel(v, tile);
    const int64_t max_i = static_cast<int64_t>(tile) - 2;
    const int64_t i = std::clamp<int64_t>(base::saturating_cast<int64_t>(std::floor(a)), 0, max_i);
    const int64_t j = std::clamp<int64_t>(base::saturating_cast<int64_t>(std::floor(b)), 0, max_i);
    const float fu = a - static_cast<float>(i);
    const float fv = b - static_cast<float>(j);
    const auto t = [&](int64_t c, int64_t r) {
        return static_cast<float>(pixels[static_cast<std::size_t>(c + static_cast<int64_t>(tile) * r)]) *
               0.00392156886f;
    };
    const float top = t(i, j) + fu * (t(i + 1, j) - t(i, j));
    const float bottom = t(i, j + 1) + fu * (t(i + 1, j + 1) - t(i, j + 1));
    return top + fv * (bottom - top);
}

std::optional<float> tile_base(const MoonReliefAtlas& atlas, uint64_t s, float x, float z) {
    const float gx = x / kCell - 0.5f;
    const float gz = z / kCell - 0.5f;
    const int32_t cx0 = base::saturating_cast<int32_t>(std::floor(gx));
    const int32_t cz0 = base::saturating_cast<int32_t>(std::floor(gz));
    const float sx = smooth01((gx - std::floor(gx) - 0.3f) / 0.39999998f);
    const float sz = smooth01((gz - std::floor(gz) - 0.3f) / 0.39999998f);
    const float wx[2] = {1.0f - sx, sx};
    const float wz[2] = {1.0f - sz, sz};
    const float half = static_cast<float>(atlas.tile) / 2.0f;
    float e = 0.0f;
    for (int corner = 0; corner < 4; ++corner) {
        const int dx = corner & 1, dz = corner >> 1;
        const float w = wx[dx] * wz[dz];
        if (w < 0.0001f) continue;
        const auto cx = static_cast<int32_t>(static_cast<uint32_t>(cx0) + static_cast<uint32_t>(dx));
        const auto cz = static_cast<int32_t>(static_cast<uint32_t>(cz0) + static_cast<uint32_t>(dz));
        const auto cell = moon_relief_cell(atlas, s, cx, cz, cell_class(s, cx, cz));
        if (!cell) return std::nullopt;
        float u = (x - cell->centre_x) / cell->metres_per_texel;
        float v = (z - cell->centre_z) / cell->metres_per_texel;
        for (uint8_t k = 0; k < cell->rotation; ++k) {
            const float t = u;
            u = -v;
            v = t;
        }
        if (cell->flip) u = -u;
        e += w * read_tile(atlas.tiles[cell->tile], atlas.tile, u + cell->offset_u + half,
                           v + cell->offset_v + half);
    }
    return e;
}

// Adds the crater of cell (cx, cz) to the sample at (x, z).
void add_crater(uint64_t s, int32_t cx, int32_t cz, float x, float z, MoonReliefSample& out) {
    const uint64_t h = mix(s ^ 0x74e1fdeb23c1e336ull ^ widen(cz) * K2 ^ widen(cx) * K1);
    if (bits(h, 40) > 0.45f) return;
    const float rho = 22.0f + 150.0f * std::pow(bits(h, 23), 2.6f);
    const float jitter = std::max(0.0f, 260.0f - 1.2f * rho);
    const float ja = bits(h, 11);
    const float jb = bits(std::rotr(h, 23), 40);
    const float centre_x = kCraterCell * (static_cast<float>(cx) + 0.5f) + jitter * (2.0f * ja - 1.0f);
    const float centre_z = kCraterCell * (static_cast<float>(cz) + 0.5f) + jitter * (2.0f * jb - 1.0f);
    const float ddx = x - centre_x, ddz = z - centre_z;
    const float d = std::sqrt(ddx * ddx + ddz * ddz);
    if (d > 5.0f * rho) return;
    const float r = d / rho;
    const float rim = 0.09f * rho;
    float m = 0.0f, f = 0.0f;
    if (r < 1.0f && rho > 60.0f) {
        // Terraced walls and a central peak.
        const float depth = std::min(0.22f * rho, 42.0f);
        const float sigma = 4.0f * smooth01((r - 0.55f) / 0.449999988f);
        const float terrace =
            (std::floor(sigma) + smooth01((sigma - std::trunc(sigma) - 0.6f) / 0.39999998f)) / 4.0f;
        const float peak = std::max(0.0f, 1.0f - r / 0.16f);
        m = (rim + depth) * terrace - depth + 0.55f * depth * peak * peak;
        f = 1.0f - smooth01((r - 0.45f) / 0.150000036f);
    } else if (r < 1.0f) {
        const float depth = std::min(0.38f * rho, 42.0f);
        m = (rim + depth) * r * r - depth;
        f = 1.0f - smooth01((r - 0.3f) / 0.3f);
    } else {
        m = rim / (r * r * r);
    }
    float ray = 0.0f;
    if (r < 5.0f && r > 0.9f && bits(std::rotr(h, 11), 40) < 0.35f) {
        const float theta = std::atan2(ddz, ddx);
        const float n = 14.0f + 10.0f * bits(h, 33);
        const float q = 9.0f * bits(h, 21) + n * theta / base::kTwoPi;
        const float phi = q - std::trunc(q);
        const float w = 0.12f * (1.0f - r / 5.0f);
        const float a = smooth01((r - 2.5f) / 2.5f);
        const float b = smooth01((std::abs(phi - 0.5f) - w) / (-0.6f * w));
        const auto i = base::saturating_cast<int32_t>(std::trunc(0.5f * n * theta));
        const float v = bits(mix(h ^ 0x4e6c2dfa4f91c4f9ull ^ widen(i) * K1), 40);
        ray = (0.4f + 0.6f * v) * b * (1.0f - a);
    }
    out.height += m;
    out.crater_floor = std::max(out.crater_floor, f);
    out.ray = std::max(out.ray, ray);
}

struct MoonCellSlot {
    const MoonReliefAtlas* atlas = nullptr;  // null: vacant
    uint64_t seed = 0;
    int32_t cx = 0, cz = 0;
    std::optional<MoonReliefCell> cell;
};

}  // namespace

Result<MoonReliefAtlas> load_moon_relief_atlas(std::string_view manifest_json,
                                               std::span<const std::byte> atlas_png) {
    return load_body_relief<MoonReliefAtlas>(
        manifest_json, atlas_png, kMoonTexts,
        [](MoonReliefAtlas& atlas, std::string_view name) -> std::vector<uint16_t>* {
            const auto* found = std::find(std::begin(kClassNames), std::end(kClassNames), name);
            if (found == std::end(kClassNames)) return nullptr;
            return &atlas.lists[static_cast<std::size_t>(found - std::begin(kClassNames))];
        });
}

const MoonReliefAtlas& moon_relief_atlas() {
    static const MoonReliefAtlas atlas = [] {
        const EmbeddedRelief data = embedded_moon_relief();
        auto loaded = load_moon_relief_atlas(data.manifest, data.atlas);
        if (!loaded) panic(loaded.error().chain());
        return std::move(*loaded);
    }();
    return atlas;
}

std::optional<MoonReliefCell> moon_relief_cell(const MoonReliefAtlas& atlas, uint64_t seed, int32_t cx,
                                               int32_t cz, MoonClass cls) {
    thread_local std::array<MoonCellSlot, 256> cache{};
    const auto slot =
        static_cast<uint8_t>(mix(widen(cx) * K1 ^ 0xc4ceb9fe1a858153ull ^ widen(cz) * K2) & 0xFF);
    MoonCellSlot& e = cache[slot];
    if (e.atlas == &atlas && e.seed == seed && e.cx == cx && e.cz == cz) return e.cell;
    e = MoonCellSlot{&atlas, seed, cx, cz, compute_cell(atlas, seed, cx, cz, cls)};
    return e.cell;
}

MoonReliefSample moon_relief_height(const MoonReliefAtlas& atlas, uint64_t seed, float x, float z) {
    MoonReliefSample out;
    out.mare = mare_weight(seed, x, z);
    std::optional<float> e;
    if (!atlas.tiles.empty()) e = tile_base(atlas, seed, x, z);
    const float base = e ? *e : noise_base(seed, x, z);
    // A mare lies around 24 blocks with ±6 of relief, a highland around 44 with ±17.
    out.height = (base - 0.5f) * (34.0f - 22.0f * out.mare) + (44.0f - 20.0f * out.mare);
    const int32_t q = base::saturating_cast<int32_t>(std::floor(x / kCraterCell));
    const int32_t r = base::saturating_cast<int32_t>(std::floor(z / kCraterCell));
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx)
            add_crater(seed, q + dx, r + dz, x, z, out);
    return out;
}

MoonReliefSample moon_relief_height(uint64_t seed, float x, float z) {
    return moon_relief_height(moon_relief_atlas(), seed, x, z);
}

}  // namespace mf::world
