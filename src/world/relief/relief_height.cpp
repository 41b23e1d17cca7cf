#include "world/relief/relief_height.h"

#include <array>
#include <cmath>

#include "base/num.h"
#include "world/relief/relief_atlas.h"
#include "world/relief/relief_cells.h"

namespace mf::world {
namespace {

constexpr std::array<ArchetypeParams, kArchetypeCount> kParams = {{
    {96.0f, 0.0f, 0.95f, 3.5f},   // alpine
    {46.0f, 0.0f, 0.2f, 1.2f},    // badlands
    {30.0f, 0.0f, 0.0f, 0.9f},    // hills
    {80.0f, 0.0f, 0.8f, 3.0f},    // volcanic
    {84.0f, 0.16f, 0.85f, 1.8f},  // fjord
    {40.0f, 0.04f, 0.1f, 1.2f},   // valley
    {50.0f, 0.0f, 0.55f, 1.6f},   // plateau
    {16.0f, 0.0f, 0.0f, 0.2f},    // dunes
    {42.0f, 0.0f, 0.7f, 1.8f},    // karst
    {90.0f, 0.03f, 0.9f, 3.2f},   // glacial
    {34.0f, 0.26f, 0.1f, 0.2f},   // archipelago
    {60.0f, 0.22f, 0.35f, 0.4f},  // cliffcoast
    {64.0f, 0.25f, 0.5f, 0.6f},   // headland
    {30.0f, 0.35f, 0.4f, 0.2f},   // islets
    {70.0f, 0.0f, 0.6f, 1.6f},    // falls
    {58.0f, 0.0f, 0.4f, 1.8f},    // canyonlands
    {34.0f, 0.0f, 0.0f, 0.4f},    // ricehills
    {88.0f, 0.12f, 0.7f, 2.5f},   // tropicvolcano
    {14.0f, 0.45f, 0.0f, 0.2f},   // atoll
    {80.0f, 0.0f, 0.6f, 2.5f},    // tepui
    {92.0f, 0.02f, 0.9f, 3.2f},   // cirque
    {22.0f, 0.0f, 0.0f, 0.2f},    // dunesea
    {8.0f, 0.0f, 0.0f, 0.2f},     // saltflat
    {22.0f, 0.0f, 0.0f, 0.4f},    // steppe
    {44.0f, 0.0f, 0.3f, 1.8f},    // ridgevalley
    {18.0f, 0.08f, 0.0f, 0.2f},   // delta
    {12.0f, 0.04f, 0.0f, 0.2f},   // swamp
    {52.0f, 0.2f, 0.4f, 0.9f},    // mesaisles
    {56.0f, 0.3f, 0.5f, 0.4f},    // seastacks
    {26.0f, 0.0f, 0.0f, 0.6f},    // downs
    {14.0f, 0.0f, 0.0f, 0.2f},    // drumlins
    {36.0f, 0.0f, 0.2f, 0.9f},    // gullies
    {44.0f, 0.0f, 0.6f, 1.2f},    // lavaplateau
    {50.0f, 0.06f, 0.6f, 1.6f},   // lakebasin
}};

float height_smoothstep(float t) {
    return t * t * (3.0f - 2.0f * t);
}

float height_clamp01(float t) {
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

}  // namespace

float relief_mirrored_texel(float t, uint64_t tile) {
    const float p = static_cast<float>(tile - 1);
    float r = std::fmod(t, 2.0f * p);
    if (r < 0.0f) r += 2.0f * p;
    if (r > p) r = 2.0f * p - r;
    return r;
}

const ArchetypeParams& archetype_params(uint8_t archetype) {
    return kParams[archetype];
}

int32_t relief_blend_cell(float x) {
    return base::saturating_cast<int32_t>(std::floor(x / 384.0f - 0.5f));
}

ReliefSample relief_height_at(uint64_t seed, float x, float z, float extreme_weight) {
    const ReliefAtlas& atlas = relief_atlas();
    const float gx = x / 384.0f - 0.5f;
    const float gz = z / 384.0f - 0.5f;
    const int32_t cx0 = relief_blend_cell(x);
    const int32_t cz0 = relief_blend_cell(z);
    const float fx = gx - std::floor(gx);
    const float fz = gz - std::floor(gz);
    const float sx = height_smoothstep(height_clamp01((fx - 0.3f) / 0.39999998f));
    const float sz = height_smoothstep(height_clamp01((fz - 0.3f) / 0.39999998f));
    const float wx[2] = {1.0f - sx, sx};
    const float wz[2] = {1.0f - sz, sz};

    const float half = static_cast<float>(atlas.tile) / 2.0f;
    const int64_t max_i = static_cast<int64_t>(atlas.tile) - 2;
    ReliefSample out;
    float grad_x = 0.0f, grad_z = 0.0f;
    float best = 0.0f;
    for (int corner = 0; corner < 4; ++corner) {
        const int dx = corner & 1, dz = corner >> 1;
        const float w = wx[dx] * wz[dz];
        if (w < 0.0001f) continue;
        // Saturated cells at the edge of the integer range wrap rather than overflow.
        const ReliefCell cell =
            relief_cell(seed, static_cast<int32_t>(static_cast<uint32_t>(cx0) + static_cast<uint32_t>(dx)),
                        static_cast<int32_t>(static_cast<uint32_t>(cz0) + static_cast<uint32_t>(dz)));
        const float m = cell.metres_per_texel;
        float u = (x - cell.centre_x) / m;
        float v = (z - cell.centre_z) / m;
        for (uint8_t k = 0; k < cell.rotation; ++k) {
            const float t = u;
            u = -v;
            v = t;
        }
        if (cell.flip) u = -u;
        const float ru = relief_mirrored_texel(u + cell.offset_u + half, atlas.tile);
        const float rv = relief_mirrored_texel(v + cell.offset_v + half, atlas.tile);
        const int64_t i =
            std::min<int64_t>(std::max<int64_t>(base::saturating_cast<int64_t>(std::floor(ru)), 0), max_i);
        const int64_t j =
            std::min<int64_t>(std::max<int64_t>(base::saturating_cast<int64_t>(std::floor(rv)), 0), max_i);
        const float fu = ru - static_cast<float>(i);
        const float fv = rv - static_cast<float>(j);
        const uint8_t* t0 = relief_tile_texels(atlas, cell.tile) + static_cast<uint64_t>(j) * atlas.tile +
                            static_cast<uint64_t>(i);
        const uint8_t* t1 = t0 + atlas.tile;
        const float p00 = static_cast<float>(t0[0]) * 0.00392156886f;
        const float p10 = static_cast<float>(t0[1]) * 0.00392156886f;
        const float p01 = static_cast<float>(t1[0]) * 0.00392156886f;
        const float p11 = static_cast<float>(t1[1]) * 0.00392156886f;
        const float a = p00 + fu * (p10 - p00);
        const float b = p01 + fu * (p11 - p01);
        const float h = a + fv * (b - a);
        const float gu = (p10 - p00) * (1.0f - fv) + (p11 - p01) * fv;
        const float gv = b - a;
        const ArchetypeParams& ap = kParams[atlas.archetypes[cell.tile]];
        const float A = (1.0f + ap.ruggedness * extreme_weight) * ap.amplitude * cell.amplitude * w;
        out.height += (h - ap.base) * A;
        grad_x += (A / m) * gu;
        grad_z += (A / m) * gv;
        out.rock += ap.rock * w * height_smoothstep(height_clamp01((h - 0.35f) / 0.25000003f));
        if (w > best) {
            best = w;
            out.tile = cell.tile;
        }
    }
    out.slope = std::sqrt(grad_x * grad_x + grad_z * grad_z);
    return out;
}

}  // namespace mf::world
