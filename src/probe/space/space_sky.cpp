#include "probe/space/space_sky.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <span>
#include <vector>

#include "base/report_numbers.h"
#include "gpu/sky/planet_images.h"
#include "models/props/named_props.h"
#include "probe/runner/scenes.h"
#include "probe/shared/context.h"
#include "probe/shared/report_values.h"
#include "probe/shared/shots.h"
#include "probe/shared/stopwatch.h"
#include "probe/space/space_views.h"
#include "sky/sky_moon.h"
#include "world/gen/maps/planet_bake.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/altitude_stream.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::finite_or_null;
using base::json::Value;

constexpr std::array<float, 4> kSkyWeather{0.25f, 0.0f, 0.0f, 0.0f};
constexpr float kFrameTime = 30.0f;

struct SpaceView {
    const char* name;
    Vec3f eye;
    Vec3f direction;
    float time;
    bool moon_props = false;
};

struct SweepView {
    const char* name;
    Vec3f direction;
    float time;
};

constexpr SweepView kSweeps[] = {
    {"day-away", {0.8f, -0.35f, 0.3f}, 16.0f},
    {"day-sun", {-0.86f, -0.45f, 0.51f}, 16.0f},
    {"sunset", {0.86f, -0.25f, -0.51f}, 425.0f},
};

// Where orbit is looked from: lower over an endless world, whose planet is smaller.
struct OrbitFigures {
    float y, z, d_orbit, d_limb, d_sunset;
};

Value rgb_value(const std::array<double, 3>& c) {
    return Value(Value::Array{finite_or_null(c[0]), finite_or_null(c[1]), finite_or_null(c[2])});
}

Value vec_value(Vec3f v) {
    return Value(Value::Array{finite_or_null(v[0]), finite_or_null(v[1]), finite_or_null(v[2])});
}

Value optional_value(const std::optional<double>& v) {
    return v ? finite_or_null(*v) : Value(nullptr);
}

std::optional<double> number_at(const Value& record, std::string_view key) {
    const Value* v = record.find(key);
    return v ? v->as_number() : std::nullopt;
}

ProbeCamera camera_along(Vec3f eye, Vec3f direction) {
    const float len =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    return ProbeCamera{
        eye,
        {eye[0] + direction[0] / len, eye[1] + direction[1] / len, eye[2] + direction[2] / len},
        kProbeFov};
}

// One render of the camera with the sky forced to `time`; the colour image and the depth floats.
struct ViewImage {
    gpu::RenderStats stats;
    std::vector<uint8_t> rgba;
    std::vector<float> depth;
};
Result<ViewImage> render_sky_view(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                  std::span<const models::PosedPart> parts) {
    gpu::set_sky_override(*ctx.renderer, time, kSkyWeather);
    gpu::StreamingUpdate none;
    auto stats = render_probe_frame(ctx, camera, kFrameTime, none, parts);
    if (!stats) return fail(std::move(stats.error()));
    auto bytes = read_back(ctx, true);
    if (!bytes) return fail(std::move(bytes.error()));
    ViewImage out;
    out.stats = *stats;
    const size_t colour = uint64_t{ctx.width} * ctx.height * 4;
    out.rgba.assign(bytes->begin(), bytes->begin() + std::min(colour, bytes->size()));
    if (bytes->size() >= 2 * colour) {
        out.depth.resize(colour / 4);
        std::memcpy(out.depth.data(), bytes->data() + colour, colour);
    }
    return out;
}

std::string bool_list(const std::array<bool, 4>& a) {
    return fmt::format("[{}, {}, {}, {}]", a[0], a[1], a[2], a[3]);
}

}  // namespace

std::string sweep_shot_name(std::string_view direction, float altitude) {
    return fmt::format("sweep-{}-{:05}", direction, static_cast<int64_t>(altitude));
}

