#include "world/climate/biome.h"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <map>
#include <mutex>

#include "base/num.h"
#include "base/weighted.h"
#include "world/climate/ext_biomes.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using B = Block;
using K = BiomeKind;

constexpr std::array<std::string_view, kPlainBiomeCount> kSlugs = {
    "classic",     "ocean",         "beach",           "river",        "plains",      "forest",
    "taiga",       "autumn-forest", "swamp",           "desert",       "badlands",    "crags",
    "snowy-peaks", "tundra",        "river-valley",    "savanna",      "jungle",      "tropical-island",
    "mangrove",    "volcanic",      "mushroom-fields", "cherry-grove", "birch-grove", "alpine-meadow",
    "steppe",      "salt-flats",    "oasis",           "dune-sea",
};

constexpr std::array<std::string_view, kPlainBiomeCount> kDebugNames = {
    "Classic", "Ocean",      "Beach",        "River",    "Plains",    "Forest",   "Taiga",
    "Autumn",  "Swamp",      "Desert",       "Badlands", "Crags",     "Peaks",    "Tundra",
    "Valley",  "Savanna",    "Jungle",       "Tropical", "Mangrove",  "Volcanic", "Mushroom",
    "Cherry",  "BirchGrove", "AlpineMeadow", "Steppe",   "SaltFlats", "Oasis",    "DuneSea",
};

constexpr std::array<std::string_view, 16> kWaterKinds = {
    "Glacial", "Cold",    "Temperate", "Swamp", "Tropical", "Oasis", "Lagoon", "Volcanic",
    "Blood",   "Crystal", "Abyss",     "Silt",  "Peat",     "Toxic", "Arcane", "Rose"};

// ---- Strata ----

struct Layer {
    Block block;
    uint32_t weight;
};
struct StrataTable {
    uint64_t salt;
    int32_t band;
    std::span<const Layer> layers;
};

constexpr Layer kDefaultLayers[] = {
    {B::Stone, 14}, {B::Andesite, 3}, {B::Tuff, 2}, {B::Dripstone, 1}, {B::Granite, 1}};
constexpr Layer kCoastLayers[] = {{B::Stone, 8}, {B::Sandstone, 3}, {B::Andesite, 2}, {B::Calcite, 1}};
constexpr Layer kColdLayers[] = {
    {B::Stone, 10}, {B::Andesite, 4}, {B::Granite, 3}, {B::Calcite, 2}, {B::Deepslate, 1}};
constexpr Layer kDryLayers[] = {{B::Sandstone, 6}, {B::Stone, 3}, {B::Calcite, 1}, {B::RedSandstone, 1}};
constexpr Layer kBadlandsLayers[] = {{B::Terracotta, 3},     {B::OrangeTerracotta, 3},
                                     {B::PaleTerracotta, 2}, {B::YellowTerracotta, 1},
                                     {B::RedSandstone, 2},   {B::Calcite, 1}};
constexpr Layer kCragsLayers[] = {{B::Stone, 6},   {B::Andesite, 3},  {B::Calcite, 2},  {B::Tuff, 2},
                                  {B::Granite, 2}, {B::Dripstone, 1}, {B::Limestone, 1}};
constexpr Layer kVolcanicLayers[] = {
    {B::Basalt, 8}, {B::Tuff, 4}, {B::Deepslate, 3}, {B::Andesite, 2}, {B::DarkStone, 1}};

constexpr StrataTable kDefault{0x51a7, 3, kDefaultLayers};
constexpr StrataTable kCoast{0xc0a5, 3, kCoastLayers};
constexpr StrataTable kCold{0x2c0d, 3, kColdLayers};
constexpr StrataTable kDry{0xd35e, 2, kDryLayers};
constexpr StrataTable kBadlands{0xba4d, 2, kBadlandsLayers};
constexpr StrataTable kCrags{0x83f1, 3, kCragsLayers};
constexpr StrataTable kVolcanic{0x701c, 2, kVolcanicLayers};

bool is_dry(BiomeKind k) {
    return k == K::Desert || k == K::Savanna || k == K::Steppe || k == K::SaltFlats || k == K::Oasis ||
           k == K::DuneSea;
}

