#include "game/spacecraft/draw/craft_draw.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <optional>

#include "game/destruction/effect_boxes.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "game/spacecraft/spacecraft_state.h"
#include "models/animated.h"
#include "models/creatures/legion_tiles.h"

namespace mf::game {
namespace {

bool in_box(glm::vec3 p, glm::vec3 lo, glm::vec3 hi, float grow) {
    return glm::all(glm::greaterThanEqual(p, lo - grow)) && glm::all(glm::lessThanEqual(p, hi + grow));
}

bool in_walk_boxes(const CraftLayout& layout, glm::vec3 p, float grow) {
    return std::any_of(layout.walk_boxes.begin(), layout.walk_boxes.end(),
                       [&](const LayoutBox& b) { return in_box(p, b.min, b.max, grow); });
}

void push_box(std::vector<models::PosedPart>& parts, const glm::mat4& frame, glm::vec3 lo, glm::vec3 hi,
              glm::vec4 tint, uint32_t material) {
    parts.push_back(
        effect_box_part(glm::scale(glm::translate(frame, (lo + hi) * 0.5f), hi - lo), tint, material));
}

const models::Model* craft_body_model(const CraftLayout& layout) {
    if (!layout.model) return nullptr;
    for (const models::Model& m : models::animated_models())
        if (m.id == layout.model->model) return &m;
    return nullptr;
}

// The craft's model at rest in its layout frame, its legs raised into the hull as the gear
// retracts and gone once stowed, its nozzle discs glowing with the engines. False when the model
// cannot be drawn this frame (its tiles not resident).
bool draw_craft_body(const Craft& c, const CraftLayout& layout, const models::Model& model,
                     const glm::mat4& frame, glm::vec4 tint, std::vector<models::PosedPart>& parts) {
    uint32_t material = model.material;
    if (model.legion) {
        const models::TileAnswer a = models::legion_tile_slot(model.material);
        if (!a.resident) return false;
        material = a.code;
    }
    const glm::mat4 root =
        glm::scale(glm::translate(frame, layout.model_offset), glm::vec3(layout.model_scale));
    models::Pose pose = models::rest_pose(model);
    std::optional<size_t> gear, glow;
    for (size_t i = 0; i < model.bones.size(); ++i) {
        if (model.bones[i].name == kCraftGearBone) gear = i;
        if (model.bones[i].name == kCraftGlowBone) glow = i;
    }
    if (gear)
        pose.bones[*gear].position.y += layout.gear_height * (1.0f - c.gear_deploy) / layout.model_scale;
    const std::vector<glm::mat4> world = models::pose_world_matrices(model, pose, root);
    const glm::vec3 glow_colour = craft_entry(c).glow * (c.engine_level * 1.6f + 0.25f);
    for (size_t i = 0; i < model.bones.size(); ++i) {
        const auto id = models::bone_shape_id(model, i);
        if (!id) continue;
        if (i == gear && c.gear_deploy < 0.05f) continue;
        models::PosedPart p;
        p.model = world[i];
        p.tint = i == glow ? glm::vec4(glow_colour, 1.0f) : tint;
        p.packed_material = i == glow ? kCraftGlowing : material;
        p.shape = *id;
        parts.push_back(p);
    }
    return true;
}

}  // namespace

bool craft_model_has_gear(const models::Model& model) {
    return std::any_of(model.bones.begin(), model.bones.end(),
                       [](const models::Bone& b) { return b.name == kCraftGearBone && b.shape; });
}

void draw_craft(const Craft& c, glm::vec3 camera, bool inside, std::vector<models::PosedPart>& parts) {
    const CraftLayout& layout = craft_layout(c);
    const glm::vec3 v = glm::inverse(c.rotation) * (camera - c.position);
    const bool viewer_inside = inside || in_walk_boxes(layout, v, 0.4f);
    bool near = in_walk_boxes(layout, v, 40.0f);
    if (!near && layout.hangar_bay)
        near = glm::length(v - (layout.hangar_bay->min + layout.hangar_bay->max) * 0.5f) < 600.0f;
    float dark = 0.0f;
    if (c.state == CraftFlight::Wreck)
        dark = c.derelict ? 0.14f : 0.7f;
    else if (c.state == CraftFlight::Burning)
        dark = std::min(1.0f, c.burn_time / 8.0f) * 0.7f;
    const float b = 1.0f - dark;
    const float t = c.derelict ? 0.78f : 1.0f;
    const float flash = c.hit_flash * c.hit_flash * 0.5f;
    const bool running = (c.state == CraftFlight::Flying || c.state == CraftFlight::Landed) && !c.derelict;
    const bool dim = c.state == CraftFlight::Burning || c.state == CraftFlight::Wreck || c.derelict;
    const glm::mat4 frame = glm::translate(glm::mat4(1.0f), c.position) * glm::mat4_cast(c.rotation);
    const float distance = glm::length(camera - c.position);
    // From outside, a craft with a model shows the model instead of its hull boxes (and its legs
    // instead of the gear boxes when the model has legs); a model that cannot be drawn this frame
    // leaves the craft out rather than showing its boxes.
    const models::Model* model = viewer_inside ? nullptr : craft_body_model(layout);
    bool body = false, legs = false;
    if (model) {
        if (!draw_craft_body(c, layout, *model, frame, {b * t + flash, b * t, b * t, 1.0f}, parts)) return;
        body = true;
        legs = craft_model_has_gear(*model);
    }
    for (const LayoutPart& part : layout.parts) {
        if (body && part.kind == PartKind::Hull) continue;
        if (legs && part.kind == PartKind::Gear) continue;
        switch (part.kind) {
            case PartKind::Fixture:
                if (!near) continue;
                break;
            case PartKind::RampStep:
                if (c.ramp_deploy < 0.05f) continue;
                break;
            case PartKind::RampDoor:
                if (c.ramp_deploy > 0.5f) continue;
                break;
            case PartKind::Gear:
                if (c.gear_deploy < 0.05f) continue;
                break;
            default:
                break;
        }
        if (part.finish == kFinishGlass && viewer_inside) continue;
        if (part.finish == kFinishModel && !(viewer_inside && layout.model)) continue;
        const glm::vec3 extent = part.max - part.min;
        if (std::max({extent.x, extent.y, extent.z}) < 0.0025f * distance) continue;
        glm::vec3 lo = part.min, hi = part.max;
        if (part.kind == PartKind::Door && part.index < layout.doors.size()) {
            const float open = part.index < c.door_open.size() ? c.door_open[part.index] : 0.0f;
            const glm::vec3 shift = layout.doors[part.index].span * open;
            lo += shift;
            hi += shift;
        } else if (part.kind == PartKind::RampStep && layout.ramp) {
            const float lift = (layout.ramp->open_min.y - part.max.y) * (1.0f - c.ramp_deploy);
            lo.y += lift;
            hi.y += lift;
        } else if (part.kind == PartKind::Gear) {
            lo.y += layout.gear_height * (1.0f - c.gear_deploy);
            hi.y = std::max(hi.y, lo.y + 0.05f);
        }
        if (part.finish == kFinishGlow) {
            const float g = part.kind == PartKind::EngineGlow ? c.engine_level * 1.6f + 0.25f
                            : dim                             ? 0.15f
                                                              : 1.0f;
            push_box(parts, frame, lo, hi, {part.colour * g, 1.0f}, kCraftGlowing);
        } else {
            push_box(parts, frame, lo, hi,
                     {part.colour.r * b * t + flash, part.colour.g * b * t, part.colour.b * b * t, 1.0f},
                     kCraftPlain);
        }
    }
    if (running && c.engine_level > 0.05f) {
        const glm::vec3 glow = craft_entry(c).glow * 1.4f;
        for (const Nozzle& n : layout.engines) {
            const float l = (c.engine_level * 5.0f + 1.5f) * n.radius;
            const glm::vec3 mid = n.face + glm::vec3(0.0f, 0.0f, l / 2.0f);
            const glm::vec3 half{0.6f * n.radius, 0.6f * n.radius, l / 2.0f};
            push_box(parts, frame, mid - half, mid + half, {glow, 1.0f}, kCraftGlowing);
        }
    }
    if (c.strain_level > 0.05f) {
        const float s = c.strain_level;
        const float k = 0.6f * s + 0.6f;
        const glm::vec3 ext = layout.bounds_max - layout.bounds_min;
        const glm::vec3 size{ext.x * 0.6f * k, ext.y * 0.7f * k, ext.z * 0.12f * k};
        const glm::vec3 u = glm::inverse(c.rotation) * c.velocity;
        const float u2 = glm::dot(u, u);
        const glm::vec3 centre =
            u2 > 0.5f ? layout.radius * 0.6f * (u / std::sqrt(u2))
                      : glm::vec3((layout.bounds_min.x + layout.bounds_max.x) * 0.5f,
                                  (layout.bounds_min.y + layout.bounds_max.y) * 0.45f, layout.bounds_min.z);
        push_box(parts, frame, centre - size * 0.5f, centre + size * 0.5f,
                 {2.4f * s, 0.9f * s, 0.25f * s, 1.0f}, kCraftGlowing);
    }
    if (viewer_inside && running && !layout.lights.empty()) {
        glm::vec3 lamp = layout.lights.front();
        float best = std::numeric_limits<float>::infinity();
        for (const glm::vec3& l : layout.lights) {
            const float d = glm::dot(l - v, l - v);
            if (d < best) {
                best = d;
                lamp = l;
            }
        }
        push_box(parts, frame, lamp - 0.02f, lamp + 0.02f, {0.9f, 0.95f, 1.0f, 1.0f}, kCraftLamp);
    }
}

float craft_view_limit(float far_view) {
    return std::max(320.0f + far_view, 1500.0f);
}

void compress_far_instances(std::span<models::PosedPart> parts, glm::vec3 eye, float range) {
    const float c = 0.55f * range, m = 0.97f * range - c;
    if (!(m > 0.0f)) return;
    for (models::PosedPart& p : parts) {
        const glm::vec3 at(p.model[3]);
        const float a = glm::length(at - eye);
        if (!(a > c)) continue;
        const float s = ((1.0f - std::exp(-(a - c) / m)) * m + c) / a;
        for (int k = 0; k < 3; ++k)
            p.model[k] *= s;
        p.model[3] = glm::vec4(eye + s * (at - eye), 1.0f);
    }
}

void draw_crafts(const SpacecraftState& s, glm::vec3 camera, float view_limit, bool cockpit_view,
                 std::vector<models::PosedPart>& parts) {
    for (size_t i = 0; i < s.crafts.size(); ++i) {
        const Craft& c = s.crafts[i];
        if (glm::length(c.position - camera) - craft_layout(c).radius > view_limit) continue;
        const size_t first = parts.size();
        draw_craft(c, camera, cockpit_view && s.craft_piloted == i, parts);
        compress_far_instances(std::span(parts).subspan(first), camera, 6.0f * view_limit + 8000.0f);
    }
    for (const WreckPiece& piece : s.wreckage.pieces) {
        if (glm::length(piece.position - camera) > 3000.0f) continue;
        // Pieces shrink over the last tenth of their 70 s.
        const float fade = std::clamp((70.0f - piece.age) / 7.0f, 0.0f, 1.0f);
        parts.push_back(effect_box_part(
            glm::scale(glm::translate(glm::mat4(1.0f), piece.position) * glm::mat4_cast(piece.orientation),
                       piece.extents * fade),
            piece.colour, kCraftPlain));
    }
}

}  // namespace mf::game
