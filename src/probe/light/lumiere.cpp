#include "probe/light/lumiere.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "base/log.h"
#include "base/num.h"
#include "gpu/frame/frame.h"
#include "gpu/lights/light_field.h"
#include "gpu/lights/light_report.h"
#include "gpu/lights/lights.h"
#include "gpu/models/world_parts.h"
#include "probe/plants/tree_texels.h"
#include "probe/runner/scenes.h"
#include "probe/shared/pixels.h"
#include "probe/shared/report_values.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/stopwatch.h"
#include "world/gen/structures/settlements.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kSkyTime = 330.0f;
constexpr std::array<float, 4> kSkyWeather{0.25f, 0.0f, 0.0f, 0.0f};
constexpr float kFov = 1.22173f;
constexpr float kCrownReach = 36.0f;    // crowns handed to the light field
constexpr float kMeasureReach = 18.0f;  // crowns measured under
constexpr size_t kCrownsSampled = 12;
constexpr float kOpenSky = 0.9f;
constexpr double kCrownDim = 0.08;
constexpr double kLeastBounce = 0.01;
constexpr int32_t kLightViewRadius = 6;

// Frames at a still sky time with the renderer's clock running, so that a changed crown list is
// baked again.
Result<gpu::RenderStats> lumiere_frame(ProbeContext& ctx, const ProbeCamera& camera,
                                       gpu::StreamingUpdate& update,
                                       std::span<const models::PosedPart> trees = {}) {
    static const auto start = std::chrono::steady_clock::now();
    const double now = elapsed_seconds(start);
    return render_probe_frame(ctx, camera, kSkyTime, update, trees, {}, false, now);
}

Value rounded3(float v) {
    const float r = std::round(v * 1000.0f) / 1000.0f;
    return std::isfinite(r) ? Value(double(r)) : Value(nullptr);
}

Value rounded2(float v) {
    const float r = std::round(v * 100.0f) / 100.0f;
    return std::isfinite(r) ? Value(double(r)) : Value(nullptr);
}

std::array<float, 3> place_eye(const world::World& world, int32_t x, int32_t z) {
    const float fx = float(x) + 0.5f, fz = float(z) + 0.5f;
    const int32_t h = world::world_height_at(world, int32_t(std::floor(fx)), int32_t(std::floor(fz)));
    return {fx, float(h) + 1.0f + 1.7f, fz};
}

ProbeCamera camera_at(const std::array<float, 3>& p, const std::array<float, 3>& look) {
    return {p, {p[0] + look[0], p[1] + look[1], p[2] + look[2]}, kFov};
}

Value light_report(const ProbeContext& ctx, const std::array<float, 3>& p) {
    auto report = base::json::parse(gpu::renderer_light_report(*ctx.renderer, {p[0], p[1], p[2]}));
    return report ? std::move(*report) : Value(nullptr);
}

bool report_flag(const Value& report, std::string_view key) {
    const Value* v = report.find(key);
    return v && v->as_bool() && *v->as_bool();
}

const gpu::FieldAnswer* current_field(const gpu::Renderer& renderer) {
    return renderer.light_field.current ? &*renderer.light_field.current : nullptr;
}

std::optional<double> number_at(const Value& v, std::initializer_list<std::string_view> path) {
    const Value* at = &v;
    for (std::string_view k : path) {
        at = at->find(k);
        if (!at) return std::nullopt;
    }
    return at->as_number();
}

// The shortest text that reads back as `v`; whole numbers without a fraction ("0", not "0.0").
std::string number_text(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15)
        return base::json::to_compact(Value(int64_t(v)));
    return base::json::to_compact(Value(v));
}

