#pragma once
// The flora catalogue: one entry per record of "flora-props.json" with its texts turned into
// codes, its biome weights keyed by `Biome`, its underworld weights and the size of its model;
// the index of candidates per (biome, placement group); and the process-wide flora switch.
#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "world/climate/biome.h"

namespace mf::world {

enum class FloraLayer : uint8_t {
    Sapling,
    Shrub,
    Fern,
    Flower,
    Herb,
    Grass,
    Ground,
    Fungus,
    Log,
    Stump,
    Rock,
    Vine,
    Epiphyte,
    Liana,
    Float,
};

enum class FloraGroup : uint8_t {
    Saplings,
    Shrubs,
    SmallPlants,
    GroundCover,
    Fungi,
    Deadwood,
    Rocks,
    Vines,
    Epiphytes,
    Lianas,
    Floating,
    Cacti,
};

struct FloraPropEntry {
    std::string id;
    std::string name;
    std::vector<std::pair<Biome, uint32_t>> biomes;          // in the document map's order
    std::vector<std::pair<uint8_t, uint32_t>> hell_weights;  // (hell kind, weight)
    float half_x = 0.0f;
    float half_z = 0.0f;
    uint32_t material = 0;
    float height = 0.0f;
    float depth = 0.0f;
    float clump = 0.0f;
    std::array<uint32_t, 3> triangles{};
    uint16_t shape = 0;   // level of detail 0; levels 1 and 2 follow
    uint8_t collide = 0;  // 0 none, 1 soft, 2 solid
    uint8_t light = 2;    // 0 sun, 1 shade, 2 any
    uint8_t moist = 1;    // 0 dry, 1 any, 2 wet, 3 shore, 4 water
    FloraLayer layer = FloraLayer::Float;
};

struct FloraIndexKey {
    Biome biome;
    FloraGroup group;
    // Ext biomes compare their payload; the others only their kind.
    bool operator==(const FloraIndexKey& o) const {
        return group == o.group && biome.kind == o.biome.kind &&
               (biome.kind != BiomeKind::Ext || biome.ext == o.biome.ext);
    }
    template <class H>
    friend H AbslHashValue(H h, const FloraIndexKey& k) {
        return H::combine(std::move(h), k.biome.kind,
                          k.biome.kind == BiomeKind::Ext ? k.biome.ext : uint8_t{0}, k.group);
    }
};

using FloraIndex = absl::flat_hash_map<FloraIndexKey, std::vector<std::pair<uint64_t, uint32_t>>>;

// Text codes; anything unlisted takes the fallback.
uint8_t flora_collide_code(std::string_view text);
uint8_t flora_light_code(std::string_view text);
uint8_t flora_moist_code(std::string_view text);
FloraLayer flora_layer_of(std::string_view text);
// The layer's text: "sapling", "shrub", … "float".
std::string_view flora_layer_text(FloraLayer layer);
// A biome name of the document as a key, or none (the underworld names, unknown names).
std::optional<Biome> flora_biome_of(std::string_view name);
FloraGroup flora_group(const FloraPropEntry& entry);

const std::vector<FloraPropEntry>& flora_catalogue();
const FloraIndex& flora_index();
// Off only when MORROWFEN_FLORA holds exactly "0"; read once.
bool flora_enabled();
// The switch's rule on one value of the variable (null when unset).
bool flora_switch_value(const char* value);

}  // namespace mf::world
