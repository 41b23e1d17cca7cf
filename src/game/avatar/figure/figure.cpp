#include "game/avatar/figure/figure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <string>

#include "base/panic.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/figure/arms_pose.h"
#include "game/avatar/figure/emote.h"
#include "game/avatar/figure/limb_clearance.h"
#include "game/avatar/figure/weapon_poses.h"
#include "game/core/player.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/tick_step.h"
#include "models/avatar/finisher.h"
#include "models/posing.h"
#include "models/shapes.h"

namespace mf::game {

models::PlayerMotion player_motion_of(const Player& player, const AvatarState& a, float clock) {
    models::PlayerMotion m;
    m.speed = a.speed;
    m.gait_phase = a.gait_phase;
    m.clock = clock;
    m.eye_height = player.eye_height;
    m.air_weight = a.air_weight;
    m.vertical_speed = player.velocity.y;
    m.land_timer = a.land_timer;
    m.flying = player.flying != 0;
    m.swim_weight = a.swim_weight;
    return m;
}

models::PostureState posture_state_of(const AvatarState& a, float clock) {
    models::PostureState p;
    p.swim_weight = a.swim_weight;
    p.swim_phase = a.stroke_phase;
    p.swim_effort = a.swim_stroke;
    p.stroke_weight = a.crawl_blend;
    p.stroke_phase = a.crawl_phase;
    p.glide_weight = a.flight_weight;
    p.speed = a.speed;
    p.clock = clock;
    if (a.climb) {
        p.climb_kind = a.climb->kind;
        p.climb_from = a.climb->start.y;
        p.climb_to = a.climb->end.y;
        p.climb_time = a.climb->time;
    }
    return p;
}

glm::mat4 body_frame_of(const Player& player, const AvatarState& avatar, float clock) {
    return models::body_frame(player_motion_of(player, avatar, clock), posture_state_of(avatar, clock));
}

std::optional<models::SwingState> figure_swing(int32_t item, uint8_t kind, float time, uint8_t chained,
                                               uint8_t prev_kind, float prev_time) {
    if (item < 0) return std::nullopt;
    models::SwingState swing;
    swing.item = static_cast<uint16_t>(item);
    swing.kind = std::min<uint8_t>(kind, 8);
    swing.elapsed = time;
    swing.chained = chained;
    swing.prev_kind = prev_kind < 8 ? prev_kind : 255;
    swing.prev_elapsed = prev_time;
    swing.tool = is_tool_or_weapon(static_cast<Slot>(item));
    return swing;
}

base::json::Value avatar_probe_report(std::span<const models::PosedPart> parts) {
    return avatar_probe_report(parts, models::player_rig());
}

base::json::Value avatar_probe_report(std::span<const models::PosedPart> parts,
                                      const models::PlayerRig& rig) {
    using base::json::Value;
    const models::Model& m = *rig.model;
    const std::vector<models::OrganicShape>& shapes = models::shape_atlas().shapes;
    uint64_t segments = 0, triangles = 0;
    for (const models::PosedPart& p : parts) {
        if (p.packed_material != m.material) continue;
        if (p.shape == 0 || p.shape > shapes.size())
            panic("shape " + std::to_string(p.shape) + " beyond the shape atlas");
        ++segments;
        triangles += shapes[p.shape - 1u].index_count() / 3;
    }
    const std::array<std::pair<const models::Clip*, float>, 4> gaits{{{rig.walk, rig.walk_stride},
                                                                      {rig.run, rig.run_stride},
                                                                      {rig.sprint, rig.sprint_stride},
                                                                      {rig.sneak, rig.sneak_stride}}};
    Value::Array strides, speeds;
    for (const auto& [clip, stride] : gaits) {
        strides.emplace_back(double(stride));
        const float speed = stride / clip->length;
        speeds.push_back(std::isfinite(speed) ? Value(double(speed)) : Value(nullptr));
    }
    Value::Object o;
    o.emplace("model", Value(m.id));
    o.emplace("library", Value(std::string("biped-kavor-like-adventurer")));
    o.emplace("bones", Value(uint64_t(m.bones.size())));
    o.emplace("clips", Value(uint64_t(m.clips.size())));
    o.emplace("visible_segments", Value(segments));
    o.emplace("triangles", Value(triangles));
    o.emplace("strides_m", Value(std::move(strides)));
    o.emplace("natural_speeds_mps", Value(std::move(speeds)));
    o.emplace("height_m", std::isfinite(m.height) ? Value(double(m.height)) : Value(nullptr));
    o.emplace("rigid", Value(true));
    o.emplace("socket", Value(std::string("right_item")));
    return Value(std::move(o));
}

std::optional<glm::mat4> right_hand_anchor(std::span<const models::PosedPart> parts) {
    const models::PlayerRig& rig = models::player_rig();
    const auto shape = models::bone_shape_id(*rig.model, rig.right_forearm);
    if (!shape) return std::nullopt;
    for (const models::PosedPart& p : parts) {
        if (p.shape != *shape) continue;
        const auto& item = rig.model->bones[rig.right_item].pivot;
        const auto& fore = rig.model->bones[rig.right_forearm].pivot;
        const glm::vec3 along(item[0] - fore[0], item[1] - fore[1], item[2] - fore[2]);
        glm::mat4 m = p.model;
        m[3] = glm::vec4(glm::mat3(p.model) * along + glm::vec3(p.model[3]), 1.0f);
        return m;
    }
    return std::nullopt;
}

float held_item_head_clearance(const std::vector<glm::mat4>& world) {
    const models::PlayerRig& rig = models::player_rig();
    const auto head = models::bone_shape_id(*rig.model, rig.head);
    if (!head) return std::numeric_limits<float>::infinity();
    const models::ShapeBox& box = models::shape_bounds().at(*head);
    const glm::mat4 into_head = glm::inverse(world[rig.head]);
    const glm::mat4& item = world[rig.right_item];
    float nearest = std::numeric_limits<float>::infinity();
    for (int k = 0; k <= 24; ++k) {
        const float along = k < 24 ? 0.174f + float(k) * 0.968f / 24.0f : 1.142f;
        const glm::vec3 p(into_head * (item * glm::vec4(0.0f, 0.0f, -along, 1.0f)));
        float sum = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float out = std::max(std::fabs(p[i] - box.centre[size_t(i)]) - box.half[size_t(i)], 0.0f);
            sum += out * out;
        }
        const float d = std::sqrt(sum);
        if (d < nearest) nearest = d;  // a distance that is not a number is passed over
    }
    return nearest;
}

