#include "game/records/catalogues/craft_catalog.h"

#include <fmt/format.h>

#include <cmath>

#include "base/documents.h"
#include "base/json.h"
#include "base/panic.h"
#include "base/text.h"
#include "embedded/craft_colliders.h"
#include "embedded/spacecraft.h"
#include "game/records/text.h"
#include "models/animated.h"

namespace mf::game {

constexpr std::array<std::string_view, 16> json_names(base::json::Tag<CraftClass>) {
    return {"fighter",  "bomber",  "racer",     "shuttle", "dropship", "yacht",      "freighter",  "miner",
            "corvette", "frigate", "destroyer", "cruiser", "carrier",  "battleship", "mothership", "science"};
}
constexpr std::array<std::string_view, 16> json_names(base::json::Tag<HullForm>) {
    return {"dart", "xwing", "twin",     "wedge", "saucer", "brick", "spine", "hammer",
            "ring", "arrow", "cylinder", "claw",  "blade",  "dome",  "orb",   "barge"};
}
constexpr std::array<std::string_view, 4> json_names(base::json::Tag<InteriorKind>) {
    return {"cockpit", "cabin", "decks", "hangar"};
}

constexpr auto json_record(base::json::Tag<CraftEntry>) {
    namespace j = base::json;
    return j::record<CraftEntry>(
        "Entry", j::field<&CraftEntry::id>("id"), j::field<&CraftEntry::name>("name"),
        j::field<&CraftEntry::craft_class>("class"), j::field<&CraftEntry::form>("form"),
        j::field<&CraftEntry::interior>("interior"), j::field<&CraftEntry::length>("length"),
        j::field<&CraftEntry::beam>("beam"), j::field<&CraftEntry::height>("height"),
        j::field<&CraftEntry::hull>("hull"), j::field<&CraftEntry::accent>("accent"),
        j::field<&CraftEntry::glow>("glow"), j::field<&CraftEntry::seed>("seed"),
        j::field<&CraftEntry::engines>("engines"), j::field<&CraftEntry::greeble>("greeble"),
        j::field<&CraftEntry::catalogue_length>("catalogue_length").or_default());
}

constexpr auto json_record(base::json::Tag<CraftModel>) {
    namespace j = base::json;
    return j::record<CraftModel>("Model", j::field<&CraftModel::ship>("ship"),
                                 j::field<&CraftModel::model>("model"), j::field<&CraftModel::min>("min"),
                                 j::field<&CraftModel::max>("max"),
                                 j::field<&CraftModel::boxes>("boxes").or_default());
}

namespace {

std::string folded(std::string_view text) {
    const size_t a = text.find_first_not_of(" \t\r\n\f\v");
    if (a == std::string_view::npos) return {};
    const size_t b = text.find_last_not_of(" \t\r\n\f\v");
    std::string out(text.substr(a, b - a + 1));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string lower(std::string_view text) {
    return base::ascii_lower(std::string(text));
}

// The key's text, or none when the language tables lack it (the translator answers the key).
std::optional<std::string> looked_up(const std::string& key) {
    std::string text = translate_key(key);
    if (text == key) return std::nullopt;
    return text;
}

}  // namespace

std::string_view craft_class_word(CraftClass c) {
    return base::json::names_of<CraftClass>()[static_cast<size_t>(c)];
}

std::string_view hull_form_word(HullForm f) {
    return base::json::names_of<HullForm>()[static_cast<size_t>(f)];
}

std::string_view interior_word(InteriorKind k) {
    return base::json::names_of<InteriorKind>()[static_cast<size_t>(k)];
}

std::vector<CraftEntry> parse_spacecraft_catalog(std::string_view text) {
    auto read = base::json::from_text<std::vector<CraftEntry>>(text);
    if (!read) mf::panic(fmt::format("spacecraft catalog: {}", read.error().message()));
    for (CraftEntry& e : *read) {
        const float l = e.length;
        e.catalogue_length = l;
        if (!(l > 16.0f)) continue;
        // Large types shrink with a soft power so that a 5 km mothership still fits a view.
        const float shrunk = 16.0f * std::pow(l / 16.0f, 0.4f);
        const float s = shrunk / l;
        e.length = shrunk;
        e.beam *= s;
        e.height *= s;
    }
    return std::move(*read);
}

const std::vector<CraftEntry>& load_spacecraft_catalog() {
    static const std::vector<CraftEntry> catalog =
        parse_spacecraft_catalog(base::document_text(embedded::spacecraft()));
    return catalog;
}

const CraftEntry& spacecraft_entry(uint64_t kind) {
    const auto& catalog = load_spacecraft_catalog();
    if (kind >= catalog.size()) mf::panic(fmt::format("no spacecraft type {}", kind));
    return catalog[kind];
}

std::vector<CraftModel> parse_craft_colliders(std::string_view text) {
    auto read = base::json::from_text<std::vector<CraftModel>>(text);
    if (!read) return {};
    return std::move(*read);
}

std::vector<const CraftModel*> match_craft_colliders(const std::vector<CraftEntry>& catalog,
                                                     const std::vector<CraftModel>& models,
                                                     const std::function<bool(std::string_view)>& has_model) {
    std::vector<const CraftModel*> out(catalog.size(), nullptr);
    for (size_t i = 0; i < catalog.size(); ++i)
        for (const CraftModel& m : models)
            if (m.ship == catalog[i].id) {
                if (has_model(m.model)) out[i] = &m;
                break;
            }
    return out;
}

const std::vector<const CraftModel*>& load_craft_colliders() {
    static const std::vector<CraftModel> models =
        parse_craft_colliders(base::document_text(embedded::craft_colliders()));
    static const std::vector<const CraftModel*> matched =
        match_craft_colliders(load_spacecraft_catalog(), models, [](std::string_view name) {
            for (const models::Model& m : models::animated_models())
                if (m.id == name) return true;
            return false;
        });
    return matched;
}

std::optional<size_t> spacecraft_index_by_word(const std::vector<CraftEntry>& catalog,
                                               std::string_view text) {
    const std::string w = folded(text);
    for (size_t i = 0; i < catalog.size(); ++i)
        if (catalog[i].id == w) return i;
    for (size_t i = 0; i < catalog.size(); ++i)
        if (lower(catalog[i].name) == w) return i;
    for (size_t i = 0; i < catalog.size(); ++i)
        if (craft_class_word(catalog[i].craft_class) == w) return i;
    return std::nullopt;
}

std::optional<size_t> spacecraft_index_by_word(std::string_view text) {
    return spacecraft_index_by_word(load_spacecraft_catalog(), text);
}

std::string craft_display_name(const CraftEntry& entry) {
    std::string id = entry.id;
    for (char& c : id)
        if (c == '-') c = '_';
    if (auto proper = looked_up("hud.craft.proper." + id)) return *proper;
    const std::string_view w = craft_class_word(entry.craft_class);
    const auto named = looked_up(fmt::format("hud.craft.named.{}", w));
    std::vector<std::string_view> words;
    for (size_t at = 0; at <= entry.name.size();) {
        const size_t next = std::min(entry.name.find(' ', at), entry.name.size());
        words.push_back(std::string_view(entry.name).substr(at, next - at));
        at = next + 1;
    }
    if (named && words.size() >= 2 && lower(words.back()) == w) {
        words.pop_back();
        std::string rest = fmt::format("{}", fmt::join(words, " "));
        std::string out = *named;
        for (size_t at = out.find("{name}"); at != std::string::npos;
             at = out.find("{name}", at + rest.size()))
            out.replace(at, 6, rest);
        return out;
    }
    return entry.name;
}

}  // namespace mf::game
