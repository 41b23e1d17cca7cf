#pragma once
// What gunfire shows as boxes for the frame's object drawing: the tracers of live shots, the marks
// on block faces, the energy beams, scorches and sparks, and the gun effects list.
#include <span>
#include <vector>

#include "game/weapons/weapons_state.h"
#include "models/posed_part.h"

namespace mf::game {

struct GunSpec;

// The pieces of one live shot by its gun's tracer kind; the trail starts at the muzzle and slides
// onto the true path within a few metres.
void ballistics_draw_instances(const Shot& shot, const GunSpec& gun, std::vector<models::PosedPart>& parts);
// Every mark shots left on block faces.
void bullet_decal_parts(std::span<const BulletDecal> decals, std::vector<models::PosedPart>& parts);
// What gunfire shows: the gun effects list, the live shots and the marks (the energy weapons
// draw their own, energy_vfx.h).
void gun_parts(const WeaponsState& weapons, std::vector<models::PosedPart>& parts);

// The lamp marker of the shining muzzle light (a glow piece whose tint alpha is its lamp kind),
// for the frame's lights; nothing when none shines.
void muzzle_light_piece(const WeaponsState& weapons, std::vector<models::PosedPart>& pieces);

}  // namespace mf::game
