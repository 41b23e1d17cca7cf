#include "biome_tools.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/num.h"
#include "gpu/models/tree_parts.h"
#include "world/biomes/biome_motes.h"
#include "world/biomes/flora_catalogue.h"
#include "world/climate/biome.h"
#include "world/core/switches.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/decor/flora_placement.h"
#include "world/gen/trees/tree_anchors.h"
#include "world/gen/trees/tree_fill.h"
#include "world/gen/trees/tree_layout.h"
#include "world/gen/trees/tree_pose.h"
#include "world/seeds/world_kind.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/world.h"
#include "world/trees/tree_lod.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::tools {

int run_trees(uint64_t seed, float x, float z, float radius, int list, bool anchors) {
    const auto trees = world::trees_around(seed, x, z, radius);
    std::map<std::string, int> by_species;
    for (const auto& t : trees)
        ++by_species[std::string(world::tree_model_id(t.species))];
    std::printf("%zu trees within %.0f of (%.0f, %.0f)\n", trees.size(), radius, x, z);
    for (const auto& [id, n] : by_species)
        std::printf("  %s %d\n", id.c_str(), n);
    // The far classes of the tree tiles in the square, as a distant forest draws them.
    std::vector<std::array<int32_t, 2>> tiles;
    const int32_t t0x = base::floor_div(base::floor_to<int32_t>(x - radius), world::kTreeCellSide);
    const int32_t t1x = base::floor_div(base::floor_to<int32_t>(x + radius), world::kTreeCellSide);
    const int32_t t0z = base::floor_div(base::floor_to<int32_t>(z - radius), world::kTreeCellSide);
    const int32_t t1z = base::floor_div(base::floor_to<int32_t>(z + radius), world::kTreeCellSide);
    for (int32_t tz = t0z; tz <= t1z; ++tz)
        for (int32_t tx = t0x; tx <= t1x; ++tx)
            tiles.push_back({tx, tz});
    std::map<int, int> by_class;
    const auto classes = world::far_tree_classes(seed, tiles, nullptr);
    for (const uint8_t c : *classes)
        ++by_class[c];
    std::printf("far classes of %zu tree tiles:", tiles.size());
    for (const auto& [c, n] : by_class) {
        if (c == 255)
            std::printf(" none %d", n);
        else
            std::printf(" %d: %d", c, n);
    }
    std::printf("\n");
    // How well the roots sit on the ground: the highest any root base hangs above it.
    float worst = 0.0f, most_lowered = 0.0f;
    size_t checked = 0, hanging = 0, lowered = 0;
    std::array<float, 3> worst_at{}, lowered_at{};
    for (const auto& t : trees)
        if (const auto c = world::tree_footing_check(t)) {
            if (c->hang >= 0.03f) ++hanging;
            if (c->hang > worst) worst_at = {t.x, t.y, t.z};
            worst = std::max(worst, c->hang);
            if (c->lowered >= 0.03f) ++lowered;
            if (c->lowered > most_lowered) lowered_at = {t.x, t.y, t.z};
            most_lowered = std::max(most_lowered, c->lowered);
            ++checked;
        }
    std::printf(
        "root footing of %zu trees: %zu with a root base 0.03 m or more above the ground, the highest "
        "%.3f m at (%.1f, %.1f, %.1f); %zu with a root lowered onto lower ground, the most %.3f m at "
        "(%.1f, %.1f, %.1f)\n",
        checked, hanging, worst, worst_at[0], worst_at[1], worst_at[2], lowered, most_lowered, lowered_at[0],
        lowered_at[1], lowered_at[2]);
    for (int i = 0; i < list && i < static_cast<int>(trees.size()); ++i) {
        const auto& t = trees[static_cast<std::size_t>(i)];
        const auto column = world::sample_column_cached(seed, t.cell_x, t.cell_z);
        std::printf("tree %s at (%d, %.0f, %d) on %s, scale %.2f, size %d\n",
                    std::string(world::tree_model_id(t.species)).c_str(), t.cell_x, t.y, t.cell_z,
                    std::string(world::biome_slug(column.biome)).c_str(), t.scale, t.size_class);
        if (const auto c = world::tree_footing_check(t))
            std::printf("  %s: root hangs %.3f m, sinks %.3f m, lowered %.3f m\n",
                        std::string(world::tree_species_name(t)).c_str(), c->hang, c->sink, c->lowered);
        if (!anchors) continue;
        // Where flora would hang from, climb up or grow on this tree.
        const world::TreeAnchors& a = world::tree_anchors(t.species, world::tree_variant(t.size_class));
        std::printf("  anchors: %zu trunk columns of %zu samples, %zu hanging points\n", a.columns.size(),
                    a.columns.empty() ? size_t{0} : a.columns[0].size(), a.hanging_points.size());
        if (const auto h = world::hanging_anchor(t, 0.5f))
            std::printf("  hanging at (%.2f, %.2f, %.2f)\n", h->x, h->y, h->z);
        if (const auto c = world::climb_anchor(t, 0.5f, 4.0f))
            std::printf("  climb from (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f), thinnest %.2f\n", c->start.x,
                        c->start.y, c->start.z, c->end.x, c->end.y, c->end.z, c->min_diameter);
        if (const auto k = world::trunk_anchor(t, 0.5f, 0.5f))
            std::printf("  on the bark at (%.2f, %.2f, %.2f)\n", k->position.x, k->position.y, k->position.z);
    }
    return 0;
}

