#include "game/records/items/slot.h"

#include <array>

#include "base/json.h"

namespace mf::game {
namespace {

constexpr std::array<std::string_view, kSlotNames> kNames = {
#define MF_ITEM(name) #name,
#include "game/records/items/slot_names.inc"
#undef MF_ITEM
};
static_assert(kNames[item::Empty] == "Empty" && item::Empty == kEmptyHand);
static_assert(item::Energy001 == kFirstEnergy && item::GrappleHook == kFirstGadget);

}  // namespace

std::span<const std::string_view> slot_names() {
    return kNames;
}

std::string_view slot_name(Slot item) {
    return item < kNames.size() ? kNames[item] : std::string_view{};
}

std::optional<Slot> slot_from_name(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<Slot>(i);
    }
    return std::nullopt;
}

std::span<const std::string_view> json_names(base::json::Tag<SavedSlot>) {
    return kNames;
}

void serialize_slot(Slot item, base::json::Writer& w) {
    base::json::Codec<SavedSlot>::write(w, static_cast<SavedSlot>(item));
}

Result<Slot> deserialize_slot(const base::json::Value& v) {
    auto read = base::json::from_value<SavedSlot>(v);
    if (!read) return std::unexpected(read.error());
    return static_cast<Slot>(*read);
}

bool parse_slot_json(base::json::TextReader& r, Slot& out) {
    SavedSlot s{};
    if (!base::json::Codec<SavedSlot>::read(r, s)) return false;
    out = static_cast<Slot>(s);
    return true;
}

Slot catch_item(uint16_t catch_kind) {
    // Catch kinds in order: two fish, six sea creatures, three dropped tools, four stones.
    static constexpr std::array<Slot, 15> kItems = {
        item::Fish, item::Fish,   kEmptyCell,    kEmptyCell,   kEmptyCell,
        kEmptyCell, kEmptyCell,   kEmptyCell,    kEmptyCell,   kEmptyCell,
        kEmptyCell, item::Basalt, item::Granite, item::Marble, item::Stone,
    };
    return catch_kind < kItems.size() ? kItems[catch_kind] : kEmptyCell;
}

}  // namespace mf::game
