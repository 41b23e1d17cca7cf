#include "probe/gameplay/ships_probe.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <string>
#include <vector>

#include "base/num.h"
#include "diag/stats_records.h"
#include "game/probes/ships_survey.h"
#include "gpu/frame/renderer.h"
#include "models/shared/hull_water_masks.h"
#include "probe/gameplay/open_sea.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/stream/wave_settings.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kSea = 3.0f;  // the open-sea spot's height
constexpr float kShotClock = 12.0f;

Value triple(glm::vec3 v) {
    return Value(Value::Array{finite_or_null(v.x), finite_or_null(v.y), finite_or_null(v.z)});
}

ProbeCamera probe_camera(const game::SurveyCamera& c) {
    return {{c.eye.x, c.eye.y, c.eye.z}, {c.target.x, c.target.y, c.target.z}, c.fov};
}

// Frames until nothing waits to be uploaded, the settled update first.
Result<void> warm_up(ProbeContext& ctx, const ProbeCamera& camera, std::span<const gpu::PosedPart> parts,
                     gpu::StreamingUpdate settled) {
    gpu::StreamingUpdate none;
    for (gpu::StreamingUpdate* next = &settled;; next = &none) {
        auto stats = render_probe_frame(ctx, camera, kShotClock, *next, parts);
        if (!stats) return fail(std::move(stats.error()));
        if (stats->upload.queued == 0) return {};
    }
}

// The depth half of the last frame, alone.
Result<std::vector<uint8_t>> depth_of_last_frame(const ProbeContext& ctx) {
    auto bytes = read_back(ctx, true);
    if (!bytes) return fail(std::move(bytes.error()));
    const uint64_t n = uint64_t{ctx.target->width} * ctx.target->height * ctx.target->bytes_per_pixel;
    return std::vector<uint8_t>(bytes->begin() + static_cast<std::ptrdiff_t>(n), bytes->end());
}

glm::mat4 inverse_view_projection(const ProbeCamera& c, uint32_t width, uint32_t height) {
    const glm::mat4 view =
        glm::lookAtRH(glm::vec3(c.eye[0], c.eye[1], c.eye[2]),
                      glm::vec3(c.target[0], c.target[1], c.target[2]), glm::vec3(0.0f, 1.0f, 0.0f));
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float f = 1.0f / std::tan(c.fov / 2.0f);
    constexpr float n = 0.043f, far = 2000.0f;
    glm::mat4 p(0.0f);
    p[0][0] = f / aspect;
    p[1][1] = -f;
    p[2][2] = far / (n - far);
    p[2][3] = -1.0f;
    p[3][2] = far * n / (n - far);
    return glm::inverse(p * view);
}

// One readout pass: the masks in place, a frame read back, its sea pixels counted.
Result<SeaInHull> count_water_in_hull(ProbeContext& ctx, const ProbeCamera& camera,
                                      std::span<const gpu::PosedPart> poses, const glm::mat4& inverse,
                                      const models::HullMaskBlock& masks,
                                      const std::function<bool(glm::vec3)>& inside) {
    models::write_hull_masks(masks);
    gpu::StreamingUpdate none;
    if (auto f = render_probe_frame(ctx, camera, kShotClock, none, poses); !f)
        return fail(std::move(f.error()));
    auto colour = read_back(ctx, false);
    if (!colour) return fail(std::move(colour.error()));
    const glm::vec3 eye{camera.eye[0], camera.eye[1], camera.eye[2]};
    return count_readout_in_hull(*colour, ctx.target->width, ctx.target->height, inverse, eye, inside);
}

// Sets the renderer's water readout and puts back the value it had when the scope ends, whatever
// way the dry dock leaves.
class ReadoutSwitch {
public:
    explicit ReadoutSwitch(gpu::Renderer& r) : r_(r), saved_(r.water_readout) {}
    ~ReadoutSwitch() { r_.water_readout = saved_; }
    ReadoutSwitch(const ReadoutSwitch&) = delete;
    ReadoutSwitch& operator=(const ReadoutSwitch&) = delete;
    void on() { r_.water_readout = 1.0f; }
    void off() { r_.water_readout = saved_; }

private:
    gpu::Renderer& r_;
    float saved_;
};

