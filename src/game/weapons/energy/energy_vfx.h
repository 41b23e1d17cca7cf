#pragma once
// The energy weapons' glowing draw pieces, rebuilt every frame from the game state alone: the live
// beam, the bolts in flight, the traces and lightning arcs, the scorch marks, the sparks, the
// graviton fields and the held weapon's flash, charge and vent embers. Every piece is the unit
// cube; a few are lamp markers (tint alpha 6–11) that the renderer turns into coloured lights.
#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "game/core/glow.h"
#include "game/destruction/effect_boxes.h"
#include "game/records/items/slot.h"
#include "models/posed_part.h"
#include "world/mesh/fixture_instances.h"

namespace mf::world {
struct ShapeInstance;
}

namespace mf::game {

struct Player;
struct WeaponsState;

// Material of every glowing piece; cooled scorch marks take the plain material 0. Lamp markers
// and the drawn form of the pieces are those of every glowing effect (game/destruction/effect_boxes.h).
inline constexpr uint32_t kEnergyGlowMaterial = kLampGlowMaterial;

// What the builder reads beside the weapons' state: the game clock, the held item, the player's
// health and the world position of the held weapon's muzzle.
struct EnergyVfxView {
    float clock = 0.0f;
    Slot held = kEmptyHand;
    float health = 0.0f;
    glm::vec3 muzzle{0.0f};
};
// The view of the frame being drawn, the shell passing the game's fields: `held` the item in hand,
// `speed` the avatar's, `fist` the item frame of the avatar's fist as the figure stands now, posed
// only when the weapon fires from there (else the muzzle is the weapon's own).
EnergyVfxView energy_vfx_view(const WeaponsState& weapons, const Player& player, float clock, Slot held,
                              float speed, const std::function<glm::mat4()>& fist);

// The SplitMix64 finaliser of `x`, low 32 bits.
uint32_t effect_hash(uint64_t x);

// Appends this frame's pieces to `out` (never touching what is there).
void build_energy_vfx(const WeaponsState& weapons, const EnergyVfxView& view,
                      std::vector<models::PosedPart>& out);

// The energy weapons' pieces of this frame and the gun's muzzle lamp, drawn: glowing parts and the
// lamps among them.
void energy_parts(const WeaponsState& weapons, const EnergyVfxView& view,
                  std::vector<models::PosedPart>& parts, std::vector<world::ShapeInstance>& instances);

}  // namespace mf::game
