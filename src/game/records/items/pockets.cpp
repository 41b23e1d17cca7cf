#include "game/records/items/pockets.h"

#include <algorithm>

#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/pockets_json.h"

namespace mf::game {

std::array<Slot, kBarSlots> hotbar_item_ids(const std::array<Stack, kBarSlots>& bar) {
    std::array<Slot, kBarSlots> out{};
    for (size_t k = 0; k < kBarSlots; ++k)
        out[k] = bar[k].empty() ? kEmptyHand : bar[k].item;
    return out;
}

uint16_t stack_limit(Slot item) {
    switch (item) {
        case item::GoblinDagger:
        case item::Rowboat:
        case item::DamagedRowboat:
        case item::SkyRocket:
        case item::WaterBucket:
        case item::LavaBucket:
        case item::Sloop:
        case item::Cog:
        case item::Galleon:
            return 1;
        case item::RabbitFoot:
        case item::SpiderEye:
        case item::Bucket:
            return 16;
        default:
            break;
    }
    if (is_tool_or_weapon(item) || gun_spec(item)) return 1;
    return 64;
}

uint16_t fill_stack(Stack& stack, Slot item, uint16_t wanted) {
    if (!stack.empty() && stack.item != item) return 0;
    const uint16_t current = stack.empty() ? uint16_t{0} : stack.amount;
    const uint16_t limit = stack_limit(item);
    const uint16_t room = limit > current ? static_cast<uint16_t>(limit - current) : uint16_t{0};
    const uint16_t added = std::min(room, wanted);
    if (added == 0) return 0;
    stack = {item, static_cast<uint16_t>(current + added)};
    return added;
}

namespace {

// The saved shapes: kinds by name, empty cells as null.
struct StackForm {
    SavedSlot item{};
    uint16_t amount = 0;
};
using Cell = std::optional<StackForm>;

struct PocketsForm {
    std::array<Cell, 9> bar{};
    std::array<Cell, 27> bag{};
    std::array<Cell, 4> crafting{};
    Cell cursor;
    std::optional<uint64_t> origin;
};

struct StorageForm {
    std::array<PocketsForm, 2> pockets{};
    std::vector<StackForm> reserve;  // left out when empty; never null
};

constexpr auto json_record(base::json::Tag<StackForm>) {
    namespace j = base::json;
    return j::record<StackForm>("Stack", j::field<&StackForm::item>("item"),
                                j::field<&StackForm::amount>("amount"));
}

constexpr auto json_record(base::json::Tag<PocketsForm>) {
    namespace j = base::json;
    return j::record<PocketsForm>(
        "Pockets", j::field<&PocketsForm::bar>("bar"), j::field<&PocketsForm::bag>("bag"),
        j::field<&PocketsForm::crafting>("crafting"), j::field<&PocketsForm::cursor>("cursor"),
        j::field<&PocketsForm::origin>("origin"));
}

constexpr auto json_record(base::json::Tag<StorageForm>) {
    namespace j = base::json;
    return j::record<StorageForm>("Storage", j::field<&StorageForm::pockets>("pockets"),
                                  j::field<&StorageForm::reserve>("reserve").or_default().omit_when_empty());
}

StackForm form(const Stack& s) {
    return {static_cast<SavedSlot>(s.item), s.amount};
}
Stack stack(const StackForm& f) {
    return {static_cast<Slot>(f.item), f.amount};
}
Cell cell_form(const Stack& s) {
    return s.empty() ? Cell{} : Cell{form(s)};
}
Stack pocket_cell(const Cell& c) {
    return c ? stack(*c) : Stack{};
}

template <size_t N>
std::array<Cell, N> cells_form(const std::array<Stack, N>& a) {
    std::array<Cell, N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = cell_form(a[i]);
    return out;
}
template <size_t N>
std::array<Stack, N> cells(const std::array<Cell, N>& a) {
    std::array<Stack, N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = pocket_cell(a[i]);
    return out;
}

PocketsForm form(const Pockets& p) {
    return {cells_form(p.bar), cells_form(p.bag), cells_form(p.crafting), cell_form(p.cursor), p.origin};
}
Pockets pockets(const PocketsForm& f) {
    Pockets p;
    p.bar = cells(f.bar);
    p.bag = cells(f.bag);
    p.crafting = cells(f.crafting);
    p.cursor = pocket_cell(f.cursor);
    p.origin = f.origin;
    return p;
}

StorageForm form(const Storage& s) {
    StorageForm f{{form(s.pockets[0]), form(s.pockets[1])}, {}};
    for (const Stack& r : s.reserve)
        f.reserve.push_back(form(r));
    return f;
}
Storage storage(const StorageForm& f) {
    Storage s;
    s.pockets = {pockets(f.pockets[0]), pockets(f.pockets[1])};
    for (const StackForm& r : f.reserve)
        s.reserve.push_back(stack(r));
    return s;
}

// Reads through the saved shape F and converts into T.
template <class F, class T, class Convert>
bool read_as(base::json::TextReader& r, T& out, Convert&& convert) {
    F f{};
    if (!base::json::Codec<F>::read(r, f)) return false;
    out = convert(f);
    return true;
}
template <class F, class T, class Convert>
bool from_value_as(base::json::TreeReader& t, base::json::Value& v, T& out, Convert&& convert) {
    F f{};
    if (!base::json::Codec<F>::from_value(t, v, f)) return false;
    out = convert(f);
    return true;
}

}  // namespace
}  // namespace mf::game

