#include "world/hell/hell_relief.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "base/panic.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell_regions.h"
#include "world/relief/relief_atlas.h"

namespace mf::world {
namespace {

constexpr std::string_view kArchetypeNames[kHellArchetypeCount] = {"hellcliffs", "basalt", "lavachannels",
                                                                   "spires", "chasm"};
constexpr float kCell = 320.0f;

std::optional<uint8_t> archetype_of(std::string_view name) {
    for (uint8_t a = 0; a < kHellArchetypeCount; ++a)
        if (kArchetypeNames[a] == name) return a;
    return std::nullopt;
}

uint8_t archetype_of_region(HellRegion region) {
    switch (region) {
        case HellRegion::LavaSea:
            return 2;
        case HellRegion::BasaltTerraces:
            return 1;
        case HellRegion::CrystalWastes:
            return 3;
        case HellRegion::BoneCanyons:
            return 4;
        default:
            return 0;
    }
}

struct PlacementSlot {
    const HellRelief* relief = nullptr;  // null: vacant
    uint64_t seed = 0;
    uint64_t layer = 0;
    int32_t cx = 0;
    int32_t cz = 0;
    std::optional<HellReliefPlacement> placement;
};

std::optional<HellReliefPlacement> cached_relief_placement(const HellRelief& relief, uint8_t slot,
                                                           uint64_t seed, uint64_t layer, int32_t cx,
                                                           int32_t cz, uint8_t archetype) {
    thread_local std::array<PlacementSlot, 256> cache{};
    PlacementSlot& e = cache[slot];
    if (e.relief == &relief && e.seed == seed && e.layer == layer && e.cx == cx && e.cz == cz)
        return e.placement;
    e = PlacementSlot{&relief, seed, layer,
                      cx,      cz,   hell_relief_placement(relief, seed, layer, cx, cz, archetype)};
    return e.placement;
}

float smooth_band(float f) {
    return smoothstep(0.3f, 0.7f, f);
}

}  // namespace

std::string_view hell_archetype_name(uint8_t archetype) {
    return kArchetypeNames[archetype];
}

Result<HellRelief> load_hell_relief(std::string_view manifest_json, std::span<const std::byte> atlas_png) {
    return load_body_relief<HellRelief>(
        manifest_json, atlas_png, kHellTexts,
        [](HellRelief& relief, std::string_view name) -> std::vector<uint16_t>* {
            const auto a = archetype_of(name);
            return a ? &relief.groups[*a] : nullptr;
        });
}

const HellRelief& hell_relief() {
    static const HellRelief relief = [] {
        const EmbeddedRelief data = embedded_hell_relief();
        auto loaded = load_hell_relief(data.manifest, data.atlas);
        if (!loaded) panic(loaded.error().chain());
        return std::move(*loaded);
    }();
    return relief;
}

std::optional<HellReliefPlacement> hell_relief_placement(const HellRelief& relief, uint64_t seed,
                                                         uint64_t layer, int32_t cx, int32_t cz,
                                                         uint8_t archetype) {
    const uint64_t h = hash2(seed ^ layer, cx, cz, 0xAE92B5D42C19456Aull);
    const std::vector<uint16_t>* list = tiles_of_class_or_any(relief.groups, archetype);
    if (!list) return std::nullopt;
    HellReliefPlacement p;
    p.tile = (*list)[std::rotl(h, 29) % list->size()];
    p.metres_per_texel = (0.8f + 0.45f * unit(h, 33)) * relief.texel_m;
    const float tile = static_cast<float>(relief.tile);
    // The tile slides as long as a 224 m disc around the cell centre stays inside it.
    const float d = 0.9f * std::max(0.0f, (0.5f * tile * p.metres_per_texel - 224.0f) / p.metres_per_texel);
    p.offset_u = d * (2.0f * unit(h, 27) - 1.0f);
    p.offset_v = d * (2.0f * rotated_unit_float(h, 53) - 1.0f);
    p.centre_x = kCell * (static_cast<float>(cx) + 0.5f);
    p.centre_z = kCell * (static_cast<float>(cz) + 0.5f);
    p.rotation = static_cast<uint8_t>((h >> 3) & 3);
    p.flip = static_cast<uint8_t>((h >> 5) & 1);
    return p;
}

float sample_relief_tile(std::span<const uint8_t> pixels, uint64_t tile, float u, float v) {
    const float e = static_cast<float>(tile - 1);
    const float p = 2.0f * e;
    // Mirrored repetition: continuous across every tile edge.
    auto fold = [&](float c) {
        float a = std::fmod(c, p);
        if (a < 0.0f) a += p;
        if (a > e) a = p - a;
        return a;
    };
    const float a = fold(u);
    const float b = fold(v);
    const uint64_t i = std::min(base::saturating_cast<uint64_t>(std::floor(a)), tile - 2);
    const uint64_t j = std::min(base::saturating_cast<uint64_t>(std::floor(b)), tile - 2);
    const float fu = a - static_cast<float>(i);
    const float fv = b - static_cast<float>(j);
    auto t = [&](uint64_t c, uint64_t r) { return static_cast<float>(pixels[c + tile * r]) * 0.003921569f; };
    const float top = t(i, j) + fu * (t(i + 1, j) - t(i, j));
    const float bottom = t(i, j + 1) + fu * (t(i + 1, j + 1) - t(i, j + 1));
    return top + fv * (bottom - top);
}

std::optional<float> hell_relief_layer(const HellRelief& relief, uint64_t seed, uint64_t layer, float x,
                                       float z) {
    if (relief.tiles.empty()) return std::nullopt;
    const float gx = x / kCell - 0.5f;
    const float gz = z / kCell - 0.5f;
    const float flx = std::floor(gx);
    const float flz = std::floor(gz);
    const auto cx = base::saturating_cast<int32_t>(flx);
    const auto cz = base::saturating_cast<int32_t>(flz);
    const float mx = smooth_band(gx - flx);
    const float mz = smooth_band(gz - flz);
    float sum = 0.0f;
    constexpr int32_t kCorners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& [dx, dz] : kCorners) {
        const float w = (dx == 0 ? 1.0f - mx : mx) * (dz == 0 ? 1.0f - mz : mz);
        if (w < 0.0001f) continue;
        const int32_t c = cx + dx;
        const int32_t d = cz + dz;
        const float ccx = kCell * (static_cast<float>(c) + 0.5f);
        const float ccz = kCell * (static_cast<float>(d) + 0.5f);
        // The roof reads its regions through the inverse of its quarter turn and scale.
        const HellRegion region = layer == 0 ? hell_relief_height(seed, ccx, ccz).first
                                             : hell_relief_height(seed, ccz / -0.9f, ccx / 0.9f).first;
        const auto slot = static_cast<uint8_t>(hash2(layer, c, d, 0xC4CEB9FE1A85A242ull) & 255);
        const auto p = cached_relief_placement(relief, slot, seed, layer, c, d, archetype_of_region(region));
        if (!p) return std::nullopt;
        float u = (x - p->centre_x) / p->metres_per_texel;
        float v = (z - p->centre_z) / p->metres_per_texel;
        for (uint8_t r = 0; r < p->rotation; ++r) {
            const float nu = -v;
            v = u;
            u = nu;
        }
        if (p->flip == 1) u = -u;
        const float half = static_cast<float>(relief.tile) / 2.0f;
        sum += w * sample_relief_tile(relief.tiles[p->tile], relief.tile, u + p->offset_u + half,
                                      v + p->offset_v + half);
    }
    return sum;
}

std::optional<float> hell_floor_relief(uint64_t seed, float x, float z) {
    return hell_relief_layer(hell_relief(), seed, 0, x, z);
}

std::optional<float> hell_ceiling_relief(uint64_t seed, float u, float v) {
    return hell_relief_layer(hell_relief(), seed, 1, u, v);
}

}  // namespace mf::world
