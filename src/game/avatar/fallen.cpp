#include "game/avatar/fallen.h"

#include <algorithm>
#include <cmath>

#include "game/avatar/avatar.h"
#include "game/avatar/body.h"
#include "game/core/body_box.h"
#include "game/core/world_probes.h"
#include "game/creatures/dying_beasts.h"
#include "game/game.h"
#include "game/records/text.h"
#include "game/spacecraft/rocket_cabin.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr std::array<float, 4> kSinkDust{0.4f, 0.33f, 0.24f, 1.0f};
constexpr std::array<float, 4> kThudDust{0.55f, 0.47f, 0.36f, 1.0f};

float collapse_share(const PlayerFall& fall) {
    return std::clamp(fall.time / kCollapseSeconds, 0.0f, 1.0f);
}

float thud_threshold(const PlayerFall& fall) {
    return fall.forward & 1 ? 0.6f : 0.66f;
}

bool solid_at(const world::World& world, int32_t x, int32_t y, int32_t z) {
    return world::is_solid(world::block_at(world, {x, y, z}));
}

// Ground offsets under five points of the collapsing body.
void probe_ground(Game& game, const world::World& world, PlayerFall& fall) {
    const float a = fall.heading;
    const float s = fall.forward & 1 ? 1.0f : -1.0f;
    const float fx = s * std::sin(a);
    const float fz = -s * std::cos(a);
    const float rx = s * std::cos(a);
    const float rz = s * std::sin(a);
    constexpr std::array<std::array<float, 2>, 5> probes{
        {{-0.25f, 0.0f}, {0.55f, 0.0f}, {1.45f, 0.0f}, {0.9f, 0.4f}, {0.9f, -0.4f}}};
    const glm::vec3 p = game.player.position;
    const int32_t top = static_cast<int32_t>(std::floor(p.y + 1.5f));
    for (size_t i = 0; i < probes.size(); ++i) {
        const int32_t x = static_cast<int32_t>(std::floor(p.x + fx * probes[i][0] + rx * probes[i][1]));
        const int32_t z = static_cast<int32_t>(std::floor(p.z + fz * probes[i][0] + rz * probes[i][1]));
        float offset = -2.5f;
        for (int32_t level = top; level >= top - 4; --level) {
            if (solid_at(world, x, level, z) && !solid_at(world, x, level + 1, z)) {
                offset = std::clamp(static_cast<float>(level + 1) - p.y, -2.5f, 1.5f);
                break;
            }
        }
        fall.ground[i] = offset;
    }
}

void move_body(Game& game, const world::World& world) {
    const bool space_fall =
        game.avatar.fallen &&
        (game.avatar.fallen->cause == FallCause::Vacuum || game.avatar.fallen->cause == FallCause::Moon) &&
        world.kind() != world::WorldKind::Moon && !world::is_planet(world.kind());
    glm::vec3& p = game.player.position;
    glm::vec3& v = game.player.velocity;
    if (!space_fall) {
        if (game.player.grounded || p.y <= -74.0f) return;
        const world::Block here = world::block_at(
            world, {static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y + 0.45f)),
                    static_cast<int32_t>(std::floor(p.z))});
        if (here == world::Block::Water) {
            v.y = std::max((v.y + 0.65f) * 0.89f - 0.65f, -1.6f);
        } else {
            v.y = std::max(v.y - place_gravity(world) / 60.0f, -27.0f);
        }
        const float height = game.player.crouched ? kPlayerCrouchHeight : kPlayerHeight;
        if (move_body_axis(kPlayerHalfWidth, height, world, p, 1, v.y / 60.0f)) v.y = 0.0f;
        move_body_axis(kPlayerHalfWidth, height, world, p, 0, v.x / 60.0f);
        move_body_axis(kPlayerHalfWidth, height, world, p, 2, v.z / 60.0f);
        game.player.grounded = stands_on_ground(kPlayerHalfWidth, height, world, p);
        return;
    }
    if (in_lunar_region(p)) {
        v.y -= 0.049066667f;
        p += v / 60.0f;
        if (const auto surface = space_cell_at(p); surface && *surface >= p.y) {
            p.y = *surface;
            v = glm::vec3(0.0f);
            game.player.grounded = 1;
        } else {
            game.player.grounded = 0;
        }
        return;
    }
    v.y -= 0.0005f;
    p.x += v.x / 60.0f;
    p.z += v.z / 60.0f;
    p.y = std::min(p.y + v.y / 60.0f, 40000.0f);
    game.player.grounded = 0;
}