namespace mf::base::json {

using mf::game::Pockets;
using mf::game::PocketsForm;
using mf::game::Stack;
using mf::game::StackForm;
using mf::game::Storage;
using mf::game::StorageForm;

void Codec<Stack>::write(Writer& w, const Stack& v) {
    Codec<StackForm>::write(w, mf::game::form(v));
}
Value Codec<Stack>::to_value(const Stack& v) {
    return Codec<StackForm>::to_value(mf::game::form(v));
}
bool Codec<Stack>::read(TextReader& r, Stack& out) {
    return mf::game::read_as<StackForm>(r, out, [](const StackForm& f) { return mf::game::stack(f); });
}
bool Codec<Stack>::from_value(TreeReader& t, Value& v, Stack& out) {
    return mf::game::from_value_as<StackForm>(t, v, out,
                                              [](const StackForm& f) { return mf::game::stack(f); });
}

void Codec<Pockets>::write(Writer& w, const Pockets& v) {
    Codec<PocketsForm>::write(w, mf::game::form(v));
}
Value Codec<Pockets>::to_value(const Pockets& v) {
    return Codec<PocketsForm>::to_value(mf::game::form(v));
}
bool Codec<Pockets>::read(TextReader& r, Pockets& out) {
    return mf::game::read_as<PocketsForm>(r, out, [](const PocketsForm& f) { return mf::game::pockets(f); });
}
bool Codec<Pockets>::from_value(TreeReader& t, Value& v, Pockets& out) {
    return mf::game::from_value_as<PocketsForm>(t, v, out,
                                                [](const PocketsForm& f) { return mf::game::pockets(f); });
}

void Codec<Storage>::write(Writer& w, const Storage& v) {
    Codec<StorageForm>::write(w, mf::game::form(v));
}
Value Codec<Storage>::to_value(const Storage& v) {
    return Codec<StorageForm>::to_value(mf::game::form(v));
}
bool Codec<Storage>::read(TextReader& r, Storage& out) {
    return mf::game::read_as<StorageForm>(r, out, [](const StorageForm& f) { return mf::game::storage(f); });
}
bool Codec<Storage>::from_value(TreeReader& t, Value& v, Storage& out) {
    return mf::game::from_value_as<StorageForm>(t, v, out,
                                                [](const StorageForm& f) { return mf::game::storage(f); });
}

}  // namespace mf::base::json
