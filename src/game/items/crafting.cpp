#include "game/items/crafting.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/items/items_state.h"
#include "game/items/pack.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/catalogues/weapon_text.h"
#include "game/records/items/item_names.h"
#include "game/records/text.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr std::array<Recipe, 30> make_table() {
    using namespace item;
    constexpr Slot N = Empty;
    return {{
        {Planks, 4, {Log, N, N, N}, 0},
        {Lantern, 2, {Log, Stone, N, N}, 0},
        {Torch, 4, {Planks, Charcoal, N, N}, 0},
        {Hatchet, 1, {Stone, Stone, Planks, Planks}, 0},
        {Warhammer, 1, {Ore, Ore, Planks, Planks}, kWorkbenchStation},
        {Spear, 1, {Stone, Planks, Planks, Planks}, 0},
        {Pickaxe, 1, {Stone, Stone, Stone, Planks}, 0},
        {Shovel, 1, {Stone, Planks, N, N}, 0},
        {item::Furnace, 1, {Stone, Stone, Stone, Stone}, 0},
        {item::Workbench, 1, {Planks, Planks, Log, Log}, 0},
        {Rowboat, 1, {Planks, Planks, Planks, Planks}, kWorkbenchStation},
        {Bow, 1, {Planks, Planks, Planks, Leaves}, kWorkbenchStation},
        {Arrow, 8, {Planks, Stone, Leaves, N}, 0},
        {IronPickaxe, 1, {IronIngot, IronIngot, IronIngot, Planks}, kWorkbenchStation},
        {DiamondPickaxe, 1, {Diamond, Diamond, Diamond, Planks}, kWorkbenchStation},
        {SkyRocket, 1, {IronIngot, IronIngot, IronIngot, CoalOre}, kWorkbenchStation},
        {Bucket, 1, {IronIngot, IronIngot, IronIngot, N}, 0},
        {HullPlanking, 1, {Planks, Planks, Planks, IronNugget}, kWorkbenchStation},
        {Sailcloth, 1, {Wool, Wool, Wool, Thread}, kWorkbenchStation},
        {Sloop, 1, {HullPlanking, HullPlanking, Sailcloth, Planks}, kWorkbenchStation},
        {Cog, 1, {HullPlanking, HullPlanking, Sailcloth, IronIngot}, kWorkbenchStation},
        {Galleon, 1, {Cog, HullPlanking, Sailcloth, IronIngot}, kWorkbenchStation},
        {PowderShot, 8, {IronNugget, Charcoal, N, N}, 0},
        {PistolCartridge, 12, {CopperNugget, Charcoal, N, N}, 0},
        {RifleCartridge, 10, {CopperNugget, CopperNugget, Charcoal, N}, 0},
        {ShotgunShell, 6, {IronNugget, IronNugget, Charcoal, N}, 0},
        {HeavyCartridge, 5, {IronIngot, CopperNugget, Charcoal, N}, 0},
        {RocketShell, 2, {IronIngot, Charcoal, Charcoal, N}, 0},
        {SignalFlare, 4, {Thread, Charcoal, CopperNugget, N}, 0},
        {SteamCell, 4, {Copper, IronNugget, N, N}, 0},
    }};
}
constexpr std::array<Recipe, 30> kTable = make_table();

constexpr Recipe kBoatRepair{
    item::Rowboat, 1, {item::DamagedRowboat, item::Planks, item::Planks, item::Empty}, kWorkbenchStation};

bool satisfies(Slot unit, Slot entry) {
    if (unit == entry) return true;
    if (entry == item::Log) return unit == item::Timber || unit == item::Birch;
    if (entry == item::Charcoal) return unit == item::CoalOre;
    return false;
}

bool station_met(uint8_t station, uint8_t stations) {
    return station == 0 || (station & stations) != 0;
}

}  // namespace

std::optional<Slot> craft_unit(const Pockets& p, Slot entry) {
    for (size_t i = 0; i < kPackSlots; ++i) {
        const Stack& s = p.at(i);
        if (s.empty()) continue;
        if (entry == item::Log && (s.item == item::Log || s.item == item::Timber || s.item == item::Birch))
            return s.item;
        if (entry == item::Charcoal && (s.item == item::CoalOre || s.item == item::Charcoal)) return s.item;
        if (entry != item::Log && entry != item::Charcoal && s.item == entry) return s.item;
    }
    return std::nullopt;
}

void take_last_unit(Pockets& p, Slot item) {
    for (size_t i = kPackSlots; i-- > 0;) {
        Stack& s = p.at(i);
        if (s.empty() || s.item != item) continue;
        if (--s.amount == 0) s = {};
        return;
    }
}

