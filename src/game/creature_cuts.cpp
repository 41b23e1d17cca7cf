#include "game/creature_cuts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "base/hash.h"
#include "game/actions/loose_blocks.h"
#include "game/avatar/world_probes.h"
#include "game/creatures/corpses.h"
#include "game/creatures/creature.h"
#include "game/creatures/remains.h"
#include "game/creatures/rig.h"
#include "game/creatures/severing.h"
#include "game/game.h"
#include "game/records/weapon_catalogue.h"
#include "models/animated.h"
#include "models/shapes.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr std::array<std::array<float, 4>, 5> kGoreColours{{
    {0.2f, 0.21f, 0.16f, 1.0f},
    {0.34f, 0.33f, 0.27f, 1.0f},
    {0.34f, 0.012f, 0.025f, 1.0f},
    {0.17f, 0.006f, 0.016f, 1.0f},
    {0.48f, 0.029f, 0.039f, 1.0f},
}};
constexpr std::array<float, 4> kBoneChips{0.74f, 0.71f, 0.62f, 1.0f};
constexpr float kBoneAge = 1296.0f;  // a body is bare bones from this age

glm::vec3 origin_of(const BonePose& b) {
    return {(*b)[12], (*b)[13], (*b)[14]};
}

bool clear_line(const world::World& world, glm::vec3 from, glm::vec3 to) {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    return length < 0.0005f || !cast_block_ray(world, from, d / length, length).hit;
}

glm::vec3 fling_draws(uint64_t v) {
    return unit_triple(static_cast<uint32_t>(base::splitmix64(v + kGoldenStep)));
}

}  // namespace

bool can_sever_with(Slot item, uint8_t swing_kind) {
    if (swing_kind == 2 || swing_kind == 8) return false;
    if (item == item::Sword || item == item::Hatchet) return true;
    const ArsenalWeapon* w = arsenal_weapon(item);
    return w && w->can_sever && w->damage_type == DamageType::Slash;
}

void spray_gore(Game& game, glm::vec3 point, glm::vec3 v, bool bleeds, uint64_t seed, uint32_t count) {
    uint64_t state = seed + kGoldenStep;
    for (uint32_t i = 0; i < count; ++i) {
        const glm::vec3 r = unit_triple(static_cast<uint32_t>(base::splitmix64(state)));
        state += 31;
        const float size = std::fabs(r.z) * 0.035f + 0.03f;
        const auto& colour = kGoreColours[bleeds ? 2 + i % 3 : i % 2];
        spawn_debris_piece(game.effects, point + 0.05f * r,
                           {1.5f * r.x + 1.3f * v.x, 1.1f * r.y + 1.3f * v.y + 1.3f, 1.5f * r.z + 1.3f * v.z},
                           glm::vec3(size), colour, bleeds ? 2 : 0, std::fabs(r.y) * 0.35f + 0.4f);
    }
}

std::vector<size_t> bodies_hit_by_swing(const Remains& remains, glm::vec3 origin, float reach,
                                        glm::vec2 facing, float cos_limit, const world::World& world) {
    std::vector<size_t> out;
    for (size_t i = 0; i < remains.bodies.size(); ++i) {
        const Body& b = remains.bodies[i];
        const glm::vec3 C = body_centre(b);
        if (std::fabs(C.y - origin.y) > 1.6f) continue;
        const float h = std::min(body_radius(b), 1.2f) * 0.6f;
        const glm::vec2 flat{C.x - origin.x, C.z - origin.z};
        const float D = glm::length(flat);
        if (D > reach + h) continue;
        if (D > h + 0.3f && glm::dot(flat / D, facing) < cos_limit) continue;
        if (!clear_line(world, origin, C + glm::vec3(0.0f, 0.1f, 0.0f))) continue;
        out.push_back(i);
    }
    return out;
}

void push_body(Body& body, glm::vec3 impulse, uint64_t seed) {
    float m = 0.2f;
    if (const models::Model* model = body_model(body)) {
        const std::vector<models::ShapeBox>& bounds = models::shape_bounds();
        float sum = 0.0f;
        for (size_t i = 0; i < body.bones.size() && i < model->bones.size(); ++i) {
            if (!body.bones[i]) continue;
            const auto id = models::bone_shape_id(*model, i);
            if (!id || *id >= bounds.size()) continue;
            const auto& half = bounds[*id].half;
            const glm::mat3 axes(glm::make_mat4(body.bones[i]->data()));
            const float lengths = glm::length(axes[0]) * glm::length(axes[1]) * glm::length(axes[2]);
            const float hand = glm::determinant(axes) < 0.0f ? -1.0f : 1.0f;
            sum += 8.0f * half[0] * half[1] * half[2] * lengths * hand;
        }
        m = std::clamp(12.0f * sum, 0.2f, 5.0f);
    }
    body.velocity += impulse / std::sqrt(m);
    const glm::vec3 u = fling_draws(seed);
    if (body.limb)
        body.spin += 7.0f * u;
    else
        body.spin.y += 2.4f * u.x;
    prepare_joints(body);
    const float strength = 0.8f * glm::length(impulse) + 2.5f;
    for (size_t i = 0; i < body.flop_velocity.size(); ++i)
        body.flop_velocity[i] += strength * fling_draws(seed ^ (uint64_t(i + 1) * 40503u));
    body.awake = true;
}

