// The pack in use as a service: what is picked up goes into the mode's own pack at once, and the
// answer says how much fitted; one of the held stack leaves the hand.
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
        // Asking leaves the pack as it is; the whole offer fits only where all of it is taken.
        EXPECT_EQ(service.takes_all(item::Arrow, c.offered), c.taken == c.offered);
        EXPECT_EQ(pack_count(pack, item::Arrow), 64u - c.free_arrows);
        EXPECT_EQ(service.take(item::Arrow, c.offered), c.taken);
        EXPECT_EQ(pack_count(pack, item::Arrow), 64u - c.free_arrows + c.taken);
        // The Dreamer's pack is another one: the Normal pack's arrows do not reach it.
        mode = GameMode::Dreamer;
        EXPECT_EQ(pack_count(pack_in_use(items, mode), item::Arrow), 0u);
    }
}

TEST(PackService, SpendsOneOfTheHeldStackOfThePackInUse) {
    struct Case {
        const char* what;
        GameMode mode;
        uint64_t selected;
        uint16_t held;  // in the bar slot the selection reaches
        size_t slot;
    };
    const Case cases[] = {
        {"a stack of three", GameMode::Normal, 2, 3, 2},
        {"the last of a stack", GameMode::Normal, 0, 1, 0},
        {"a selection past the bar spends from its last slot", GameMode::Normal, 40, 2, kBarSlots - 1},
        {"the Dreamer's own pack", GameMode::Dreamer, 4, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemsState items;
        items.selected = c.selected;
        const GameMode other = c.mode == GameMode::Normal ? GameMode::Dreamer : GameMode::Normal;
        pack_in_use(items, c.mode).bar[c.slot] = Stack{item::Stone, c.held};
        pack_in_use(items, other).bar[c.slot] = Stack{item::Stone, c.held};
        PackInUse service(items, c.mode);
        service.spend_held();
        const Stack left = pack_in_use(items, c.mode).bar[c.slot];
        EXPECT_EQ(left.empty() ? 0 : left.amount, c.held - 1);
        EXPECT_EQ(pack_in_use(items, other).bar[c.slot].amount, c.held);
    }
}

}  // namespace
}  // namespace mf::game