float water_depth_of(const Player& player, const AvatarState& avatar) {
    const FeetWater& w = avatar.water;
    return w.in_water && w.surface_found ? std::max(w.surface - player.position.y, 0.0f) : 0.0f;
}

glm::vec4 avatar_tint(const Player& player, const AvatarState& avatar) {
    const float under = std::clamp((water_depth_of(player, avatar) + 0.14f - 0.9f) / 0.17f, 0.0f, 1.0f);
    return {1.0f, 1.0f, 1.0f, 1.0f - under * avatar.water.submersion};
}

float finish_blend_weight(uint8_t sequence, float time) {
    static constexpr float kStart[6] = {1.85f, 1.32f, 1.45f, 1.5f, 1.4f, 1.65f};
    const float start = kStart[std::min<uint8_t>(sequence, 5)];
    const float end = models::finish_script(sequence).end;
    const auto s = [](float x) { return x * x * (3.0f - 2.0f * x); };
    const float rise = std::clamp(time / 0.12f, 0.0f, 1.0f);
    const float fall = end > start ? std::clamp((time - start) / (end - start), 0.0f, 1.0f) : 1.0f;
    return s(rise) * (1.0f - s(fall));
}

float climb_pose_weight(const ClimbPlan& climb) {
    const auto s = [](float x) { return x * x * (3.0f - 2.0f * x); };
    const float c = climb.kind == 0   ? (climb.end.y - climb.start.y > 1.5f ? 0.49f : 0.24f)
                    : climb.kind == 1 ? 0.72f
                                      : 0.86f;
    const float x = std::min(climb.time / c, 1.0f);
    return s(std::clamp((x - 0.08f) / 0.26f, 0.0f, 1.0f)) *
           (1.0f - s(std::clamp((x - 0.69f) / 0.26f, 0.0f, 1.0f)));
}

float climb_reach_weight(const ClimbPlan& climb) {
    const auto s = [](float x) { return x * x * (3.0f - 2.0f * x); };
    if (climb.kind == 0) return climb.end.y - climb.start.y > 1.5f ? climb_pose_weight(climb) : 0.0f;
    if (climb.kind == 1) {
        const float g = std::min(climb.time / 0.72f, 1.0f);
        return s(std::min(g / 0.14f, 1.0f)) * (1.0f - s(std::clamp((g - 0.7f) / 0.2f, 0.0f, 1.0f)));
    }
    const float g = std::min(climb.time / 0.86f, 1.0f);
    return 1.0f - s(std::clamp((g - 0.74f) / 0.18f, 0.0f, 1.0f));
}

void express_face(const std::array<float, 4>& weights, float fade, models::BonePose& head) {
    // Nod, turn and tilt (radians) of each expression in full.
    constexpr std::array<glm::vec3, 4> kFaces{
        {{-0.15f, 0.0f, 0.12f}, {0.25f, 0.15f, 0.0f}, {-0.30f, 0.0f, 0.0f}, {0.15f, -0.10f, -0.22f}}};
    const float shown = std::clamp(1.0f - fade, 0.0f, 1.0f);
    for (size_t i = 0; i < kFaces.size(); ++i)
        head.rotation += shown * std::clamp(weights[i], 0.0f, 1.0f) * kFaces[i];
}

