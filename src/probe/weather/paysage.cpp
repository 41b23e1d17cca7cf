#include "probe/weather/paysage.h"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "base/log.h"
#include "base/num.h"
#include "embedded/cloud_decks_glsl.h"
#include "game/surroundings/surroundings_view.h"
#include "gpu/frame/renderer.h"
#include "probe/runner/scenes.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/stopwatch.h"
#include "probe/terrain/geography.h"
#include "probe/weather/landscape_view.h"
#include "sky/weather.h"
#include "world/climate/biome.h"
#include "world/core/view_range.h"
#include "world/lod/height_survey.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"
#include "world/water/island_water.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr int32_t kPaysageViewRadius = 6;
constexpr float kPaysageCumulusBase = 560.0f;

struct PaysageClock {
    const char* name;
    float clock;
};
constexpr PaysageClock kPaysageDay[] = {
    {"sunrise", 985.0f}, {"golden_morning", 1003.0f}, {"noon", 158.0f},    {"golden_evening", 412.0f},
    {"sunset", 431.0f},  {"blue_hour", 447.0f},       {"midnight", 708.0f}};
constexpr float kPaysageClimb[] = {190, 300, 360, 430, 530, 610, 660, 720, 820, 900, 980, 1100, 1500};

ProbeCamera paysage_camera(std::array<float, 3> eye, std::array<float, 3> target) {
    return {eye, target, kProbeFov};
}

void paysage_override(gpu::Renderer& r, float clock, float cover) {
    r.sky_override.enabled = 1;
    r.sky_override.clock = clock;
    r.sky_override.weather = {cover, 0.0f, 0.0f, 0.0f};
}

Value paysage_view_object(const ViewSample& s) {
    return Value::Object{
        {"luminance", rounded_or_null(s.luminance, 10.0)},
        {"sky_share", rounded_or_null(s.sky_share, 1000.0)},
        {"sky", luminance_stats(s.sky_luma)},
        {"ground", luminance_stats(s.ground_luma)},
        {"horizon_rgb", rounded_rgb(s.horizon_rgb[0], s.horizon_rgb[1], s.horizon_rgb[2])},
        {"upper_sky_rgb", rounded_rgb(s.upper_sky_rgb[0], s.upper_sky_rgb[1], s.upper_sky_rgb[2])}};
}

double paysage_mean_sky(const ViewSample& s) {
    double sum = 0.0;
    for (const double l : s.sky_luma)
        sum += l;
    return sum / static_cast<double>(std::max<size_t>(s.sky_luma.size(), 1));
}

const Value* paysage_member(const Value& survey, std::string_view key) {
    return survey.as_object() ? survey.find(key) : nullptr;
}

