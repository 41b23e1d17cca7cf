#include "game/creatures/living/creature_cuts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "base/hash.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/remains/corpses.h"
#include "game/creatures/remains/remains.h"
#include "game/creatures/remains/severing.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "models/animated.h"
#include "models/shapes.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

glm::vec3 origin_of(const BonePose& b) {
    return {(*b)[12], (*b)[13], (*b)[14]};
}

bool clear_line(const world::World& world, glm::vec3 from, glm::vec3 to) {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    return length < 0.0005f || !cast_block_ray(world, from, d / length, length).hit;
}

// Three values in [-1, 1] from the three 10-bit fields of a hash of v (the loose blocks' draws).
glm::vec3 fling_draws(uint64_t v) {
    const auto h = static_cast<uint32_t>(base::splitmix64(v + 0x9e3779b97f4a7c15ull));
    return {static_cast<float>(h & 0x3FF) / 511.5f - 1.0f,
            static_cast<float>((h >> 10) & 0x3FF) / 511.5f - 1.0f,
            static_cast<float>((h >> 20) & 0x3FF) / 511.5f - 1.0f};
}

}  // namespace

bool can_sever_with(Slot item, uint8_t swing_kind) {
    if (swing_kind == 2 || swing_kind == 8) return false;
    if (item == item::Sword || item == item::Hatchet) return true;
    const ArsenalWeapon* w = arsenal_weapon(item);
    return w && w->can_sever && w->damage_type == DamageType::Slash;
}

std::string_view hit_sound_name(Slot item) {
    const ArsenalWeapon* w = arsenal_weapon(item);
    if (!w) return "weapon_hit";
    switch (w->damage_type) {
        case DamageType::Slash:
            return "arsenal_hit_slash";
        case DamageType::Pierce:
            return "arsenal_hit_pierce";
        case DamageType::Blunt:
            return "arsenal_hit_blunt";
    }
    return "weapon_hit";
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

void sever_at_killing_blow(CreaturesState& cs, Events& events, EffectsState& effects, const Player& player,
                           const Creature& c, glm::vec3 eye, glm::vec3 view) {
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
        const float yaw = player.yaw;
        const glm::vec3 f{std::sin(yaw), 0.0f, -std::cos(yaw)};
        const glm::vec3 s{std::cos(yaw), 0.0f, std::sin(yaw)};
        limb->velocity =
            f * (std::fabs(r.x) + 2.2f) + s * (1.5f * r.z) + glm::vec3(0.0f, std::fabs(r.y) + 2.6f, 0.0f);
        limb->spin = 9.0f * r;
        add_remains(cs.remains, std::move(*limb), player.position);
    }
    push_sound_at(events, "limb_sever", at, 0.9f, 1.05f - 0.2f * std::clamp(c.size - 1.0f, -0.5f, 0.5f));
    const float yaw = player.yaw;
    spray_gore(effects, at, {std::sin(yaw), 0.0f, -std::cos(yaw)}, !sp.undead, c.id, 16);
}

}  // namespace mf::game