float climate_exposure(float temperature, float chill) {
    if (!std::isfinite(temperature)) temperature = 15.0f;
    const float heat = (temperature - 30.0f) / 40.0f, cold = -temperature / 40.0f;
    const float c = std::max({heat, cold, std::isfinite(chill) ? chill : 0.0f});
    return std::clamp(c, 0.0f, 1.0f);
}

void update_figure_lean(FigureLean& lean, const Player& player, const AvatarState& avatar, bool on_foot,
                        float exposure) {
    lean.exposure = std::clamp(std::isfinite(exposure) ? exposure : 0.0f, 0.0f, 1.0f);
    float turn = player.body_yaw - lean.last_yaw;
    turn = std::remainder(turn, 2.0f * glm::pi<float>());
    lean.last_yaw = player.body_yaw;
    lean.on_foot = on_foot ? 1 : 0;
    if (!on_foot) {
        lean.pitch = lean.roll = lean.amount = 0.0f;
        lean.direction = {0.0f, 0.0f};
        return;
    }
    float pitch = 0.0f, roll = 0.0f;
    const bool standing = player.grounded != 0 && player.flying == 0 && avatar.swim_weight < 0.5f &&
                          !avatar.climb && !avatar.hang && avatar.crawl_blend < 0.5f && !avatar.fallen;
    if (standing) {
        const glm::vec2 forward(std::sin(player.body_yaw), -std::cos(player.body_yaw));
        const glm::vec2 v(player.velocity.x, player.velocity.z),
            before(player.prev_velocity.x, player.prev_velocity.z);
        const float along = glm::dot(v, forward);
        const float gain = glm::dot(v - before, forward) / kTick;
        // A runner at 12.8 blocks/s tips about 9°, a walker about 3°; speeding up tips more,
        // braking leans back.
        pitch = std::clamp(0.012f * along + 0.004f * gain, -0.15f, 0.3f);
        // Into a turn as a cyclist does, by half the angle that balances the turn.
        const float speed = glm::length(v);
        // A yaw that jumps (a teleport, a respawn) is no turn.
        if (std::abs(turn) < 0.5f)
            roll = std::clamp(0.5f * std::atan(turn / kTick * speed / 9.81f), -0.3f, 0.3f);
    }
    if (!std::isfinite(pitch)) pitch = 0.0f;
    if (!std::isfinite(roll)) roll = 0.0f;
    lean.pitch += (pitch - lean.pitch) * 0.15f;
    lean.roll += (roll - lean.roll) * 0.15f;
    lean.amount = std::sqrt(lean.pitch * lean.pitch + lean.roll * lean.roll);
    // Turning about +x tips the head backward (toward +z, behind a body facing −z), about +z
    // toward the left: a forward tip and a lean to the right turn the other way.
    lean.direction = lean.amount > 0.0f ? glm::vec2(-lean.pitch, -lean.roll) / lean.amount : glm::vec2(0.0f);
}

