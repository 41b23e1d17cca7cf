#pragma once
// The few pack operations the hands use, in one place: the held item, whether the pack takes a
// whole stack, adding to it and taking one from the held stack. They act on the pack in use,
// which the caller passes.
#include <cstdint>

#include "game/records/items/item_names.h"  // translated_item_name, which the hands' callers share
#include "game/records/items/pocket_moves.h"  // take_one_held, which the hands' callers share
#include "game/records/items/pockets.h"

namespace mf::game {

struct Game;

// The item of bar slot `selected` (the last slot beyond the bar); 500 (the empty hand) when it is
// empty.
Slot held_item_of(const Pockets& pack, uint64_t selected);
// Whether `add_to_pack` over the bar and bag would take the whole amount.
bool pack_takes_all(const Pockets& pack, uint16_t item, uint16_t amount);
// Adds as much as fits over the bar and bag; returns what did not fit.
uint16_t give_to_pack(Pockets& pack, uint16_t item, uint16_t amount);
// Adds the whole amount or nothing; true when added.
bool give_all_to_pack(Pockets& pack, uint16_t item, uint16_t amount);

}  // namespace mf::game
