#pragma once
// The asteroid belt around the home world: a flat ring of floating rocks at height 12000 between
// 7000 and 11500 blocks from the axis. Rocks are computed from their cell on demand; only the wear
// mining leaves on a rock is remembered. Also the pull of the planets on a player in the sky.
#include <cstdint>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "models/posed_part.h"
#include "sky/planets.h"

namespace mf::sky {

// Cell x, slot (100: the large rock of a 1200-block cell, 0..5 the small rocks of a 150-block
// cell), cell z.
struct OrbitRockId {
    int32_t cx = 0, slot = 0, cz = 0;
    friend auto operator<=>(const OrbitRockId&, const OrbitRockId&) = default;
};
inline constexpr int32_t kLargeRockSlot = 100;

struct OrbitRock {
    OrbitRockId id;
    glm::vec3 center{0.0f};
    float radius = 0.0f;
    uint32_t hash = 0;
    uint8_t kind = 0;  // 0 iron, 1 ice, 2 crystal, 3 carbon
};

// The ring's density at horizontal distance e from the axis (0 outside 7000..11500).
float orbit_band_density(float e);
// The band's draw: a uniform number in [0, 1) from a 32-bit key, the hash its rocks are placed by.
float orbit_unit(uint32_t key);

std::optional<OrbitRock> orbit_rock(const OrbitRockId& id);
std::optional<OrbitRock> worn_orbit_rock(const OrbitRockId& id);
// One use of a rock; false when it was already spent.
bool wear_orbit_rock(const OrbitRock& rock);
// The wear map as it stands, and its replacement (probe scenes start from their own).
std::map<OrbitRockId, uint16_t> orbit_wear_snapshot();
void replace_orbit_wear(std::map<OrbitRockId, uint16_t> wear);

// Appends the worn rocks whose surface lies within `margin` of p.
void near_orbit_band(const glm::vec3& p, float margin, std::vector<OrbitRock>& out);

struct RockHit {
    OrbitRock rock;
    float t = 0.0f;
};
std::optional<RockHit> orbit_rock_ray(const glm::vec3& origin, const glm::vec3& dir, float max_distance);
// The pick's last step over the candidate rocks: each is a ball of 0.92 its radius + 0.4; a ray from
// inside one meets it at 0; a hit within `reach` replaces `best` only when strictly nearer.
std::optional<RockHit> nearest_asteroid_hit(std::span<const OrbitRock> rocks, const glm::vec3& origin,
                                            const glm::vec3& dir, float reach, std::optional<RockHit> best);

// Appends the cube clusters that draw the rocks near the camera.
void asteroid_instances(const glm::vec3& camera, float time, std::vector<models::PosedPart>& out);

// The planet whose pull reaches p and that pull, or none.
std::optional<std::pair<PlanetKind, glm::vec3>> near_body(const glm::vec3& p);

}  // namespace mf::sky
