#include "game/items/inventory.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/items/crafting.h"
#include "game/items/furnace.h"
#include "game/items/items_state.h"
#include "game/items/pack.h"
#include "game/records/headings.h"
#include "game/records/items/item_names.h"
#include "game/records/text.h"

namespace mf::game {
namespace {

// How an action's "nothing changed" sounds: a refusal or silence.
enum class Quiet : uint8_t { Silent, Refused };

Quiet spread(Pockets& p, const inv::Spread& a) {
    if (p.cursor.empty()) return Quiet::Silent;
    const Quiet quiet = a.slots != 0 ? Quiet::Refused : Quiet::Silent;
    const Slot c = p.cursor.item;
    const uint16_t limit = stack_limit(c);
    std::vector<size_t> eligible;
    for (size_t i = 0; i < kAllSlots; ++i) {
        if (!((a.slots >> i) & 1)) continue;
        const Stack& s = p.at(i);
        if (s.empty() || (s.item == c && s.amount < limit)) eligible.push_back(i);
    }
    if (eligible.empty()) return quiet;
    const uint16_t n = p.cursor.amount;
    if (!a.one_each && n < eligible.size()) return quiet;
    const uint16_t share = a.one_each ? 1 : static_cast<uint16_t>(n / eligible.size());
    uint16_t r = n;
    for (size_t i : eligible) {
        Stack& s = p.at(i);
        const uint16_t have = s.empty() ? 0 : s.amount;
        const uint16_t give = std::min({share, r, static_cast<uint16_t>(limit - have)});
        if (give == 0) continue;
        s = {c, static_cast<uint16_t>(have + give)};
        r -= give;
    }
    p.cursor = r == 0 ? Stack{} : Stack{c, r};
    return quiet;
}

Quiet click(ItemsState& items, GameMode mode, const inv::ClickSlot& a) {
    if (a.slot >= kAllSlots) return Quiet::Silent;
    Pockets& p = pack_in_use(items, mode);
    const size_t slot = a.slot;
    const bool busy = !p.cursor.empty() || !p.at(slot).empty();
    const Quiet quiet =
        busy && !(a.click == SlotClick::Hotbar && a.bar == a.slot) ? Quiet::Refused : Quiet::Silent;
    if (a.click == SlotClick::Shift && items.furnace_open && slot < kPackSlots && !p.at(slot).empty()) {
        if (const auto index = find_furnace(items.furnaces, items.furnace_cell)) {
            Furnace& f = items.furnaces[*index];
            Stack& s = p.at(slot);
            if (const auto target = furnace_slot_for(f, s.item)) {
                Stack& into = *target == 0 ? f.input : f.fuel;
                if (into.empty() || into.item == s.item) {
                    const uint16_t have = into.empty() ? 0 : into.amount;
                    const uint16_t limit = stack_limit(s.item);
                    const uint16_t moved = have >= limit ? 0 : std::min<uint16_t>(limit - have, s.amount);
                    if (moved > 0) {
                        into = {s.item, static_cast<uint16_t>(have + moved)};
                        s.amount -= moved;
                        if (s.amount == 0) s = {};
                    }
                }
                return quiet;
            }
        }
    }
    click_slot(p, slot, a.click, a.bar);
    if (a.click == SlotClick::Hotbar && a.bar < kBarSlots) items.selected = a.bar;
    return quiet;
}

Quiet take_from_library(ItemsState& items, const Player& player, const inv::TakeFromLibrary& a) {
    const Quiet quiet = a.how == 0 || a.how == 1 || a.how == 4 ? Quiet::Silent : Quiet::Refused;
    if (player.mode != GameMode::Dreamer || a.item >= kItemKinds) return quiet;
    Pockets& p = pack_in_use(items, player.mode);
    const uint16_t limit = stack_limit(a.item);
    if (a.how == 1) {
        p.cursor = {a.item, 1};
        p.origin.reset();
    } else if (a.how == 4 && a.bar <= 8) {
        set_bar_slot(items, player, a.item, a.bar);
    } else if (a.how == 2) {
        Pockets copy = p;
        if (add_to_pack(copy, a.item, limit) == 0) p = copy;
    } else {
        p.cursor = {a.item, limit};
        p.origin.reset();
    }
    return quiet;
}

// Puts a stack back into the reserve: onto the entries of its item in order, then a new entry.
void return_to_reserve(std::vector<Stack>& reserve, Stack s) {
    for (Stack& r : reserve) {
        if (s.amount == 0) return;
        if (r.item != s.item) continue;
        const uint16_t add = std::min<uint16_t>(65535 - r.amount, s.amount);
        r.amount += add;
        s.amount -= add;
    }
    if (s.amount > 0) reserve.push_back(s);
}

Quiet take_from_reserve(ItemsState& items, GameMode mode, const inv::TakeFromReserve& a) {
    if (mode != GameMode::Normal) return Quiet::Refused;
    auto& reserve = items.pocket_sets.reserve;
    Pockets& p = items.pocket_sets.pockets[0];
    const auto entry =
        std::find_if(reserve.begin(), reserve.end(), [&](const Stack& s) { return s.item == a.item; });
    if (entry == reserve.end()) {
        if (a.how == 4 && a.bar < kBarSlots) items.selected = a.bar;
        return Quiet::Refused;
    }
    const uint16_t limit = stack_limit(a.item);
    uint16_t avail = std::min(limit, entry->amount);
    uint16_t taken = 0;
    std::optional<Stack> back;
    if (a.how == 0 || a.how == 1 || a.how == 3) {
        if (a.how == 1) avail = static_cast<uint16_t>(avail - avail / 2);
        if (p.cursor.empty() || p.cursor.item == a.item) {
            const uint16_t have = p.cursor.empty() ? 0 : p.cursor.amount;
            taken = have >= limit ? 0 : std::min<uint16_t>(limit - have, avail);
            if (taken > 0) p.cursor = {a.item, static_cast<uint16_t>(have + taken)};
        }
    } else if (a.how == 2) {
        taken = static_cast<uint16_t>(avail - add_to_pack(p, a.item, avail));
    } else if (a.how == 4 && a.bar <= 8) {
        if (!p.bar[a.bar].empty()) back = p.bar[a.bar];
        p.bar[a.bar] = {a.item, avail};
        taken = avail;
        items.selected = a.bar;
    }
    entry->amount -= taken;
    if (back) return_to_reserve(reserve, *back);
    std::erase_if(reserve, [](const Stack& s) { return s.amount == 0; });
    return Quiet::Refused;
}

Quiet take_result(ItemsState& items, GameMode mode, const inv::TakeResult& a) {
    Pockets& p = pack_in_use(items, mode);
    const bool grid_held =
        std::any_of(p.crafting.begin(), p.crafting.end(), [](const Stack& s) { return !s.empty(); });
    for (;;) {
        const auto recipe = match_crafting_grid(p);
        if (!recipe) break;
        const uint16_t limit = stack_limit(recipe->output);
        if (a.all) {
            Pockets copy = p;
            if (add_to_pack(copy, recipe->output, recipe->made) > 0) break;
            p = copy;
        } else {
            if (!p.cursor.empty() && p.cursor.item != recipe->output) break;
            const uint16_t have = p.cursor.empty() ? 0 : p.cursor.amount;
            if (uint32_t{have} + recipe->made > limit) break;
            p.cursor = {recipe->output,
                        static_cast<uint16_t>(have + std::min<uint16_t>(limit - have, recipe->made))};
        }
        for (Stack& s : p.crafting) {
            if (!s.empty() && --s.amount == 0) s = {};
        }
        if (!a.all) break;
    }
    return grid_held ? Quiet::Refused : Quiet::Silent;
}

Quiet fill_grid(ItemsState& items, GameMode mode, const inv::FillGrid& a) {
    Pockets& p = pack_in_use(items, mode);
    const auto recipe = recipe_for(a.item);
    const bool spelled = recipe && grid_fits_recipe(p, recipe->ingredients, 0);
    const Quiet quiet = spelled ? Quiet::Silent : Quiet::Refused;
    if (!recipe) return quiet;
    Pockets copy = p;
    return_cursor_stack(copy);
    if (!copy.cursor.empty() ||
        std::any_of(copy.crafting.begin(), copy.crafting.end(), [](const Stack& s) { return !s.empty(); }))
        return quiet;
    for (size_t k = 0; k < 4; ++k) {
        const Slot entry = recipe->ingredients[k];
        if (entry == kEmptyHand) continue;
        const auto unit = craft_unit(copy, entry);
        if (!unit) return quiet;
        take_last_unit(copy, *unit);
        copy.crafting[k] = {*unit, 1};
    }
    p = copy;
    return quiet;
}

Quiet click_furnace(ItemsState& items, GameMode mode, const inv::ClickFurnaceSlot& a) {
    if (!items.furnace_open || a.slot > 2) return Quiet::Refused;
    const auto index = find_furnace(items.furnaces, items.furnace_cell);
    if (!index) return Quiet::Refused;
    Furnace f = items.furnaces[*index];
    Pockets& p = pack_in_use(items, mode);
    Stack& slot = a.slot == 0 ? f.input : a.slot == 1 ? f.fuel : f.output;
    const bool output = a.slot == 2;
    switch (a.click) {
        case SlotClick::Left:
        case SlotClick::Right: {
            const bool left = a.click == SlotClick::Left;
            if (p.cursor.empty()) {
                if (slot.empty()) break;
                const uint16_t taken =
                    left ? slot.amount : static_cast<uint16_t>(slot.amount - slot.amount / 2);
                p.cursor = {slot.item, taken};
                p.origin.reset();
                slot.amount -= taken;
                if (slot.amount == 0) slot = {};
            } else if (output) {
                if (slot.empty() || slot.item != p.cursor.item) break;
                const uint16_t limit = stack_limit(p.cursor.item);
                const uint16_t moved =
                    p.cursor.amount >= limit ? 0 : std::min<uint16_t>(limit - p.cursor.amount, slot.amount);
                p.cursor.amount += moved;
                slot.amount -= moved;
                if (slot.amount == 0) slot = {};
            } else {
                if (!furnace_accepts(a.slot, p.cursor.item)) break;
                if (slot.empty() || slot.item == p.cursor.item) {
                    const uint16_t limit = stack_limit(p.cursor.item);
                    const uint16_t have = slot.empty() ? 0 : slot.amount;
                    const uint16_t room = have >= limit ? 0 : limit - have;
                    const uint16_t moved = std::min<uint16_t>(room, left ? p.cursor.amount : uint16_t{1});
                    if (moved == 0) break;
                    slot = {p.cursor.item, static_cast<uint16_t>(have + moved)};
                    p.cursor.amount -= moved;
                    if (p.cursor.amount == 0) p.cursor = {};
                } else {
                    std::swap(slot, p.cursor);
                }
            }
            break;
        }
        case SlotClick::Shift:
            if (!slot.empty()) {
                const uint16_t left = add_to_pack(p, slot.item, slot.amount);
                slot = left > 0 ? Stack{slot.item, left} : Stack{};
            }
            break;
        case SlotClick::Gather:
            if (!slot.empty() && !p.cursor.empty() && slot.item == p.cursor.item) {
                const uint16_t limit = stack_limit(p.cursor.item);
                const uint16_t moved =
                    p.cursor.amount >= limit ? 0 : std::min<uint16_t>(limit - p.cursor.amount, slot.amount);
                p.cursor.amount += moved;
                slot.amount -= moved;
                if (slot.amount == 0) slot = {};
            }
            break;
        case SlotClick::Hotbar: {
            if (a.bar >= kBarSlots) break;
            Stack& bar = p.bar[a.bar];
            if (output) {
                if (slot.empty() || (!bar.empty() && bar.item != slot.item)) break;
                const uint16_t limit = stack_limit(slot.item);
                const uint16_t have = bar.empty() ? 0 : bar.amount;
                const uint16_t moved = have >= limit ? 0 : std::min<uint16_t>(limit - have, slot.amount);
                if (moved == 0) break;
                bar = {slot.item, static_cast<uint16_t>(have + moved)};
                slot.amount -= moved;
                if (slot.amount == 0) slot = {};
            } else if (bar.empty()) {
                std::swap(bar, slot);
            } else if (furnace_accepts(a.slot, bar.item)) {
                if (slot.empty() || slot.item == bar.item) {
                    const uint16_t limit = stack_limit(bar.item);
                    const uint16_t have = slot.empty() ? 0 : slot.amount;
                    const uint16_t moved = have >= limit ? 0 : std::min<uint16_t>(limit - have, bar.amount);
                    if (moved == 0) break;
                    slot = {bar.item, static_cast<uint16_t>(have + moved)};
                    bar.amount -= moved;
                    if (bar.amount == 0) bar = {};
                } else {
                    std::swap(bar, slot);
                }
            }
            break;
        }
    }
    items.furnaces[*index] = f;
    return Quiet::Refused;
}

std::optional<CursorDrop> drop_cursor(ItemsState& items, const Player& player, Events& events,
                                      const inv::DropCursor& a, glm::vec3 eye) {
    Pockets& p = pack_in_use(items, player.mode);
    if (p.cursor.empty()) return std::nullopt;
    const Slot c = p.cursor.item;
    const uint16_t count = a.whole ? p.cursor.amount : uint16_t{1};
    p.cursor.amount -= count;
    if (p.cursor.amount == 0) p.cursor = {};

    const float psi = player.yaw, theta = player.pitch;
    float hx = std::sin(psi) * std::cos(theta), hz = -std::cos(psi) * std::cos(theta);
    const float len = std::sqrt(hx * hx + hz * hz);
    hx = len > 0.0f ? hx / len : 0.0f;
    hz = len > 0.0f ? hz / len : 0.0f;
    const glm::vec3 pos = eye + glm::vec3(0.3f * hx, -0.35f, 0.3f * hz);
    const glm::vec3 vel(5.0f * std::sin(psi) * std::cos(theta), 5.0f * std::sin(theta) + 2.0f,
                        -5.0f * std::cos(psi) * std::cos(theta));
    push_sound_at(events, "forage", pos, 0.45f, 0.9f);
    if (player.mode == GameMode::Dreamer) {
        CursorDrop throw_it;
        throw_it.position = pos;
        throw_it.velocity = vel;
        throw_it.amount = count;
        throw_it.item = c;
        throw_it.thrown = true;
        return throw_it;
    }
    if (c == kEmptyHand || count == 0) return std::nullopt;
    const uint8_t block = item_block(c);
    CursorDrop drop;
    drop.position = pos;
    drop.velocity = vel;
    drop.spin = drop_spin(pos);
    drop.amount = count;
    drop.block = block == 0xFF ? 0 : block;
    drop.item = block == 0xFF || slab_kind(c) != 2 ? c : kEmptyCell;
    return drop;
}

void trash_all(ItemsState& items, GameMode mode, Events& events) {
    Pockets& p = pack_in_use(items, mode);
    for (size_t i = 0; i < kAllSlots; ++i)
        p.at(i) = {};
    p.cursor = {};
    p.origin.reset();
    if (mode == GameMode::Normal) items.pocket_sets.reserve.clear();
    push_sound(events, "ui_trash_all");
    push_chat_line(events, translate_key("chat.inventory.emptied"));
}

}  // namespace

InventoryOutcome run_inventory_action(ItemsState& items, const Player& player, Events& events,
                                      const InventoryAction& action, glm::vec3 eye) {
    const GameMode mode = player.mode;
    InventoryOutcome out{pack_in_use(items, mode), false, std::nullopt};
    Quiet quiet = Quiet::Silent;
    switch (action.index()) {
        case 0:
            quiet = spread(pack_in_use(items, mode), std::get<inv::Spread>(action));
            break;
        case 1:
            quiet = click(items, mode, std::get<inv::ClickSlot>(action));
            break;
        case 2:
            quiet = take_from_library(items, player, std::get<inv::TakeFromLibrary>(action));
            break;
        case 3:
            quiet = take_from_reserve(items, mode, std::get<inv::TakeFromReserve>(action));
            break;
        case 4:
            quiet = take_result(items, mode, std::get<inv::TakeResult>(action));
            break;
        case 5:
            quiet = fill_grid(items, mode, std::get<inv::FillGrid>(action));
            break;
        case 6:
            quiet = click_furnace(items, mode, std::get<inv::ClickFurnaceSlot>(action));
            break;
        case 7:
            out.drop = drop_cursor(items, player, events, std::get<inv::DropCursor>(action), eye);
            break;
        case 8:
            if (!pack_in_use(items, mode).cursor.empty()) {
                pack_in_use(items, mode).cursor = {};
                push_sound(events, "ui_trash");
            }
            break;
        case 9:
            trash_all(items, mode, events);
            break;
        case 10:
            sort_pack(items, mode, std::get<inv::SortBag>(action).order);
            break;
    }
    out.refused = quiet == Quiet::Refused;
    return out;
}

void finish_inventory_action(ItemsState& items, const Player& player, Events& events,
                             const InventoryAction& action, const InventoryOutcome& outcome) {
    Pockets& now = pack_in_use(items, player.mode);
    if (now.cursor.empty()) now.origin.reset();
    note_pack_gains(items, player.mode);
    if (now != outcome.before) {
        const size_t tag = action.index();
        if (tag == 4)
            push_sound_at(events, "craft", hand_point(player), 0.65f, 1.0f);
        else if (tag != 7 && tag != 8 && tag != 9)
            push_sound(events, "ui_item");
    } else if (outcome.refused) {
        push_sound(events, "ui_error");
    }
}

void shut_furnace_panel(ItemsState& items, Events& events) {
    if (!items.furnace_open) return;
    items.furnace_open = 0;
    const auto& c = items.furnace_cell;
    push_sound_at(events, "furnace_door_close", glm::vec3(c[0] + 0.5f, c[1] + 0.4f, c[2] + 0.5f), 0.55f,
                  1.0f);
}

void close_furnace(ItemsState& items, GameMode mode, Events& events) {
    shut_furnace_panel(items, events);
    take_waiting_items(items, mode);
}

void take_waiting_items(ItemsState& items, GameMode mode) {
    return_cursor_stack(pack_in_use(items, mode));
    offer_reserve(items.pocket_sets);
}

}  // namespace mf::game
