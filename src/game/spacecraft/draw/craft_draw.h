#pragma once
// The crafts drawn: from outside a craft with a model shows that model (its legs following the
// gear, its nozzles glowing with the engines), the others their hull boxes; then the fittings
// shaded by the craft's state, moving doors, ramp steps and gear, engine flames, the re-entry glow,
// the cabin lamp, and the debris of crafts that broke up.
#include <glm/vec3.hpp>
#include <span>
#include <string_view>
#include <vector>

#include "models/posed_part.h"
#include "world/mesh/fixture_instances.h"

namespace mf::models {
struct Model;
}

namespace mf::game {

struct Craft;
struct SpacecraftState;

// Material codes of the craft parts: plain, glowing and a lamp.
inline constexpr uint32_t kCraftPlain = 0;
inline constexpr uint32_t kCraftGlowing = world::kLightTile;
inline constexpr uint32_t kCraftLamp = 26;

// The craft model's bones the drawing moves: the landing legs and the nozzle discs.
inline constexpr std::string_view kCraftGearBone = "gear";
inline constexpr std::string_view kCraftGlowBone = "engine_glow";
// Whether a craft model carries its own shaped landing legs (which then replace the gear boxes).
bool craft_model_has_gear(const models::Model& model);

// Appends one craft's parts; `inside` when the viewer sits in its cockpit view.
void draw_craft(const Craft& craft, glm::vec3 camera, bool inside, std::vector<models::PosedPart>& parts);
// How far beyond its radius a craft is drawn for the far view distance `far_view` (blocks):
// 320 past it, and never under 1500.
float craft_view_limit(float far_view);
// Pulls the instances that lie farther than 0.55 × `range` from `eye` toward it and shrinks them
// alike, so that each keeps its look from the eye: one at distance A is drawn at
// (1 − e^(−(A − c) / m)) m + c, with c = 0.55 × `range` and m = 0.97 × `range` − c, which nears
// 0.97 × `range` and never reaches it.
void compress_far_instances(std::span<models::PosedPart> parts, glm::vec3 eye, float range);
// Every craft whose distance from the camera less its radius is at most `view_limit`, the piloted
// one seen from inside while `cockpit_view`, each pulled within 6 × `view_limit` + 8000 of the
// camera; then the craft debris.
void draw_crafts(const SpacecraftState& s, glm::vec3 camera, float view_limit, bool cockpit_view,
                 std::vector<models::PosedPart>& parts);

}  // namespace mf::game
