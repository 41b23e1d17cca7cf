#include "far_view.h"

#include <fmt/core.h>

#include "base/files.h"
#include "base/json.h"
#include "base/num.h"
#include "base/thread.h"
#include "png_write.h"
#include "surveys/far_surveys.h"
#include "world/far/far_build.h"
#include "world/far/far_map.h"
#include "world/seeds/world_kind.h"

namespace mf::tools {

namespace {

// Mip 0 of one level's colour image, turned so that the window origin is the top-left pixel.
RgbImage level_colour_image(const world::FarMap& map, const world::FarBake& bake, size_t level) {
    const uint64_t grid = bake.grid;
    const uint8_t* colour = bake.far_layer->data() + world::far_layer_chunk_bytes(grid) * (2 * level);
    const auto& win = map.level_windows[level];
    RgbImage image{static_cast<int32_t>(grid), static_cast<int32_t>(grid), {}};
    image.pixels.resize(grid * grid * 3);
    for (uint64_t row = 0; row < grid; ++row)
        for (uint64_t col = 0; col < grid; ++col) {
            const size_t ring = world::far_ring_index(grid, win.origin_x + static_cast<int32_t>(col),
                                                      win.origin_z + static_cast<int32_t>(row));
            for (int ch = 0; ch < 3; ++ch)
                image.pixels[(row * grid + col) * 3 + ch] = colour[ring * 8 + 2 * ch + 1];
        }
    return image;
}

// Bytes held by the map's cells and its shown tiles' hashes.
size_t cell_bytes(const world::FarMap& map) {
    size_t n = 0;
    for (const auto& level : map.level_cells)
        n += level.capacity() * sizeof(world::FarCell);
    for (const auto& level : map.shown_tiles)
        n += level.capacity() * sizeof(uint64_t);
    return n;
}

}  // namespace

int run_far_view(const FarViewRequest& request, const std::string& prefix) {
    if (request.biomes) world::register_world_kind(request.seed, world::WorldKind::Biomes);
    // The build runs as the game runs it: one job of the far-map thread around the build cell of
    // the point.
    world::FarMapJob job;
    job.cancel = std::make_shared<world::FarBakeCancel>();
    job.seed = request.seed;
    job.cell_i = base::floor_div(request.x - 48, 96);
    job.cell_j = base::floor_div(request.z - 48, 96);
    job.view_distance = static_cast<uint32_t>(request.view);
    job.skip_horizon = true;
    auto started = spawn_named("morrowfen-horizon", [job = std::move(job)]() mutable {
        return world::far_map_thread(std::move(job));
    });
    if (!started) {
        fmt::print(stderr, "worldtool far: {}\n", started.error().chain());
        return 1;
    }
    auto joined = started->join();
    if (!joined) {
        fmt::print(stderr, "worldtool far: {}\n", joined.error().chain());
        return 1;
    }
    const world::FarMap& map = joined->map;
    const world::FarBake& bake = joined->bake;
    fmt::print(
        "far map of seed {} around ({}, {}), view {}: grid {}, {} levels, {} cells sampled, {} trees "
        "painted, "
        "forest {:.0f}, cells {:.0f} ms, build {:.0f} ms, layer {:.1f} MiB, cells {:.1f} MiB\n",
        request.seed, bake.centre_x, bake.centre_z, joined->view_distance, bake.grid, bake.level_count,
        bake.cells_sampled, bake.trees_painted, bake.forest_trees, bake.cells_ms, bake.build_ms,
        static_cast<double>(bake.far_layer->size()) / (1024.0 * 1024.0),
        static_cast<double>(cell_bytes(map)) / (1024.0 * 1024.0));
    for (size_t level = 0; level < bake.level_count; ++level) {
        const std::string path = fmt::format("{}-level{}.png", prefix, level);
        if (auto written = write_png(level_colour_image(map, bake, level), path); !written) {
            fmt::print(stderr, "worldtool far: {}\n", written.error().chain());
            return 1;
        }
        fmt::print("wrote {}\n", path);
    }
    const float near = (static_cast<float>(request.chunks) - 0.17f) * 24.0f;
    const std::pair<std::string, base::json::Value> surveys[] = {
        {"distance", far_map_distance_survey(request.seed, request.chunks, 6)},
        {"geomorph",
         far_map_geomorph_survey(request.seed, static_cast<float>(request.x), 0.0f,
                                 static_cast<float>(request.z), far_reach_for_chunks(request.chunks), near)},
    };
    for (const auto& [name, value] : surveys) {
        const std::string path = fmt::format("{}-{}.json", prefix, name);
        auto written = base::write_file_atomic(
            path, [&](base::json::Sink& sink) { return base::json::write_pretty(value, sink); });
        if (!written) {
            fmt::print(stderr, "worldtool far: {}\n", written.error().chain());
            return 1;
        }
        fmt::print("wrote {}\n", path);
    }
    return 0;
}

}  // namespace mf::tools
