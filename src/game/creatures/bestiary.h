#pragma once
// The creatures' share of the tick where they meet the player: the wildlife, the creature list
// with the arrows and blows it deals, the hunting beasts' bites, and the remains with the body a
// fallen player leaves. What the creatures see of the player beyond the Player record comes from
// the other systems; the guard, the hurt and the fall answer through the player's defence
// (game/core/player_defence.h).
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/records/items/slot.h"
#include "world/stream/world_fwd.h"

namespace mf::world {
enum class Block : uint8_t;
}  // namespace mf::world

namespace mf::game {

struct CreaturesState;
struct DebrisBurst;
struct EffectsState;
struct PlayerDefence;
struct TickContext;
struct WildStreaming;
struct Wildlife;

// What the creatures see of the player from the other systems.
struct PlayerSighting {
    glm::vec3 anchor{0.0f};  // where they gather and hunt: the player, or the quicksand holding them
    bool on_foot = true;     // only a player on foot for the world around is hunted
    bool rowing = false;     // no walker's blow reaches a player rowing a boat
    Slot held = kEmptyHand;  // berries draw grazers; a shield blocks
    const char* (*step_sound)(world::Block) = nullptr;  // the footstep sound of a block
};

// How the world streams round the player: faster than 15 blocks a second, and how far the nearest
// chunk within three chunks that is not loaded yet lies, measured to its nearest edge.
WildStreaming wild_streaming(const Player& player, const world::World& world);
// The wildlife step at the advanced clock, queueing the sound it chooses when there is room.
void advance_wildlife(Wildlife& wildlife, Events& events, const world::World& world, const Player& player,
                      float clock);

// The creature tick: the creature list takes its step, then the arrows that reached the player
// and the walkers' blows meet the player's guard and body, then the census line. The sparks of the
// blows parried are appended to `sparks` for the effects.
void tick_creatures(CreaturesState& creatures, Events& events, const world::World& world, Player& player,
                    float clock, uint16_t clock_minutes, const PlayerSighting& sighting,
                    PlayerDefence& defence, std::vector<DebrisBurst>& sparks);

// The hunting beasts near the player, who stands at `anchor` (or the quicksand holds them there),
// and their bites on the player's guard and body; `muted` hushes their growls this tick.
void step_hostile_creatures(CreaturesState& creatures, Events& events, EffectsState& effects,
                            const world::World& world, Player& player, float clock, glm::vec3 anchor,
                            bool muted, const char* (*step_sound)(world::Block), PlayerDefence& defence);
// The hunt on the tick's context: the mute taken from the avatar for it, the player met where the
// quicksand holds them or at their feet, the bites' sparks among the effects, the bites on the
// tick's defence. Called where the tick hunts, a row of its own or within the walk of a hanging
// player.
void hunt_player(CreaturesState& creatures, TickContext& tick);

// Once per death in the Normal mode, 1.58 s into the player's fall: the fallen figure as drawn
// becomes the body "Ranger" among the remains. A living player may leave a body again at the next
// death.
void player_corpse_step(CreaturesState& creatures, const Player& player, PlayerDefence& defence);
// The corpse stage: dying creatures whose death motion has ended become bodies, the player's
// fallen figure may become one, the bodies take their step (falling at `gravity`) and a walking
// player shoves them. The puffs of the bodies are appended to `bursts` for the effects.
void advance_remains(CreaturesState& creatures, Events& events, const world::World& world,
                     const Player& player, float clock, float gravity, PlayerDefence& defence,
                     std::vector<DebrisBurst>& bursts);

}  // namespace mf::game
