#include "props_tools.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/json.h"
#include "world/stream/woodland_survey.h"
#include "world/biomes/ground_props.h"
#include "world/gen/cave_props.h"
#include "world/stream/cave_prop_feed.h"
#include "world/stream/game_edits.h"
#include "world/stream/ground_prop_cells.h"
#include "world/stream/readiness.h"
#include "world/stream/sea_decor_feed.h"
#include "world/stream/streaming.h"
#include "world/stream/world.h"

namespace mf::tools {

int run_woodland(uint64_t seed, int32_t x, int32_t z, bool flora) {
    world::register_world_kind(seed, world::WorldKind::Biomes);
    const auto started = std::chrono::steady_clock::now();
    base::json::Value::Object report;
    if (flora) {
        report.emplace("flora", base::json::Value::Object{
                                    {"survey", world::survey_flora_placement(seed, float(x), float(z))}});
    } else {
        report.emplace("density_survey", world::survey_woodland_density(seed, x, z));
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s\n", base::json::to_pretty(base::json::Value(std::move(report))).c_str());
    std::fprintf(stderr, "surveyed in %.0f ms\n", ms);
    return 0;
}

int run_props(uint64_t seed, world::WorldKind kind, float x, float y, float z, int32_t list) {
    constexpr int32_t kRadius = 4;
    world::World w = world::World::create(seed, world::ForestGenerator::Models, kind, kRadius, 2);
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        world::stream_world(w, x, y, z);
        const auto ready = world::chunks_ready_around(w, x, y, z, kRadius);
        const bool feeds = !world::ground_prop_cells_of(w).busy && !world::cave_prop_feed_of(w).pending &&
                           !world::sea_decor_of(w).pending;
        if (ready.first >= ready.second && feeds) break;
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(60)) {
            std::fprintf(stderr, "worldtool: streaming not done after 60 s; listing what is in\n");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Every sixth pass checks each prop against the loaded blocks.
    for (int i = 0; i < 6; ++i)
        world::stream_world(w, x, y, z);

    const world::GroundPropCells& ground = world::ground_prop_cells_of(w);
    const world::CavePropState& cave_feed = world::cave_prop_feed_of(w);
    std::size_t props = 0, standing = 0, snowy = 0;
    for (const auto& [key, cell] : ground.cells) {
        for (const world::GroundProp& p : cell) {
            props += 1;
            standing += p.standing;
            snowy += p.snowy;
        }
    }
    std::printf("ground props: %zu cells, %zu props, %zu standing, %zu solid, %zu on snow\n",
                ground.cells.size(), props, standing, ground.solid_props.size(), snowy);

    std::vector<world::CaveProp> caves;
    for (const auto& [key, cell] : cave_feed.cells)
        caves.insert(caves.end(), cell.begin(), cell.end());
    const auto standing_caves =
        std::count_if(caves.begin(), caves.end(), [](const auto& p) { return p.standing; });
    std::printf("cave props: %zu cells, %zu props, %td standing, %zu solid, %zu in the game's store\n",
                cave_feed.cells.size(), caves.size(), standing_caves, cave_feed.solid_props.size(),
                world::cave_prop_store(w).cells.size());
    std::sort(caves.begin(), caves.end(), [&](const auto& a, const auto& b) {
        return std::hypot(a.x - x, a.y - y, a.z - z) < std::hypot(b.x - x, b.y - y, b.z - z);
    });
    const auto& catalogue = world::cave_prop_catalogue();
    for (std::size_t i = 0;
         i < std::min<std::size_t>(caves.size(), static_cast<std::size_t>(std::max(list, 0))); ++i) {
        const world::CaveProp& c = caves[i];
        const auto held = world::cell_decor_lookup(w, {{c.cell_x, c.cell_z}, c.slot});
        std::printf("  cell (%d, %d) slot %u: %s at (%.1f, %.2f, %.1f) scale %.2f, %zu columns, %s\n",
                    c.cell_x, c.cell_z, c.slot, catalogue[c.entry].name.c_str(), c.x, c.y, c.z, c.scale,
                    c.cells.size(), held ? "standing" : "not standing");
    }

    const world::SeaDecorState& sea = world::sea_decor_of(w);
    std::size_t sea_props = 0, supported = 0;
    const world::SeaDecor* nearest = nullptr;
    for (const auto& [key, cell] : sea.cells) {
        for (const world::SeaDecor& d : cell) {
            sea_props += 1;
            supported += d.supported;
            if (!nearest || std::hypot(d.x - x, d.z - z) < std::hypot(nearest->x - x, nearest->z - z))
                nearest = &d;
        }
    }
    std::printf("sea decoration: %zu cells, %zu props, %zu supported, %zu solid\n", sea.cells.size(),
                sea_props, supported, sea.solid_props.size());
    if (nearest)
        std::printf("  nearest: %s (%s) at (%.1f, %.2f, %.1f) scale %.2f\n",
                    world::sea_decor_catalogue()[nearest->entry].id.c_str(), nearest->habitat.c_str(),
                    nearest->x, nearest->y, nearest->z, nearest->scale);
    return 0;
}

}  // namespace mf::tools
