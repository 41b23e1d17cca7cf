#pragma once
// The items' answers to what the hands ask of them within their own steps
// (game/core/reach/pack_reach.h): the pack in use, the workbench and furnace panels, the bar the
// Dreamer pick fills, and the records beside the workbench and furnace blocks.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"
#include "game/core/reach/pack_reach.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct ItemsState;

struct PackAnswers final : PackReach {
    ItemsState& items;
    const Player& player;
    Events& events;
    const AimRecord& aim;
    const world::World& world;
    PackAnswers(ItemsState& items, const Player& player, Events& events, const AimRecord& aim,
                const world::World& world)
        : items(items), player(player), events(events), aim(aim), world(world) {}
    Pockets& pack() override;
    uint64_t selected() override;
    bool open_workbench(const std::array<int32_t, 3>& cell) override;
    void workbench_without_boat(const std::array<int32_t, 3>& cell) override;
    uint16_t pay_boat_repair(float health) override;
    void announce_boat_repair(glm::vec3 boat_position, uint16_t cost) override;
    bool ready_furnace(bool carried) override;
    void open_furnace_panel(const std::array<int32_t, 3>& cell) override;
    void pick_into_bar(Slot item) override;
    void block_placed(world::Block block, const std::array<int32_t, 3>& cell) override;
    std::optional<FurnaceGoods> take_furnace(const std::array<int32_t, 3>& cell) override;
    void workbench_gone(const std::array<int32_t, 3>& cell) override;
};

}  // namespace mf::game
