#include "game/vehicles/vehicle_motion.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "base/num.h"
#include "game/core/sight/water_probe.h"
#include "game/core/sight/world_probes.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/records/headings.h"
#include "game/records/tick_step.h"
#include "game/vehicles/vehicle_collision.h"
#include "game/vehicles/vehicle_frame.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using world::Block;

Block block_of(const world::World& world, int32_t x, int32_t y, int32_t z) {
    return world::block_at(world, {x, y, z});
}

int32_t fl(float v) {
    return base::saturating_cast<int32_t>(std::floor(v));
}

// The top of the first solid cell of column (⌊x⌋, ⌊z⌋) from cell `a` down to cell `b`.
std::optional<float> column_top(const world::World& world, float x, float z, int32_t a, int32_t b,
                                Block* found = nullptr) {
    const int32_t cx = fl(x), cz = fl(z);
    for (int32_t y = a; y >= b; --y) {
        const Block blk = block_of(world, cx, y, cz);
        if (world::is_solid(blk)) {
            if (found) *found = blk;
            return float(y + 1);
        }
    }
    return std::nullopt;
}

float ease(float value, float target, float f) {
    return value + (target - value) * f;
}

// x moved toward 0 by at most `step`.
float toward_zero(float x, float step) {
    if (x > 0.0f) return std::max(x - step, 0.0f);
    return std::min(x + step, 0.0f);
}

float lowest_health(const Vehicle& v, VehiclePartKind kind, float none = 1.0f) {
    float h = none;
    bool any = false;
    for (const Part& p : v.parts.list)
        if (p.kind == kind) {
            h = any ? std::min(h, p.health) : p.health;
            any = true;
        }
    return h;
}

bool any_dead(const Vehicle& v, VehiclePartKind kind) {
    return std::any_of(v.parts.list.begin(), v.parts.list.end(),
                       [&](const Part& p) { return p.kind == kind && p.health <= 0.0f; });
}

// The first Propeller part: 0.5·health + 0.5, 0 when broken, 1 without one.
float propeller_factor(const Vehicle& v) {
    for (const Part& p : v.parts.list)
        if (p.kind == VehiclePartKind::Propeller) return p.health <= 0.0f ? 0.0f : 0.5f * p.health + 0.5f;
    return 1.0f;
}

float surface_factor(const VehicleEntry& e, std::optional<Block> ground) {
    if (e.medium_kind == MediumKind::Snow)
        return ground && (*ground == Block::Snow || *ground == Block::PackedIce) ? 1.0f : 0.55f;
    float b = 1.0f;
    if (ground) switch (*ground) {
            case Block::Grass:
            case Block::Dirt:
            case Block::Moss:
            case Block::CoarseDirt:
            case Block::Podzol:
                b = 0.8f;
                break;
            case Block::Sand:
            case Block::RedSand:
                b = 0.6f;
                break;
            case Block::Gravel:
                b = 0.85f;
                break;
            case Block::Snow:
                b = 0.45f;
                break;
            case Block::Mud:
                b = 0.5f;
                break;
            case Block::PackedIce:
                b = 0.25f;
                break;
            default:
                break;
        }
    return e.stats.offroad * (1.0f - b) + b;
}

struct Speeds {
    float u = 0.0f;  // forward
    float w = 0.0f;  // sideways
};

Speeds speeds_of(glm::vec3 vel, float yaw) {
    return {vel.x * std::sin(yaw) - vel.z * std::cos(yaw), vel.x * std::cos(yaw) + vel.z * std::sin(yaw)};
}

void rebuild(Vehicle& v, Speeds s, float yaw) {
    v.velocity.x = s.u * std::sin(yaw) + s.w * std::cos(yaw);
    v.velocity.z = s.w * std::sin(yaw) - s.u * std::cos(yaw);
}

float frac(float x) {
    return x - std::floor(x);
}

struct Step {
    Vehicle& v;
    const world::World& world;
    const VehicleEntry& e;
    DriveInput in;
    bool has_input = false;
    float p = 0.0f;  // power factor
    float g = 18.4f;
    float clock = 0.0f;
    VehicleEvents& result;
};

void slide(Step& s, float clearance) {
    move_vehicle_with_collision(s.v, s.world, s.e, s.v.velocity.x * kTick, s.v.velocity.z * kTick, clearance,
                                s.result.impacts);
}

// ---- ground models: wheels, bike, tracks, legs, animal

