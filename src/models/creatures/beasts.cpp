#include "models/creatures/beasts.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "base/num.h"
#include "base/panic.h"
#include "models/held/arrow.h"
#include "models/posing.h"

namespace mf::models {
namespace {

// The first clip present among the names; missing all of them is fatal.
const Clip* first_clip(const Model& model, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (const Clip* c = find_clip(model, n)) return c;
    return &clip_named(model, *names.begin());
}

struct BeastTiming {
    float windup, follow, end, recoil;
};
BeastTiming timing_of(BeastKind kind) {
    return kind == BeastKind::Rirarod ? BeastTiming{0.62f, 0.65f, 1.27f, 0.26f}
                                      : BeastTiming{0.475f, 0.555f, 1.03f, 0.32f};
}

}  // namespace

float beast_windup(BeastKind kind) {
    return timing_of(kind).windup;
}

float clip_hit_time(const Clip& clip) {
    for (const auto& [time, effect, bone] : clip.events)
        if (effect == "impact" || effect == "slash" || effect == "blood" || effect == "hit") return time;
    return 0.45f * clip.length;
}

std::optional<size_t> lowest_leg_bone(const Model& model) {
    const auto world = pose_world_matrices(model, rest_pose(model), glm::mat4(1.0f));
    std::optional<size_t> best;
    float low = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < model.bones.size(); ++i) {
        const Bone& b = model.bones[i];
        if (!b.shape) continue;
        if (b.name.find("leg") == std::string::npos && b.name.find("shin") == std::string::npos) continue;
        const glm::vec3 pivot{b.pivot[0], b.pivot[1], b.pivot[2]};
        const float y = glm::vec3(world[i] * glm::vec4(sole_position(model, i) - pivot, 1.0f)).y;
        if (y < low) {
            low = y;
            best = i;
        }
    }
    return best;
}

BeastRig build_beast_rig(const Model& m, BeastKind kind) {
    BeastRig r;
    r.model = &m;
    if (kind == BeastKind::Rirarod) {
        r.side_masks = {bone_subtree_mask(m, bone_index(m, "head")),
                        bone_subtree_mask(m, bone_index(m, "head"))};
    } else {
        r.side_masks = {bone_subtree_mask(m, bone_index(m, "front_right_leg")),
                        bone_subtree_mask(m, bone_index(m, "front_left_leg"))};
    }
    r.idle = &clip_named(m, "idle");
    r.combat_idle = first_clip(m, {"combat_idle", "idle_alert", "idle"});
    r.walk = &clip_named(m, "walk");
    r.run = first_clip(m, {"run", "walk"});
    r.attack = &clip_named(m, "attack");
    r.attack_hit = clip_hit_time(*r.attack);
    r.lunge = kind == BeastKind::Thornhound ? first_clip(m, {"leap_bite", "attack"}) : r.attack;
    r.lunge_hit = clip_hit_time(*r.lunge);
    r.hurt = first_clip(m, {"hurt", "hit_front"});
    r.heavy_hurt = first_clip(m, {"hit_heavy_front", "hit_knockdown", "hurt"});
    r.death_fall = first_clip(m, {"death_fall_front", "death"});
    r.death = &clip_named(m, "death");
    r.walk_stride = r.walk->length;
    r.run_stride = 3.0f * r.run->length;
    if (const auto leg = lowest_leg_bone(m)) {
        if (const float s = clip_ground_stride(m, *r.walk, *leg); s > 0.05f) r.walk_stride = s;
        if (const float s = clip_ground_stride(m, *r.run, *leg); s > 0.05f) r.run_stride = s;
    }
    return r;
}

const std::array<BeastRig, 2>& beast_rigs() {
    static const std::array<BeastRig, 2> rigs = {
        build_beast_rig(animated_model("rirarod"), BeastKind::Rirarod),
        build_beast_rig(animated_model("thornhound"), BeastKind::Thornhound)};
    return rigs;
}

