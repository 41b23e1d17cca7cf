#pragma once
// The 72 extended biomes ("crystal-forest", "lava-fields", …) and the regional profiles over
// which biomes are matched to the climate of the land. The catalogue is embedded JSON written
// by tools/gen_catalogues and read once, on first use, through the strict reader.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "world/climate/biome.h"

namespace mf::world {

struct SurfaceStep {
    float threshold = 0.0f;
    Block block = Block::Air;
};

struct StrataLayer {
    Block block = Block::Stone;
    uint32_t weight = 1;
};

struct ReliefStyle {
    std::string archetype;
    uint32_t weight = 1;
};

struct SpeciesEntry {
    std::string preferred;
    uint32_t weight = 1;
    std::string fallback;
};

// One landmark of an extended biome: which shape, its three parameters (blocks, or heights for
// spires and giant trees), the grid cell in blocks and the chance per cell.
struct BiomeLandmark {
    uint8_t kind = 0;
    uint8_t param1 = 0;
    uint8_t param2 = 0;
    uint8_t param3 = 0;
    uint8_t spacing = 3;
    float density = 0.0f;
};

struct GroundPropWeight {
    uint16_t kind = 0;
    uint32_t weight = 1;
};

struct ExtendedBiome {
    uint32_t mote_kind = 0;
    std::array<float, 3> mote_color{};
    std::string ambience;
    std::array<float, 4> atmosphere{};
    Biome vegetation_biome;
    Biome floor_biome;
    float flora_scale = 1.0f;
    std::vector<SurfaceStep> upper_surfaces;
    std::vector<SurfaceStep> lower_surfaces;
    uint8_t special_block = 255;  // 255: none
    Block ground_block = Block::Grass;
    Block shore_block = Block::Sand;
    Block soil_block = Block::Dirt;
    std::string slug;
    std::vector<StrataLayer> strata;
    std::vector<ReliefStyle> relief_styles;
    std::vector<SpeciesEntry> tree_species;
    std::string wildlife;  // the creature table's name, read by the creature roster
    std::vector<BiomeLandmark> features;
    float ground_prop_base = 0.0f;
    std::vector<GroundPropWeight> ground_props;
    std::array<float, 8> profile_weights{};  // weights 3 to 10 of the regional profile
    float temperature = 0.5f;
    float moisture = 0.5f;
    float profile_weight2 = 0.0f;
    float tree_cover = 0.0f;
    uint8_t island_flag_a = 0;
    uint8_t island_flag_b = 0;
    uint8_t group = 0;
    uint8_t island_class = 0;
    uint8_t aux_class = 0;
    uint8_t surface_class = 3;
    uint8_t decoration_class = 0;
};

// A climate record: w0 temperature, w1 moisture, w2..w11 further weights of the regional code.
struct RegionalProfile {
    std::array<float, 12> w{};
    Biome biome;
    uint8_t class_byte = 0;
};

// Record n mod 72.
const ExtendedBiome& extended_biome(uint32_t n);
// All 72 records in order.
std::span<const ExtendedBiome> extended_biomes();

// The 20 constant profiles of plain biomes, then the 72 built from the records.
std::span<const RegionalProfile> regional_profiles();
std::span<const RegionalProfile> extended_profiles();

// The biome of the first profile of the chain (constant, then extended) with this slug; plain
// biomes without a constant profile are never found.
std::optional<Biome> biome_by_slug(std::string_view slug);

// Reads an extended-biome document: exactly 72 records, every block name known, every list
// within its stated bounds. Errors name the record.
Result<std::vector<ExtendedBiome>> read_extended_biomes(std::string_view text);

}  // namespace mf::world