bool pack_has_hatchet(const ItemsState& items, GameMode mode) {
    return pack_count(pack_in_use(items, mode), item::Hatchet) > 0;
}

void equip_weapon_command(ItemsState& items, const Player& player, Events& events, Slot item) {
    if (!(player.health > 0.0f) || player.paired_finish) return;
    const ArsenalWeapon* weapon = arsenal_weapon(item);
    if (!weapon && item != item::Hatchet && item != item::Warhammer && item != item::Spear &&
        item != item::Pickaxe && item != item::Shovel)
        return;
    if (player.mode == GameMode::Normal) {
        if (weapon && !weapon->recipe) {
            refuse(events, fill_key("chat.weapon.not_forgeable", {{"name", translated_item_name(item)},
                                                                  {"how", weapon_found_on_text(*weapon)}}));
            return;
        }
        if (!craft(items, player, events, item)) return;
    }
    set_bar_slot(items, player, item, items.selected);
    push_chat_line(events, fill_key("chat.equipped", {{"item", translated_item_name(item)}}));
}

std::span<const Recipe> recipe_table() {
    return kTable;
}

std::optional<Recipe> recipe_for(Slot item) {
    if (item >= 1 && item <= kLastAmmo) {
        for (const Recipe& r : kTable) {
            if (r.output != item) continue;
            Recipe out = r;
            if (out.station == 0 && (gun_spec(item) || arsenal_weapon(item))) out.station = kWorkbenchStation;
            return out;
        }
        return std::nullopt;
    }
    const ArsenalWeapon* w = arsenal_weapon(item);
    if (!w || !w->recipe) return std::nullopt;
    return Recipe{item, 1, *w->recipe, kWorkbenchStation};
}

bool grid_fits_recipe(const Pockets& pockets, const std::array<Slot, 4>& ingredients, uint8_t station) {
    if (!station_met(station, pockets.stations)) return false;
    std::vector<Slot> units;
    for (const Stack& s : pockets.crafting) {
        if (!s.empty()) units.push_back(s.item);
    }
    std::vector<Slot> entries;
    for (Slot e : ingredients) {
        if (e != item::Empty) entries.push_back(e);
    }
    if (units.size() != entries.size()) return false;
    // At most four of each: try every pairing of grid units with entries.
    std::sort(entries.begin(), entries.end());
    do {
        bool all = true;
        for (size_t i = 0; i < units.size() && all; ++i)
            all = satisfies(units[i], entries[i]);
        if (all) return true;
    } while (std::next_permutation(entries.begin(), entries.end()));
    return false;
}

std::optional<Recipe> match_crafting_grid(const Pockets& pockets) {
    for (const Recipe& row : kTable) {
        const auto r = recipe_for(row.output);
        if (r && grid_fits_recipe(pockets, r->ingredients, r->station)) return r;
    }
    for (const ArsenalWeapon& w : arsenal_weapons()) {
        const auto r = recipe_for(w.slot);
        if (r && grid_fits_recipe(pockets, r->ingredients, r->station)) return r;
    }
    if (grid_fits_recipe(pockets, kBoatRepair.ingredients, kBoatRepair.station)) return kBoatRepair;
    return std::nullopt;
}

bool craft(ItemsState& items, const Player& player, Events& events, Slot item) {
    const auto recipe = recipe_for(item);
    if (!recipe) return false;
    Pockets copy = pack_in_use(items, player.mode);
    if (player.mode != GameMode::Dreamer) {
        if (!station_met(recipe->station, copy.stations)) {
            const std::string_view key =
                recipe->station == kWorkbenchStation ? "chat.craft.at_workbench" : "chat.craft.at_furnace";
            refuse(events, fill_key(key, {{"item", translated_item_name(item)}}));
            return false;
        }
        for (Slot entry : recipe->ingredients) {
            if (entry == item::Empty) continue;
            const auto unit = craft_unit(copy, entry);
            if (!unit) {
                refuse(events, fill_key("chat.craft.requires", {{"item", translated_item_name(item)},
                                                                {"recipe", recipe_text(*recipe)}}));
                return false;
            }
            take_last_unit(copy, *unit);
        }
    }
    if (add_to_pack(copy, item, recipe->made) > 0) {
        refuse(events, translate_key("chat.inventory_full"));
        return false;
    }
    pack_in_use(items, player.mode) = copy;
    push_sound_at(events, "craft", hand_point(player), 0.65f, 1.0f);
    return true;
}

std::string recipe_text(const Recipe& recipe) {
    return recipe_counts(recipe.ingredients, recipe.station);
}

void quick_craft(ItemsState& items, const Player& player, Events& events, Slot held) {
    if (held == item::Lantern) {
        if (craft(items, player, events, item::Lantern))
            push_chat_line(events, translate_key("chat.craft.lanterns"));
    } else if (craft(items, player, events, item::Planks)) {
        push_chat_line(events, translate_key("chat.craft.planks"));
    }
}

