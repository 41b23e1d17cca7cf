#include "world/relief/finite_map_census.h"

#include "world/climate/biome.h"
#include "world/climate/ext_biomes.h"
#include "world/climate/finite_layout.h"
#include "world/climate/islands.h"
#include "world/climate/regions.h"
#include "world/relief/finite_map.h"
#include "world/relief/relief_atlas.h"
#include "world/relief/relief_cells.h"

namespace mf::world {
namespace {

using base::json::Value;

std::string census_slug(Biome b) {
    if (b.kind == BiomeKind::Ext) return extended_biome(b.ext % kExtBiomeCount).slug;
    return std::string(biome_slug(b));
}

Value census_counts(const std::map<std::string, uint32_t>& counts) {
    Value::Object o;
    for (const auto& [name, n] : counts)
        o.emplace(name, Value(n));
    return o;
}

Value census_missing(const std::map<std::string, uint32_t>& counts) {
    Value::Array a;
    for (const auto& [name, n] : counts)
        if (n == 0) a.emplace_back(name);
    return a;
}

}  // namespace

FiniteMapCensus census_of_seed(uint64_t seed) {
    FiniteMapCensus c;
    c.seed = seed;
    for (uint8_t k = 0; k < kPlainBiomeCount; ++k)
        c.region_biomes.emplace(census_slug({static_cast<BiomeKind>(k), 0}), 0);
    for (uint8_t e = 0; e < kExtBiomeCount; ++e)
        c.region_biomes.emplace(census_slug({BiomeKind::Ext, e}), 0);

    const auto [ox, oz] = island_cell_origin(seed);
    for (const IslandCellRecord& cell : finite_map_cells(seed, ox, oz)) {
        const IslandLayoutCell regional =
            regional_biome_at(seed, island_records_of_cell(seed, cell.column, cell.row, cell.x, cell.z));
        for (const IslandBox& box : regional.boxes) {
            if (box.tag == 0) continue;
            for (const IslandSite& site : regional.islands.at(box.index).sites)
                ++c.region_biomes[census_slug(site.biome)];
        }
    }

    for (uint64_t a = 0; a < kArchetypeCount; ++a)
        c.archetypes.emplace(archetype_name(a), 0);
    const std::vector<RegionCell> cells = region_cells(seed);
    if (!cells.empty()) {
        const ReliefAtlas& atlas = relief_atlas();
        for (const RegionCell& rc : cells) {
            const uint16_t tile = relief_cell(seed, rc.k, rc.j).tile;
            if (tile < atlas.archetypes.size()) ++c.archetypes[archetype_name(atlas.archetypes[tile])];
        }
    }

    // The regional pass has built the seed's layout by now, unless no cell reached it: an empty
    // cell passes through it and builds the layout.
    (void)regional_biome_at(seed, IslandLayoutCell{});
    const auto layout = finite_map_layout(seed, [] { return IslandGridView{}; });
    c.islands = layout->island_keys.size();
    c.reassigned_regions = layout->blob_biomes.size();
    c.forced_relief_cells = forced_relief_cells(seed)->size();
    return c;
}

Value census_json(const FiniteMapCensus& c) {
    return Value::Object{
        {"seed", Value(c.seed)},
        {"islands", Value(c.islands)},
        {"reassigned_regions", Value(c.reassigned_regions)},
        {"forced_relief_cells", Value(c.forced_relief_cells)},
        {"region_biomes", census_counts(c.region_biomes)},
        {"archetypes", census_counts(c.archetypes)},
        {"missing_biomes", census_missing(c.region_biomes)},
        {"missing_archetypes", census_missing(c.archetypes)},
        {"margin_is_sea", Value(map_limit_falloff(c.seed, 7220, 0).zone == MapLimitZone::Inside)},
        {"rim_present", Value(map_limit_falloff(c.seed, 7488, 0).zone == MapLimitZone::Rim)},
        {"abyss_past_edge", Value(map_limit_falloff(c.seed, 7566, 0).zone == MapLimitZone::Beyond)},
    };
}

Value finite_map_census(std::span<const uint64_t> seeds) {
    Value::Array per_seed;
    for (const uint64_t s : seeds)
        per_seed.push_back(census_json(census_of_seed(s)));
    return Value::Object{
        {"map_side", Value(14000.0)}, {"edge_half_m", Value(7536.0)}, {"seeds", Value(std::move(per_seed))}};
}

}  // namespace mf::world