int run_tree_lod(uint64_t seed, world::WorldKind kind, float x, float z, float radius, float seconds,
                 float speed) {
    world::World w = world::World::create(seed, world::ForestGenerator::Models, kind, 4, 1);
    const float eye =
        static_cast<float>(world::world_height_at(w, base::floor_to<int32_t>(x), base::floor_to<int32_t>(z)));
    const std::array<float, 3> focus{x, eye + 1.7f, z};
    // The pump's tree stage, until every tile of the square has arrived.
    const auto start = std::chrono::steady_clock::now();
    do {
        world::stream_trees(w, focus, radius);
        if (!world::tree_feed_of(w).busy) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30));
    const world::TreeFeed& trees = world::tree_feed_of(w);
    std::printf("%zu standing and %zu felled trees in %zu tiles around (%.0f, %.0f), radius %.0f%s\n",
                trees.standing.size(), trees.felled.size(), trees.cells.size(), x, z, radius,
                trees.busy ? " (tiles still missing)" : "");

    // Trees nearer than the near radius (Normal detail) are full models; the rest get a level.
    constexpr float kNear = 49.4f;
    world::TreeLodState state;
    int changes = 0;
    const int frames = static_cast<int>(seconds * 60.0f);
    std::printf(
        "levels by frame (tree_lod_override %d): time, viewer x, near, level 0/1/2/3, fading, changes\n",
        world::tree_lod_override());
    for (int f = 0; f <= frames; ++f) {
        const float t = static_cast<float>(f) / 60.0f;
        const std::array<float, 3> viewer{x + speed * t, focus[1], z};
        auto lock = world::lock_tree_lod_state(state);
        int near = 0, fading = 0;
        int levels[4] = {};
        for (const world::PlacedTree& tree : trees.standing) {
            // The tree's size class widens and heightens it; its crown is the species' own.
            const world::TreeScale ts = world::tree_scale(tree.scale, tree.size_class);
            const world::TreeModel& row = world::tree_model(tree.species);
            const float h = row.model->height * ts.sy;
            const float crown = row.crown_radius * ts.sx;
            const float dx = tree.x - viewer[0], dy = tree.y + 0.5f * h - viewer[1], dz = tree.z - viewer[2];
            if (std::hypot(tree.x - viewer[0], tree.y - viewer[1], tree.z - viewer[2]) < kNear) {
                ++near;
                continue;
            }
            const float dl =
                std::max(0.5f, std::sqrt(dx * dx + dy * dy + dz * dz) - std::max(0.5f * h, crown));
            const std::array<float, 3>& e =
                world::tree_detail_errors(tree.species, world::tree_variant(tree.size_class));
            const float k = std::max(ts.sx, ts.sy);
            const world::TreeLodChoice c = world::choose_tree_lod(state, {tree.cell_x, tree.cell_z},
                                                                  {e[0] * k, e[1] * k, e[2] * k}, dl, t);
            ++levels[c.level];
            if (c.fading) {
                ++fading;
                if (c.fraction == 0.0f) ++changes;
            }
        }
        if (f % 60 == 0 || f == frames)
            std::printf("  %5.2f s  %7.1f  %4d  %4d %4d %4d %4d  %3d  %5d\n", t, viewer[0], near, levels[0],
                        levels[1], levels[2], levels[3], fading, changes);
    }

    // What the far trees around the starting point cost and what cutting their roots saves, at
    // Normal detail (1.6) out to the streamed radius.
    std::printf("roots %s\n",
                base::json::to_compact(
                    gpu::tree_roots_report(trees.standing, {focus[0], focus[1], focus[2]}, radius, 1.6f))
                    .c_str());

    // The shade baked into the points of the voxel trees, looking up out of the tree.
    std::printf("occlusion shade, strength %.2f: shape, cells, mean, darkest (looking up)\n",
                world::tree_ao_strength());
    for (std::size_t k = 0; k < world::kTreeShapeCount; ++k) {
        const world::TreeOccupancy grid = world::tree_shape_occupancy(world::legacy_tree_table(), k);
        double sum = 0.0;
        float darkest = 1.0f;
        int cells = 0;
        for (int32_t y = 0; y < grid.size_y; ++y)
            for (int32_t zz = 0; zz < grid.size_z; ++zz)
                for (int32_t xx = 0; xx < grid.size_x; ++xx) {
                    if (!grid.at(xx, y, zz)) continue;
                    const float shade = world::tree_point_shade(
                        world::tree_openness(grid, {xx + 0.5f, y + 0.5f, zz + 0.5f}, {0.0f, 1.0f, 0.0f}));
                    sum += shade;
                    darkest = std::min(darkest, shade);
                    ++cells;
                }
        std::printf("  %2zu  %5d  %.3f  %.3f\n", k, cells, cells ? sum / cells : 1.0, darkest);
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
