#pragma once
// The crafts drawn as their layout boxes: hull and fittings shaded by the craft's state, moving
// doors, ramp steps and gear, engine flames, the re-entry glow, the cabin lamp, and the debris of
// crafts that broke up.
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::game {

struct Craft;
struct SpacecraftState;

// Material codes of the craft parts: plain, glowing and a lamp.
inline constexpr uint32_t kCraftPlain = 0;
inline constexpr uint32_t kCraftGlowing = 41;
inline constexpr uint32_t kCraftLamp = 26;

// Appends one craft's parts; `inside` when the viewer sits in its cockpit view.
void draw_craft(const Craft& craft, glm::vec3 camera, bool inside, std::vector<models::PosedPart>& parts);
// Every craft within 8000 + 6 × `distance` of the camera beyond its radius, the piloted one seen from
// inside while `cockpit_view`; then the craft debris.
void draw_crafts(const SpacecraftState& s, glm::vec3 camera, float distance, bool cockpit_view,
                 std::vector<models::PosedPart>& parts);

}  // namespace mf::game
