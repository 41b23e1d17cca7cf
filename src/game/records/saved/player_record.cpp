// The player record's text and tree forms, and the hand-written forms of a creature kind by its
// species key and of a fall cause whose Beast carries one.
#include "game/records/saved/player_record.h"

#include <array>
#include <string>

#include "game/records/catalogues/species_keys.h"

namespace mf::game {

bool no_saved_species(const std::optional<Species>& beast) {
    return !beast || species_key(beast->kind).empty();
}

}  // namespace mf::game

namespace mf::game::saved {

std::string game_save_to_text(const GameSave& save) {
    return base::json::to_pretty(save);
}

base::json::Value game_save_to_value(const GameSave& save) {
    return base::json::to_value(save);
}

Result<GameSave> game_save_from_text(std::string_view text) {
    return base::json::from_text<GameSave>(text);
}

Result<GameSave> game_save_from_value(base::json::Value value) {
    return base::json::from_value<GameSave>(std::move(value));
}

}  // namespace mf::game::saved

namespace mf::base::json {
namespace {

std::string unknown_creature(std::string_view key) {
    return "unknown creature " + std::string(key);
}

std::string_view key_of(game::Species s) {
    const std::string_view key = game::species_key(s.kind);
    if (key.empty()) mf::panic("a creature kind past the species table");
    return key;
}

constexpr std::array<std::string_view, 11> kCauseNames = {"Impact", "Drowned", "Rirarod",   "Thornhound",
                                                          "Beast",  "Frozen",  "Quicksand", "Lava",
                                                          "Vacuum", "Moon",    "Reentry"};
constexpr int kBeast = 4;

// The saved name's index; a beast the species table cannot name is saved as a plain fall.
size_t cause_index(game::Cause v) {
    const auto idx = static_cast<size_t>(v.kind);
    if (idx >= kCauseNames.size()) mf::panic("a fall cause has no JSON name");
    if (static_cast<int>(idx) == kBeast && game::species_key(v.beast).empty()) return 0;
    return idx;
}

std::string newtype_expected() {
    return invalid_type_message("unit variant", "newtype variant");
}

}  // namespace

void Codec<game::Species>::write(Writer& w, game::Species v) {
    w.string(key_of(v));
}
Value Codec<game::Species>::to_value(game::Species v) {
    return Value(key_of(v));
}
bool Codec<game::Species>::read(TextReader& r, game::Species& out) {
    std::string_view key;
    if (!r.read_str(key, "a string")) return false;
    const auto kind = game::species_from_key(key);
    if (!kind) return r.fail_here(unknown_creature(key));
    out.kind = *kind;
    return true;
}
bool Codec<game::Species>::from_value(TreeReader& t, Value& v, game::Species& out) {
    const std::string* key = v.as_string();
    if (!key) return t.invalid_type(v, "a string");
    const auto kind = game::species_from_key(*key);
    if (!kind) return t.fail(unknown_creature(*key));
    out.kind = *kind;
    return true;
}

void Codec<game::Cause>::write(Writer& w, game::Cause v) {
    const size_t idx = cause_index(v);
    if (static_cast<int>(idx) != kBeast) {
        w.string(kCauseNames[idx]);
        return;
    }
    w.begin_object();
    w.key(kCauseNames[idx]);
    Codec<game::Species>::write(w, {v.beast});
    w.end_object();
}
Value Codec<game::Cause>::to_value(game::Cause v) {
    const size_t idx = cause_index(v);
    if (static_cast<int>(idx) != kBeast) return Value(kCauseNames[idx]);
    Value::Object o;
    o.emplace(std::string(kCauseNames[idx]), Codec<game::Species>::to_value({v.beast}));
    return o;
}
bool Codec<game::Cause>::read(TextReader& r, game::Cause& out) {
    return detail::read_enum(r, kCauseNames, [&](int idx, bool unit_form) {
        out.kind = static_cast<game::FallCause>(idx);
        out.beast = 0;
        if (idx != kBeast) return unit_form || r.read_null();
        if (unit_form) return r.fail(newtype_expected());
        game::Species s;
        if (!Codec<game::Species>::read(r, s)) return false;
        out.beast = s.kind;
        return true;
    });
}
bool Codec<game::Cause>::from_value(TreeReader& t, Value& v, game::Cause& out) {
    int idx;
    Value* payload;
    if (!detail::tree_variant(t, v, kCauseNames, idx, payload)) return false;
    out.kind = static_cast<game::FallCause>(idx);
    out.beast = 0;
    if (idx != kBeast) {
        if (payload && !payload->is_null()) return t.invalid_type(*payload, "unit");
        return true;
    }
    if (!payload) return t.fail(newtype_expected());
    game::Species s;
    if (!Codec<game::Species>::from_value(t, *payload, s)) return false;
    out.beast = s.kind;
    return true;
}

}  // namespace mf::base::json
