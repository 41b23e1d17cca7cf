#include "world/water/sea.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/num.h"
#include "world/climate/biome.h"
#include "world/climate/ext_biomes.h"
#include "world/climate/island_climate.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

WaterKind water_kind_of_slug(std::string_view slug) {
    using W = WaterKind;
    static constexpr std::pair<std::string_view, W> kSlugs[] = {
        {"peat-bog", W::Peat},
        {"cursed-moor", W::Peat},
        {"bone-fields", W::Peat},
        {"shadow-forest", W::Peat},
        {"graveyard-hills", W::Peat},
        {"drowned-forest", W::Peat},
        {"black-pine-wilds", W::Peat},
        {"withered-thicket", W::Peat},
        {"fairy-wood", W::Arcane},
        {"moonlit-glade", W::Arcane},
        {"witch-hollow", W::Arcane},
        {"glowcap-hollow", W::Arcane},
        {"lantern-bamboo", W::Arcane},
        {"sorcerer-spires", W::Arcane},
        {"giant-mushroom-grove", W::Arcane},
        {"plague-bog", W::Toxic},
        {"carrion-plains", W::Toxic},
        {"spider-silk-woods", W::Toxic},
        {"ice-tundra", W::Glacial},
        {"glacier-tongue", W::Glacial},
        {"ice-spike-fields", W::Glacial},
        {"frostbound-taiga", W::Glacial},
        {"frozen-dead-woods", W::Glacial},
        {"blood-swamp", W::Blood},
        {"crimson-woods", W::Blood},
        {"flesh-fungus-fields", W::Blood},
        {"lava-fields", W::Volcanic},
        {"basalt-coast", W::Volcanic},
        {"ashen-forest", W::Volcanic},
        {"dragon-scorch", W::Volcanic},
        {"black-sand-isle", W::Volcanic},
        {"coral-atoll", W::Lagoon},
        {"coral-gardens", W::Lagoon},
        {"canyonlands", W::Silt},
        {"painted-hills", W::Silt},
        {"termite-savanna", W::Silt},
        {"red-rock-hoodoos", W::Silt},
        {"mirror-lakes", W::Crystal},
        {"glass-desert", W::Crystal},
        {"crystal-forest", W::Crystal},
        {"quartz-barrens", W::Crystal},
        {"frost-crystal-fields", W::Crystal},
        {"karst-towers", W::Tropical},
        {"overgrown-ruins", W::Tropical},
        {"rainforest-falls", W::Tropical},
        {"pink-salt-lakes", W::Rose},
    };
    for (const auto& [s, kind] : kSlugs) {
        if (s == slug) return kind;
    }
    return W::None;
}

WaterKind water_kind_of_class(uint8_t water_class) {
    using W = WaterKind;
    static constexpr std::array<W, 8> kClasses = {W::None,  W::Tropical, W::Lagoon,   W::Oasis,
                                                  W::Swamp, W::Glacial,  W::Volcanic, W::Glacial};
    return water_class < kClasses.size() ? kClasses[water_class] : W::None;
}

float sea_noise(uint64_t seed, uint64_t salt, float x, float z, float fx, float fz) {
    return value_noise(seed ^ salt, x * fx, z * fz);
}

}  // namespace

std::string_view water_kind_name(WaterKind kind) {
    return water_kind_debug(static_cast<uint8_t>(kind));
}

WaterKind water_kind_of_biome(uint8_t biome_kind, uint8_t catalogue_index) {
    using W = WaterKind;
    switch (static_cast<BiomeKind>(biome_kind)) {
        case BiomeKind::Swamp:
        case BiomeKind::Mangrove:
            return W::Swamp;
        case BiomeKind::Badlands:
            return W::Silt;
        case BiomeKind::Crags:
        case BiomeKind::AlpineMeadow:
            return W::Crystal;
        case BiomeKind::Peaks:
        case BiomeKind::Tundra:
            return W::Glacial;
        case BiomeKind::Jungle:
        case BiomeKind::Tropical:
            return W::Tropical;
        case BiomeKind::Volcanic:
            return W::Volcanic;
        case BiomeKind::Mushroom:
            return W::Arcane;
        case BiomeKind::Oasis:
            return W::Oasis;
        case BiomeKind::Ext: {
            const ExtendedBiome& entry = extended_biome(catalogue_index);
            const WaterKind by_slug = water_kind_of_slug(entry.slug);
            return by_slug != W::None ? by_slug : water_kind_of_class(entry.aux_class);
        }
        default:
            return W::None;
    }
}

