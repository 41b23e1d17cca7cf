#include "game/actions/pack_access.h"

#include <algorithm>

#include "game/records/items/pocket_moves.h"

namespace mf::game {

Slot held_item_of(const Pockets& pack, uint64_t selected) {
    const Stack& s = pack.bar[std::min<uint64_t>(selected, kBarSlots - 1)];
    return s.empty() ? kEmptyHand : s.item;
}

bool pack_takes_all(const Pockets& pack, uint16_t item, uint16_t amount) {
    Pockets copy = pack;
    return add_to_pack(copy, item, amount, 0, kPackSlots) == 0;
}

uint16_t give_to_pack(Pockets& pack, uint16_t item, uint16_t amount) {
    return add_to_pack(pack, item, amount, 0, kPackSlots);
}

bool give_all_to_pack(Pockets& pack, uint16_t item, uint16_t amount) {
    Pockets copy = pack;
    if (add_to_pack(copy, item, amount, 0, kPackSlots) != 0) return false;
    pack = copy;
    return true;
}

}  // namespace mf::game
