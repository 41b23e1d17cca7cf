#include "game/items/recipe_catalogue.h"

#include <algorithm>

#include "game/items/crafting.h"
#include "game/items/furnace.h"
#include "game/items/item_names.h"
#include "game/items/pack_sort.h"
#include "game/records/weapon_catalogue.h"

namespace mf::game {
namespace {

// What a grid entry accepts, as the grid's own substitutions allow.
std::vector<Slot> accepted(Slot entry) {
    if (entry == item::Log) return {item::Log, item::Timber, item::Birch};
    if (entry == item::Charcoal) return {item::Charcoal, item::CoalOre};
    return {entry};
}

uint8_t category_of(Slot out) {
    using namespace item;
    switch (out) {
        case Hatchet:
        case Pickaxe:
        case Shovel:
        case IronPickaxe:
        case DiamondPickaxe:
        case Bucket:
            return 1;
        case Planks:
        case item::Workbench:
        case item::Furnace:
        case Glass:
        case Brick:
            return 3;
        case Lantern:
        case Torch:
        case SignalFlare:
            return 5;
        case Rowboat:
        case Sloop:
        case Cog:
        case Galleon:
        case SkyRocket:
            return 6;
        default:
            break;
    }
    if (out == Warhammer || out == Spear || out == Bow || out == Arrow || arsenal_weapon(out) ||
        (out >= kFirstAmmo && out <= kLastAmmo))
        return 2;
    if (pack_sort_group(out) == 3) return 4;
    return 7;
}

CatalogueRecipe from_grid(const Recipe& r) {
    CatalogueRecipe c;
    for (Slot e : r.ingredients) {
        if (e == kEmptyHand) continue;
        auto it = std::find_if(c.ingredients.begin(), c.ingredients.end(),
                               [&](const Ingredient& i) { return i.items.front() == e; });
        if (it == c.ingredients.end())
            c.ingredients.push_back({accepted(e), 1});
        else
            ++it->amount;
    }
    c.output = r.output;
    c.amount = r.made;
    c.station = (r.station & kWorkbenchStation) ? 1 : (r.station & kFurnaceStation) ? 2 : 0;
    c.category = category_of(r.output);
    return c;
}

std::vector<CatalogueRecipe> build() {
    std::vector<CatalogueRecipe> list;
    for (const Recipe& row : recipe_table())
        if (const auto r = recipe_for(row.output)) list.push_back(from_grid(*r));
    for (const ArsenalWeapon& w : arsenal_weapons())
        if (const auto r = recipe_for(w.slot)) list.push_back(from_grid(*r));
    CatalogueRecipe repair = from_grid({item::Rowboat,
                                        1,
                                        {item::DamagedRowboat, item::Planks, item::Planks, kEmptyHand},
                                        kWorkbenchStation});
    repair.kind = RecipeKind::Repair;
    list.push_back(std::move(repair));
    // Furnace recipes: one per product, every input that makes it accepted, any fuel burning it.
    std::vector<Slot> fuels;
    for (Slot i = 0; i < kItemKinds; ++i)
        if (item_fuel(i)) fuels.push_back(i);
    std::vector<Slot> products;
    for (Slot i = 0; i < kItemKinds; ++i) {
        const Slot out = smelt_output(i);
        if (out == kEmptyCell) continue;
        auto it = std::find_if(list.begin(), list.end(), [&](const CatalogueRecipe& c) {
            return c.kind == RecipeKind::Smelt && c.output == out;
        });
        if (it != list.end()) {
            it->ingredients[0].items.push_back(i);
            continue;
        }
        CatalogueRecipe c;
        c.ingredients = {{{i}, 1}, {fuels, 1}};
        c.output = out;
        c.station = 2;
        c.kind = RecipeKind::Smelt;
        c.category = category_of(out);
        list.push_back(std::move(c));
    }
    return list;
}

}  // namespace

std::span<const CatalogueRecipe> recipe_catalogue() {
    static const std::vector<CatalogueRecipe> list = build();
    return list;
}

}  // namespace mf::game