void ground_model(Step& s) {
    Vehicle& v = s.v;
    const VehicleEntry& e = s.e;
    const DriveKind drive = e.drive_kind;
    const bool bike = drive == DriveKind::Bike;
    const float L = e.length(), W = e.width(), H = e.height(), m = e.mass, g = s.g;
    const float t = std::clamp(0.12f * H, 0.15f, 0.5f);
    const float r = drive == DriveKind::Tracks ? 1.1f : drive == DriveKind::Legs ? 2.05f : 1.05f;
    // The wheels touch the ground under their centres, at the vehicle's own ground level.
    std::vector<glm::vec3> contacts_at = vehicle_wheel_points(e);
    for (glm::vec3& c : contacts_at)
        c.y = 0.0f;
    const float n = float(std::max<size_t>(contacts_at.size(), 1));
    const float k = m * g / (t * n);
    const float c = 1.6f * std::sqrt(m * k / n);
    const glm::quat q = vehicle_orientation(v);

    int contacts = 0;
    std::optional<Block> ground;
    float water = 0.0f, sum_f = 0.0f, bottom = 0.0f, tau_p = 0.0f, tau_r = 0.0f;
    for (size_t i = 0; i < contacts_at.size(); ++i) {
        const glm::vec3 pl = contacts_at[i];
        const glm::vec3 qw = v.position + q * pl;
        const int32_t a = fl(qw.y + r + 0.3f);
        const int32_t b = fl(qw.y + r + 0.3f - (r + t + 2.5f));
        Block blk = Block::Air;
        const auto top = column_top(s.world, qw.x, qw.z, a, b, &blk);
        if (!top) continue;
        const float d = *top - qw.y;
        if (d <= -t || d > r + 0.3f) continue;
        ++contacts;
        if (i == 0) ground = blk;
        if (block_of(s.world, fl(qw.x), int32_t(*top), fl(qw.z)) == Block::Water) {
            const WaterAtPoint wp = point_in_water(s.world, {qw.x, *top + 0.05f, qw.z});
            water = std::max(water, wp.under ? wp.surface - *top : 0.0f);
        }
        const float f = std::max(
            0.0f, (std::min(d, t) + t) * k -
                      (v.velocity.y + v.angular_velocity.x * pl.x - v.angular_velocity.z * pl.z) * c);
        sum_f += f;
        if (d > t) bottom = std::max(bottom, d - t);
        tau_p += pl.x * f;
        tau_r -= pl.z * f;
    }
    v.grounded = float(contacts) / n;
    v.velocity.y = std::max(v.velocity.y + (sum_f / m - g) * kTick, -60.0f);
    if (bottom > 0.0f) {
        const float a = std::min(bottom, 0.35f);
        v.position.y += a;
        v.velocity.y = std::max(v.velocity.y, 0.0f);
        const float keep = 1.0f - (a / 0.35f) * (1.0f - e.stats.offroad) * 0.06f;
        v.velocity.x *= keep;
        v.velocity.z *= keep;
    }
    if (!bike) {
        v.angular_velocity.x += tau_p / (m * (H * H + L * L) / 12.0f) * kTick;
        v.angular_velocity.z += tau_r / (m * (H * H + W * W) / 12.0f) * kTick;
    }
    if (contacts > 0) {
        v.angular_velocity.x += (1.0f - v.grounded) * (-2.5f * v.pitch) * kTick;
        v.angular_velocity.z += (1.0f - v.grounded) * (-2.5f * v.roll) * kTick;
        v.angular_velocity.x *= 0.9433355f;
        v.angular_velocity.z *= 0.9433355f;
    } else {
        v.angular_velocity.x *= 0.99004984f;
        v.angular_velocity.z *= 0.99004984f;
    }

    const float sf = surface_factor(e, ground);
    int burst_pos = 0, burst_neg = 0, tyres = 0;
    for (const Part& part : v.parts.list) {
        if (part.kind != VehiclePartKind::Tyre) continue;
        ++tyres;
        if (part.health <= 0.0f) {
            if (part.local.z >= -0.01f) ++burst_pos;
            if (part.local.z <= 0.01f) ++burst_neg;
        }
    }
    const float beta = float(burst_pos + burst_neg) / float(std::max(tyres, 1));
    float mu = e.stats.grip * sf * (1.0f - 0.45f * beta);
    if (water > 0.6f * H) mu *= 0.2f;

    const float yaw0 = v.yaw;
    Speeds sp = speeds_of(v.velocity, yaw0);
    const DriveInput& in = s.in;
    const bool handbrake = in.up_key != 0;
    if (contacts > 0) {
        const float p2 = water > 0.6f * H ? 0.0f : s.p;
        const float vmax = (1.0f - 0.35f * beta) * e.stats.top_speed * (v.boosting ? 1.25f : 1.0f);
        const float acc = e.stats.accel * (v.boosting ? 1.6f : 1.0f);
        float D = 0.0f;
        if (in.throttle > 0.05f) {
            D = sp.u < -0.5f ? e.stats.brake * in.throttle
                             : std::max(1.0f - (sp.u / vmax) * (sp.u / vmax), -0.5f) * acc * p2 * in.throttle;
        } else if (in.throttle < -0.05f) {
            const float q3 = sp.u / (0.3f * vmax);
            D = sp.u > 0.5f ? e.stats.brake * in.throttle
                            : std::max(1.0f - q3 * q3, -0.5f) * 0.7f * acc * p2 * in.throttle;
        }
        const float sigma = sp.u < 0.0f ? -1.0f : 1.0f;
        if (handbrake) D += -0.6f * e.stats.brake * sigma;
        const float R = 0.0006f * sp.u * std::fabs(sp.u) + (0.25f + 0.6f * (1.0f - sf)) * sigma;
        if (in.throttle > 0.05f && sp.u > 0.0f)
            D += std::min(sf, 1.0f) * std::min(in.throttle, 1.0f) * p2 * std::max(R, 0.0f);
        const float lim = 1.1f * g * mu * v.grounded;
        const float cap = std::max(lim, 1.0f);
        const float before = sp.u;
        sp.u += (std::clamp(D, -cap, cap) - R) * kTick;
        if (std::fabs(in.throttle) < 0.05f && (sp.u < 0.0f) != (before < 0.0f)) sp.u = 0.0f;
        const float gamma = drive == DriveKind::Tracks || drive == DriveKind::Legs ? 1.6f : 1.2f;
        const float delta = std::max(lim * gamma * (handbrake ? 0.3f : 1.0f) * kTick, 0.0f);
        sp.w = toward_zero(sp.w, delta);
        v.skid = std::fabs(sp.w) + (handbrake && std::fabs(sp.u) > 4.0f ? 3.0f : 0.0f);
    } else {
        v.skid = 0.0f;
    }

    float target;
    const float h = e.stats.handling;
    if (drive == DriveKind::Tracks || drive == DriveKind::Legs) {
        target = in.steer * (0.9f * h + 0.5f) / ((sp.u / 12.0f) * (sp.u / 12.0f) + 1.0f);
        if (sp.u < -0.3f) target = -target;
        v.steer = 0.3f * in.steer;
    } else {
        v.steer = ease(
            v.steer,
            in.steer * (0.45f * h + 0.55f) * 0.55f / ((1.2f - h) * (sp.u / 20.0f) * (sp.u / 20.0f) + 1.0f),
            0.12482667f);
        target = std::tan(v.steer) * sp.u / std::max(0.66f * L, 0.8f) * (handbrake ? 1.35f : 1.0f);
    }
    if (contacts > 0)
        v.angular_velocity.y =
            ease(v.angular_velocity.y,
                 std::min(std::fabs(sp.u), 20.0f) * float(burst_pos - burst_neg) * 0.06f / 20.0f + target,
                 std::min(mu * 12.0f * v.grounded * kTick, 1.0f));
    else
        v.angular_velocity.y *= 0.99501246f;
    v.yaw += v.angular_velocity.y * kTick;
    if (!bike && contacts > 0)
        v.angular_velocity.z +=
            v.grounded * (1.25f - h) * (H / std::max(W, 0.5f)) * v.angular_velocity.y * sp.u * 0.35f * kTick;

    if (bike) {
        const float lean = std::atan(v.angular_velocity.y * sp.u / g);
        if (!v.flipped) {
            v.roll = ease(v.roll, std::clamp(lean, -0.85f, 0.85f), 0.09516257f);
            const glm::vec3 f{0.38f * L * std::sin(v.yaw), 0.0f, -0.38f * L * std::cos(v.yaw)};
            const int32_t a = fl(v.position.y + 1.4f), b = fl(v.position.y + 1.4f - 3.0f);
            const glm::vec3 fw = v.position + f, rw = v.position - f;
            const float front = column_top(s.world, fw.x, fw.z, a, b).value_or(v.position.y);
            const float rear = column_top(s.world, rw.x, rw.z, a, b).value_or(v.position.y);
            const float wheelie =
                in.boost_key == 1 && sp.u < 14.0f && contacts > 0 && in.throttle > 0.5f ? 0.38f : 0.0f;
            v.pitch =
                ease(v.pitch, wheelie + std::clamp(std::atan((front - rear) / (0.76f * L)), -0.6f, 0.6f),
                     0.07995558f);
        }
        if (!s.has_input && std::fabs(sp.u) < 0.5f && !v.flipped) v.roll = ease(v.roll, 0.12f, 0.064493f);
        if (v.flipped && contacts > 0) {
            sp.u = toward_zero(sp.u, 7.0f * kTick);
            sp.w = toward_zero(sp.w, 7.0f * kTick);
        }
    } else {
        if (std::fabs(v.roll) > 1.15f || std::fabs(v.pitch) > 1.2f) v.flipped = true;
        if (v.flipped) {
            const float settle = std::fabs(v.roll) > 2.0f ? base::kPi : base::kHalfPi;
            v.roll = ease(v.roll, std::copysign(settle, v.roll), 0.048770607f);
            if (contacts > 0) {
                sp.u = toward_zero(sp.u, 7.0f * kTick);
                sp.w = toward_zero(sp.w, 7.0f * kTick);
            }
        }
    }
    rebuild(v, sp, yaw0);
    v.position.y += v.velocity.y * kTick;
    if (v.flipped) {
        const auto top = column_top(s.world, v.position.x, v.position.z, fl(v.position.y + 1.5f),
                                    fl(v.position.y + 1.5f - 4.0f));
        if (top && v.position.y < *top) {
            v.position.y = *top;
            v.velocity.y = 0.0f;
            v.velocity.x *= 0.9f;
            v.velocity.z *= 0.9f;
        }
    }
    if (contacts > 0 && v.velocity.y < -14.0f)
        s.result.impacts.push_back({v.position, {0.0f, 1.0f, 0.0f}, -v.velocity.y});
    v.pitch = std::clamp(v.pitch + v.angular_velocity.x * kTick, -base::kPi, base::kPi);
    v.roll = std::clamp(v.roll + v.angular_velocity.z * kTick, -base::kPi, base::kPi);
    slide(s, r);
    v.wheel_spin = wrap_turn(v.wheel_spin + sp.u * kTick / std::clamp(0.18f * H, 0.2f, 0.7f));
    v.gait_phase =
        frac(v.gait_phase + std::fabs(sp.u) * kTick / (drive == DriveKind::Legs ? 0.35f * H : 2.2f));
}

