// The spacecraft's rows of the tick, and the rockets' glue: placing, packing, the helm, the
// pilot's step, the decks the player walks on inside a rocket and the moves after travel.
#include <cmath>
#include <glm/geometric.hpp>

#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/placement.h"
#include "game/core/world_probes.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/text.h"
#include "game/spacecraft/craft_edits.h"
#include "game/spacecraft/craft_stage.h"
#include "game/spacecraft/rocket_flight.h"
#include "game/spacecraft/rocket_layout.h"
#include "game/spacecraft/rocket_pick.h"
#include "game/spacecraft/rocket_place.h"
#include "game/spacecraft/rocket_probes.h"
#include "game/tick_rows.h"
#include "sky/planets.h"
#include "world/seeds/world_kind.h"
#include "world/stream/readiness.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

RocketSky rocket_sky(const world::World& world) {
    const world::WorldKind kind = world.kind();
    RocketSky sky;
    sky.hell = kind == world::WorldKind::Hell;
    sky.home = kind == world::WorldKind::Islands || kind == world::WorldKind::Biomes;
    sky.airless = kind == world::WorldKind::Moon;
    if (world::is_planet(kind))
        sky.place_gravity = sky::PLANETS[static_cast<uint8_t>(kind)].gravity * kRocketGravity;
    else if (!sky.home)
        sky.place_gravity = 2.944f;
    return sky;
}

bool on_foot(const Game& game) {
    return !game.ships.riding_boat && !game.ships.at_helm && !game.vehicles.vehicle_seat &&
           !game.spacecraft.craft_piloted;
}

// The rockets as decks the avatar walks on, after every other frame and in rocket order: near ones
// with their solid boxes and climbing boxes. The rockets' own stage carries the player in flight,
// so the decks stand still.
void publish_rocket_decks(Game& game) {
    AvatarState& avatar = game.avatar;
    SpacecraftState& sc = game.spacecraft;
    // The rockets' decks of the last tick close the list (the ships keep the other frames' order).
    const size_t kept = avatar.decks.size() - std::min<size_t>(sc.rocket_decks, avatar.decks.size());
    std::optional<uint32_t> aboard_rocket;
    if (avatar.deck_aboard && *avatar.deck_aboard >= kept && *avatar.deck_aboard < avatar.decks.size())
        aboard_rocket = static_cast<uint32_t>(*avatar.deck_aboard - kept);
    avatar.decks.resize(kept);
    const RocketLayout& layout = load_rocket_vessel();
    for (const saved::Vessel& v : sc.rockets) {
        MovingDeck d;
        d.kind = DeckKind::Rocket;
        d.position = v.position;
        d.yaw = v.yaw;
        const glm::vec3 off = v.position - game.player.position;
        if (glm::dot(off, off) < 200.0f * 200.0f) {
            // The fins, feet and bell stay out: standing by them is standing on the ground.
            for (const RocketPart& p : layout.parts)
                if (p.solid && p.lo.y >= 2.0f) d.boxes.push_back({p.lo, p.hi});
            for (const RocketBox& c : layout.climbs)
                d.ladders.push_back({c.lo, c.hi});
        }
        avatar.decks.push_back(std::move(d));
    }
    sc.rocket_decks = static_cast<uint32_t>(sc.rockets.size());
    if (aboard_rocket) {
        if (*aboard_rocket < sc.rockets.size())
            avatar.deck_aboard = static_cast<uint32_t>(kept + *aboard_rocket);
        else
            avatar.deck_aboard.reset();
    }
}

