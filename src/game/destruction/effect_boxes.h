#pragma once
// The boxes short-lived effects are drawn with in the frame's object drawing: the surface codes,
// the glowing tint, the upright cube and the streak, and the effect particles of blasts, shots and
// collapses. Every system that draws effects builds on these.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

#include "game/destruction/effect_store.h"
#include "models/posed_part.h"
#include "world/mesh/fixture_instances.h"

namespace mf::game {

// Surface codes of the object drawing used by effects: plain (coloured by the tint and lit), the
// glow that shines by itself, and the translucent smoke of the glass pass.
inline constexpr uint32_t kPlainSurface = 0;
inline constexpr uint32_t kGlowSurface = world::kFlameSurface;
inline constexpr uint32_t kSmokeSurface = 500;
// The material of the energy weapons' and the gadgets' glowing pieces, which shine whole (never
// cut into flame tongues); those whose tint alpha is a lamp kind (6–11) are lamp markers.
inline constexpr uint32_t kLampGlowMaterial = world::kLightTile;

// A glowing box's tint: a flame's emission code (4 + phase) shines four times its colour, an
// ember's (2 + phase) twice; the code stays in the alpha.
glm::vec4 glow_tint(glm::vec3 colour, float emission_code);

// A box of the unit cube under `model`, tinted, on a surface.
models::PosedPart effect_box_part(const glm::mat4& model, glm::vec4 tint, uint32_t surface);
// A cube of edge `edge` centred on `at`, turned by `angle` about the vertical.
glm::mat4 upright_cube(glm::vec3 at, float angle, float edge);
// The shortest turn taking +y onto the unit vector u (a half turn about z when u points down).
glm::mat4 turn_up_onto(glm::vec3 u);

// One box per visible particle, in list order: smoke fades in over 0.04 s and out with its age,
// growing; other pieces keep their size for 70 % of their life and then shrink away (a protected
// piece shrinks to 30 % over its whole life).
void trail_vertices(std::span<const EffectParticle> particles, std::vector<models::PosedPart>& parts);

// One box `width` across and `length` along the direction, centred on `centre` (material 41
// glows, anything else is plain).
void push_streak_instance(std::vector<models::PosedPart>& parts, glm::vec3 centre, glm::vec3 direction,
                          float length, float width, glm::vec4 colour, uint32_t material);

// Whether a piece is a lamp marker.
bool is_lamp_marker(const models::PosedPart& piece);
// The drawn form of glowing pieces: those of the glow material shine whole, the others (cooled
// marks, the glider's panels) are plain boxes, and each lamp marker becomes a light-giving
// instance.
void draw_glow_pieces(const std::vector<models::PosedPart>& pieces, std::vector<models::PosedPart>& parts,
                      std::vector<world::ShapeInstance>& instances);

}  // namespace mf::game
