#pragma once
// The spacecraft models "craft-<id>", one for every catalogue type that has a collider model,
// shaped after its catalogue row (class, form, size, engines, gear, interior), and the collider
// document "craft-colliders.json" made from the same shapes: each model's bounds and its solid
// boxes in model units (y up from 0, z along the length, the nose towards −z). Deterministic.
//
// Bones: "hull" (the airframe), "upper" (wings, fins, towers, pods: what stands off the hull),
// "gear" (the landing legs, raised into the hull by the game as the gear retracts; only crafts
// with gear) and "engine_glow" (the nozzle discs, drawn glowing with the engines' level).
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "rig.h"

namespace mf::modelgen {

inline constexpr int craft_model_count = 94;
inline constexpr int craft_collider_boxes = 22978;
inline constexpr int craft_fewest_boxes = 164;
inline constexpr int craft_most_boxes = 393;

struct CraftCollider {
    std::string ship;
    std::string model;
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    std::vector<std::array<float, 6>> boxes;
};

struct CraftModels {
    std::vector<Rig> rigs;  // catalogue order
    std::vector<CraftCollider> colliders;
};

// Every craft model of the spacecraft catalogue (its text), in catalogue order. When the shaped
// bones would pass `shape_budget`, crafts from the last one back carry their "upper" mesh in
// their hull, then their nozzle discs; a budget too small even then is an error.
CraftModels craft_models(std::string_view catalogue_json, int shape_budget);
// The embedded spacecraft catalogue.
std::string_view embedded_spacecraft_catalogue();
// The collider document of `colliders`: one record a line.
std::string craft_colliders_document(const std::vector<CraftCollider>& colliders);

}  // namespace mf::modelgen
