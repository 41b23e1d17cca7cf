// worldtool: looks at generated worlds, headless.
//   worldtool columns --seed S --x0 X --z0 Z --size N --out map.png [--kind islands] [--step 1]
//                     [--plain]                                       (without the crevasses)
//   worldtool chunk --seed S --cx X --cz Z --obj out.obj [--kind islands] [--forest models]
//   worldtool slice --seed S --cx0 X --cz Z --count N --out side.png [--z Z] [--scale 2] [--kind islands]
//                   [--forest models]
//   worldtool relief --seed S --x0 X --z0 Z --size N --out relief.png [--step 2]
//   worldtool model (--id N | --creature NAME [--clip C] [--time T] | --block NAME) --out model.obj
//                   [--png view.png] [--at X Y Z --yaw A] [--rig]   (a posed model placed; rig measures)
//   worldtool model --craft TYPE [--cutaway] [--at X Y Z --yaw A] --out craft.obj [--png view.png]
//   worldtool model --creature NAME --clip C --frames N --out strip.png   (a pose strip)
//   worldtool model --creature NAME --clip death --time T --dead [--arrow BONE] --out body.obj
//                   (a dead body settled onto the ground, an arrow stuck in it)
//   worldtool model --creature NAME --pet [--time T] --out pet.obj [--png view.png]   (as a pet)
//   worldtool seam --kind K [--seed S]                                (planet heights across the wrap)
//   worldtool weather                                                  (the weather ambience values read)
//   worldtool render --seed S [--x X --y Y --z Z] --yaw A --pitch B --out view.png [--width W --height H]
//                    [--frames N] [--software] [--creatures]     (angles in degrees; yaw 0 looks toward -z)
//                    [--torches N] [--hollow] [--clock T]        (torches around the camera, a sealed room)
//   worldtool walk --seed S --out prefix [--seconds N --shots K --kind K]   (the game tick walks the
//                  player up the nearest hill and on to river water)
//   worldtool map --seed S --x0 X --z0 Z --tiles N --out map.png        (Biomes world map, 128 blocks a tile)
//   worldtool features --seed S [--radius R] [--stats]                  (extreme relief and crevasses, JSON)
//   worldtool sounds --seed S --x X --y Y --z Z                          (place-sounds loops of a listener)
//   worldtool waters --seed S [--kind biomes]                            (waters survey, JSON)
//   worldtool rivers --seed S --out plan.png [--radius R] [--survey]     (hydrology plan; report as JSON)
//   worldtool towns --seed S [--cities] [--radius R]                     (town plan and structure sites)
//   worldtool woodland --seed S [--x X --z Z] [--flora]                  (woodland density or flora
//                                                                       placement survey, JSON)
//   worldtool woodland --seed S [--x X --z Z] --scene [--out view.png]   (the woodland scene: core,
//                                                                       frame, flora checks, JSON)
//   worldtool sea-decor --seed S                                         (sea decoration survey, JSON)
//   worldtool locate --seed S [--x X --z Z --radius R]                   (nearest reef, river bank, meadow)
//   worldtool hell-flora --seed S [--x X --z Z] [--radius R]             (Hell flora survey, JSON)
//   worldtool islands --seed S                                           (island survey, JSON)
//   worldtool seaside --seed S [--x X --z Z]                             (seaside survey, JSON)
//   worldtool props --seed S [--x X --y Y --z Z] [--kind K] [--list N]   (ground and cave props streamed)
//   worldtool trees --seed S [--x X --z Z] [--radius R] [--list N]       (trees around a point, by species)
//   worldtool trees --seed S --lod [--x X --z Z] [--radius R] [--seconds T] [--speed V]
//                                                                       (streamed trees and their detail
//                                                                       levels)
//   worldtool flora --seed S [--x X --z Z] [--tiles N] [--list N]        (flora props around a point)
//   worldtool region --seed S [--x X --y Y --z Z]                        (the biome and region motes read)
//   worldtool far --seed S --out prefix [--x X --z Z --view V --chunks C]  (level images, surveys)
//   worldtool far-tile --seed S (--key L,X,Z | --x X --z Z [--level L]) [--cities] [--out tile.png]
//                      [--mesh tile.obj]
//                                                                    (one far-voxel tile: heights, colours)
//   worldtool shape --code N --out shape.obj                             (a block shape's boxes as triangles)
//   worldtool trip --save wilderness-S.json [--out joined.json]   (what a trip carries and what stays)
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <string>

