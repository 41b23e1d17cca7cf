#include "sky/orbit_band.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <mutex>

#include "base/num.h"
#include "world/core/block.h"

namespace mf::sky {

namespace {

constexpr float kBandHeight = 12000.0f;

uint32_t h32(uint32_t x) {
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return x;
}

uint32_t cell_hash(int32_t cx, int32_t cz) {
    return uint32_t(cx) * 0x8da6b343u ^ uint32_t(cz) * 0xd8163841u;
}

float horizontal(const glm::vec3& p) {
    return std::sqrt(p.x * p.x + p.z * p.z);
}

float distance(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

struct Wear {
    std::mutex mutex;
    std::map<OrbitRockId, uint16_t> uses;
};
Wear& wear() {
    static Wear w;
    return w;
}

uint16_t capacity_of(float radius) {
    return uint16_t(std::clamp(2.0f * radius, 6.0f, 600.0f));
}

}  // namespace

float orbit_unit(uint32_t key) {
    return float(h32(key) & 0xffffffu) * (1.0f / 16777216.0f);
}

float orbit_band_density(float e) {
    if (e < 7000.0f || e > 11500.0f) return 0.0f;
    const float t = (e - 7000.0f) / 4500.0f;
    return std::pow(4.0f * t * (1.0f - t), 0.6f);
}

std::optional<OrbitRock> orbit_rock(const OrbitRockId& id) {
    const uint32_t g = cell_hash(id.cx, id.cz);
    OrbitRock r;
    r.id = id;
    if (id.slot == kLargeRockSlot) {
        const float cx = (float(id.cx) + 0.5f) * 1200.0f, cz = (float(id.cz) + 0.5f) * 1200.0f;
        if (orbit_unit(g ^ 0x6701a28du) > 0.55f * orbit_band_density(std::sqrt(cx * cx + cz * cz)))
            return std::nullopt;
        const float R = 90.0f + 210.0f * std::pow(orbit_unit(g ^ 0x18acd47du), 1.6f);
        const float a1 = 2.0f * orbit_unit(g ^ 0x7c03385du) - 1.0f,
                    a2 = 2.0f * orbit_unit(g ^ 0xca58066du) - 1.0f,
                    a3 = 2.0f * orbit_unit(g ^ 0x2dae6a4du) - 1.0f;
        r.radius = R;
        r.center = glm::vec3(cx + (600.0f - R) * a1, kBandHeight + std::max(450.0f - R, 0.0f) * a2,
                             cz + (600.0f - R) * a3);
        r.hash = h32(g ^ 0x6701a28du);
        r.kind = uint8_t(std::clamp(int(4.0f * orbit_unit(g ^ 0xdf599c3du)), 0, 255)) & 3;
        return r;
    }
    if (id.slot < 0 || id.slot > 5) return std::nullopt;
    const float cx = (float(id.cx) + 0.5f) * 150.0f, cz = (float(id.cz) + 0.5f) * 150.0f;
    const uint32_t k = uint32_t(id.slot) * 0xcb1ab31fu;
    if (orbit_unit(g ^ (k + 0x2188ab3bu)) > 0.3f * orbit_band_density(std::sqrt(cx * cx + cz * cz)))
        return std::nullopt;
    const float t = orbit_unit(g ^ (k - 0x2ccc22d5u));
    const float R =
        t > 0.97f ? 55.0f + 25.0f * orbit_unit(g ^ (k - 0x7b20f0e5u)) : 3.0f + 37.0f * std::pow(t, 2.5f);
    const float v = std::max(75.0f - R, 0.0f);
    r.radius = R;
    r.center = glm::vec3(cx + v * (2.0f * orbit_unit(g ^ (k + 0x368a410bu)) - 1.0f),
                         11550.0f + 150.0f * (float(id.slot) + 0.5f),
                         cz + v * (2.0f * orbit_unit(g ^ (k - 0x17ca8d05u)) - 1.0f));
    r.hash = h32(g ^ (k + 0x2188ab3bu));
    r.kind = uint8_t(int(4.0f * orbit_unit(g ^ (k - 0x661f5b15u)))) & 3;
    return r;
}

std::optional<OrbitRock> worn_orbit_rock(const OrbitRockId& id) {
    std::optional<OrbitRock> r = orbit_rock(id);
    if (!r) return r;
    uint16_t n = 0;
    {
        Wear& w = wear();
        const std::lock_guard lock(w.mutex);
        if (const auto it = w.uses.find(id); it != w.uses.end()) n = it->second;
    }
    if (n == 0) return r;
    const float f = float(n) / float(capacity_of(r->radius));
    if (r->radius < 25.0f && f >= 1.0f) return std::nullopt;
    r->radius *= std::cbrt(1.0f - 0.6f * std::min(f, 1.0f));
    return r;
}

bool wear_orbit_rock(const OrbitRock& rock) {
    const std::optional<OrbitRock> unworn = orbit_rock(rock.id);
    const uint16_t capacity = capacity_of(unworn ? unworn->radius : rock.radius);
    Wear& w = wear();
    const std::lock_guard lock(w.mutex);
    uint16_t& n = w.uses[rock.id];
    if (n >= capacity) return false;
    ++n;
    return true;
}

std::map<OrbitRockId, uint16_t> orbit_wear_snapshot() {
    Wear& w = wear();
    const std::lock_guard lock(w.mutex);
    return w.uses;
}

void replace_orbit_wear(std::map<OrbitRockId, uint16_t> uses) {
    Wear& w = wear();
    const std::lock_guard lock(w.mutex);
    w.uses = std::move(uses);
}

void near_orbit_band(const glm::vec3& p, float m, std::vector<OrbitRock>& out) {
    const float e = horizontal(p);
    if (!(std::abs(p.y - kBandHeight) < 850.0f + m && 6600.0f - m < e && e < 11900.0f + m)) return;
    const auto cells = [&](float v, float reach, float side) {
        return std::pair{base::floor_to<int32_t>((v - m - reach) / side),
                         base::floor_to<int32_t>((v + m + reach) / side)};
    };
    const auto [lz0, lz1] = cells(p.z, 300.0f, 1200.0f);
    const auto [lx0, lx1] = cells(p.x, 300.0f, 1200.0f);
    for (int32_t cz = lz0; cz <= lz1; ++cz)
        for (int32_t cx = lx0; cx <= lx1; ++cx)
            if (const auto r = worn_orbit_rock({cx, kLargeRockSlot, cz});
                r && distance(r->center, p) < r->radius + m)
                out.push_back(*r);
    std::vector<OrbitRock> large;
    const auto [ez0, ez1] = cells(p.z, 1200.0f, 1200.0f);
    const auto [ex0, ex1] = cells(p.x, 1200.0f, 1200.0f);
    for (int32_t cz = ez0; cz <= ez1; ++cz)
        for (int32_t cx = ex0; cx <= ex1; ++cx)
            if (const auto r = orbit_rock({cx, kLargeRockSlot, cz})) large.push_back(*r);
    const auto [sz0, sz1] = cells(p.z, 80.0f, 150.0f);
    const auto [sx0, sx1] = cells(p.x, 80.0f, 150.0f);
    for (int32_t cz = sz0; cz <= sz1; ++cz)
        for (int32_t cx = sx0; cx <= sx1; ++cx)
            for (int32_t s = 0; s < 6; ++s) {
                const auto r = worn_orbit_rock({cx, s, cz});
                if (!r || !(distance(r->center, p) < r->radius + m)) continue;
                const bool overlaps = std::any_of(large.begin(), large.end(), [&](const OrbitRock& l) {
                    return distance(l.center, r->center) < l.radius + r->radius + 4.0f;
                });
                if (!overlaps) out.push_back(*r);
            }
}

std::optional<RockHit> nearest_asteroid_hit(std::span<const OrbitRock> rocks, const glm::vec3& o,
                                            const glm::vec3& d, float reach, std::optional<RockHit> best) {
    for (const OrbitRock& r : rocks) {
        const float radius = 0.92f * r.radius + 0.4f;
        const glm::vec3 oc = o - r.center;
        const float b = d.x * oc.x + d.y * oc.y + d.z * oc.z;
        const float q = oc.x * oc.x + oc.y * oc.y + oc.z * oc.z - radius * radius;
        if (b * b - q < 0.0f) continue;
        float t = -b - std::sqrt(b * b - q);
        if (q < 0.0f && t < 0.0f) t = 0.0f;
        if (!(t >= 0.0f && t <= reach)) continue;
        if (!best || t < best->t) best = RockHit{r, t};
    }
    return best;
}

std::optional<RockHit> orbit_rock_ray(const glm::vec3& o, const glm::vec3& d, float max_distance) {
    std::vector<OrbitRock> rocks;
    near_orbit_band(o, 10.0f + max_distance, rocks);
    return nearest_asteroid_hit(rocks, o, d, max_distance, std::nullopt);
}

void asteroid_instances(const glm::vec3& camera, float time, std::vector<models::PosedPart>& out) {
    std::vector<OrbitRock> rocks;
    near_orbit_band(camera, 1500.0f, rocks);
    using B = world::Block;
    constexpr B kBlocks[4] = {B::IronOre, B::PackedIce, B::Basalt, B::DarkStone};
    constexpr glm::vec3 kTints[4] = {
        {0.42f, 0.36f, 0.31f}, {0.70f, 0.80f, 0.88f}, {0.30f, 0.28f, 0.33f}, {0.20f, 0.19f, 0.18f}};
    for (const OrbitRock& rock : rocks) {
        const float R = rock.radius;
        const float d = distance(rock.center, camera);
        if (!(d < R + 1500.0f)) continue;
        const auto rk = [&](int k) {
            return float(std::rotl(rock.hash, k) & 0xffffffu) * (1.0f / 16777216.0f);
        };
        const float Z = std::max(R, 20.0f);
        const float angle = 6.28f * (float(rock.hash & 0xffffffu) * (1.0f / 16777216.0f)) +
                            (20.0f / Z) * (0.004f + 0.02f * rk(17)) * time;
        const glm::quat spin =
            glm::angleAxis(angle, glm::normalize(glm::vec3(rk(5) - 0.5f, 0.6f, rk(11) - 0.5f)));
        const float u = std::max(d - R, 0.0f) / std::max(R / 20.0f, 1.0f);
        const int C = u > 700.0f ? 3 : R > 80.0f ? 9 : 5;
        const glm::mat4 frame = glm::translate(glm::mat4(1.0f), rock.center) * glm::mat4_cast(spin);
        const uint32_t tile = world::block_face_tile(kBlocks[rock.kind & 3], 1, 1);
        const float size = 1.02f * 2.0f * R / float(C);
        for (int a = 0; a < C; ++a)
            for (int b = 0; b < C; ++b)
                for (int c = 0; c < C; ++c) {
                    const glm::vec3 n((float(a) + 0.5f) / float(C) * 2.0f - 1.0f,
                                      (float(b) + 0.5f) / float(C) * 2.0f - 1.0f,
                                      (float(c) + 0.5f) / float(C) * 2.0f - 1.0f);
                    const uint32_t h = uint32_t(31 * c + a) * 0x8da6b343u ^ uint32_t(b) * 0xd8163841u ^
                                       (rock.hash & 0xffffu) * 0xcb1ab31fu;
                    if (std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) > 0.78f + 0.3f * orbit_unit(h)) continue;
                    const float shade = 0.82f + 0.3f * orbit_unit((uint32_t(a) * 0x8da6b343u) ^
                                                                  (uint32_t(b + 7 * c) * 0xd8163841u) ^
                                                                  (rock.hash >> 8) * 0xcb1ab31fu);
                    models::PosedPart part;
                    part.model = frame * glm::translate(glm::mat4(1.0f), R * n) *
                                 glm::scale(glm::mat4(1.0f), glm::vec3(size));
                    part.tint = glm::vec4(kTints[rock.kind & 3] * shade, 1.0f);
                    part.packed_material = tile;
                    part.shape = 0;
                    out.push_back(part);
                }
    }
}

std::optional<std::pair<PlanetKind, glm::vec3>> near_body(const glm::vec3& p) {
    for (PlanetKind k : {0, 1, 2, 3, 4, 6, 7}) {
        const SolarBody& body = PLANETS[k];
        const glm::vec3 d = glm::vec3(body.center[0], body.center[1], body.center[2]) - p;
        const float e = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!(e < 2.0f * body.radius)) continue;
        const float s = body.radius / std::max(e, body.radius);
        return std::pair{k, body.gravity * 18.4f * s * s * d / e};
    }
    return std::nullopt;
}

}  // namespace mf::sky