bool craft_tutorial_hatchet(ItemsState& items, const Player& player, Events& events) {
    // The axe help's craft state offers it, and so does the hatchet objective once craftable.
    const bool offered = (items.axe_help && items.axe_help->can_craft) ||
                         (items.hatchet_targets && items.hatchet_objective.can_craft);
    if (!offered) return false;
    const bool normal = player.mode == GameMode::Normal;
    if (normal && pack_count(pack_in_use(items, player.mode), item::Planks) < 2 &&
        !craft(items, player, events, item::Planks))
        return false;
    equip_weapon_command(items, player, events, item::Hatchet);
    if (normal && !pack_has_hatchet(items, player.mode)) return false;
    items.axe_help.reset();
    items.hatchet_targets.reset();
    items.hatchet_objective = {};
    push_chat_line(events, translate_key("chat.axe.crafted"));
    return true;
}

void press_craft_key(ItemsState& items, const Player& player, Events& events) {
    if (!craft_tutorial_hatchet(items, player, events))
        quick_craft(items, player, events, held_item(items, player.mode));
}

bool open_workbench(ItemsState& items, const Player& player, const world::World& world,
                    const std::array<int32_t, 3>& cell) {
    if (player.crouched || !(player.health > 0.0f) || player.paired_finish) return false;
    if (world::block_at(world, {cell[0], cell[1], cell[2]}) != world::Block::Workbench) return false;
    if (std::none_of(items.workbenches.begin(), items.workbenches.end(),
                     [&](const Workbench& w) { return w.cell == cell; }))
        items.workbenches.push_back({cell, player.body_yaw + base::kPi});
    return true;
}

void workbench_without_boat(ItemsState& items, GameMode mode, Events& events,
                            const std::array<int32_t, 3>& cell) {
    const glm::vec3 centre(cell[0] + 0.5f, cell[1] + 0.5f, cell[2] + 0.5f);
    items.open_inventory = 1;
    push_sound_at(events, "place_wood", centre, 0.35f, 0.9f);
    if (pack_count(pack_in_use(items, mode), item::DamagedRowboat) > 0)
        push_chat_line(events, translate_key("chat.workbench.repair_hint"));
}

uint16_t pay_boat_repair(ItemsState& items, GameMode mode, Events& events, float health) {
    const auto cost =
        static_cast<uint16_t>(std::max(1.0f, std::ceil((1.0f - std::clamp(health, 0.0f, 1.0f)) * 4.0f)));
    if (mode == GameMode::Normal) {
        Pockets& p = pack_in_use(items, mode);
        if (pack_count(p, item::Planks) < cost) {
            refuse(events, fill_key("chat.workbench.repair_cost", {{"cost", std::to_string(cost)}}));
            return 0;
        }
        for (uint16_t i = 0; i < cost; ++i)
            take_last_unit(p, item::Planks);
    }
    return cost;
}

void announce_boat_repair(const Player& player, Events& events, glm::vec3 boat_position, uint16_t cost) {
    push_sound_at(events, "craft", hand_point(player), 0.65f, 1.0f);
    if (sound_room(events))
        push_sound_at(events, "place_wood", boat_position + glm::vec3(0.0f, 0.3f, 0.0f), 0.6f, 1.05f);
    push_chat_line(events, fill_key("chat.workbench.repaired", {{"cost", std::to_string(cost)}}));
}

void update_stations(ItemsState& items, const Player& player, const world::World& world) {
    if (player.mode == GameMode::Dreamer) {
        items.pocket_sets.pockets[0].stations = 0xFF;
        items.pocket_sets.pockets[1].stations = 0xFF;
        return;
    }
    const glm::vec3 ref = player.position + glm::vec3(0.0f, 0.5f, 0.0f);
    const auto near = [&](const std::array<int32_t, 3>& c, world::Block block) {
        const glm::vec3 d = glm::vec3(c[0] + 0.5f, c[1] + 0.5f, c[2] + 0.5f) - ref;
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= 4.5f &&
               world::block_at(world, {c[0], c[1], c[2]}) == block;
    };
    uint8_t mask = 0;
    for (const Workbench& w : items.workbenches) {
        if (near(w.cell, world::Block::Workbench)) {
            mask |= kWorkbenchStation;
            break;
        }
    }
    for (const Furnace& f : items.furnaces) {
        if (near(f.cell, world::Block::Furnace)) {
            mask |= kFurnaceStation;
            break;
        }
    }
    items.pocket_sets.pockets[0].stations = mask;
    items.pocket_sets.pockets[1].stations = 0xFF;
}

}  // namespace mf::game
