#include "game/vehicles/vehicle_collision.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "game/destruction/destruction_state.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/vehicles/vehicle_frame.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

bool solid_point(const world::World& world, glm::vec3 p) {
    return world::is_solid(world::block_at(
        world, {int32_t(std::floor(p.x)), int32_t(std::floor(p.y)), int32_t(std::floor(p.z))}));
}

}  // namespace

namespace {

// Visits the body outline's test points in order (layers, then rows, then the outline's columns)
// until `visit` returns true.
template <class Visit>
void for_each_test_point(const VehicleEntry& e, glm::vec3 pos, float yaw, float c, Visit&& visit) {
    const float L = e.length(), W = e.width(), H = e.height();
    const float a = 0.46f * L, b = 0.45f * W;
    const int nL = std::clamp(int(std::ceil(L)), 1, 10), nW = std::clamp(int(std::ceil(W)), 1, 8);
    const float y0 = pos.y + c + 0.05f, y1 = pos.y + std::max(0.85f * H, c + 0.3f), G = y1 - y0;
    const int nH = std::clamp(int(std::ceil(G / 0.9f)), 1, 4);
    const float sy = std::sin(yaw), cy = std::cos(yaw);
    for (int k = 0; k <= nH; ++k) {
        const float level = y0 + float(k) * G / float(nH);
        for (int i = 0; i <= nL; ++i) {
            const float along = float(i) * 2.0f * a / float(nL) - a;
            const bool end_row = i == 0 || i == nL;
            for (int j = 0; j <= nW; ++j) {
                if (!end_row && j != 0 && j != nW) continue;
                const float across = float(j) * 2.0f * b / float(nW) - b;
                if (visit(
                        glm::vec3{pos.x + sy * along + cy * across, level, pos.z - cy * along + sy * across}))
                    return;
            }
        }
    }
}

// The solid test points of the body at `pos`, one flag per point in outline order.
std::vector<bool> solid_test_points(const world::World& world, const VehicleEntry& e, glm::vec3 pos,
                                    float yaw, float c, glm::vec3& mean_offset) {
    std::vector<bool> solid;
    glm::vec3 sum(0.0f);
    int n = 0;
    for_each_test_point(e, pos, yaw, c, [&](glm::vec3 p) {
        const bool s = solid_point(world, p);
        solid.push_back(s);
        if (s) {
            sum += p - pos;
            ++n;
        }
        return false;
    });
    mean_offset = n > 0 ? sum / float(n) : glm::vec3(0.0f);
    return solid;
}

// The suspension moves a body up and down without this test, so a car whose wheels drop into a
// hole beside a wall can sink its nose into the wall; from then on every step would be blocked,
// backing away as well. A body already in blocks may take a step that draws it away from them
// (against the mean of its solid points) and meets no block it was not in already.
bool backs_out_of_blocks(const world::World& world, const VehicleEntry& e, glm::vec3 pos, float dx, float dz,
                         float yaw, float c) {
    glm::vec3 inside(0.0f);
    const std::vector<bool> before = solid_test_points(world, e, pos, yaw, c, inside);
    if (std::find(before.begin(), before.end(), true) == before.end()) return false;
    if (!(dx * inside.x + dz * inside.z < 0.0f)) return false;
    glm::vec3 unused(0.0f);
    const std::vector<bool> after =
        solid_test_points(world, e, {pos.x + dx, pos.y, pos.z + dz}, yaw, c, unused);
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] && !before[i]) return false;
    return true;
}

}  // namespace

std::optional<glm::vec3> vehicle_clearance_hit(const world::World& world, const VehicleEntry& e,
                                               glm::vec3 pos, float yaw, float c) {
    std::optional<glm::vec3> hit;
    for_each_test_point(e, pos, yaw, c, [&](glm::vec3 p) {
        if (solid_point(world, p)) hit = p;
        return hit.has_value();
    });
    return hit;
}

