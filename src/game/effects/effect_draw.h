#pragma once
// The world's short-lived effects as boxes for the frame's object drawing: the effect particles of
// blasts, shots and collapses, the fire's flames and puffs, and the splash droplets.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

#include "game/destruction/destruction_state.h"
#include "game/records/effects_state.h"
#include "game/weapons/weapons_state.h"
#include "models/posed_part.h"

namespace mf::game {

struct GunSpec;

// Surface codes of the object drawing used by effects: plain (coloured by the tint and lit), the
// glow that shines by itself, and the translucent smoke of the glass pass.
inline constexpr uint32_t kPlainSurface = 0;
inline constexpr uint32_t kGlowSurface = 37;
inline constexpr uint32_t kSmokeSurface = 500;

// A glowing box's tint: a flame's emission code (4 + phase) shines four times its colour, an
// ember's (2 + phase) twice; the code stays in the alpha.
glm::vec4 glow_tint(glm::vec3 colour, float emission_code);

// One box per visible particle, in list order: smoke fades in over 0.04 s and out with its age,
// growing; other pieces keep their size for 70 % of their life and then shrink away (a protected
// piece shrinks to 30 % over its whole life).
void trail_vertices(std::span<const EffectParticle> particles, std::vector<models::PosedPart>& parts);

// One box `width` across and `length` along the direction, centred on `centre` (material 41
// glows, anything else is plain).
void push_streak_instance(std::vector<models::PosedPart>& parts, glm::vec3 centre, glm::vec3 direction,
                          float length, float width, glm::vec4 colour, uint32_t material);
// The pieces of one live shot by its gun's tracer kind; the trail starts at the muzzle and slides
// onto the true path within a few metres.
void ballistics_draw_instances(const Shot& shot, const GunSpec& gun, std::vector<models::PosedPart>& parts);
// Every mark shots left on block faces.
void bullet_decal_parts(std::span<const BulletDecal> decals, std::vector<models::PosedPart>& parts);
// The energy shots' beams, as glowing rods fading with their age, their marks on blocks and their
// sparks.
void energy_shot_parts(const WeaponsState& weapons, std::vector<models::PosedPart>& parts);
// What gunfire shows: the gun effects list, the energy beams and sparks, the live shots and the
// marks.
void gun_parts(const WeaponsState& weapons, std::vector<models::PosedPart>& parts);

// Every flame: an upright glowing box on its point, taller and yellower the more it burns.
void flame_parts(std::span<const world::FirePoint> flames, std::vector<models::PosedPart>& parts);
// The fire's puffs within 120 blocks of the eye: embers glow and shrink, smoke darkens and thins,
// steam swells and vanishes, hot droplets glow and then go dark.
void fire_puff_parts(std::span<const FireParticle> puffs, glm::vec3 eye,
                     std::vector<models::PosedPart>& parts);
// The splash droplets, shrinking as they age.
void splash_parts(std::span<const SplashDroplet> droplets, std::vector<models::PosedPart>& parts);

// The fire's flames and puffs and the splash droplets of the game's effects.
void fire_and_water_parts(const EffectsState& effects, glm::vec3 eye, std::vector<models::PosedPart>& parts);

}  // namespace mf::game