StrataTable plain_strata(BiomeKind k) {
    switch (k) {
        case K::Ocean:
        case K::Beach:
            return kCoast;
        case K::Taiga:
        case K::Peaks:
        case K::Tundra:
        case K::AlpineMeadow:
            return kCold;
        case K::Badlands:
            return kBadlands;
        case K::Crags:
            return kCrags;
        case K::Volcanic:
            return kVolcanic;
        default:
            return is_dry(k) ? kDry : kDefault;
    }
}

template <class L>
Block pick_layer(uint64_t seed, uint64_t salt, int32_t band, int32_t v, std::span<const L> layers) {
    const int32_t b = base::floor_div(v, band);
    const uint64_t h = mix(seed ^ salt ^ (widen(b) * K1));
    uint64_t total = 0;
    for (const L& l : layers)
        total += l.weight;
    if (total == 0) return B::Stone;  // the catalogue reader refuses such lists
    const auto at = base::weighted_index(layers, h % total, [](const L& l) { return l.weight; });
    return at ? layers[*at].block : layers.back().block;
}

// ---- Relief styles ----

struct Style {
    std::string_view name;
    uint32_t weight;
};
constexpr Style kPlainsStyles[] = {{"hills", 3},      {"valley", 2}, {"plateau", 1},  {"ridgevalley", 2},
                                   {"cliffcoast", 2}, {"downs", 2},  {"seastacks", 1}};
constexpr Style kForestStyles[] = {{"hills", 3},       {"valley", 2}, {"karst", 1},
                                   {"ridgevalley", 2}, {"falls", 1},  {"drumlins", 1}};
constexpr Style kTaigaStyles[] = {{"glacial", 2}, {"hills", 2},     {"fjord", 1},   {"alpine", 1},
                                  {"cirque", 1},  {"lakebasin", 2}, {"drumlins", 1}};
constexpr Style kAutumnStyles[] = {{"hills", 3}, {"valley", 2}, {"karst", 1}, {"falls", 1}, {"downs", 1}};
constexpr Style kSwampStyles[] = {{"valley", 2}, {"archipelago", 2}, {"swamp", 4}, {"delta", 3}};
constexpr Style kDesertStyles[] = {{"dunes", 3}, {"plateau", 1}, {"dunesea", 2}, {"gullies", 1}};
constexpr Style kBadlandsStyles[] = {
    {"badlands", 4}, {"plateau", 1}, {"mesaisles", 2}, {"canyonlands", 3}, {"gullies", 3}};
constexpr Style kCragsStyles[] = {{"alpine", 4}, {"karst", 2}, {"plateau", 1},  {"canyonlands", 2},
                                  {"cirque", 1}, {"falls", 1}, {"lakebasin", 1}};
constexpr Style kTundraStyles[] = {{"glacial", 3}, {"fjord", 2},     {"hills", 1},
                                   {"cirque", 1},  {"lakebasin", 2}, {"drumlins", 2}};
constexpr Style kSavannaStyles[] = {
    {"hills", 2}, {"plateau", 2}, {"tepui", 1}, {"steppe", 2}, {"gullies", 1}};
constexpr Style kJungleStyles[] = {{"karst", 2},         {"valley", 2}, {"ricehills", 3},
                                   {"tropicvolcano", 2}, {"tepui", 2},  {"falls", 2}};
constexpr Style kTropicalStyles[] = {
    {"archipelago", 3}, {"atoll", 5}, {"islets", 3}, {"tropicvolcano", 3}, {"seastacks", 1}};
constexpr Style kMangroveStyles[] = {{"archipelago", 3}, {"swamp", 3}, {"delta", 3}, {"islets", 2}};
constexpr Style kVolcanicStyles[] = {{"volcanic", 5}, {"tropicvolcano", 4}, {"lavaplateau", 3}};
constexpr Style kMushroomStyles[] = {{"hills", 2}, {"karst", 2}, {"valley", 1}};
constexpr Style kCherryStyles[] = {{"hills", 2}, {"karst", 2}, {"valley", 1}, {"ricehills", 3}};
constexpr Style kBirchStyles[] = {
    {"hills", 3}, {"valley", 2}, {"ridgevalley", 1}, {"drumlins", 2}, {"downs", 1}};
