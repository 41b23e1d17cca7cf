#include "probe/performance/distance.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <span>
#include <thread>

#include "base/log.h"
#include "base/num.h"
#include "gpu/models/tree_parts.h"
#include "gpu/models/world_parts.h"
#include "probe/performance/far_field.h"
#include "probe/performance/perf.h"
#include "probe/runner/scenes.h"
#include "probe/shared/report_conversions.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/stopwatch.h"
#include "probe/shared/view.h"
#include "probe/terrain/geography.h"
#include "save/map.h"
#include "world/core/detail_level.h"
#include "world/core/view_range.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWarmLimit = 400;
constexpr size_t kShortViewPresets = 5;  // Short to Ultra
// The view list's entries the streaming check compares: Short and Ultra.
constexpr size_t kShortEntry = 0, kUltraEntry = 4;
constexpr std::array<uint8_t, 3> kUnrevealed{224, 207, 166};

// An unsigned member, or none when missing or of another kind.
std::optional<uint64_t> count_of(const Value& v, std::string_view key) {
    const Value* m = v.find(key);
    if (!m) return std::nullopt;
    if (const auto* u = std::get_if<uint64_t>(&m->data)) return *u;
    return std::nullopt;
}

bool cell_revealed(const save::TileBits& bits, int32_t cx, int32_t cz) {
    return (bits[static_cast<size_t>(cz)] >> cx) & 1u;
}

// The habitat settle with its 64 s counted from the streaming's last progress (a chunk loaded,
// started or queued) rather than from the start: the farthest preset streams nearly 1,900 chunks,
// which a loaded two-core machine does not finish in 64 s, yet such a world is only slow.
Result<gpu::StreamingUpdate> settle_distance_streaming(world::World& world, std::array<float, 3> focus) {
    auto since = Clock::now();
    std::optional<std::array<uint64_t, 4>> mark;
    SettleSteps steps;
    steps.pump = [&] {
        return gpu::streaming_update_from(world::stream_world(world, focus[0], focus[1], focus[2]));
    };
    steps.idle = [&] { return world::streaming_at_rest(world.stream_counts()); };
    steps.elapsed_seconds = [&] {
        const std::array<uint64_t, 4> now_mark = streaming_mark(world.stream_counts());
        if (!mark || *mark != now_mark) {
            mark = now_mark;
            since = Clock::now();
        }
        return uint64_t(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - since).count());
    };
    steps.pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    return settle_streaming(steps);
}

}  // namespace

void merge_distance_pass(gpu::StreamingUpdate& pending, gpu::StreamingUpdate&& pass) {
    pending.evicted.insert(pending.evicted.end(), pass.evicted.begin(), pass.evicted.end());
    for (gpu::QueuedChunkMesh& m : pass.meshes)
        pending.meshes.push_back(std::move(m));
    if (pass.horizon) {
        pending.horizon = std::move(pass.horizon);
        if (pass.far_bake)
            pending.far_bake = pending.far_bake
                                   ? world::fold_far_bakes(*pending.far_bake, std::move(pass.far_bake))
                                   : std::move(pass.far_bake);
    }
}

