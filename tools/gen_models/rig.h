#pragma once
// The generator's meshes and rigs: a model and one mesh per bone, shared by every file that builds
// models.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "models/animated.h"

namespace mf::modelgen {

struct Vert {
    glm::vec3 p{0.0f};
    glm::vec3 n{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    glm::vec3 s{1.0f};
};
struct Mesh {
    std::vector<Vert> v;
    std::vector<uint32_t> i;
};

// A model and one mesh per bone (none for a bone without a shape).
struct Rig {
    models::Model model;
    std::vector<std::optional<Mesh>> meshes;
    int shaped() const {
        int n = 0;
        for (const auto& b : meshes)
            n += b ? 1 : 0;
        return n;
    }
};

}  // namespace mf::modelgen
