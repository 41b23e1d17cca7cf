#pragma once
// What a use or a strike of the player's hand on a boat, a ship, a rocket or a craft gives back to
// the hands, which own the use in progress and the loose blocks and are handed the pack in use.
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "game/records/items/slot.h"

namespace mf::game {

// Goods the hand gets: into the pack whole when `to_pack` and they fit, else dropped loose at `at`
// thrown with `velocity`.
struct HandGoods {
    Slot item = kEmptyHand;
    uint16_t amount = 0;
    glm::vec3 at{0.0f};
    glm::vec3 velocity{0.0f};
    bool to_pack = false;
};

// Whether the press was spent (the use or strike tries nothing further), the hands' use under way
// stops (before anything else of it), the avatar's use gesture, one of the held item is used up
// (the Normal mode's), and the goods in the order they came.
struct HandUse {
    bool handled = false;
    bool stop_use = false;
    bool gesture = false;
    bool spend_held = false;
    std::vector<HandGoods> goods;
};

}  // namespace mf::game