Result<Value> measure_distance_setting(ProbeContext& ctx, const ProbeCamera& camera,
                                       std::array<float, 3> viewer, int32_t chunks, uint8_t detail,
                                       bool far_tiles_whole) {
    world::World& world = *ctx.world;
    const int32_t radius = world::clamp_view_radius(chunks);
    world::ViewRange range = world::view_range_of(radius);
    range.far_distance = world::far_distance_of(chunks);
    ctx.renderer->view = range;
    world::set_detail_level(detail);
    if (world.view_radius() != radius) world.set_view_radius(radius);

    const auto t0 = Clock::now();
    auto settled = settle_distance_streaming(world, viewer);
    if (!settled) return fail(std::move(settled.error()));
    gpu::StreamingUpdate pending = std::move(*settled);
    for (int i = 0; i < 8; ++i)
        merge_distance_pass(
            pending, gpu::streaming_update_from(world::stream_world(world, viewer[0], viewer[1], viewer[2])));
    const double stream_ms = elapsed_ms(t0);

    // Frames until nothing waits to go up, 400 at most. The horizon and far map are baked in the
    // background: while the renderer has neither, each frame takes a streaming pass, for 60 s at
    // most, so that a setting is not measured before its first bake came in.
    // With `far_tiles_whole`, frames go on (each after a streaming pass) until every far-voxel tile
    // planned around the viewer is shown: the tiles come in behind the chunks, the later the slower
    // the machine, and a count taken before would say how fast the machine is rather than what the
    // setting streams. That wait gives up only once no tile has come in for 64 s.
    const auto warm_start = Clock::now();
    auto tiles_moved = warm_start;
    uint64_t tiles_shown = 0;
    bool tiles_given_up = false;
    for (uint32_t i = 0; i < kWarmLimit;) {
        auto warm = render_parts_frame(ctx, camera, 0.0f, pending, {});
        if (!warm) return fail(std::move(warm.error()));
        pending = gpu::StreamingUpdate{};
        const auto now = Clock::now();
        const bool far_missing = warm->horizon_triangles == 0 || warm->far_map.levels == 0;
        const diag::FarRegionStats& tiles = warm->far_voxels;
        bool tiles_waiting = far_tiles_whole && !tiles_given_up && tiles.wanted != 0 && !tiles.complete;
        if (tiles_waiting && tiles.regions != tiles_shown) {
            tiles_shown = tiles.regions;
            tiles_moved = now;
        }
        if (tiles_waiting && now - tiles_moved > std::chrono::seconds(64)) {
            base::log("[probe] distance {} chunks: no far tile came in for 64 s ({} of {} shown); measuring as is",
                      chunks, tiles.regions, tiles.wanted);
            tiles_given_up = true;
            tiles_waiting = false;
        }
        if ((far_missing && now - warm_start < std::chrono::seconds(60)) || tiles_waiting) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            pending = gpu::streaming_update_from(world::stream_world(world, viewer[0], viewer[1], viewer[2]));
            if (far_missing) ++i;
            continue;
        }
        if (warm->upload.queued == 0) break;
        ++i;
    }

    const glm::vec3 e(viewer[0], viewer[1], viewer[2]);
    const world::SceneView view = world::scene_view_of(world);
    std::vector<models::PosedPart> parts;
    gpu::gather_tree_parts(view, e, {camera.target[0], camera.target[1], camera.target[2]}, camera.fov,
                           ctx.width, ctx.height, 3.0f, parts);
    const uint64_t tree_parts = parts.size();
    if (view.ground_decor) view.ground_decor(e, parts);
    const uint64_t prop_parts = parts.size() - tree_parts;
    const gpu::TreeBandCounts bands =
        gpu::count_trees_by_band(view.trees, e, view.tree_reach, world::detail_factor());

    const auto t1 = Clock::now();
    gpu::StreamingUpdate none;
    auto measured = render_parts_frame(ctx, camera, 0.0f, none, parts);
    if (!measured) return fail(std::move(measured.error()));
    const double frame_ms = elapsed_ms(t1);
    float gpu_min = std::numeric_limits<float>::max();
    if (measured->gpu_ms && !std::isnan(*measured->gpu_ms)) gpu_min = std::min(gpu_min, *measured->gpu_ms);
    for (int i = 0; i < 5; ++i) {
        gpu::StreamingUpdate empty;
        auto again = render_parts_frame(ctx, camera, 0.0f, empty, parts);
        if (!again) return fail(std::move(again.error()));
        if (again->gpu_ms && !std::isnan(*again->gpu_ms)) gpu_min = std::min(gpu_min, *again->gpu_ms);
    }
    const diag::RenderStats& s = *measured;
    if (s.horizon_triangles == 0) return fail(fmt::format("No horizon drawn at {} chunks", chunks));
    if (s.far_map.levels == 0) return fail(fmt::format("No far map uploaded at {} chunks", chunks));
    // The far field seen from the viewer: the jump of the geomorphed far surface as its mesh
    // recentres must stay below a quarter block.
    const float near_radius_m = (static_cast<float>(chunks) - 0.17f) * 24.0f;
    Value far_field = far_map_geomorph_survey(world.seed(), viewer, range.far_distance, near_radius_m);
    if (auto pop = check_horizon_pop(far_field, chunks); !pop) return fail(std::move(pop.error()));

    base::log(
        "[probe] distance {} chunks, {} detail: streamed in {:.0f} ms, {} chunks loaded, {} horizon and {} "
        "far-voxel triangles",
        chunks, world::detail_name(detail), stream_ms, world.stream_counts().loaded, s.horizon_triangles,
        s.far_voxels.triangles);
    Value::Object o;
    o.emplace("actor_instances", Value(s.actor_instances));
    o.emplace("actor_triangles", Value(s.actor_triangles));
    o.emplace("chunks", Value(int64_t(chunks)));
    o.emplace("detail", Value(world::detail_name(detail)));
    o.emplace("far_field", std::move(far_field));
    o.emplace("far_map", diag::write_far_map_stats(s.far_map));
    o.emplace("far_plane_m", finite_or_null(std::max(double(range.far_distance) + 320.0, 1500.0)));
    Value::Object far_trees;
    far_trees.emplace("canopy_statistical", f32_value(s.far_map.canopy_trees));
    far_trees.emplace("cards", Value(s.far_map.cards));
    far_trees.emplace("crowns", Value(s.far_map.crowns));
    o.emplace("far_trees", Value(std::move(far_trees)));
    Value::Object memory;
    memory.emplace("chunks", Value(s.upload.chunk_bytes));
    memory.emplace("far_map", Value(s.far_map.gpu_bytes));
    memory.emplace("horizon_mesh", Value(s.upload.horizon_bytes));
    memory.emplace("total", Value(s.upload.chunk_bytes + s.far_map.gpu_bytes + s.upload.horizon_bytes));
    o.emplace("gpu_memory_bytes", Value(std::move(memory)));
    o.emplace("gpu_ms", s.gpu_ms ? f32_value(*s.gpu_ms) : Value(nullptr));
    o.emplace("gpu_ms_min", f32_value(gpu_min));
    o.emplace("horizon_reach_m", f32_value(range.far_distance));
    // What draws beyond the loaded chunks: the horizon ring and, on Islands and Biomes worlds, the
    // far-voxel tiles inside it. The ring starts where the chunks end, so alone it shrinks as the
    // view grows.
    o.emplace("horizon_triangles", Value(s.horizon_triangles + s.far_voxels.triangles));
    o.emplace("loaded_chunks", Value(world.stream_counts().loaded));
    o.emplace("meadow_blades", Value(s.meadow_blades));
    o.emplace("meadow_patches", Value(s.meadow_patches));
    o.emplace("prop_parts", Value(prop_parts));
    o.emplace("resident_chunks", Value(s.upload.resident));
    o.emplace("software_frame_ms", finite_or_null(frame_ms));
    o.emplace("stream_ms", finite_or_null(stream_ms));
    o.emplace("tree_parts", Value(tree_parts));
    o.emplace("trees_animated_merged_silhouette",
              Value(Value::Array{Value(bands.near), Value(bands.mid), Value(bands.far)}));
    o.emplace("triangles", Value(s.triangles));
    o.emplace("visible_actor_instances", Value(s.visible_actor_instances));
    o.emplace("visible_chunks", Value(s.visible_chunks));
    return Value(std::move(o));
}

