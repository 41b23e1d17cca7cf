#include "game/ships/ships_save.h"

#include <cmath>
#include <utility>

#include "game/core/snapshot_views.h"
#include "game/records/saved/player_record.h"
#include "game/ships/ships_state.h"

namespace mf::game {

void save_ships(const ShipsState& ships, saved::GameSave& out) {
    for (const Boat& b : ships.boats) {
        saved::Boat boat;
        boat.position = b.position;
        boat.yaw = b.yaw;
        boat.speed = b.speed;
        boat.turn = b.turn;
        boat.rise = b.rise;
        boat.health = b.health;
        boat.sinking = b.sinking;
        out.boats.push_back(boat);
    }
    out.riding = ships.riding_boat;
    out.ships.assign(ships.ships.begin(), ships.ships.end());
    out.ship_berth = ships.ship_berth;
    for (const auto& [x, z] : ships.fleet_cells_done)
        out.fleet.push_back({x, z});
}

void restore_ships(ShipsState& ships, RestoreStage stage, RestoreContext& context,
                   const saved::GameSave& save) {
    if (stage != RestoreStage::Objects) return;
    ships.boats.clear();
    for (const saved::Boat& b : save.boats) {
        if (!finite(b.position) || !std::isfinite(b.yaw)) continue;
        Boat boat{b.position, b.health, b.sinking};
        boat.yaw = b.yaw;
        boat.speed = b.speed;
        boat.turn = b.turn;
        boat.rise = b.rise;
        ships.boats.push_back(boat);
    }
    ships.riding_boat.reset();
    KeptIndex index;
    const std::vector<saved::Ship> kept = keep_usable(save.ships, placed_and_headed<saved::Ship>, index);
    ships.ships.assign(kept.begin(), kept.end());
    ships.aboard.reset();
    ships.helm.reset();
    ships.at_helm = 0;
    ships.fleet_cells_done.clear();
    // A survey in progress is dropped (its cell was recorded as done when it began); the log
    // starts empty.
    ships.fleet.log.clear();
    ships.fleet.survey.reset();
    for (const auto& [x, z] : save.fleet)
        ships.fleet_cells_done.insert({x, z});
    context.ships_kept = std::move(index);
}

}  // namespace mf::game