// ---- hover (3)

void hover_model(Step& s) {
    Vehicle& v = s.v;
    const VehicleEntry& e = s.e;
    const DriveInput& in = s.in;
    const float H = e.height(), g = s.g, p = s.p;
    const float y = v.position.y;
    const float G = column_top(s.world, v.position.x, v.position.z, fl(y + 2.6f), fl(y + 2.6f - 30.0f))
                        .value_or(y - 30.0f);
    WaterAtPoint wp = point_in_water(s.world, {v.position.x, y + 0.05f, v.position.z});
    if (!wp.under) wp = point_in_water(s.world, {v.position.x, y - 1.5f, v.position.z});
    v.in_water = wp.under;
    const float S = wp.under && wp.surface > G ? wp.surface : G;
    const float h = 0.15f * H + 0.6f;
    v.velocity.y += (-6.0f * v.velocity.y + ((p > 0.0f ? h : 0.05f) + S - y) * 14.0f) * kTick;
    if (p == 0.0f && v.position.y < S - 0.2f) {
        v.position.y = S;
        v.velocity.y = std::max(v.velocity.y, 0.0f);
    }
    const bool near = y - S < h + 0.8f;
    v.grounded = near ? 1.0f : 0.0f;
    Speeds sp = speeds_of(v.velocity, v.yaw);
    const float vmax = e.stats.top_speed * (v.boosting ? 1.25f : 1.0f);
    if (near) {
        const float A = e.stats.accel * p * (v.boosting ? 1.6f : 1.0f);
        if (in.throttle > 0.05f) {
            sp.u += std::max(1.0f - (sp.u / vmax) * (sp.u / vmax), -0.5f) * A * in.throttle * kTick;
        } else if (in.throttle < -0.05f) {
            const float q = sp.u / (0.35f * vmax);
            sp.u += sp.u > 0.5f ? e.stats.brake * in.throttle * kTick
                                : std::max(1.0f - q * q, -0.5f) * 0.6f * A * in.throttle * kTick;
        }
        sp.w = toward_zero(sp.w, std::max((in.up_key ? 0.3f : 1.0f) * e.stats.grip * g * 0.5f * kTick, 0.0f));
        sp.u -= (0.0005f * sp.u * std::fabs(sp.u) + 0.15f * (sp.u > 0.0f   ? 1.0f
                                                             : sp.u < 0.0f ? -1.0f
                                                                           : 0.0f)) *
                kTick;
    }
    const float yaw0 = v.yaw;
    v.angular_velocity.y =
        ease(v.angular_velocity.y,
             (std::min(std::fabs(sp.u) / 6.0f, 0.55f) + 0.45f) * (e.stats.handling + 1.0f) * in.steer,
             0.07995558f);
    v.skid = std::fabs(sp.w);
    v.yaw += v.angular_velocity.y * kTick;
    v.pitch = ease(v.pitch, -0.05f * in.throttle, 0.0487706f);
    v.roll = ease(v.roll, 0.12f * in.steer * std::min(std::fabs(sp.u) / vmax, 1.0f), 0.064493f);
    rebuild(v, sp, yaw0);
    v.position.y += v.velocity.y * kTick;
    slide(s, 1.9f);
    v.rotor_phase = frac(v.rotor_phase + 0.05f * p);
}

