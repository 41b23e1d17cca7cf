#include "game/ships/sailing/ship_dynamics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "base/panic.h"
#include "game/core/sight/water_probe.h"
#include "game/records/tick_step.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "game/ships/trouble/ship_hazards.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kRhoG = 10055.25f;  // 1025 kg/m³ × 9.81
constexpr float kGravity = 9.81f;

// Moves `value` toward `target` by at most `up` upward and `down` downward.
float dyn_approach(float value, float target, float up, float down) {
    if (target > value) return std::min(value + up, target);
    return std::max(value - down, target);
}

glm::ivec3 dyn_cell(glm::vec3 p) {
    return {base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.y), base::floor_to<int32_t>(p.z)};
}

bool dyn_solid(const world::World& world, glm::ivec3 c) {
    return world::is_solid(world::block_at(world, {c.x, c.y, c.z}));
}

// Water comes in where a section is holed and, on a burning hull, faster on the side it lists to;
// a sound hull slowly drains.
void flood_hull(Ship& ship, const HullSpec& h, const ShipSpec& kind) {
    const bool afloat = std::holds_alternative<saved::Afloat>(ship.state);
    const bool burning = std::holds_alternative<float>(ship.state);
    if (!afloat && !burning) return;
    for (size_t j = 0; j < h.samples.size(); ++j) {
        const HullSample& s = h.samples[j];
        const float health = ship.sections[hull_section_of(ship, {s.x, 0.0f, s.z})];
        float& f = ship.flood[j];
        if (afloat) {
            f = health < 0.5f ? f + (0.5f - health) * 0.012f * kTick : f - 0.000333f;
        } else {
            const float side = ship.list == 0.0f ? 1.0f : (ship.list * s.x > 0.0f ? 1.45f : 0.75f);
            f += ((1.0f - health) * 1.2f + 0.55f) / kind.burn_time * side * kTick;
        }
        f = std::clamp(f, 0.0f, 1.0f);
    }
}

// A burning hull that lies still, aground or sunk to its deck (or long burnt out), becomes a
// wreck after 2.5 s.
void settle_burning(Ship& ship, const HullSpec& h, const ShipSpec& kind, uint32_t grounded,
                    const world::World& world, ImpactReport& report) {
    float* burn = std::get_if<float>(&ship.state);
    if (!burn) return;
    const bool still = glm::length(ship.velocity) < 0.12f && glm::length(ship.spin) < 0.05f;
    const bool resting = *burn > 600.0f || grounded > 0;
    const bool sunk = point_in_water(world, ship_local_to_world(ship, {0.0f, h.deck + 0.3f, 0.0f})).under ||
                      *burn > kind.burn_time + 45.0f;
    if (!(still && resting && sunk)) {
        ship.settle_time = 0.0f;
        return;
    }
    ship.settle_time += kTick;
    if (ship.settle_time > 2.5f) {
        ship.state = saved::Wreck{};
        ship.velocity = glm::vec3(0.0f);
        ship.spin = glm::vec3(0.0f);
        report.became_wreck = true;
    }
}

}  // namespace

float sail_polar(float a, float upwind) {
    static constexpr std::array<float, 6> kAngle = {0.0f, 60.0f, 105.0f, 140.0f, 162.0f, 180.0f};
    static constexpr std::array<float, 6> kCoef = {0.8f, 1.0f, 1.0f, 0.6f, 0.25f, 0.15f};
    a = std::clamp(a, 0.0f, 180.0f);
    float c = kCoef.back();
    for (size_t i = 0; i + 1 < kAngle.size(); ++i)
        if (a <= kAngle[i + 1]) {
            const float t = (a - kAngle[i]) / (kAngle[i + 1] - kAngle[i]);
            c = kCoef[i] + (kCoef[i + 1] - kCoef[i]) * t;
            break;
        }
    if (a > 105.0f)
        c = std::max(c * (1.0f - (1.0f - upwind) * std::clamp((a - 105.0f) / 75.0f, 0.0f, 1.0f)), 0.12f);
    return c;
}

float wind_factor(float wave_strength) {
    return std::clamp(wave_strength * 0.125f, 0.6f, 1.35f);
}

