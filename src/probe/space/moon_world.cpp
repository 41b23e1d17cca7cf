#include "probe/space/moon_world.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "base/num.h"
#include "diag/stats_records.h"
#include "game/avatar/avatar_view.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/shell.h"
#include "game/tick.h"
#include "gpu/sky/planet_images.h"
#include "gpu/terrain/geometry.h"
#include "probe/shared/context.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/pixels.h"
#include "probe/shared/report_conversions.h"
#include "probe/shared/shots.h"
#include "probe/shared/stopwatch.h"
#include "probe/space/space_views.h"
#include "world/gen/maps/planet_bake.h"
#include "world/planets/moon.h"
#include "world/relief/moon_relief.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;
using MoonClock = std::chrono::steady_clock;

constexpr float kMoonFrameTime = 2.0f;
constexpr glm::vec3 kMoonDrop{-72.973984f, 99.52661f, 109.460976f};
// A depth above this was drawn (the renderer clears to 0 and draws nearer surfaces larger).
constexpr float kCoveredDepth = 2e-6f;

Value moon_vec(glm::vec3 v) {
    return Value(Value::Array{f32_value(v.x), f32_value(v.y), f32_value(v.z)});
}

double share(uint64_t count, uint64_t n) {
    return double(count) / double(n);
}

std::optional<double> member_number(const Value& v, std::string_view a, std::string_view b) {
    const Value* x = v.find(a);
    const Value* y = x ? x->find(b) : nullptr;
    return y ? y->as_number() : std::nullopt;
}

// Streams around the eye and renders until the world is idle and the renderer has nothing queued
// (and, when asked, something is loaded); fails with `timeout` after 120 s.
Result<gpu::RenderStats> settle_moon_view(ProbeContext& mc, world::World& moon, const ProbeCamera& camera,
                                          bool need_loaded, std::string_view timeout,
                                          gpu::StreamingUpdate held = {}) {
    // The far land beyond the chunks is built on workers of its own: a shot taken before its tiles
    // arrive shows space where the distant ground should be, the sooner the busier the machine.
    // It is waited for until nothing of it is pending or what it shows has held still for a
    // moment, at most as long as the other shots wait for it.
    constexpr double kFarWaitSeconds = 64.0, kFarStillSeconds = 1.5;
    const auto t0 = MoonClock::now();
    auto far_still_since = t0;
    uint64_t far_shown = 0;
    while (true) {
        gpu::StreamingUpdate update = std::exchange(held, {});
        gpu::merge_streaming_update(update, gpu::streaming_update_from(world::stream_world(
                                                moon, camera.eye[0], camera.eye[1], camera.eye[2])));
        auto stats = render_probe_frame(mc, camera, kMoonFrameTime, update);
        if (!stats) return fail(std::move(stats.error()));
        const world::StreamCounts c = moon.stream_counts();
        const bool idle = c.in_flight == 0 && c.queued == 0 && !c.built_waiting;
        const diag::FarRegionStats& far = stats->far_voxels;
        if (far.regions != far_shown) {
            far_shown = far.regions;
            far_still_since = MoonClock::now();
        }
        const bool far_pending = far.building + far.queued + far.staged > 0;
        const bool far_ready =
            far.wanted == 0 || far.complete ||
            (far.regions > 0 && (!far_pending || elapsed_seconds(far_still_since) >= kFarStillSeconds)) ||
            elapsed_seconds(t0) >= kFarWaitSeconds;
        if (idle && stats->upload.queued == 0 && far_ready && (!need_loaded || c.loaded > 0)) return *stats;
        if (elapsed_seconds(t0) >= 120.0) return fail(std::string(timeout));
    }
}

Result<gpu::RenderStats> settle_frames(ProbeContext& mc, const ProbeCamera& camera, int frames) {
    gpu::RenderStats last;
    for (int i = 0; i < frames; ++i) {
        gpu::StreamingUpdate none;
        auto stats = render_probe_frame(mc, camera, kMoonFrameTime, none);
        if (!stats) return fail(std::move(stats.error()));
        last = *stats;
    }
    return last;
}

}  // namespace

