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
#include "game/actions/mining/block_items.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/avatar_save.h"
#include "game/avatar/motion/locomotion_parts.h"
#include "game/avatar/travel/placement.h"
#include "game/core/body_box.h"
#include "game/core/snapshot_views.h"
#include "game/core/world_probes.h"
#include "game/creatures/beasts/beast_regions.h"
#include "game/creatures/creatures_save.h"
#include "game/creatures/remains/remains.h"
#include "game/gadgets/gadgets_save.h"
#include "game/game.h"
#include "game/items/inventory.h"
#include "game/items/items_save.h"
#include "game/items/pack.h"
#include "game/records/saved/record_helpers.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/boats/boats.h"
#include "game/ships/ships.h"
#include "game/ships/ships_save.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/spacecraft_save.h"
#include "game/tick.h"
#include "game/vehicles/vehicle_ride.h"
#include "game/vehicles/vehicles_save.h"
#include "game/weapons/guns/guns.h"
#include "models/avatar/finisher.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// A saved place is taken back only when it is a real place in this world and the body fits there.
bool usable_position(glm::vec3 p, const world::World& world) {
    if (!finite(p) || p.y <= -50.0f) return false;
    if (std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}) >= 1'000'000.0f) return false;
    return !box_hits_solid(0.28f, 1.78f, world, p);
}

// The remainder of a turn, in [0, 2π).
float wrap_turn(float yaw) {
    const float r = std::fmod(yaw, base::kTwoPi);
    return r < 0.0f ? r + base::kTwoPi : r;
}

// A system's part of the saved player: its state written into its section of the record.
using SnapshotPart = void (*)(const Game& game, const SnapshotViews& views, saved::GameSave& out);

template <auto Field, auto Save>
void write_part(const Game& game, const SnapshotViews& views, saved::GameSave& out) {
    if constexpr (std::is_invocable_v<decltype(Save), decltype(game.*Field), const SnapshotViews&,
                                      saved::GameSave&>)
        Save(game.*Field, views, out);
    else
        Save(game.*Field, out);
}

// Each system's part, from its own folder, in the order of the table of systems
// (game/game_states.h); the systems that keep nothing in the record have none.
constexpr SnapshotPart kSnapshotParts[] = {
    &write_part<&Game::avatar, &save_avatar>,          // where the player stands, looks and lies
    &write_part<&Game::hands, &save_hands>,            // the counts, worked rocks and loose blocks
    &write_part<&Game::items, &save_items>,            // the pack, the slot, furnaces and workbenches
    &write_part<&Game::creatures, &save_creatures>,    // the remains, the defeated and the gathered
    &write_part<&Game::ships, &save_ships>,            // the boats, the ships and the fleet's cells
    &write_part<&Game::vehicles, &save_vehicles>,      // the vehicles
    &write_part<&Game::spacecraft, &save_spacecraft>,  // the rockets, the crafts and their cells
    &write_part<&Game::gadgets, &save_gadgets>,        // the warp pads and the portal ends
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
        part(game, views, out);
    // A spacecraft cell counted 0 is left out where the fleet already lists its cell.
    out.craft_cells = snapshot_count_filter(out.craft_cells, out.fleet);
    return out;
}

