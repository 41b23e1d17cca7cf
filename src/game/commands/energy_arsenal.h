#pragma once
// The "/arsenal" command: one energy family's ten weapons, or the gadgets, put in the pack.
#include <cstdint>

#include "game/core/core_fwd.h"

namespace mf::game {

struct Pockets;

// `choice` 0–9 gives that family's weapons, 10 the eleven gadgets, to `pack` (the pack in use);
// each item goes in whole or not at all, and the chat line counts those given.
void give_energy_arsenal(Pockets& pack, Events& events, uint8_t choice);

}  // namespace mf::game
