// worldtool: looks at generated worlds, headless.
//   worldtool columns --seed S --x0 X --z0 Z --size N --out map.png [--kind islands] [--step 1]
//   worldtool chunk --seed S --cx X --cz Z --obj out.obj [--kind islands] [--forest models]
//   worldtool slice --seed S --cx0 X --cz Z --count N --out side.png [--z Z] [--scale 2] [--kind islands]
//                   [--forest models]
//   worldtool relief --seed S --x0 X --z0 Z --size N --out relief.png [--step 2]
//   worldtool model (--id N | --creature NAME [--clip C] [--time T]) --out model.obj [--png view.png]
//   worldtool render --seed S [--x X --y Y --z Z] --yaw A --pitch B --out view.png [--width W --height H]
//                    [--frames N] [--software]     (angles in degrees; yaw 0 looks toward -z)
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <string>

#include "chunk_view.h"
#include "column_map.h"
#include "relief_view.h"
#include "model_view.h"
#include "render_view.h"
#include "world/core/pos.h"
#include "world/gen/world_kind.h"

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
    std::printf("biomes:");
    for (const auto& [slug, n] : stats.legend) {
        std::printf(" %s=%.1f%%", slug.c_str(), 100.0 * n / total);
    }
    std::printf("\n");
    return 0;
}

int run_chunk(uint64_t seed, mf::world::ForestGenerator forest, int32_t cx, int32_t cz, WorldKind kind,
              const std::string& out) {
    mf::world::register_world_kind(seed, kind);
    auto counts = mf::tools::write_chunk_obj(seed, forest, cx, cz, out);
    if (!counts) {
        std::fprintf(stderr, "worldtool: %s\n", counts.error().chain().c_str());
        return 1;
    }
    std::printf("%s: triangles terrain %zu, water %zu, glass %zu, decoration %zu\n", out.c_str(),
                counts->terrain, counts->water, counts->glass, counts->decoration);
    return 0;
}

int run_slice(const mf::tools::SliceRequest& request, WorldKind kind, const std::string& out) {
    mf::world::register_world_kind(request.seed, kind);
    mf::tools::SliceStats stats;
    const mf::tools::RgbImage image = mf::tools::draw_chunk_slice(request, stats);
    if (auto written = mf::tools::write_png(image, out); !written) {
        std::fprintf(stderr, "worldtool: %s\n", written.error().chain().c_str());
        return 1;
    }
    std::printf("%s: %dx%d px, y %d..%d, cells solid %lld, water %lld, leaves %lld, cave air %lld\n",
                out.c_str(), image.width, image.height, stats.y_min, stats.y_max,
                static_cast<long long>(stats.solid), static_cast<long long>(stats.water),
                static_cast<long long>(stats.leaves), static_cast<long long>(stats.cave_air));
    return 0;
}

const std::map<std::string, mf::world::ForestGenerator> kForests = {
    {"legacy", mf::world::ForestGenerator::Legacy},
    {"grovemark", mf::world::ForestGenerator::Grovemark},
    {"models", mf::world::ForestGenerator::Models},
};

// Chunk keys whose blocks stay within block coordinates.
constexpr int32_t kMaxChunkKey = 43'690;

WorldKind kind_named(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return kKinds.at(name);
}

bool is_subcommand(CLI::App& app, const std::string& name) {
    try {
        return app.get_subcommand(name) != nullptr;
    } catch (const CLI::OptionNotFound&) {
        return false;
    }
}

