// The actions' glue: the few lines that hand the hands' steps the pack in use, the items' furnace
// and workbench records, the beasts and the view they read, and the whole-game forms the callers in
// other systems still use.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "base/num.h"
#include "base/panic.h"
#include "game/actions/aim.h"
#include "game/actions/mining.h"
#include "game/actions/pack_access.h"
#include "game/actions/picking.h"
#include "game/actions/pickups.h"
#include "game/actions/placing.h"
#include "game/actions/plants.h"
#include "game/actions/prop_breaking.h"
#include "game/actions/props_in_hand.h"
#include "game/actions/swings.h"
#include "game/actions/thrown.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/creatures/hostile.h"
#include "game/creatures/wild.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "world/stream/world.h"

namespace mf::game {

namespace {

Pockets& glue_pack_of(Game& game) {
    return pack_in_use(game.items, game.player.mode);
}

bool glue_is_rirarod(const HostileCreature& beast) {
    return beast.kind == CreatureKind::Rirarod;
}

// The furnace's and the workbench's records go with their blocks.
void glue_block_records_gone(Game& game, world::Block block, const std::array<int32_t, 3>& cell) {
    if (block == world::Block::Furnace) remove_furnace_at(game, cell);
    if (block == world::Block::Workbench)
        std::erase_if(game.items.workbenches, [&](const Workbench& w) { return w.cell == cell; });
}

BlockRecordsGone glue_records_gone_of(Game& game) {
    return [&game](world::Block block, const std::array<int32_t, 3>& cell) {
        glue_block_records_gone(game, block, cell);
    };
}

BeastTargets glue_beast_targets_of(Game& game) {
    return {[&game](glm::vec3 start, glm::vec3 end) { return ray_hits_creature(game, start, end); },
            [&game](size_t index, uint16_t damage) { hurt_creature(game, index, damage); }};
}

}  // namespace

// --- the whole-game forms declared beside the actions' own

Slot held_item_of(const Game& game) {
    return held_item(game.items, game.player.mode);
}

bool give_all_to_pack(Game& game, uint16_t item, uint16_t amount) {
    return give_all_to_pack(glue_pack_of(game), item, amount);
}

void start_swing(Game& game, SwingKind kind) {
    start_swing(game.hands, game.player, game.events, held_item_of(game), hand_point(game.player), kind);
}

bool interact_in_reach(Game& game, world::World& world) {
    return interact_in_reach(game.hands, game.player, game.events, game.aim, glue_pack_of(game),
                             game.items.selected, world);
}

void grant_loot(Game& game, uint64_t beast_id, CreatureKind kind) {
    if (!game.creatures.defeated.insert(beast_id).second) return;
    game.creatures.ready_pose_timer = 2.55f;
    std::optional<glm::vec3> at;
    for (const HostileCreature& b : game.creatures.hostiles) {
        if (b.id != beast_id) continue;
        at = b.position;
        break;
    }
    reward_defeat(game.hands, game.events, glue_pack_of(game), game.player.mode, beast_id, kind, at);
}

bool remove_furnace_at(Game& game, const std::array<int32_t, 3>& cell) {
    ItemsState& items = game.items;
    if (items.furnace_open && items.furnace_cell == cell) items.furnace_open = 0;
    const auto it = std::find_if(items.furnaces.begin(), items.furnaces.end(),
                                 [&](const Furnace& f) { return f.cell == cell; });
    if (it == items.furnaces.end()) return false;
    const Furnace gone = *it;
    *it = items.furnaces.back();
    items.furnaces.pop_back();
    spill_furnace(game.hands.loose_blocks, cell, gone.input, gone.fuel, gone.output);
    return true;
}

void hurt_creature(Game& game, size_t index, uint16_t damage) {
    auto& beasts = game.creatures.hostiles;
    if (index >= beasts.size()) mf::panic("hurt_creature: no beast at that index");
    HostileCreature& beast = beasts[index];
    beast.health = beast.health > damage ? static_cast<uint16_t>(beast.health - damage) : 0;
    beast.hurt_flash = 0.18f;
    beast.stun = std::max(beast.stun, 0.2f);
    const glm::vec3 at = beast.position + glm::vec3(0.0f, glue_is_rirarod(beast) ? 1.012f : 0.594f, 0.0f);
    push_sound_at(game.events, "sword_hit_flesh", at, 0.62f, 1.3f);
    if (beast.health > 0) {
        push_sound_at(game.events, glue_is_rirarod(beast) ? "rirarod_hurt" : "hound_hurt", at, 0.7f, 1.0f);
        return;
    }
    start_death_fall(beast);
    push_sound_at(game.events, glue_is_rirarod(beast) ? "rirarod_death" : "hound_death", at, 0.77f, 1.0f);
    push_sound_at(game.events, "death_arrow", at, 0.6f, 1.0f);
    grant_loot(game, beast.id, beast.kind);
}

BeastRayHit ray_hits_creature(const Game& game, glm::vec3 start, glm::vec3 end) {
    const auto& beasts = game.creatures.hostiles;
    const auto meets = [&](glm::vec3 p) -> std::optional<size_t> {
        for (size_t i = 0; i < beasts.size(); ++i) {
            const HostileCreature& b = beasts[i];
            if (b.health == 0) continue;
            const float radius = glue_is_rirarod(b) ? 0.4f : 0.39f;
            const float height = glue_is_rirarod(b) ? 1.84f : 1.08f;
            if (!(p.y >= b.position.y && p.y <= b.position.y + height)) continue;
            const float dx = p.x - b.position.x, dz = p.z - b.position.z;
            if (std::sqrt(dx * dx + dz * dz) < radius) return i;
        }
        return std::nullopt;
    };
    for (int i = 0; i < 8; ++i) {
        const float f = static_cast<float>(i) / 8.0f;
        if (const auto hit = meets(start + f * (end - start))) return {true, *hit, f};
    }
    if (const auto hit = meets(end)) return {true, *hit, 1.0f};
    return {};
}

// --- actions

uint32_t pack_stock(const Game& game, uint16_t item) {
    return pack_count(pack_in_use(game.items, game.player.mode), item);
}

void set_pack_slot(Game& game, uint32_t slot, uint16_t item, uint16_t amount) {
    glue_pack_of(game).at(slot) = amount == 0 ? Stack{} : Stack{item, amount};
}

void pick_block(Game& game, world::World& world) {
    const bool riding = game.vehicles.vehicle_seat || game.ships.at_helm || game.spacecraft.craft_piloted;
    if (game.player.mode != GameMode::Dreamer || !(game.player.health > 0.0f) || riding) return;
    update_aim(game, world);
    const Slot item = aimed_item(game.aim, world);
    if (item == kEmptyCell || item == kEmptyHand) {
        push_sound(game.events, "ui_error");
        return;
    }
    set_bar_slot(game.items, game.player, item, game.items.selected);
    push_sound(game.events, "ui_pick_block");
}

bool pick_ground_prop(Game& game, world::World& world) {
    return pick_ground_prop(game.hands, game.player, game.events, game.aim, glue_pack_of(game),
                            game.items.selected, world);
}

void collect_pickup(Game& game) {
    Pockets& pack = glue_pack_of(game);
    const std::optional<Slot> item = catch_to_collect(game.aim, game.player, pack, game.events);
    if (!item) return;
    auto& wilds = game.creatures.wilds;
    const auto it = std::find_if(wilds.begin(), wilds.end(),
                                 [&](const Wild& w) { return w.id == game.aim.target_id && w.present; });
    if (it == wilds.end()) return;
    const Wild wild = *it;
    *it = wilds.back();
    wilds.pop_back();
    if (!game.creatures.gathered_wilds.insert(wild.id).second) return;
    const float a = std::clamp((game.clock - game.creatures.wild_step_time) / 0.16f, 0.0f, 1.0f);
    const glm::vec3 at = wild.previous * (1.0f - a) + wild.current * a;
    collect_catch(game.hands, game.player, game.events, pack, game.items.selected, *game.aim.hit_slot, *item,
                  at);
}

void place_block_item(Game& game, world::World& world, Slot item) {
    std::vector<StandingBeast> beasts;
    for (const HostileCreature& b : game.creatures.hostiles)
        if (b.health != 0) beasts.push_back({b.position, b.kind});
    const BlockRecordsMade made = [&game](world::Block block, const std::array<int32_t, 3>& cell) {
        if (block == world::Block::Workbench) place_workbench_at(game, cell);
        if (block == world::Block::Furnace) place_furnace_at(game, cell);
    };
    place_block_item(game.hands, game.player, game.events, glue_pack_of(game), game.items.selected, game.aim,
                     world, beasts, made, item);
}

void place_furnace_at(Game& game, const std::array<int32_t, 3>& cell) {
    std::erase_if(game.items.furnaces, [&](const Furnace& f) { return f.cell == cell; });
    Furnace f;
    f.cell = cell;
    f.yaw = game.player.body_yaw + base::kPi;  // the door faces the player
    game.items.furnaces.push_back(f);
}

void place_workbench_at(Game& game, const std::array<int32_t, 3>& cell) {
    std::erase_if(game.items.workbenches, [&](const Workbench& w) { return w.cell == cell; });
    game.items.workbenches.push_back({cell, game.player.body_yaw + base::kPi});
}

void prune_cells_without_block(std::vector<Workbench>& workbenches, const world::World& world) {
    std::erase_if(workbenches, [&](const Workbench& w) {
        return world::block_at(world, {w.cell[0], w.cell[1], w.cell[2]}) != world::Block::Workbench;
    });
}

bool cut_plants_along_aim(Game& game, world::World& world) {
    return cut_plants_along_aim(
        game.hands, game.player, game.events, game.effects, held_item_of(game), game.clock, game.aim,
        aim_ray(game.player, view_bob_offset(game.player), hand_item_transform(game.player, world)),
        view_bob_offset(game.player), world);
}

bool use_sapling(Game& game, world::World& world) {
    return use_sapling(game.hands, game.player, game.events, glue_pack_of(game), game.items.selected,
                       game.aim, world);
}

bool till_or_sow(Game& game, world::World& world) {
    return till_or_sow(game.hands, game.player, game.events, game.effects, glue_pack_of(game),
                       game.items.selected, game.aim, world);
}

void break_foliage_around(Game& game, world::World& world) {
    break_foliage_around(game.hands, game.player, game.events, game.effects, game.clock,
                         view_bob_offset(game.player), look_direction(game.player), world);
}

void rustle_foliage_near(Game& game, world::World& world) {
    rustle_foliage_near(game.hands, game.player, game.events, game.clock, world);
}

void tap_ground_prop(Game& game, world::World& world) {
    tap_ground_prop(game.hands, game.player, game.events, game.effects, game.aim, glue_pack_of(game),
                    game.items.selected, world);
}

void hold_ground_prop(Game& game, world::World& world, bool allowed) {
    hold_ground_prop(game.hands, game.player, game.events, game.effects, game.aim, glue_pack_of(game),
                     game.items.selected, game.clock, world, allowed);
}

bool pick_cave_prop(Game& game, world::World& world) {
    return pick_cave_prop(game.hands, game.player, game.events, game.aim, glue_pack_of(game),
                          game.items.selected, world);
}

bool pick_flora_prop(Game& game, world::World& world) {
    return pick_flora_prop(game.hands, game.player, game.events, game.aim, glue_pack_of(game),
                           game.items.selected, world);
}

void mine_cave_prop(Game& game, world::World& world, bool mine_held) {
    mine_cave_prop(game.hands, game.player, game.events, game.effects, game.aim, glue_pack_of(game),
                   game.items.selected, game.clock, world, mine_held);
}

void mine_flora_prop(Game& game, world::World& world, bool mine_held) {
    mine_flora_prop(game.hands, game.player, game.events, game.effects, game.aim, glue_pack_of(game),
                    game.items.selected, game.clock, world, mine_held);
}

void mine_block_tick(Game& game, world::World& world, bool allowed) {
    mine_block_tick(
        game.hands, game.player, game.events, game.effects, glue_pack_of(game), game.items.selected,
        game.clock, game.aim,
        aim_ray(game.player, view_bob_offset(game.player), hand_item_transform(game.player, world)),
        view_bob_offset(game.player), world, allowed, glue_records_gone_of(game));
}

bool break_block(Game& game, world::World& world, const std::array<int32_t, 3>& cell, world::Block block,
                 const std::array<int32_t, 3>& normal) {
    return break_block(game.hands, game.player, game.events, game.effects, glue_pack_of(game),
                       game.items.selected, game.clock, world, glue_records_gone_of(game), cell, block,
                       normal);
}

bool strike_spacecraft(Game& game, world::World& world) {
    return strike_spacecraft(game.player, game.spacecraft.craft_piloted.has_value(), world);
}

void start_throw(Game& game) {
    const bool riding = game.ships.at_helm || game.vehicles.vehicle_seat || game.spacecraft.craft_piloted;
    start_throw(game.hands, game.player, game.events, held_item_of(game), hand_point(game.player), riding);
}

void advance_throw(Game& game, const world::World& world) {
    advance_throw(game.hands, game.player, game.events, glue_pack_of(game), game.items.selected, game.clock,
                  view_bob_offset(game.player), world);
}

void attack_step(Game& game, const FrameInput& input) {
    attack_step(game.hands, game.player, game.events, held_item_of(game), hand_point(game.player),
                game.avatar.speed, input);
}

void start_punch(Game& game) {
    start_punch(game.hands, game.player);
}

void hand_swing(Game& game) {
    hand_swing(game.hands, game.player, game.events, held_item_of(game));
}

bool step_thrown_item(Game& game, const world::World& world, ThrownItem& thrown) {
    return step_thrown_item(game.hands, game.player, game.events, glue_pack_of(game), world,
                            glue_beast_targets_of(game), thrown);
}

void advance_thrown_items(Game& game, const world::World& world) {
    advance_thrown_items(game.hands, game.player, game.events, glue_pack_of(game), world,
                         glue_beast_targets_of(game));
}

}  // namespace mf::game