size_t draw_animated_actor(const Beast& beast, float t, const std::optional<BeastFinish>& finish,
                           std::vector<PosedPart>& parts, TileSlotFn tile_slot) {
    const auto& rigs = beast_rigs();
    return draw_animated_actor(rigs[beast.kind == BeastKind::Rirarod ? 0 : 1], beast, t, finish, parts,
                               tile_slot);
}

size_t draw_animated_actor(const BeastRig& r, const Beast& beast, float t,
                           const std::optional<BeastFinish>& finish, std::vector<PosedPart>& parts,
                           TileSlotFn tile_slot) {
    const Model& m = *r.model;
    const BeastTiming k = timing_of(beast.kind);
    // 1. Idle, offset per beast so a pack does not breathe in step; the combat stance on the run.
    Pose p = sample_clip(m, *r.idle, float(beast.id % 17) * 0.37f + t);
    if (beast.gait == 1) blend_poses(p, sample_clip(m, *r.combat_idle, t), 0.6f);
    // 2. Locomotion, phased by the distance walked.
    const float w = clamp01(beast.move_weight);
    if (w > 0.02f) {
        const Clip& gait = beast.gait == 1 ? *r.run : *r.walk;
        const float stride = beast.gait == 1 ? r.run_stride : r.walk_stride;
        const float ct = beast.move_distance / std::max(stride, 0.05f) * gait.length;
        blend_poses(p, sample_clip(m, gait, ct), smooth(std::min(w * 1.6f, 1.0f)));
    }
    // 3. Attack: the clip runs to its hit over the wind-up, then through the follow-through.
    if (beast.attack_flag != 2 && beast.attack_item != 0 && beast.attack_cooldown <= 0.0f) {
        const float a = beast.attack_time;
        const bool lunge = beast.attack_side < 0.0f;
        const Clip& clip = lunge ? *r.lunge : *r.attack;
        const float hit = lunge ? r.lunge_hit : r.attack_hit;
        const float ct = a < k.windup ? hit * a / k.windup
                                      : hit + std::min((a - k.windup) / k.follow, 1.0f) * (clip.length - hit);
        const float weight = smooth(clamp01(a / 0.12f)) * smooth(clamp01((k.end - a) / 0.15f));
        blend_poses(p, sample_clip(m, clip, ct), weight);
    }
    // 4. Hurt flinch.
    if (beast.state == 2 && beast.hurt_time > 0.0f) {
        const float kh = 1.0f - beast.hurt_time / 0.18f;
        const float weight = std::max(std::sin(kh * base::kPi), 0.0f) * 0.9f + 0.1f;
        blend_poses(p, sample_clip(m, *r.hurt, r.hurt->length * kh * 0.8f), weight);
    }
    // 5. Reactions of a finisher script.
    if (finish) {
        const float T = finish->time;
        const std::pair<float, uint8_t>* last = nullptr;
        for (const auto& e : finish->events)
            if (e.first <= T && e.second != 2 && e.first < finish->kill) last = &e;
        if (last) {
            const Clip& clip = last->second == 1 ? *r.heavy_hurt : *r.hurt;
            blend_poses(p, sample_clip(m, clip, T - last->first), smooth(clamp01((T - last->first) / 0.08f)));
        }
    }
    // 6. Death, sinking into the ground late.
    float sink = 0.0f;
    if (beast.state != 2) {
        const Clip& clip = beast.fall_side >= 0.0f ? *r.death : *r.death_fall;
        blend_poses(p, sample_clip(m, clip, beast.death_time), smooth(clamp01(beast.death_time / 0.1f)));
        sink = 0.43f * smooth(clamp01((beast.death_time - 2.34f) / 0.46f));
    }
    // 7. Root: the finish offsets and the recoil of the death blow.
    const float f = finish ? finish->forward : 0.0f;
    const float yo = finish ? finish->yaw_offset : 0.0f;
    const float h = finish ? finish->height : 0.0f;
    float recoil = 0.0f;
    if (beast.state != 2) {
        const float u = 1.0f - clamp01(beast.death_time / 0.24f);
        recoil = 1.0f - u * u;
    }
    const float d = f - recoil * k.recoil;
    const glm::vec3 at{beast.position.x + std::sin(beast.yaw) * d, beast.position.y + h - sink,
                       beast.position.z - std::cos(beast.yaw) * d};
    const glm::mat4 root =
        glm::rotate(glm::translate(glm::mat4(1.0f), at), -(beast.yaw + yo), glm::vec3(0.0f, 1.0f, 0.0f));
    const auto world = pose_world_matrices(m, p, root);
    // 9. Red flash while hurt.
    const float kt = clamp01(beast.hurt_time / 0.18f);
    const glm::vec4 tint{1.0f + 1.6f * kt, 1.0f - 0.26f * kt, 1.0f - 0.52f * kt, 1.0f};
    // 10-11. The side mask's bones come second, so a caller can treat them apart.
    const float v = beast.state == 2 ? (finish ? finish->side : 1.0f) : beast.fall_side;
    const BoneMask& mask = r.side_masks[v < 0.0f ? 0 : 1];
    BoneMask outside(mask.size());
    for (size_t i = 0; i < mask.size(); ++i)
        outside[i] = mask[i] ? 0 : 1;
    push_bone_instances(m, world, parts, tint, BoneFilter::mask_and_one_exclusion(outside, std::nullopt),
                        tile_slot);
    const size_t second = parts.size();
    push_bone_instances(m, world, parts, tint, BoneFilter::mask_and_one_exclusion(mask, std::nullopt),
                        tile_slot);
    return second;
}

