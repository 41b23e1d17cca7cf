#pragma once
// The records that hold items: a stack, one pack (hotbar, bag, crafting grid and the pointer's
// stack) and the storage of both game modes' packs with the reserve. Their JSON forms are in
// pockets_json.h; the operations on them in pack.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/records/items/slot.h"

namespace mf::game {

// Some amount of one kind. As a pack cell it may be empty: item 0xFFFF, amount meaningless.
struct Stack {
    Slot item = kEmptyCell;
    uint16_t amount = 0;

    bool empty() const { return item == kEmptyCell; }
    friend bool operator==(const Stack&, const Stack&) = default;
};

// Slot numbers of a pack: 0–8 the hotbar, 9–35 the bag, 36–39 the crafting grid.
inline constexpr size_t kBarSlots = 9;
inline constexpr size_t kPackSlots = 36;  // the bar and the bag
inline constexpr size_t kGridFirst = 36;
inline constexpr size_t kAllSlots = 40;

// Station bits of `Pockets::stations`.
inline constexpr uint8_t kWorkbenchStation = 1;
inline constexpr uint8_t kFurnaceStation = 2;

struct Pockets {
    std::array<Stack, 9> bar{};
    std::array<Stack, 27> bag{};
    std::array<Stack, 4> crafting{};
    Stack cursor;                    // the stack on the pointer while the inventory screen is open
    std::optional<uint64_t> origin;  // the slot the cursor's stack came from; none when empty
    uint8_t stations = 0;            // stations at hand, set each tick; not saved

    // The cell at slot number 0–39.
    Stack& at(size_t slot) { return slot < 9 ? bar[slot] : slot < 36 ? bag[slot - 9] : crafting[slot - 36]; }
    const Stack& at(size_t slot) const {
        return slot < 9 ? bar[slot] : slot < 36 ? bag[slot - 9] : crafting[slot - 36];
    }
    friend bool operator==(const Pockets&, const Pockets&) = default;
};

// One pack per game mode (0 Normal, 1 Dreamer) and the Normal pack's overflow list.
struct Storage {
    std::array<Pockets, 2> pockets{};
    std::vector<Stack> reserve;

    friend bool operator==(const Storage&, const Storage&) = default;
};

// The item kinds of a hotbar's nine slots, in order; an empty slot is the empty hand (500).
std::array<Slot, kBarSlots> hotbar_item_ids(const std::array<Stack, kBarSlots>& bar);

// The largest amount the pack's operations put into one stack: 1 for tools, weapons, guns,
// boats and filled buckets, 16 for a few small things, else 64.
uint16_t stack_limit(Slot item);
// Adds up to `wanted` of the item to the stack, within its limit; answers how many went in (none
// when the stack holds another item).
uint16_t fill_stack(Stack& stack, Slot item, uint16_t wanted);

}  // namespace mf::game
