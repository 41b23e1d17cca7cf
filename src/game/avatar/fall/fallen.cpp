#include "game/avatar/fall/fallen.h"

#include <algorithm>
#include <cmath>

#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/fall/reentry.h"
#include "game/core/sight/body_box.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"
#include "game/records/effects_state.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr std::array<float, 4> kSinkDust{0.4f, 0.33f, 0.24f, 1.0f};
constexpr std::array<float, 4> kThudDust{0.55f, 0.47f, 0.36f, 1.0f};

float thud_threshold(const PlayerFall& fall) {
    return fall.forward & 1 ? 0.6f : 0.66f;
}

bool solid_at(const world::World& world, int32_t x, int32_t y, int32_t z) {
    return world::is_solid(world::block_at(world, {x, y, z}));
}

// Ground offsets under five points of the collapsing body.
void probe_ground(Player& player, const world::World& world, PlayerFall& fall) {
    const float a = fall.heading;
    const float s = fall.forward & 1 ? 1.0f : -1.0f;
    const float fx = s * std::sin(a);
    const float fz = -s * std::cos(a);
    const float rx = s * std::cos(a);
    const float rz = s * std::sin(a);
    constexpr std::array<std::array<float, 2>, 5> probes{
        {{-0.25f, 0.0f}, {0.55f, 0.0f}, {1.45f, 0.0f}, {0.9f, 0.4f}, {0.9f, -0.4f}}};
    const glm::vec3 p = player.position;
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

void move_body(Player& player, AvatarState& avatar, const world::World& world) {
    const bool space_fall =
        avatar.fallen &&
        (avatar.fallen->cause == FallCause::Vacuum || avatar.fallen->cause == FallCause::Moon) &&
        world.kind() != world::WorldKind::Moon && !world::is_planet(world.kind());
    glm::vec3& p = player.position;
    glm::vec3& v = player.velocity;
    if (!space_fall) {
        if (player.grounded || p.y <= -74.0f) return;
        const world::Block here = world::block_at(
            world, {static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y + 0.45f)),
                    static_cast<int32_t>(std::floor(p.z))});
        if (here == world::Block::Water) {
            v.y = std::max((v.y + 0.65f) * 0.89f - 0.65f, -1.6f);
        } else {
            v.y = std::max(v.y - place_gravity(world) / 60.0f, -27.0f);
        }
        const float height = player.crouched ? kPlayerCrouchHeight : kPlayerHeight;
        if (move_body_axis(kPlayerHalfWidth, height, world, p, 1, v.y / 60.0f)) v.y = 0.0f;
        move_body_axis(kPlayerHalfWidth, height, world, p, 0, v.x / 60.0f);
        move_body_axis(kPlayerHalfWidth, height, world, p, 2, v.z / 60.0f);
        player.grounded = stands_on_ground(kPlayerHalfWidth, height, world, p);
        return;
    }
    if (in_lunar_region(p)) {
        v.y -= 0.049066667f;
        p += v / 60.0f;
        if (const auto surface = space_cell_at(p); surface && *surface >= p.y) {
            p.y = *surface;
            v = glm::vec3(0.0f);
            player.grounded = 1;
        } else {
            player.grounded = 0;
        }
        return;
    }
    v.y -= 0.0005f;
    p.x += v.x / 60.0f;
    p.z += v.z / 60.0f;
    p.y = std::min(p.y + v.y / 60.0f, 40000.0f);
    player.grounded = 0;
}

uint64_t seed_of_clock(float clock) {
    const float v = clock * 60.0f;
    if (!(v > 0.0f)) return 0;  // NaN and negatives saturate to 0
    if (v >= 18446744073709551615.0f) return UINT64_MAX;
    return static_cast<uint64_t>(v);
}

}  // namespace

float collapse_share(const PlayerFall& fall) {
    return std::clamp(fall.time / kCollapseSeconds, 0.0f, 1.0f);
}

bool fallen_wants_respawn(const AvatarState& avatar, const FrameInput& input) {
    return avatar.fallen && input.respawn_key && collapse_share(*avatar.fallen) >= 1.0f;
}

