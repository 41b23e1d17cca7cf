#pragma once
// Where a kill made in a stage is rewarded: the hands count it, its loot drops among their loose
// blocks or a fish's catch goes into the pack, and the chat says so. The next blow of the same
// stage must find the pack a fish filled and the beast's defeat claimed, so the owner answers on
// the spot (as the strike services do) where a notice would come too late.
#include <cstdint>
#include <glm/vec3.hpp>
#include <span>
#include <string>
#include <vector>

#include "game/records/catalogues/creature_kind.h"
#include "game/records/items/loot.h"
#include "game/records/items/slot.h"

namespace mf::game {

// What a kill leaves for the rest of the game: the loot rolled from `loot` (scaled by the body's
// growth) appears at `at`, or goes into the pack for a fish; the chat line follows.
struct CreatureKill {
    uint16_t kind = 0;
    uint64_t id = 0;
    bool fish = false;
    glm::vec3 at{0.0f};  // the body centre, else a little ahead of the player
    float loot_scale = 1.0f;
    std::span<const LootEntry> loot;
    std::vector<Slot> weapons;  // the arsenal weapons dropped with it (none for a fish)
    std::string line;           // the kill's chat line, before what the catch adds to it
};

struct KillReach {
    // A creature of the creature list killed: its count, its drops or catch, its chat line.
    virtual void creature(const CreatureKill& kill) = 0;
    // A beast defeated, by its id: rewarded once, however many blows claim it.
    virtual void beast(uint64_t beast_id, CreatureKind kind) = 0;

protected:
    ~KillReach() = default;
};

}  // namespace mf::game
