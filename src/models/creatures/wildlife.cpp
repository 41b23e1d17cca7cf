#include "models/creatures/wildlife.h"

#include <cmath>
#include <limits>

#include "base/panic.h"
#include "models/bones.h"

namespace mf::models {

size_t choose_swim_clip(const Model& model) {
    for (std::string_view name : {"swim", "walk", "idle"}) {
        for (size_t i = 0; i < model.clips.size(); ++i)
            if (model.clips[i].name == name) return i;
    }
    panic("a swimming clip");
}

glm::mat4 sea_creature_base(const Model& model, bool crab, const std::vector<ShapeBox>& bounds) {
    const auto matrices = pose_world_matrices(model, rest_pose(model), glm::mat4(1.0f));
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < model.bones.size(); ++i) {
        const auto id = bone_shape_id(model, i);
        if (!id) continue;
        const ShapeBox& b = bounds.at(*id);
        const glm::mat4& m = matrices[i];
        const float y = m[0][1] * b.centre[0] + m[1][1] * b.centre[1] + m[2][1] * b.centre[2] + m[3][1];
        const float e =
            std::abs(m[0][1]) * b.half[0] + std::abs(m[1][1]) * b.half[1] + std::abs(m[2][1]) * b.half[2];
        low = std::min(low, y - e);
        high = std::max(high, y + e);
    }
    // A model without shaped bones stays where it is.
    float lift = 0.0f;
    if (low <= high) lift = crab ? low - 0.11f : (low + high) * 0.5f;
    return glm::mat4(glm::vec4(-1.0f, 0.0f, 8.742278e-8f, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                     glm::vec4(-8.742278e-8f, 0.0f, -1.0f, 0.0f), glm::vec4(0.0f, -lift, 0.0f, 1.0f));
}

SeaCreatureModel build_sea_creature_model(uint32_t kind) {
    if (kind >= sea_creature_names.size()) panic("a sea creature");
    SeaCreatureModel s;
    s.model = &animated_model(sea_creature_names[kind]);
    s.clip = choose_swim_clip(*s.model);
    s.base = sea_creature_base(*s.model, kind == 7, shape_bounds());
    return s;
}

const std::vector<SeaCreatureModel>& sea_creature_models() {
    static const std::vector<SeaCreatureModel> list = [] {
        std::vector<SeaCreatureModel> l;
        for (uint32_t k = 0; k < sea_creature_names.size(); ++k)
            l.push_back(build_sea_creature_model(k));
        return l;
    }();
    return list;
}

void pose_wild_asset(uint16_t kind, const glm::mat4& world, float time, std::vector<PosedPart>& parts) {
    const auto& list = sea_creature_models();
    if (kind >= list.size()) return;
    const SeaCreatureModel& s = list[kind];
    const Pose pose = sample_clip(*s.model, s.model->clips[s.clip], time);
    const auto bones = pose_world_matrices(*s.model, pose, world * s.base);
    push_bone_instances(*s.model, bones, parts, glm::vec4(1.0f), BoneFilter::all());
}

}  // namespace mf::models
