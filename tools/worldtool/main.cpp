// worldtool: looks at generated worlds without the renderer.
//   worldtool columns --seed S --x0 X --z0 Z --size N --out map.png [--kind islands] [--step 1]
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>

#include "column_map.h"
#include "world/world_kind.h"

namespace {

using mf::world::WorldKind;

const std::map<std::string, WorldKind> kKinds = {
    {"islands", WorldKind::Islands},
    {"biomes", WorldKind::Biomes},
    {"hell", WorldKind::Hell},
    {"moon", WorldKind::Moon},
    {"verdance", mf::world::planet_world_kind(0)},
    {"mycora", mf::world::planet_world_kind(1)},
    {"glacia", mf::world::planet_world_kind(2)},
    {"dunmar", mf::world::planet_world_kind(3)},
    {"cindra", mf::world::planet_world_kind(4)},
    {"belt", mf::world::planet_world_kind(5)},
    {"tharros", mf::world::planet_world_kind(6)},
    {"nereon", mf::world::planet_world_kind(7)},
};

int run_columns(const mf::tools::ColumnMapRequest& request, WorldKind kind, std::optional<uint32_t> map_limit,
                const std::string& out) {
    mf::world::register_world_kind(request.seed, kind);
    if (map_limit) {
        mf::world::GeneratorOptions options;
        options.map_limit = map_limit;
        mf::world::register_world_settings(request.seed, options);
    }
    mf::tools::ColumnMapStats stats;
    const mf::tools::RgbImage image = mf::tools::draw_column_map(request, stats);
    if (auto written = mf::tools::write_png(image, out); !written) {
        std::fprintf(stderr, "worldtool: %s\n", written.error().chain().c_str());
        return 1;
    }
    const double total = static_cast<double>(stats.columns);
    std::printf("%s: %dx%d px, %d block(s) per px, heights %d..%d, water %.1f%%, rim %.1f%%, void %.1f%%\n",
                out.c_str(), image.width, image.height, request.step, stats.min_height, stats.max_height,
                100.0 * stats.water / total, 100.0 * stats.rim / total, 100.0 * stats.void_columns / total);
    std::printf("classes:");
    for (std::size_t k = 0; k < stats.classes.size(); ++k) {
        std::printf(" %zu=%.1f%%", k, 100.0 * stats.classes[k] / total);
    }
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Headless views of generated Morrowfen terrain"};
    app.require_subcommand(1);

    mf::tools::ColumnMapRequest request;
    std::string out;
    std::string kind_name = "islands";
    std::optional<uint32_t> map_limit;
    CLI::App* columns = app.add_subcommand("columns", "Top-down PNG of heights, water and ground classes");
    columns->add_option("--seed", request.seed, "World seed")->required();
    columns->add_option("--x0", request.x0, "West edge (block x)");
    columns->add_option("--z0", request.z0, "North edge (block z)");
    columns->add_option("--size", request.size, "Image side in pixels")->check(CLI::Range(1, 8192));
    columns->add_option("--step", request.step, "Blocks per pixel")->check(CLI::Range(1, 64));
    columns->add_option("--kind", kind_name, "World kind of the seed")
        ->check(CLI::IsMember(kKinds, CLI::ignore_case));
    columns->add_option("--map-limit", map_limit, "Register a map limit for the seed (blocks)");
    columns->add_option("--out", out, "PNG file to write")->required();

    CLI11_PARSE(app, argc, argv);
    if (columns->parsed()) {
        // The area and its one-column border must stay within block coordinates.
        const int64_t reach = static_cast<int64_t>(request.size + 1) * request.step;
        const int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        if (request.x0 - request.step < lo || request.z0 - request.step < lo || request.x0 + reach > hi ||
            request.z0 + reach > hi) {
            std::fprintf(stderr, "worldtool: the area leaves the range of block coordinates\n");
            return 2;
        }
        std::transform(kind_name.begin(), kind_name.end(), kind_name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return run_columns(request, kKinds.at(kind_name), map_limit, out);
    }
    return 0;
}