// ---- propeller boats (4)

void boat_model(Step& s) {
    Vehicle& v = s.v;
    const VehicleEntry& e = s.e;
    const DriveInput& in = s.in;
    const float H = e.height(), L = e.length(), W = e.width(), g = s.g, p = s.p;
    const float d = 0.3f * H;
    const float y0 = v.position.y;
    WaterAtPoint wp = point_in_water(s.world, {v.position.x, y0 + 0.05f + d, v.position.z});
    if (!wp.under) wp = point_in_water(s.world, {v.position.x, y0 - 0.4f, v.position.z});
    v.in_water = wp.under;
    const float S = wp.surface;
    const bool under = e.medium_kind == MediumKind::Underwater;
    if (under && wp.under) {
        v.lift = std::max(0.0f, v.lift + float(in.down_key - in.up_key) * 2.5f * kTick);
        const float F = column_top(s.world, v.position.x, v.position.z, fl(y0 + 1.0f), fl(y0 + 1.0f - 80.0f))
                            .value_or(y0 - 80.0f);
        v.lift = std::min(v.lift, std::max(S - d - F - 0.3f, 0.0f));
        v.velocity.y += (-6.0f * v.velocity.y + (S - d - v.lift - y0) * 18.0f) * kTick;
    } else if (wp.under) {
        v.velocity.y += (-6.0f * v.velocity.y + (S - d - y0) * 18.0f) * kTick;
    } else {
        v.velocity.y -= g * kTick;
    }
    v.velocity.y = std::clamp(v.velocity.y, -30.0f, 8.0f);
    const float pi = propeller_factor(v);
    const float vmax = e.stats.top_speed * (v.boosting ? 1.25f : 1.0f);
    Speeds sp = speeds_of(v.velocity, v.yaw);
    float side;
    if (wp.under) {
        const float A = e.stats.accel * p * pi * (v.boosting ? 1.6f : 1.0f);
        if (in.throttle > 0.05f) {
            sp.u += std::max(1.0f - (sp.u / vmax) * (sp.u / vmax), -0.5f) * A * in.throttle * kTick;
        } else if (in.throttle < -0.05f) {
            const float q = sp.u / (0.3f * vmax);
            sp.u += std::max(1.0f - q * q, -0.5f) * 0.5f * A * in.throttle * kTick;
        }
        side = std::exp(-(1.5f * e.stats.grip + 0.8f) * kTick);
        sp.u *= 0.995f;
    } else {
        side = 0.9f;
        sp.u *= 0.9f;
    }
    const float yaw0 = v.yaw;
    float turn = (std::min(0.25f * std::fabs(sp.u), 0.7f) + 0.3f) * (e.stats.handling + 0.5f) * in.steer;
    if (sp.u < -0.2f) turn = -turn;
    v.angular_velocity.y = ease(v.angular_velocity.y, turn, 0.064493f);
    if (!wp.under) v.angular_velocity.y *= 0.5f;
    v.yaw += v.angular_velocity.y * kTick;
    float pitch_t = 0.0f, roll_t = 0.0f;
    const WaterAtPoint above = point_in_water(s.world, {v.position.x, y0 + 0.05f, v.position.z});
    if (above.under && wp.under && !(under && v.lift > 0.5f)) {
        const int32_t level = fl(above.surface);
        const glm::vec2 a{0.5f * L * std::sin(v.yaw), -0.5f * L * std::cos(v.yaw)};
        const glm::vec2 b{0.5f * W * std::cos(v.yaw), 0.5f * W * std::sin(v.yaw)};
        const auto at = [&](glm::vec2 o) {
            return water_surface_at(s.world, v.position.x + o.x, v.position.z + o.y, level);
        };
        pitch_t = std::clamp(std::atan((at(a) - at(-a)) / L), -0.4f, 0.4f);
        roll_t = std::clamp(std::atan((at(b) - at(-b)) / W), -0.4f, 0.4f);
    }
    v.pitch = ease(v.pitch, 0.12f * std::clamp(sp.u / vmax, 0.0f, 1.0f) + pitch_t, 0.064493f);
    v.roll = ease(v.roll, std::min(std::fabs(sp.u) / vmax, 1.0f) * 0.15f * in.steer + roll_t, 0.064493f);
    sp.w *= side;
    rebuild(v, sp, yaw0);
    if (wp.under) {
        const glm::vec2 drift = fluid_push_at(s.world, {v.position.x, y0 + 0.05f, v.position.z});
        v.velocity.x += 0.5f * drift.x * kTick;
        v.velocity.z += 0.5f * drift.y * kTick;
    }
    v.position.y += v.velocity.y * kTick;
    if (const auto top = column_top(s.world, v.position.x, v.position.z, fl(y0 + 0.6f), fl(y0 + 0.6f - 2.0f));
        top && v.position.y < *top) {
        v.position.y = *top;
        v.velocity.y = std::max(v.velocity.y, 0.0f);
    }
    v.grounded = wp.under ? 1.0f : 0.0f;
    slide(s, wp.under ? 0.15f * H : 0.6f);
    v.rotor_power = p * std::max(std::fabs(in.throttle), 0.2f);
    v.rotor_phase = frac(v.rotor_phase + 8.0f * v.rotor_power * kTick);
}

