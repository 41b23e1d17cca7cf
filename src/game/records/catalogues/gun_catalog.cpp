// The gun catalogue: the embedded guns.json read once into its rows, the item → row map, the
// ammunition texts, and the lookups built on them.
#include <fmt/format.h>

#include <charconv>

#include "base/documents.h"
#include "base/json.h"
#include "base/panic.h"
#include "embedded/guns.h"
#include "game/records/catalogues/weapon_catalogue.h"

namespace mf::game {

constexpr std::array<std::string_view, 7> json_names(base::json::Tag<FireMode>) {
    return {"semi", "auto", "burst", "pump", "bolt", "lever", "single"};
}
constexpr std::array<std::string_view, 4> json_names(base::json::Tag<GunHold>) {
    return {"pistol", "rifle", "hip", "shoulder"};
}

constexpr auto json_record(base::json::Tag<GunSpec>) {
    namespace j = base::json;
    using S = GunSpec;
    return j::record<S>(
        "GunSpec", j::field<&S::id>("id"), j::field<&S::slot>("slot"), j::field<&S::name>("name"),
        j::field<&S::family>("family"), j::field<&S::index>("index"), j::field<&S::length>("length"),
        j::field<&S::modes>("modes"), j::field<&S::ammo>("ammo"), j::field<&S::magazine>("magazine"),
        j::field<&S::reload>("reload"), j::field<&S::per_round>("per_round"), j::field<&S::rpm>("rpm"),
        j::field<&S::damage>("damage"), j::field<&S::pellets>("pellets"),
        j::field<&S::spread_hip>("spread_hip"), j::field<&S::spread_ads>("spread_ads"),
        j::field<&S::velocity>("velocity"), j::field<&S::drop>("drop"), j::field<&S::recoil>("recoil"),
        j::field<&S::recoil_side>("recoil_side"), j::field<&S::zoom>("zoom"), j::field<&S::scope>("scope"),
        j::field<&S::reticle>("reticle"), j::field<&S::reticle_color>("reticle_color"),
        j::field<&S::hold>("hold"), j::field<&S::blast>("blast"), j::field<&S::spin_up>("spin_up"),
        j::field<&S::flash>("flash"), j::field<&S::flash_color>("flash_color"), j::field<&S::smoke>("smoke"),
        j::field<&S::smoke_color>("smoke_color"), j::field<&S::tracer>("tracer"),
        j::field<&S::tracer_color>("tracer_color"), j::field<&S::shell>("shell"),
        j::field<&S::impact>("impact"), j::field<&S::shot>("shot"), j::field<&S::shot_pitch>("shot_pitch"),
        j::field<&S::reload_sound>("reload_sound"), j::field<&S::cycle>("cycle"),
        j::field<&S::model>("model"), j::field<&S::yaw>("yaw"), j::field<&S::muzzle>("muzzle"),
        j::field<&S::support>("support"), j::field<&S::sight>("sight"),
        j::field<&S::grip_along>("grip_along"), j::field<&S::support_along>("support_along"));
}

namespace {

struct GunFile {
    base::json::Value ammo;  // item name → display text
    std::vector<GunSpec> guns;
};

constexpr auto json_record(base::json::Tag<GunFile>) {
    namespace j = base::json;
    return j::record<GunFile>("File", j::field<&GunFile::ammo>("ammo"), j::field<&GunFile::guns>("guns"));
}

}  // namespace

Result<GunCatalog> read_gun_catalog(std::string_view text) {
    auto file = base::json::from_text<GunFile>(text);
    if (!file) return fail(file.error());
    const base::json::Value::Object* ammo = file->ammo.as_object();
    if (!ammo) return fail("ammo: expected an object of texts");
    GunCatalog cat;
    cat.guns = std::move(file->guns);
    for (uint64_t p = 0; p < cat.guns.size(); ++p) {
        if (auto item = slot_from_name(cat.guns[p].slot); item && *item != kEmptyHand)
            cat.by_item.insert_or_assign(*item, p);
    }
    for (const auto& [key, value] : *ammo) {
        const std::string* t = value.as_string();
        if (!t) return fail(fmt::format("ammo: the text of {} is not a string", key));
        if (auto item = slot_from_name(key); item && *item != kEmptyHand)
            cat.ammo.insert_or_assign(*item, std::pair{*t, *item});
    }
    return cat;
}

const GunCatalog& gun_catalog() {
    static const GunCatalog cat =
        base::read_or_stop(read_gun_catalog(base::document_text(embedded::guns())), "gun catalog");
    return cat;
}

const GunSpec* gun_spec(Slot item) {
    const GunCatalog& cat = gun_catalog();
    const auto it = cat.by_item.find(item);
    if (it == cat.by_item.end()) return nullptr;
    if (it->second >= cat.guns.size()) mf::panic("gun catalog: an item leads past the gun list");
    return &cat.guns[it->second];
}

std::optional<std::string_view> gun_item_name(Slot item) {
    static const auto names = [] {
        const GunCatalog& cat = gun_catalog();
        std::unordered_map<Slot, std::string_view> out;
        for (const auto& [slot, p] : cat.by_item) {
            if (p >= cat.guns.size()) mf::panic("gun catalog: an item leads past the gun list");
            out.insert_or_assign(slot, cat.guns[p].name);
        }
        for (const auto& [slot, entry] : cat.ammo)
            out.insert_or_assign(slot, entry.first);
        return out;
    }();
    const auto it = names.find(item);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string_view> ammo_name(Slot item) {
    const GunCatalog& cat = gun_catalog();
    const auto it = cat.ammo.find(item);
    if (it == cat.ammo.end()) return std::nullopt;
    return std::string_view(it->second.first);
}

namespace {

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trim(std::string_view s) {
    constexpr std::string_view ws = " \t\n\r\f\v";
    const size_t a = s.find_first_not_of(ws);
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// The number a query spells: at most one leading '+', then only digits, fitting in 64 bits.
std::optional<uint64_t> query_number(std::string_view q) {
    if (!q.empty() && q.front() == '+') q.remove_prefix(1);
    if (q.empty()) return std::nullopt;
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(q.data(), q.data() + q.size(), n);
    if (ec != std::errc() || end != q.data() + q.size()) return std::nullopt;
    if (q.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return n;
}

}  // namespace

std::optional<Slot> find_gun(std::string_view query) {
    const std::string q = ascii_lower(trim(query));
    const std::optional<uint64_t> n = query_number(q);
    const GunCatalog& cat = gun_catalog();
    for (const auto& [item, p] : cat.by_item) {
        const GunSpec& g = cat.guns[p];
        if ((n && *n >= 1 && *n - 1 == p) || q == g.id || q == ascii_lower(g.slot) ||
            q == ascii_lower(g.name))
            return item;
    }
    return std::nullopt;
}

std::vector<std::pair<Slot, Slot>> cartridge_gun_pairs(std::span<const Slot> items) {
    std::vector<std::pair<Slot, Slot>> out;
    for (const Slot item : items) {
        const GunSpec* g = gun_spec(item);
        if (!g) continue;
        const Slot ammo = slot_from_name(g->ammo).value_or(kEmptyHand);
        if (ammo != kEmptyHand && g->ammo != "PowderShot") out.emplace_back(item, ammo);
    }
    return out;
}

}  // namespace mf::game
