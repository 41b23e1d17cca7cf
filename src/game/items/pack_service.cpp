#include "game/items/pack_service.h"

#include "game/items/pack.h"
#include "game/records/items/pocket_moves.h"

namespace mf::game {

uint16_t PackInUse::take(Slot item, uint16_t amount) {
    return static_cast<uint16_t>(amount - add_to_pack(pack_in_use(items, mode), item, amount, 0, kPackSlots));
}

}  // namespace mf::game