constexpr Style kAlpineStyles[] = {
    {"alpine", 2}, {"cirque", 2}, {"hills", 1}, {"falls", 1}, {"lakebasin", 1}};
constexpr Style kSteppeStyles[] = {{"hills", 2}, {"plateau", 2}, {"steppe", 4}, {"downs", 2}};
constexpr Style kSaltStyles[] = {{"dunes", 1}, {"saltflat", 6}};
constexpr Style kOasisStyles[] = {{"dunes", 2}, {"dunesea", 1}, {"plateau", 1}};
constexpr Style kDuneSeaStyles[] = {{"dunes", 2}, {"dunesea", 5}};

std::span<const Style> plain_styles(BiomeKind k) {
    switch (k) {
        case K::Plains:
            return kPlainsStyles;
        case K::Forest:
            return kForestStyles;
        case K::Taiga:
            return kTaigaStyles;
        case K::Autumn:
            return kAutumnStyles;
        case K::Swamp:
            return kSwampStyles;
        case K::Desert:
            return kDesertStyles;
        case K::Badlands:
            return kBadlandsStyles;
        case K::Crags:
            return kCragsStyles;
        case K::Tundra:
            return kTundraStyles;
        case K::Savanna:
            return kSavannaStyles;
        case K::Jungle:
            return kJungleStyles;
        case K::Tropical:
            return kTropicalStyles;
        case K::Mangrove:
            return kMangroveStyles;
        case K::Volcanic:
            return kVolcanicStyles;
        case K::Mushroom:
            return kMushroomStyles;
        case K::Cherry:
            return kCherryStyles;
        case K::BirchGrove:
            return kBirchStyles;
        case K::AlpineMeadow:
            return kAlpineStyles;
        case K::Steppe:
            return kSteppeStyles;
        case K::SaltFlats:
            return kSaltStyles;
        case K::Oasis:
            return kOasisStyles;
        case K::DuneSea:
            return kDuneSeaStyles;
        default:
            return {};
    }
}

// ---- Tree species ----

struct Species {
    std::string_view preferred;
    uint32_t weight;
    std::string_view fallback;
};
constexpr Species kDesertSpecies[] = {{"tree-palm", 6, "tree-dead-tree"}, {"tree-palm-date", 3, "tree-palm"}};
constexpr Species kSavannaSpecies[] = {{"tree-acacia", 10, "tree-oak-young"},
                                       {"tree-baobab", 3, "tree-oak-old"},
                                       {"tree-dead-tree", 2, "tree-dead-tree"}};
constexpr Species kJungleSpecies[] = {
    {"tree-jungle", 9, "tree-oak-old"}, {"tree-jungle-giant", 4, "tree-jungle"},
    {"tree-kapok", 2, "tree-jungle"},   {"tree-palm", 2, "tree-willow"},
    {"tree-banana", 3, "tree-palm"},    {"tree-mangrove", 1, "tree-willow"}};
constexpr Species kTropicalSpecies[] = {{"tree-palm", 9, "tree-birch"},
                                        {"tree-palm-coconut", 5, "tree-palm"},
                                        {"tree-palm-date", 3, "tree-palm"},
                                        {"tree-banana", 2, "tree-palm"}};
constexpr Species kMangroveSpecies[] = {{"tree-mangrove", 12, "tree-willow"},
                                        {"tree-palm", 2, "tree-dead-tree"},
                                        {"tree-dead-tree", 1, "tree-dead-tree"}};
constexpr Species kVolcanicSpecies[] = {{"tree-dead-tree", 5, "tree-dead-tree"},
                                        {"tree-pine", 3, "tree-pine"}};
constexpr Species kMushroomSpecies[] = {{"tree-giant-mushroom", 6, "tree-dead-tree"},
                                        {"tree-dead-tree", 2, "tree-dead-tree"},
                                        {"tree-oak-young", 1, "tree-oak-young"}};
constexpr Species kCherrySpecies[] = {{"tree-cherry", 12, "tree-maple"},
                                      {"tree-cherry-young", 4, "tree-cherry"},
                                      {"tree-birch", 2, "tree-birch"},
                                      {"tree-oak-young", 1, "tree-oak-young"}};