float vehicle_draw(Vehicle& v) {
    uint32_t s = v.rng_state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    v.rng_state = s;
    return float(s >> 8) * (1.0f / 16777216.0f);
}

bool move_vehicle_with_collision(Vehicle& v, const world::World& world, const VehicleEntry& e, float dx,
                                 float dz, float c, std::vector<VehicleImpact>& impacts) {
    float x = v.position.x, z = v.position.z;
    const float y = v.position.y;
    if (!vehicle_clearance_hit(world, e, {x + dx, y, z + dz}, v.yaw, c) ||
        backs_out_of_blocks(world, e, v.position, dx, dz, v.yaw, c)) {
        v.position = {x + dx, y, z + dz};
        return false;
    }
    float nx = 0.0f, nz = 0.0f;
    std::optional<glm::vec3> point;
    bool blocked = false;
    if (const auto hit = vehicle_clearance_hit(world, e, {x + dx, y, z}, v.yaw, c)) {
        nx = std::signbit(dx) ? 1.0f : -1.0f;
        point = hit;
        blocked = true;
    } else if (std::fabs(dx) > 0.00001f) {
        x += dx;
    }
    if (const auto hit = vehicle_clearance_hit(world, e, {x, y, z + dz}, v.yaw, c)) {
        nz = std::signbit(dz) ? 1.0f : -1.0f;
        if (!point) point = hit;
        blocked = true;
    } else if (std::fabs(dz) > 0.00001f) {
        z += dz;
    }
    v.position = {x, y, z};
    if (!blocked) return false;
    const glm::vec3 n = glm::normalize(glm::vec3(nx, 0.0f, nz));
    const float vn = glm::dot(v.velocity, n);
    if (vn >= 0.0f) return true;
    v.velocity -= 1.25f * vn * n;
    v.angular_velocity.y += (vehicle_draw(v) - 0.5f) * (-vn) * 0.03f;
    impacts.push_back({*point, n, -vn});
    v.at_rest = false;
    return true;
}

void apply_impact_damage(Vehicle& v, const VehicleEntry& e, const VehicleImpact& impact,
                         VehicleEvents& events) {
    const float s = impact.speed;
    if (!(s > 4.0f)) return;
    const float k = s - 4.0f;
    const float armor = e.stats.armor;
    v.health = std::max(v.health - 1.3f * (1.0f - armor) * (k / 26.0f) * (k / 26.0f) * e.stats.health, 0.0f);
    v.flash = 1.0f;
    const glm::vec3 lp = vehicle_world_to_local(v, impact.point);
    const glm::vec3 ln = glm::inverse(vehicle_orientation(v)) * impact.normal;
    std::vector<PartEvent> raised;
    for (Part& part : v.parts.list) {
        if (!(part.health > 0.0f)) continue;
        const glm::vec3 off = part.local - lp;
        const float d = glm::length(off);
        const float q = d / (part.radius + 1.1f);
        float f = std::exp(-q * q);
        if (part.kind != VehiclePartKind::Body && glm::dot(off, ln) > 1.5f) f *= 0.35f;
        const float damage = f * (k / 14.0f) * (1.0f - 0.6f * armor);
        static constexpr float fragility[] = {0.5f, 0.7f, 0.6f, 2.2f, 2.6f, 1.1f,
                                              0.8f, 0.4f, 1.6f, 1.6f, 0.9f};
        const float h = part.health;
        const float h2 = std::max(h - damage * fragility[size_t(part.kind)], 0.0f);
        part.health = h2;
        const auto raise = [&](PartEventKind kind, uint8_t index, glm::vec3 at) {
            raised.push_back({kind, index, at});
        };
        switch (part.kind) {
            case VehiclePartKind::Engine:
                if (h2 == 0.0f)
                    raise(PartEventKind::EngineDead, part.index, part.local);
                else if (h >= 0.4f && 0.4f > h2)
                    raise(PartEventKind::EngineDamaged, part.index, part.local);
                break;
            case VehiclePartKind::FuelTank:
                if (h >= 0.5f && 0.5f > h2) raise(PartEventKind::TankLeak, part.index, part.local);
                break;
            case VehiclePartKind::Glass:
                if (h2 == 0.0f) raise(PartEventKind::GlassBroken, part.index, part.local);
                break;
            case VehiclePartKind::Light:
                if (h2 == 0.0f) raise(PartEventKind::LightBroken, part.index, part.local);
                break;
            case VehiclePartKind::Door:
                if (h2 == 0.0f)
                    raise(PartEventKind::DoorTornOff, part.index, part.local);
                else if (h >= 0.6f && 0.6f > h2)
                    raise(PartEventKind::BodyDent, part.index, part.local);
                break;
            case VehiclePartKind::Tyre:
                if (h2 == 0.0f) raise(PartEventKind::TyreBurst, part.index, part.local);
                break;
            case VehiclePartKind::Rotor:
            case VehiclePartKind::Propeller:
                if (h2 == 0.0f) raise(PartEventKind::RotorBroken, part.index, part.local);
                break;
            case VehiclePartKind::Wing:
                if (h2 == 0.0f) raise(PartEventKind::WingBroken, part.index, part.local);
                break;
            default:
                break;
        }
    }
    if (e.drive == "bike" && s > 7.0f) {
        v.flipped = true;
        v.roll = vehicle_draw(v) < 0.5f ? 1.35f : -1.35f;
        events.thrown = true;
    }
    events.part_events.insert(events.part_events.end(), raised.begin(), raised.end());
}

