#include "game/snapshot.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <set>
#include <type_traits>

#include "base/log.h"
#include "base/num.h"
#include "game/actions/actions_save.h"
#include "game/actions/aim.h"
#include "game/actions/blows/finish.h"
#include "game/avatar/avatar_save.h"
#include "game/avatar/travel/placement.h"
#include "game/core/snapshot_views.h"
#include "game/creatures/beast_answers.h"
#include "game/creatures/beasts/beast_regions.h"
#include "game/creatures/creatures_save.h"
#include "game/creatures/remains/remains.h"
#include "game/gadgets/gadgets_save.h"
#include "game/game.h"
#include "game/items/items_save.h"
#include "game/items/pack.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/boats/boats.h"
#include "game/ships/ships.h"
#include "game/ships/ships_save.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/spacecraft_save.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "game/vehicles/vehicle_ride.h"
#include "game/vehicles/vehicles_save.h"
#include "game/weapons/guns/guns.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// A system's part of the saved player: its state written into its section of the record, and
// taken back from it at each stage of a restore.
struct SnapshotPart {
    void (*write)(const Game& game, const SnapshotViews& views, saved::GameSave& out);
    void (*read)(Game& game, RestoreStage stage, RestoreContext& context, const saved::GameSave& save);
};

template <auto Field, auto Save>
void write_part(const Game& game, const SnapshotViews& views, saved::GameSave& out) {
    if constexpr (std::is_invocable_v<decltype(Save), decltype(game.*Field), const SnapshotViews&,
                                      saved::GameSave&>)
        Save(game.*Field, views, out);
    else
        Save(game.*Field, out);
}

template <auto Field>
using StateOf = std::remove_reference_t<decltype(std::declval<Game&>().*Field)>;

template <auto Field>
using RestorePart = void (*)(StateOf<Field>&, RestoreStage, RestoreContext&, const saved::GameSave&);

template <auto Field, RestorePart<Field> Restore>
void read_part(Game& game, RestoreStage stage, RestoreContext& context, const saved::GameSave& save) {
    Restore(game.*Field, stage, context, save);
}

template <auto Field, auto Save, RestorePart<Field> Restore>
constexpr SnapshotPart part{&write_part<Field, Save>, &read_part<Field, Restore>};

// Each system's part, from its own folder, in the order of the table of systems
// (game/game_states.h); the systems that keep nothing in the record have none.
constexpr SnapshotPart kSnapshotParts[] = {
    // Where the player stands, looks and lies.
    part<&Game::avatar, &save_avatar, &restore_avatar>,
    // The counts, worked rocks and loose blocks.
    part<&Game::hands, &save_hands, &restore_hands>,
    // The pack, the slot, furnaces and workbenches.
    part<&Game::items, &save_items, &restore_items>,
    // The remains, the defeated and the gathered.
    part<&Game::creatures, &save_creatures, &restore_creatures>,
    // The boats, the ships and the fleet's cells.
    part<&Game::ships, &save_ships, &restore_ships>,
    part<&Game::vehicles, &save_vehicles, &restore_vehicles>,
    // The rockets, the crafts and their cells.
    part<&Game::spacecraft, &save_spacecraft, &restore_spacecraft>,
    // The warp pads and the portal ends.
    part<&Game::gadgets, &save_gadgets, &restore_gadgets>,
};

}  // namespace

std::vector<std::array<int32_t, 3>> snapshot_count_filter(std::span<const std::array<int32_t, 3>> cells,
                                                          std::span<const std::array<int32_t, 2>> records) {
    const std::set<std::array<int32_t, 2>> keys(records.begin(), records.end());
    std::vector<std::array<int32_t, 3>> out;
    for (const auto& cell : cells)
        if (cell[2] != 0 || !keys.contains({cell[0], cell[1]})) out.push_back(cell);
    return out;
}

saved::GameSave snapshot_player(const Game& game) {
    const SnapshotViews views{.player = game.player, .magazine_ammo = magazine_ammo(game.weapons)};
    saved::GameSave out;
    for (const SnapshotPart part : kSnapshotParts)
        part.write(game, views, out);
    // A spacecraft cell counted 0 is left out where the fleet already lists its cell.
    out.craft_cells = snapshot_count_filter(out.craft_cells, out.fleet);
    return out;
}

std::optional<std::string> restore_log_line(std::span<const std::pair<std::string_view, double>> stages) {
    const double total = stages.empty() ? 0.0 : stages.back().second;
    if (!(total > 10.0)) return std::nullopt;
    std::string list;
    for (const auto& [label, ms] : stages)
        list += fmt::format("{}(\"{}\", {:.1f})", list.empty() ? "" : ", ", label, ms);
    return fmt::format("[restore] {:.1f} ms (cumulative [{}])", total, list);
}

