#include "world/biomes/biome_motes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "world/climate/ext_biomes.h"
#include "world/seeds/world_kind.h"
#include "world/water/island_water.h"

namespace mf::world {
namespace {

// Counts the samples that `keep` accepts by `key`; the value with the most wins, a tie going to
// the value whose count reached it last.
template <class Keep, class Key>
std::optional<std::pair<Biome, int>> most_frequent(const std::array<Biome, 5>& samples, Keep keep, Key key) {
    std::vector<std::pair<uint32_t, int>> counts;
    std::optional<std::pair<Biome, int>> best;
    for (const Biome& b : samples) {
        if (!keep(b)) continue;
        const uint32_t k = key(b);
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == k; });
        if (it == counts.end()) it = counts.insert(counts.end(), {k, 0});
        ++it->second;
        if (!best || it->second >= best->second) best = std::pair{b, it->second};
    }
    return best;
}

}  // namespace

float altitude_fade(float y, int32_t ground) {
    return std::clamp(1.0f - (y - static_cast<float>(ground) - 20.0f) / 60.0f, 0.0f, 1.0f);
}

std::optional<BiomeNear> dominant_biome_near(uint64_t seed, float x, float y, float z, int32_t ground) {
    const WorldKind kind = world_kind_of_seed(seed);
    if (kind != WorldKind::Islands && kind != WorldKind::Biomes) return std::nullopt;
    const auto best = most_frequent(
        island_biomes_around(seed, x, y, z), [](Biome b) { return b.kind != BiomeKind::Ext; },
        [](Biome b) { return static_cast<uint32_t>(b.kind); });
    if (!best) return std::nullopt;
    return BiomeNear{best->first, altitude_fade(y, ground) * static_cast<float>(best->second) / 5.0f};
}

std::optional<RegionLook> ext_region_near(uint64_t seed, float x, float y, float z, int32_t ground) {
    if (world_kind_of_seed(seed) == WorldKind::Hell) return std::nullopt;
    const auto best = most_frequent(
        island_biomes_around(seed, x, y, z), [](Biome b) { return b.kind == BiomeKind::Ext; },
        [](Biome b) { return static_cast<uint32_t>(b.ext); });
    if (!best) return std::nullopt;
    const ExtendedBiome& e = extended_biome(best->first.ext);
    RegionLook look;
    look.mote_kind = e.mote_kind;
    look.mote_colour = e.mote_color;
    look.ambience = e.ambience;
    look.sky_boost_2 = e.atmosphere[0];
    look.sky_boost_0 = e.atmosphere[1];
    look.ambience_gain = e.atmosphere[2];
    look.calm_damp = e.atmosphere[3];
    look.strength = altitude_fade(y, ground) * static_cast<float>(best->second) / 5.0f;
    return look;
}

}  // namespace mf::world
