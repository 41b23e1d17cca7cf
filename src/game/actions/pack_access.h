#pragma once
// The few pack operations the hands use, in one place: the held item, whether the pack takes a
// whole stack, adding to it, taking one from the held stack and counting an item.
#include <cstdint>

#include "game/records/item_names.h"  // translated_item_name, which the hands' callers share

namespace mf::game {

struct Game;

// The item of the selected bar slot of the pack in use; 500 (the empty hand) when it is empty.
uint16_t held_item_of(const Game& game);
// Whether `add_to_pack` over the bar and bag of the pack in use would take the whole amount.
bool pack_takes_all(const Game& game, uint16_t item, uint16_t amount);
// Adds as much as fits over the bar and bag; returns what did not fit.
uint16_t give_to_pack(Game& game, uint16_t item, uint16_t amount);
// Adds the whole amount or nothing; true when added.
bool give_all_to_pack(Game& game, uint16_t item, uint16_t amount);
// Takes one item from the selected bar slot (it empties at 1 or fewer).
void take_one_held(Game& game);
// The count of an item over the bar and bag of the pack in use.
uint32_t pack_stock(const Game& game, uint16_t item);
// Puts a stack into a bar or bag slot (0..35) of the pack in use; amount 0 empties it.
void set_pack_slot(Game& game, uint32_t slot, uint16_t item, uint16_t amount);

}  // namespace mf::game
