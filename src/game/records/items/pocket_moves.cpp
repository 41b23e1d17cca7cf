#include "game/records/items/pocket_moves.h"

#include <algorithm>
#include <utility>

namespace mf::game {
namespace {

// Left and Right with a stack on the cursor.
void put_down(Pockets& p, Stack& slot, bool whole) {
    if (!slot.empty() && slot.item != p.cursor.item) {
        std::swap(slot, p.cursor);
        return;
    }
    const uint16_t limit = stack_limit(p.cursor.item);
    const uint16_t have = slot.empty() ? 0 : slot.amount;
    if (have >= limit) return;
    const uint16_t room = limit - have;
    const uint16_t moved = whole ? std::min(room, p.cursor.amount) : uint16_t{1};
    slot = {p.cursor.item, static_cast<uint16_t>(have + moved)};
    p.cursor.amount -= moved;
    if (p.cursor.amount == 0) p.cursor = {};
}

void click_left_right(Pockets& p, size_t index, bool left) {
    Stack& slot = p.at(index);
    if (p.cursor.empty()) {
        if (slot.empty()) return;
        const uint16_t taken = left ? slot.amount : static_cast<uint16_t>(slot.amount / 2 + slot.amount % 2);
        p.cursor = {slot.item, taken};
        slot.amount -= taken;
        if (slot.amount == 0) slot = {};
        p.origin = index;
        return;
    }
    put_down(p, slot, left);
}

void gather(Pockets& p, size_t index) {
    if (p.cursor.empty()) click_left_right(p, index, true);
    if (p.cursor.empty()) return;
    const uint16_t limit = stack_limit(p.cursor.item);
    for (size_t i = 0; i < kPackSlots && p.cursor.amount < limit; ++i) {
        Stack& s = p.at(i);
        if (s.empty() || s.item != p.cursor.item) continue;
        const uint16_t take = std::min<uint16_t>(s.amount, limit - p.cursor.amount);
        p.cursor.amount += take;
        s.amount -= take;
        if (s.amount == 0) s = {};
    }
}

}  // namespace

uint16_t add_to_pack(Pockets& pockets, Slot item, uint16_t amount, size_t first, size_t end) {
    if (item == kEmptyHand || first >= end) return amount;
    if (amount == 0) return 0;
    end = std::min(end, kAllSlots);
    uint16_t left = amount;
    // Stacks of the item first, then empty cells.
    for (size_t i = first; i < end; ++i) {
        Stack& s = pockets.at(i);
        if (s.empty()) continue;
        left -= fill_stack(s, item, left);
        if (left == 0) return 0;
    }
    for (size_t i = first; i < end; ++i) {
        Stack& s = pockets.at(i);
        if (!s.empty()) continue;
        left -= fill_stack(s, item, left);
        if (left == 0) return 0;
    }
    return left;
}

void click_slot(Pockets& pockets, size_t slot, SlotClick click, uint64_t hotbar) {
    if (slot >= kAllSlots) return;
    switch (click) {
        case SlotClick::Left:
        case SlotClick::Right:
            click_left_right(pockets, slot, click == SlotClick::Left);
            break;
        case SlotClick::Shift: {
            Stack& s = pockets.at(slot);
            if (s.empty()) break;
            const Stack moving = s;
            s = {};
            const auto [first, end] = slot < kBarSlots    ? std::pair<size_t, size_t>{kBarSlots, kPackSlots}
                                      : slot < kPackSlots ? std::pair<size_t, size_t>{0, kBarSlots}
                                                          : std::pair<size_t, size_t>{0, kPackSlots};
            const uint16_t left = add_to_pack(pockets, moving.item, moving.amount, first, end);
            if (left > 0) s = {moving.item, left};
            break;
        }
        case SlotClick::Gather:
            gather(pockets, slot);
            break;
        case SlotClick::Hotbar:
            if (hotbar < kBarSlots) std::swap(pockets.at(slot), pockets.bar[hotbar]);
            break;
    }
    if (pockets.cursor.empty()) pockets.origin.reset();
}

void return_cursor_stack(Pockets& pockets) {
    if (!pockets.cursor.empty()) {
        Stack moving = pockets.cursor;
        pockets.cursor = {};
        if (pockets.origin && *pockets.origin < kPackSlots) {
            Stack& back = pockets.at(*pockets.origin);
            const uint16_t limit = stack_limit(moving.item);
            if (back.empty() || back.item == moving.item) {
                const uint16_t have = back.empty() ? 0 : back.amount;
                const uint16_t put = have >= limit ? 0 : std::min<uint16_t>(limit - have, moving.amount);
                if (put > 0) {
                    back = {moving.item, static_cast<uint16_t>(have + put)};
                    moving.amount -= put;
                }
            }
        }
        const uint16_t left = moving.amount == 0 ? 0 : add_to_pack(pockets, moving.item, moving.amount);
        if (left > 0)
            pockets.cursor = {moving.item, left};
        else
            pockets.origin.reset();
    }
    for (Stack& s : pockets.crafting) {
        if (s.empty()) continue;
        const uint16_t left = add_to_pack(pockets, s.item, s.amount);
        s = left > 0 ? Stack{s.item, left} : Stack{};
    }
}

void offer_reserve(Storage& storage) {
    std::vector<Stack> kept;
    for (const Stack& r : storage.reserve) {
        const uint16_t left = add_to_pack(storage.pockets[0], r.item, r.amount);
        if (left > 0) kept.push_back({r.item, left});
    }
    storage.reserve = std::move(kept);
}

uint16_t pack_count(const Pockets& pockets, Slot item) {
    uint16_t total = 0;
    for (size_t i = 0; i < kPackSlots; ++i) {
        const Stack& s = pockets.at(i);
        if (!s.empty() && s.item == item) total += s.amount;
    }
    return total;
}

bool pack_take_one(Pockets& pockets, Slot item) {
    if (pack_count(pockets, item) == 0) return false;
    for (size_t i = kPackSlots; i-- > 0;) {
        Stack& s = pockets.at(i);
        if (s.empty() || s.item != item || s.amount == 0) continue;
        if (--s.amount == 0) s = {};
        return true;
    }
    return false;
}

std::array<uint16_t, kItemKinds> tally_pockets(const Storage& storage, uint8_t mode) {
    std::array<uint16_t, kItemKinds> out{};
    const auto add = [&](const Stack& s) {
        if (s.empty() || s.item >= kItemKinds) return;
        out[s.item] = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{out[s.item]} + s.amount, 65535));
    };
    const Pockets& p = storage.pockets[mode == 0 ? 0 : 1];
    for (size_t i = 0; i < kAllSlots; ++i)
        add(p.at(i));
    add(p.cursor);
    if (mode == 0) {
        for (const Stack& r : storage.reserve)
            add(r);
    }
    return out;
}

