#pragma once
// What the hands ask of the items: the pack in use, the workbench and furnace panels, the bar the
// Dreamer pick fills, and the records kept beside a workbench or furnace block, which come and go
// with the block the hands place or break.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/records/items/pockets.h"
#include "world/core/block.h"

namespace mf::game {

// What a furnace held when its block went.
struct FurnaceGoods {
    Stack input;
    Stack fuel;
    Stack output;
};

struct PackReach {
    // The pack in use and its selected bar slot.
    virtual Pockets& pack() = 0;
    virtual uint64_t selected() = 0;
    // The use on a workbench: opened (false when none stands at `cell`), nothing to mend, or the
    // mending of a boat of `health` paid (its cost, 0 when the pack cannot pay) and told.
    virtual bool open_workbench(const std::array<int32_t, 3>& cell) = 0;
    virtual void workbench_without_boat(const std::array<int32_t, 3>& cell) = 0;
    virtual uint16_t pay_boat_repair(float health) = 0;
    virtual void announce_boat_repair(glm::vec3 boat_position, uint16_t cost) = 0;
    // The aimed furnace may be used now, `carried` when a ride carries the player; its panel opens.
    virtual bool ready_furnace(bool carried) = 0;
    virtual void open_furnace_panel(const std::array<int32_t, 3>& cell) = 0;
    // The Dreamer pick puts `item` into the selected bar slot.
    virtual void pick_into_bar(Slot item) = 0;
    // A workbench or furnace block placed at `cell` gets its record.
    virtual void block_placed(world::Block block, const std::array<int32_t, 3>& cell) = 0;
    // The records of a furnace and of a workbench at `cell` go; the furnace's goods come back.
    virtual std::optional<FurnaceGoods> take_furnace(const std::array<int32_t, 3>& cell) = 0;
    virtual void workbench_gone(const std::array<int32_t, 3>& cell) = 0;

protected:
    ~PackReach() = default;
};

}  // namespace mf::game