// Streams around the ground eye until the far map is baked and the uploads have drained.
Result<void> settle_paysage(ProbeContext& ctx, const std::array<float, 3>& e) {
    world::World& w = *ctx.world;
    ctx.renderer->view = world::view_range_of(kPaysageViewRadius);
    if (w.view_radius() != kPaysageViewRadius) w.set_view_radius(kPaysageViewRadius);
    gpu::StreamingUpdate p = ctx.take_harvest();
    auto habitat = settle_habitat_streaming(w, e);
    if (!habitat) return fail(std::move(habitat.error()));
    gpu::merge_streaming_update(p, std::move(*habitat));
    const auto idle = [&] { return world::streaming_at_rest(w.stream_counts()); };
    for (int i = 0; i < 200 && !(p.far_bake && idle()); ++i) {
        gpu::merge_streaming_update(p, gpu::streaming_update_from(world::stream_world(w, e[0], e[1], e[2])));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const ProbeCamera ahead = paysage_camera(e, {e[0] + 1.0f, e[1], e[2]});
    auto frame = render_probe_frame(ctx, ahead, 30.0f, p);
    if (!frame) return fail(std::move(frame.error()));
    gpu::RenderStats last = *frame;
    for (int i = 0; i < 600; ++i) {
        gpu::StreamingUpdate u = gpu::streaming_update_from(world::stream_world(w, e[0], e[1], e[2]));
        if (u.meshes.empty() && idle() && last.upload.queued == 0 && last.far_voxels.queued == 0) break;
        auto next = render_probe_frame(ctx, ahead, 30.0f, u);
        if (!next) return fail(std::move(next.error()));
        last = *next;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

Result<Value> day_views(ProbeContext& ctx, const std::array<float, 3>& e) {
    Value::Object day;
    for (const PaysageClock& c : kPaysageDay) {
        paysage_override(*ctx.renderer, c.clock, 0.02f);
        const SunHeading sun = sun_heading(c.clock);
        Value::Object views;
        for (const auto& [name, sign] : {std::pair{"toward_sun", 1.0f}, std::pair{"away_from_sun", -1.0f}}) {
            const ProbeCamera cam = paysage_camera(
                e, {e[0] + sign * sun.horizontal[0], e[1] + 0.14f, e[2] + sign * sun.horizontal[1]});
            auto s = measure_view(ctx, cam, 4);
            if (!s) return fail(std::move(s.error()));
            views.emplace(name, paysage_view_object(*s));
        }
        day.emplace(c.name, Value::Object{{"clock", Value(static_cast<double>(c.clock))},
                                          {"sun_y", Value(static_cast<double>(sun.y))},
                                          {"views", Value(std::move(views))}});
    }
    return Value(std::move(day));
}

Result<Value> climb_views(ProbeContext& ctx, const std::array<float, 3>& s) {
    paysage_override(*ctx.renderer, 158.0f, 0.3f);
    Value::Object climb;
    for (const float h : kPaysageClimb) {
        Value::Object entry;
        for (const auto& [name, pitch] : {std::pair{"down", -0.25f}, std::pair{"up", 0.25f}}) {
            auto v =
                measure_view(ctx, paysage_camera({s[0], h, s[2]}, {s[0] + 0.8f, h + pitch, s[2] + 0.3f}), 2);
            if (!v) return fail(std::move(v.error()));
            entry.emplace(name, Value::Object{{"white_upper", rounded_or_null(v->white_upper, 1000.0)},
                                              {"white_lower", rounded_or_null(v->white_lower, 1000.0)},
                                              {"luminance", rounded_or_null(v->luminance, 10.0)},
                                              {"sky_share", rounded_or_null(v->sky_share, 1000.0)}});
        }
        climb.emplace(std::to_string(static_cast<int32_t>(h)), Value(std::move(entry)));
    }
    return Value(std::move(climb));
}

Result<Value> wonders(ProbeContext& ctx, const std::array<float, 3>& e) {
    gpu::Renderer& r = *ctx.renderer;
    const std::vector<std::byte> off = sky_effects_block(0.0f, 0.0f);
    const auto pair = [&](const ProbeCamera& cam,
                          const std::vector<std::byte>& on) -> Result<std::pair<ViewSample, ViewSample>> {
        gpu::set_renderer_block(r, off);
        auto a = measure_view(ctx, cam, 3);
        if (!a) return fail(std::move(a.error()));
        gpu::set_renderer_block(r, on);
        auto b = measure_view(ctx, cam, 3);
        if (!b) return fail(std::move(b.error()));
        return std::pair{std::move(*a), std::move(*b)};
    };
    gpu::set_sky_override(r, 708.0f, {0.02f, 0.0f, 0.0f, 0.0f});
    auto aurora =
        pair(paysage_camera(e, {e[0] + 0.2f, e[1] + 0.45f, e[2] - 1.0f}), sky_effects_block(1.0f, 0.0f));
    if (!aurora) return fail(std::move(aurora.error()));
    gpu::set_sky_override(r, 1035.0f, {0.3f, 0.0f, 0.0f, 0.0f});
    auto rainbow = pair(paysage_camera(e, {e[0] + 0.8220264f, e[1] + 0.22f, e[2] - 0.4874808f}),
                        sky_effects_block(0.0f, 1.0f));
    if (!rainbow) return fail(std::move(rainbow.error()));
    gpu::set_renderer_block(r, {});
    const auto& [a_off, a_on] = *aurora;
    const auto& [r_off, r_on] = *rainbow;
    Value::Object o;
    o.emplace("aurora",
              Value::Object{{"sky_luminance_off", rounded_or_null(paysage_mean_sky(a_off), 100.0)},
                            {"sky_luminance_on", rounded_or_null(paysage_mean_sky(a_on), 100.0)},
                            {"upper_sky_rgb_off", rounded_rgb(a_off.upper_sky_rgb[0], a_off.upper_sky_rgb[1],
                                                              a_off.upper_sky_rgb[2])},
                            {"upper_sky_rgb_on", rounded_rgb(a_on.upper_sky_rgb[0], a_on.upper_sky_rgb[1],
                                                             a_on.upper_sky_rgb[2])},
                            {"sky_share", Value(a_off.sky_share)},
                            {"change", compare_images(a_off.rgba, a_on.rgba)}});
    o.emplace("rainbow",
              Value::Object{// The sun's height at clock 1035, unrounded.
                            {"sun_y", Value(static_cast<double>(0.29433846f))},
                            {"sky_luminance_off", rounded_or_null(paysage_mean_sky(r_off), 100.0)},
                            {"sky_luminance_on", rounded_or_null(paysage_mean_sky(r_on), 100.0)},
                            {"horizon_rgb_off",
                             rounded_rgb(r_off.horizon_rgb[0], r_off.horizon_rgb[1], r_off.horizon_rgb[2])},
                            {"horizon_rgb_on",
                             rounded_rgb(r_on.horizon_rgb[0], r_on.horizon_rgb[1], r_on.horizon_rgb[2])},
                            {"sky_share", Value(r_off.sky_share)},
                            {"change", compare_images(r_off.rgba, r_on.rgba)}});
    return Value(std::move(o));
}

Result<Value> mote_counts(ProbeContext& ctx, const std::array<float, 3>& e) {
    const world::World& w = *ctx.world;
    auto spots = find_geography_spots(ctx.out_dir, w);
    if (!spots) return fail(std::move(spots.error()));
    const float wx = static_cast<float>(spots->wood[0]) + 0.5f,
                wz = static_cast<float>(spots->wood[2]) + 0.5f;
    const float wy = static_cast<float>(world::world_height_at(w, base::floor_to<int32_t>(wx),
                                                               base::floor_to<int32_t>(wz))) +
                     1.7f;
    const world::WorldKind kind = w.kind();
    const bool islands = world::is_overworld(kind);
    const sky::WeatherSnapshot weather = sky::weather_snapshot();
    Value::Object motes;
    for (const auto& [spot, at] :
         {std::pair{"spawn", e}, std::pair{"woodland", std::array<float, 3>{wx, wy, wz}}}) {
        for (const auto& [time, minute] :
             {std::pair{"day", 720}, std::pair{"dusk", 1170}, std::pair{"night", 0}}) {
            std::vector<models::PosedPart> parts;
            const auto start = std::chrono::steady_clock::now();
            game::update_biome_motes(w, {at[0], at[1], at[2]}, 30.0f, static_cast<uint16_t>(minute),
                                     {weather.rain, weather.snow, weather.storm, weather.cold}, parts);
            const double ms = elapsed_ms(start);
            uint64_t lit = 0;
            for (const models::PosedPart& p : parts)
                if (p.packed_material == game::kMoteSurface) ++lit;
            const world::Biome zone = islands
                                          ? world::island_biome_at(w.seed(), base::floor_to<int32_t>(at[0]),
                                                                   base::floor_to<int32_t>(at[2]))
                                          : world::Biome{};
            motes.emplace(std::string(spot) + "_" + time,
                          Value::Object{{"parts", Value(parts.size())},
                                        {"self_lit", Value(lit)},
                                        {"cpu_ms", rounded_or_null(ms, 1000.0)},
                                        {"zone", Value(world::biome_debug(zone))}});
        }
    }
    return Value(std::move(motes));
}

}  // namespace

std::optional<float> cirrus_height(std::string_view shader) {
    constexpr std::string_view kKey = "CIRRUS_BASE=SPACE_START*";
    const size_t at = shader.find(kKey);
    if (at == std::string_view::npos) return std::nullopt;
    size_t end = at + kKey.size();
    while (end < shader.size() && ((shader[end] >= '0' && shader[end] <= '9') || shader[end] == '.'))
        ++end;
    if (end >= shader.size()) return std::nullopt;
    const std::string run(shader.substr(at + kKey.size(), end - at - kKey.size()));
    if (run.empty()) return std::nullopt;
    char* stop = nullptr;
    const float v = std::strtof(run.c_str(), &stop);
    if (stop != run.c_str() + run.size()) return std::nullopt;
    return v * 1000.0f;
}

SunHeading sun_heading(float clock) {
    float f = std::fmod(clock / 1100.0f, 1.0f);
    if (f < 0.0f) f += 1.0f;
    const float a = f * 6.2831855f + 0.67f;
    float dx = -0.86f * std::cos(a), dy = std::sin(a), dz = 0.51f * std::cos(a);
    const float inv = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
    dx *= inv, dy *= inv, dz *= inv;
    SunHeading s;
    s.y = std::round(dy * 1000.0f) / 1000.0f;
    const float hinv = 1.0f / std::sqrt(dx * dx + dz * dz);
    if (std::isfinite(hinv) && hinv > 0.0f) s.horizontal = {dx * hinv, dz * hinv};
    return s;
}

float highest_summit(const Value& survey) {
    const Value* s = paysage_member(survey, "summits");
    if (!s || !s->as_array() || s->as_array()->empty()) return 0.0f;
    const Value* h = s->as_array()->front().as_object() ? s->as_array()->front().find("height") : nullptr;
    if (!h) return 0.0f;
    return static_cast<float>(h->as_number().value_or(0.0));
}

Value cloud_decks(const Value& survey, float g, std::optional<float> cirrus) {
    const float s = highest_summit(survey);
    const auto copied = [&](std::string_view key) {
        const Value* v = paysage_member(survey, key);
        return v ? *v : Value(nullptr);
    };
    return Value::Object{
        {"cumulus_m", Value::Array{560.0, 668.0}},
        {"altocumulus_m", Value::Array{700.0, 748.0}},
        {"mantle_m", Value::Array{780.0, 900.0}},
        {"cirrus_m", cirrus ? Value(static_cast<double>(*cirrus)) : Value(nullptr)},
        {"space_start_m", Value(1000.0)},
        {"spawn_ground_m", Value(static_cast<double>(g))},
        {"cumulus_over_spawn_m", Value(static_cast<double>(kPaysageCumulusBase - g))},
        {"highest_summit_m", Value(static_cast<double>(s))},
        {"cumulus_base_minus_highest_summit_m", Value(static_cast<double>(kPaysageCumulusBase - s))},
        {"summits", copied("summits")},
        {"land_over_m_pct", copied("land_over_m_pct")},
        {"range_land_pct", copied("range_land_pct")},
        {"natural_ceiling_m", Value(760)}};
}

Result<Value> run_paysage_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The landscape scene needs the GPU context and the probe world");
    world::World& w = *ctx.world;
    const Value survey = world::survey_heights(w.seed());
    const std::array<float, 3> spawn = w.spawn_point();
    const float g = static_cast<float>(
        world::world_height_at(w, base::floor_to<int32_t>(spawn[0]), base::floor_to<int32_t>(spawn[2])));
    const std::array<float, 3> e{spawn[0], g + 2.7f, spawn[2]};
    const auto shader = embedded::cloud_decks_glsl();
    // The embedded text ends with the embedder's closing zero byte.
    std::string_view text(reinterpret_cast<const char*>(shader.data()), shader.size());
    if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    Value decks = cloud_decks(survey, g, cirrus_height(text));
    base::log("[probe] paysage decks {}", base::json::to_compact(decks));

    if (auto s = settle_paysage(ctx, e); !s) return fail(std::move(s.error()));
    gpu::set_renderer_block(*ctx.renderer, {});
    auto day = day_views(ctx, e);
    if (!day) return fail(std::move(day.error()));
    auto climb = climb_views(ctx, spawn);
    if (!climb) return fail(std::move(climb.error()));
    auto overhead = measure_view(ctx, paysage_camera(e, {e[0] + 0.3f, e[1] + 1.0f, e[2] + 0.2f}), 2);
    if (!overhead) return fail(std::move(overhead.error()));
    const double white = std::round((overhead->white_upper + overhead->white_lower) * 500.0) / 1000.0;
    auto sky_wonders = wonders(ctx, e);
    if (!sky_wonders) return fail(std::move(sky_wonders.error()));
    auto motes = mote_counts(ctx, e);
    if (!motes) return fail(std::move(motes.error()));
    ctx.renderer->sky_override.enabled = 0;

    Value doc = Value::Object{
        {"decks", std::move(decks)},
        {"day", std::move(*day)},
        {"climb", std::move(*climb)},
        {"overhead_noon",
         Value::Object{{"white", Value(white)}, {"luminance", rounded_or_null(overhead->luminance, 10.0)}}},
        {"wonders", std::move(*sky_wonders)},
        {"motes", std::move(*motes)}};
    if (auto wr = write_probe_report(ctx.out_dir, "paysage.json", doc); !wr)
        return fail(std::move(wr.error()));
    return doc;
}

}  // namespace mf::probe
