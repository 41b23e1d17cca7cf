#pragma once
// A stack in one letter, as the pack, inventory and crafting tests write their cases.
#include <cstdint>

#include "game/records/items/pockets.h"

namespace mf::game {

inline Stack S(Slot item, uint16_t amount) {
    return {item, amount};
}

}  // namespace mf::game
