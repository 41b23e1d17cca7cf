#pragma once
// The sailing ships' models: the hulls "ship-sloop", "ship-cog" and "ship-galleon" (a hull with bow,
// stern, deck and rails, masts, yards and sails, the helm's post) in hull units, and the helm's
// "ship-wheel" in metres. Each hull follows the shape its hull document is made from, so the
// drawn hull matches the hull the ships float and walk on. Deterministic.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "models/animated.h"

namespace mf::modelgen {

struct ShipVert {
    glm::vec3 p{0.0f};
    glm::vec3 n{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    glm::vec3 s{1.0f};
};
struct ShipMesh {
    std::vector<ShipVert> v;
    std::vector<uint32_t> i;
};
// A model and one mesh per bone (none for a bone without a shape); vertex colours are plain.
struct ShipRig {
    models::Model model;
    std::vector<std::optional<ShipMesh>> meshes;
};

std::vector<ShipRig> ship_rigs();

// The ship models as the generator's own rigs, appended to `out`.
template <class Rig, class Mesh>
void append_ship_models(std::vector<Rig>& out) {
    for (ShipRig& r : ship_rigs()) {
        Rig m;
        m.model = std::move(r.model);
        for (auto& mesh : r.meshes) {
            if (!mesh) {
                m.meshes.push_back(std::nullopt);
                continue;
            }
            Mesh x;
            for (const ShipVert& v : mesh->v)
                x.v.push_back({v.p, v.n, v.uv, v.s});
            x.i = std::move(mesh->i);
            m.meshes.push_back(std::move(x));
        }
        out.push_back(std::move(m));
    }
}

}  // namespace mf::modelgen
