#pragma once
// A paired finishing move under way, played one tick at a time (the lunge, the partner turning,
// the blows, the kill and the gore) until its script ends and the beast dies; or ended early when
// the game changes state. The melee opens it (game/actions/finish_open.h).
namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// One tick of the finish under way (the tick runs it in place of the player's stages).
void paired_finish_step(Game& game, const world::World& world);
// Ends a finish at once: the partner dies and the kill is credited.
void end_paired_finish(Game& game);

}  // namespace mf::game