uint64_t seed_of_clock(float clock) {
    const float v = clock * 60.0f;
    if (!(v > 0.0f)) return 0;  // NaN and negatives saturate to 0
    if (v >= 18446744073709551615.0f) return UINT64_MAX;
    return static_cast<uint64_t>(v);
}

}  // namespace

void fallen_player(Game& game, world::World& world, FrameInput& input) {
    // 1. Respawn, once the collapse is complete.
    float p = game.avatar.fallen ? collapse_share(*game.avatar.fallen) : 0.0f;
    if (game.avatar.fallen && input.respawn_key && p >= 1.0f) {
        respawn_player(game, world);
        return;
    }
    // 2. The thud belongs to the past once the resting body has collapsed past the threshold.
    const bool was_grounded = game.player.grounded != 0;
    bool thud_open = true;
    if (was_grounded && game.avatar.fallen && !(game.avatar.fallen->swimming & 1) &&
        p >= thud_threshold(*game.avatar.fallen))
        thud_open = false;

    // 3. A body caught by quicksand is pinned, then choked and swallowed.
    SunkBody& sunk = game.avatar.sunk_body;
    if (sunk.state != 2 && game.avatar.fallen) {
        game.player.position = sunk.anchor;
        game.player.velocity = glm::vec3(0.0f);
        game.player.grounded = 1;
        if (!(sunk.state & 1) && game.avatar.fallen->elapsed >= 0.15f) {
            push_sound_at(game.events, "quicksand_choke", sunk.anchor + glm::vec3(0.0f, 0.3f, 0.0f), 0.7f,
                          0.95f);
            push_sound_at(game.events, "quicksand_suck", sunk.anchor, 0.7f, 0.9f);
            spawn_debris_burst(game.effects, sunk.anchor + glm::vec3(0.0f, 0.1f, 0.0f), 23057, kSinkDust, 6);
            sunk.state |= 1;
        }
        if (!sunk.swallowed && game.avatar.fallen->elapsed >= 2.9f) {
            push_sound_at(game.events, "quicksand_swallow", sunk.anchor, 0.85f, 1.0f);
            spawn_debris_burst(game.effects, sunk.anchor + glm::vec3(0.0f, 0.05f, 0.0f), 23058, kSinkDust, 9);
            sunk.swallowed = 1;
        }
    }

    if (game.avatar.fallen) {
        PlayerFall& fall = *game.avatar.fallen;
        // 4. The fall's one-shot sweep.
        sweep_fall_room(fall, world, game.player.position);
        // 5. Ground under the collapsing body.
        const glm::vec3 pos = game.player.position;
        if (fall.time < kCollapseSeconds && !(fall.swimming & 1) && std::isfinite(pos.x) &&
            std::isfinite(pos.y) && std::isfinite(pos.z))
            probe_ground(game, world, fall);
        // 6. The collapse clock slows around the moment the body meets the ground.
        float step = kTick;
        if (!(fall.swimming & 1) && fall.style != FallStyle::Drowned) {
            const float share = collapse_share(fall);
            const float t = thud_threshold(fall);
            if (share < t - 0.06f) {
                step = 0.013333335f;
            } else if (share < t + 0.12f) {
                step = 0.0058333334f;
            }
        }
        fall.time = std::min(fall.time + step, 60.0f);
        fall.elapsed = std::min(fall.elapsed + kTick, 60.0f);
        if (fall.time >= 0.3f) game.avatar.fall_pose.clear();
    }

    // 7. The body moves.
    move_body(game, world);

    // 8. The landing thud.
    if (game.player.grounded && thud_open && game.avatar.fallen && !(game.avatar.fallen->swimming & 1)) {
        const PlayerFall& fall = *game.avatar.fallen;
        p = collapse_share(fall);
        if (p >= thud_threshold(fall)) {
            const float s = fall.forward & 1 ? 1.0f : -1.0f;
            const float a = fall.heading;
            const glm::vec3 at{game.player.position.x + 0.53f * s * std::sin(a),
                               game.player.position.y + 0.22f,
                               game.player.position.z - 0.53f * s * std::cos(a)};
            push_sound_at(game.events, "body_land", at, 0.74f, fall.forward & 1 ? 1.04f : 0.94f);
            push_sound_at(game.events, "death_fall_thud", at, 0.62f, 0.86f);
            spawn_debris_burst(game.effects, at, seed_of_clock(game.clock), kThudDust, 7);
        }
    }

    // 9. The camera shot, once.
    plan_fall_shot(game, world);

    // 10. The creatures wait by the body.
    const float height = game.player.crouched ? kPlayerCrouchHeight : kPlayerHeight;
    for (HostileCreature& creature : game.creatures.hostiles)
        step_beast(creature, world, game.player.position.x, game.player.position.z, height);
}

