#pragma once
// A top-down map of the columns of a square area: water shaded by depth, land coloured by its
// biome (or its ground class) and lit from the north-west, snow white, the map-limit rim grey and
// the void beyond it black; a legend strip on the right names the biomes.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "png_write.h"

namespace mf::tools {

struct ColumnMapRequest {
    uint64_t seed = 0;
    int32_t x0 = 0;
    int32_t z0 = 0;
    int32_t size = 512;    // pixels per side
    int32_t step = 1;      // blocks per pixel
    bool by_biome = true;  // land coloured by biome (else by ground class)
    bool plain = false;    // the ground as it lies under the crevasses
};

struct ColumnMapStats {
    int32_t min_height = 0;
    int32_t max_height = 0;
    int64_t columns = 0;
    int64_t water = 0;
    int64_t rim = 0;
    int64_t void_columns = 0;
    std::array<int64_t, 7> classes{};
    std::vector<std::pair<std::string, int64_t>> legend;  // biome slug and land columns, most first
};

RgbImage draw_column_map(const ColumnMapRequest& request, ColumnMapStats& stats);

}  // namespace mf::tools