bool sea_ice_at(uint64_t seed, int32_t x, int32_t z) {
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return false;
    const auto xf = static_cast<float>(x);
    const auto zf = static_cast<float>(z);
    const float c = climate_at(seed, xf, zf).temperature;
    const float w = 1.0f - smooth01((c - 0.08f) / 0.26f);
    if (w < 0.55f) return false;
    const float n = 0.7f * value_noise(seed ^ 0x1ce5, xf / 7.0f, zf / 7.0f) +
                    0.3f * value_noise(seed ^ 0x1ce6, xf / 29.0f, zf / 29.0f);
    return w + (n - 0.5f) * 0.42f > 0.8f;
}

SeaFloor island_sea_floor(uint64_t seed, float x, float z, float s, bool cold) {
    const float o = std::max(-s, 0.0f) * 120.0f * 1.6f;
    const auto noise = [&](uint64_t salt, float fx, float fz) { return sea_noise(seed, salt, x, z, fx, fz); };

    const float n1 = noise(0x5ea1, 1.0f / 11.0f, 1.0f / 11.0f);
    const float n2 = noise(0x5ea2, 0.25f, 0.25f);
    const float rock = (2.5f * n2 + 1.5f) * smooth01((n1 - 0.7f) / 0.16f);

    float trench = 0.0f;
    if (o > 260.0f) {
        const float q1 = noise(0x7e3c0001, 1.0f / 97.0f, 1.0f / 97.0f);
        const float q2 = noise(0x7e3c0002, 1.0f / 97.0f, 1.0f / 97.0f);
        const float u = (x + (q1 - 0.5f) * 120.0f) / 420.0f;
        const float v = (z + (q2 - 0.5f) * 120.0f) / 420.0f;
        const float q3 = value_noise(seed ^ 0x7e3c0003, u, v);
        const float q4 = noise(0x7e3c0004, 1.0f / 230.0f, 1.0f / 230.0f);
        trench = smooth01((o - 260.0f) / 120.0f) * 9.0f *
                 (1.0f - smooth01((std::abs(q3 - 0.5f) - 0.006f) / 0.024f)) * smooth01((q4 - 0.35f) / 0.25f);
    }

    SeaFloor out;
    const float a = noise(0xa687, 0.044f, 0.044f);
    const int32_t ix = base::saturating_cast<int32_t>(x);
    const int32_t iz = base::saturating_cast<int32_t>(z);
    const float c = unit(hash2(seed, ix, iz, 0x5ea4), 40);
    if (c < 0.75f && rock > 0.6f) {
        out.block = cold || c < 0.4f ? Block::Andesite : Block::Stone;
    } else if (a > 0.7f || (cold && noise(0x3a56, 0.063f, 0.063f) > 0.5f)) {
        out.block = Block::Gravel;
    } else if (a < 0.22f && o > 130.0f) {
        out.block = Block::Clay;
    } else {
        out.block = Block::Sand;
    }

    const float f = std::abs(noise(0x5ea3, 1.0f / 60.0f, 1.0f / 60.0f) - 0.5f);
    const float g = noise(0x2006, 0.034f, 0.034f);
    const float h = noise(0x5106, 0.009f, 0.009f);
    const float sp = smooth01(std::min(o / 30.0f, 1.0f));
    const float s1 = smooth01((o - 10.0f) / 50.0f);
    const float s2 = smooth01((o - 22.0f) / 78.0f);
    const float s3 = smooth01((o - 230.0f) / 230.0f);
    const float b1 = smooth01((o - 100.0f) / 140.0f);
    const float b2 = smooth01((o - 40.0f) / 80.0f);
    const float r4 = smooth01(f / 0.06f);
    const float depth = 2.0f + 8.0f * sp + 10.0f * s2 + 22.0f * b1 + 14.0f * s3 +
                        s1 * (2.0f * (g - 0.5f) + 5.0f * (h - 0.5f) - 3.0f * (1.0f - r4) * b2 - rock) +
                        trench;
    out.floor = std::max(3.0f - depth, -58.0f);
    return out;
}

}  // namespace mf::world