// ---- rotor (5)

void rotor_model(Step& s) {
    Vehicle& v = s.v;
    const VehicleEntry& e = s.e;
    const DriveInput& in = s.in;
    const float g = s.g, p = s.p;
    const float f = airframe_lift(v.parts.list).first;
    if (p > 0.0f)
        v.rotor_power = std::min(v.rotor_power + 0.25f * kTick, 1.0f);
    else
        v.rotor_power = std::max(v.rotor_power - 0.03f * kTick, 0.0f);
    if (p == 0.0f && v.velocity.y < -2.0f)
        v.rotor_power = std::min(v.rotor_power + 0.05f * kTick, std::max(v.rotor_power, 0.9f));
    v.rotor_phase = frac(v.rotor_phase + 6.0f * v.rotor_power * kTick);
    const float y = v.position.y;
    const auto top = column_top(s.world, v.position.x, v.position.z, fl(y + 1.2f), fl(y + 1.2f - 6.0f));
    const bool on_ground = top && y <= *top + 0.05f;
    v.grounded = on_ground ? 1.0f : 0.0f;
    float lambda = f * v.rotor_power;
    float a;
    if (p > 0.0f) {
        const float c = float(in.up_key - in.down_key) * 0.6f + 1.0f;
        a = -1.2f * v.velocity.y + g * lambda * std::max(std::min(p, 1.0f), 0.6f) * c - g;
        if (lambda < 0.95f) a = std::min(a, c * lambda * g - g);
    } else {
        float kk = 1.0f;
        if (in.up_key && v.rotor_power > 0.3f) {
            v.rotor_power -= 0.005f;
            kk = 1.4f;
        }
        a = std::clamp(v.velocity.y / -7.0f, 0.0f, 1.2f) * g * lambda * kk - g;
    }
    v.pitch = ease(v.pitch, on_ground ? 0.0f : -0.32f * in.throttle, 0.0487706f);
    v.roll = ease(v.roll, on_ground ? 0.0f : 0.18f * in.steer, 0.0487706f);
    const float kappa = std::max(e.stats.accel, 2.0f) / std::max(e.stats.top_speed, 5.0f);
    const float T = on_ground ? 0.0f : -std::tan(v.pitch) * g * lambda;
    v.velocity.x += (std::sin(v.yaw) * T - kappa * v.velocity.x) * kTick;
    v.velocity.z += (-std::cos(v.yaw) * T - kappa * v.velocity.z) * kTick;
    if (on_ground) {
        v.velocity.x *= 0.935507f;
        v.velocity.z *= 0.935507f;
    }
    const bool tail_broken = std::any_of(v.parts.list.begin(), v.parts.list.end(), [](const Part& q) {
        return q.kind == VehiclePartKind::Rotor && q.index == 1 && q.health <= 0.0f;
    });
    if (tail_broken && v.rotor_power > 0.2f) {
        v.angular_velocity.y = std::min(v.angular_velocity.y + 3.0f * v.rotor_power * kTick, 4.5f);
    } else {
        const float ee = on_ground ? (lambda >= 0.5f ? 1.0f : 0.0f) : 1.0f;
        v.angular_velocity.y =
            ease(v.angular_velocity.y, ee * in.steer * (e.stats.handling + 0.8f), 0.064493f);
    }
    v.yaw += v.angular_velocity.y * kTick;
    v.velocity.y += a * kTick;
    const float ny = y + v.velocity.y * kTick;
    if (top && ny < *top) {
        if (v.velocity.y < -7.0f) s.result.impacts.push_back({v.position, {0.0f, 1.0f, 0.0f}, -v.velocity.y});
        v.velocity.y = 0.0f;
        v.position.y = *top;
    } else {
        v.position.y = ny;
    }
    if (!is_running(v)) v.velocity.y -= 0.2f * g * kTick;
    slide(s, 0.1f);
}