void restore_game(Game& game, const saved::GameSave& save, const world::World& world) {
    // Cumulative stage times, so that a slow restore shows which part took the time.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::pair<std::string_view, double>> stages;
    const auto stage_done = [&](std::string_view label) {
        stages.emplace_back(
            label,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    };
    // Each system takes its part of the record back, stage by stage, in the table's order.
    // Restoring never fails: a broken saved value is dropped or replaced by a default.
    GameHarmReach harm(game);
    RestoreContext context{.world = world,
                           .player = game.player,
                           .events = game.events,
                           .harm = harm,
                           .clock = game.clock,
                           .awaiting_chunks = game.wait_for_chunks != 0};
    for (const auto [stage, label] :
         {std::pair{RestoreStage::Objects, "objects"}, std::pair{RestoreStage::Position, "position"},
          std::pair{RestoreStage::State, "state"}, std::pair{RestoreStage::WaterGround, "water_ground"},
          std::pair{RestoreStage::Populate, "populate"}}) {
        for (const SnapshotPart& part : kSnapshotParts)
            part.read(game, stage, context, save);
        // The effects keep nothing in the record: a restored game starts without debris.
        if (stage == RestoreStage::State) game.effects.debris.clear();
        // Nothing restored so far is heard.
        if (stage == RestoreStage::WaterGround) game.events.sounds.clear();
        stage_done(label);
    }

    // Then the player is put back among what came back, across the systems in this order: a
    // later seat or berth places the player over an earlier one, the vehicle seat reads where the
    // player then stands, and a finish ended here pays its rewards as the tick rewards a kill.

    // The beast of a finish under way stands again where the finish holds it; the finish ends
    // at once unless a killing blow may open one.
    if (game.player.paired_finish) {
        const Finish& f = *game.player.paired_finish;
        std::erase_if(game.creatures.hostiles,
                      [&](const HostileCreature& c) { return c.id == f.creature_id; });
        const glm::vec3 at = f.center - glm::vec3(0.0f, f.beast ? 0.594f : 1.012f, 0.0f);
        put_back_beast(game.creatures, f.creature_id, f.kind, at, f.creature_yaw, f.creature_health);
        game.player.body_yaw = f.yaw;
        if (!game.hands.finish_hold) {
            BeastAnswers beasts(game.creatures);
            GameKillRewards kills(game.hands, game.items, game.creatures, game.events, game.player);
            end_paired_finish(game.hands, game.player, game.effects, beasts, kills);
        }
    }
    // The player sits in the saved boat again only while it floats whole and the player lives;
    // the boarding line is not news after a load.
    if (save.riding && *save.riding < game.ships.boats.size() &&
        game.ships.boats[*save.riding].health > 0.0f && game.player.health > 0.0f) {
        const size_t said = game.events.chat.size();
        board_boat(game.ships, game.player, game.events, *save.riding);
        const glm::vec3 seat{boat_bob(game.ships.boats[*save.riding]) * glm::vec4(0.0f, 0.38f, 0.12f, 1.0f)};
        game.player.position = game.player.prev_position = seat - glm::vec3(0.0f, seat_hip_height(), 0.0f);
        game.events.chat.resize(std::min(game.events.chat.size(), said));
    }
    restore_rockets(game.spacecraft, save, game.player.health > 0.0f);
    // The older single-rocket key becomes a rocket item when it fits whole.
    if (save.rocket)
        add_to_pack(pack_in_use(game.items, game.player.mode), item::SkyRocket, 1, 0, kPackSlots);
    // A berth is taken again only inside its list, at a finite place, by a living player; in a
    // spacecraft the player stands at the berth in the craft's frame.
    // The berth's index is the saved list's; it follows its vessel into the kept list.
    const auto berth_at = [&](uint64_t index, const std::vector<std::optional<size_t>>& kept,
                              glm::vec3 local) -> std::optional<size_t> {
        if (index >= kept.size() || !finite(local) || !(game.player.health > 0.0f)) return std::nullopt;
        return kept[index];
    };
    // Taking the helm or the controls again says nothing after a load either.
    game.ships.ship_berth.reset();
    if (save.ship_berth) {
        if (const auto at = berth_at(save.ship_berth->ship, context.ships_kept, save.ship_berth->local)) {
            game.ships.ship_berth = save.ship_berth;
            game.ships.ship_berth->ship = *at;
            game.ships.aboard = static_cast<uint32_t>(*at);
            const saved::Ship& ship = game.ships.ships[*at];
            game.player.position = game.player.prev_position =
                glm::vec3(ship_model_matrix(ship) * glm::vec4(save.ship_berth->local, 1.0f));
            if (save.ship_berth->helm && std::holds_alternative<saved::Afloat>(ship.state)) {
                const size_t said = game.events.chat.size();
                ship_helm_notice(game.ships, game.player, game.events, static_cast<uint32_t>(*at));
                game.events.chat.resize(std::min(game.events.chat.size(), said));
            }
        }
    }
    game.spacecraft.craft_berth.reset();
    if (save.craft_berth) {
        if (const auto at = berth_at(save.craft_berth->craft, context.crafts_kept, save.craft_berth->local)) {
            game.spacecraft.craft_berth = save.craft_berth;
            game.spacecraft.craft_berth->craft = *at;
            game.spacecraft.craft_aboard = static_cast<uint32_t>(*at);
            const Craft& craft = game.spacecraft.crafts[*at];
            game.player.position = game.player.prev_position =
                craft.position + craft.rotation * save.craft_berth->local;
            const bool working = craft.state == CraftFlight::Flying || craft.state == CraftFlight::Landed;
            if (save.craft_berth->seated && working) {
                const size_t said = game.events.chat.size();
                take_craft_controls(game.spacecraft, game.player, game.events, *at);
                game.events.chat.resize(std::min(game.events.chat.size(), said));
            }
        }
    }
    // The vehicle seat the save names, once the player stands where the save put it.
    take_saved_seat(game.vehicles, game.player);
    hand_notices(game, world);
    stage_done("riding_berths");

    update_aim(game, world);
    game.wait_for_chunks = 0;
    stage_done("camera_aim");
    if (const auto line = restore_log_line(stages)) base::log("{}", *line);
}

}  // namespace mf::game
