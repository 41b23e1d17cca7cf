#include "probe/figures/figure_views.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/num.h"
#include "diag/stats_records.h"
#include "game/avatar/avatar_view.h"
#include "models/animated.h"
#include "models/avatar/player_pose.h"
#include "models/held/tool_models.h"
#include "probe/figures/character_views.h"
#include "probe/figures/encounters.h"
#include "probe/figures/figure_library.h"
#include "probe/figures/figures.h"
#include "probe/figures/grips.h"
#include "probe/runner/scenes.h"
#include "probe/shared/pixels.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"

namespace mf::probe {
namespace {

using base::json::Value;

// The profile looks at the face a quarter turn round from the face camera.
constexpr float kProfileTurn = base::kHalfPi;

std::array<float, 3> sub3(std::array<float, 3> a, std::array<float, 3> b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double length3(std::array<float, 3> v) {
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
}

// Renders the figure's camera with its actors at time 1.2 and saves the shot; the frame's stats
// and coverage.
struct Shot {
    gpu::RenderStats stats;
    double coverage = 0.0;
};
Result<Shot> render_and_save(ProbeContext& ctx, const ProbeCamera& camera, const PlayerActors& actors,
                             std::string_view name) {
    gpu::StreamingUpdate none;
    auto frame = render_probe_frame(ctx, camera, 1.2f, none, actors.parts, actors.instances);
    if (!frame) return fail(std::move(frame.error()));
    auto coverage = save_probe_shot(ctx, name);
    if (!coverage) return fail(std::move(coverage.error()));
    return Shot{*frame, *coverage};
}

Result<std::vector<uint8_t>> render_colour(ProbeContext& ctx, const ProbeCamera& camera,
                                           std::span<const models::PosedPart> parts,
                                           std::span<const world::ShapeInstance> instances) {
    gpu::StreamingUpdate none;
    auto frame = render_probe_frame(ctx, camera, 1.2f, none, parts, instances);
    if (!frame) return fail(std::move(frame.error()));
    return read_back(ctx, false);
}

uint64_t image_bytes(const ProbeContext& ctx) {
    return uint64_t{ctx.width} * ctx.height * 4;
}

Result<Value> gear_views(ProbeContext& ctx) {
    Value::Object gear;
    for (Figure& f : held_tool_figures(*ctx.world, ctx.options.player_actors)) {
        auto report = held_figure_report(f.actors, f.surface, 100);
        if (!report) return fail(std::move(report.error()));
        const bool carried =
            std::any_of(f.actors.parts.begin(), f.actors.parts.end(),
                        [&](const models::PosedPart& p) { return p.packed_material == f.surface; });
        if (!carried) return fail("Missing equipped item in " + f.name);
        const std::vector<models::PosedPart> without = instances_except(f.actors.parts, f.surface);
        auto bare = render_colour(ctx, f.camera, without, f.actors.instances);
        if (!bare) return fail(std::move(bare.error()));
        auto full = render_colour(ctx, f.camera, f.actors.parts, f.actors.instances);
        if (!full) return fail(std::move(full.error()));
        const uint64_t changed = count_changed_pixels(*bare, *full, 8);
        if (!gear_visible(changed, image_bytes(ctx))) return fail("Equipped " + f.name + " outside camera");
        if (auto s = save_probe_shot(ctx, "equipped-" + f.name); !s) return fail(std::move(s.error()));
        report->as_object()->emplace("visible_pixels", Value(changed));
        gear.emplace(f.name, std::move(*report));
    }
    return Value(std::move(gear));
}

Result<Value> sword_pose_views(ProbeContext& ctx) {
    Value::Object poses;
    std::map<std::string, std::vector<uint8_t>> references;
    for (Figure& f : sword_stance_figures(*ctx.world, ctx.options.player_actors)) {
        auto sword = models::sword_mesh_report(f.actors.parts);
        if (!sword) return fail(std::move(sword.error()));
        auto shot = render_and_save(ctx, f.camera, f.actors, f.name);
        if (!shot) return fail(std::move(shot.error()));
        auto image = read_back(ctx, false);
        if (!image) return fail(std::move(image.error()));
        auto key = sword_camera_key(f.name);
        if (!key) return fail(std::move(key.error()));
        uint64_t changed = 0;
        if (f.name.size() >= 12 && f.name.starts_with("sword-ready-")) {
            references[*key] = std::move(*image);
        } else {
            const auto ref = references.find(*key);
            if (ref == references.end()) return fail("Sword reference camera");
            changed = count_changed_pixels(ref->second, *image, 8);
            if (changed == 0) return fail("Frozen sword pose in " + f.name);
        }
        const Value* triangles = sword->find("triangles");
        poses.emplace(f.name,
                      Value(Value::Object{{"coverage", finite_or_null(shot->coverage)},
                                          {"changed_from_ready", Value(changed)},
                                          {"sword_triangles", triangles ? *triangles : Value(nullptr)}}));
    }
    return Value(std::move(poses));
}

Result<Value> lineup_views(ProbeContext& ctx, Value::Object& tripo) {
    Value::Array bestiary;
    for (Figure& f : library_lineup(*ctx.world)) {
        const uint32_t id = models::animated_model(f.name).material;
        auto report = check_figure_complete(f.actors.parts, id, 200);
        if (!report) return fail(std::move(report.error()));
        tripo[f.name] = std::move(*report);
        auto shot = render_and_save(ctx, f.camera, f.actors, f.name);
        if (!shot) return fail(std::move(shot.error()));
        if (auto c = check_lineup(f.actors.parts, id, f.name); !c) return fail(std::move(c.error()));
        bestiary.push_back(Value(Value::Object{{"name", Value(f.name)},
                                               {"parts", Value(uint64_t(f.actors.parts.size()))},
                                               {"coverage", finite_or_null(shot->coverage)},
                                               {"render", diag::write_render_stats(shot->stats)}}));
    }
    return Value(std::move(bestiary));
}

}  // namespace

Value avatar_rig_report(std::span<const models::PosedPart> parts) {
    Value report = game::avatar_probe_report(parts);
    const models::Model& ranger = models::animated_model("ranger");
    uint64_t segments = 0;
    for (size_t b = 0; b < ranger.bones.size(); ++b)
        segments += models::bone_shape_id(ranger, b) ? 1 : 0;
    std::get<Value::Object>(report.data).emplace("segments", Value(segments));
    return report;
}

Result<void> check_rig_segments(const Value& rig) {
    const Value* v = rig.find("visible_segments");
    const std::string text = v ? base::json::to_compact(*v) : "";
    const bool whole =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!whole || std::stoull(text) < 11) return fail("Missing ranger segments");
    return {};
}

FlightPose flight_pose(std::array<float, 3> head, std::array<float, 3> body, std::array<float, 3> forearm,
                       std::array<float, 3> arm) {
    const auto spine = sub3(head, body);
    const auto reach = sub3(forearm, arm);
    const double s = length3(spine);
    const double r = length3(reach);
    FlightPose p;
    p.elevation_degrees = std::asin(std::clamp(double(spine[1]) / s, -1.0, 1.0)) * 57.29578;
    p.reach = r;
    const double dot =
        (double(spine[0]) * reach[0] + double(spine[1]) * reach[1] + double(spine[2]) * reach[2]) / (s * r);
    p.passes = std::abs(p.elevation_degrees) < 34.0 && dot > 0.7;
    return p;
}

std::optional<std::array<float, 3>> part_position(std::span<const models::PosedPart> parts, uint16_t shape) {
    for (const models::PosedPart& p : parts)
        if (p.shape == shape) return std::array<float, 3>{p.model[3][0], p.model[3][1], p.model[3][2]};
    return std::nullopt;
}

ProbeCamera face_camera(const ProbeCamera& figure) {
    const std::array<float, 3> face{figure.target[0], figure.target[1] + 0.49f, figure.target[2]};
    float hx = figure.eye[0] - figure.target[0];
    float hz = figure.eye[2] - figure.target[2];
    const float l = std::sqrt(hx * hx + hz * hz);
    hx /= l;
    hz /= l;
    ProbeCamera c;
    c.eye = {face[0] + 1.55f * hx, face[1] + 0.04f, face[2] + 1.55f * hz};
    c.target = face;
    c.fov = 0.6457718f;
    return c;
}

std::array<float, 2> face_profile_camera(std::array<float, 2> direction, float turn) {
    const float c = std::cos(turn), s = std::sin(turn);
    return {c * direction[0] - s * direction[1], s * direction[0] + c * direction[1]};
}

bool gear_visible(uint64_t changed, uint64_t bytes) {
    return changed > bytes / 25000;
}

Result<std::string> sword_camera_key(std::string_view name) {
    const size_t dash = name.rfind('-');
    if (dash == std::string_view::npos) return fail("Sword camera name");
    return std::string(name.substr(dash + 1));
}

Result<void> check_expression(std::string_view name, uint64_t changed, uint64_t colour_bytes) {
    if (changed > colour_bytes / 1600) return {};
    return fail("Face pose is frozen: " + std::string(name));
}

Result<void> check_lineup(std::span<const models::PosedPart> parts, uint32_t id, std::string_view name) {
    const bool all = std::all_of(parts.begin(), parts.end(),
                                 [&](const models::PosedPart& p) { return p.packed_material == id; });
    if (parts.size() < 8 || !all) return fail("Missing library character rig for " + std::string(name));
    return {};
}

Result<Value::Object> figure_views(ProbeContext& ctx, Value::Object& tripo) {
    Value::Object out;
    if (!ctx.world || !ctx.options.player_actors) {
        for (const char* key : {"player_rig", "expressions", "equipped_gear", "sword_poses", "bestiary"})
            out.emplace(key, skipped("no player drawing in this run"));
        return out;
    }
    // The figure and its rig.
    const Figure ranger = ranger_figure(*ctx.world, ctx.options.player_actors);
    if (auto s = render_and_save(ctx, ranger.camera, ranger.actors, "ranger"); !s)
        return fail(std::move(s.error()));
    Value rig = avatar_rig_report(ranger.actors.parts);
    if (auto c = check_rig_segments(rig); !c) return fail(std::move(c.error()));
    const auto head_at = part_position(ranger.actors.parts, models::named_bone_shape("head"));
    if (!head_at) return fail("Missing ranger head");

    // Gliding: the body along the flight, the fist out ahead.
    const Figure flight = flight_figure(*ctx.world, ctx.options.player_actors);
    if (auto s = render_and_save(ctx, flight.camera, flight.actors, "dreamer-flight"); !s)
        return fail(std::move(s.error()));
    struct Bone {
        const char* name;
        const char* missing;
    };
    constexpr Bone kFlightBones[] = {{"head", "flight head"},
                                     {"body", "flight hips"},
                                     {"right_forearm", "extended flight hand"},
                                     {"right_arm", "flight shoulder"}};
    std::array<std::array<float, 3>, 4> at{};
    for (size_t i = 0; i < 4; ++i) {
        const auto p = part_position(flight.actors.parts, models::named_bone_shape(kFlightBones[i].name));
        if (!p) return fail(kFlightBones[i].missing);
        at[i] = *p;
    }
    const FlightPose pose = flight_pose(at[0], at[1], at[2], at[3]);
    rig.as_object()->emplace("flight_spine_elevation_degrees", finite_or_null(pose.elevation_degrees));
    rig.as_object()->emplace("flight_reach_m", finite_or_null(pose.reach));
    if (!pose.passes) return fail("Flight must lie forward with an extended fist");
    out.emplace("player_rig", std::move(rig));

    // The face, then its profile.
    const ProbeCamera face = face_camera(ranger.camera);
    for (const models::PosedPart& p : ranger.actors.parts)
        if (p.shape == models::named_bone_shape("head")) {
            const float* m = &p.model[0][0];
            if (!std::all_of(m, m + 16, [](float v) { return std::isfinite(v); }))
                return fail("Invalid character pose");
            break;
        }
    if (auto s = render_and_save(ctx, face, ranger.actors, "ranger-face"); !s)
        return fail(std::move(s.error()));
    auto neutral = read_back(ctx, false);
    if (!neutral) return fail(std::move(neutral.error()));
    Value::Object expressions;
    for (const Figure& f : expression_figures(*ctx.world, ctx.options.player_actors)) {
        auto image = render_colour(ctx, face, f.actors.parts, f.actors.instances);
        if (!image) return fail(std::move(image.error()));
        const uint64_t changed = count_changed_pixels(*neutral, *image, 10);
        if (auto c = check_expression(f.name, changed, neutral->size()); !c)
            return fail(std::move(c.error()));
        if (auto s = save_probe_shot(ctx, "ranger-" + f.name); !s) return fail(std::move(s.error()));
        expressions.emplace(f.name, Value(changed));
    }
    out.emplace("expressions", Value(std::move(expressions)));

    auto gear = gear_views(ctx);
    if (!gear) return fail(std::move(gear.error()));
    out.emplace("equipped_gear", std::move(*gear));
    auto grips = run_grips_probe(ctx);
    if (!grips) return fail(std::move(grips.error()));
    out.emplace("grips", std::move(*grips));
    auto swords = sword_pose_views(ctx);
    if (!swords) return fail(std::move(swords.error()));
    out.emplace("sword_poses", std::move(*swords));

    const std::array<float, 2> h = {face.eye[0] - face.target[0], face.eye[2] - face.target[2]};
    const float hl = std::sqrt(h[0] * h[0] + h[1] * h[1]);
    const std::array<float, 2> d = face_profile_camera({h[0] / hl, h[1] / hl}, kProfileTurn);
    ProbeCamera profile;
    profile.target = face.target;
    profile.eye = {face.target[0] + 1.42f * d[0], face.target[1], face.target[2] + 1.42f * d[1]};
    profile.fov = 0.6632251f;
    if (auto s = render_and_save(ctx, profile, ranger.actors, "ranger-profile"); !s)
        return fail(std::move(s.error()));

    auto encounters = encounter_views(ctx);
    if (!encounters) return fail(std::move(encounters.error()));
    out.emplace("encounters", std::move(*encounters));
    auto lineup = lineup_views(ctx, tripo);
    if (!lineup) return fail(std::move(lineup.error()));
    out.emplace("bestiary", std::move(*lineup));
    return out;
}

}  // namespace mf::probe