// ---- wing (6)

void wing_model(Step& s) {
    Vehicle& v = s.v;
    const VehicleEntry& e = s.e;
    const DriveInput& in = s.in;
    const float g = s.g, p = s.p, ts = e.stats.top_speed;
    if (s.has_input) v.lift = std::clamp(v.lift + 0.6f * in.throttle * kTick, 0.0f, 1.0f);
    const float pi = propeller_factor(v);
    v.rotor_power = p > 0.0f ? 0.8f * v.lift + 0.2f : std::max(v.rotor_power - 0.005f, 0.0f);
    v.rotor_phase = frac(v.rotor_phase + 9.0f * v.rotor_power * kTick);
    const float T = v.lift * e.stats.accel * p * pi * (v.boosting ? 1.5f : 1.0f);
    const auto [f, asym] = airframe_lift(v.parts.list);
    const float y = v.position.y;
    const auto top = column_top(s.world, v.position.x, v.position.z, fl(y + 1.0f), fl(y + 1.0f - 4.0f));
    const bool on_ground = top && y <= *top + 0.05f;
    const glm::vec3 nose = vehicle_forward(v);
    const float air = std::max(glm::dot(nose, v.velocity), 0.0f);
    const float D = std::max(e.stats.accel, 0.12f * g) * air * air / (ts * ts);
    const float ratio = air / (0.42f * ts);
    const float Lambda = f * ratio * ratio;
    const float a2 = air + (T - D - std::sin(v.pitch) * g) * kTick;
    float sp;
    if (on_ground) {
        const float phi = in.throttle < 0.0f && v.lift == 0.0f ? (e.stats.brake + 0.3f) * kTick : 0.005f;
        sp = std::max(a2 - phi, 0.0f);
        if (in.up_key && !in.down_key && sp > 0.92f * 0.42f * ts)
            v.pitch += (e.stats.handling + 0.5f) * 0.8f * kTick;
        v.roll = ease(v.roll, 0.0f, 0.09516257f);
        v.pitch = std::clamp(v.pitch, 0.0f, 0.3f);
        v.angular_velocity.y = std::min(sp / 6.0f, 1.0f) * 0.6f * in.steer;
    } else {
        const float alpha = std::min(2.0f * Lambda, 1.0f), kappa = e.stats.handling + 0.5f;
        v.pitch += float(in.up_key - in.down_key) * 0.8f * kappa * alpha * kTick;
        if (Lambda < 0.75f) v.pitch -= 0.7f * kTick;
        v.roll +=
            (0.8f * asym + 1.6f * in.steer * kappa * alpha - (in.steer == 0.0f ? 0.8f * v.roll : 0.0f)) *
            kTick;
        v.pitch = std::clamp(v.pitch, -1.3f, 1.3f);
        v.roll = std::clamp(v.roll, -1.3f, 1.3f);
        sp = std::max(a2, 0.0f);
        v.angular_velocity.y = std::tan(v.roll) * g / std::max(sp, 8.0f) * 0.6f;
    }
    v.yaw += v.angular_velocity.y * kTick;
    const glm::vec3 n2 = vehicle_forward(v);
    const float tt = std::clamp(v.pitch, -0.3f, 0.4f);
    const float ell = std::clamp(Lambda * (2.0f * tt + 1.0f), 0.0f, 1.8f);
    float sigma = v.velocity.y - n2.y * sp;
    sigma += (-1.5f * sigma + (std::max(std::cos(v.roll), 0.0f) * ell - 1.0f) * g) * kTick;
    if (on_ground) sigma = std::max(sigma, 0.0f);
    const float s2 = std::max(sp - g * sigma / std::max(sp, 6.0f) * kTick, 0.0f);
    v.velocity = s2 * n2 + glm::vec3(0.0f, sigma, 0.0f);
    const float ny = y + v.velocity.y * kTick;
    if (top && ny < *top) {
        if (v.velocity.y < -6.0f || (v.pitch < -0.35f && s2 > 10.0f))
            s.result.impacts.push_back({v.position,
                                        {0.0f, 1.0f, 0.0f},
                                        std::max(-v.velocity.y, std::max(-std::sin(v.pitch), 0.0f) * s2)});
        v.velocity.y = std::max(v.velocity.y, 0.0f);
        v.pitch = std::max(v.pitch, 0.0f);
        v.position.y = *top;
    } else {
        v.position.y = ny;
    }
    v.grounded = on_ground ? 1.0f : 0.0f;
    slide(s, on_ground ? 0.6f : 0.05f);
    if (on_ground) v.wheel_spin = wrap_turn(v.wheel_spin + s2 * kTick / 0.3f);
}

