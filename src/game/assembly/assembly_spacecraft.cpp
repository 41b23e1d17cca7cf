// The spacecraft's glue: the crafts' (boarding by the aim, the use on a craft, the craft view and
// the "/spaceship" command) and the rockets' (placing, packing, the helm, the pilot's step and the
// moves after travel).
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/actions/aim.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/travel/placement.h"
#include "game/core/player_pose.h"
#include "game/core/world_probes.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/records/text.h"
#include "game/spacecraft/flight/rocket_probes.h"
#include "game/spacecraft/layout/craft_frame.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "game/spacecraft/layout/rocket_layout.h"
#include "game/spacecraft/layout/rocket_pick.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/play/rocket_place.h"
#include "game/vehicles/vehicle_life.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

void puff(Game& game, glm::vec3 centre, float radius) {
    if (!game.vehicles.vehicle_smoke) game.vehicles.vehicle_smoke.emplace();
    spawn_explosion_puffs(*game.vehicles.vehicle_smoke, centre, radius, 3);
}

void break_up(Game& game, const world::World& world, uint64_t index) {
    if (const auto broke = break_up_craft(game.spacecraft, world, game.player, game.events, index))
        puff(game, broke->centre, broke->radius);
}

}  // namespace

bool pilot_rocket(Game& game, const world::World& world, const FrameInput& input) {
    const bool airless = world.kind() == world::WorldKind::Moon;
    if (!pilot_rocket(game.spacecraft, game.player, game.events, pack_in_use(game.items, game.player.mode),
                      input, game.clock, seat_hip_height(), airless, world))
        return false;
    if (game.spacecraft.rocket) {
        // Seated at the controls.
        AvatarState& a = game.avatar;
        a.gait_weight = a.speed = a.air_weight = 0.0f;
        a.swim_weight *= 0.8f;
        step_hostile_creatures(game, world);
    }
    return true;
}

void teleport_player(Game& game, const world::World& world, glm::vec3 p, float drop) {
    Player& player = game.player;
    player.position = player.prev_position = p;
    player.velocity = player.prev_velocity = glm::vec3(0.0f);
    player.flying = 0;
    player.crouched = 0;
    player.grounded = 0;
    game.avatar.hang.reset();
    game.avatar.climb.reset();
    // A drop of more than 2 m is slowed to the ground.
    game.avatar.descent_time = drop > 2.0f ? drop / 3.5f + 4.0f : 0.0f;
    game.avatar.descent_floor = p.y - drop;
    renew_feet_water(player, game.avatar, probe_water_surface(world, p, false), false);
    const auto [ready, total] = world::chunks_ready_around(world, p.x, p.y, p.z, 2);
    game.wait_for_chunks = ready < total ? 1 : 0;
    SpacecraftState& sc = game.spacecraft;
    if (!sc.rocket || *sc.rocket >= sc.rockets.size()) return;
    saved::Vessel& v = sc.rockets[*sc.rocket];
    v.position = p + glm::vec3(0.0f, 2.0f, 0.0f);
    v.tilt = glm::vec2(0.0f);
    v.velocity = glm::vec3(0.0f);
    v.flying = true;
    player.position = player.prev_position =
        rocket_local_to_world(v, kRocketSeat) - glm::vec3(0.0f, seat_hip_height(), 0.0f);
    player.yaw = player.body_yaw = v.yaw;
}

// ---- the crafts' glue

void spacecraft_chat_command(Game& game, const world::World& world, std::string_view text) {
    SpacecraftState& s = game.spacecraft;
    std::string word(text);
    const size_t a = word.find_first_not_of(" \t\r\n");
    word = a == std::string::npos ? std::string() : word.substr(a, word.find_last_not_of(" \t\r\n") - a + 1);
    for (char& ch : word)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    const glm::vec3 me = game.player.position;
    if (word.empty() || word == "list") {
        say_craft_list(game.events);
    } else if (word == "random") {
        const size_t n = load_spacecraft_catalog().size();
        const uint64_t t = base::saturating_cast<uint64_t>(std::floor(game.clock * 1000.0));
        spawn_craft(s, game.events, world, me, game.player.yaw, t % n);
    } else if (word == "board") {
        if (const auto i = nearest_craft(s.crafts, me, false))
            enter_craft(s, game.player, game.events, *i);
        else
            push_chat_line(game.events, translate_key("chat.spacecraft.none_around"));
    } else if (word == "burn") {
        if (const auto i = nearest_craft(s.crafts, me, true)) {
            s.crafts[*i].sections = {0.0f, 0.0f, 0.0f};
            break_up(game, world, *i);
        } else {
            push_chat_line(game.events, translate_key("chat.spacecraft.none_around"));
        }
    } else if (word == "fleet") {
        say_craft_fleet(s.crafts, me, game.events);
    } else if (const auto i = spacecraft_index_by_word(word)) {
        spawn_craft(s, game.events, world, me, game.player.yaw, *i);
    } else {
        push_chat_line(game.events, fill_key("chat.spacecraft.unknown", {{"id", word}}));
    }
}

}  // namespace mf::game
