#include "game/items/recipe_catalogue.h"

#include <algorithm>

#include "game/items/crafting.h"
#include "game/items/furnace.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/item_names.h"

namespace mf::game {
namespace {

// What a grid entry accepts, in item order, as the grid's own substitutions allow.
std::vector<Slot> accepted(Slot entry) {
    if (entry == item::Log) return {item::Log, item::Timber, item::Birch};
    if (entry == item::Charcoal) return {item::CoalOre, item::Charcoal};
    return {entry};
}

}  // namespace

uint8_t recipe_category(Slot out) {
    using namespace item;
    switch (out) {
        case Hatchet:
        case Pickaxe:
        case Shovel:
        case IronPickaxe:
        case DiamondPickaxe:
        case Bucket:
            return 1;
        case Sword:
        case Warhammer:
        case Spear:
        case Bow:
        case Arrow:
            return 2;
        case Planks:
        case Glass:
        case Terracotta:
        case item::Furnace:
        case item::Workbench:
            return 3;
        case Berries:
        case Fish:
        case Mushroom:
        case RawMutton:
        case CookedMutton:
        case RawVenison:
        case CookedVenison:
        case RawPork:
        case CookedPork:
        case RawBearMeat:
        case CookedBearMeat:
        case RawRabbit:
        case CookedRabbit:
        case RottenFlesh:
        case SpiderEye:
        case CookedFish:
        case RawPoultry:
        case CookedPoultry:
        case Bread:
        case Glowcap:
            return 4;
        case Lantern:
        case Torch:
            return 5;
        case Rowboat:
        case SkyRocket:
        case Sloop:
        case Cog:
        case Galleon:
            return 6;
        default:
            return 7;
    }
}

CatalogueRecipe recipe_row(const Recipe& r) {
    CatalogueRecipe c;
    std::vector<Slot> codes;  // the grid entry each ingredient came from
    for (Slot e : r.ingredients) {
        if (e == kEmptyHand) continue;
        const auto it = std::find(codes.begin(), codes.end(), e);
        if (it == codes.end()) {
            codes.push_back(e);
            c.ingredients.push_back({accepted(e), 1});
        } else {
            ++c.ingredients[size_t(it - codes.begin())].amount;
        }
    }
    c.output = r.output;
    c.amount = r.made;
    c.station = (r.station & kWorkbenchStation) ? 1 : (r.station & kFurnaceStation) ? 2 : 0;
    c.category = recipe_category(r.output);
    return c;
}

std::vector<CatalogueRecipe> recipe_rows(std::span<const Slot> items) {
    std::vector<CatalogueRecipe> rows;
    for (Slot i : items)
        if (const auto r = recipe_for(i)) rows.push_back(recipe_row(*r));
    return rows;
}

namespace {

std::vector<CatalogueRecipe> build() {
    std::vector<Slot> outputs;
    for (const Recipe& row : recipe_table())
        outputs.push_back(row.output);
    for (const ArsenalWeapon& w : arsenal_weapons())
        outputs.push_back(w.slot);
    std::vector<CatalogueRecipe> list = recipe_rows(outputs);
    CatalogueRecipe repair = recipe_row({item::Rowboat,
                                         1,
                                         {item::DamagedRowboat, item::Planks, item::Planks, kEmptyHand},
                                         kWorkbenchStation});
    repair.kind = RecipeKind::Repair;
    list.push_back(std::move(repair));
    // Furnace recipes: one per product, every input that makes it accepted, any fuel burning it.
    // Fuels that burn longest first; equal burn times keep item order.
    std::vector<Slot> fuels;
    for (Slot i = 0; i < kItemKinds; ++i)
        if (item_fuel(i)) fuels.push_back(i);
    std::stable_sort(fuels.begin(), fuels.end(),
                     [](Slot a, Slot b) { return item_fuel(a)->seconds > item_fuel(b)->seconds; });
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
        c.category = recipe_category(out);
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
