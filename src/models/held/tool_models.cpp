#include "models/held/tool_models.h"

#include <cmath>
#include <string>

#include "base/panic.h"
#include "models/shapes.h"

namespace mf::models {

uint16_t model_mesh_shape(const Model& model, std::string_view what) {
    for (size_t b = 0; b < model.bones.size(); ++b)
        if (const auto id = bone_shape_id(model, b)) return *id;
    panic(std::string(what));
}

PosedPart model_mesh_part(std::string_view name, const glm::mat4& transform, std::string_view what) {
    const Model& m = animated_model(name);
    PosedPart p;
    p.model = transform;
    p.tint = glm::vec4(1.0f);
    p.packed_material = m.material;
    p.shape = model_mesh_shape(m, what);
    return p;
}

glm::mat4 tool_turn(ToolTurn turn) {
    // cos 90° and sin 180° as single precision gives them, not exact zeros.
    constexpr float c90 = -4.371139e-8f, s180 = -8.742278e-8f;
    glm::mat4 m(1.0f);
    switch (turn) {
        case ToolTurn::None:
            break;
        case ToolTurn::HalfZ:
            m[0] = glm::vec4(-1.0f, s180, 0.0f, 0.0f);
            m[1] = glm::vec4(-s180, -1.0f, 0.0f, 0.0f);
            break;
        case ToolTurn::QuarterY:
            m[0] = glm::vec4(c90, 0.0f, -1.0f, 0.0f);
            m[2] = glm::vec4(1.0f, 0.0f, c90, 0.0f);
            break;
    }
    return m;
}

glm::quat arrow_turn(const glm::vec3& d) {
    const float c = -d.z;
    if (c > 0.99999976f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (c < -0.99999976f) return glm::quat(-4.371139e-8f, 0.0f, -1.0f, 0.0f);
    return glm::normalize(glm::quat(1.0f + c, glm::cross(glm::vec3(0.0f, 0.0f, -1.0f), d)));
}

PosedPart arrow_model(const glm::vec3& position, const glm::vec3& direction) {
    const float inv = 1.0f / glm::length(direction);
    const glm::vec3 d = std::isnormal(inv) && inv > 0.0f ? direction * inv : glm::vec3(0.0f, 0.0f, -1.0f);
    glm::mat4 m = glm::mat4_cast(arrow_turn(d));
    m[3] = glm::vec4(position, 1.0f);
    return model_mesh_part("arrow", m, "the arrow model has a mesh");
}

bool is_sword_instance(const PosedPart& part) {
    return part.shape == model_mesh_shape(animated_model("sword"), "the sword model has a mesh");
}

Result<base::json::Value> sword_mesh_report(std::span<const PosedPart> parts, size_t n) {
    const uint16_t s = model_mesh_shape(animated_model("sword"), "the sword model has a mesh");
    for (const PosedPart& p : parts) {
        if (p.shape != s) continue;
        if (n < 3000) break;
        base::json::Value::Object o;
        o.emplace("model", base::json::Value(std::string("sword")));
        o.emplace("shape", base::json::Value(uint64_t(s)));
        o.emplace("triangles", base::json::Value(uint64_t(n / 3)));
        o.emplace("length_m", base::json::Value(1.28));
        return base::json::Value(std::move(o));
    }
    return fail("Longsword missing: " + std::to_string(n / 3) + " triangles");
}

Result<base::json::Value> sword_mesh_report(std::span<const PosedPart> parts) {
    const uint16_t s = model_mesh_shape(animated_model("sword"), "the sword model has a mesh");
    return sword_mesh_report(parts, shape_atlas().shapes.at(size_t(s) - 1).index_count());
}

}  // namespace mf::models