MoonPixels count_moon_pixels(std::span<const uint8_t> rgba) {
    MoonPixels p;
    const size_t n = rgba.size() / 4;
    p.n = std::max<uint64_t>(n, 1);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2];
        p.luma_sum += pixel_luma(r, g, b);
        p.black += r <= 11 && g <= 11 && b <= 13 ? 1 : 0;
        p.earth_blue += b >= 51 && b > r + 25 ? 1 : 0;
        p.grey += g >= 31 && std::max({r, g, b}) - std::min({r, g, b}) < 40 ? 1 : 0;
    }
    return p;
}

HorizonBand horizon_band(std::span<const uint8_t> rgba, std::span<const float> depth, uint32_t width,
                         uint32_t height) {
    HorizonBand band;
    const uint64_t from = height / 2 + 8ull * height / 100, to = height / 2 + 30ull * height / 100;
    if (8ull * height / 100 >= 30ull * height / 100 || width == 0) return band;
    uint64_t pixels = 0;
    for (uint64_t r = from; r < to && r < height; ++r)
        for (uint64_t c = 0; c < width; ++c) {
            const uint64_t i = r * width + c;
            if (4 * i + 2 >= rgba.size()) continue;
            ++pixels;
            const uint8_t red = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2];
            band.black += red <= 11 && g <= 11 && b <= 13 ? 1 : 0;
            band.covered += i < depth.size() && depth[i] > kCoveredDepth ? 1 : 0;
        }
    band.pixels = std::max<uint64_t>(pixels, 1);
    return band;
}

Result<void> check_moon_survey(const Value& survey) {
    const Value* range = survey.find("height_range");
    const Value* surfaces = survey.find("surfaces");
    const auto* pair = range ? range->as_array() : nullptr;
    const double low = pair && pair->size() == 2 ? (*pair)[0].as_number().value_or(0.0) : 0.0;
    const double high = pair && pair->size() == 2 ? (*pair)[1].as_number().value_or(0.0) : 0.0;
    const size_t names = surfaces && surfaces->as_object() ? surfaces->as_object()->size() : 0;
    if (!(high - low >= 30.0 && names >= 4))
        return fail("The Moon is too flat or too plain: " + base::json::to_compact(survey));
    return {};
}

Result<void> check_moon_landing(const Value& landing, bool solid, float health) {
    if (!(solid && health > 0.9f))
        return fail("The Moon landing must stand on rock: " + base::json::to_compact(landing));
    return {};
}

Result<void> check_moon_views(const Value& low, double covered, double grey, double black,
                              const Value& high) {
    if (!(covered > 0.12 && grey > 0.12))
        return fail("The Moon's ground must fill the low view: " + base::json::to_compact(low));
    if (!(black > 0.05)) return fail("The Moon's sky must be black: " + base::json::to_compact(low));
    const auto flat = member_number(high, "flat", "below_horizon_black");
    const auto round = member_number(high, "round", "below_horizon_black");
    const double f = flat ? *flat + 0.1 : 1.1;
    const double r = round.value_or(0.0);
    if (!(r > f))
        return fail("The round Moon must show space below its horizon: " + base::json::to_compact(high));
    return {};
}

