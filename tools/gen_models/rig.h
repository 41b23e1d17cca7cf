#pragma once
// The generator's meshes and rigs: a model and one mesh per bone, shared by every file that builds
// models.
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <utility>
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

// A flat four-corner face a, b, c, d (counter-clockwise seen from its front) in one shade; a
// two-sided face gets its back as well.
inline void quad(Mesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 shade,
                 bool two_sided = false) {
    glm::vec3 n = glm::cross(b - a, c - a);
    const float l = glm::length(n);
    n = l > 0.0f ? n / l : glm::vec3(0.0f, 1.0f, 0.0f);
    for (int side = 0; side < (two_sided ? 2 : 1); ++side) {
        const uint32_t base = static_cast<uint32_t>(m.v.size());
        const glm::vec3 ps[4] = {a, b, c, d};
        for (int k = 0; k < 4; ++k)
            m.v.push_back(
                {ps[k], side ? -n : n, {k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f}, shade});
        if (side == 0)
            m.i.insert(m.i.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        else
            m.i.insert(m.i.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
}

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

// A model of one shaped part: a single bone named `bone` carrying `mesh`.
inline Rig one_part_rig(std::string id, float height, Mesh mesh, std::string bone = "body") {
    Rig r;
    r.model.id = std::move(id);
    r.model.height = height;
    models::Bone b;
    b.name = std::move(bone);
    b.shape = 0;
    r.model.bones.push_back(std::move(b));
    r.meshes.push_back(std::move(mesh));
    return r;
}

}  // namespace mf::modelgen