Result<void> check_distance_streaming(const Value& short_view, const Value& ultra_view) {
    const std::optional<uint64_t> uh = count_of(ultra_view, "horizon_triangles");
    const std::optional<uint64_t> ul = count_of(ultra_view, "loaded_chunks");
    const uint64_t sh = count_of(short_view, "horizon_triangles").value_or(0);
    const std::optional<uint64_t> sl = count_of(short_view, "loaded_chunks");
    const bool horizon = uh && *uh > sh;
    const bool loaded = ul && (!sl || *ul > *sl);
    if (!horizon || !loaded) return fail("Ultra view distance must stream more than Short");
    return {};
}

Result<void> check_horizon_pop(const Value& far_field, int32_t chunks) {
    const double pop = far_field_pop_m(far_field);
    if (!(pop <= 0.25))
        return fail(fmt::format("Horizon pops by {:.2f} m when recentred at {} chunks", pop, chunks));
    return {};
}

Result<void> check_distance_grass(const Value& low, const Value& ultra) {
    if (count_of(low, "meadow_blades").value_or(0) > count_of(ultra, "meadow_blades").value_or(0))
        return fail("Ultra detail must draw at least as much grass as Low");
    return {};
}

float distance_survey_radius(int32_t y) {
    const float r = 150.0f + 3.0f * static_cast<float>(std::max(y - 3, 0));
    return std::clamp(r, 120.0f, 640.0f);
}

