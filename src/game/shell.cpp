#include "game/shell.h"

#include <variant>
#include <vector>

#include "game/actions/blows/thrown_items.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/mining/mining.h"
#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/fall/fallen.h"
#include "game/avatar/view/view.h"
#include "game/commands/blast_commands.h"
#include "game/core/sight/world_probes.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/saved/player_values.h"
#include "game/ships/aboard/ship_hands.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/spacecraft/flight/rocket_flight.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/surroundings/player_climate.h"
#include "game/tick_rows.h"
#include "game/vehicles/smoke_puffs.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/weapons/guns/guns.h"
#include "world/relief/finite_map.h"
#include "world/stream/world.h"

namespace mf::game {

Camera frame_camera(const Game& game, const world::World& world, float base_fov) {
    if (const auto helm = helm_view(game.ships, game.player, world))
        return {helm->eye, helm->target, helm->fov, true};
    // The craft's eye is not the body's: no first-person arms (the seated body is not drawn).
    if (const CraftView craft = craft_view(game.spacecraft, game.player, world); craft.active)
        return {craft.eye, craft.target, craft.fov, true};
    // A ride's camera takes the frame while it is active.
    const VehicleView ride = vehicle_camera(game.vehicles.camera, game.vehicles.vehicles,
                                            vehicle_camera_ride(game.vehicles), world);
    if (ride.active) return {ride.eye, ride.look_at, ride.fov, true};
    const PlayerView view = player_view(game.player, game.avatar, world);
    const Slot held = held_item(game.items, game.player.mode);
    const Camera cam{
        view.eye, view.target,
        zoomed_fov(game.weapons, held, gun_zoom_scale(game.player, held, game.hands.gun_aim), base_fov)};
    const auto& finish = game.player.paired_finish;
    if (!finish || game.avatar.fallen || !(game.player.health > 0.0f)) return cam;
    return finish_camera_step_out(cam, *finish, game.player.position, world);
}

GunGiven gun_chat_command(Game& game, Slot item) {
    // The reply is text alone, so it is made before the gun reaches the bar.
    const GunGiven given = give_gun(pack_in_use(game.items, game.player.mode), game.player.mode, item);
    if (!given.refused) set_bar_slot(game.items, game.player, item, game.items.selected);
    return given;
}

PlayerReadout update_player_climate(const Game& game, world::WorldKind kind) {
    const Pockets& pack = game.items.pocket_sets.pockets[0];
    const auto fuel_items =
        static_cast<uint16_t>(pack_count(pack, item::CoalOre) + pack_count(pack, item::Charcoal));
    const glm::vec3 p = game.player.position;
    return update_player_climate(game.player, game.clock_minutes, kind, in_lunar_region(p), space_cell_at(p),
                                 piloted_rocket(game.spacecraft, fuel_items));
}

void set_game_mode(Game& game, GameMode mode) {
    if (mode == game.player.mode || game.player.paired_finish) return;
    stop_mining(game.hands);
    enter_game_mode(game.items, game.player, game.events, mode);
    if (mode == GameMode::Dreamer) lift_from_fall(game.avatar);
}

void apply_inventory_action(Game& game, const InventoryAction& action) {
    if (!(game.player.health > 0.0f) || game.player.paired_finish) return;
    const glm::vec3 eye =
        std::holds_alternative<inv::DropCursor>(action) ? view_bob_offset(game.player) : glm::vec3(0.0f);
    const InventoryOutcome outcome = run_inventory_action(game.items, game.player, game.events, action, eye);
    if (const auto& drop = outcome.drop; drop && drop->thrown) {
        throw_held_item(game.hands.thrown, game.hands.loose_blocks, game.player.mode, game.clock, drop->item,
                        drop->amount, drop->position, drop->velocity);
    } else if (drop) {
        LooseBlock piece;
        piece.lateral = {drop->velocity.x, drop->velocity.z};
        piece.position = drop->position;
        piece.velocity = drop->velocity.y;
        piece.spin = drop->spin;
        piece.amount = drop->amount;
        piece.block = drop->block;
        piece.item = drop->item;
        // A piece that is appended starts 1.6 s early so that it is not picked straight back up; one
        // merged into a like piece keeps that piece's age.
        piece.age = -1.6f;
        add_loose_block(game.hands.loose_blocks, piece);
        push_sound_at(game.events, "item_drop", drop->position, 0.55f, 1.0f);
    }
    finish_inventory_action(game.items, game.player, game.events, action, outcome);
}

std::optional<std::pair<float, float>> wrap_game_world(Game& game, const world::World& world) {
    // Creatures keep one point today; the pair's second point travels along unused.
    std::vector<std::pair<glm::vec3, glm::vec3>> creatures;
    creatures.reserve(game.creatures.hostiles.size());
    for (const HostileCreature& c : game.creatures.hostiles)
        creatures.emplace_back(c.position, c.position);

    world::WrapScene scene;
    scene.player = &game.player.position;
    scene.creatures = creatures;
    const auto shift = world::wrap_finite_world(world.kind(), world.seed(), scene);
    if (!shift) return std::nullopt;

    for (size_t i = 0; i < creatures.size(); ++i)
        game.creatures.hostiles[i].position = creatures[i].first;
    // The tick-start copy follows, so nothing reads the jump as movement.
    game.player.prev_position.x += shift->first;
    game.player.prev_position.z += shift->second;
    game.effects.debris.clear();
    return shift;
}

DestructionAnswer ram_command(Game& game, world::World& world, float mass, float speed) {
    BlastCommand c =
        ram_command(game.destruction, game.player, view_bob_offset(game.player), world, mass, speed);
    if (c.struck) apply_queued_damage(game);
    return std::move(c.answer);
}

DestructionAnswer boom_command(Game& game, world::World& world, float energy_kj) {
    BlastCommand c =
        boom_command(game.destruction, game.player, view_bob_offset(game.player), world, energy_kj);
    if (c.struck) apply_queued_damage(game);
    return std::move(c.answer);
}

bool ship_chat_command(Game& game, const world::World& world, uint8_t word) {
    const HandUse use = ship_chat_command(game.ships, game.player, game.events, game.effects.splash,
                                          view_ray(game.player, world), word, world);
    if (use.gesture) start_use_gesture(game.avatar);
    return use.handled;
}

void spacecraft_chat_command(Game& game, const world::World& world, std::string_view text) {
    take_smoke_puffs(game.vehicles, spacecraft_chat_command(game.spacecraft, game.player, game.events, world,
                                                            text, game.clock));
}

}  // namespace mf::game
