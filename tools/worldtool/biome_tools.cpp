#include "biome_tools.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "world/biomes/biome.h"
#include "world/biomes/flora_catalogue.h"
#include "world/biomes/flora_placement.h"
#include "world/gen/column_cache.h"
#include "world/relief/biome_motes.h"
#include "world/trees/tree_layout.h"

namespace mf::tools {

int run_trees(uint64_t seed, float x, float z, float radius, int list) {
    const auto trees = world::trees_around(seed, x, z, radius);
    std::map<std::string, int> by_species;
    for (const auto& t : trees)
        ++by_species[std::string(world::tree_model_id(t.model))];
    std::printf("%zu trees within %.0f of (%.0f, %.0f)\n", trees.size(), radius, x, z);
    for (const auto& [id, n] : by_species)
        std::printf("  %s %d\n", id.c_str(), n);
    for (int i = 0; i < list && i < static_cast<int>(trees.size()); ++i) {
        const auto& t = trees[static_cast<std::size_t>(i)];
        const auto column = world::sample_column_cached(seed, t.key_x, t.key_z);
        std::printf("tree %s at (%d, %.0f, %d) on %s, scale %.2f, size %d\n",
                    std::string(world::tree_model_id(t.model)).c_str(), t.key_x, t.y, t.key_z,
                    std::string(world::biome_slug(column.biome)).c_str(), t.scale, t.size);
    }
    return 0;
}

int run_flora(uint64_t seed, float x, float z, int radius, int list) {
    const int32_t tx = static_cast<int32_t>(std::floor(x / world::kFloraTileSide));
    const int32_t tz = static_cast<int32_t>(std::floor(z / world::kFloraTileSide));
    const auto& catalogue = world::flora_catalogue();
    std::map<std::string, int> by_id;
    std::vector<world::FloraProp> props;
    for (int32_t j = tz - radius; j <= tz + radius; ++j) {
        for (int32_t i = tx - radius; i <= tx + radius; ++i) {
            for (auto& p : world::generate_flora_tile(seed, i, j)) {
                ++by_id[catalogue[p.entry].id];
                props.push_back(std::move(p));
            }
        }
    }
    std::printf("%zu flora props in %d tiles around (%.0f, %.0f)\n", props.size(),
                (2 * radius + 1) * (2 * radius + 1), x, z);
    for (const auto& [id, n] : by_id)
        std::printf("  %s %d\n", id.c_str(), n);
    for (int i = 0; i < list && i < static_cast<int>(props.size()); ++i) {
        const auto& p = props[static_cast<std::size_t>(i)];
        std::printf("%s at (%.2f, %.2f, %.2f), scale %.2f, yaw %.2f, on %zu column(s)\n",
                    catalogue[p.entry].id.c_str(), p.x, p.y, p.z, p.scale, p.yaw, p.supports.size());
    }
    return 0;
}

int run_region(uint64_t seed, float x, float y, float z) {
    const int32_t ground = world::sample_column_cached(seed, static_cast<int32_t>(std::floor(x)),
                                                       static_cast<int32_t>(std::floor(z)))
                               .height;
    if (const auto near = world::dominant_biome_near(seed, x, y, z, ground)) {
        std::printf("biome %s, strength %.2f\n", std::string(world::biome_slug(near->biome)).c_str(),
                    near->strength);
    } else {
        std::printf("biome none\n");
    }
    if (const auto region = world::ext_region_near(seed, x, y, z, ground)) {
        std::printf(
            "region motes %u (%.2f, %.2f, %.2f), ambience \"%s\", sky boosts %.2f %.2f, strength %.2f\n",
            region->mote_kind, region->mote_colour[0], region->mote_colour[1], region->mote_colour[2],
            region->ambience.c_str(), region->sky_boost_0, region->sky_boost_2, region->strength);
    } else {
        std::printf("region none\n");
    }
    return 0;
}

}  // namespace mf::tools