Result<void> check_space_view(std::string_view name, const Value& record, float eye_y) {
    const std::optional<double> lum = number_at(record, "luminance");
    const bool zenith_orbit = name == "sky-zenith-orbit";
    if (!lum || !(*lum < 250.0) || (!zenith_orbit && !(*lum > 2.0)))
        return fail(fmt::format("{}: luminance {:.1f}", name, lum.value_or(std::nan(""))));
    if (eye_y > 2600.0f) {
        const auto chunks = number_at(record, "visible_chunks");
        const auto horizon = number_at(record, "horizon_triangles");
        if (!chunks || !horizon || *chunks != 0.0 || *horizon != 0.0)
            return fail(fmt::format("{}: voxels drawn from orbit", name));
    }
    if (name == "space-orbit-20km") {
        const auto c = number_at(record, "planet_disc_coverage");
        if (!c || !(*c > 0.25))
            return fail(fmt::format("{}: planet covers only {:.2f}", name, c.value_or(std::nan(""))));
    }
    if (name == "space-moon-approach") {
        const auto c = number_at(record, "moon_coverage");
        if (!c || !(*c > 0.05))
            return fail(fmt::format("{}: moon covers only {:.3f}", name, c.value_or(std::nan(""))));
    }
    return {};
}

Result<void> check_space_views(const Value& views) {
    const double orbit_sky = view_sky_luminance(views, "sky-zenith-orbit");
    const double ground_sky = view_sky_luminance(views, "sky-zenith-ground");
    if (!(orbit_sky < 0.25 * ground_sky))
        return fail(fmt::format("Space sky not dark: {} vs {}", orbit_sky, ground_sky));
    const Value* orbit = views.find("space-orbit-20km");
    const double planet = orbit ? number_at(*orbit, "luminance_planet").value_or(0.0) : 0.0;
    if (!(planet > 3.0 * std::min(view_sky_luminance(views, "space-orbit-20km"), 255.0)))
        return fail(fmt::format("Planet {:.1f} not brighter than space", planet));
    if (!(view_luminance(views, "space-orbit-20km") > view_luminance(views, "space-orbit-night")))
        return fail("Night orbit as bright as day");
    return {};
}

Result<void> check_stream_gate(const std::array<bool, 4>& answers) {
    if (answers != std::array<bool, 4>{true, false, false, true})
        return fail("Streaming gate " + bool_list(answers));
    return {};
}

