#include "game/creatures/remains/severing.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "game/creatures/remains/corpses.h"
#include "game/creatures/remains/remains.h"
#include "models/animated.h"
#include "models/shapes.h"

namespace mf::game {
namespace {

glm::mat4 sever_mat(const std::array<float, 16>& a) {
    return glm::make_mat4(a.data());
}

}  // namespace

std::optional<size_t> pick_sever_bone(const models::Model& model, const std::vector<BonePose>& bones,
                                      glm::vec3 eye, glm::vec3 dir, float radius) {
    const std::vector<models::ShapeBox>& bounds = models::shape_bounds();
    std::optional<size_t> best;
    float best_e = 0.0f;
    for (size_t i = 0; i < bones.size() && i < model.bones.size(); ++i) {
        if (!bones[i] || !bone_can_sever(model.bones[i].name)) continue;
        const glm::mat4 m = sever_mat(*bones[i]);
        const glm::vec3 o(m[3]);
        glm::vec3 p = o;
        if (const auto id = models::bone_shape_id(model, i); id && *id < bounds.size()) {
            const auto& c = bounds[*id].centre;
            p = 0.6f * o + 0.4f * glm::vec3(m * glm::vec4(c[0], c[1], c[2], 1.0f));
        }
        const float t = std::max(0.0f, glm::dot(p - eye, dir));
        float e = glm::length(eye + t * dir - p);
        if (model.bones[i].name == "head" || model.bones[i].name == "neck") e *= 0.85f;
        if (e <= radius && (!best || e < best_e)) {
            best = i;
            best_e = e;
        }
    }
    return best;
}

std::vector<BonePose> split_off_subtree(const models::Model& model, std::vector<BonePose>& bones,
                                        size_t bone) {
    const models::BoneMask mask = models::bone_subtree_mask(model, bone);
    std::vector<BonePose> part(bones.size());
    for (size_t i = 0; i < bones.size() && i < mask.size(); ++i)
        if (mask[i]) {
            part[i] = bones[i];
            bones[i].reset();
        }
    return part;
}

std::optional<Body> sever_body(Body& body, size_t bone, uint64_t new_id) {
    const models::Model* model = body_model(body);
    if (!model || bone >= model->bones.size()) return std::nullopt;
    const glm::mat4 w = glm::translate(glm::mat4(1.0f), body.position) * glm::mat4_cast(body.rotation);
    std::vector<BonePose> world;
    apply_parent_transform(w, body.bones, world);
    std::vector<BonePose> part = split_off_subtree(*model, world, bone);
    if (std::none_of(part.begin(), part.end(), [](const BonePose& b) { return b.has_value(); }))
        return std::nullopt;
    body.bones.clear();
    apply_parent_transform(glm::inverse(w), world, body.bones);
    const models::BoneMask mask = models::bone_subtree_mask(*model, bone);
    std::vector<FlopJoint> flop;
    std::vector<glm::vec3> speeds;
    for (size_t i = 0; i < body.flop.size(); ++i) {
        const uint16_t b = body.flop[i].first;
        if (b < mask.size() && mask[b]) continue;
        flop.push_back(body.flop[i]);
        speeds.push_back(i < body.flop_velocity.size() ? body.flop_velocity[i] : glm::vec3(0.0f));
    }
    body.flop = std::move(flop);
    body.flop_velocity = std::move(speeds);
    const glm::vec3 f = body.rotation * glm::vec3(0.0f, 0.0f, -1.0f);
    std::optional<Body> cut =
        make_corpse(new_id, *model, body.name, std::move(part), std::atan2(f.x, -f.z), body.tint);
    if (!cut) return std::nullopt;
    cut->velocity = body.velocity;
    cut->age = body.age;
    cut->player = body.player;
    cut->bleeds = body.bleeds;
    cut->stage = body.stage;
    cut->limb = true;
    cut->spin = glm::vec3(0.0f);
    cut->awake = true;
    return cut;
}

}  // namespace mf::game
