#pragma once
// Stand-in for the world audits' ground-prop palettes until they land: the stated mean counts
// over rows of our own choosing (the extended biomes bring their catalogue rows).
#include <cstdint>
#include <optional>
#include <vector>

#include "world/climate/biome.h"

namespace mf::world {

struct GroundPaletteRow {
    uint16_t kind = 0;
    uint32_t weight = 0;
};

struct GroundPalette {
    float mean = 0.0f;
    std::vector<GroundPaletteRow> rows;
};

// The palette of a column of `biome` with forest weight w; u is the caller's uniform draw that
// picks the forest-floor palette when w > u. None when the biome has no palette.
std::optional<GroundPalette> ground_palette(Biome biome, float w, float u);

}  // namespace mf::world
