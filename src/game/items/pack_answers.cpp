#include "game/items/pack_answers.h"

#include "game/core/player.h"
#include "game/items/crafting.h"
#include "game/items/furnaces.h"
#include "game/items/items_state.h"
#include "game/items/pack.h"

namespace mf::game {

Pockets& PackAnswers::pack() {
    return pack_in_use(items, player.mode);
}

uint64_t PackAnswers::selected() {
    return items.selected;
}

bool PackAnswers::open_workbench(const std::array<int32_t, 3>& cell) {
    return mf::game::open_workbench(items, player, world, cell);
}

void PackAnswers::workbench_without_boat(const std::array<int32_t, 3>& cell) {
    mf::game::workbench_without_boat(items, player.mode, events, cell);
}

uint16_t PackAnswers::pay_boat_repair(float health) {
    return mf::game::pay_boat_repair(items, player.mode, events, health);
}

void PackAnswers::announce_boat_repair(glm::vec3 boat_position, uint16_t cost) {
    mf::game::announce_boat_repair(player, events, boat_position, cost);
}

bool PackAnswers::ready_furnace(bool carried) {
    return ready_aimed_furnace(items, player, aim, world, carried);
}

void PackAnswers::open_furnace_panel(const std::array<int32_t, 3>& cell) {
    mf::game::open_furnace_panel(items, events, cell);
}

void PackAnswers::pick_into_bar(Slot item) {
    set_bar_slot(items, player, item, items.selected);
}

void PackAnswers::block_placed(world::Block block, const std::array<int32_t, 3>& cell) {
    if (block == world::Block::Workbench) place_workbench_record(items, player, cell);
    if (block == world::Block::Furnace) place_furnace_record(items, player, cell);
}

std::optional<FurnaceGoods> PackAnswers::take_furnace(const std::array<int32_t, 3>& cell) {
    const std::optional<Furnace> gone = take_furnace_at(items, cell);
    if (!gone) return std::nullopt;
    return FurnaceGoods{gone->input, gone->fuel, gone->output};
}

void PackAnswers::workbench_gone(const std::array<int32_t, 3>& cell) {
    remove_workbench_at(items, cell);
}

}  // namespace mf::game