bool in_lunar_region(glm::vec3 p) {
    const float dx = p.x - 2600.0f;
    const float dz = p.z + 3400.0f;
    return p.y > 5791.84f && p.y < 7440.8f && std::sqrt(dx * dx + dz * dz) < 1301.0f;
}

namespace {

void die_of_vacuum(Game& game, const world::World& world) {
    AvatarState& a = game.avatar;
    if (!(game.player.health > 0.0f) || game.player.paired_finish || a.fallen ||
        game.player.mode != GameMode::Normal)
        return;
    const world::WorldKind kind = world.kind();
    const bool on_moon = kind == world::WorldKind::Moon;
    const bool on_planet = world::is_planet(kind);
    const auto planet = static_cast<uint8_t>(kind);
    const bool lunar = in_lunar_region(game.player.position);
    // The Belt and the two gas giants are open space too.
    const bool open_space = lunar || on_moon || (on_planet && planet >= 5);
    const bool exposed = (game.player.position.y > 1000.0f && !on_moon && !on_planet) || open_space;
    // A rocket's cabin holds air, and so does the seat at its helm.
    if (!exposed || player_in_rocket_cabin(game.spacecraft, game.player)) return;
    glm::vec3 c = game.player.velocity;
    if (const float len = glm::length(c); len > 6.0f) c *= 6.0f / len;
    push_chat_line(game.events, translate_key(open_space ? "chat.space.vacuum_moon" : "chat.space.vacuum"));
    begin_player_fall(game, game.player.velocity.x, game.player.velocity.z);
    if (!a.fallen) return;
    if (open_space) {
        game.player.velocity =
            0.3f *
            glm::vec3(game.player.velocity.x, std::max(game.player.velocity.y, 0.0f), game.player.velocity.z);
        a.fallen->cause = FallCause::Moon;
    } else {
        game.player.velocity = {0.4f * c.x - 0.25f * std::sin(game.player.body_yaw), 0.4f * c.y + 0.15f,
                                0.4f * c.z + 0.25f * std::cos(game.player.body_yaw)};
        a.fallen->cause = FallCause::Vacuum;
    }
    // The body drifts as it does in water.
    a.fallen->style = FallStyle::Drowned;
    a.fallen->swimming = true;
    push_sound_at(game.events, "space_gasp", view_bob_offset(game.player), 0.85f, 1.0f);
}

}  // namespace

void advance_orbit(Game& game, const world::World& world) {
    die_of_vacuum(game, world);
    // Frost creeps over the view of a body frozen by the vacuum; the player's own chill returns
    // once it is gone.
    AvatarState& a = game.avatar;
    if (a.fallen && (a.fallen->cause == FallCause::Vacuum || a.fallen->cause == FallCause::Moon)) {
        set_frost_intensity(
            std::clamp(0.85f * world::smooth01((a.fallen->elapsed - 0.8f) / 2.6f), 0.0f, 1.0f));
        a.chill_latched = 1;
    } else if (a.chill_latched) {
        a.chill_latched = 0;
        set_frost_intensity(std::clamp(a.chill, 0.0f, 1.0f));
    }
}

}  // namespace mf::game
