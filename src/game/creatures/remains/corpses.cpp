#include "game/creatures/remains/corpses.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "base/log.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_draw.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/remains/remains.h"
#include "game/creatures/species.h"
#include "models/animated.h"

namespace mf::game {
namespace {

// The tick captures a pose whatever the renderer holds resident: a creature model's layer is its
// material, so the bodies made are the same on every machine.
models::TileAnswer capture_slot(uint32_t tile) {
    return {true, tile};
}

float limit_one(float v) {
    return v > 1.0f ? 1.0f : v;  // a NaN passes through
}

}  // namespace

glm::vec4 capture_tint(std::span<const models::PosedPart> capture, uint32_t layer) {
    for (const models::PosedPart& part : capture)
        if (part.packed_material == layer && part.shape != 0)
            return {limit_one(part.tint.r), limit_one(part.tint.g), limit_one(part.tint.b), part.tint.a};
    return glm::vec4(1.0f);
}

std::vector<BonePose> remains_pose_from_rig(const models::Model& model,
                                            std::span<const models::PosedPart> capture, uint32_t layer) {
    std::vector<BonePose> bones(model.bones.size());
    for (const models::PosedPart& part : capture) {
        if (part.packed_material != layer || part.shape == 0) continue;
        for (size_t i = 0; i < bones.size(); ++i) {
            if (bones[i]) continue;
            const auto id = models::bone_shape_id(model, i);
            if (!id || *id != part.shape) continue;
            std::array<float, 16> m{};
            const float* p = glm::value_ptr(part.model);
            std::copy(p, p + 16, m.begin());
            bones[i] = m;
            break;
        }
    }
    return bones;
}

std::optional<Body> make_corpse(uint64_t id, const models::Model& model, std::string name,
                                std::vector<BonePose> bones, float yaw, glm::vec4 tint) {
    glm::vec3 sum{0.0f};
    size_t n = 0;
    for (const BonePose& b : bones)
        if (b) {
            sum += glm::vec3((*b)[12], (*b)[13], (*b)[14]);
            ++n;
        }
    if (n == 0) return std::nullopt;
    const glm::vec3 c = sum / float(n);
    const glm::quat q(std::cos(-yaw * 0.5f), 0.0f, std::sin(-yaw * 0.5f), 0.0f);
    const glm::mat4 inverse = glm::inverse(glm::translate(glm::mat4(1.0f), c) * glm::mat4_cast(q));
    for (BonePose& b : bones)
        if (b) {
            const glm::mat4 m = inverse * glm::make_mat4(b->data());
            const float* p = glm::value_ptr(m);
            std::copy(p, p + 16, b->begin());
        }
    Body body;
    body.tint = tint;
    body.rotation = q;
    body.model = model.id;
    body.name = std::move(name);
    body.bones = std::move(bones);
    body.id = id;
    body.position = c;
    body.bleeds = true;
    body.awake = true;
    return body;
}

float corpse_time(const Creature& c) {
    const DeathMotion& r = c.death_motion;
    if (r.tag == 2) return 1.4f;
    if (r.style == 4) return 2.7f;
    return std::clamp(r.stop / r.speed + r.delay + 0.3f, 0.6f, 2.8f);
}

const std::vector<bool>* severed_flags(const CreaturesState& state, uint64_t id) {
    for (const auto& [creature, flags] : state.severed_bones)
        if (creature == id) return &flags;
    return nullptr;
}

std::vector<BonePose> creature_world_bones(const CreaturesState& state, const Creature& c) {
    std::vector<models::PosedPart> capture;
    draw_creature(c, capture, capture_slot, severed_flags(state, c.id));
    const models::Model& model = *rig_of_kind(c.kind).model;
    return remains_pose_from_rig(model, capture, model.material);
}

void make_creature_corpses(CreaturesState& state, glm::vec3 viewer) {
    for (const Creature& c : state.creatures) {
        if (c.state != kDying || c.state_time < corpse_time(c)) continue;
        if (std::find(state.corpsed_creatures.begin(), state.corpsed_creatures.end(), c.id) !=
            state.corpsed_creatures.end())
            continue;
        state.corpsed_creatures.push_back(c.id);
        std::vector<models::PosedPart> capture;
        draw_creature(c, capture, capture_slot, severed_flags(state, c.id));
        const models::Model& model = *rig_of_kind(c.kind).model;
        const uint32_t layer = model.material;
        std::vector<BonePose> bones = remains_pose_from_rig(model, capture, layer);
        const glm::vec4 tint = capture_tint(capture, layer);
        const SpeciesRecord& sp = species_of(c.kind);
        state.next_body_id += 1;
        std::optional<Body> body =
            make_corpse(state.next_body_id, model, sp.name, std::move(bones), c.yaw, tint);
        if (!body) continue;
        body->bleeds = !sp.undead;
        body->velocity = {0.3f * c.push.x, 0.0f, 0.3f * c.push.z};
        base::log("[creatures] the body of a {} lies at ({:.1f}, {:.1f}, {:.1f})", sp.name, body->position.x,
                  body->position.y, body->position.z);
        add_remains(state.remains, std::move(*body), viewer);
    }
}

}  // namespace mf::game
