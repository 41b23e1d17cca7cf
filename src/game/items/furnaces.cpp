// The furnaces in play: opening an aimed furnace's panel and the furnace stage of the tick.
#include "game/items/furnaces.h"

#include <glm/geometric.hpp>

#include "game/actions/placing.h"
#include "game/game.h"
#include "game/items/furnace.h"
#include "game/items/pack.h"
#include "world/stream/world.h"

namespace mf::game {

bool use_furnace(Game& game, const world::World& world) {
    const AimRecord& aim = game.aim;
    if (aim.target_kind != 2 || game.player.crouched) return false;
    if (world::block_at(world, {aim.cell[0], aim.cell[1], aim.cell[2]}) != world::Block::Furnace)
        return false;
    const bool on_foot = !game.ships.riding_boat && !game.ships.at_helm && !game.vehicles.vehicle_seat &&
                         !game.spacecraft.craft_piloted;
    if (!(game.player.health > 0.0f) || !on_foot || game.player.paired_finish) return false;
    // A furnace block without a record (one the world was built with) gets a fresh one.
    if (!find_furnace(game.items.furnaces, aim.cell)) place_furnace_at(game, aim.cell);
    game.hands.use_target = -1;
    game.hands.use_progress = 0;
    game.hands.mining.item = kEmptyCell;
    if (!game.items.furnace_open || game.items.furnace_cell != aim.cell)
        push_sound_at(game.events, "furnace_door_open",
                      glm::vec3(aim.cell[0] + 0.5f, aim.cell[1] + 0.4f, aim.cell[2] + 0.5f), 0.6f, 1.0f);
    game.items.furnace_open = 1;
    game.items.furnace_cell = aim.cell;
    game.items.open_inventory = 1;
    return true;
}

void advance_furnaces(Game& game, const world::World& world) {
    ItemsState& items = game.items;
    if (items.furnace_open) {
        const auto& c = items.furnace_cell;
        const glm::vec3 centre(c[0] + 0.5f, c[1] + 0.5f, c[2] + 0.5f);
        const bool near = glm::length(game.player.position - centre) <= 7.0f;
        if (!near || !(game.player.health > 0.0f) || !find_furnace(items.furnaces, c)) {
            items.furnace_open = 0;
            push_sound_at(game.events, "furnace_door_close", glm::vec3(c[0] + 0.5f, c[1] + 0.4f, c[2] + 0.5f),
                          0.55f, 1.0f);
        }
    }
    const std::optional<std::array<int32_t, 3>> open =
        items.furnace_open ? std::optional(items.furnace_cell) : std::nullopt;
    std::vector<FurnaceCue> cues;
    std::erase_if(items.furnaces, [&](Furnace& f) { return !tick_furnaces(world, open, cues, f); });
    for (const FurnaceCue& cue : cues) {
        const glm::vec3 d = cue.position - game.player.position;
        if (glm::dot(d, d) < 576.0f)
            push_sound_at(game.events, cue.name, cue.position, cue.volume, cue.pitch);
    }
}

}  // namespace mf::game