// ---- balloon (7)

void balloon_model(Step& s) {
    Vehicle& v = s.v;
    const VehicleEntry& e = s.e;
    const DriveInput& in = s.in;
    const float g = s.g, p = s.p;
    const bool burner = p > 0.0f && in.up_key;
    v.lift = std::clamp(v.lift + ((burner ? 0.22f : 0.0f) - (in.down_key ? 0.3f : 0.0f) - 0.015f) * kTick,
                        0.0f, 1.0f);
    v.rotor_power = burner ? 1.0f : 0.0f;
    const float f = airframe_lift(v.parts.list).first;
    const float y = v.position.y;
    const float fade = std::max((y - 3.0f - 700.0f) / 250.0f, 0.0f);
    v.velocity.y +=
        (-0.9f * v.velocity.y + f * (1.0f - std::min(0.6f, fade)) * 2.0f * v.lift * g - g) * kTick;
    const auto top = column_top(s.world, v.position.x, v.position.z, fl(y + 1.0f), fl(y + 1.0f - 6.0f));
    const bool on_ground = top && y <= *top + 0.05f;
    glm::vec3 wind{0.0f};
    if (!on_ground) {
        const float th = 0.003f * y + 0.004f * s.clock;
        const float sp = std::min(1.5f + 0.025f * std::max(y - 3.0f, 0.0f), 9.0f);
        wind = {sp * std::cos(th), 0.0f, sp * std::sin(th)};
    }
    v.velocity.x +=
        ((wind.x - v.velocity.x) * 0.25f + in.throttle * p * e.stats.accel * std::sin(v.yaw)) * kTick;
    v.velocity.z +=
        ((wind.z - v.velocity.z) * 0.25f - in.throttle * p * e.stats.accel * std::cos(v.yaw)) * kTick;
    if (on_ground) {
        v.velocity.x *= 0.9512294f;
        v.velocity.z *= 0.9512294f;
    } else {
        const float hs = std::hypot(v.velocity.x, v.velocity.z), cap = glm::length(wind) + e.stats.top_speed;
        if (hs > cap) {
            v.velocity.x *= cap / hs;
            v.velocity.z *= cap / hs;
        }
    }
    v.angular_velocity.y =
        ease(v.angular_velocity.y, (e.stats.handling + 0.3f) * 0.4f * in.steer, 0.032783926f);
    v.yaw += v.angular_velocity.y * kTick;
    const float ny = y + v.velocity.y * kTick;
    if (top && ny < *top) {
        if (v.velocity.y < -8.0f) s.result.impacts.push_back({v.position, {0.0f, 1.0f, 0.0f}, -v.velocity.y});
        v.velocity.y = 0.0f;
        v.position.y = *top;
    } else {
        v.position.y = ny;
    }
    v.grounded = on_ground ? 1.0f : 0.0f;
    slide(s, 0.1f);
}

bool finite3(glm::vec3 x) {
    return std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z);
}

}  // namespace

