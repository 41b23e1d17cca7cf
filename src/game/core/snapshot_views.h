#pragma once
// What a system's part of the saved player record (game/snapshot.cpp) reads besides its own state:
// the player, and what the other systems offer it, each answered by its owner.
#include <vector>

#include "game/records/items/pockets.h"

namespace mf::game {

struct Player;

struct SnapshotViews {
    const Player& player;
    // The rounds left in the guns' magazines, as stacks of their ammunition in gun item order (the
    // weapons'): the pack takes them back in the Normal mode.
    std::vector<Stack> magazine_ammo;
};

}  // namespace mf::game
