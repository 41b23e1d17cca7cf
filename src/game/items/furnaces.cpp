// The furnaces in play: opening an aimed furnace's panel and the furnace stage of the tick.
#include "game/items/furnaces.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/core/sight/aim.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/items/furnace.h"
#include "game/items/items_state.h"
#include "game/items/pack.h"
#include "world/stream/world.h"

namespace mf::game {

bool ready_aimed_furnace(ItemsState& items, const Player& player, const AimRecord& aim,
                         const world::World& world, bool riding) {
    if (aim.target_kind != 2 || player.crouched) return false;
    if (world::block_at(world, {aim.cell[0], aim.cell[1], aim.cell[2]}) != world::Block::Furnace)
        return false;
    if (!(player.health > 0.0f) || riding || player.paired_finish) return false;
    if (!find_furnace(items.furnaces, aim.cell)) {
        Furnace f;
        f.cell = aim.cell;
        f.yaw = player.body_yaw + base::kPi;
        items.furnaces.push_back(f);
    }
    return true;
}

void open_furnace_panel(ItemsState& items, Events& events, const std::array<int32_t, 3>& cell) {
    if (!items.furnace_open || items.furnace_cell != cell)
        push_sound_at(events, "furnace_door_open", glm::vec3(cell[0] + 0.5f, cell[1] + 0.4f, cell[2] + 0.5f),
                      0.6f, 1.0f);
    items.furnace_open = 1;
    items.furnace_cell = cell;
    items.open_inventory = 1;
}

void advance_furnaces(ItemsState& items, const Player& player, Events& events, const world::World& world) {
    if (items.furnace_open) {
        const auto& c = items.furnace_cell;
        const glm::vec3 centre(c[0] + 0.5f, c[1] + 0.5f, c[2] + 0.5f);
        const bool near = glm::length(player.position - centre) <= 7.0f;
        if (!near || !(player.health > 0.0f) || !find_furnace(items.furnaces, c)) {
            items.furnace_open = 0;
            push_sound_at(events, "furnace_door_close", glm::vec3(c[0] + 0.5f, c[1] + 0.4f, c[2] + 0.5f),
                          0.55f, 1.0f);
        }
    }
    const std::optional<std::array<int32_t, 3>> open =
        items.furnace_open ? std::optional(items.furnace_cell) : std::nullopt;
    std::vector<FurnaceCue> cues;
    std::erase_if(items.furnaces, [&](Furnace& f) { return !tick_furnaces(world, open, cues, f); });
    for (const FurnaceCue& cue : cues) {
        const glm::vec3 d = cue.position - player.position;
        if (glm::dot(d, d) < 576.0f) push_sound_at(events, cue.name, cue.position, cue.volume, cue.pitch);
    }
}

void place_furnace_record(ItemsState& items, const Player& player, const std::array<int32_t, 3>& cell) {
    std::erase_if(items.furnaces, [&](const Furnace& f) { return f.cell == cell; });
    Furnace f;
    f.cell = cell;
    f.yaw = player.body_yaw + base::kPi;  // the door faces the player
    items.furnaces.push_back(f);
}

void place_workbench_record(ItemsState& items, const Player& player, const std::array<int32_t, 3>& cell) {
    std::erase_if(items.workbenches, [&](const Workbench& w) { return w.cell == cell; });
    items.workbenches.push_back({cell, player.body_yaw + base::kPi});
}

std::optional<Furnace> take_furnace_at(ItemsState& items, const std::array<int32_t, 3>& cell) {
    if (items.furnace_open && items.furnace_cell == cell) items.furnace_open = 0;
    const auto it = std::find_if(items.furnaces.begin(), items.furnaces.end(),
                                 [&](const Furnace& f) { return f.cell == cell; });
    if (it == items.furnaces.end()) return std::nullopt;
    const Furnace gone = *it;
    *it = items.furnaces.back();
    items.furnaces.pop_back();
    return gone;
}

void remove_workbench_at(ItemsState& items, const std::array<int32_t, 3>& cell) {
    std::erase_if(items.workbenches, [&](const Workbench& w) { return w.cell == cell; });
}

void prune_cells_without_block(std::vector<Workbench>& workbenches, const world::World& world) {
    std::erase_if(workbenches, [&](const Workbench& w) {
        return world::block_at(world, {w.cell[0], w.cell[1], w.cell[2]}) != world::Block::Workbench;
    });
}

}  // namespace mf::game
