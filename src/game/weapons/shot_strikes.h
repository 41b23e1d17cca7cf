#pragma once
// The gun stage of the tick: the shots' flight meets the creatures and beasts along each step
// before the blocks, explosions hurt what stands near and carve blocks, block hits wear their
// block down, and the tick's loudest shot startles the creatures within earshot. What is struck
// answers at once through the services the tick hands the stage (game/core/strike_services.h).
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/core/reach/strike_services.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct DestructionState;
struct GunState;
struct ShotImpact;
struct WeaponBearer;
struct WeaponsState;

// The noise of the tick's loudest shot is taken and cleared; a loud enough one startles the
// creatures within earshot and raises birds, and the counts are kept.
void gunshot_noise(GunState& gun, CreatureStrikes& creatures);

// Everything one impact does, in order: burst and sound, the block's wear (then the drain of
// what the destruction queued), the marks.
void handle_impact(WeaponsState& weapons, Events& events, DestructionState& destruction, world::World& world,
                   const ShotImpact& impact, const std::function<void()>& drain_destruction);

// The gun in the player's hands as a shot's flight reads it: whether one is held, the eye its tail
// sound is judged from, its muzzle (none without a gun).
struct GunInHand {
    bool held = false;
    glm::vec3 eye{0.0f};
    std::optional<glm::vec3> muzzle;
};
// The gun the bearer holds now.
GunInHand gun_in_hand(const WeaponsState& weapons, const Player& player, WeaponBearer& bearer);

// One tick of the gun stage (the clock the game's): the tail sound's class, the noise, the
// effects' wind and smoke, every live shot in order, then the explosions and the impacts the
// step asked for, the hit marker and the effects. The blocks worn and blasted are the services'
// destruction state.
void tick_shots(WeaponsState& weapons, Events& events, world::World& world, const Player& player, float clock,
                const GunInHand& in_hand, Services& services);

}  // namespace mf::game