void draw_stuck_arrow(const BodyOverlay& body, const Model& model, std::span<const glm::mat4> bones,
                      std::vector<PosedPart>& parts) {
    if (body.body_state == 0 || body.body_state == 2) return;
    if (body.arrow.bone >= bones.size() || body.arrow.bone >= model.bones.size())
        panic("arrow bone " + std::to_string(body.arrow.bone) + " beyond the model's bones");
    const glm::mat4& wb = bones[body.arrow.bone];
    glm::vec3 d = glm::mat3(wb) * body.arrow.direction;
    const float len = glm::length(d);
    d = len > 0.0f ? d / len : glm::vec3(0.0f, 1.0f, 0.0f);
    const auto& pv = model.bones[body.arrow.bone].pivot;
    const glm::vec3 p = glm::vec3(wb * glm::vec4(body.arrow.point - glm::vec3(pv[0], pv[1], pv[2]), 1.0f));
    push_arrow_instances(p - 0.12f * d, -d, parts);
}

float settle_dead_creature(const BodyOverlay& body, float x, float sink, std::span<PosedPart> parts,
                           const std::vector<ShapeBox>& bounds) {
    if (body.body_state == 2) return 0.0f;
    float lowest = std::numeric_limits<float>::infinity();
    for (const PosedPart& p : parts) {
        if (p.shape == 0) continue;
        const ShapeBox& b = bounds.at(p.shape);
        const glm::mat4& m = p.model;
        const float y =
            m[3][1] + m[0][1] * b.centre[0] + m[1][1] * b.centre[1] + m[2][1] * b.centre[2] -
            (std::abs(m[0][1]) * b.half[0] + std::abs(m[1][1]) * b.half[1] + std::abs(m[2][1]) * b.half[2]);
        lowest = std::min(lowest, y);
    }
    if (lowest == std::numeric_limits<float>::infinity()) return 0.0f;
    const float shift = body.ground + 0.01f - sink - lowest;
    const float end = body.death_start + body.death_length / body.death_rate;
    const float o = body.stage == 4 ? 0.0f : smooth(clamp01((x - end) * 4.0f));
    const float applied = shift > 0.0f ? shift : o * shift;
    for (PosedPart& p : parts)
        p.model[3][1] += applied;
    return applied;
}

float settle_dead_creature(const BodyOverlay& body, float x, float sink, std::span<PosedPart> parts) {
    return settle_dead_creature(body, x, sink, parts, shape_bounds());
}

}  // namespace mf::models
