// The arsenal catalogue: the embedded arsenal.json read once into its weapons and the item →
// weapon map.
#include <fmt/format.h>

#include "base/documents.h"
#include "base/json.h"
#include "embedded/arsenal.h"
#include "game/records/catalogues/weapon_catalogue.h"

namespace mf::game {

constexpr std::array<std::string_view, 4> json_names(base::json::Tag<Rig>) {
    return {"sword", "spear", "bow", "shield"};
}
constexpr std::array<std::string_view, 8> json_names(base::json::Tag<Style>) {
    return {"combo", "quick", "heavy", "thrust", "polearm", "sweep", "ranged", "bash"};
}
constexpr std::array<std::string_view, 3> json_names(base::json::Tag<DamageType>) {
    return {"slash", "pierce", "blunt"};
}
constexpr std::array<std::string_view, 3> json_names(base::json::Tag<Weight>) {
    return {"light", "medium", "heavy"};
}

constexpr auto json_record(base::json::Tag<LootDrop>) {
    namespace j = base::json;
    return j::record<LootDrop>("Drop", j::field<&LootDrop::species>("species"),
                               j::field<&LootDrop::chance>("chance"));
}

namespace {

// A weapon as the document spells it: items by their variant names.
struct WeaponRow {
    std::string slot;
    std::string id;
    std::string name;
    std::string class_name;
    Rig rig = Rig::Sword;
    Style style = Style::Combo;
    uint16_t damage = 0;
    float reach = 0.0f;
    float speed = 0.0f;
    float stamina = 0.0f;
    float stagger = 0.0f;
    DamageType damage_type = DamageType::Slash;
    bool can_sever = false;
    Weight weight = Weight::Medium;
    float length = 0.0f;
    float fist = 0.0f;
    std::string kind;
    std::optional<std::vector<std::string>> recipe;
    std::vector<LootDrop> loot;
    std::optional<float> power;
    std::optional<float> draw;
    std::optional<float> block;
    std::optional<uint16_t> thrown;
    bool point_first = false;
};

constexpr auto json_record(base::json::Tag<WeaponRow>) {
    namespace j = base::json;
    using W = WeaponRow;
    return j::record<W>(
        "Weapon", j::field<&W::slot>("slot"), j::field<&W::id>("id"), j::field<&W::name>("name"),
        j::field<&W::class_name>("class"), j::field<&W::rig>("rig"), j::field<&W::style>("style"),
        j::field<&W::damage>("damage"), j::field<&W::reach>("reach"), j::field<&W::speed>("speed"),
        j::field<&W::stamina>("stamina"), j::field<&W::stagger>("stagger"),
        j::field<&W::damage_type>("damage_type"), j::field<&W::can_sever>("can_sever"),
        j::field<&W::weight>("weight"), j::field<&W::length>("length"), j::field<&W::fist>("fist"),
        j::field<&W::kind>("kind"), j::field<&W::recipe>("recipe"), j::field<&W::loot>("loot").or_default(),
        j::field<&W::power>("power"), j::field<&W::draw>("draw"), j::field<&W::block>("block"),
        j::field<&W::thrown>("thrown"), j::field<&W::point_first>("point_first").or_default());
}

struct ArsenalFile {
    std::vector<WeaponRow> weapons;
};

constexpr auto json_record(base::json::Tag<ArsenalFile>) {
    namespace j = base::json;
    return j::record<ArsenalFile>("File", j::field<&ArsenalFile::weapons>("weapons"));
}

Result<Slot> item_named(std::string_view name) {
    const auto item = slot_from_name(name);
    if (!item || *item == kEmptyHand) return fail(fmt::format("no item named {}", name));
    return *item;
}

const ArsenalCatalog& arsenal_catalog() {
    static const ArsenalCatalog catalog =
        base::read_or_stop(read_arsenal_catalog(base::document_text(embedded::arsenal())), "arsenal catalog");
    return catalog;
}

}  // namespace

Result<ArsenalCatalog> read_arsenal_catalog(std::string_view text) {
    auto file = base::json::from_text<ArsenalFile>(text);
    if (!file) return fail(file.error());
    ArsenalCatalog cat;
    cat.weapons.reserve(file->weapons.size());
    cat.by_item.reserve(file->weapons.size());
    for (WeaponRow& row : file->weapons) {
        ArsenalWeapon w;
        auto slot = item_named(row.slot);
        if (!slot) return fail(slot.error());
        w.slot = *slot;
        w.id = std::move(row.id);
        w.name = std::move(row.name);
        w.class_name = std::move(row.class_name);
        w.rig = row.rig;
        w.style = row.style;
        w.damage = row.damage;
        w.reach = row.reach;
        w.speed = row.speed;
        w.stamina = row.stamina;
        w.stagger = row.stagger;
        w.damage_type = row.damage_type;
        w.can_sever = row.can_sever;
        w.weight = row.weight;
        w.length = row.length;
        w.fist = row.fist;
        w.kind = std::move(row.kind);
        if (row.recipe) {
            // The crafting grid takes the first four; missing cells are the empty hand.
            std::array<Slot, 4> grid{kEmptyHand, kEmptyHand, kEmptyHand, kEmptyHand};
            for (size_t i = 0; i < std::min<size_t>(4, row.recipe->size()); ++i) {
                auto part = item_named((*row.recipe)[i]);
                if (!part) return fail(part.error());
                grid[i] = *part;
            }
            w.recipe = grid;
        }
        w.loot = std::move(row.loot);
        w.power = row.power;
        w.draw = row.draw;
        w.block = row.block;
        w.thrown = row.thrown;
        w.point_first = row.point_first;
        cat.by_item.insert_or_assign(w.slot, cat.weapons.size());
        cat.weapons.push_back(std::move(w));
    }
    return cat;
}

const ArsenalWeapon* arsenal_weapon(Slot item) {
    if (item < kFirstArsenal || item > kLastArsenal) return nullptr;
    const ArsenalCatalog& cat = arsenal_catalog();
    const auto it = cat.by_item.find(item);
    return it == cat.by_item.end() ? nullptr : &cat.weapons[it->second];
}

std::span<const ArsenalWeapon> arsenal_weapons() {
    return arsenal_catalog().weapons;
}

}  // namespace mf::game
