#pragma once
// The gun effects list at work each tick: the smoke of a hot barrel and of the powder haze, the
// embers of flares and sparks, the particle update and the clink of landing casings and chips.
#include <array>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct EffectStore;
struct GunEffects;
struct WeaponsState;

// The barrel smoke of the gun in hand: its heat falls by 0.01 a tick and from 0.6 up the barrel
// smokes now and then; no gun in hand (or dead, or in a paired finish: no muzzle) cools it at once.
void barrel_smoke(GunEffects& fx, std::optional<glm::vec3> muzzle);
// Lights the muzzle light at `position` with strength min(0.35 × loudness + 0.25, 0.8), unless a
// brighter one is already lit this tick.
void light_muzzle(WeaponsState& weapons, glm::vec3 position, float loudness, uint8_t kind);
// The gun stage's take: a light lit since the last stage starts to shine (the pending one is
// cleared); a shining light goes out 0.05 s (three ticks) after it was taken, so that a frame
// drawn every other tick still sees it.
void take_muzzle_light(WeaponsState& weapons);
// The powder haze thins by 0.01 a tick and, while 0.6 or more, drifts off in faint puffs.
void haze_puffs(WeaponsState& weapons, const Player& player);

// An ember of a flare or spark shot in flight, starting at its drawn point.
void add_flying_ember(EffectStore& store, glm::vec3 at, std::array<float, 3> colour);
// An ember of a stuck flare, 0.05 above it.
void add_stuck_flare_ember(EffectStore& store, glm::vec3 flare, std::array<float, 3> colour);

// The last step of the gun stage: every particle moved, spent ones dropped, landings clinking
// ("gun_shell" for casings, "gun_r_mag_drop" for magazines and chips).
void update_gun_effects(WeaponsState& weapons, Events& events, const world::World& world);

}  // namespace mf::game