void sever_at_killing_blow(Game& game, const Creature& c, glm::vec3 eye, glm::vec3 view) {
    CreaturesState& cs = game.creatures;
    const models::Model& model = *rig_of_kind(c.kind).model;
    const SpeciesRecord& sp = species_of(c.kind);
    std::vector<BonePose> bones = creature_world_bones(cs, c);
    const auto b = pick_sever_bone(model, bones, eye, view, sp.height * 0.22f * c.size + 0.3f);
    if (!b) return;
    const glm::vec3 at = origin_of(bones[*b]);
    std::vector<BonePose> part = split_off_subtree(model, bones, *b);

    std::vector<bool> flags(model.bones.size(), false);
    if (const std::vector<bool>* old = severed_flags(cs, c.id)) flags = *old;
    const models::BoneMask mask = models::bone_subtree_mask(model, *b);
    for (size_t i = 0; i < flags.size() && i < mask.size(); ++i)
        flags[i] = flags[i] || mask[i] != 0;
    std::erase_if(cs.severed_bones, [&](const auto& e) { return e.first == c.id; });
    cs.severed_bones.emplace_back(c.id, std::move(flags));

    cs.next_body_id += 1;
    const uint64_t new_id = cs.next_body_id;
    if (std::optional<Body> limb =
            make_corpse(new_id, model, sp.name, std::move(part), c.yaw, glm::vec4(1.0f))) {
        limb->limb = true;
        limb->bleeds = !sp.undead;
        const glm::vec3 r = fling_draws(c.id ^ new_id);
        const float yaw = game.avatar.yaw;
        const glm::vec3 f{std::sin(yaw), 0.0f, -std::cos(yaw)};
        const glm::vec3 s{std::cos(yaw), 0.0f, std::sin(yaw)};
        limb->velocity =
            f * (std::fabs(r.x) + 2.2f) + s * (1.5f * r.z) + glm::vec3(0.0f, std::fabs(r.y) + 2.6f, 0.0f);
        limb->spin = 9.0f * r;
        add_remains(cs.remains, std::move(*limb), game.avatar.position);
    }
    push_sound_at(game, "limb_sever", at, 0.9f, 1.05f - 0.2f * std::clamp(c.size - 1.0f, -0.5f, 0.5f));
    const float yaw = game.avatar.yaw;
    spray_gore(game, at, {std::sin(yaw), 0.0f, -std::cos(yaw)}, !sp.undead, c.id, 16);
}

void swing_on_bodies(Game& game, const world::World& world, Slot item, uint8_t swing_kind, glm::vec3 origin,
                     float reach, glm::vec2 facing, float cos_limit, glm::vec3 eye, glm::vec3 view,
                     float impulse) {
    CreaturesState& cs = game.creatures;
    const std::vector<size_t> hit = bodies_hit_by_swing(cs.remains, origin, reach, facing, cos_limit, world);
    const bool cuts = can_sever_with(item, swing_kind);
    const auto ticks = static_cast<uint64_t>(std::max(game.clock * 60.0f, 0.0f));
    std::vector<Body> parts;
    for (const size_t i : hit) {
        Body& body = cs.remains.bodies[i];
        const glm::vec3 C = body_centre(body);
        const bool bones_only = body.age >= kBoneAge;
        glm::vec2 d{C.x - game.avatar.position.x, C.z - game.avatar.position.z};
        d = glm::length(d) > 0.0f ? glm::normalize(d) : facing;
        push_body(body, {d.x * (impulse + 1.2f), 0.8f, d.y * (impulse + 1.2f)}, uint64_t(i) ^ ticks);
        push_sound_at(game, bones_only ? "bone_crack" : "corpse_thud", C, 0.75f, 1.0f);
        if (!cuts && !(bones_only && item == item::Warhammer)) {
            spray_gore(game, C, glm::vec3(d.x, 0.0f, d.y), body.bleeds, body.id, 6);
            continue;
        }
        const models::Model* model = body_model(body);
        if (!model) continue;
        const std::vector<BonePose> bones = remains_world_bones(body);
        const auto b =
            pick_sever_bone(*model, bones, eye, view, std::min(body_radius(body), 1.6f) * 0.25f + 0.35f);
        if (!b) continue;
        if (body.limb) {
            // A limb that is nothing but the cut subtree stays whole.
            const models::BoneMask mask = models::bone_subtree_mask(*model, *b);
            bool outside = false;
            for (size_t k = 0; k < body.bones.size(); ++k)
                if (body.bones[k] && !(k < mask.size() && mask[k])) outside = true;
            if (!outside) continue;
        }
        const glm::vec3 at = bones[*b] ? origin_of(bones[*b]) : C;
        cs.next_body_id += 1;
        const uint64_t new_id = cs.next_body_id;
        if (std::optional<Body> part = sever_body(body, *b, new_id)) {
            const glm::vec3 r = fling_draws(new_id);
            part->velocity = glm::vec3(d.x, 0.0f, d.y) * (std::fabs(r.x) + 2.0f) +
                             glm::vec3(0.0f, std::fabs(r.y) + 2.2f, 0.0f);
            part->spin = 8.0f * r;
            parts.push_back(std::move(*part));
        }
        if (bones_only) {
            push_sound_at(game, "bone_crack", at, 0.9f, 0.9f);
            spawn_debris_burst(game.effects, at, new_id, kBoneChips, 6);
        } else {
            push_sound_at(game, "limb_sever", at, 0.9f, 1.0f);
            spray_gore(game, at, glm::vec3(d.x, 0.0f, d.y), body.bleeds, new_id, 12);
        }
    }
    for (Body& part : parts)
        add_remains(cs.remains, std::move(part), game.avatar.position);
}

}  // namespace mf::game
