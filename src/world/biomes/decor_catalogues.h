#pragma once
// The four embedded decoration catalogues ("cave-props.json", "flora-props.json",
// "sea-props.json", "sea-life.json"): their record types, their readers, and the lists read once
// on first use. A catalogue that fails to read stops the thread with the document's name and
// the reader's error; no partial catalogue is ever used.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "world/climate/catalogue_reader.h"

namespace mf::world {

struct CavePropSpec {
    std::string id;
    std::string name;
    std::string mount;  // "floor" or "ceiling"
    bool glow = false;
    uint32_t material = 0;
    WeightMap habitats;
};

struct FloraPropSpec {
    std::string id;
    std::string name;
    std::string layer;
    std::string collide;  // "none", "soft" or "solid"
    uint32_t material = 0;
    WeightMap biomes;
    std::string light;  // "sun", "shade" or "any"
    std::string moist;  // "dry", "wet", "shore", "water" or "any"
    float clump = 0.0f;
};

struct SeaLifeSpec {
    std::string id;
    uint32_t material = 0;
    bool glow = false;
    float sway = 0.0f;
    bool cover = false;
    WeightMap habitats;
};

struct SeaPropSpec {
    std::string id;
    uint32_t material = 0;
    WeightMap habitats;
};

Result<std::vector<CavePropSpec>> read_cave_props(std::string_view text);
Result<std::vector<FloraPropSpec>> read_flora_props(std::string_view text);
Result<std::vector<SeaLifeSpec>> read_sea_life(std::string_view text);
Result<std::vector<SeaPropSpec>> read_sea_props(std::string_view text);

// The embedded catalogues, in document order.
const std::vector<CavePropSpec>& cave_prop_specs();
const std::vector<FloraPropSpec>& flora_prop_specs();
const std::vector<SeaLifeSpec>& sea_life_specs();
const std::vector<SeaPropSpec>& sea_prop_specs();

}  // namespace mf::world