bool output_folder_exists(const std::string& out) {
    const std::filesystem::path folder = std::filesystem::path(out).parent_path();
    std::error_code ec;
    return folder.empty() || std::filesystem::is_directory(folder, ec);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Headless views of generated Morrowfen terrain", "worldtool"};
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

    uint64_t seed = 0;
    int32_t cx = 0, cz = 0;
    CLI::App* chunk = app.add_subcommand("chunk", "OBJ of the built meshes of one chunk");
    chunk->add_option("--seed", seed, "World seed")->required();
    chunk->add_option("--cx", cx, "Chunk x")->check(CLI::Range(-kMaxChunkKey, kMaxChunkKey));
    chunk->add_option("--cz", cz, "Chunk z")->check(CLI::Range(-kMaxChunkKey, kMaxChunkKey));
    chunk->add_option("--kind", kind_name, "World kind of the seed")
        ->check(CLI::IsMember(kKinds, CLI::ignore_case));
    chunk->add_option("--obj", out, "OBJ file to write")->required();
    mf::world::ForestGenerator forest = mf::world::ForestGenerator::Models;
    chunk->add_option("--forest", forest, "Tree generator: legacy, grovemark or models")
        ->transform(CLI::CheckedTransformer(kForests, CLI::ignore_case));

    mf::tools::SliceRequest slice_request;
    CLI::App* slice = app.add_subcommand("slice", "Side view PNG of a row of chunks, coloured by block kind");
    slice->add_option("--seed", slice_request.seed, "World seed")->required();
    slice->add_option("--cx0", slice_request.cx0, "First chunk x of the row")
        ->check(CLI::Range(-kMaxChunkKey, kMaxChunkKey - 64));
    slice->add_option("--cz", slice_request.cz, "Chunk z of the row")
        ->check(CLI::Range(-kMaxChunkKey, kMaxChunkKey));
    slice->add_option("--count", slice_request.count, "Chunks in the row")->check(CLI::Range(1, 64));
    slice->add_option("--z", slice_request.z, "Block z of the cut (default: the row's middle)");
    slice->add_option("--scale", slice_request.scale, "Pixels per block")->check(CLI::Range(1, 8));
    slice->add_option("--kind", kind_name, "World kind of the seed")
        ->check(CLI::IsMember(kKinds, CLI::ignore_case));
    slice->add_option("--out", out, "PNG file to write")->required();
    slice->add_option("--forest", slice_request.forest, "Tree generator: legacy, grovemark or models")
        ->transform(CLI::CheckedTransformer(kForests, CLI::ignore_case));

    mf::tools::RenderRequest render_request;
    CLI::App* render =
        app.add_subcommand("render", "PNG of a streamed Islands world drawn by the renderer, offscreen");
    render->add_option("--seed", render_request.seed, "World seed")->required();
    render->add_option("--x", render_request.x,
                       "Camera x (blocks); with no --x/--y/--z, above the spawn point");
    render->add_option("--y", render_request.y, "Camera y (blocks)");
    render->add_option("--z", render_request.z, "Camera z (blocks)");
    render->add_option("--yaw", render_request.yaw_degrees, "Degrees; 0 looks toward -z, 90 toward +x");
    render->add_option("--pitch", render_request.pitch_degrees, "Degrees; positive looks up")
        ->check(CLI::Range(-89.0f, 89.0f));
    render->add_option("--width", render_request.width, "Image width")->check(CLI::Range(16u, 4096u));
    render->add_option("--height", render_request.height, "Image height")->check(CLI::Range(16u, 4096u));
    render->add_option("--frames", render_request.frames, "Frames to draw; the mean frame time is reported")
        ->check(CLI::Range(1u, 10000u));
    render->add_flag("--software", render_request.software, "Prefer the software adapter");
    std::string render_kind = "islands";
    render->add_option("--kind", render_kind, "World kind of the seed")
        ->check(CLI::IsMember({"islands", "biomes"}, CLI::ignore_case));
    render->add_option("--out", out, "PNG file to write")->required();

    mf::tools::ReliefViewRequest relief_request;
    CLI::App* relief = app.add_subcommand("relief", "Shaded PNG of the overworld relief heights of a seed");
    relief->add_option("--seed", relief_request.seed, "World seed")->required();
    relief->add_option("--x0", relief_request.x0, "West edge (block x)")->check(CLI::Range(-1'000'000, 1'000'000));
    relief->add_option("--z0", relief_request.z0, "North edge (block z)")->check(CLI::Range(-1'000'000, 1'000'000));
    relief->add_option("--size", relief_request.size, "Image side in pixels")->check(CLI::Range(1, 8192));
    relief->add_option("--step", relief_request.step, "Blocks per pixel")->check(CLI::Range(1, 64));
    relief->add_option("--out", out, "PNG file to write")->required();

    mf::tools::ModelViewRequest model_request;
    CLI::App* model = app.add_subcommand("model", "OBJ of an atlas shape or a posed model, with a PNG preview");
    CLI::Option* model_id = model->add_option("--id", model_request.id, "Shape id")->check(CLI::Range(1, 65534));
    model->add_option("--creature", model_request.creature, "Model name (animated or creature archive)")
        ->excludes(model_id);
    model->add_option("--clip", model_request.clip, "Clip to pose the model in");
    model->add_option("--time", model_request.time, "Seconds into the clip")->check(CLI::Range(0.0f, 1000.0f));
    model->add_option("--png", model_request.png, "Preview PNG to draw");
    model->add_option("--out", out, "OBJ file to write")->required();

    // CLI11 answers an unknown first word with "A subcommand is required": name the word.
    if (argc > 1 && argv[1][0] != '-' && !is_subcommand(app, argv[1])) {
        std::fprintf(stderr, "worldtool: unknown subcommand '%s'\n%s", argv[1], app.help().c_str());
        return 2;
    }
    CLI11_PARSE(app, argc, argv);
    // Every tool writes into a folder that exists and refuses otherwise, rather than making one.
    if (!out.empty() && !output_folder_exists(out)) {
        std::fprintf(stderr, "worldtool: the folder of %s does not exist\n", out.c_str());
        return 2;
    }
    if (relief->parsed()) return mf::tools::run_relief_view(relief_request, out);
    if (model->parsed()) return mf::tools::run_model_view(model_request, out);
    if (render->parsed()) {
        for (const float v :
             {render_request.x, render_request.y, render_request.z, render_request.yaw_degrees}) {
            if (!std::isfinite(v) || std::fabs(v) > 1.0e9f) {
                std::fprintf(stderr, "worldtool: camera values must be finite numbers\n");
                return 2;
            }
        }
        render_request.kind = kind_named(render_kind);
        render_request.at_spawn = render->count("--x") + render->count("--y") + render->count("--z") == 0;
        return mf::tools::run_render(render_request, out);
    }
    if (chunk->parsed()) return run_chunk(seed, forest, cx, cz, kind_named(kind_name), out);
    if (slice->parsed()) {
        const int32_t first_z = slice_request.cz * mf::world::kChunkSize;
        if (slice_request.z &&
            (*slice_request.z < first_z || *slice_request.z >= first_z + mf::world::kChunkSize)) {
            std::fprintf(stderr, "worldtool: --z must lie in the row of chunks (%d..%d)\n", first_z,
                         first_z + mf::world::kChunkSize - 1);
            return 2;
        }
        return run_slice(slice_request, kind_named(kind_name), out);
    }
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