// The dry dock: each ship's view rendered with the water readout, with its own hull masks and
// with none, its sea pixels inside the hull counted, and one normal shot saved.
Result<Value> check_dry_dock_hulls(ProbeContext& ctx, glm::vec3 spot) {
    auto shots = game::dry_dock_ships(*ctx.world, spot);
    if (!shots) return fail(std::move(shots.error()));
    ReadoutSwitch readout(*ctx.renderer);
    std::vector<DryDockCounts> counts;
    for (const game::DryDockShot& shot : *shots) {
        const ProbeCamera camera = probe_camera(shot.camera);
        auto settled = settle_habitat_streaming(*ctx.world, camera.eye);
        if (!settled) return fail(std::move(settled.error()));
        readout.on();
        models::write_hull_masks(shot.masks);
        if (auto w = warm_up(ctx, camera, shot.poses, std::move(*settled)); !w)
            return fail(std::move(w.error()));
        const glm::mat4 inverse = inverse_view_projection(camera, ctx.target->width, ctx.target->height);
        auto with = count_water_in_hull(ctx, camera, shot.poses, inverse, shot.masks, shot.inside_hull);
        if (!with) return fail(std::move(with.error()));
        auto without =
            count_water_in_hull(ctx, camera, shot.poses, inverse, models::HullMaskBlock{}, shot.inside_hull);
        if (!without) return fail(std::move(without.error()));
        models::write_hull_masks(shot.masks);
        readout.off();
        gpu::StreamingUpdate none;
        if (auto f = render_probe_frame(ctx, camera, kShotClock, none, shot.poses); !f)
            return fail(std::move(f.error()));
        if (auto s = save_probe_shot(ctx, shot.name); !s) return fail(std::move(s.error()));
        counts.push_back({shot.name, *with, *without, shot.camera.eye});
    }
    return dry_dock_result(counts);
}

}  // namespace

uint64_t count_depth_changes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const size_t n = std::min(a.size(), b.size()) / 4;
    uint64_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        float x, y;
        std::memcpy(&x, a.data() + 4 * i, 4);
        std::memcpy(&y, b.data() + 4 * i, 4);
        if (std::fabs(x - y) > 0.000001f) ++count;
    }
    return count;
}

bool is_readout_pixel(const uint8_t* px) {
    return px[3] == 0 && px[2] == 255;
}

float readout_height(uint8_t red) {
    return static_cast<float>(red) / 255.0f * 4.0f + 3.0f - 2.0f;
}