bool survey_water_pixel(const std::array<uint8_t, 3>& p) {
    return int(p[2]) > int(p[0]) + 40 && p[2] > p[1];
}

SurveyCount count_survey_pixels(
    std::span<const std::shared_ptr<const std::vector<std::array<uint8_t, 3>>>> tiles) {
    SurveyCount c;
    std::set<uint32_t> colours;
    for (const auto& tile : tiles) {
        if (!tile) continue;
        for (const auto& p : *tile) {
            c.pixels += 1;
            if (survey_water_pixel(p)) c.water += 1;
            colours.insert((uint32_t(p[0] >> 4) << 8) | (uint32_t(p[1] >> 4) << 4) | uint32_t(p[2] >> 4));
        }
    }
    c.colours = colours.size();
    return c;
}

Result<void> check_survey(uint64_t keys, const SurveyCount& count) {
    if (keys == 0 || count.pixels != 4096 * keys)
        return fail(fmt::format("Map survey incomplete: {} cells", count.pixels));
    if (count.colours <= 12) return fail(fmt::format("Map colours too uniform: {}", count.colours));
    return {};
}

float revealed_area_m2(const save::MapState& map) {
    uint64_t cells = 0;
    for (const auto& [key, bits] : map.tiles)
        for (uint64_t word : bits)
            cells += static_cast<uint64_t>(std::popcount(word));
    return static_cast<float>(cells) * 4.0f;
}

