#include "world/relief/relief_services.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"
#include "world/climate/biome.h"
#include "world/climate/ext_biomes.h"
#include "world/climate/island_climate.h"
#include "world/climate/islands.h"
#include "world/relief/relief_atlas.h"

namespace mf::world {

std::vector<ReliefTileGroup> tiles_by_archetype(std::string_view manifest) {
    std::vector<ReliefTileGroup> groups;
    const auto doc = base::json::parse(manifest);
    if (!doc) return groups;
    const base::json::Value* tiles = doc->find("tiles");
    if (tiles == nullptr || tiles->as_array() == nullptr) return groups;
    uint16_t index = 0;
    for (const base::json::Value& tile : *tiles->as_array()) {
        const base::json::Value* a = tile.as_object() ? tile.find("archetype") : nullptr;
        const std::string name = a && a->as_string() ? *a->as_string() : std::string();
        auto it = std::find_if(groups.begin(), groups.end(), [&](const ReliefTileGroup& g) { return g.name == name; });
        if (it == groups.end()) it = groups.insert(groups.end(), ReliefTileGroup{name, {}});
        it->tiles.push_back(index++);
    }
    return groups;
}

const std::vector<ReliefTileGroup>& relief_tiles_by_archetype() {
    static const std::vector<ReliefTileGroup> groups = tiles_by_archetype(embedded_overworld_relief().manifest);
    return groups;
}

namespace {

struct Weight {
    std::string_view name;
    uint32_t weight;
};

// The archetype lists of the plain biomes, by biome kind; kinds 0..3, 12 and 14 have none.
std::span<const Weight> plain_weights(uint8_t kind) {
    static constexpr Weight plains[] = {{"hills", 3},      {"valley", 2}, {"plateau", 1},  {"ridgevalley", 2},
                                        {"cliffcoast", 2}, {"downs", 2},  {"seastacks", 1}};
    static constexpr Weight forest[] = {{"hills", 3},       {"valley", 2}, {"karst", 1},
                                        {"ridgevalley", 2}, {"falls", 1},  {"drumlins", 1}};
    static constexpr Weight taiga[] = {{"glacial", 2}, {"hills", 2},     {"fjord", 1},   {"alpine", 1},
                                       {"cirque", 1},  {"lakebasin", 2}, {"drumlins", 1}};
    static constexpr Weight autumn[] = {
        {"hills", 3}, {"valley", 2}, {"karst", 1}, {"falls", 1}, {"downs", 1}};
    static constexpr Weight swamp[] = {{"valley", 2}, {"archipelago", 2}, {"swamp", 4}, {"delta", 3}};
    static constexpr Weight desert[] = {{"dunes", 3}, {"plateau", 1}, {"dunesea", 2}, {"gullies", 1}};
    static constexpr Weight badlands[] = {
        {"badlands", 4}, {"plateau", 1}, {"mesaisles", 2}, {"canyonlands", 3}, {"gullies", 3}};
    static constexpr Weight crags[] = {{"alpine", 4}, {"karst", 2}, {"plateau", 1},  {"canyonlands", 2},
                                       {"cirque", 1}, {"falls", 1}, {"lakebasin", 1}};
    static constexpr Weight tundra[] = {{"glacial", 3}, {"fjord", 2},     {"hills", 1},
                                        {"cirque", 1},  {"lakebasin", 2}, {"drumlins", 2}};
    static constexpr Weight savanna[] = {
        {"hills", 2}, {"plateau", 2}, {"tepui", 1}, {"steppe", 2}, {"gullies", 1}};
    static constexpr Weight jungle[] = {{"karst", 2},         {"valley", 2}, {"ricehills", 3},
                                        {"tropicvolcano", 2}, {"tepui", 2},  {"falls", 2}};
    static constexpr Weight tropical[] = {
        {"archipelago", 3}, {"atoll", 5}, {"islets", 3}, {"tropicvolcano", 3}, {"seastacks", 1}};
    static constexpr Weight mangrove[] = {{"archipelago", 3}, {"swamp", 3}, {"delta", 3}, {"islets", 2}};
    static constexpr Weight volcanic[] = {{"volcanic", 5}, {"tropicvolcano", 4}, {"lavaplateau", 3}};
    static constexpr Weight mushroom[] = {{"hills", 2}, {"karst", 2}, {"valley", 1}};
    static constexpr Weight cherry[] = {{"hills", 2}, {"karst", 2}, {"valley", 1}, {"ricehills", 3}};
    static constexpr Weight birch[] = {
        {"hills", 3}, {"valley", 2}, {"ridgevalley", 1}, {"drumlins", 2}, {"downs", 1}};
    static constexpr Weight alpine_meadow[] = {
        {"alpine", 2}, {"cirque", 2}, {"hills", 1}, {"falls", 1}, {"lakebasin", 1}};
    static constexpr Weight steppe[] = {{"hills", 2}, {"plateau", 2}, {"steppe", 4}, {"downs", 2}};
    static constexpr Weight salt_flats[] = {{"dunes", 1}, {"saltflat", 6}};
    static constexpr Weight oasis[] = {{"dunes", 2}, {"dunesea", 1}, {"plateau", 1}};
    static constexpr Weight dune_sea[] = {{"dunes", 2}, {"dunesea", 5}};
    switch (kind) {
        case 4:
            return plains;
        case 5:
            return forest;
        case 6:
            return taiga;
        case 7:
            return autumn;
        case 8:
            return swamp;
        case 9:
            return desert;
        case 10:
            return badlands;
        case 11:
            return crags;
        case 13:
            return tundra;
        case 15:
            return savanna;
        case 16:
            return jungle;
        case 17:
            return tropical;
        case 18:
            return mangrove;
        case 19:
            return volcanic;
        case 20:
            return mushroom;
        case 21:
            return cherry;
        case 22:
            return birch;
        case 23:
            return alpine_meadow;
        case 24:
            return steppe;
        case 25:
            return salt_flats;
        case 26:
            return oasis;
        case 27:
            return dune_sea;
        default:
            return {};
    }
}

}  // namespace

std::optional<uint32_t> biome_archetype_weight(uint8_t biome, uint8_t variant, uint64_t archetype) {
    const std::string name = archetype_name(archetype);
    if (biome == static_cast<uint8_t>(BiomeKind::Ext)) {
        for (const ReliefStyle& s : extended_biome(variant % kExtBiomeCount).relief_styles) {
            if (s.archetype == name) return s.weight;
        }
        return std::nullopt;
    }
    for (const Weight& w : plain_weights(biome)) {
        if (w.name == name) return w.weight;
    }
    return std::nullopt;
}

ReliefClimate relief_climate_at(uint64_t seed, float x, float z) {
    const ClimateSample climate = climate_at(seed, x, z);
    const IslandHit hit = island_at(seed, x, z);
    const Biome biome = island_blend(seed, hit).entries[0].biome;
    ReliefClimate c;
    c.warmth = climate.temperature;
    c.wetness = climate.moisture;
    c.highland = climate.relief;
    c.biome = static_cast<uint8_t>(biome.kind);
    c.variant = biome.ext;
    c.inland = hit.land;
    return c;
}

std::optional<uint16_t> biome_relief_tile(uint8_t biome, uint8_t variant, float roll, uint64_t hash) {
    return relief_tile_for_biome(Biome{static_cast<BiomeKind>(biome), variant}, roll, hash,
                                 relief_tiles_by_archetype());
}

}  // namespace mf::world