SeaInHull count_readout_in_hull(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                const glm::mat4& inverse, glm::vec3 eye,
                                const std::function<bool(glm::vec3)>& inside) {
    SeaInHull out;
    const uint64_t pixels = std::min<uint64_t>(uint64_t{width} * height, rgba.size() / 4);
    for (uint64_t i = 0; i < pixels; ++i) {
        const uint8_t* px = rgba.data() + 4 * i;
        if (!is_readout_pixel(px)) continue;
        ++out.water;
        const float column = static_cast<float>(i % width), row = static_cast<float>(i / width);
        const float x = (column + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
        const float y = (row + 0.5f) / static_cast<float>(height) * 2.0f - 1.0f;
        glm::vec4 p = inverse * glm::vec4(x, y, 0.5f, 1.0f);
        p /= p.w;
        const glm::vec3 d = glm::vec3(p) - eye;
        const float s = 1.0f / std::sqrt(glm::dot(d, d));
        const glm::vec3 dir = std::isfinite(s) && s > 0.0f ? d * s : glm::vec3(0.0f);
        // A level ray meets the surface nowhere useful; one whose surface lies behind the eye never.
        if (std::fabs(dir.y) < 0.0001f) continue;
        const float t = (readout_height(px[0]) - eye.y) / dir.y;
        if (!(t > 0.0f)) continue;
        if (inside(eye + t * dir)) ++out.inside;
    }
    return out;
}

Result<Value> dry_dock_result(std::span<const DryDockCounts> views) {
    Value::Object out;
    uint64_t worst_with = 0, worst_without = 0;
    std::string summary;
    for (const DryDockCounts& v : views) {
        worst_with = std::max(worst_with, v.with_masks.inside);
        worst_without = std::max(worst_without, v.without_masks.inside);
        summary += fmt::format("{}{}: {} of {} sea pixels inside (without masks {} of {})",
                               summary.empty() ? "" : "; ", v.name, v.with_masks.inside, v.with_masks.water,
                               v.without_masks.inside, v.without_masks.water);
        out.emplace(
            v.name,
            Value(Value::Object{
                {"water_pixels", Value(v.with_masks.water)},
                {"water_inside_hull", Value(v.with_masks.inside)},
                {"without_masks", Value(Value::Object{{"water_pixels", Value(v.without_masks.water)},
                                                      {"water_inside_hull", Value(v.without_masks.inside)}})},
                {"eye", triple(v.eye)}}));
    }
    if (worst_with > 25) return fail("the sea is drawn inside a floating hull: " + summary);
    return Value(Value::Object{{"views", Value(std::move(out))},
                               {"max_inside_with_masks", Value(worst_with)},
                               {"max_inside_without_masks", Value(worst_without)}});
}

Result<Value> run_ships_probe(ProbeContext& ctx, std::array<float, 3> reef) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The ships scene needs the GPU context and the probe world");
    const auto found = find_open_sea_spot(ctx.seed, reef);
    if (!found) return fail("no open sea near the reef for the ships");
    const glm::vec3 spot{(*found)[0], kSea, (*found)[2]};
    auto survey = game::ships_survey_probe(*ctx.world, spot);
    if (!survey) return fail(std::move(survey.error()));

    world::set_world_waves(*ctx.world, 12.0f, 4.5f);
    gpu::set_sky_override(*ctx.renderer, 15.5f, {0.25f, 0.0f, 0.0f, 0.0f});
    const ProbeCamera chase = probe_camera(survey->camera);
    // The galleon's own hull masks for the chase eye, as its objects were gathered.
    auto settled = settle_habitat_streaming(*ctx.world, chase.eye);
    if (!settled) return fail(std::move(settled.error()));
    if (auto w = warm_up(ctx, chase, {}, std::move(*settled)); !w) return fail(std::move(w.error()));
    gpu::StreamingUpdate none;
    if (auto f = render_probe_frame(ctx, chase, kShotClock, none); !f) return fail(std::move(f.error()));
    auto bare = depth_of_last_frame(ctx);
    if (!bare) return fail(std::move(bare.error()));
    auto stats = render_probe_frame(ctx, chase, kShotClock, none, survey->poses);
    if (!stats) return fail(std::move(stats.error()));
    auto with_ships = depth_of_last_frame(ctx);
    if (!with_ships) return fail(std::move(with_ships.error()));
    const uint64_t changed = count_depth_changes(*bare, *with_ships);
    if (auto s = save_probe_shot(ctx, "ship-helm"); !s) return fail(std::move(s.error()));
    const uint64_t n = uint64_t{ctx.target->width} * ctx.target->height * ctx.target->bytes_per_pixel;
    const double share = static_cast<double>(changed) / static_cast<double>(n / 4);
    if (!(share > 0.03))
        return fail(fmt::format("the ships cover only {:.1f} % of the chase view", share * 100.0));

    Value report = std::move(survey->report);
    Value::Object* o = report.as_object();
    if (!o) return fail("the ships survey's report is not an object");
    (*o)["chase_view"] = Value(Value::Object{{"ship_pixel_share", finite_or_null(share)},
                                             {"parts", Value(static_cast<uint64_t>(survey->poses.size()))},
                                             {"render", diag::write_render_stats(*stats)},
                                             {"eye", triple(survey->camera.eye)},
                                             {"spot", triple(spot)}});
    auto dry = check_dry_dock_hulls(ctx, spot);
    if (!dry) return fail(std::move(dry.error()));
    (*o)["dry_hulls"] = std::move(*dry);
    return report;
}

}  // namespace mf::probe