VehicleEvents step_vehicle(Vehicle& v, const world::World& world, const VehicleEntry& e,
                           const std::optional<DriveInput>& input, float gravity, float clock) {
    VehicleEvents result;
    v.flash = std::max(v.flash - 0.025f, 0.0f);
    const glm::vec3 pos0 = v.position;
    const float yaw0 = v.yaw, pitch0 = v.pitch, roll0 = v.roll;
    bool has_input = input.has_value();

    if (float* burnt = std::get_if<float>(&v.life)) {
        *burnt += kTick;
        if (*burnt >= 9.0f) {
            v.life = saved::Wreck{};
            v.health = 0.0f;
            v.engine_on = false;
            const float r1 = vehicle_draw(v), r2 = vehicle_draw(v);
            v.velocity.y += 4.0f;
            v.angular_velocity.x += 2.0f * (r1 - 0.5f);
            v.angular_velocity.z += 2.0f * (r2 - 0.5f);
            result.exploded = true;
        }
        has_input = false;
    } else if (is_running(v)) {
        bool fire = v.health <= 0.0f;
        if (!fire && lowest_health(v, VehiclePartKind::FuelTank) < 0.2f && v.health < 0.5f * e.stats.health)
            fire = vehicle_draw(v) < 1.0f / 240.0f;
        if (fire) {
            v.life = 0.0f;
            result.on_fire = true;
            has_input = false;
        } else if (v.flipped) {
            has_input = false;
        }
    } else {
        has_input = false;
    }

    const bool fuel_system = e.stats.fuel > 0.0f && e.stats.consumption > 0.0f;
    if (!has_input) {
        v.idle_time += kTick;
        if (v.idle_time > 1.5f) v.engine_on = false;
    } else {
        v.idle_time = 0.0f;
        if (!v.engine_on && (v.fuel > 0.0f || !fuel_system) && !any_dead(v, VehiclePartKind::Engine) &&
            v.stall_time <= 0.0f)
            v.engine_on = true;
    }
    bool running = false;
    if (v.stall_time > 0.0f) {
        v.stall_time -= kTick;
        v.engine_on = false;
    } else if (v.engine_on) {
        running = true;
        if (lowest_health(v, VehiclePartKind::Engine) < 0.15f && vehicle_draw(v) < 0.003f) {
            v.stall_time = 2.0f;
            v.engine_on = false;
            result.stalled = true;
            running = false;
        }
    }
    if (any_dead(v, VehiclePartKind::Engine)) {
        v.engine_on = false;
        running = false;
    }
    const DriveInput in = has_input ? *input : DriveInput{};
    const bool had_fuel = v.fuel > 0.0f;
    bool dry = false;
    if (fuel_system) {
        const float effort = has_input ? std::max(std::fabs(in.throttle), float(in.up_key)) : 0.0f;
        if (running)
            v.fuel -= e.stats.consumption * ((effort + 1.0f) / 15000.0f +
                                             (0.8f * effort + 0.5f) * glm::length(v.velocity) / 60000.0f);
        const float tank = lowest_health(v, VehiclePartKind::FuelTank);
        if (tank < 0.5f) v.fuel -= (1.0f - tank) * 0.4f * kTick;
        if (v.fuel <= 0.0f) {
            v.fuel = 0.0f;
            if (running) result.out_of_fuel = true;
            v.engine_on = false;
            dry = true;
        }
    }
    float p = 0.0f;
    if (running && (had_fuel || !fuel_system) && !dry) {
        const float h = lowest_health(v, VehiclePartKind::Engine);
        p = h <= 0.0f ? 0.0f : 0.7f * h + 0.3f;
    }
    if (in.boost_key == 1 && e.stats.boost > 0.0f) {
        v.boosting = p > 0.0f && v.boost > 0.0f;
        if (v.boosting)
            v.boost = std::max(v.boost - kTick, 0.0f);
        else if (p <= 0.0f)
            v.boost = std::min(v.boost + 1.0f / 240.0f, e.stats.boost);
    } else {
        v.boosting = false;
        v.boost = std::min(v.boost + 1.0f / 240.0f, e.stats.boost);
    }

    Step s{v, world, e, in, has_input, p, gravity, clock, result};
    switch (e.drive_kind) {
        case DriveKind::Hover:
            hover_model(s);
            break;
        case DriveKind::Propeller:
            boat_model(s);
            break;
        case DriveKind::Rotor:
            rotor_model(s);
            break;
        case DriveKind::Wing:
            wing_model(s);
            break;
        case DriveKind::Balloon:
            balloon_model(s);
            break;
        default:
            ground_model(s);
            break;
    }

    // T1: the ground under an air vehicle.
    const DriveKind drive = e.drive_kind;
    const bool air = drive == DriveKind::Rotor || drive == DriveKind::Wing || drive == DriveKind::Balloon;
    if (air) {
        const int32_t hgt = world::world_height_at(world, fl(v.position.x), fl(v.position.z));
        v.ground_y = float(hgt >= 4 ? hgt + 1 : 4);
    }
    // T2: gear.
    const float u = speeds_of(v.velocity, v.yaw).u;
    const bool ground_kind = drive == DriveKind::Wheels || drive == DriveKind::Bike ||
                             drive == DriveKind::Tracks || drive == DriveKind::Legs ||
                             drive == DriveKind::Animal;
    const int G = drive == DriveKind::Bike ? 6 : ground_kind ? 5 : 1;
    const float P = std::min(std::fabs(u) / std::max(e.stats.top_speed, 1.0f), 1.0f) * float(G);
    const int i = std::min(int(std::floor(P)), G - 1);
    v.gear = u < -0.3f ? int8_t(-1) : int8_t(i + 1);
    // T3: the engine's sound level.
    float target = 0.0f;
    if (v.engine_on) {
        const float effort = std::max(std::fabs(in.throttle), 0.6f * float(in.up_key));
        target = ground_kind || drive == DriveKind::Hover
                     ? 0.1f * effort + 0.7f * (P - float(i)) + 0.2f
                     : 0.75f * std::max({effort, v.lift, 0.6f * v.rotor_power}) + 0.25f;
    }
    v.engine_load = ease(v.engine_load, target, 0.09516257f);
    // T4: the hits of the step damage the vehicle.
    for (const VehicleImpact& hit : std::vector<VehicleImpact>(result.impacts))
        apply_impact_damage(v, e, hit, result);
    // T5: the guard against runaway numbers.
    if (!finite3(v.position) || !finite3(v.velocity) || !std::isfinite(v.yaw) || !std::isfinite(v.pitch) ||
        !std::isfinite(v.roll) || !(glm::length(v.velocity) < 600.0f)) {
        v.position = pos0;
        v.yaw = yaw0;
        v.pitch = pitch0;
        v.roll = roll0;
        v.velocity = glm::vec3(0.0f);
        v.angular_velocity = glm::vec3(0.0f);
    }
    // T6.
    v.yaw = wrap_turn(v.yaw);
    return result;
}

}  // namespace mf::game
