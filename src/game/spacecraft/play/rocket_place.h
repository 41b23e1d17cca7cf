#pragma once
// Setting a rocket up from the sky-rocket item, packing it up again, taking its helm and the
// pilot's controls at the helm.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct RocketPick;
struct SpacecraftState;

// Whether the rocket steps may act: alive, on foot (no boat, ship helm, craft or seat) and at no
// rocket's helm.
bool may_handle_rockets(const SpacecraftState& spacecraft, const Player& player, bool on_foot);

// The use step: crouching, packs the rocket looked at (`pick`) into `pack`; else sets one up 16
// ahead when `held` is the sky rocket. True when handled (refusals are handled too).
bool place_rocket(SpacecraftState& spacecraft, const Player& player, Events& events, Pockets& pack, Slot held,
                  const std::optional<RocketPick>& pick, const world::World& world);
// The interact step: the helm looked at is taken. `seat_drop`: the seated body's hip height.
bool take_rocket_helm(SpacecraftState& spacecraft, Player& player, Events& events,
                      const std::optional<RocketPick>& pick, float seat_drop);
// Where the pilot sits and where the pilot stands up, in the rocket's frame.
inline constexpr glm::vec3 kRocketSeat{0.0f, 36.18f, 0.35f};
inline constexpr glm::vec3 kRocketExit{0.0f, 35.68f, 1.0f};

// The rocket whose helm the player holds follows the player set down at `p` (after travel or in a
// scene): upright and still, flying 2 above it, with the pilot in its seat (`seat_drop` the seated
// body's hip height) facing its way. Nothing without a rocket held.
void carry_held_rocket(SpacecraftState& spacecraft, Player& player, glm::vec3 p, float seat_drop);

// The player at a rocket's helm: leaving it, ignition and fuel from the pack, throttle and lean,
// the parachute, the alarms, and the pilot kept in the seat. True when the tick ends here (the
// caller sets the rest of the seated pose); false when no rocket is held (any more).
bool pilot_rocket(SpacecraftState& spacecraft, Player& player, Events& events, Pockets& pack,
                  const FrameInput& input, float clock, float seat_drop, bool airless,
                  const world::World& world);

}  // namespace mf::game
