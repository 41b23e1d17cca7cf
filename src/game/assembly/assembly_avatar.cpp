// The avatar's glue: the hit that meets the shield in hand and a rowed boat, the fall and the
// respawn that also reset the hands, the aim and the rides, and the body's movement on the whole
// game.
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "game/actions/aim.h"
#include "game/actions/hand_actions.h"
#include "game/actions/hands.h"
#include "game/actions/hands_arms.h"
#include "game/actions/pickups.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/carry.h"
#include "game/avatar/condition/body_harm.h"
#include "game/avatar/condition/player_harm.h"
#include "game/avatar/figure/figure.h"
#include "game/avatar/figure/weapon_poses.h"
#include "game/avatar/motion/locomotion.h"
#include "game/avatar/travel/placement.h"
#include "game/avatar/view/input_steps.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/beasts/beast_fates.h"
#include "game/creatures/beasts/beast_regions.h"
#include "game/creatures/beasts/dying_beasts.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/bestiary.h"
#include "game/effects/water_drops.h"
#include "game/gadgets/gadget_actions.h"
#include "game/gadgets/gadgets_stage.h"
#include "game/game.h"
#include "game/items/inventory.h"
#include "game/items/pack.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/ships/boats/boat_wear.h"
#include "game/ships/boats/boats.h"
#include "game/ships/ships.h"
#include "game/spacecraft/play/rocket_cabin.h"
#include "game/tick_rows.h"
#include "game/weapons/arrows.h"
#include "game/weapons/guns/gun_hold.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_arms.h"
#include "models/posing.h"
#include "world/relief/finite_map.h"
#include "world/stream/world.h"

namespace mf::game {
// --- avatar

GameHarmReach::GameHarmReach(Game& game) : game(game) {}

bool GameHarmReach::shield_takes(glm::vec3 feet, float damage) {
    return shield_takes_hit(game.gadgets, game.events, feet, damage);
}

void GameHarmReach::boat_takes(float share) {
    if (!game.ships.riding_boat || *game.ships.riding_boat >= game.ships.boats.size()) return;
    const uint64_t index = *game.ships.riding_boat;
    const bool broke = boat_takes_blow(game.ships.boats[index], share);
    const HullChips chips = boat_hull_knock(game.ships, game.events, game.clock, index, broke);
    spawn_debris_burst(game.effects, chips.at, chips.seed, chips.colour, chips.count);
    boat_hull_line(game.ships, game.events, index, broke);
}

ArmsPoseInput GameHarmReach::arms_pose() {
    return arms_pose_input(game.player, game.avatar, game.clock, arms_reading(game));
}

void GameHarmReach::body_fallen() {
    drop_from_body(game.gadgets);
    idle_hands(game.hands);
    game.aim = AimRecord{};
}

void hurt_player(Game& game, float damage, glm::vec3 direction) {
    GameHarmReach reach(game);
    hurt_player(game.player, game.avatar, game.events, game.clock, reach, damage, direction);
}

void begin_player_fall(Game& game, float dir_x, float dir_z) {
    GameHarmReach reach(game);
    begin_player_fall(game.player, game.avatar, game.events, game.clock, reach, dir_x, dir_z);
}

void respawn_player(Game& game, const world::World& world) {
    // Ships and crafts are left once they exist.
    game.ships.riding_boat.reset();
    game.vehicles.vehicle_seat.reset();
    respawn_body(game.player, game.avatar, world);
    drop_from_body(game.gadgets);
    idle_hands(game.hands);
    game.aim = AimRecord{};
    forget_beasts(game.creatures);
    populate_beasts_around(game.creatures, world, game.player.position, game.wait_for_chunks != 0);
    update_aim(game, world);
    respawn_cues(game.player, game.events);
}

namespace {

// The three above as the avatar's steps call them.
BodyHarm body_harm(Game& game, const world::World& world) {
    return BodyHarm{[&game](float damage, glm::vec3 direction) { hurt_player(game, damage, direction); },
                    [&game](float dir_x, float dir_z) { begin_player_fall(game, dir_x, dir_z); },
                    [&game, &world] { respawn_player(game, world); }};
}

}  // namespace

void player_locomotion_step(Game& game, const world::World& world, const FrameInput& input) {
    player_locomotion_step(game.player, game.avatar, game.trip, game.effects, game.events, game.clock,
                           hands_reading(game.hands), worn_gadgets(game.gadgets), game.items.held_item,
                           body_harm(game, world), world, input);
}

uint8_t player_carried(const Game& game) {
    return vehicles_carry(game.vehicles) | ships_carry(game.ships) | spacecraft_carry(game.spacecraft);
}

bool on_foot(const Game& game, uint8_t rides) {
    return (player_carried(game) & rides) == 0;
}

glm::vec3 place_player_at(Game& game, const world::World& world, glm::vec3 position, float yaw, float pitch) {
    const glm::vec3 found = free_spot_above(world, position);
    game.hands.use_target = -1;
    game.hands.use_progress = 0;
    shut_furnace_panel(game.items, game.events);
    take_waiting_items(game.items, game.player.mode);
    game.ships.riding_boat.reset();
    game.aim = AimRecord{};
    set_player_place(game.player, game.avatar, world, found, yaw, pitch);
    update_aim(game, world);
    return found;
}

ArmsReading arms_reading(const Game& game) {
    ArmsReading arms{hands_arms(game.hands), items_arms(game.items, game.player.mode),
                     weapons_arms(game.weapons)};
    if (const GunSpec* gun = gun_spec(arms.items.held))
        arms.gun = gun_grip(game.weapons, game.player,
                            gun_carry(game.avatar, arms.items.held, game.hands.gun_aim, game.clock), *gun,
                            body_frame_of(game.player, game.avatar, game.clock));
    return arms;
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

}  // namespace mf::game
