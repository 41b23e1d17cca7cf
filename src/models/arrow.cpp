#include "models/arrow.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace mf::models {

void push_arrow_instances(const glm::vec3& position, const glm::vec3& direction,
                          std::vector<PosedPart>& parts) {
    // The shortest turn carrying the model's −z onto the direction.
    const glm::vec3 back{0.0f, 0.0f, -1.0f};
    const float d = glm::dot(back, direction);
    glm::quat q{1.0f, 0.0f, 0.0f, 0.0f};
    if (d <= -0.99999976f)
        q = glm::quat(0.0f, 0.0f, 1.0f, 0.0f);
    else if (d < 0.99999976f)
        q = glm::normalize(glm::quat(1.0f + d, glm::cross(back, direction)));
    const glm::mat4 turn = glm::mat4_cast(q);
    auto box = [&](const glm::vec3& centre, const glm::vec3& size, const glm::vec4& colour) {
        PosedPart part;
        part.model = turn;
        for (int i = 0; i < 3; ++i)
            part.model[i] *= size[i];
        part.model[3] = glm::vec4(centre, 1.0f);
        part.tint = colour;
        part.packed_material = 0;
        part.shape = 0;
        parts.push_back(part);
    };
    box(position - 0.31f * direction, {0.025f, 0.025f, 0.62f}, {0.3f, 0.19f, 0.09f, 1.0f});
    box(position, {0.045f, 0.045f, 0.08f}, {0.42f, 0.43f, 0.45f, 1.0f});
    box(position - 0.56f * direction, {0.07f, 0.012f, 0.12f}, {0.78f, 0.76f, 0.7f, 1.0f});
}

}  // namespace mf::models
