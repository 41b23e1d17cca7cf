#pragma once
// Biomes as the terrain columns carry them: a kind byte and, for the extended kind, the index
// of its record in the catalogue of extended biomes; their slugs and debug texts; and the four
// per-biome tables of the terrain (strata, island surface, relief style, tree species).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "world/core/block.h"

namespace mf::world {

struct GeneratorOptions;

enum class BiomeKind : uint8_t {
    Classic,
    Ocean,
    Beach,
    River,
    Plains,
    Forest,
    Taiga,
    Autumn,
    Swamp,
    Desert,
    Badlands,
    Crags,
    Peaks,
    Tundra,
    Valley,
    Savanna,
    Jungle,
    Tropical,
    Mangrove,
    Volcanic,
    Mushroom,
    Cherry,
    BirchGrove,
    AlpineMeadow,
    Steppe,
    SaltFlats,
    Oasis,
    DuneSea,
    Ext,
};

inline constexpr uint8_t kExtBiomeCount = 72;
inline constexpr uint8_t kPlainBiomeCount = 28;

// Two bytes: the kind, then the extended index (meaningful only for Ext, whose readers take
// record ext mod 72; the flora code alone makes Ext(200 + planet kind)). The plain kinds carry 0.
struct Biome {
    BiomeKind kind = BiomeKind::Classic;
    uint8_t ext = 0;

    static constexpr Biome extended(uint8_t n) { return {BiomeKind::Ext, n}; }
    bool operator==(const Biome&) const = default;
};

// The slug: "classic", "autumn-forest", …; for Ext(n) the slug of extended record n mod 72.
std::string_view biome_slug(Biome biome);
// The variant name (`Peaks`, `DuneSea`); for Ext(n) "Ext(n)", or in the alternate form
// "Ext(\n    n,\n)".
std::string biome_debug(Biome biome, bool alternate = false);
// The message key of a plain biome's display name: "menu.biome." and its slug.
std::string biome_name_key(BiomeKind kind);

// Debug texts of the world enums printed beside biomes, by their byte values.
std::string world_kind_debug(uint8_t kind);
std::string dimension_debug(uint8_t dimension);
std::string_view water_kind_debug(uint8_t water_kind);
std::string generator_options_debug(const GeneratorOptions& options);

// The soil block of an extended biome's record.
Block ext_biome_soil_block(uint8_t ext_index);

// The rock block at height y of a column of this biome with the given strata shift.
Block strata_block(uint64_t seed, Biome biome, int8_t shift, int32_t y);

// The top block of an island column whose surface is at `height`; `roll` is uniform in [0, 1).
Block island_surface_block(Biome biome, int32_t height, float roll);

// One archetype group of the relief tile manifest: its name and its tile numbers.
struct ReliefTileGroup {
    std::string name;
    std::vector<uint16_t> tiles;
};
// The relief tile a region of this biome draws, from the manifest's archetypes; none when the
// biome has no relief style or none of its styles has tiles.
std::optional<uint16_t> relief_tile_for_biome(Biome biome, float roll, uint64_t hash,
                                              std::span<const ReliefTileGroup> archetypes);

// Weighted species of a biome: (species number, weight), merged by number.
using SpeciesList = std::shared_ptr<const std::vector<std::pair<uint8_t, uint32_t>>>;
using SpeciesResolver = std::function<std::optional<uint8_t>(std::string_view)>;
// None when the biome has no table (Desert without the flag) or no entry resolves. Cached per
// (biome, flag) for the process; `resolve` runs under the cache's lock.
SpeciesList biome_tree_species(Biome biome, bool flag, const SpeciesResolver& resolve);
// The same list built afresh, without the process cache: what a first look-up stores.
SpeciesList merge_tree_species(Biome biome, bool flag, const SpeciesResolver& resolve);

// The row of the tree model table that draws a species id, for the 22 ids that have a model.
std::optional<uint8_t> tree_model_index(std::string_view id);
// The id of a row of the tree model table; empty past the last row.
std::string_view tree_model_id(uint8_t row);

}  // namespace mf::world
