#pragma once
// The walkable bodies of the overworld's sky: the Moon and the five rocky planets as spheres of
// the solar frame (the overworld's block coordinates), which one a point is near, and where a
// position of a body's flat wrapping world lies on its sphere.
#include <array>
#include <cstdint>
#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>
#include <optional>

namespace mf::sky {

// A walkable body as a sphere of the solar frame. `body` is the place byte of its world (10 the
// Moon, 0..4 a planet). The world begins `entry_height` above the relief surface R + relief.
struct ZoneBody {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;  // the world's circumference / 2π
    float relief = 0.0f;  // the terrain's height above that sphere
    uint32_t circumference = 0;
    float entry_height = 0.0f;
    uint8_t body = 255;
};

// In the order they are tried: the Moon, then planets 0 to 4.
extern const std::array<ZoneBody, 6> kSkyBodies;

// The body whose sphere widened by `margin` holds the point (strictly), the one whose relief
// surface is nearest when several do (the earlier on a tie); none when no body does.
std::optional<ZoneBody> site_zone_at(const glm::vec3& point, float margin);

// Where a flat position (x, height h above the globe, z) of a body's world lies on its sphere:
// the world's origin is the sphere's top, and r blocks along the ground turn r / R radians about
// the centre, at most π. The rotation turns up (+Y) into the local up there.
struct SpherePlacement {
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 position{0.0f};
};
SpherePlacement surface_to_sphere(const glm::vec3& centre, float radius, const glm::vec3& flat);

// The globe normal of a flat offset (x, z) from the pole, for radius R.
glm::vec3 globe_normal(float x, float z, float radius);
// The shortest-arc rotation turning up (+Y) into the unit vector n.
glm::quat arc_from_up(const glm::vec3& n);

}  // namespace mf::sky
