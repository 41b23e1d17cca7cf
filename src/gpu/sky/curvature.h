#pragma once
// Curvature of the small round worlds (the Moon and planet kinds 0–4): the orientation that
// bends the world on screen, and the placement of world points in space.
#include <array>
#include <cstdint>
#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>

namespace mf::gpu {

// A rotation of the world about a pivot, turned into the bending matrix of the frame.
struct CurvatureRotation {
    glm::quat rotation;
    glm::vec3 pivot;
};

// A small round world: the circumference of its block world and its centre in space.
struct RoundWorld {
    float circumference = 0.0f;
    glm::vec3 centre{0.0f};
};

// The round world of the Moon flag and planet byte (2–6: planet kinds 0–4), or none on a flat
// world; the Moon flag wins.
std::optional<RoundWorld> round_world_of(bool moon, uint8_t planet_byte);
// The same for a world kind byte (0–7 a planet kind, 11 the Moon).
std::optional<RoundWorld> round_world_of_kind(uint8_t world_kind);
// Radius R = C / 2π.
float round_world_radius(const RoundWorld& world);

// The curvature state of one open world, kept by the world session and eased every frame; the
// frame reads it through the scene.
struct CurvatureState {
    std::optional<RoundWorld> world;  // none on a flat world
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 pivot{0.0f};
    glm::vec3 space{0.0f};
    bool has_space = false;
};

// Shortest-arc rotation from +Y to the local up at p, eased in from y = 100 to 260 when blended.
glm::quat curvature_local_rotation(const glm::vec3& p, float radius, bool blend);

// Called on arrival at a world: starts the view at the full local-up rotation of p.
void record_curvature_arrival(CurvatureState& state, const glm::vec3& p);
// The rotation to apply to the world this frame, or none.
std::optional<CurvatureRotation> world_curvature_rotation(const CurvatureState& state);
// The camera's position in space kept by the per-frame easing, or none before the first easing.
std::optional<glm::vec3> curvature_space_position(const CurvatureState& state);

struct SpacePlacement {
    glm::vec4 position;  // w = 1
    glm::quat orientation;
};
// Where a point of a round world lies in space; none on a flat world.
std::optional<SpacePlacement> round_world_point(const std::optional<RoundWorld>& world, const glm::vec3& p);

// The per-frame easing of the state, run by the frame routine before rendering.
void ease_curvature(CurvatureState& state, float dt, const glm::vec3& camera);

// A direction (or position) as seen from the camera's place on a round world: the world is flat
// under the camera, so space directions turn by the inverse of its local up rotation. Unchanged
// on a flat world.
glm::vec3 planet_curvature(const std::optional<RoundWorld>& world, const glm::vec3& direction,
                           const glm::vec3& camera);

// A walkable body as a sphere in the overworld's sky: centre, globe radius R (the period / 2π),
// surface period in blocks, and its place (10 the Moon, 0–4 a planet).
struct BodySphere {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
    int32_t period = 0;
    uint8_t place = 10;
};
// A body's surface seen from near its sphere: the eye's place in the body's flat world (x, height
// above the globe, z), the body's packed id (period + (place + 1)·65536 on a planet, the period
// on the Moon) and the rotation that turns the body's flat frame into space.
struct BodyView {
    glm::vec3 position{0.0f};
    float packed_id = 0.0f;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};
// The view of a body's surface: the anchor picks the point of the surface under it, the eye is
// then placed in the flat frame there. While the probe switch is on, the packed id comes negated.
BodyView body_direction(const BodySphere& body, const glm::vec3& anchor, const glm::vec3& eye);

// A process-wide byte the space and Moon probes set around a capture of a body seen from space.
void set_probe_switch(bool on);
bool probe_switch();

// The sky body whose surroundings contain a space position; none while on a round world.
struct BodyNear {
    uint8_t kind = 255;  // 255: none
    // [0] the body's centre and radius; [1] the rotation (x, y, z, w) of its surface as seen from
    // the space position (identity for bodies without a walkable surface).
    glm::vec4 placement[2]{};
};
BodyNear body_near_point(const std::optional<RoundWorld>& world, const glm::vec3& world_position,
                         const glm::vec3& space_position);

// The two vectors of the frame's `body`: the body the camera stands on or looks at, or zeros.
struct BodyInputs {
    bool moon = false;   // renderer's Moon flag
    bool space = false;  // renderer's space flag
    bool hell = false;   // renderer's Hell flag
    std::optional<glm::vec3> foot;
    glm::vec3 camera{0.0f};
    uint8_t latched_kind = 255;  // the body kind the renderer latched, 255 for none
};
std::array<glm::vec4, 2> frame_body(const BodyInputs& in, const CurvatureState& curvature);

}  // namespace mf::gpu
