#include "game/actions/pack_access.h"

#include "game/game.h"
#include "game/items/pack.h"

namespace mf::game {

uint16_t held_item_of(const Game& game) {
    return held_item(game.items, game.player.mode);
}

bool pack_takes_all(const Game& game, uint16_t item, uint16_t amount) {
    Pockets copy = pack_in_use(game.items, game.player.mode);
    return add_to_pack(copy, item, amount, 0, kPackSlots) == 0;
}

uint16_t give_to_pack(Game& game, uint16_t item, uint16_t amount) {
    return add_to_pack(pack_in_use(game.items, game.player.mode), item, amount, 0, kPackSlots);
}

bool give_all_to_pack(Game& game, uint16_t item, uint16_t amount) {
    Pockets copy = pack_in_use(game.items, game.player.mode);
    if (add_to_pack(copy, item, amount, 0, kPackSlots) != 0) return false;
    pack_in_use(game.items, game.player.mode) = copy;
    return true;
}

void take_one_held(Game& game) {
    Stack& s = pack_in_use(game.items, game.player.mode)
                   .bar[game.items.selected < kBarSlots ? game.items.selected : kBarSlots - 1];
    if (s.amount <= 1)
        s = Stack{};
    else
        --s.amount;
}

uint32_t pack_stock(const Game& game, uint16_t item) {
    return pack_count(pack_in_use(game.items, game.player.mode), item);
}

void set_pack_slot(Game& game, uint32_t slot, uint16_t item, uint16_t amount) {
    pack_in_use(game.items, game.player.mode).at(slot) = amount == 0 ? Stack{} : Stack{item, amount};
}

}  // namespace mf::game
