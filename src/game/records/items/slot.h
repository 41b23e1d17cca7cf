#pragma once
// Item kinds: the 16-bit `Slot` numbers 0–500, their saved names and the JSON forms of a kind.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.h"

namespace mf::base::json {
template <class T>
struct Tag;
class Writer;
class TextReader;
struct Value;
}  // namespace mf::base::json

namespace mf::game {

// A 16-bit item id; 0xFFFF is an empty cell and 500 the empty hand.
using Slot = uint16_t;
inline constexpr Slot kEmptyCell = 0xFFFF;
inline constexpr Slot kEmptyHand = 500;
inline constexpr int kItemKinds = 500;  // the kinds that can be stacked: 0–499
inline constexpr size_t kSlotNames = 501;

// Every kind by its saved name: item::Planks is 1, item::Empty 500.
namespace item {
enum : Slot {
#define MF_ITEM(name) name,
#include "game/records/items/slot_names.inc"
#undef MF_ITEM
};
}  // namespace item

// Ranges of the numbering.
inline constexpr Slot kFirstGun = 142, kLastGun = 241;
inline constexpr Slot kFirstAmmo = 242, kLastAmmo = 249;
inline constexpr Slot kFirstArsenal = 250, kLastArsenal = 373;
inline constexpr Slot kFirstEnergy = 374, kLastEnergy = 473;
inline constexpr Slot kFirstGadget = 474, kLastGadget = 484;

// The 501 saved names in number order.
std::span<const std::string_view> slot_names();
// The saved name of a kind; "" outside 0–500.
std::string_view slot_name(Slot item);
std::optional<Slot> slot_from_name(std::string_view name);

// A kind as it appears in saved records: written and read by its name (see base/json.h). Use
// it in records whose fields hold kinds: static_cast<SavedSlot>(item) and back.
enum class SavedSlot : uint16_t {};
std::span<const std::string_view> json_names(base::json::Tag<SavedSlot>);

// Writes the kind's name as a JSON string.
void serialize_slot(Slot item, base::json::Writer& w);
// Reads a kind from a parsed value: its name, or an object with the name as its single key and
// a null value.
Result<Slot> deserialize_slot(const base::json::Value& v);
// Reads a kind at the reader's cursor, in the same two forms; false after recording the error.
bool parse_slot_json(base::json::TextReader& r, Slot& out);

// The item a catch (kind 0–14) gives when picked in Dreamer mode; 0xFFFF for none.
Slot catch_item(uint16_t catch_kind);

}  // namespace mf::game
