// The avatar's glue: the hit that meets the shield in hand and a rowed boat, the fall that also
// stops the hands and clears the aim, and the wrap of a world that repeats.
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "game/actions/aim.h"
#include "game/actions/hand_actions.h"
#include "game/actions/hands.h"
#include "game/actions/pickups.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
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
    rowed_boat_takes(game.ships, game.events, game.effects, game.clock, share);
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