// A rocket blast on the player: thrown and hurt within 34 outside it, killed inside it.
void rocket_blast_on_player(Game& game, glm::vec3 centre, bool inside) {
    Player& p = game.player;
    const bool paired = p.paired_finish.has_value();
    if (p.mode == GameMode::Normal && p.health > 0.0f) {
        if (!inside && !paired) {
            const glm::vec3 off = p.position - centre;
            const float d = glm::length(off);
            if (d < 34.0f) {
                const float inv = 1.0f / d;
                const glm::vec3 knock = std::isfinite(inv) && inv > 0.0f
                                            ? off * inv * 8.0f + glm::vec3(0.0f, 4.0f, 0.0f)
                                            : glm::vec3(0.0f, 12.0f, 0.0f);
                hurt_player(game, (1.0f - d / 34.0f) * 1.1f, knock);
                if (p.health > 0.0f) p.velocity += knock;
            }
        } else if (inside && !paired) {
            push_chat_line(game.events, translate_key("chat.rocket.aboard_blew_up"));
            p.health = 0.0f;
            begin_player_fall(game, 0.0f, 0.0f);
            // Knocked down where the blast caught the player.
            if (game.avatar.fallen && game.avatar.fallen->time <= 0.0f &&
                game.avatar.fallen->style != FallStyle::Drowned) {
                game.avatar.fallen->style = FallStyle::Heavy;
                push_sound_at(game.events, "death_slash", p.position + glm::vec3(0.0f, 1.1f, 0.0f), 0.56f,
                              0.84f);
                p.grounded = 0;
            }
            p.velocity = {0.0f, 6.0f, 0.0f};
        } else {
            p.velocity = {0.0f, 6.0f, 0.0f};
        }
    }
    if (inside && (p.mode == GameMode::Dreamer || !(p.health > 0.0f))) p.velocity = {0.0f, 6.0f, 0.0f};
}

Flow rockets_stage(Game& game, world::World& world, FrameInput&) {
    const RocketBlastHooks hooks{
        [&game] { apply_queued_damage(game); },
        [&game](glm::vec3 centre, bool inside) { rocket_blast_on_player(game, centre, inside); }};
    advance_rockets(game.spacecraft, game.player, game.events, game.destruction, game.clock, world,
                    rocket_sky(world), hooks);
    publish_rocket_decks(game);
    return Flow::Next;
}

Flow crafts_stage(Game& game, world::World& world, FrameInput& input) {
    const CraftSky sky{false, world.kind() == world::WorldKind::Moon};
    const auto bursts = advance_crafts(game.spacecraft, game.player, game.avatar.air_supply, game.events,
                                       game.clock, world, sky, pilot_controls(input));
    for (const CraftDebrisBurst& b : bursts)
        spawn_debris_burst(game.effects, b.point, b.seed, {0.45f, 0.4f, 0.35f, 1.0f}, 10);
    return Flow::Next;
}

Flow craft_edits_stage(Game& game, world::World& world, FrameInput&) {
    apply_craft_edits(game.spacecraft.edits, world);
    return Flow::Next;
}

constexpr TickRow kSpacecraftRows[] = {
    {"advance_rockets", rockets_stage},
    {"advance_crafts", crafts_stage, "spacecraft (break-up, flames and craft debris)"},
    {"apply_craft_edits", craft_edits_stage},
};

}  // namespace

bool place_rocket(Game& game, const world::World& world) {
    if (!may_handle_rockets(game.spacecraft, game.player, on_foot(game))) return false;
    const Slot held = held_item(game.items, game.player.mode);
    const std::optional<RocketPick> pick = game.player.crouched ? pick_rocket(game, world) : std::nullopt;
    return place_rocket(game.spacecraft, game.player, game.events, pack_in_use(game.items, game.player.mode),
                        held, pick, world);
}

bool take_rocket_helm(Game& game, const world::World& world) {
    if (!may_handle_rockets(game.spacecraft, game.player, on_foot(game))) return false;
    return take_rocket_helm(game.spacecraft, game.player, game.events, pick_rocket(game, world),
                            seat_hip_height());
}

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
    player.velocity = glm::vec3(0.0f);
    player.flying = 0;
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

std::span<const TickRow> spacecraft_rows() {
    return kSpacecraftRows;
}

}  // namespace mf::game
