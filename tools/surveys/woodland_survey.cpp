#include "surveys/woodland_survey.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/num.h"
#include "world/climate/biome.h"
#include "world/climate/ext_biomes.h"
#include "world/gen/column_cache.h"
#include "world/gen/ground_prop_placement.h"
#include "world/gen/river_survey.h"
#include "world/gen/tree_layout.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

using base::json::Value;

constexpr int32_t kStep = 2;

bool wooded(Biome biome) {
    switch (biome.kind) {
        case BiomeKind::Forest:
        case BiomeKind::Taiga:
        case BiomeKind::Autumn:
        case BiomeKind::Swamp:
        case BiomeKind::Valley:
        case BiomeKind::Jungle:
        case BiomeKind::Tropical:
        case BiomeKind::Mangrove:
        case BiomeKind::Cherry:
        case BiomeKind::BirchGrove:
            return true;
        case BiomeKind::Ext:
            return extended_biome(biome.ext).tree_cover != 0.0f;
        default:
            return false;
    }
}

}  // namespace

std::string woodland_layer(float weight) {
    if (weight > 0.6f) return "deep";
    if (weight > 0.05f) return "edge";
    return "open";
}

Value survey_woodland_density(uint64_t seed, int32_t x, int32_t z, int32_t half_extent) {
    std::map<std::string, float> prop_area;
    std::map<std::string, ZonePropTally> prop_counts;
    for (int32_t tz = base::floor_div(z - half_extent, kGroundPropTile);
         tz <= base::floor_div(z + half_extent, kGroundPropTile); tz += kStep) {
        for (int32_t tx = base::floor_div(x - half_extent, kGroundPropTile);
             tx <= base::floor_div(x + half_extent, kGroundPropTile); tx += kStep) {
            const Column col = sample_column_cached(seed, kGroundPropTile * tx + 6, kGroundPropTile * tz + 6);
            const std::string zone = biome_debug(col.biome);
            prop_area[zone] += 0.0144f;
            ZonePropTally& counts = prop_counts[zone];
            for (const GroundProp& p : place_ground_props(seed, tx, tz)) {
                counts.props += 1;
                if (p.kind >= 41) counts.surface += 1;
            }
        }
    }

    std::map<std::string, WoodlandAccumulator> trees;
    const bool deep_forest = deep_forest_enabled();
    for (int32_t tz = base::floor_div(z - half_extent, kTreeCellSide);
         tz <= base::floor_div(z + half_extent, kTreeCellSide); tz += kStep) {
        for (int32_t tx = base::floor_div(x - half_extent, kTreeCellSide);
             tx <= base::floor_div(x + half_extent, kTreeCellSide); tx += kStep) {
            const Column col = sample_column_cached(seed, kTreeCellSide * tx + 5, kTreeCellSide * tz + 5);
            if (!wooded(col.biome)) continue;
            std::string layer = "open";
            if (deep_forest) {
                const float w = tree_spot_weight(seed, static_cast<float>(kTreeCellSide * tx) + 5.5f,
                                                 static_cast<float>(kTreeCellSide * tz) + 5.5f,
                                                 static_cast<uint8_t>(col.biome.kind), col.biome.ext);
                layer = woodland_layer(w);
            }
            WoodlandAccumulator& a = trees[biome_debug(col.biome) + "/" + layer];
            a.hectares += 0.0121f;
            // A tile's own tree is its main tree; its filler and alpine trees are extras.
            const TreeTileLayout layout = tree_tile_layout(seed, tx, tz);
            const std::size_t count = layout.trees().size();
            const std::size_t main = layout.tile ? 1 : 0;
            a.main_trees += main;
            a.extra_trees += count - main;
        }
    }

    Value::Object props_by_ecozone;
    std::vector<std::pair<std::string, Value>> prop_rows;
    zone_density_rows(prop_counts, prop_area, prop_rows);
    for (auto& [zone, row] : prop_rows)
        props_by_ecozone[zone] = std::move(row);
    Value::Object trees_by_ecozone;
    woodland_density_rows(trees, trees_by_ecozone);
    Value::Object out;
    out["props_by_ecozone"] = Value(std::move(props_by_ecozone));
    out["trees_by_ecozone"] = Value(std::move(trees_by_ecozone));
    out["sample_step_cells"] = Value(kStep);
    out["half_extent_m"] = Value(half_extent);
    return Value(std::move(out));
}

}  // namespace mf::world
