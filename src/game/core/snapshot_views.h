#pragma once
// What a system's part of the saved player record (game/snapshot.cpp) reads besides its own state:
// the player, and what the other systems offer it, each answered by its owner; and what its
// reading part reaches while a record is taken back.
#include <cstdint>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/records/items/pockets.h"
#include "game/records/saved/restore_checks.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct HarmReach;

struct SnapshotViews {
    const Player& player;
    // The rounds left in the guns' magazines, as stacks of their ammunition in gun item order (the
    // weapons'): the pack takes them back in the Normal mode.
    std::vector<Stack> magazine_ammo;
};

// The stages in which the systems take their parts of a record back, in this order, each stage
// running every system's reading part in the order of the table of systems.
enum class RestoreStage : uint8_t {
    Objects,      // the things lying and standing about
    Position,     // where the player stands
    State,        // the player's condition, the pack and the counts
    WaterGround,  // the water and the ground around the player
    Populate,     // the beasts about the player
};

struct RestoreContext {
    const world::World& world;
    // The avatar takes the player back; the others read its mode, health and place.
    Player& player;
    Events& events;
    // A fall the record lacks for a fallen player begins through it.
    HarmReach& harm;
    float clock = 0.0f;
    // The chunks around the player are still awaited.
    bool awaiting_chunks = false;
    // Where each saved ship and craft went in the kept lists: the berths follow them.
    KeptIndex ships_kept;
    KeptIndex crafts_kept;
};

}  // namespace mf::game