constexpr Species kBirchSpecies[] = {{"tree-birch", 10, "tree-birch"},
                                     {"tree-birch-pair", 6, "tree-birch-pair"},
                                     {"tree-aspen", 3, "tree-birch"},
                                     {"tree-oak-young", 1, "tree-oak-young"}};
constexpr Species kAlpineSpecies[] = {{"tree-spruce-young", 6, "tree-spruce-young"},
                                      {"tree-larch", 4, "tree-pine"},
                                      {"tree-pine", 3, "tree-pine"}};
constexpr Species kSteppeSpecies[] = {{"tree-dead-tree", 3, "tree-dead-tree"},
                                      {"tree-pine", 2, "tree-pine"},
                                      {"tree-oak-young", 2, "tree-oak-young"}};
constexpr Species kBarrenSpecies[] = {{"tree-dead-tree", 1, "tree-dead-tree"}};

std::span<const Species> plain_species(BiomeKind k, bool flag) {
    switch (k) {
        case K::Desert:
            return flag ? std::span<const Species>(kDesertSpecies) : std::span<const Species>();
        case K::Savanna:
            return kSavannaSpecies;
        case K::Jungle:
            return kJungleSpecies;
        case K::Tropical:
        case K::Oasis:
            return kTropicalSpecies;
        case K::Mangrove:
            return kMangroveSpecies;
        case K::Volcanic:
            return kVolcanicSpecies;
        case K::Mushroom:
            return kMushroomSpecies;
        case K::Cherry:
            return kCherrySpecies;
        case K::BirchGrove:
            return kBirchSpecies;
        case K::AlpineMeadow:
            return kAlpineSpecies;
        case K::Steppe:
            return kSteppeSpecies;
        case K::SaltFlats:
        case K::DuneSea:
            return kBarrenSpecies;
        default:
            return {};
    }
}

constexpr std::array<std::string_view, 22> kTreeModelIds = {
    "tree-oak-old",      "tree-oak-young", "tree-birch",
    "tree-birch-pair",   "tree-pine",      "tree-spruce",
    "tree-spruce-young", "tree-fir",       "tree-willow",
    "tree-beech",        "tree-maple",     "tree-dead-tree",
    "tree-palm",         "tree-acacia",    "tree-jungle",
    "tree-cherry",       "tree-baobab",    "tree-mangrove",
    "tree-spruce-snow",  "tree-fir-snow",  "tree-spruce-snow-young",
    "tree-krummholz",
};

struct SpeciesKey {
    Biome biome;
    bool flag;
    bool operator<(const SpeciesKey& o) const {
        if (biome.kind != o.biome.kind) return biome.kind < o.biome.kind;
        if (biome.ext != o.biome.ext) return biome.ext < o.biome.ext;
        return flag < o.flag;
    }
};

}  // namespace

std::string_view biome_slug(Biome biome) {
    if (biome.kind == K::Ext) return extended_biome(biome.ext).slug;
    const auto i = static_cast<std::size_t>(biome.kind);
    return i < kSlugs.size() ? kSlugs[i] : std::string_view{};
}

std::string biome_debug(Biome biome, bool alternate) {
    if (biome.kind == K::Ext) {
        return alternate ? fmt::format("Ext(\n    {},\n)", biome.ext) : fmt::format("Ext({})", biome.ext);
    }
    const auto i = static_cast<std::size_t>(biome.kind);
    return std::string(i < kDebugNames.size() ? kDebugNames[i] : std::string_view{});
}

std::string biome_name_key(BiomeKind kind) {
    return fmt::format("menu.biome.{}", biome_slug({kind, 0}));
}

std::string world_kind_debug(uint8_t kind) {
    return kind <= 11 ? world_kind_text(static_cast<WorldKind>(kind)) : std::string{};
}

std::string dimension_debug(uint8_t dimension) {
    switch (dimension) {
        case 8:
            return "Overworld";
        case 9:
            return "Hell";
        case 10:
            return "Moon";
        default:
            return dimension < 8 ? fmt::format("Planet({})", planet_kind_text(dimension)) : std::string{};
    }
}

