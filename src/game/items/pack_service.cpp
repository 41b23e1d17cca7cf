#include "game/items/pack_service.h"

#include "game/items/items_state.h"
#include "game/items/pack.h"
#include "game/records/items/pocket_moves.h"

namespace mf::game {

uint16_t PackInUse::take(Slot item, uint16_t amount) {
    return static_cast<uint16_t>(amount - add_to_pack(pack_in_use(items, mode), item, amount, 0, kPackSlots));
}

bool PackInUse::takes_all(Slot item, uint16_t amount) {
    Pockets trial = pack_in_use(items, mode);
    return add_to_pack(trial, item, amount, 0, kPackSlots) == 0;
}

void PackInUse::spend_held() {
    take_one_held(pack_in_use(items, mode), items.selected);
}

Pockets& PackInUse::contents() {
    return pack_in_use(items, mode);
}

}  // namespace mf::game