Result<Value> run_space_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world) return fail("The space views scene needs the GPU and the probe world");
    world::World& world = *ctx.world;
    world.apply_kind_settings();
    const auto t0 = std::chrono::steady_clock::now();
    auto bake = std::make_shared<const world::PlanetBake>(world::bake_planet_texture(world.seed()));
    const double bake_ms = elapsed_ms(t0);
    gpu::offer_planet_bake(ctx.renderer->planet_images, bake);

    // Land: every class cell but deep and shallow water.
    uint64_t land = 0;
    if (bake->classes)
        for (const uint8_t cell : *bake->classes)
            land += (cell & 0x0E) != 0 ? 1 : 0;
    const double land_share = double(land) / 4096.0;
    if (!(bake->land > 0.05f && bake->water > 0.05f))
        return fail(fmt::format("Planet image without land or sea: [{}, {}, {}]", bake->land, bake->water,
                                bake->snow));

    const auto top = sky::site_cell_feature(2600, -3400);
    if (!top) return fail("moon top");
    const auto stand = sky::site_cell_feature(2540, -3310);
    if (!stand) return fail("moon stand");
    const float stand_y = float(*stand);

    const bool endless = world::world_kind_of_seed(world.seed()) == world::WorldKind::Biomes &&
                         !world::map_limit_enabled(world.seed());
    const OrbitFigures o = endless ? OrbitFigures{3000.0f, 900.0f, -1.8f, -1.32f, -1.488f}
                                   : OrbitFigures{20000.0f, 6000.0f, -0.75f, -0.55f, -0.62f};
    const auto sp = world.spawn_point();
    const SpaceView views[] = {
        {"sky-zenith-ground", {sp[0], sp[1] + 40.0f, sp[2]}, {0.05f, 1.0f, 0.02f}, 16.0f},
        {"sky-zenith-orbit", {0.0f, 20000.0f, 6000.0f}, {0.05f, 1.0f, 0.02f}, 16.0f},
        {"space-climb-1500m", {sp[0], sp[1] + 1500.0f, sp[2]}, {0.8f, -0.35f, 0.3f}, 16.0f},
        {"space-orbit-20km", {0.0f, o.y, o.z}, {0.0f, o.d_orbit, -0.6f}, 16.0f},
        {"space-orbit-night", {0.0f, o.y, o.z}, {0.0f, o.d_orbit, -0.6f}, 751.0f},
        {"space-limb", {0.0f, o.y, o.z}, {0.2f, o.d_limb, -1.0f}, 16.0f},
        {"space-moon-approach", {1700.0f, 6700.0f, -1900.0f}, {900.0f, -700.0f, -1500.0f}, 16.0f},
        {"space-moon-surface",
         {2540.0f, stand_y + 1.62f, -3310.0f},
         {-0.18659021f, -0.30787385f, 0.93295103f},
         16.0f,
         true},
        {"cloud-climb-250m", {sp[0], 250.0f, sp[2]}, {0.8f, 0.05f, 0.3f}, 16.0f},
        {"cloud-mantle-below", {sp[0], 420.0f, sp[2]}, {0.8f, 0.45f, 0.3f}, 16.0f},
        {"cloud-mantle-inside", {sp[0], 605.0f, sp[2]}, {0.8f, -0.1f, 0.3f}, 16.0f},
        {"cloud-mantle-above", {sp[0], 900.0f, sp[2]}, {0.8f, -0.3f, 0.3f}, 16.0f},
        {"cloud-mantle-sunset", {sp[0], 900.0f, sp[2]}, {0.86f, -0.1f, -0.51f}, 425.0f},
        {"space-limb-sunset", {0.0f, o.y, o.z}, {0.86f, o.d_sunset, -0.51f}, 425.0f},
        {"space-limb-night", {0.0f, o.y, o.z}, {0.2f, o.d_limb, -1.0f}, 751.0f},
    };

    const float aspect = float(ctx.width) / float(std::max<uint32_t>(ctx.height, 1));
    Value::Object view_records;
    for (const SpaceView& v : views) {
        const ProbeCamera camera = camera_along(v.eye, v.direction);
        std::vector<models::PosedPart> parts;
        if (v.moon_props) {
            sky::moon_surface_patch(glm::vec3(v.eye[0], v.eye[1], v.eye[2]), parts);
            const float h = sky::site_cell_feature(2542, -3307)
                                .transform([](int32_t y) { return float(y); })
                                .value_or(stand_y);
            models::draw_sky_rocket(glm::translate(glm::mat4(1.0f), glm::vec3(2542.5f, h, -3306.5f)), 0.8f,
                                    0.3f, parts);
        }
        auto image = render_sky_view(ctx, camera, v.time, parts);
        if (!image) return fail(std::move(image.error()));
        if (auto shot = save_probe_shot(ctx, v.name); !shot) return fail(std::move(shot.error()));
        const float radius = view_planet_radius(v.eye[1], endless);
        const DiscCoverage cover = disc_coverage(camera.eye, camera.target, kProbeFov, aspect, 96, radius);
        const auto classes =
            classify_view_rays(camera.eye, camera.target, kProbeFov, ctx.width, ctx.height, radius);
        const ViewMeasures m = measure_view(image->rgba, image->depth, ctx.width, ctx.height, classes);
        Value::Object r;
        r["eye"] = vec_value(v.eye);
        r["luminance"] = finite_or_null(m.luminance);
        r["sky_pass_share"] = finite_or_null(m.sky_pass_share);
        r["planet_disc_coverage"] = finite_or_null(cover.planet);
        r["moon_coverage"] = finite_or_null(cover.moon);
        r["luminance_sky"] = optional_value(m.class_luminance[0]);
        r["luminance_planet"] = optional_value(m.class_luminance[1]);
        r["luminance_moon"] = optional_value(m.class_luminance[2]);
        r["visible_chunks"] = Value(uint64_t{image->stats.visible_chunks});
        r["horizon_triangles"] = Value(image->stats.horizon_triangles);
        r["triangles"] = Value(image->stats.triangles);
        r["parts"] = Value(static_cast<uint64_t>(parts.size()));
        r["white_share_lower_half"] = finite_or_null(m.white_share_lower_half);
        r["top_rows_rgb"] = rgb_value(m.top_rows_rgb);
        Value record(std::move(r));
        const Result<void> checked = check_space_view(v.name, record, v.eye[1]);
        view_records[v.name] = std::move(record);
        if (!checked) return fail(std::move(checked.error()));
    }

    Value::Object sweep;
    const std::span<const float> altitudes = probe_short_form() ? std::span<const float>(kShortSweepAltitudes)
                                                                : std::span<const float>(kSweepAltitudes);
    for (const SweepView& s : kSweeps) {
        Value::Array records;
        std::optional<ColourGrid> previous;
        for (const float altitude : altitudes) {
            const ProbeCamera camera = camera_along({sp[0], altitude, sp[2]}, s.direction);
            auto image = render_sky_view(ctx, camera, s.time, {});
            if (!image) return fail(std::move(image.error()));
            if (auto shot = save_probe_shot(ctx, sweep_shot_name(s.name, altitude)); !shot)
                return fail(std::move(shot.error()));
            SweepMeasures m = measure_sweep(image->rgba, ctx.width, ctx.height);
            Value::Object r;
            r["altitude"] = Value(double(altitude));
            r["top_rgb"] = rgb_value(m.bands[0]);
            r["middle_rgb"] = rgb_value(m.bands[1]);
            r["bottom_rgb"] = rgb_value(m.bands[2]);
            r["white_share"] = finite_or_null(m.white_share);
            r["flat_grey_share"] = finite_or_null(m.flat_grey_share);
            r["banding_steps_per_1000px"] = finite_or_null(m.banding_steps_per_1000px);
            r["change_from_previous"] =
                previous ? finite_or_null(grid_change(m.grid, *previous)) : Value(nullptr);
            r["visible_chunks"] = Value(uint64_t{image->stats.visible_chunks});
            r["horizon_triangles"] = Value(image->stats.horizon_triangles);
            previous = std::move(m.grid);
            records.emplace_back(std::move(r));
        }
        sweep[s.name] = Value(std::move(records));
    }

    const Value views_value(std::move(view_records));
    if (auto checked = check_space_views(views_value); !checked) return fail(std::move(checked.error()));
    std::array<bool, 4> gate{};
    for (size_t i = 0; i < gate.size(); ++i)
        gate[i] = world::apply_near_rule(kGateAltitudes[i]);
    if (auto checked = check_stream_gate(gate); !checked) return fail(std::move(checked.error()));

    gpu::clear_sky_override(*ctx.renderer);

    Value::Object report;
    report["views"] = views_value;
    report["climb_sweep"] = Value(std::move(sweep));
    report["planet_map"] = Value(Value::Object{
        {"bake_ms", finite_or_null(bake_ms)},
        {"land_share", finite_or_null(land_share)},
        {"texels", Value(uint64_t{4096})},
        {"image_side", Value(uint64_t{bake->size})},
        {"image_land_sea_ice", Value(Value::Array{finite_or_null(bake->land), finite_or_null(bake->water),
                                                  finite_or_null(bake->snow)})},
    });
    report["stream_gate"] = Value(Value::Object{
        {"ceiling_m", Value(double(world::kNearOffHeight))},
        {"resume_m", Value(double(world::kNearOnHeight))},
        {"sequence", Value(Value::Array{Value(gate[0]), Value(gate[1]), Value(gate[2]), Value(gate[3])})},
    });
    report["moon"] = Value(Value::Object{
        {"centre", vec_value({sky::kSkyMoonCentre.x, sky::kSkyMoonCentre.y, sky::kSkyMoonCentre.z})},
        {"radius_m", Value(double(sky::kSkyMoonRadius))},
        {"top_m", Value(double(*top))},
        {"gravity_m_s2", Value(double(2.944f))},
    });
    return Value(std::move(report));
}

}  // namespace mf::probe
