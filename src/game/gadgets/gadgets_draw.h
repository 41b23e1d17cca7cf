#pragma once
// What the gadgets show in the world, rebuilt every frame from their state and the player's pose:
// the hook and its rope, the teleport pads, the two portals, the blink teleporter's landing, the
// drone, the scan's wave and marks, the shield bubble, the jetpack's flames, the glider's wings,
// the boots' glow and the teleport flashes. Most pieces are glowing unit boxes; a few are lamp
// markers (tint alpha 6–11) that make the renderer light a small area; the pad, drone and jetpack
// are their gadget models.
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/destruction/effect_boxes.h"
#include "game/records/items/slot.h"
#include "models/posed_part.h"
#include "world/mesh/fixture_instances.h"

namespace mf::game {

struct GadgetsState;

// The material of the glowing pieces (the glider's panels are plain, material 0).
inline constexpr uint32_t kGadgetGlowMaterial = kLampGlowMaterial;

// What the drawing reads beside the gadgets' own state.
struct GadgetDrawView {
    glm::vec3 feet{0.0f};
    float body_yaw = 0.0f;
    float view_yaw = 0.0f;
    float view_pitch = 0.0f;
    float clock = 0.0f;
    uint8_t view_mode = 0;  // 0 first person
    Slot held = kEmptyHand;
    glm::vec3 muzzle{0.0f};  // of the held item
    glm::vec3 eye{0.0f};
    uint8_t gliding = 0;  // the avatar glides
};

// The drawing's view from the player's pose and view, the item in hand with its muzzle as drawn,
// the eye and the avatar's glide.
GadgetDrawView gadget_draw_view(const Player& player, float clock, Slot held, glm::vec3 muzzle, glm::vec3 eye,
                                uint8_t gliding);

// The glow box from `a` to `b`, `width` thick, tinted `colour` × `brightness`.
models::PosedPart glow_segment(glm::vec3 a, glm::vec3 b, float width, glm::vec3 colour, float brightness);

// Appends this frame's pieces: the glowing and plain boxes and lamp markers to `pieces`, the
// gadget models to `models` (each list in drawing order).
void gadget_draw_instances(const GadgetsState& gadgets, const GadgetDrawView& view,
                           std::vector<models::PosedPart>& pieces, std::vector<models::PosedPart>& models);

// The gadgets' pieces of this frame, drawn: the glowing parts, the lamps among them and the gadget
// models.
void gadget_parts(const GadgetsState& gadgets, const GadgetDrawView& view,
                  std::vector<models::PosedPart>& parts, std::vector<world::ShapeInstance>& instances);

}  // namespace mf::game