std::string_view water_kind_debug(uint8_t water_kind) {
    return water_kind < kWaterKinds.size() ? kWaterKinds[water_kind] : std::string_view{};
}

std::string generator_options_debug(const GeneratorOptions& o) {
    static constexpr std::string_view kTypes[] = {"Default", "Flat", "Islands"};
    static constexpr std::string_view kDifficulty[] = {"Easy", "Normal", "Hard"};
    static constexpr std::string_view kStart[] = {"Default", "Dawn", "Noon", "Sunset", "Night"};
    static constexpr std::string_view kOres[] = {"Rare", "Normal", "Rich"};
    const auto pick = [](std::span<const std::string_view> names, auto v) {
        const auto i = static_cast<std::size_t>(v);
        return i < names.size() ? names[i] : std::string_view{};
    };
    const std::string biome = o.single_biome ? fmt::format("Some(\"{}\")", *o.single_biome) : "None";
    const std::string limit = o.map_limit ? fmt::format("Some({})", *o.map_limit) : "None";
    return fmt::format(
        "GeneratorOptions {{ world_type: {}, single_biome: {}, hell: {}, space: {}, structures: {}, caves: "
        "{}, "
        "map_limit: {}, hostile_creatures: {}, day_cycle: {}, weather: {}, difficulty: {}, start_time: {}, "
        "ores: {}, starter_kit: {}, cities: {} }}",
        pick(kTypes, o.world_type), biome, o.hell, o.space, o.structures, o.caves, limit, o.hostile_creatures,
        o.day_cycle, o.weather, pick(kDifficulty, o.difficulty), pick(kStart, o.start_time),
        pick(kOres, o.ores), o.starter_kit, o.cities);
}

Block ext_biome_soil_block(uint8_t ext_index) {
    return extended_biome(ext_index).soil_block;
}

Block strata_block(uint64_t seed, Biome biome, int8_t shift, int32_t y) {
    const int32_t v = y + shift;
    if (v < -8) return B::Deepslate;
    if (biome.kind == K::Ext) {
        const uint64_t salt = (uint64_t{biome.ext} * 0x9e37) ^ 0x7e00;
        return pick_layer<StrataLayer>(seed, salt, 3, v, extended_biome(biome.ext).strata);
    }
    StrataTable t = plain_strata(biome.kind);
    if (is_dry(biome.kind) && v < -2) t = kDefault;
    if (biome.kind == K::Badlands && v < 2) t = kDry;
    return pick_layer<Layer>(seed, t.salt, t.band, v, t.layers);
}

Block island_surface_block(Biome biome, int32_t h, float x) {
    switch (biome.kind) {
        case K::Savanna:
            return x > 0.9f ? B::RedSand : x > 0.64f ? B::CoarseDirt : B::Grass;
        case K::Jungle:
            return x > 0.72f ? B::Moss : x < 0.12f ? B::Mud : x < 0.2f ? B::Podzol : B::Grass;
        case K::Tropical:
            return h < 7 ? B::Sand : x > 0.8f ? B::Sand : B::Grass;
        case K::Mangrove:
            if (h < 5) return x > 0.8f ? B::Clay : B::Mud;
            return x > 0.55f ? B::Moss : x < 0.2f ? B::Mud : B::Grass;
        case K::Volcanic:
            return x > 0.8f    ? B::Deepslate
                   : x > 0.42f ? B::Basalt
                   : x > 0.22f ? B::Tuff
                   : x > 0.1f  ? B::Gravel
                               : B::Grass;
        case K::Mushroom:
            return x > 0.55f ? B::Podzol : x < 0.08f ? B::CoarseDirt : B::Moss;
        case K::Cherry:
            return x > 0.86f ? B::Moss : B::Grass;
        case K::BirchGrove:
            return x > 0.74f ? B::Moss : x < 0.08f ? B::Podzol : B::Grass;
        case K::AlpineMeadow:
            return x > 0.87f ? B::Stone : x > 0.8f ? B::Gravel : B::Grass;
        case K::Steppe:
            return x > 0.9f ? B::Gravel : x > 0.72f ? B::CoarseDirt : B::Grass;
        case K::SaltFlats:
            return x > 0.92f ? B::Sand : x < 0.04f ? B::Mud : B::Salt;
        case K::Oasis:
            return h < 5 ? B::Sand : x > 0.78f ? B::Sand : B::Grass;
        case K::DuneSea:
            return x > 0.94f ? B::RedSand : B::Sand;
        case K::Ext: {
            const ExtendedBiome& r = extended_biome(biome.ext);
            if (h <= 4 && x < 0.85f) return r.shore_block;
            for (const SurfaceStep& s : r.upper_surfaces)
                if (s.threshold < x) return s.block;
            for (const SurfaceStep& s : r.lower_surfaces)
                if (s.threshold > x) return s.block;
            return r.ground_block;
        }
        default:
            return B::Grass;
    }
}

