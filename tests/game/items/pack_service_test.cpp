// The pack in use as a service: what is picked up goes into the mode's own pack at once, and the
// answer says how much fitted.
#include "game/items/pack_service.h"

#include <gtest/gtest.h>

#include "game/items/items_state.h"
#include "game/items/pack.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"

namespace mf::game {
namespace {

TEST(PackService, TakesWhatFitsIntoThePackInUse) {
    struct Case {
        const char* what;
        uint16_t free_arrows;  // room for arrows left in an otherwise full pack
        uint16_t offered, taken;
    };
    const Case cases[] = {
        {"a pack with room", 64, 1, 1},
        {"room for part of the offer", 3, 5, 3},
        {"a full pack", 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemsState items;
        GameMode mode = GameMode::Normal;
        // Every slot full of stone but the first, which holds arrows short of a full stack.
        Pockets& pack = pack_in_use(items, mode);
        for (size_t slot = 0; slot < kPackSlots; ++slot)
            pack.at(slot) = Stack{item::Stone, 64};
        pack.at(0) = Stack{item::Arrow, static_cast<uint16_t>(64 - c.free_arrows)};
        if (c.free_arrows == 64) pack.at(0) = Stack{};
        PackInUse service(items, mode);
        EXPECT_EQ(service.take(item::Arrow, c.offered), c.taken);
        EXPECT_EQ(pack_count(pack, item::Arrow), 64u - c.free_arrows + c.taken);
        // The Dreamer's pack is another one: the Normal pack's arrows do not reach it.
        mode = GameMode::Dreamer;
        EXPECT_EQ(pack_count(pack_in_use(items, mode), item::Arrow), 0u);
    }
}

}  // namespace
}  // namespace mf::game