Storage pockets_from_save(std::span<const uint16_t> counts_in, std::span<const Slot> normal_bar,
                          std::span<const Slot> dreamer_bar) {
    std::array<uint16_t, kItemKinds> counts{};
    std::copy_n(counts_in.begin(), std::min(counts_in.size(), counts.size()), counts.begin());
    Storage out;
    Pockets& normal = out.pockets[0];
    for (size_t k = 0; k < std::min<size_t>(normal_bar.size(), kBarSlots); ++k) {
        const Slot item = normal_bar[k];
        if (item >= kItemKinds || counts[item] == 0) continue;
        const uint16_t put = std::min(counts[item], stack_limit(item));
        normal.bar[k] = {item, put};
        counts[item] -= put;
    }
    for (size_t item = 0; item < kItemKinds; ++item) {
        const uint16_t left = add_to_pack(normal, static_cast<Slot>(item), counts[item]);
        if (left > 0) out.reserve.push_back({static_cast<Slot>(item), left});
    }
    for (size_t k = 0; k < std::min<size_t>(dreamer_bar.size(), kBarSlots); ++k) {
        const Slot item = dreamer_bar[k];
        if (item < kItemKinds) out.pockets[1].bar[k] = {item, 1};
    }
    return out;
}

void take_one(Stack& stack) {
    if (stack.amount <= 1)
        stack = Stack{};
    else
        --stack.amount;
}

void take_one_held(Pockets& pockets, uint64_t selected) {
    take_one(pockets.bar[selected < kBarSlots ? selected : kBarSlots - 1]);
}

}  // namespace mf::game
