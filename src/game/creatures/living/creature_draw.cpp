#include "game/creatures/living/creature_draw.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>
#include <string>

#include "base/num.h"
#include "base/panic.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/goblin_archery.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/living/water_state.h"
#include "game/creatures/remains/corpses.h"
#include "game/creatures/species.h"
#include "game/destruction/effect_boxes.h"
#include "models/bones.h"
#include "models/held/arrow.h"
#include "world/core/terrain_hash.h"
#include "world/mesh/fixture_instances.h"

namespace mf::game {

namespace {

constexpr uint8_t kBirdFamily = 5;
constexpr uint8_t kFishFamily = 6;

glm::quat axis_turn(float angle, const glm::vec3& axis) {
    const float h = 0.5f * angle;
    return glm::quat(std::cos(h), axis * std::sin(h));
}

}  // namespace

float creature_draw_distance(uint8_t family, float detail_factor) {
    const float base = family == kBirdFamily ? 96.0f : family == kFishFamily ? 44.0f : 80.0f;
    return base * ((detail_factor - 1.0f) * 0.5f + 1.0f);
}

float death_sink(const Creature& c, float t) {
    const DeathMotion& r = c.death_motion;
    float start;
    if (r.tag == 2) {
        start = std::max(rig_of_kind(c.kind).length(c.clip), 1.0f) + 1.6f;
    } else {
        start = r.style == 4 ? 4.0f : r.stop / r.speed + r.delay + 1.6f;
        start = std::clamp(start, 2.9f, 3.5f);
    }
    const float a = std::clamp((t - start) / 0.9f, 0.0f, 1.0f);
    return std::min(species_of(c.kind).height, 0.9f) * a * 0.6f;
}

glm::mat4 creature_root_transform(const Creature& c) {
    const SpeciesRecord& sp = species_of(c.kind);
    glm::vec3 at = c.position;
    float heading = c.yaw, roll = 0.0f, pitch = 0.0f;
    const float flat = std::hypot(c.velocity.x, c.velocity.z);
    if (sp.family == kBirdFamily && (c.state == kCruise || c.state == kLanding)) {
        const float climb = std::atan2(c.velocity.y, std::max(flat, 0.5f));
        roll = std::clamp(-0.35f * c.turn_rate, -0.6f, 0.6f);
        pitch = std::clamp(0.6f * climb, -0.5f, 0.5f);
    }
    if (sp.family == kFishFamily) {
        // A fish's position is its middle; the octopus sits on its own.
        if (c.kind != 30) {
            at.y -= 0.5f * sp.height * c.size;
            pitch = std::clamp(std::atan2(c.velocity.y, std::max(flat, 0.2f)), -0.6f, 0.6f);
        }
        if (c.state == kDying) roll = std::min(c.state_time / 0.8f, 1.0f) * base::kPi;
    }
    if (c.water.seeking_shore && c.health != 0) {
        const float a = c.water.swim_time;
        roll += 0.28f * std::sin(11.0f * a) + 0.12f * std::sin(4.7f * a);
        pitch += 0.22f * std::cos(8.3f * a);
    }
    if (c.state == kDying) {
        const DeathMotion& r = c.death_motion;
        const float t = c.state_time;
        if (r.tag != 2) {
            if (r.style == 4) {
                const float g = world::smooth01(t / 2.6f);
                const float side = g * (0.9f + 0.08f * std::sin(1.3f * t));
                roll += (c.id & 1) ? -side : side;
                pitch += -0.55f * g;
            } else {
                const float d = std::max(r.stop / r.speed, 0.2f);
                heading += world::smooth01(t / 0.4f) * r.turn;
                pitch += r.lean * r.fall_sign * world::smooth01((t - r.delay) / d);
            }
        }
        at.y -= death_sink(c, t);
    }
    const glm::quat q = axis_turn(-heading, {0.0f, 1.0f, 0.0f}) * axis_turn(roll, {0.0f, 0.0f, 1.0f}) *
                        axis_turn(pitch, {1.0f, 0.0f, 0.0f});
    glm::mat4 m = glm::mat4_cast(q);
    for (int i = 0; i < 3; ++i)
        m[i] *= c.size;
    m[3] = glm::vec4(at, 1.0f);
    return m;
}

glm::vec4 creature_colour(const Creature& c) {
    const float f = std::clamp(c.flinch / 0.18f, 0.0f, 1.0f);
    float s = 1.0f;
    if (c.state == kDying && c.death_motion.tag != 2 && c.death_motion.style == 5) {
        const float g = std::clamp(c.state_time / 1.4f, 0.0f, 1.0f);
        s = 1.0f - 0.65f * g * g * (3.0f - 2.0f * g);
    }
    return {s * (1.0f + 1.6f * f), s * (1.0f - 0.26f * f), s * (1.0f - 0.52f * f), 1.0f};
}

void draw_creature(const Creature& c, std::vector<models::PosedPart>& parts, models::TileSlotFn tile_slot,
                   const std::vector<bool>* severed, const LookTarget* look) {
    const CreatureRig& rig = rig_of_kind(c.kind);
    const models::Model& model = *rig.model;
    models::Pose pose = rig_pose(c, rig);
    // The young carry big heads: a newborn's is 1.42 times its grown size.
    if (c.growth < 1.0f && rig.life.head_bone)
        pose.bones[*rig.life.head_bone].scale *= 1.0f + 0.42f * (1.0f - c.growth);
    if (look) creature_life_pose(c, rig.life, pose, *look);
    const std::optional<GoblinBow> bow = goblin_bow_pose(c, pose);
    const std::vector<glm::mat4> world = models::pose_world_matrices(model, pose, creature_root_transform(c));
    const glm::vec4 tint = creature_colour(c);
    const bool headless = c.headless && rig.head_mask;
    if (!headless && !severed && !bow) {
        models::push_bone_instances(model, world, parts, tint, models::BoneFilter::all(), tile_slot);
    } else {
        models::BoneMask kept(model.bones.size(), 1);
        for (size_t j = 0; j < kept.size(); ++j) {
            if (headless && j < rig.head_mask->size() && (*rig.head_mask)[j]) kept[j] = 0;
            if (severed && j < severed->size() && (*severed)[j]) kept[j] = 0;
            // The goblin's own blade is put away while its bow is out.
            if (bow && goblin_archery().hand_item_mask.at(j)) kept[j] = 0;
        }
        models::push_bone_instances(model, world, parts, tint,
                                    models::BoneFilter::mask_and_exclusion_list(kept, {}), tile_slot);
    }
    if (bow) push_bow_instances(*bow, world, parts);
    if (c.state == kDying) push_stuck_arrow(c, world, parts);
}

void push_stuck_arrow(const Creature& c, std::span<const glm::mat4> bones,
                      std::vector<models::PosedPart>& parts) {
    const DeathMotion& r = c.death_motion;
    if (r.tag != 1) return;
    const models::Model& model = *rig_of_kind(c.kind).model;
    if (r.stuck_bone >= bones.size() || r.stuck_bone >= model.bones.size())
        panic("stuck arrow bone " + std::to_string(r.stuck_bone) + " beyond the bones of " + model.id);
    const glm::mat4& m = bones[r.stuck_bone];
    const auto& pivot = model.bones[r.stuck_bone].pivot;
    const glm::vec3 point =
        glm::vec3(m * glm::vec4(r.stuck_point - glm::vec3(pivot[0], pivot[1], pivot[2]), 1.0f));
    glm::vec3 dir = glm::mat3(m) * r.stuck_dir;
    const float len = glm::length(dir);
    dir = len > 0.0f && std::isfinite(len) ? dir / len : glm::vec3(0.0f, 1.0f, 0.0f);
    models::push_arrow_instances(point - 0.12f * dir, -dir, parts);
}

void draw_breath_bar(const glm::vec3& p, const glm::vec3& v, float fraction,
                     std::vector<models::PosedPart>& parts) {
    const float a = std::atan2(v.x - p.x, v.z - p.z);
    const glm::vec3 right{std::cos(a), 0.0f, -std::sin(a)};
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    const glm::vec3 front{std::sin(a), 0.0f, std::cos(a)};
    auto bar = [&](float w, float h, float d, const glm::vec3& at, const glm::vec4& colour) {
        parts.push_back(effect_box_part(glm::mat4(glm::vec4(w * right, 0.0f), glm::vec4(h * up, 0.0f),
                                                  glm::vec4(d * front, 0.0f), glm::vec4(at, 1.0f)),
                                        colour, world::kLightTile));
    };
    bar(0.67f, 0.12f, 0.012f, p, {0.015f, 0.025f, 0.035f, 1.0f});
    const float w = std::clamp(fraction, 0.0f, 1.0f) * 0.62f;
    if (w > 0.004f) {
        const glm::vec3 at = p - 0.5f * (0.62f - w) * right + 0.004f * front;
        bar(w, 0.075f, 0.02f, at,
            fraction < 0.3f ? glm::vec4(1.0f, 0.32f, 0.14f, 1.0f) : glm::vec4(0.24f, 0.66f, 1.0f, 1.0f));
    }
}

void draw_creatures(const CreaturesState& state, const glm::vec3& v, float detail_factor,
                    std::vector<models::PosedPart>& parts, models::TileSlotFn tile_slot,
                    const LookTarget* look) {
    for (const Creature& c : state.creatures) {
        const float d = creature_draw_distance(species_of(c.kind).family, detail_factor);
        const glm::vec3 off = c.position - v;
        if (glm::dot(off, off) > d * d) continue;
        if (std::find(state.corpsed_creatures.begin(), state.corpsed_creatures.end(), c.id) !=
            state.corpsed_creatures.end())
            continue;
        draw_creature(c, parts, tile_slot, severed_flags(state, c.id), look);
    }
    for (const Creature& c : state.creatures) {
        const float cap = breath_capacity(c.water.swim_class);
        if (c.health == 0 || cap <= 0.0f || c.water.air >= cap - 0.05f) continue;
        const glm::vec3 p = c.position + glm::vec3(0.0f, species_of(c.kind).height * c.size + 0.3f, 0.0f);
        const glm::vec3 off = p - v;
        if (glm::dot(off, off) < 784.0f)
            draw_breath_bar(p, v, std::clamp(c.water.air / cap, 0.0f, 1.0f), parts);
    }
    for (const HostileCreature& c : state.hostiles) {
        const float cap = breath_capacity(c.water.swim_class);
        if (c.health == 0 || cap <= 0.0f || c.water.air >= cap - 0.05f) continue;
        const float over = c.kind == CreatureKind::Rirarod ? 2.14f : 1.38f;
        const glm::vec3 p = c.position + glm::vec3(0.0f, over, 0.0f);
        const glm::vec3 off = p - v;
        if (glm::dot(off, off) < 784.0f)
            draw_breath_bar(p, v, std::clamp(c.water.air / cap, 0.0f, 1.0f), parts);
    }
    for (const CreatureArrow& a : state.arrows) {
        const glm::vec3 off = a.position - v;
        if (glm::dot(off, off) >= 3600.0f) continue;
        const float inv = 1.0f / glm::length(a.velocity);
        const bool usable = std::isfinite(inv) && inv > 0.0f;
        models::push_arrow_instances(a.position, usable ? a.velocity * inv : glm::vec3(0.0f, 0.0f, -1.0f),
                                     parts);
    }
}

}  // namespace mf::game
