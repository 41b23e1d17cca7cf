#include "probe/figures/grips.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <map>
#include <vector>

#include "game/avatar/avatar_view.h"
#include "models/animated.h"
#include "probe/figures/figure_library.h"
#include "probe/shared/context.h"
#include "probe/shared/pixels.h"
#include "probe/shared/shots.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kGripReach = 0.25f;
constexpr uint8_t kPhaseTolerance = 9;  // a byte apart by 10 or more

// The distance from the fist to one placed shape: its origin, or the nearest point of its box.
float shape_distance(const glm::mat4& model, uint16_t shape, const glm::vec3& fist,
                     std::span<const models::ShapeBox> bounds) {
    const float d0 = glm::length(glm::vec3(model[3]) - fist);
    if (shape == 0 || shape >= bounds.size()) return d0;
    const models::ShapeBox& box = bounds[shape];
    const glm::vec3 local = glm::vec3(glm::inverse(model) * glm::vec4(fist, 1.0f));
    glm::vec3 clamped;
    for (int k = 0; k < 3; ++k)
        clamped[k] = std::clamp(local[k], box.centre[k] - box.half[k], box.centre[k] + box.half[k]);
    const float d1 = glm::length(glm::vec3(model * glm::vec4(clamped, 1.0f)) - fist);
    return std::isnan(d1) ? d0 : std::min(d0, d1);
}

bool pose_is_finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

}  // namespace

float item_to_fist(std::span<const models::PosedPart> parts, std::span<const world::ShapeInstance> instances,
                   const glm::vec3& fist, uint32_t avatar_material,
                   std::span<const models::ShapeBox> bounds) {
    float d = std::numeric_limits<float>::infinity();
    auto take = [&](float v) {
        if (!std::isnan(v)) d = std::min(d, v);
    };
    for (const models::PosedPart& p : parts)
        if (p.packed_material != avatar_material) take(shape_distance(p.model, p.shape, fist, bounds));
    for (const world::ShapeInstance& i : instances)
        take(shape_distance(i.transform, i.shape, fist, bounds));
    return d;
}

bool held_in_fist(float distance) {
    return distance < kGripReach;
}

std::optional<std::string> phase_camera_key(std::string_view name) {
    if (name.starts_with("cut-")) name.remove_prefix(4);
    const size_t at = name.rfind('-');
    if (at == std::string_view::npos) return std::nullopt;
    return std::string(name.substr(at + 1));
}

Result<Value> run_grips_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world) return fail("The grip scene needs the GPU context and the probe world");
    const uint32_t avatar = models::animated_model("ranger").material;
    const std::vector<models::ShapeBox>& bounds = models::shape_bounds();
    std::map<std::string, std::vector<uint8_t>> phases;
    Value::Object out;
    for (const Figure& f : grip_figures(*ctx.world, ctx.options.player_actors)) {
        for (const models::PosedPart& p : f.actors.parts)
            if (!pose_is_finite(p.model)) return fail("Invalid articulated pose in " + f.name);
        for (const world::ShapeInstance& i : f.actors.instances)
            if (!pose_is_finite(i.transform)) return fail("Invalid articulated pose in " + f.name);
        gpu::StreamingUpdate none;
        if (auto frame = render_probe_frame(ctx, f.camera, 1.2f, none, f.actors.parts, f.actors.instances);
            !frame)
            return fail(std::move(frame.error()));
        if (auto shot = save_probe_shot(ctx, f.name); !shot) return fail(std::move(shot.error()));
        if (!f.name.starts_with("cut-")) {
            const std::optional<glm::mat4> fist = game::right_hand_anchor(f.actors.parts);
            if (!fist) return fail("Missing right fist");
            const float d =
                item_to_fist(f.actors.parts, f.actors.instances, glm::vec3((*fist)[3]), avatar, bounds);
            if (!held_in_fist(d))
                return fail(fmt::format("Item outside the fist in {}: {:.3f} m", f.name, d));
            out.emplace(f.name, Value(Value::Object{{"item_to_fist_m", Value(double(d))}}));
            continue;
        }
        const std::optional<std::string> key = phase_camera_key(f.name);
        if (!key) return fail("Sword phase view");
        auto colour = read_back(ctx, false);
        if (!colour) return fail(std::move(colour.error()));
        auto earlier = phases.find(*key);
        if (earlier == phases.end()) {
            phases.emplace(*key, std::move(*colour));
            continue;
        }
        const uint64_t changed = count_changed_pixels(earlier->second, *colour, kPhaseTolerance);
        earlier->second = std::move(*colour);
        if (changed == 0) return fail("Sword did not advance between phases in " + f.name);
        out.emplace(f.name, Value(Value::Object{{"changed_pixels", Value(changed)}}));
    }
    return Value(std::move(out));
}

}  // namespace mf::probe