std::optional<glm::mat4> figure_lean_transform(const Player& player, const FigureLean& lean) {
    const glm::vec2 d = lean.direction;
    if (lean.on_foot == 0 || !(lean.amount > 0.01f) || !(glm::dot(d, d) > 1e-6f)) return std::nullopt;
    const glm::quat Y = glm::angleAxis(-player.body_yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::quat X = glm::angleAxis(lean.amount * d.x, glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::quat Z = glm::angleAxis(lean.amount * d.y, glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::vec3 p = player.position + glm::vec3(0.0f, 0.95f, 0.0f);
    return glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(Y * X * Z * glm::inverse(Y)) *
           glm::translate(glm::mat4(1.0f), -p);
}

glm::vec4 exposure_tint(glm::vec4 tint, float exposure) {
    if (!(exposure > 0.05f)) return tint;
    return {tint.r * (1.0f + 0.9f * exposure), tint.g * (1.0f + 0.25f * exposure),
            tint.b * (1.0f - 0.35f * exposure), tint.a};
}

std::vector<glm::mat4> pose_figure(const Player& player, const AvatarState& avatar, float clock,
                                   const ArmsPoseInput& arms, const std::optional<FigureFinish>& finish,
                                   std::vector<models::PosedPart>& parts,
                                   const std::optional<std::array<glm::vec3, 2>>& helm_grips) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& model = *rig.model;
    const glm::mat4 root = glm::rotate(glm::translate(glm::mat4(1.0f), player.position), -player.body_yaw,
                                       glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::vec3 X(root[0]), Y(root[1]), Z(root[2]);
    const auto pivot = [&](size_t bone) {
        const auto& p = model.bones[bone].pivot;
        return glm::vec3(p[0], p[1], p[2]);
    };
    const models::PlayerMotion motion = player_motion_of(player, avatar, clock);
    models::Pose pose = models::player_locomotion_pose(motion);
    models::player_air_pose(motion, pose);
    models::posture_layers(posture_state_of(avatar, clock), pose);
    if (avatar.hang)
        hang_pose({avatar.hang->time, avatar.hang->shimmy, avatar.hang->shimmy_phase, avatar.hang->strain},
                  clock, pose);
    pose_arms(arms, pose, 1.0f, avatar.pose_memory);
    // Swimming, in the air and landing, the clips can swing a limb into the trunk.
    if (avatar.swim_weight > 0.01f || avatar.air_weight > 0.01f || avatar.land_timer > 0.0f) {
        const Slot held = shown_item(arms).item;
        // A gun held ready or an energy weapon (374..473) keeps the arms where the hold put them.
        clear_limbs(pose, arms.gun.has_value() || (held >= 374 && held <= 473));
    }
    play_equipped_emote({clock, player.velocity, player.grounded != 0}, avatar.pose_memory.emote, model,
                        pose);
    express_face(avatar.expression, avatar.expression_state[0], pose.bones[rig.head]);
    // Climbing, the hands reach for the ledge the climb goes over (its approach point on top),
    // a little apart, the elbows down and back.
    if (const auto& climb = avatar.climb) {
        const float h = climb_reach_weight(*climb);
        if (h >= 0.02f) {
            models::Pose reach = pose;
            for (int side = 0; side < 2; ++side) {
                const float sign = side == 0 ? 1.0f : -1.0f;
                const size_t arm = side == 0 ? rig.right_arm : rig.left_arm;
                const size_t forearm = side == 0 ? rig.right_forearm : rig.left_forearm;
                models::solve_two_bone_ik(model, reach, root, arm, forearm,
                                          pivot(forearm) + glm::vec3(0.0f, -0.22f, 0.0f),
                                          climb->approach + 0.2f * sign * X, -0.4f * Y + Z);
            }
            models::blend_poses(pose, reach, h);
        }
    }
    // At a ship's helm both hands hold the wheel.
    if (helm_grips) {
        for (int side = 0; side < 2; ++side) {
            const float sign = side == 0 ? 1.0f : -1.0f;
            const glm::vec3 item = pivot(rig.right_item);
            models::solve_two_bone_ik(model, pose, root, side == 0 ? rig.right_arm : rig.left_arm,
                                      side == 0 ? rig.right_forearm : rig.left_forearm,
                                      {sign * item.x, item.y, item.z}, (*helm_grips)[size_t(side)],
                                      sign * X - 0.55f * Y + 0.2f * Z);
        }
    }
    // A paired finish takes the whole body over 0.12 s and gives it back from its release on.
    if (finish) {
        const float w = finish_blend_weight(finish->sequence, finish->time);
        if (w > 0.001f) models::blend_poses(pose, models::finisher_pose(finish->sequence, finish->time), w);
    }
    auto world = models::pose_world_matrices(*rig.model, pose, root);
    // A tool or weapon clear of the head: turned away from it until it passes 0.04 from it.
    if (is_tool_or_weapon(shown_item(arms).item) && held_item_head_clearance(world) < 0.04f) {
        glm::vec3 n = -glm::vec3(world[rig.right_item][2]);
        n = glm::dot(n, n) > 1e-12f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 v = glm::vec3(world[rig.head] * glm::vec4(0.0f, 0.24f, 0.0f, 1.0f)) -
                            glm::vec3(world[rig.right_item][3]);
        const glm::vec3 c = glm::cross(v, n);
        if (glm::dot(c, c) > 1e-12f) {
            const glm::vec3 axis = glm::normalize(c);
            const models::Pose before = pose;
            for (int k = 1; k <= 12; ++k) {
                pose = before;
                const glm::vec3 turned = glm::angleAxis(float(k) * 0.09f, axis) * n;
                models::aim_bone_towards(*rig.model, pose, world, rig.right_item,
                                         glm::vec3(0.0f, 0.0f, -1.0f), turned);
                const auto tried = models::pose_world_matrices(*rig.model, pose, root);
                const bool clear = held_item_head_clearance(tried) >= 0.04f;
                if (clear || k == 12) {
                    world = tried;
                    break;
                }
            }
        }
    }
    // The whole body leans about its middle; hands holding a climb's ledge or a helm stay put.
    if (!avatar.climb && !helm_grips)
        if (const auto lean = figure_lean_transform(player, avatar.figure))
            for (glm::mat4& m : world)
                m = *lean * m;
    models::emit_model_instances(*rig.model, world,
                                 exposure_tint(avatar_tint(player, avatar), avatar.figure.exposure), parts);
    return world;
}

}  // namespace mf::game
