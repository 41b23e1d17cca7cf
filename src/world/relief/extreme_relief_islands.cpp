#include "world/relief/extreme_relief_islands.h"

#include "world/climate/islands.h"

namespace mf::world {

std::pair<float, float> extreme_island_origin(uint64_t seed) {
    return island_cell_origin(seed);
}

std::vector<ExtremeIsland> extreme_cell_islands(uint64_t seed, int32_t col, int32_t row, float ox, float oz) {
    const IslandLayoutCell cell = regional_biome_at(seed, island_records_of_cell(seed, col, row, ox, oz));
    std::vector<ExtremeIsland> out;
    for (const IslandBox& box : cell.boxes) {
        if (box.tag != 1 || box.index >= cell.islands.size()) continue;
        const Island& island = cell.islands[box.index];
        ExtremeIsland e;
        e.id = island.hash;
        e.size_class = static_cast<uint8_t>(island.kind);
        for (const IslandSite& site : island.sites) {
            e.regions.push_back({site.x, site.z, site.temperature, site.moisture,
                                 static_cast<uint8_t>(site.biome.kind), site.biome.ext});
        }
        out.push_back(std::move(e));
    }
    return out;
}

ExtremeIslandPoint extreme_island_at(uint64_t seed, float x, float z) {
    const IslandHit hit = island_at(seed, x, z);
    ExtremeIslandPoint p;
    p.shape_x = hit.wx;
    p.shape_z = hit.wz;
    p.land = hit.land;
    if (hit.found) p.island_id = hit.island().hash;
    return p;
}

std::pair<float, float> extreme_island_center_direction(uint64_t seed, float x, float z) {
    return island_centre_direction(seed, x, z);
}

}  // namespace mf::world
