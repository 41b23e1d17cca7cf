#pragma once
// The pack in use as a service (game/core/strike_services.h): what the player picks up goes in at
// once, so the next pickup of the same stage meets a pack that filled up, and a throw's item has
// left the hand before what the player walks over is picked up.
#include <cstdint>

#include "game/core/reach/strike_services.h"

namespace mf::game {

struct ItemsState;
enum class GameMode : uint8_t;

struct PackInUse final : PackTaker {
    ItemsState& items;
    const GameMode& mode;  // the mode whose pack is in use

    PackInUse(ItemsState& items, const GameMode& mode) : items(items), mode(mode) {}
    uint16_t take(Slot item, uint16_t amount) override;
    bool takes_all(Slot item, uint16_t amount) override;
    void spend_held() override;
    Pockets& contents() override;
};

}  // namespace mf::game