Result<Value> run_moon_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world) return fail("The Moon world scene needs the GPU and the probe world");
    const uint64_t home_seed = ctx.world->seed();
    const uint64_t workers = ctx.options.worker_count;
    auto moon = std::make_unique<world::World>(
        world::World::create(world::moon_seed(home_seed), world::ForestGenerator::Models,
                             world::WorldKind::Moon, 4, workers, &gpu::pack_built_chunk));
    // Whatever way the scene ends, the probe world's process-wide settings come back.
    struct RestoreHome {
        const world::World& home;
        ~RestoreHome() { home.apply_kind_settings(); }
    } restore_home{*ctx.world};
    if (moon->kind() != world::WorldKind::Moon || moon->seed() == home_seed)
        return fail("The Moon world must have its own seed");
    const uint64_t seed = moon->seed();

    // The survey: 90 × 90 columns across the Moon.
    int32_t lowest = INT32_MAX, highest = INT32_MIN;
    uint64_t mare = 0;
    std::map<std::string, uint64_t> surfaces;
    for (int32_t i = 0; i < 8100; ++i) {
        const world::MoonColumn c = world::moon_column(seed, 67 * (i % 90) - 3000, 71 * (i / 90) - 3200);
        lowest = std::min(lowest, c.height);
        highest = std::max(highest, c.height);
        mare += c.mare > 0.5f ? 1 : 0;
        ++surfaces[std::string(world::block_name(c.surface))];
    }
    Value::Object surface_counts;
    for (const auto& [name, count] : surfaces)
        surface_counts[name] = Value(count);
    const auto& atlas = world::moon_relief_atlas();
    Value::Array tiles;
    for (const auto& list : atlas.lists)
        tiles.emplace_back(static_cast<uint64_t>(list.size()));
    const Value survey(Value::Object{{"height_range", Value(Value::Array{Value(lowest), Value(highest)})},
                                     {"mare_share", Value(double(mare) / 8100.0)},
                                     {"surfaces", Value(std::move(surface_counts))},
                                     {"gaea_tiles", Value(std::move(tiles))}});
    if (auto ok = check_moon_survey(survey); !ok) return fail(std::move(ok.error()));

    // The ground under the drop is generated first: the player stands on loaded chunks only. What
    // streaming builds meanwhile waits for the first frame.
    gpu::StreamingUpdate early;
    {
        const auto t0 = MoonClock::now();
        while (true) {
            gpu::merge_streaming_update(early, gpu::streaming_update_from(world::stream_world(
                                                   *moon, kMoonDrop.x, kMoonDrop.y, kMoonDrop.z)));
            const auto [ready, wanted] =
                world::chunks_ready_around(*moon, kMoonDrop.x, kMoonDrop.y, kMoonDrop.z, 2);
            if (ready >= wanted) break;
            if (elapsed_seconds(t0) >= 120.0) return fail("Moon chunks timed out");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The landing: a Dreamer let stand where the drop puts it.
    game::GameHandle game = game::make_game(*moon, true);
    game::set_game_mode(*game, game::GameMode::Dreamer);
    game::teleport_player(game::player_of(*game), game::avatar_of(*game), game::events_of(*game), *moon,
                          kMoonDrop, 0.0f);
    game::hand_notices(*game, *moon);
    uint64_t ticks = 0;
    for (; ticks < 480; ++ticks) {
        if (!(game::player_of(*game).health > 0.0f)) break;
        game::FrameInput neutral{};
        game::game_tick(*game, *moon, neutral);
    }
    const glm::vec3 feet = game::player_of(*game).position;
    const world::Block under =
        world::block_at(*moon, {base::floor_to<int32_t>(feet.x), base::floor_to<int32_t>(feet.y - 0.3f),
                                base::floor_to<int32_t>(feet.z)});
    const float health = game::player_of(*game).health;
    const Value landing(Value::Object{{"spawned", moon_vec(kMoonDrop)},
                                      {"drop_m", Value(0.0)},
                                      {"seconds", f32_value(float(ticks) / 60.0f)},
                                      {"feet", moon_vec(feet)},
                                      {"standing_on", Value(world::block_name(under))},
                                      {"health", f32_value(health)},
                                      {"gravity", f32_value(game::place_gravity(*moon))}});
    if (auto ok = check_moon_landing(landing, world::is_solid(under), health); !ok)
        return fail(std::move(ok.error()));

    // The views draw the Moon world alone: the probe world's chunks wait aside.
    gpu::Renderer& renderer = *ctx.renderer;
    const ChunksSetAside aside(renderer);
    gpu::reset_render_scratch(renderer);
    gpu::offer_planet_bake(renderer.planet_images,
                           std::make_shared<const world::PlanetBake>(world::bake_planet_texture(home_seed)));
    gpu::set_sky_override(renderer, 330.0f, {0.0f, 0.0f, 0.0f, 0.0f});
    ProbeContext mc = drawing_context(ctx, *moon);
    const auto restore_renderer = [&] {
        gpu::clear_sky_override(renderer);
        gpu::reset_render_scratch(renderer);
    };

    const ProbeCamera low_camera{
        {feet.x, feet.y + 1.7f, feet.z}, {feet.x + 0.38f, feet.y + 2.0f, feet.z - 0.74f}, kProbeFov};
    if (auto ready = settle_moon_view(mc, *moon, low_camera, true, "Moon chunks timed out", std::move(early));
        !ready)
        return fail(std::move(ready.error()));
    auto last = settle_frames(mc, low_camera, 7);
    if (!last) return fail(std::move(last.error()));
    auto coverage = save_probe_shot(mc, "moon-dimension-view");
    if (!coverage) return fail(std::move(coverage.error()));
    auto colours = read_back(mc, false);
    if (!colours) return fail(std::move(colours.error()));
    const MoonPixels px = count_moon_pixels(*colours);
    const double black = share(px.black, px.n), grey = share(px.grey, px.n);
    const Value low(Value::Object{
        {"camera",
         Value(Value::Object{
             {"eye", Value(Value::Array{f32_value(low_camera.eye[0]), f32_value(low_camera.eye[1]),
                                        f32_value(low_camera.eye[2])})},
             {"target", Value(Value::Array{f32_value(low_camera.target[0]), f32_value(low_camera.target[1]),
                                           f32_value(low_camera.target[2])})}})},
        {"depth_coverage", std::isfinite(*coverage) ? Value(*coverage) : Value(nullptr)},
        {"mean_luma", rounded(px.luma_sum / double(px.n), 1)},
        {"black_sky_pixels", rounded(black, 3)},
        {"earth_blue_pixels", rounded(share(px.earth_blue, px.n), 3)},
        {"grey_ground_pixels", rounded(grey, 3)},
        {"render", diag::write_render_stats(*last)},
    });

    // From 120 m up, the Moon drawn flat and then round.
    Value::Object high;
    const world::WorldCircumferences moon_round = world::world_circumferences();
    for (const auto& [mode, side] : {std::pair{"flat", 0}, std::pair{"round", world::kMoonPeriod}}) {
        world::register_world_circumferences({moon_round.overworld, side});
        const ProbeCamera camera{
            {feet.x, feet.y + 120.0f, feet.z}, {feet.x, feet.y + 120.0f, feet.z - 1.0f}, kProbeFov};
        if (auto ready = settle_moon_view(mc, *moon, camera, false, "Moon chunks timed out (high view)");
            !ready)
            return fail(std::move(ready.error()));
        if (auto frames = settle_frames(mc, camera, 4); !frames) return fail(std::move(frames.error()));
        auto cover = save_probe_shot(mc, std::string("moon-horizon-") + mode);
        if (!cover) return fail(std::move(cover.error()));
        auto bytes = read_back(mc, true);
        if (!bytes) return fail(std::move(bytes.error()));
        const size_t colour = uint64_t{mc.width} * mc.height * 4;
        std::vector<float> depth(std::min(colour, bytes->size() > colour ? bytes->size() - colour : 0) / 4);
        if (!depth.empty()) std::memcpy(depth.data(), bytes->data() + colour, depth.size() * 4);
        const HorizonBand band = horizon_band(std::span(*bytes).first(std::min(colour, bytes->size())), depth,
                                              mc.width, mc.height);
        high[mode] = Value(Value::Object{
            {"eye", Value(Value::Array{f32_value(camera.eye[0]), f32_value(camera.eye[1]),
                                       f32_value(camera.eye[2])})},
            {"depth_coverage", std::isfinite(*cover) ? Value(*cover) : Value(nullptr)},
            {"below_horizon_black", rounded(share(band.black, band.pixels), 3)},
            {"below_horizon_ground", rounded(share(band.covered, band.pixels), 3)},
        });
    }
    world::register_world_circumferences({moon_round.overworld, 0});
    const float radius = float(world::kMoonPeriod) / 6.2831855f;
    high["globe"] = Value(Value::Object{
        {"side_m", Value(world::kMoonPeriod)},
        {"radius_m", f32_value(radius)},
        {"drop_at_100m", f32_value(100.0f * 100.0f / (2.0f * radius))},
        {"drop_at_400m", f32_value(400.0f * 400.0f / (2.0f * radius))},
        {"limb_from_120m_m", f32_value(std::sqrt(2.0f * radius * 120.0f))},
    });
    const Value high_value(std::move(high));
    restore_renderer();

    if (auto ok = check_moon_views(low, *coverage, grey, black, high_value); !ok)
        return fail(std::move(ok.error()));
    return Value(Value::Object{{"seed", Value(seed)},
                               {"generation", survey},
                               {"arrival", landing},
                               {"view", low},
                               {"horizon", high_value}});
}

}  // namespace mf::probe
