#include "world/hell/hell_land.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/num.h"
#include "base/switches.h"
#include "world/core/noise.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell.h"
#include "world/hell/hell_regions.h"

namespace mf::world {
namespace {

const HellLandSwitch& land_switch() {
    static const HellLandSwitch s = hell_land_switch(base::switch_value(base::Switch::HellLand));
    return s;
}

// The region of a mesa (tag 1) or spire (tag 2) cell centre, cached per thread.
struct RegionSlot {
    bool used = false;
    uint64_t seed = 0;
    int32_t cx = 0;
    int32_t cz = 0;
    int32_t tag = 0;
    HellRegion region = HellRegion::LavaSea;
};

HellRegion cached_region(uint64_t seed, int32_t cx, int32_t cz, int32_t tag, uint64_t slot_salt, float x,
                         float z) {
    thread_local std::array<RegionSlot, 256> cache{};
    RegionSlot& e = cache[hash2(0, cx, cz, slot_salt) & 255];
    if (e.used && e.seed == seed && e.cx == cx && e.cz == cz && e.tag == tag) return e.region;
    e = RegionSlot{true, seed, cx, cz, tag, hell_relief_height(seed, x, z).first};
    return e.region;
}

constexpr float kSpireDensity[5] = {0.14f, 0.30f, 0.10f, 0.42f, 0.18f};

struct MassSlot {
    bool used = false;
    uint64_t seed = 0;
    int32_t cx = 0;
    int32_t cz = 0;
    HellLandMass mass;
};

bool blocks_mass(const HellColumnBase& b, int32_t top, float lowest) {
    return b.solid || b.ceiling <= top || lowest <= static_cast<float>(std::max(b.floor, -12));
}

HellLandMass compute_mass(uint64_t seed, int32_t cx, int32_t cz, int32_t limit) {
    const uint64_t h = hash2(seed, cx, cz, 0x383029D097154E06ull);
    const float r = 8.0f + 18.0f * unit(h, 35);
    const float m = r + 3.0f;
    const float span = 88.0f - 2.0f * m;
    if (span <= 0.0f) return {};
    const float centre_x = 88.0f * static_cast<float>(cx) + m + span * unit(h, 21);
    const float centre_z = 88.0f * static_cast<float>(cz) + m + span * unit(h, 3);
    const HellRegion region = hell_relief_height(seed, centre_x, centre_z).first;
    if (unit_float(h) > (region == HellRegion::LavaSea ? 0.75f : 0.3f)) return {};
    const int32_t hmax =
        std::max(0, base::saturating_cast<int32_t>(0.6f * static_cast<float>(std::max(limit - 38, 0))));
    const int32_t hi = base::saturating_cast<int32_t>(static_cast<float>(hmax) * rotated_unit_float(h, 51));
    const int32_t top = hi + 18;
    const int32_t height = hi + 8;
    const float lowest = static_cast<float>(height) - (1.15f * r + 2.0f) - 6.0f;
    const HellColumnBase b = hell_column_base(seed, base::saturating_cast<int32_t>(centre_x),
                                              base::saturating_cast<int32_t>(centre_z));
    if (blocks_mass(b, top, lowest)) return {};
    for (int k = 1; k <= 12; ++k) {
        const float theta = base::kTwoPi * static_cast<float>(k) / 12.0f;
        const float f = (k % 2 == 1) ? 0.6f : 1.1f;
        const auto px = base::saturating_cast<int32_t>(centre_x + std::cos(theta) * r * f);
        const auto pz = base::saturating_cast<int32_t>(centre_z + std::sin(theta) * r * f);
        if (blocks_mass(hell_column_base(seed, px, pz), top, lowest)) return {};
    }
    return HellLandMass{1, centre_x, centre_z, h, r, height};
}

}  // namespace

HellLandSwitch hell_land_switch(std::optional<std::string_view> value) {
    if (value && *value == "0") return {false, false};
    if (value && *value == "relief") return {true, false};
    return {};
}

bool hell_land_enabled() {
    return land_switch().enabled;
}

bool hell_structures_enabled() {
    return land_switch().structures;
}

float shape_hell_floor(uint64_t seed, float x, float z, float t, float floor, float ceiling) {
    if (!hell_land_enabled()) return floor;
    float h = floor;
    // Shelves: where the floor is not deep, the relief's high parts stand on steep-edged steps.
    const float a = value_noise(seed ^ 0xE5C1ull, 0.0035f * x, 0.0035f * z);
    const float s_h = smoothstep(-12.0f, -6.0f, h);
    const float s_n = smoothstep(0.3f, 0.6f, a);
    const float b = value_noise(seed ^ 0xE5C2ull, 0.05f * x, 0.05f * z);
    const float r = t + 0.03f * (b - 0.5f);
    h = h + s_h * s_n * (12.0f * smoothstep(0.52f, 0.56f, r) + 8.0f * smoothstep(0.74f, 0.77f, r));

    // Terraces of 5 levels.
    const float tn = value_noise(seed ^ 0x7E55ull, 0.004f * x, 0.004f * z);
    const float w = smoothstep(0.45f, 0.70f, tn) * s_h;
    if (w > 0.0f) {
        const float q = h / 5.0f;
        const float k = std::floor(q);
        const float s = smoothstep(0.62f, 1.0f, q - k);
        h = h + w * (5.0f * (k + s) - h);
    }

    // Mesas on a 180 m grid.
    const float j = 7.0f * (value_noise(seed ^ 0x3E5Bull, 0.05f * x, 0.05f * z) - 0.5f);
    const auto mcx = base::floor_to<int32_t>(x / 180.0f);
    const auto mcz = base::floor_to<int32_t>(z / 180.0f);
    for (int32_t d = mcz - 1; d <= mcz + 1; ++d) {
        for (int32_t c = mcx - 1; c <= mcx + 1; ++c) {
            const uint64_t hh = hash2(seed, c, d, 0x24F541D82CFC5C95ull);
            if (unit_float(hh) > 0.42f) continue;
            const float rr = 12.0f + 18.0f * rotated_unit_float(hh, 45);
            const float ox = (static_cast<float>(c) + 0.25f + 0.5f * unit(hh, 31)) * 180.0f;
            const float oz = (static_cast<float>(d) + 0.25f + 0.5f * unit(hh, 9)) * 180.0f;
            const float dist = std::sqrt((x - ox) * (x - ox) + (z - oz) * (z - oz));
            if (dist > rr + 10.0f) continue;
            const float dj = dist + j;
            if (dj > rr + 6.0f) continue;
            if (cached_region(seed, c, d, 1, 0xC4CEB9FE1A85BD20ull, ox, oz) == HellRegion::LavaSea) continue;
            const float e = 0.45f * (1.0f - smoothstep(rr - 1.0f, rr + 6.0f, dj)) +
                            0.55f * (1.0f - smoothstep(0.72f * rr - 1.0f, 0.72f * rr + 2.5f, dj));
            const float rise = e * (20.0f + 20.0f * unit(hh, 23)) +
                               1.2f * (value_noise(seed ^ 0x3E5Cull, 0.2f * x, 0.2f * z) - 0.5f);
            h = h + std::clamp(rise, 0.0f, std::max(0.0f, ceiling - 26.0f - h));
        }
    }

    // Rifts along the 0.5 line of a warped noise.
    const float wx = x + 60.0f * (value_noise(seed ^ 0xCA71ull, 0.008f * x, 0.008f * z) - 0.5f);
    const float wz = z + 60.0f * (value_noise(seed ^ 0xCA72ull, 0.008f * x, 0.008f * z) - 0.5f);
    const float ra = std::fabs(value_noise(seed ^ 0xCA73ull, 0.0042f * wx, 0.0042f * wz) - 0.5f);
    const float wd = 0.022f + 0.014f * value_noise(seed ^ 0xCA74ull, 0.01f * x, 0.01f * z);
    const float g = smoothstep(0.35f, 0.55f, value_noise(seed ^ 0xCA75ull, 0.0025f * x, 0.0025f * z));
    if (wd > ra && g > 0.0f) {
        const float s = smoothstep(0.0f, 0.45f, 1.0f - ra / wd);
        h = h - g * s * std::clamp(h + 15.0f, 0.0f, 30.0f);
    }
    return h;
}

int32_t hell_floor_spires(uint64_t seed, float x, float z, int32_t floor, int32_t ceiling) {
    if (!hell_land_enabled()) return floor;
    const auto gap = static_cast<float>(ceiling - floor);
    const float j = 0.8f * (value_noise(seed ^ 0x5B18ull, 0.6f * x, 0.6f * z) - 0.5f);
    float best = static_cast<float>(floor);
    const auto cx = base::floor_to<int32_t>(x / 34.0f);
    const auto cz = base::floor_to<int32_t>(z / 34.0f);
    for (int32_t d = cz - 1; d <= cz + 1; ++d) {
        for (int32_t c = cx - 1; c <= cx + 1; ++c) {
            const uint64_t h = hash2(seed, c, d, 0xAE92B5D4620D8A0Bull);
            if (unit_float(h) > 0.42f) continue;
            const float ox = (static_cast<float>(c) + 0.15f + 0.7f * unit(h, 33)) * 34.0f;
            const float oz = (static_cast<float>(d) + 0.15f + 0.7f * unit(h, 13)) * 34.0f;
            const float r = 1.6f + 3.4f * rotated_unit_float(h, 41);
            const float reach = 2.2f * r;
            const float dist = std::sqrt((x - ox) * (x - ox) + (z - oz) * (z - oz));
            if (dist > reach + 1.0f) continue;
            const HellRegion region = cached_region(seed, c, d, 2, 0x899D73FC350B89D5ull, ox, oz);
            if (unit_float(h) > kSpireDensity[static_cast<uint8_t>(region)]) continue;
            const float dj = dist + j;
            if (dj > reach) continue;
            const float core = dj < r ? std::pow(1.0f - dj / r, 0.45f) : 0.0f;
            const float skirt = 0.18f * (1.0f - dj / reach) * (1.0f - dj / reach);
            const float v = std::max(core, skirt);
            // A spire reaches 35 % to 80 % of the way to the roof.
            const float top = static_cast<float>(floor) + v * (0.35f + 0.45f * unit(h, 27)) * gap;
            best = std::max(best, top);
        }
    }
    return std::max(floor, std::min(round_to_i32(best), ceiling - 6));
}

HellLandMass hell_land_mass(uint64_t seed, int32_t cx, int32_t cz, int32_t limit) {
    if (!hell_land_enabled()) return {};
    thread_local std::array<MassSlot, 64> cache{};
    MassSlot& e = cache[hash2(0, cx, cz, 0xD809A1F6849D883Eull) & 63];
    if (e.used && e.seed == seed && e.cx == cx && e.cz == cz) return e.mass;
    const HellLandMass mass = compute_mass(seed, cx, cz, limit);
    e = MassSlot{true, seed, cx, cz, mass};
    return mass;
}

}  // namespace mf::world