Result<Value> run_distance_probe(ProbeContext& ctx, const ProbeWorldReport& places) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The distance scene needs the GPU context and the probe world");
    world::World& world = *ctx.world;
    const auto scene_start = Clock::now();
    const std::array<int32_t, 3> wood = places.wood;
    const float g = static_cast<float>(world::world_height_at(world, wood[0], wood[2]));
    const std::array<float, 3> eye{static_cast<float>(wood[0]) + 0.5f, g + 9.0f,
                                   static_cast<float>(wood[2]) + 0.5f};
    const ProbeCamera camera{eye, {eye[0] + 60.0f, eye[1] - 7.2f, eye[2] + 21.0f}, kProbeFov};

    const world::ViewRange before_view = ctx.renderer->view;
    const uint8_t before_detail = world::detail_level();
    const int32_t before_radius = world.view_radius();
    // The short form stops at Ultra, the farthest preset the checks compare (the three beyond it
    // stream most of the scene's chunks), and flies each far-map bake two steps instead of six.
    const bool short_form = probe_short_form();
    const size_t presets = short_form ? kShortViewPresets : world::kViewPresets.size();
    const int32_t bake_steps = short_form ? 2 : 6;
    Value::Array view_list;
    for (const world::ViewPreset& preset : std::span(world::kViewPresets).first(presets)) {
        // Short and Ultra, which the streaming check compares, are measured with their far land whole.
        const bool compared = view_list.size() == kShortEntry || view_list.size() == kUltraEntry;
        auto m = measure_distance_setting(ctx, camera, eye, preset.radius, 1, compared);
        if (!m) return fail(std::move(m.error()));
        m->as_object()->insert_or_assign("far_bake_flight",
                                         far_map_distance_survey(world.seed(), preset.radius, bake_steps));
        view_list.push_back(std::move(*m));
    }
    Value::Array detail_list;
    for (uint8_t level = 0; level <= world::kMaxDetailLevel; ++level) {
        auto m = measure_distance_setting(ctx, camera, eye, 6, level, false);
        if (!m) return fail(std::move(m.error()));
        detail_list.push_back(std::move(*m));
    }
    auto original = measure_distance_setting(ctx, camera, eye, 5, 0, false);
    if (!original) return fail(std::move(original.error()));
    if (auto c = check_distance_streaming(view_list[kShortEntry], view_list[kUltraEntry]); !c) return fail(std::move(c.error()));
    if (auto c = check_distance_grass(detail_list[0], detail_list[3]); !c) return fail(std::move(c.error()));

    // The player map around the spot, coloured by the survey worker.
    const auto survey_start = Clock::now();
    save::MapState map(world.seed());
    save::update_map_survey(map, static_cast<float>(wood[0]) + 0.5f, static_cast<float>(wood[1]),
                            static_cast<float>(wood[2]) + 0.5f, distance_survey_radius(wood[1]));
    std::vector<save::TileKey> keys;
    for (const auto& [key, bits] : map.tiles)
        keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    std::vector<world::SharedMapTile> tiles;
    SurveyCount count;
    while (!keys.empty() && Clock::now() - survey_start < std::chrono::seconds(20)) {
        tiles.clear();
        for (const save::TileKey& k : keys)
            if (auto t = map.survey.map_tile_at(k.first, k.second)) tiles.push_back(std::move(t));
        if (tiles.size() == keys.size()) {
            count = count_survey_pixels(tiles);
            break;
        }
        tiles.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double survey_ms = elapsed_ms(survey_start);
    if (auto c = check_survey(keys.size(), count); !c) return fail(std::move(c.error()));
    // The image: one pixel a cell over the tiles' box, rows toward +z.
    int32_t x0 = keys.front().first, x1 = x0, z0 = keys.front().second, z1 = z0;
    for (const save::TileKey& k : keys) {
        x0 = std::min(x0, k.first);
        x1 = std::max(x1, k.first);
        z0 = std::min(z0, k.second);
        z1 = std::max(z1, k.second);
    }
    const uint32_t width = static_cast<uint32_t>(x1 - x0 + 1) * 64,
                   height = static_cast<uint32_t>(z1 - z0 + 1) * 64;
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (uint32_t r = 0; r < height; ++r) {
        for (uint32_t c = 0; c < width; ++c) {
            const int32_t tx = x0 + int32_t(c / 64), tz = z0 + int32_t(r / 64);
            const int32_t cx = int32_t(c % 64), cz = int32_t(r % 64);
            std::array<uint8_t, 3> px = kUnrevealed;
            const auto bits = map.tiles.find(save::TileKey{tx, tz});
            if (bits != map.tiles.end() && cell_revealed(bits->second, cx, cz)) {
                const size_t i =
                    size_t(std::lower_bound(keys.begin(), keys.end(), save::TileKey{tx, tz}) - keys.begin());
                px = (*tiles[i])[size_t(cz) * 64 + size_t(cx)];
            }
            std::copy(px.begin(), px.end(), rgb.begin() + (size_t(r) * width + c) * 3);
        }
    }
    if (auto w = write_rgb_png(ctx.out_dir / "map-survey.png", rgb, width, height); !w)
        return fail(std::move(w.error()));
    const std::string snapshot = base::json::to_compact(save::map_state_snapshot(map));

    // Back to the view the run had, settled around the world's focus, and one frame of it: the
    // scenes after this one measure what they did before it.
    ctx.renderer->view = before_view;
    world::set_detail_level(before_detail);
    if (world.view_radius() != before_radius) world.set_view_radius(before_radius);
    auto back = settle_distance_streaming(world, world.spawn_point());
    if (!back) return fail(std::move(back.error()));
    if (auto f = render_parts_frame(ctx, camera, 0.0f, *back, {}); !f) return fail(std::move(f.error()));

    Value::Object map_o;
    map_o.emplace("distinct_colours", Value(count.colours));
    map_o.emplace("revealed_m2", f32_value(revealed_area_m2(map)));
    map_o.emplace("save_bytes", Value(uint64_t(snapshot.size())));
    map_o.emplace("survey_ms", finite_or_null(survey_ms));
    map_o.emplace("tiles", Value(uint64_t(keys.size())));
    map_o.emplace("water_cells", Value(count.water));
    Value::Object o;
    o.emplace("detail_presets", Value(std::move(detail_list)));
    o.emplace("map", Value(std::move(map_o)));
    o.emplace("original_5_chunks_low_detail", std::move(*original));
    o.emplace("view_presets", Value(std::move(view_list)));
    o.emplace("viewpoint", Value(Value::Array{f32_value(eye[0]), f32_value(eye[1]), f32_value(eye[2])}));
    base::log("[probe] view distances in {:.0f} ms", elapsed_ms(scene_start));
    return Value(std::move(o));
}

}  // namespace mf::probe