void fallen_body_step(Player& player, AvatarState& avatar, Events& events, EffectsState& effects, float clock,
                      const world::World& world) {
    float p = avatar.fallen ? collapse_share(*avatar.fallen) : 0.0f;
    // 2. The thud belongs to the past once the resting body has collapsed past the threshold.
    const bool was_grounded = player.grounded != 0;
    bool thud_open = true;
    if (was_grounded && avatar.fallen && !(avatar.fallen->swimming & 1) &&
        p >= thud_threshold(*avatar.fallen))
        thud_open = false;

    // 3. A body caught by quicksand is pinned, then choked and swallowed.
    SunkBody& sunk = avatar.sunk_body;
    if (sunk.state != 2 && avatar.fallen) {
        player.position = sunk.anchor;
        player.velocity = glm::vec3(0.0f);
        player.grounded = 1;
        if (!(sunk.state & 1) && avatar.fallen->elapsed >= 0.15f) {
            push_sound_at(events, "quicksand_choke", sunk.anchor + glm::vec3(0.0f, 0.3f, 0.0f), 0.7f, 0.95f);
            push_sound_at(events, "quicksand_suck", sunk.anchor, 0.7f, 0.9f);
            spawn_debris_burst(effects, sunk.anchor + glm::vec3(0.0f, 0.1f, 0.0f), 23057, kSinkDust, 6);
            sunk.state |= 1;
        }
        if (!sunk.swallowed && avatar.fallen->elapsed >= 2.9f) {
            push_sound_at(events, "quicksand_swallow", sunk.anchor, 0.85f, 1.0f);
            spawn_debris_burst(effects, sunk.anchor + glm::vec3(0.0f, 0.05f, 0.0f), 23058, kSinkDust, 9);
            sunk.swallowed = 1;
        }
    }

    if (avatar.fallen) {
        PlayerFall& fall = *avatar.fallen;
        // 4. The fall's one-shot sweep.
        sweep_fall_room(fall, world, player.position);
        // 5. Ground under the collapsing body.
        const glm::vec3 pos = player.position;
        if (fall.time < kCollapseSeconds && !(fall.swimming & 1) && std::isfinite(pos.x) &&
            std::isfinite(pos.y) && std::isfinite(pos.z))
            probe_ground(player, world, fall);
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
        if (fall.time >= 0.3f) avatar.fall_pose.clear();
    }

    // 7. The body moves.
    move_body(player, avatar, world);

    // 8. The landing thud.
    if (player.grounded && thud_open && avatar.fallen && !(avatar.fallen->swimming & 1)) {
        const PlayerFall& fall = *avatar.fallen;
        p = collapse_share(fall);
        if (p >= thud_threshold(fall)) {
            const float s = fall.forward & 1 ? 1.0f : -1.0f;
            const float a = fall.heading;
            const glm::vec3 at{player.position.x + 0.53f * s * std::sin(a), player.position.y + 0.22f,
                               player.position.z - 0.53f * s * std::cos(a)};
            push_sound_at(events, "body_land", at, 0.74f, fall.forward & 1 ? 1.04f : 0.94f);
            push_sound_at(events, "death_fall_thud", at, 0.62f, 0.86f);
            spawn_debris_burst(effects, at, seed_of_clock(clock), kThudDust, 7);
        }
    }
}

bool in_lunar_region(glm::vec3 p) {
    const float dx = p.x - 2600.0f;
    const float dz = p.z + 3400.0f;
    return p.y > 5791.84f && p.y < 7440.8f && std::sqrt(dx * dx + dz * dz) < 1301.0f;
}