// Brings one place to rest: streaming idle around the eye, its meshes up, the light field baked
// with the nearby crowns and covering the eye. Running out of rounds is no failure.
Result<void> settle_place(ProbeContext& ctx, const std::array<float, 3>& p) {
    world::World& world = *ctx.world;
    if (world.view_radius() != kLightViewRadius) world.set_view_radius(kLightViewRadius);
    const ProbeCamera settle = camera_at(p, {1.0f, -0.3f, 0.2f});
    gpu::StreamingUpdate record = ctx.take_harvest();
    auto habitat = settle_habitat_streaming(world, p);
    if (!habitat) return fail(std::move(habitat.error()));
    gpu::merge_streaming_update(record, std::move(*habitat));
    auto idle = [&] { return world::streaming_at_rest(world.stream_counts()); };
    for (int i = 0; i < 200 && !idle(); ++i) {
        gpu::merge_streaming_update(record,
                                    gpu::streaming_update_from(world::stream_world(world, p[0], p[1], p[2])));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    gpu::light_field_key(ctx.renderer->light_field.occluders,
                         world::crown_rows_within_radius(world, p, kCrownReach));
    const size_t meshes_first = record.meshes.size();
    auto frame = lumiere_frame(ctx, settle, record);
    if (!frame) return fail(std::move(frame.error()));
    uint64_t queued = frame->upload.queued;
    size_t streamed_after = 0;
    for (int i = 0; i < 600; ++i) {
        gpu::StreamingUpdate pass = gpu::streaming_update_from(world::stream_world(world, p[0], p[1], p[2]));
        streamed_after += pass.meshes.size();
        if (pass.meshes.empty() && idle() && queued == 0 && report_flag(light_report(ctx, p), "grid_at_eye"))
            break;
        auto f = lumiere_frame(ctx, settle, pass);
        if (!f) return fail(std::move(f.error()));
        queued = f->upload.queued;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    base::log("[probe] lumiere settle [{}, {}, {}]: {} meshes first, {} streamed after, {}", p[0], p[1], p[2],
              meshes_first, streamed_after, base::json::to_compact(light_report(ctx, p)));
    for (int i = 0; i < 40; ++i) {
        gpu::StreamingUpdate none;
        auto f = lumiere_frame(ctx, settle, none);
        if (!f) return fail(std::move(f.error()));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        const Value report = light_report(ctx, p);
        const gpu::FieldAnswer* field = current_field(*ctx.renderer);
        if (report_flag(report, "field_current") && report_flag(report, "grid_at_eye") && field &&
            field->stats.open_cells > 0)
            break;
    }
    return {};
}

Value rounded_to(float v, float scale) {
    const float r = std::round(v * scale) / scale;
    return std::isfinite(r) ? Value(double(r)) : Value(nullptr);
}

// The sun's direction at the scene's sky time.
constexpr glm::vec3 kSun{0.7162886f, 0.5536210f, -0.4247758f};

struct LightingCase {
    const char* name;
    std::optional<float> blend;
    uint8_t fallback_tints;
    bool crowns;
};
// The fourth case turns the renderer's fallback tints on; no shader reads the switch yet, so it
// renders as the empty field does.
constexpr std::array<LightingCase, 4> kCases{{{"field", std::nullopt, 0, true},
                                              {"field_without_crowns", std::nullopt, 0, false},
                                              {"field_empty_fallback", 0.0f, 0, true},
                                              {"fallback_with_0_1_8_tints", 0.0f, 1, true}}};
constexpr std::array<const char*, 5> kRegionNames{"open_ground_sunlit", "under_crowns", "trees", "sky",
                                                  "open_ground_crown_shadow"};

Result<Value> compare_light_field_views(ProbeContext& ctx, const std::array<float, 3>& p) {
    const ProbeCamera view = camera_at(p, {1.0f, -0.25f, 0.3f});
    const glm::vec3 eye{p[0], p[1], p[2]}, target{view.target[0], view.target[1], view.target[2]};
    std::vector<models::PosedPart> trees;
    gpu::gather_tree_parts(world::scene_view_of(*ctx.world), eye, target, kFov, ctx.width, ctx.height,
                           kSkyTime, trees);
    const std::vector<std::array<float, 5>> crowns = world::crown_rows_within_radius(*ctx.world, p, 200.0f);
    gpu::LightField& field = ctx.renderer->light_field;
    std::vector<std::vector<uint8_t>> frames;
    Value::Object tints;
    auto put_back = [&] {
        field.blend_override.reset();
        ctx.renderer->fallback_tints = 0;
    };
    for (const LightingCase& c : kCases) {
        gpu::light_field_key(field.occluders,
                             c.crowns ? world::crown_rows_within_radius(*ctx.world, p, kCrownReach)
                                      : std::vector<std::array<float, 5>>{});
        field.blend_override = c.blend;
        ctx.renderer->fallback_tints = c.fallback_tints;
        for (int i = 0; i < 7; ++i) {
            gpu::StreamingUpdate none;
            auto f = lumiere_frame(ctx, view, none, trees);
            if (!f) {
                put_back();
                return fail(std::move(f.error()));
            }
            if (i < 6) std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        auto back = read_back(ctx, true);
        if (!back) {
            put_back();
            return fail(std::move(back.error()));
        }
        frames.push_back(std::move(*back));
        tints.emplace(c.name, Value(uint64_t{ctx.renderer->fallback_tints}));
    }
    put_back();
    gpu::light_field_key(field.occluders, world::crown_rows_within_radius(*ctx.world, p, kCrownReach));
    gpu::StreamingUpdate none;
    if (auto f = lumiere_frame(ctx, view, none); !f) return fail(std::move(f.error()));
    auto ground = read_back(ctx, true);
    if (!ground) return fail(std::move(ground.error()));

    const size_t n = size_t(ctx.width) * ctx.height;
    auto depth = [n](const std::vector<uint8_t>& image) {
        std::vector<float> d(n, 0.0f);
        if (image.size() >= n * 8) std::memcpy(d.data(), image.data() + n * 4, n * 4);
        return d;
    };
    auto colour = [n](const std::vector<uint8_t>& image) {
        return std::span<const uint8_t>(image.data(), std::min(image.size(), n * 4));
    };
    const glm::mat4 inverse = gpu::camera_matrices(gpu::camera_projection(kFov, ctx.width, ctx.height),
                                                   gpu::camera_view(eye, target), glm::mat4(1.0f))
                                  .inverse_view_projection;
    const std::vector<ViewRegion> classes =
        classify_view_pixels(depth(frames[0]), depth(*ground), ctx.width, ctx.height, inverse, crowns, kSun);
    Value::Object witness;
    for (size_t r = 0; r < kRegionNames.size(); ++r) {
        std::vector<size_t> indices;
        for (size_t i = 0; i < classes.size(); ++i)
            if (size_t(classes[i]) == r) indices.push_back(i);
        Value::Object region;
        region.emplace("share", rounded_to(n ? float(indices.size()) / float(n) : 0.0f, 1000.0f));
        for (size_t c = 0; c < kCases.size(); ++c)
            region.emplace(kCases[c].name, luma_statistics(colour(frames[c]), indices, Value(0)));
        witness.emplace(kRegionNames[r], Value(std::move(region)));
    }
    std::vector<size_t> every(n);
    for (size_t i = 0; i < n; ++i)
        every[i] = i;
    Value::Object all;
    for (size_t c = 0; c < kCases.size(); ++c)
        all.emplace(kCases[c].name, luma_statistics(colour(frames[c]), every, Value(nullptr)));
    witness.emplace("all", Value(std::move(all)));
    // The fallback tints switch each case rendered with.
    witness.emplace("fallback_tints", Value(std::move(tints)));
    Value out(std::move(witness));
    if (auto c = check_empty_field(out); !c) return fail(std::move(c.error()));
    return out;
}

Value field_statistics(const gpu::FieldStats& s) {
    return Value(Value::Object{{"open", Value(s.open_cells)},
                               {"sky_open", Value(s.sky_cells)},
                               {"bounce_cells", Value(s.bounce_cells)},
                               {"canopy_cells", Value(s.occluded_cells)},
                               {"mean_sky", finite_or_null(s.mean_sky)},
                               {"mean_bounce", finite_or_null(s.mean_bounce)}});
}

Value int_triple(const glm::ivec3& v) {
    return Value(Value::Array{Value(v.x), Value(v.y), Value(v.z)});
}

}  // namespace

Value sample_statistics(std::span<const glm::vec4> samples) {
    Value::Object o;
    o.emplace("probes", Value(uint64_t(samples.size())));
    if (samples.empty()) {
        o.emplace("sky", Value(nullptr));
        o.emplace("bounce_luma", Value(nullptr));
        o.emplace("bounce_rgb", Value(nullptr));
        return Value(std::move(o));
    }
    float r = 0.0f, g = 0.0f, b = 0.0f, sky = 0.0f, luma = 0.0f;
    for (const glm::vec4& s : samples) {
        r += s.x;
        g += s.y;
        b += s.z;
        sky += s.w;
        luma += 0.2126f * s.x + 0.7152f * s.y + 0.0722f * s.z;
    }
    const float n = float(samples.size());
    o.emplace("sky", rounded3(sky / n));
    o.emplace("bounce_luma", rounded3(luma / n));
    o.emplace("bounce_rgb", Value(Value::Array{rounded3(r / n), rounded3(g / n), rounded3(b / n)}));
    return Value(std::move(o));
}

std::optional<glm::vec4> field_cell_sample(std::span<const uint8_t> bytes, const glm::ivec3& origin,
                                           const glm::ivec3& cell) {
    const glm::ivec3 d = cell - origin;
    if (d.x < 0 || d.x >= gpu::kFieldX || d.y < 0 || d.y >= gpu::kFieldY || d.z < 0 || d.z >= gpu::kFieldZ)
        return std::nullopt;
    if (bytes.size() < gpu::kFieldCells * 4) return std::nullopt;
    const uint8_t* c = &bytes[gpu::field_index(d.x, d.y, d.z) * 4];
    if (c[0] == 255 && c[1] == 255 && c[2] == 255 && c[3] == 255) return std::nullopt;
    return glm::vec4(c[0] / 254.0f, c[1] / 254.0f, c[2] / 254.0f, c[3] / 255.0f);
}

Value measure_light_field(const gpu::Renderer& renderer, const world::World& world,
                          const std::array<float, 3>& eye) {
    const std::vector<world::TreeCrown> crowns = world::trees_within_radius(world, eye, kMeasureReach);
    const gpu::FieldAnswer* field = current_field(renderer);
    std::vector<glm::vec4> under;
    if (field) {
        const glm::ivec3 origin = gpu::light_field_origin(field->base);
        constexpr std::array<std::array<float, 2>, 4> kOffsets{
            {{0.5f, 0.0f}, {-0.5f, 0.0f}, {0.0f, 0.5f}, {0.0f, -0.5f}}};
        for (size_t i = 0; i < crowns.size() && i < kCrownsSampled; ++i) {
            const world::TreeCrown& c = crowns[i];
            for (const auto& [ox, oz] : kOffsets) {
                const int32_t x = int32_t(std::floor(c.x + ox * c.radius));
                const int32_t z = int32_t(std::floor(c.z + oz * c.radius));
                const int32_t y = world::world_height_at(world, x, z) + 1;
                if (auto s = field_cell_sample(field->bytes, origin, {x, y, z})) under.push_back(*s);
            }
        }
    }
    std::vector<glm::vec4> open;
    for (int k = 0; k < 48; ++k) {
        const float a = (float(k) / 48.0f) * base::kTwoPi;
        const float ring = 6.0f + 3.0f * float(k % 4);
        const float px = eye[0] + std::cos(a) * ring, pz = eye[2] + std::sin(a) * ring;
        bool shaded = false;
        for (const world::TreeCrown& c : crowns)
            if (std::hypot(c.x - px, c.z - pz) < c.radius + 1.5f) shaded = true;
        if (shaded) continue;
        const int32_t h = world::world_height_at(world, int32_t(std::floor(px)), int32_t(std::floor(pz)));
        const auto s = gpu::light_field_sample(renderer.light_field, {px, float(h) + 1.5f, pz});
        if (s && s->w > kOpenSky) open.push_back(*s);
    }
    return Value(Value::Object{{"crowns_within_18m", Value(uint64_t(crowns.size()))},
                               {"under_crowns", sample_statistics(under)},
                               {"open_ground", sample_statistics(open)}});
}

std::vector<ViewRegion> classify_view_pixels(std::span<const float> with_trees,
                                             std::span<const float> ground_only, uint32_t width,
                                             uint32_t height, const glm::mat4& inverse_view_projection,
                                             std::span<const std::array<float, 5>> crowns,
                                             const glm::vec3& sun) {
    const size_t n = std::min({with_trees.size(), ground_only.size(), size_t(width) * height});
    std::vector<ViewRegion> out(n, ViewRegion::Sky);
    for (size_t i = 0; i < n; ++i) {
        const float a = with_trees[i], b = ground_only[i];
        if (std::fabs(a) <= 0.000002f) continue;
        if (a > b + 0.000001f) {
            out[i] = ViewRegion::Trees;
            continue;
        }
        const float col = float(i % width), row = float(i / width);
        const glm::vec4 ndc{(col + 0.5f) * 2.0f / float(width) - 1.0f,
                            (row + 0.5f) * 2.0f / float(height) - 1.0f, a, 1.0f};
        const glm::vec4 h = inverse_view_projection * ndc;
        const glm::vec3 w{h.x / h.w, h.y / h.w, h.z / h.w};
        ViewRegion region = ViewRegion::OpenGroundSunlit;
        for (const auto& c : crowns)
            if (std::hypot(c[0] - w.x, c[2] - w.z) < c[4] && c[3] > w.y) {
                region = ViewRegion::UnderCrowns;
                break;
            }
        if (region == ViewRegion::OpenGroundSunlit) {
            for (const auto& c : crowns) {
                const float vr = std::max((c[3] - c[1]) / 2.0f, 0.5f);
                const glm::vec3 radii{c[4], vr, c[4]};
                const glm::vec3 q = (w - glm::vec3{c[0], (c[1] + c[3]) / 2.0f, c[2]}) / radii;
                const glm::vec3 d = sun / radii;
                const float beta = 2.0f * glm::dot(d, q);
                const float delta = beta * beta - 4.0f * glm::dot(d, d) * (glm::dot(q, q) - 1.0f);
                if (delta >= 0.0f && std::sqrt(delta) > beta) {
                    region = ViewRegion::OpenGroundCrownShadow;
                    break;
                }
            }
        }
        out[i] = region;
    }
    return out;
}

Value luma_statistics(std::span<const uint8_t> rgba, std::span<const size_t> pixels, const Value& empty) {
    if (pixels.empty()) return Value(Value::Object{{"mean_luma", empty}, {"near_black_share", empty}});
    float sum = 0.0f;
    for (size_t i : pixels)
        sum += 4 * i + 2 < rgba.size() ? pixel_luma_f32(&rgba[4 * i]) : 0.0f;
    float dark = 0.0f;
    for (size_t i : pixels)
        if (4 * i + 2 < rgba.size() && pixel_luma_f32(&rgba[4 * i]) < 8.0f) dark += 1.0f;
    const float count = float(pixels.size());
    return Value(Value::Object{{"mean_luma", rounded_to(sum / count, 10.0f)},
                               {"near_black_share", rounded_to(dark / count, 10000.0f)}});
}

Result<void> check_empty_field(const Value& witness) {
    const double e = number_at(witness, {"all", "field_empty_fallback", "near_black_share"}).value_or(1.0);
    const double t =
        number_at(witness, {"all", "fallback_with_0_1_8_tints", "near_black_share"}).value_or(1.0);
    if (!(t + 0.005 >= e))
        return fail("An empty light field shows black areas: " + base::json::to_compact(witness));
    return {};
}

std::vector<LumierePlace> lumiere_places(const ProbeWorldReport& spots, const std::array<float, 3>& spawn,
                                         const std::optional<std::array<int32_t, 4>>& settlement) {
    const int32_t mx = base::saturating_cast<int32_t>(spawn[0]);
    const int32_t mz = base::saturating_cast<int32_t>(spawn[2]);
    LumierePlace town{"town", mx, mz};
    if (settlement) {
        const auto& [ox, oz, w, d] = *settlement;
        town.x = ox + w / 2;
        town.z = oz + d / 2;
    }
    return {{"forest", spots.wood[0], spots.wood[2]}, {"meadow", mx, mz}, town};
}

Result<void> check_light_field_places(std::span<const Value> places) {
    if (!places.empty()) {
        const auto with = number_at(places[0], {"with_crowns", "under_crowns", "sky"});
        const auto without = number_at(places[0], {"without_crowns_control", "under_crowns", "sky"});
        if (with && without && !(*with < *without - kCrownDim))
            return fail("Tree crowns do not dim the sky beneath them (with " + number_text(*with) +
                        ", without " + number_text(*without) + ")");
    }
    double best = 0.0;
    bool any = false;
    for (const Value& p : places)
        if (auto b = number_at(p, {"with_crowns", "open_ground", "bounce_luma"}); b && (!any || *b > best)) {
            best = *b;
            any = true;
        }
    if (!(best > kLeastBounce))
        return fail("Sunlit open ground returns no bounce light (" + number_text(best) +
                    "); see lumiere-field.json");
    return {};
}

Result<Value> run_lumiere_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The light field scene needs the GPU context and the world");
    auto spots = find_geography_spots(ctx.out_dir, *ctx.world);
    if (!spots) return fail(std::move(spots.error()));
    gpu::set_sky_override(*ctx.renderer, kSkyTime, kSkyWeather);
    const std::vector<LumierePlace> places =
        lumiere_places(*spots, ctx.world->spawn_point(), world::settlement_info(ctx.world->seed()));
    Value::Object field;
    std::vector<Value> records;
    for (const LumierePlace& place : places) {
        const std::array<float, 3> p = place_eye(*ctx.world, place.x, place.z);
        if (auto s = settle_place(ctx, p); !s) return fail(std::move(s.error()));
        Value::Object o;
        if (const gpu::FieldAnswer* f = current_field(*ctx.renderer)) {
            o.emplace("window_origin", int_triple(gpu::light_field_origin(f->base)));
            o.emplace("bake_ms", rounded2(f->stats.compute_ms));
            o.emplace("field", field_statistics(f->stats));
        } else {
            o.emplace("window_origin", Value(nullptr));
            o.emplace("bake_ms", Value(nullptr));
            o.emplace("field", Value(nullptr));
        }
        o.emplace("debug", light_report(ctx, p));
        Value with = measure_light_field(*ctx.renderer, *ctx.world, p);
        auto witness = compare_light_field_views(ctx, p);
        if (!witness) return fail(std::move(witness.error()));
        o.emplace("witness", std::move(*witness));
        gpu::light_field_key(ctx.renderer->light_field.occluders, {});
        const ProbeCamera control = camera_at({p[0], p[1] + 0.01f, p[2]}, {1.0f, -0.3f - 0.01f, 0.2f});
        for (int i = 0; i < 3; ++i) {
            gpu::StreamingUpdate none;
            if (auto f = lumiere_frame(ctx, control, none); !f) return fail(std::move(f.error()));
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        Value without = measure_light_field(*ctx.renderer, *ctx.world, p);
        o.emplace("eye",
                  Value(Value::Array{finite_or_null(p[0]), finite_or_null(p[1]), finite_or_null(p[2])}));
        o.emplace("with_crowns", with);
        o.emplace("without_crowns_control", without);
        records.push_back(Value(Value::Object{{"with_crowns", with}, {"without_crowns_control", without}}));
        field.emplace(place.name, Value(std::move(o)));
    }
    const Value doc(std::move(field));
    if (auto w = write_probe_report(ctx.out_dir, "lumiere-field.json", doc); !w)
        return fail(std::move(w.error()));
    if (auto c = check_light_field_places(records); !c) return fail(std::move(c.error()));
    const std::array<float, 3> forest = place_eye(*ctx.world, places[0].x, places[0].z);
    if (auto s = settle_place(ctx, forest); !s) return fail(std::move(s.error()));
    gpu::light_field_key(ctx.renderer->light_field.occluders, {});
    auto texels = run_tree_texels_probe(ctx, *spots);
    if (!texels) return fail(std::move(texels.error()));
    return Value(Value::Object{{"light_field", doc}, {"tree_texels", std::move(*texels)}});
}

}  // namespace mf::probe