// Restoring never fails: a broken saved value is dropped or replaced by a default.
namespace {

// A saved fall is taken back only while its numbers hold: its times, sides and room are finite;
// the collapse time and the room are clamped, and ground offsets of 18 blocks or more (or not
// numbers) are forgotten.
std::optional<PlayerFall> usable_fall(const std::optional<PlayerFall>& saved) {
    if (!saved) return std::nullopt;
    const PlayerFall& f = *saved;
    for (const float v : {f.time, f.side, f.heading, f.start_heading, f.room})
        if (!std::isfinite(v)) return std::nullopt;
    PlayerFall out = f;
    out.time = std::clamp(f.time, 0.0f, 60.0f);
    out.elapsed = std::min(std::isfinite(f.elapsed) ? std::max(f.elapsed, out.time) : out.time, 60.0f);
    out.room = std::clamp(f.room, 0.0f, 1.0f);
    if (!std::all_of(f.ground.begin(), f.ground.end(),
                     [](float g) { return std::isfinite(g) && g * g < 324.0f; }))
        out.ground = {};
    return out;
}

// A saved finish goes on only against a living Rirarod partner near the player, with the
// sequence's own partner kind and every number inside what a finish can reach.
bool usable_finish(const Finish& f, const Game& game) {
    if (f.kind != CreatureKind::Rirarod || !(game.player.health > 0.0f)) return false;
    if (game.creatures.defeated.contains(f.creature_id) || f.sequence == Sequence::Pin) return false;
    const bool partner_sequence = f.sequence == Sequence::Sidestep || f.sequence == Sequence::Leap;
    if (f.beast.has_value() != partner_sequence) return false;
    for (const float v :
         {f.center.x, f.center.y, f.center.z, f.yaw, f.creature_yaw, f.lunge, f.time, f.side, f.aim})
        if (!std::isfinite(v)) return false;
    const glm::vec3 d = f.center - game.player.position;
    if (!(glm::dot(d, d) < 20.0f) || f.lunge < -0.8f || f.lunge > 1.9f || !(std::abs(f.aim) < 1.2f))
        return false;
    const float length = models::finish_script(static_cast<uint8_t>(f.sequence)).end;
    return f.time >= 0.0f && f.time < length && f.creature_health != 0 && (f.side == 1.0f || f.side == -1.0f);
}

// The water and the ground around a restored player; where the area is not known yet the player
// is on dry land in the air until the first tick looks.
void restore_water_and_ground(Game& game, const world::World& world, bool area_known) {
    game.player.submerged = area_known && !game.player.flying &&
                            point_under_water(world, game.player.position + glm::vec3(0.0f, 0.58f, 0.0f));
    game.player.eye_height = game.player.submerged ? 1.52f : 1.61f;
    game.player.head_under = 0;
    if (area_known) {
        game.player.head_under = point_under_water(world, view_bob_offset(game.player)) ? 1 : 0;
        renew_feet_water(game.player, game.avatar,
                         probe_water_surface(world, game.player.position, game.player.head_under != 0),
                         game.player.head_under != 0);
    }
    game.player.grounded = area_known && box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world,
                                                        game.player.position - glm::vec3(0.0f, 0.025f, 0.0f));
}

}  // namespace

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
    game.hands.use_target = -1;
    game.hands.use_progress = 0;

    // Objects.
    restore_gadgets(game.gadgets, save);
    restore_loose_blocks(game.hands, save);
    restore_item_objects(game.items, save);
    // Vessels at a place that is not a number are dropped (a berth aboard one goes with it).
    const KeptIndex ship_index = restore_ships(game.ships, save);
    const KeptIndex craft_index = restore_crafts(game.spacecraft, save);
    restore_vehicles(game.vehicles, save);
    stage_done("objects");

    // Position.
    restore_creatures(game.creatures, save);
    const glm::vec3 place = usable_position(save.position, world) ? save.position : find_free_spot(world);
    game.player.position = game.player.prev_position = place;
    stage_done("position");

    // State. The game is fresh from `new_game`, so the player's short timers are already at rest.
    game.player.velocity = glm::vec3(0.0f);
    game.player.yaw = game.player.body_yaw = wrap_turn(save.yaw);
    game.player.pitch = std::isfinite(save.pitch) ? std::clamp(save.pitch, -1.43f, 1.4f) : 0.0f;
    game.player.health = std::isfinite(save.health) ? std::clamp(save.health, 0.0f, 1.0f) : 1.0f;
    game.avatar.fall_pose = restore_fall_pose(save.fall_pose);
    game.avatar.fallen.reset();
    if (game.player.health == 0.0f) {
        // A save made while the player lay fallen: its fall, or a fresh one facing the body.
        game.avatar.fallen = usable_fall(save.fallen);
        if (!game.avatar.fallen) {
            const std::vector<FallJoint> pose = game.avatar.fall_pose;
            begin_player_fall(game, 0.0f, 0.0f);
            game.avatar.fall_pose = pose;
            sweep_fall_room(*game.avatar.fallen, world, game.player.position);
        }
    }
    game.player.stamina = std::isfinite(save.stamina) ? std::clamp(save.stamina, 0.0f, 1.0f) : 1.0f;
    game.player.mode = save.mode;
    if (save.inventory) {
        game.items.pocket_sets = *save.inventory;
    } else {
        std::array<uint16_t, kItemKinds> counts{};
        std::copy(save.counts.begin(), save.counts.end(), counts.begin());
        counts[item::Log] = save.wood;
        // The pack pairs carry only the other items: "counts" and "wood" hold the first six and
        // the logs, and a pair naming one of those never replaces them.
        for (const auto& [saved_item, amount] : save.pack) {
            const auto i = static_cast<Slot>(saved_item);
            if (i < 6 || i == item::Log || i >= kItemKinds) continue;
            counts[i] = amount;
        }
        std::array<std::vector<Slot>, 2> bars;
        for (size_t mode = 0; mode < 2; ++mode) {
            for (SavedSlot s : save.bars[mode])
                bars[mode].push_back(static_cast<Slot>(s));
        }
        game.items.pocket_sets = pockets_from_save(counts, bars[0], bars[1]);
    }
    // The stations mask is rebuilt by the next tick; a restored pack starts without one.
    for (Pockets& p : game.items.pocket_sets.pockets)
        p.stations = 0;
    shut_furnace_panel(game.items, game.events);
    take_waiting_items(game.items, game.player.mode);
    game.hands.kills = save.kills;
    game.items.selected = std::min<uint64_t>(save.selected, 8);
    game.items.held_item = game.items.held_from = held_item(game.items, game.player.mode);
    game.items.held_swap_time = 1.0f;
    game.items.gain_counts.clear();
    game.items.gain_stamps.clear();
    game.items.gain_generation = 0;
    game.player.camera_mode = save.third_person ? (save.front_camera ? 2 : 1) : 0;
    // Only a Dreamer flies.
    game.player.flying = save.flying && game.player.mode == GameMode::Dreamer ? 1 : 0;
    game.avatar.flight_weight = game.player.flying ? 1.0f : 0.0f;
    game.effects.debris.clear();
    game.hands.finish_counts = save.finish_counts;
    game.player.paired_finish.reset();
    game.hands.finish_pending = 0;
    if (save.paired_finish && usable_finish(*save.paired_finish, game))
        game.player.paired_finish = save.paired_finish;
    stage_done("state");

    // Water and ground. Where the chunks are still awaited, the player is neither in water nor
    // on the ground until they come.
    const bool area_known =
        !game.wait_for_chunks || world.is_chunk_loaded(base::floor_to<int32_t>(game.player.position.x),
                                                       base::floor_to<int32_t>(game.player.position.z));
    restore_water_and_ground(game, world, area_known);
    game.events.sounds.clear();
    stage_done("water_ground");

    populate_beasts_around(game.creatures, world, game.player.position, game.wait_for_chunks != 0);
    stage_done("populate");

    // The beast of a finish under way stands again where the finish holds it; the finish ends
    // at once unless a killing blow may open one.
    if (game.player.paired_finish) {
        const Finish& f = *game.player.paired_finish;
        std::erase_if(game.creatures.hostiles,
                      [&](const HostileCreature& c) { return c.id == f.creature_id; });
        const glm::vec3 at = f.center - glm::vec3(0.0f, f.beast ? 0.594f : 1.012f, 0.0f);
        put_back_beast(game.creatures, f.creature_id, f.kind, at, f.creature_yaw, f.creature_health);
        game.player.body_yaw = f.yaw;
        if (!game.hands.finish_hold) end_paired_finish(game);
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
        if (const auto at = berth_at(save.ship_berth->ship, ship_index, save.ship_berth->local)) {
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
        if (const auto at = berth_at(save.craft_berth->craft, craft_index, save.craft_berth->local)) {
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