namespace {

void die_of_vacuum(Player& player, AvatarState& avatar, Events& events, const world::World& world,
                   bool in_rocket_cabin, const FallStart& fall) {
    AvatarState& a = avatar;
    if (!(player.health > 0.0f) || player.paired_finish || a.fallen || player.mode != GameMode::Normal)
        return;
    const world::WorldKind kind = world.kind();
    const bool on_moon = kind == world::WorldKind::Moon;
    const bool on_planet = world::is_planet(kind);
    const auto planet = static_cast<uint8_t>(kind);
    const bool lunar = in_lunar_region(player.position);
    // The Belt and the two gas giants are open space too.
    const bool open_space = lunar || on_moon || (on_planet && planet >= 5);
    const bool exposed = (player.position.y > 1000.0f && !on_moon && !on_planet) || open_space;
    // A rocket's cabin holds air, and so does the seat at its helm.
    if (!exposed || in_rocket_cabin) return;
    glm::vec3 c = player.velocity;
    if (const float len = glm::length(c); len > 6.0f) c *= 6.0f / len;
    push_chat_line(events, translate_key(open_space ? "chat.space.vacuum_moon" : "chat.space.vacuum"));
    fall(player.velocity.x, player.velocity.z);
    if (!a.fallen) return;
    if (open_space) {
        player.velocity =
            0.3f * glm::vec3(player.velocity.x, std::max(player.velocity.y, 0.0f), player.velocity.z);
        a.fallen->cause = FallCause::Moon;
    } else {
        player.velocity = {0.4f * c.x - 0.25f * std::sin(player.body_yaw), 0.4f * c.y + 0.15f,
                           0.4f * c.z + 0.25f * std::cos(player.body_yaw)};
        a.fallen->cause = FallCause::Vacuum;
    }
    // The body drifts as it does in water.
    a.fallen->style = FallStyle::Drowned;
    a.fallen->swimming = true;
    push_sound_at(events, "space_gasp", view_bob_offset(player), 0.85f, 1.0f);
}

// A living, standing Normal player burns while the re-entry heat is above its limit; a burn that
// ends the health is a death by re-entry, the body keeping its fall.
void burn_in_reentry(Player& player, AvatarState& a, Events& events, const FallStart& fall) {
    if (player.mode != GameMode::Normal || !(a.reentry_heat > kReentryBurnHeat)) return;
    player.health =
        std::max(player.health - reentry_burn_per_tick(a.reentry_heat, glm::length(player.velocity)), 0.0f);
    a.burn_flash = std::max(a.burn_flash, 0.1f);
    if (player.health != 0.0f) return;
    const glm::vec3 kept = player.velocity;
    fall(player.velocity.x, player.velocity.z);
    player.velocity = kept;
    if (!a.fallen) return;
    a.fallen->cause = FallCause::Reentry;
    if (!(a.fallen->time > 0.0f) && a.fallen->style != FallStyle::Drowned) {
        a.fallen->style = FallStyle::Burned;
        push_sound_at(events, "death_burn", player.position + glm::vec3(0.0f, 1.1f, 0.0f), 0.74f, 1.0f);
    }
}

}  // namespace

void advance_orbit(Player& player, AvatarState& avatar, Events& events, const world::World& world,
                   bool in_rocket_cabin, const FallStart& fall) {
    // The weightless blend follows whether the last move floated.
    avatar.float_level += ((avatar.weightless ? 1.0f : 0.0f) - avatar.float_level) * kWeightlessEase;
    // The air heats a steep, fast fall; the heat eases towards what the air raises now.
    avatar.reentry_heat +=
        (reentry_heat_target(player.position, player.velocity) - avatar.reentry_heat) * kReentryHeatEase;
    const bool standing = player.health > 0.0f && !player.paired_finish && !avatar.fallen;
    die_of_vacuum(player, avatar, events, world, in_rocket_cabin, fall);
    if (standing && !avatar.fallen) burn_in_reentry(player, avatar, events, fall);
    // Frost creeps over the view of a body frozen by the vacuum; the player's own chill returns
    // once it is gone.
    AvatarState& a = avatar;
    if (a.fallen && (a.fallen->cause == FallCause::Vacuum || a.fallen->cause == FallCause::Moon)) {
        set_frost(a, std::clamp(0.85f * world::smooth01((a.fallen->elapsed - 0.8f) / 2.6f), 0.0f, 1.0f));
        a.chill_latched = 1;
    } else if (a.chill_latched) {
        a.chill_latched = 0;
        set_frost(a, std::clamp(a.chill, 0.0f, 1.0f));
    }
}

}  // namespace mf::game
