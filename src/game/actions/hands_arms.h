#pragma once
// What the figure's arms show of the hands (game/core/arms_reading.h).
namespace mf::game {

struct HandsArms;
struct HandsState;

// The swing, the guard, placing or eating, the raised fists, the punch while one is under way, and
// the throw.
HandsArms hands_arms(const HandsState& hands);

}  // namespace mf::game