ImpactReport ship_dynamics(Ship& ship, const world::World& world) {
    ImpactReport report;
    if (std::holds_alternative<saved::Wreck>(ship.state)) return report;
    const HullSpec& h = hull_spec(ship.kind);
    const ShipSpec& handling = ship_spec(ship.kind);
    if (ship.flood.size() != h.samples.size()) ship.flood.assign(h.samples.size(), 0.0f);
    ship.impact_cooldown = std::max(ship.impact_cooldown - kTick, 0.0f);
    ship.hit_flash = std::max(ship.hit_flash - 0.0233333f, 0.0f);
    const bool burning = std::holds_alternative<float>(ship.state);
    if (burning) std::get<float>(ship.state) += kTick;

    const glm::mat4 m = ship_model_matrix(ship);
    const glm::quat q = ship_rotation(ship);
    float area_sum = 0.0f;
    for (const HullSample& s : h.samples)
        area_sum += s.area;
    const float k = h.mass * kGravity / (0.12f * std::max(area_sum, 1e-6f));
    const float c = 0.25f * k;
    // The pitch and roll rates turned from the ship's axes into the world.
    const glm::vec3 omega = q * glm::vec3(ship.spin.y, 0.0f, ship.spin.z);

    float force = 0.0f, roll_moment = 0.0f, pitch_moment = 0.0f, wet = 0.0f, total = 0.0f;
    glm::vec2 drift_sum{0.0f};
    uint32_t grounded = 0;
    for (size_t j = 0; j < h.samples.size(); ++j) {
        const HullSample& s = h.samples[j];
        if (s.top < s.bottom) mf::panic("a hull sample's top lies below its bottom");
        const glm::vec3 p(m * glm::vec4(s.x, s.bottom, s.z, 1.0f));
        if (const auto water = water_height_near(world, p)) {
            const float d = std::min(s.top - s.bottom, std::max(0.0f, *water - p.y));
            if (d > 0.0f) {
                const float f = (1.0f - ship.flood[j]) * s.area * kRhoG * d;
                force += f;
                roll_moment += f * s.x;
                pitch_moment -= f * s.z;
                wet += s.area;
            }
            if (j % 7 == 0) drift_sum += water_drift_at(world, {p.x, *water - 0.3f, p.z});
        }
        const glm::ivec3 cell = dyn_cell(p);
        const bool above = dyn_solid(world, cell + glm::ivec3(0, 1, 0));
        if (dyn_solid(world, cell) || above) {
            const float ground = static_cast<float>(cell.y) + (above ? 2.0f : 1.0f);
            const float pen = std::min(std::max(ground - p.y, 0.0f), 0.8f);
            const float v = ship.velocity.y + glm::cross(omega, p - ship.position).y;
            const float g = (k * pen - c * std::min(v, 0.0f)) * s.area;
            force += g;
            roll_moment += g * s.x;
            pitch_moment -= g * s.z;
            ++grounded;
        }
        total += s.area;
    }
    const float wetness = std::clamp(wet / std::max(total, 0.01f), 0.0f, 1.0f);

    ship.velocity.y +=
        (force / h.mass - kGravity - (0.64f * h.heave_freq * wetness + 0.05f) * ship.velocity.y) / 60.0f;

    const glm::vec2 fwd = ship_forward(ship.yaw);
    const glm::vec2 stb = ship_starboard(ship.yaw);
    const glm::vec2 wind{kWindX, kWindZ};
    const float wf = wind_factor(world::world_wave_strength(world));
    const float heel = ship.sail > 0.0f
                           ? wf * wf * ship.sail * glm::dot(stb, wind) * h.mass * kGravity * -0.35f * h.beam
                           : 0.0f;
    float& pitch_rate = ship.spin.y;
    float& roll_rate = ship.spin.z;
    pitch_rate +=
        (pitch_moment / h.pitch_inertia - (0.64f * h.pitch_freq * wetness + 0.05f) * pitch_rate) / 60.0f;
    roll_rate +=
        ((roll_moment + heel) / h.roll_inertia - (0.64f * h.roll_freq * wetness + 0.05f) * roll_rate) / 60.0f;
    if (grounded > 0) {
        pitch_rate *= 0.96f;
        roll_rate *= 0.96f;
    }

    const glm::vec2 drift = drift_sum / static_cast<float>(h.samples.size() / 7 + 1) * wetness;
    const glm::vec2 rel{ship.velocity.x - drift.x, ship.velocity.z - drift.y};
    const float u = glm::dot(rel, fwd);
    const float side = glm::dot(rel, stb);

    const bool steers = wetness > 0.25f && !burning;
    const float sail_target =
        steers ? std::min(static_cast<float>(std::max<int>(ship.orders.notch, 0)) / 3.0f, 1.0f) : 0.0f;
    const float rudder_target = steers ? std::clamp(ship.orders.rudder, -1.0f, 1.0f) : 0.0f;
    ship.sail = dyn_approach(ship.sail, sail_target, 0.005f, 0.0036667f);
    ship.rudder = dyn_approach(ship.rudder, rudder_target, 0.0266667f, 0.0266667f);

    const float a = 2.2f * handling.top_speed / handling.accel_time;
    float thrust = 0.0f;
    if (steers) {
        if (ship.orders.notch < 0) {
            thrust = -0.3f * a;
        } else {
            const float angle = std::acos(std::clamp(glm::dot(fwd, wind), -1.0f, 1.0f)) * 57.29578f;
            thrust = ship.sail * a * wf * sail_polar(angle, handling.upwind);
        }
    }
    const float b = a / (handling.top_speed * handling.top_speed);
    float f = thrust - b * std::fabs(u) * u - 0.02f * u;
    float g = -18.0f * b * std::fabs(side) * side - 0.9f * side;
    float& yaw_rate = ship.spin.x;
    if (ship.orders.anchored) {
        f -= 0.7f * u;
        g -= 0.7f * side;
        yaw_rate *= 0.975f;
    }
    if (grounded > 0) {
        const float drag =
            std::min(6.0f * static_cast<float>(grounded) / static_cast<float>(h.samples.size()), 3.0f);
        f -= u * drag;
        g -= side * drag;
    } else if (wetness < 0.05f) {
        f = g = 0.0f;
    }
    ship.velocity.x += (f * fwd.x + g * stb.x) / 60.0f;
    ship.velocity.z += (f * fwd.y + g * stb.y) / 60.0f;

    const float target = wetness * std::clamp(u / handling.top_speed, -1.0f, 1.0f) * ship.rudder *
                         handling.top_speed / handling.turn_radius;
    yaw_rate += std::min(1.0f / (60.0f * handling.turn_time), 1.0f) * (target - yaw_rate);
    if (3 * grounded > h.samples.size()) yaw_rate *= 0.9f;

    const glm::vec3 before = ship.position;
    const float yaw_before = ship.yaw;
    ship.pitch = std::clamp(ship.pitch + pitch_rate / 60.0f, -1.2f, 1.2f);
    ship.roll = std::clamp(ship.roll + roll_rate / 60.0f, -1.3f, 1.3f);
    ship.position += ship.velocity / 60.0f;
    ship.yaw = std::fmod(ship.yaw + yaw_rate / 60.0f, base::kTwoPi);
    if (ship.yaw < 0.0f) ship.yaw += base::kTwoPi;
    if (!(ship.yaw < base::kTwoPi)) ship.yaw = 0.0f;

    if (std::isfinite(ship.position.x) && std::isfinite(ship.position.y) && std::isfinite(ship.position.z)) {
        const RimContact rim = hull_contact_ahead(ship, world);
        if (rim.hit) {
            const float speed = std::hypot(ship.velocity.x, ship.velocity.z);
            report.cell = rim.cell;
            report.point = rim.local;
            report.speed = speed;
            const world::Block ground = world::block_at(world, {rim.cell.x, rim.cell.y, rim.cell.z});
            const bool afloat = std::holds_alternative<saved::Afloat>(ship.state);
            if (is_soft_ground(ground) && speed > 0.96f) {
                // Sliding onto soft ground: slowed, and moved on by a share of the step.
                report.contact = ContactKind::Plough;
                const float keep = std::max(speed - 0.0917f, 0.0f) * 0.99f / std::max(speed, 0.001f);
                ship.velocity.x *= keep;
                ship.velocity.z *= keep;
                yaw_rate *= 0.85f;
                ship.position.x = before.x + 0.6f * ship.velocity.x / 60.0f;
                ship.position.z = before.z + 0.6f * ship.velocity.z / 60.0f;
                ship.position.y += 0.6f * keep * ship.velocity.y / 60.0f;
                if (speed > 1.6f && ship.impact_cooldown <= 0.0f) {
                    ship.impact_cooldown = 0.5f;
                    report.event = true;
                    report.event_speed = speed;
                    report.event_point = rim.local;
                    report.caught_fire = damage_section(ship, rim.local, (speed - 1.6f) * 0.035f);
                }
            } else {
                report.contact = ContactKind::Strike;
                ship.position.x = before.x;
                ship.position.z = before.z;
                ship.yaw = yaw_before;
                ship.velocity.x *= -0.15f;
                ship.velocity.z *= -0.15f;
                yaw_rate *= 0.3f;
                if (speed > 1.6f && ship.impact_cooldown <= 0.0f) {
                    ship.impact_cooldown = 0.6f;
                    report.event = true;
                    report.event_speed = speed;
                    report.event_point = rim.local;
                    if (speed > 4.0f && !is_soft_ground(ground) && ground != world::Block::Planks && afloat) {
                        report.break_up = true;
                        ship.sections = {0.0f, 0.0f, 0.0f};
                    } else {
                        report.caught_fire = damage_section(ship, rim.local, (speed - 1.6f) * 0.1f);
                    }
                }
            }
        }
    }
    report.grounded_samples = grounded;
    // Grinding along the bottom.
    if (grounded > 0 && std::holds_alternative<saved::Afloat>(ship.state) && ship.impact_cooldown <= 0.0f) {
        const float speed = std::hypot(ship.velocity.x, ship.velocity.z);
        if (speed > 2.6f) {
            const glm::vec3 keel{0.0f, 0.0f, 0.6f * h.bounds_min.z};
            ship.impact_cooldown = 0.8f;
            report.event = true;
            report.event_speed = speed;
            report.event_point = keel;
            if (damage_section(ship, keel, (speed - 2.6f) * 0.05f)) report.caught_fire = true;
        }
    }
    // The water comes in through the hull as the contact has left it.
    flood_hull(ship, h, handling);
    settle_burning(ship, h, handling, grounded, world, report);

    if (!std::isfinite(ship.position.x) || !std::isfinite(ship.position.y) ||
        !std::isfinite(ship.position.z)) {
        ship.position = before;
        ship.velocity = glm::vec3(0.0f);
        ship.spin = glm::vec3(0.0f);
    }
    return report;
}

}  // namespace mf::game
