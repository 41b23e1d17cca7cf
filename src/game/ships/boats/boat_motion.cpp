#include "game/ships/boats/boat_motion.h"

#include <algorithm>
#include <cmath>
#include <glm/vec3.hpp>

#include "base/num.h"
#include "game/core/sight/water_probe.h"
#include "game/records/headings.h"
#include "game/records/tick_step.h"
#include "game/ships/boats/boats.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kHalfLength = 1.846f;
constexpr float kHalfWidth = 0.806f;
constexpr float kTiltLimit = 0.45f;

world::Block motion_block(const world::World& world, glm::vec3 p) {
    return world::block_at(world,
                           {static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y)),
                            static_cast<int32_t>(std::floor(p.z))});
}

// Soil and sand give way under a hull, and wood gives a little: neither smashes a boat.
bool soft_or_wood(world::Block b) {
    using world::Block;
    return is_soft_ground(b) || b == Block::Log || b == Block::Planks || b == Block::Timber ||
           b == Block::Driftwood;
}

float waved_height(const world::World& world, glm::vec3 p, float fallback) {
    const auto h = water_height_near(world, p);
    return h ? *h : fallback;
}

}  // namespace

BoatStep step_boat(Boat& b, const world::World& world, float turn_in, float row) {
    BoatStep out;
    b.damage_flash = std::max(0.0f, b.damage_flash - 0.0233333f);
    const bool wrecked = !(b.health > 0.0f);
    if (wrecked) {
        b.sinking += kTick;
        turn_in = 0.0f;
        row = 0.0f;
    }
    WaterAtPoint water = point_in_water(world, b.position + glm::vec3(0.0f, 0.05f, 0.0f));
    if (!water.under) water = point_in_water(world, b.position - glm::vec3(0.0f, 0.4f, 0.0f));
    const bool afloat = water.under;

    if (afloat) {
        if (row != 0.0f) {
            const float target = row > 0.0f ? row * 5.0f : row * 1.6f;
            b.speed += std::clamp(target - b.speed, -0.0533333f, 0.0533333f);
        }
        b.speed *= 0.9941667f;
    } else {
        b.speed *= 0.9f;
    }
    const float target_turn =
        wrecked ? 0.0f : turn_in * 1.35f * (0.45f + 0.55f * std::min(std::fabs(b.speed) / 5.0f, 1.0f));
    b.turn += (target_turn - b.turn) * 0.0951625705f;
    if (!afloat) b.turn *= 0.5f;
    b.yaw = wrap_turn(b.yaw + b.turn * kTick);

    if (afloat) {
        const float depth = wrecked ? 0.1885f + 1.4f * std::min(b.sinking / 4.5f, 1.0f)
                                    : 0.0715f + 0.117f * (1.0f - b.health) * (1.0f - b.health);
        b.rise += (-7.0f * b.rise + 30.0f * ((water.surface - depth) - b.position.y)) / 60.0f;
    } else {
        b.rise -= 0.3f;
    }
    b.rise = std::clamp(b.rise, -20.0f, 6.0f);

    // The hull follows the waves under its bow, stern and sides.
    const glm::vec3 fwd{std::sin(b.yaw), 0.0f, -std::cos(b.yaw)};
    const glm::vec3 side{std::cos(b.yaw), 0.0f, std::sin(b.yaw)};
    float pitch_target = 0.0f, roll_target = 0.0f;
    if (afloat) {
        if (const auto still = water_surface_above(world, b.position)) {
            const glm::vec3 at{b.position.x, *still, b.position.z};
            const float bow = waved_height(world, at + kHalfLength * fwd, *still);
            const float stern = waved_height(world, at - kHalfLength * fwd, *still);
            const float right = waved_height(world, at + kHalfWidth * side, *still);
            const float left = waved_height(world, at - kHalfWidth * side, *still);
            pitch_target = std::clamp(std::asin(std::clamp((bow - stern) / 3.692f, -1.0f, 1.0f)), -kTiltLimit,
                                      kTiltLimit);
            roll_target = std::clamp(std::asin(std::clamp((right - left) / 1.612f, -1.0f, 1.0f)), -kTiltLimit,
                                     kTiltLimit);
        }
    }
    b.pitch += (pitch_target - b.pitch) * 0.0799555779f;
    b.roll += (roll_target - b.roll) * 0.0799555779f;

    if (afloat) {
        const glm::vec2 drift = water_drift_at(world, b.position);
        const glm::vec3 moved = b.position + glm::vec3(drift.x, 0.0f, drift.y) * kTick;
        if (!boat_hits_blocks(b, world, moved)) b.position = moved;
    }

    const glm::vec3 lifted = b.position + glm::vec3(0.0f, b.rise * kTick, 0.0f);
    if (!boat_hits_blocks(b, world, lifted)) {
        b.position = lifted;
    } else {
        const glm::vec3 top{b.position.x, std::floor(b.position.y + 0.001f) + 1.0f, b.position.z};
        if (!boat_hits_blocks(b, world, top)) b.position = top;
        b.rise = 0.0f;
    }

    const glm::vec3 ahead = b.position + fwd * (b.speed * kTick);
    if (!boat_hits_blocks(b, world, ahead)) {
        b.position = ahead;
    } else {
        bool rock = false;
        if (std::fabs(b.speed) > 4.5f) {
            const float dir = b.speed > 0.0f ? 1.0f : -1.0f;
            for (const float reach : {1.6614f, 1.8614f, 2.0614f}) {
                const world::Block blk =
                    motion_block(world, b.position + dir * reach * fwd + glm::vec3(0.0f, 0.12f, 0.0f));
                if (world::is_solid(blk) && !soft_or_wood(blk)) {
                    rock = true;
                    break;
                }
            }
        }
        if (rock && b.health > 0.0f) {
            out.damage = std::min(b.health, 1.0f);
            b.health = std::max(0.0f, b.health - 1.0f);
            b.damage_flash = 1.0f;
            out.crash = true;
            out.wrecked = b.health == 0.0f;
        } else if (std::fabs(b.speed) > 2.2f && b.health > 0.0f) {
            const float damage = (std::fabs(b.speed) - 2.2f) * 0.11f;
            out.damage = std::min(damage, b.health);
            b.health = std::max(0.0f, b.health - damage);
            b.damage_flash = 1.0f;
            out.wrecked = b.health == 0.0f;
        }
        b.speed *= -0.2f;
    }

    if (b.boarding_timer > 0.0f) {
        b.boarding_timer -= kTick;
        if (b.boarding_timer <= 0.0f) {
            b.boarding_timer = 0.0f;
            b.boarding = 0;
        }
    }
    if (b.knock_timer > 0.0f) {
        count_down(b.knock_timer);
        if (b.knock_timer == 0.0f) b.knocks = 0;
    }
    return out;
}

void stroke_oars(Boat& b, float row, bool rowed) {
    if (!rowed) {
        b.stroke_effort *= 0.97f;
        return;
    }
    const float want = std::min(std::fabs(row), 1.0f);
    b.stroke_effort += (want - b.stroke_effort) * 0.08f;
    // About one stroke in 1.3 s at full effort; backing water runs the stroke the other way.
    const float rate = 0.77f * b.stroke_effort * kTick;
    b.stroke_phase = std::fmod(b.stroke_phase + (row < 0.0f ? -rate : rate) + 1.0f, 1.0f);
}

}  // namespace mf::game