VehicleEvents impact_damage_events(Vehicle& v, const VehicleEntry& e, const VehicleImpact& impact) {
    VehicleEvents events;
    apply_impact_damage(v, e, impact, events);
    return events;
}

size_t push_rubble_from_sphere(std::vector<RubblePiece>& pieces, glm::vec3 c, float R, glm::vec3 V) {
    size_t pushed = 0;
    for (RubblePiece& p : pieces) {
        if (p.expiring != 0) continue;
        const glm::vec3 off = p.position - c;
        const float reach = p.half_size + R;
        if (!(glm::dot(off, off) < reach * reach)) continue;
        const float d = std::max(glm::length(off), 0.0001f);
        const glm::vec3 n = d > 0.001f ? off / d : glm::vec3(0.0f, 1.0f, 0.0f);
        p.position += n * (reach - d);
        const float a = std::max(glm::dot(V, n), 0.0f) * 1.15f;
        const float b = glm::dot(p.velocity, n);
        if (a > b) p.velocity += n * (a - b) + glm::vec3(0.0f, 0.25f * std::min(a, 3.0f), 0.0f);
        p.rest_timer = 0.0f;
        p.resting = 0;
        ++pushed;
    }
    return pushed;
}

std::pair<float, float> airframe_lift(std::span<const Part> parts) {
    float factor = 1.0f, roll = 0.0f;
    const auto rotor = std::find_if(parts.begin(), parts.end(), [](const Part& p) {
        return p.kind == VehiclePartKind::Rotor && p.index == 0;
    });
    if (rotor != parts.end()) factor = rotor->health <= 0.0f ? 0.0f : 0.5f + 0.5f * rotor->health;
    const std::vector<float> wings = wing_healths(parts);
    if (wings.size() == 2) {
        const auto w = [](float x) { return x <= 0.0f ? 0.2f : 0.6f + 0.4f * x; };
        factor = factor * (w(wings[0]) + w(wings[1])) / 2.0f;
        roll = wings[0] - wings[1];
    }
    return {factor, roll};
}

std::vector<float> wing_healths(std::span<const Part> parts) {
    std::vector<float> out;
    for (const Part& p : parts)
        if (p.kind == VehiclePartKind::Wing) out.push_back(p.health);
    return out;
}

}  // namespace mf::game