std::optional<uint16_t> relief_tile_for_biome(Biome biome, float roll, uint64_t hash,
                                              std::span<const ReliefTileGroup> archetypes) {
    struct Kept {
        const ReliefTileGroup* archetype;
        uint32_t weight;
    };
    std::vector<Kept> kept;
    const auto keep = [&](std::string_view name, uint32_t weight) {
        for (const ReliefTileGroup& a : archetypes) {
            if (a.name == name) {
                if (!a.tiles.empty()) kept.push_back({&a, weight});
                return;
            }
        }
    };
    if (biome.kind == K::Ext) {
        for (const ReliefStyle& s : extended_biome(biome.ext).relief_styles)
            keep(s.archetype, s.weight);
    } else {
        for (const Style& s : plain_styles(biome.kind))
            keep(s.name, s.weight);
    }
    uint64_t total = 0;
    for (const Kept& k : kept)
        total += k.weight;
    if (total == 0) return std::nullopt;
    const uint64_t t = base::saturating_cast<uint32_t>(roll * static_cast<float>(total));
    const auto at = base::weighted_index(kept, t, [](const Kept& k) { return k.weight; });
    const Kept* chosen = at ? &kept[*at] : &kept.back();
    const auto& tiles = chosen->archetype->tiles;
    return tiles[hash % tiles.size()];
}

SpeciesList merge_tree_species(Biome biome, bool flag, const SpeciesResolver& resolve) {
    auto merged = std::make_shared<std::vector<std::pair<uint8_t, uint32_t>>>();
    const auto add = [&](std::string_view preferred, uint32_t weight, std::string_view fallback) {
        std::optional<uint8_t> n = resolve(preferred);
        if (!n) n = resolve(fallback);
        if (!n) return;
        for (auto& [number, w] : *merged) {
            if (number == *n) {
                w += weight;
                return;
            }
        }
        merged->emplace_back(*n, weight);
    };
    if (biome.kind == K::Ext) {
        for (const SpeciesEntry& s : extended_biome(biome.ext).tree_species)
            add(s.preferred, s.weight, s.fallback);
    } else {
        for (const Species& s : plain_species(biome.kind, flag))
            add(s.preferred, s.weight, s.fallback);
    }
    if (merged->empty()) return nullptr;
    return merged;
}

SpeciesList biome_tree_species(Biome biome, bool flag, const SpeciesResolver& resolve) {
    const bool has_table = biome.kind == K::Ext ? !extended_biome(biome.ext).tree_species.empty()
                                                : !plain_species(biome.kind, flag).empty();
    if (!has_table) return nullptr;

    static std::mutex lock;
    static std::map<SpeciesKey, SpeciesList> cache;
    const std::lock_guard guard(lock);
    const SpeciesKey key{biome, flag};
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    SpeciesList list = merge_tree_species(biome, flag, resolve);
    if (list) cache.emplace(key, list);
    return list;
}

std::optional<uint8_t> tree_model_index(std::string_view id) {
    if (id.size() < 8 || id.size() > 22) return std::nullopt;
    for (std::size_t i = 0; i < kTreeModelIds.size(); ++i) {
        if (kTreeModelIds[i] == id) return static_cast<uint8_t>(i);
    }
    return std::nullopt;
}

std::string_view tree_model_id(uint8_t row) {
    return row < kTreeModelIds.size() ? kTreeModelIds[row] : std::string_view{};
}

}  // namespace mf::world