#include "biome_tools.h"
#include "chunk_view.h"
#include "column_map.h"
#include "far_view.h"
#include "game/probes/mining_audit.h"
#include "lights_tools.h"
#include "model_view.h"
#include "models_tools.h"
#include "props_tools.h"
#include "relief_tools.h"
#include "relief_view.h"
#include "render_view.h"
#include "survey_tools.h"
#include "surveys/waterfall_probe.h"
#include "world/gen/surveys/waters_survey.h"
#include "towns_tools.h"
#include "trip_tools.h"
#include "walk_view.h"
#include "water_tools.h"
#include "world/core/pos.h"
#include "world/gen/surveys/river_survey.h"
#include "world/seeds/world_kind.h"
#include "world/sim/fluids.h"
#include "world/stream/surveys/fluid_probe.h"
#include "world/water/rivers.h"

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
    if (stats.flora > 0) std::printf("Flora props in the cut: %lld\n", static_cast<long long>(stats.flora));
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

int run_tool(int argc, char** argv) {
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
    columns->add_flag("--plain", request.plain, "The ground without its crevasses");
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

    mf::tools::WalkRequest walk_request;
    CLI::App* walk = app.add_subcommand(
        "walk", "The game tick walks the player from the spawn up a hill to a river, with PNGs");
    walk->add_option("--seed", walk_request.seed, "World seed")->required();
    std::string walk_kind = "islands";
    walk->add_option("--kind", walk_kind, "World kind of the seed")
        ->check(CLI::IsMember(kKinds, CLI::ignore_case));
    walk->add_option("--seconds", walk_request.seconds, "Longest walk in seconds");
    walk->add_option("--shots", walk_request.shots, "Pictures along the way");
    std::string walk_out;
    walk->add_option("--out", walk_out, "PNG path prefix")->required();
    std::string trip_save, trip_out;
    CLI::App* trip =
        app.add_subcommand("trip", "What a trip carries from a world save's player and what stays");
    trip->add_option("--save", trip_save, "World save JSON file")->required();
    trip->add_option("--out", trip_out, "Where to write the save joined again");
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
    render->add_flag("--cities", render_request.cities, "Register the seed with towns on (Biomes worlds)");
    render->add_flag("--creatures", render_request.creatures,
                     "Pose the eight sea creatures in front of the camera");
    render->add_option("--torches", render_request.torches, "Torches placed on the ground around the camera")
        ->check(CLI::Range(0u, 64u));
    render->add_flag("--hollow", render_request.hollow, "Carve a sealed room around the camera first");
    render->add_option("--wheat", render_request.wheat, "Rows of a square ripe wheat field before the camera")
        ->check(CLI::Range(0u, 32u));
    render->add_option("--clock", render_request.day_clock, "Day clock (1100 a day; 120 mid-morning)");
    render
        ->add_option("--held", render_request.held, "A fixture in the camera's hand: none, torch or lantern")
        ->transform(CLI::CheckedTransformer(
            std::map<std::string, mf::world::HeldFixture>{{"none", mf::world::HeldFixture::None},
                                                          {"torch", mf::world::HeldFixture::Torch},
                                                          {"lantern", mf::world::HeldFixture::Lantern}}));
    std::string render_kind = "islands";
    render->add_option("--kind", render_kind, "World kind of the seed")
        ->check(CLI::IsMember({"islands", "biomes", "hell", "moon"}, CLI::ignore_case));
    render->add_option("--out", out, "PNG file to write")->required();

    mf::tools::ReliefViewRequest relief_request;
    CLI::App* relief = app.add_subcommand("relief", "Shaded PNG of the overworld relief heights of a seed");
    relief->add_option("--seed", relief_request.seed, "World seed")->required();
    relief->add_option("--x0", relief_request.x0, "West edge (block x)")
        ->check(CLI::Range(-1'000'000, 1'000'000));
    relief->add_option("--z0", relief_request.z0, "North edge (block z)")
        ->check(CLI::Range(-1'000'000, 1'000'000));
    relief->add_option("--size", relief_request.size, "Image side in pixels")->check(CLI::Range(1, 8192));
    relief->add_option("--step", relief_request.step, "Blocks per pixel")->check(CLI::Range(1, 64));
    relief->add_option("--out", out, "PNG file to write")->required();

    uint64_t planet_seed = 0;
    CLI::App* planet =
        app.add_subcommand("planet", "PNG of the home world's globe map (512 x 512, 32 blocks a texel)");
    planet->add_option("--seed", planet_seed, "World seed")->required();
    planet->add_option("--out", out, "PNG file to write")->required();

    mf::tools::ModelViewRequest model_request;
    CLI::App* model =
        app.add_subcommand("model", "OBJ of an atlas shape or a posed model, with a PNG preview");
    CLI::Option* model_id =
        model->add_option("--id", model_request.id, "Shape id")->check(CLI::Range(1, 65534));
    CLI::Option* model_creature =
        model->add_option("--creature", model_request.creature, "Model name (animated or creature archive)")
            ->excludes(model_id);
    model->add_option("--block", model_request.block, "A block as it is drawn as an item (its name)")
        ->excludes(model_id)
        ->excludes(model_creature);
    model->add_option("--craft", model_request.craft, "A spacecraft type's layout (its id, name or class)")
        ->excludes(model_id)
        ->excludes(model_creature);
    model->add_flag("--cutaway", model_request.cutaway,
                    "With --craft: leave out the hull and the ceilings to show the inside");
    model->add_option("--clip", model_request.clip, "Clip to pose the model in");
    model->add_option("--time", model_request.time, "Seconds into the clip")
        ->check(CLI::Range(0.0f, 1000.0f));
    model->add_option("--png", model_request.png, "Preview PNG to draw");
    std::vector<float> model_at;
    model->add_option("--at", model_at, "Where a posed model stands: X Y Z")->expected(3);
    model->add_option("--yaw", model_request.yaw_degrees, "Degrees a posed model is turned about +y");
    model->add_flag("--rig", model_request.rig, "Print a posed model's rig measures (strides, shared bones)");
    model->add_flag("--dead", model_request.dead,
                    "A dead body --time after death, settled onto the ground at the --at height");
    model->add_option("--arrow", model_request.arrow_bone, "With --dead: an arrow stuck at this bone");
    model->add_flag("--pet", model_request.pet,
                    "Draw the model as a pet following its owner, who walks from --at for --time seconds");
    model
        ->add_option("--tree-variant", model_request.tree_variant,
                     "Bake a tree model in variant 0..2: the whole tree and its three levels side by side")
        ->check(CLI::Range(0, 2))
        ->needs(model_creature);
    model
        ->add_option("--frames", model_request.frames,
                     "Pose strip of N frames across the clip (--out is a PNG)")
        ->check(CLI::Range(1, 64))
        ->needs(model_creature);
    model->add_option("--out", out, "OBJ file to write (PNG with --frames)")->required();

    uint32_t seam_kind = 0;
    uint64_t seam_seed = 1;
    CLI::App* seam =
        app.add_subcommand("seam", "Planet heights across the wrap, with and without the seam blend");
    seam->add_option("--kind", seam_kind, "Planet kind 0..4")->check(CLI::Range(0, 4));
    seam->add_option("--seed", seam_seed, "World seed");
    CLI::App* weather =
        app.add_subcommand("weather", "The weather ambience values the frame and the tick read");

    uint64_t river_seed = 0;
    int32_t river_radius = 2400;
    CLI::App* rivers =
        app.add_subcommand("rivers", "Hydrology plan PNG of the river networks around the origin");
    rivers->add_option("--seed", river_seed, "World seed (a Biomes world)")->required();
    rivers->add_option("--radius", river_radius, "Half side in blocks (8 per pixel)")
        ->check(CLI::Range(8, 16384));
    rivers->add_option("--out", out, "PNG file to write")->required();
    bool river_survey = false;
    rivers->add_flag("--survey", river_survey,
                     "Also print the hydrology report of the islands within 2400 m");

    uint64_t waters_seed = 0;
    std::string waters_kind = "biomes";
    CLI::App* waters =
        app.add_subcommand("waters", "The waters survey of a seed and the seeds 1 and 42, as JSON");
    waters->add_option("--seed", waters_seed, "World seed")->required();
    waters->add_option("--kind", waters_kind, "World kind of the three seeds")
        ->check(CLI::IsMember({"islands", "biomes"}));

    uint64_t town_seed = 0;
    bool town_cities = false;
    int32_t town_radius = 1000;
    CLI::App* towns = app.add_subcommand("towns", "The town plan and structure sites of a Biomes seed");
    towns->add_option("--seed", town_seed, "World seed")->required();
    towns->add_flag("--cities", town_cities, "Register the seed with towns on");
    towns->add_option("--radius", town_radius, "Structure sites within this many blocks of the origin")
        ->check(CLI::Range(0, 100000));

    uint64_t biome_seed = 0;
    float biome_x = 0.0f, biome_y = 0.0f, biome_z = 0.0f, tree_radius = 64.0f;
    int tree_list = 10;
    std::string biome_kind = "biomes";
    CLI::App* trees = app.add_subcommand("trees", "The trees placed around a point, by species");
    trees->add_option("--seed", biome_seed, "World seed")->required();
    trees->add_option("--x", biome_x, "Block x")->check(CLI::Range(-1.0e6f, 1.0e6f));
    trees->add_option("--z", biome_z, "Block z")->check(CLI::Range(-1.0e6f, 1.0e6f));
    trees->add_option("--radius", tree_radius, "Radius in blocks")->check(CLI::Range(1.0f, 2000.0f));
    trees->add_option("--list", tree_list, "Trees to list one a line")->check(CLI::Range(0, 100000));
    trees->add_option("--kind", biome_kind, "World kind of the seed")->check(CLI::IsMember(kKinds));
    bool tree_lod = false, tree_anchors = false;
    trees->add_flag("--anchors", tree_anchors,
                    "Where flora hangs from, climbs up and grows on each listed tree");
    float lod_seconds = 10.0f, lod_speed = 30.0f;
    trees->add_flag("--lod", tree_lod, "Stream the trees, then their detail levels as a viewer walks east");
    trees->add_option("--seconds", lod_seconds, "Seconds of the walk")->check(CLI::Range(0.0f, 600.0f));
    trees->add_option("--speed", lod_speed, "Walking speed, m/s")->check(CLI::Range(0.0f, 1000.0f));
    int flora_radius = 2;
    CLI::App* flora = app.add_subcommand("flora", "The flora props placed around a point, by catalogue id");
    flora->add_option("--seed", biome_seed, "World seed")->required();
    flora->add_option("--x", biome_x, "Block x")->check(CLI::Range(-1.0e6f, 1.0e6f));
    flora->add_option("--z", biome_z, "Block z")->check(CLI::Range(-1.0e6f, 1.0e6f));
    flora->add_option("--tiles", flora_radius, "Tiles on each side of the point's tile")
        ->check(CLI::Range(0, 40));
    flora->add_option("--list", tree_list, "Props to list one a line")->check(CLI::Range(0, 100000));
    flora->add_option("--kind", biome_kind, "World kind of the seed")->check(CLI::IsMember(kKinds));
    CLI::App* region = app.add_subcommand("region", "The biome and catalogue region a viewer's motes read");
    region->add_option("--seed", biome_seed, "World seed")->required();
    region->add_option("--x", biome_x, "Viewer x")->check(CLI::Range(-1.0e6f, 1.0e6f));
    region->add_option("--y", biome_y, "Viewer y")->check(CLI::Range(-1.0e6f, 1.0e6f));
    region->add_option("--z", biome_z, "Viewer z")->check(CLI::Range(-1.0e6f, 1.0e6f));
    region->add_option("--kind", biome_kind, "World kind of the seed")->check(CLI::IsMember(kKinds));

    uint64_t tile_seed = 0;
    bool tile_cities = false;
    int32_t tile_x = 0, tile_z = 0;
    unsigned tile_level = 0;
    std::string tile_key;
    CLI::App* far_tile =
        app.add_subcommand("far-tile", "PNG of the heights and colours of one far-voxel tile");
    far_tile->add_option("--seed", tile_seed, "World seed (a Biomes world)")->required();
    far_tile->add_flag("--cities", tile_cities, "Register the seed with towns on");
    far_tile->add_option("--x", tile_x, "Tile index along x")->check(CLI::Range(-100000, 100000));
    far_tile->add_option("--z", tile_z, "Tile index along z")->check(CLI::Range(-100000, 100000));
    far_tile->add_option("--level", tile_level, "Level of detail")->check(CLI::Range(0u, 25u));
    far_tile->add_option("--key", tile_key, "The tile as level,x,z (overrides --level, --x and --z)");
    std::string tile_mesh;
    far_tile->add_option("--out", out, "PNG file to write");
    far_tile->add_option("--mesh", tile_mesh, "Wavefront OBJ file of the tile's mesh to write");

    mf::tools::FarViewRequest far_request;
    std::string far_prefix;
    CLI::App* far = app.add_subcommand("far", "PNG of each far-map level's colour image around a point");
    far->add_option("--seed", far_request.seed, "World seed")->required();
    far->add_option("--x", far_request.x, "Build centre x (blocks)")->check(CLI::Range(-1000000, 1000000));
    far->add_option("--z", far_request.z, "Build centre z (blocks)")->check(CLI::Range(-1000000, 1000000));
    far->add_option("--view", far_request.view, "View distance (blocks)")->check(CLI::Range(0.0f, 20000.0f));
    far->add_option("--chunks", far_request.chunks, "View distance in chunks of the surveys")
        ->check(CLI::Range(1, 32));
    far->add_option("--out", far_prefix, "Prefix of the PNG and JSON files")->required();

    unsigned shape_code = 0;
    CLI::App* shape = app.add_subcommand("shape", "OBJ of a block shape's boxes as triangles");
    shape->add_option("--code", shape_code, "Shape code (auxiliary byte)")
        ->required()
        ->check(CLI::Range(0u, 255u));
    shape->add_option("--out", out, "OBJ file to write")->required();

    uint64_t map_seed = 0;
    int32_t map_x0 = 0, map_z0 = 0, map_tiles = 8;
    CLI::App* map =
        app.add_subcommand("map", "World-map PNG stitched from map-survey tiles of a Biomes seed");
    map->add_option("--seed", map_seed, "World seed")->required();
    map->add_option("--x0", map_x0, "West edge (block x)")->check(CLI::Range(-1'000'000, 1'000'000));
    map->add_option("--z0", map_z0, "North edge (block z)")->check(CLI::Range(-1'000'000, 1'000'000));
    map->add_option("--tiles", map_tiles, "Tiles per side (64 pixels each)")->check(CLI::Range(1, 128));
    map->add_option("--out", out, "PNG file to write")->required();

    uint64_t feature_seed = 0;
    int32_t feature_radius = 2000;
    bool feature_stats = false;
    CLI::App* features =
        app.add_subcommand("features", "JSON of a Biomes seed's extreme relief and crevasses");
    features->add_option("--seed", feature_seed, "World seed")->required();
    features->add_option("--radius", feature_radius, "Crevasses within this many blocks of the origin")
        ->check(CLI::Range(0, 20000));
    features->add_flag("--stats", feature_stats, "Add the column statistics of every feature");

    uint64_t sound_seed = 0;
    float sound_x = 0.0f, sound_y = 0.0f, sound_z = 0.0f;
    CLI::App* sounds =
        app.add_subcommand("sounds", "Ambience loops the place-sounds worker gives a listener");
    sounds->add_option("--seed", sound_seed, "World seed")->required();
    sounds->add_option("--x", sound_x, "Listener x")->check(CLI::Range(-1.0e7f, 1.0e7f));
    sounds->add_option("--y", sound_y, "Listener y")->check(CLI::Range(-1.0e7f, 1.0e7f));
    sounds->add_option("--z", sound_z, "Listener z")->check(CLI::Range(-1.0e7f, 1.0e7f));

    uint64_t fluid_seed = 0;
    CLI::App* fluids =
        app.add_subcommand("fluids", "The fluid probe: a source poured at (0, 80, 0), as JSON");
    fluids->add_option("--seed", fluid_seed, "World seed")->required();

    CLI::App* mining =
        app.add_subcommand("mining-audit", "The mining audit: break times and resets, as JSON");

    uint64_t probe_seed = 0;
    int32_t probe_cx = 0, probe_cz = 0;
    std::string probe_kind = "biomes";
    CLI::App* gen_probe =
        app.add_subcommand("gen-probe", "Generation probe: 48 grid chunks timed, undergrowth spots, as JSON");
    gen_probe->add_option("--seed", probe_seed, "World seed")->required();
    gen_probe->add_option("--cx", probe_cx, "Centre chunk x")->check(CLI::Range(-40000, 40000));
    gen_probe->add_option("--cz", probe_cz, "Centre chunk z")->check(CLI::Range(-40000, 40000));
    gen_probe->add_option("--kind", probe_kind, "World kind of the seed")
        ->check(CLI::IsMember(kKinds, CLI::ignore_case));
    std::array<float, 3> heading_at{0.0f, 0.0f, 0.0f}, heading_velocity{0.0f, 0.0f, 0.0f};
    CLI::App* heading = app.add_subcommand("heading", "The sky body a traveller heads for, as JSON");
    heading->add_option("--at", heading_at, "Position x y z");
    heading->add_option("--velocity", heading_velocity, "Velocity x y z (blocks a second)");
    uint64_t sea_seed = 0;
    std::array<float, 3> sea_reef{0.0f, 0.0f, 0.0f};
    CLI::App* open_sea =
        app.add_subcommand("open-sea", "Where the ship scene launches its ships near a reef point");
    open_sea->add_option("--seed", sea_seed, "Biomes world seed")->required();
    open_sea->add_option("--reef", sea_reef, "Reef point x y z")->check(CLI::Range(-1.0e7f, 1.0e7f));

    uint64_t prop_seed = 0;
    int32_t prop_x = 0, prop_z = 0, prop_list = 8;
    float prop_y = 20.0f;
    std::string prop_kind = "biomes";
    CLI::App* woodland = app.add_subcommand("woodland", "The woodland density survey around a spot, as JSON");
    woodland->add_option("--seed", prop_seed, "Biomes world seed")->required();
    woodland->add_option("--x", prop_x, "Spot x")->check(CLI::Range(-1000000, 1000000));
    woodland->add_option("--z", prop_z, "Spot z")->check(CLI::Range(-1000000, 1000000));
    bool woodland_flora = false;
    woodland->add_flag("--flora", woodland_flora, "The flora placement survey around the spot instead");
    bool woodland_scene = false;
    std::string woodland_out;
    uint32_t woodland_width = 960, woodland_height = 540;
    woodland->add_flag("--scene", woodland_scene,
                       "The whole woodland scene: the surveys, the deep-forest core and a measured frame");
    woodland->add_option("--out", woodland_out, "With --scene: a PNG of the measured frame");
    woodland->add_option("--width", woodland_width, "With --scene: frame width")->check(CLI::Range(64, 4096));
    woodland->add_option("--height", woodland_height, "With --scene: frame height")
        ->check(CLI::Range(64, 4096));
    CLI::App* sea_decor =
        app.add_subcommand("sea-decor", "The sea decoration survey of a Biomes world, as JSON");
    sea_decor->add_option("--seed", prop_seed, "Biomes world seed")->required();
    int32_t hell_radius = 10;
    CLI::App* hell_flora =
        app.add_subcommand("hell-flora", "The Hell flora survey of a square of flora cells, as JSON");
    hell_flora->add_option("--seed", prop_seed, "Hell world seed")->required();
    hell_flora->add_option("--x", prop_x, "Centre x")->check(CLI::Range(-1000000, 1000000));
    hell_flora->add_option("--z", prop_z, "Centre z")->check(CLI::Range(-1000000, 1000000));
    hell_flora->add_option("--radius", hell_radius, "Flora cells out from the centre")
        ->check(CLI::Range(0, 200));
    CLI::App* islands =
        app.add_subcommand("islands", "The island survey of a Biomes world around its spawn, as JSON");
    islands->add_option("--seed", prop_seed, "Biomes world seed")->required();
    CLI::App* seaside =
        app.add_subcommand("seaside", "The seaside survey of a Biomes world around a point, as JSON");
    seaside->add_option("--seed", prop_seed, "Biomes world seed")->required();
    seaside->add_option("--x", prop_x, "Centre x")->check(CLI::Range(-1000000, 1000000));
    seaside->add_option("--z", prop_z, "Centre z")->check(CLI::Range(-1000000, 1000000));
    int32_t locate_radius = 3000;
    CLI::App* locate = app.add_subcommand(
        "locate", "The sea-decoration cell, river bank and meadow nearest a point of a Biomes seed, as JSON");
    locate->add_option("--seed", prop_seed, "Biomes world seed")->required();
    locate->add_option("--x", prop_x, "Point x")->check(CLI::Range(-1000000, 1000000));
    locate->add_option("--z", prop_z, "Point z")->check(CLI::Range(-1000000, 1000000));
    locate->add_option("--radius", locate_radius, "Search radius in blocks")->check(CLI::Range(10, 20000));
    CLI::App* props = app.add_subcommand(
        "props", "The ground props, cave props and sea decoration streaming keeps around a point");
    props->add_option("--seed", prop_seed, "World seed")->required();
    props->add_option("--x", prop_x, "Point x")->check(CLI::Range(-1000000, 1000000));
    props->add_option("--y", prop_y, "Point y")->check(CLI::Range(-60.0f, 1000.0f));
    props->add_option("--z", prop_z, "Point z")->check(CLI::Range(-1000000, 1000000));
    props->add_option("--kind", prop_kind, "World kind (islands or biomes)")
        ->check(CLI::IsMember(kKinds, CLI::ignore_case));
    props->add_option("--list", prop_list, "Cave props listed, nearest first")->check(CLI::Range(0, 1000));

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
    if (mining->parsed()) {
        const auto report = mf::game::run_mining_audit();
        if (!report) {
            std::fprintf(stderr, "worldtool: %s\n", report.error().message().c_str());
            return 1;
        }
        std::printf("%s\n", mf::base::json::to_pretty(*report).c_str());
        return 0;
    }
    if (gen_probe->parsed())
        return mf::tools::run_gen_probe(probe_seed, kind_named(probe_kind), probe_cx, probe_cz);
    if (heading->parsed()) return mf::tools::run_heading(heading_at, heading_velocity);
    if (open_sea->parsed()) return mf::tools::run_open_sea(sea_seed, sea_reef);
    if (fluids->parsed()) {
        std::printf("%s\n", mf::world::fluid_stats_report(fluid_seed).c_str());
        return 0;
    }
    if (towns->parsed()) return mf::tools::run_towns(town_seed, town_cities, town_radius);
    if (woodland->parsed() && woodland_scene)
        return mf::tools::run_deep_forest(prop_seed, prop_x, prop_z, woodland_width, woodland_height, false,
                                          woodland_out);
    if (woodland->parsed()) return mf::tools::run_woodland(prop_seed, prop_x, prop_z, woodland_flora);
    if (sea_decor->parsed()) return mf::tools::run_sea_decor(prop_seed);
    if (hell_flora->parsed()) return mf::tools::run_hell_flora(prop_seed, prop_x, prop_z, hell_radius);
    if (islands->parsed()) return mf::tools::run_islands(prop_seed);
    if (seaside->parsed()) return mf::tools::run_seaside(prop_seed, prop_x, prop_z);
    if (locate->parsed()) return mf::tools::run_locate(prop_seed, prop_x, prop_z, locate_radius);
    if (props->parsed())
        return mf::tools::run_props(prop_seed, kind_named(prop_kind), static_cast<float>(prop_x), prop_y,
                                    static_cast<float>(prop_z), prop_list);
    if (trees->parsed() || flora->parsed() || region->parsed()) {
        mf::world::register_world_kind(biome_seed, kKinds.at(biome_kind));
        if (trees->parsed() && tree_lod)
            return mf::tools::run_tree_lod(biome_seed, kKinds.at(biome_kind), biome_x, biome_z, tree_radius,
                                           lod_seconds, lod_speed);
        if (trees->parsed())
            return mf::tools::run_trees(biome_seed, biome_x, biome_z, tree_radius, tree_list, tree_anchors);
        if (flora->parsed())
            return mf::tools::run_flora(biome_seed, biome_x, biome_z, flora_radius, tree_list);
        return mf::tools::run_region(biome_seed, biome_x, biome_y, biome_z);
    }
    if (far->parsed()) return mf::tools::run_far_view(far_request, far_prefix);
    if (far_tile->parsed()) {
        if (!tile_key.empty()) {
            long level = 0, x = 0, z = 0;
            char tail = 0;
            if (std::sscanf(tile_key.c_str(), "%ld,%ld,%ld%c", &level, &x, &z, &tail) != 3 || level < 0 ||
                level > 25 || x < -100000 || x > 100000 || z < -100000 || z > 100000) {
                std::fprintf(stderr, "worldtool: --key takes level,x,z (level 0..25, |x|, |z| <= 100000)\n");
                return 2;
            }
            tile_level = static_cast<unsigned>(level);
            tile_x = static_cast<int32_t>(x);
            tile_z = static_cast<int32_t>(z);
        }
        if (out.empty() && tile_mesh.empty()) {
            std::fprintf(stderr, "worldtool: far-tile needs --out, --mesh or both\n");
            return 2;
        }
        return mf::tools::run_far_tile(tile_seed, tile_cities, static_cast<uint8_t>(tile_level), tile_x,
                                       tile_z, out, tile_mesh);
    }
    if (shape->parsed()) return mf::tools::run_shape(static_cast<uint8_t>(shape_code), out);
    if (rivers->parsed()) {
        if (auto written = mf::world::write_river_map(river_seed, river_radius, out); !written) {
            std::fprintf(stderr, "worldtool: %s\n", written.error().message().c_str());
            return 1;
        }
        std::printf("wrote %s\n", out.c_str());
        // The networks drawn, and the falls nearest the origin as camera targets for `render`.
        std::vector<mf::world::Waterfall> falls;
        for (const auto& region : mf::world::river_regions_near_origin(river_seed, river_radius)) {
            const auto net = mf::world::river_network(river_seed, region);
            std::printf("island %016llx: %zu reaches, %zu lakes, %zu waterfalls, planned in %.0f ms\n",
                        static_cast<unsigned long long>(region.key), net->reaches.size(), net->lakes.size(),
                        net->waterfalls.size(), net->build_ms);
            falls.insert(falls.end(), net->waterfalls.begin(), net->waterfalls.end());
        }
        std::sort(falls.begin(), falls.end(), [](const auto& a, const auto& b) {
            return std::hypot(a.top_x, a.top_z) < std::hypot(b.top_x, b.top_z);
        });
        for (std::size_t i = 0; i < std::min<std::size_t>(falls.size(), 5); ++i) {
            const auto& f = falls[i];
            std::printf("fall at (%.0f, %d, %.0f) to %d, heading (%.2f, %.2f)\n", f.top_x, f.top_level,
                        f.top_z, f.bottom_level, f.dir_x, f.dir_z);
        }
        // What the waterfall probe finds from the origin within the radius.
        const auto probe = mf::world::waterfall_probe_sample(river_seed, 0.0f, 0.0f, river_radius);
        for (const auto* p : {&probe.river, &probe.crevasse}) {
            if (p->state == 2) continue;
            std::printf("probe: %s fall at (%.0f, %.0f, %.0f), drop %.0f, width %.1f\n",
                        p->state == 0 ? "river" : "crevasse", p->brink[0], p->brink[1], p->brink[2], p->drop,
                        p->width);
        }
        if (river_survey) {
            mf::base::json::Value::Object report;
            report.emplace("hydrology", mf::world::survey_rivers(river_seed));
            std::printf("%s\n", mf::base::json::to_pretty(mf::base::json::Value(std::move(report))).c_str());
        }
        return 0;
    }
    if (waters->parsed()) {
        const std::array<uint64_t, 3> seeds{waters_seed, 1, 42};
        for (const uint64_t seed : seeds)
            mf::world::register_world_kind(seed, waters_kind == "islands" ? mf::world::WorldKind::Islands
                                                                          : mf::world::WorldKind::Biomes);
        mf::base::json::Value::Object report;
        report.emplace("waters", mf::world::survey_waters(seeds));
        std::printf("%s\n", mf::base::json::to_pretty(mf::base::json::Value(std::move(report))).c_str());
        return 0;
    }
    if (relief->parsed()) return mf::tools::run_relief_view(relief_request, out);
    if (planet->parsed()) return mf::tools::run_planet_view(planet_seed, out);
    if (map->parsed()) return mf::tools::run_map(map_seed, map_x0, map_z0, map_tiles, out);
    if (features->parsed()) return mf::tools::run_features(feature_seed, feature_radius, feature_stats);
    if (sounds->parsed()) return mf::tools::run_sounds(sound_seed, sound_x, sound_y, sound_z);
    if (model->parsed()) {
        if (model_at.size() == 3) model_request.at = {model_at[0], model_at[1], model_at[2]};
        return mf::tools::run_model_view(model_request, out);
    }
    if (seam->parsed()) return mf::tools::run_planet_seam(static_cast<uint8_t>(seam_kind), seam_seed);
    if (weather->parsed()) return mf::tools::run_weather_snapshot();
    if (walk->parsed()) {
        walk_request.kind = kind_named(walk_kind);
        return mf::tools::run_walk(walk_request, walk_out);
    }
    if (trip->parsed()) return mf::tools::run_trip(trip_save, trip_out);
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

}  // namespace

int main(int argc, char** argv) {
    const int code = run_tool(argc, argv);
    // River plans started in the background read the generator's tables: let them finish first.
    mf::world::wait_for_river_builds();
    return code;
}
