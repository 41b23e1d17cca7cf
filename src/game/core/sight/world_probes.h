#pragma once
// The block collision every moving thing shares, the water probe at the feet, the fall room
// sweep, and the effect helpers (debris, splashes, water cues).
#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "world/stream/world_fwd.h"

namespace mf::world {
struct BlockPos;
}  // namespace mf::world

namespace mf::sky {
struct OrbitRock;
}

namespace mf::game {

struct EffectsState;
struct PlayerFall;
struct SplashState;

// A block ray's hit: the cell, the face normal (zero when the ray starts inside the cell) and
// the distance along the ray.
struct BlockRayHit {
    uint32_t hit = 0;
    std::array<int32_t, 3> cell{};
    std::array<int32_t, 3> normal{};
    float distance = 0.0f;
};

// The largest share of a step at which `hits(share)` is still false, found by `halvings`
// bisections of [0, 1] (a multiple of 2^-halvings; share 0 is taken to be free).
template <class Hits>
float free_share_by_bisection(int halvings, Hits&& hits) {
    float lo = 0.0f;
    float hi = 1.0f;
    for (int i = 0; i < halvings; ++i) {
        const float mid = (lo + hi) * 0.5f;
        (hits(mid) ? hi : lo) = mid;
    }
    return lo;
}

// The first blocking cell a ray enters within max_distance (a grid walk; shaped cells by their
// boxes). No hit for a non-positive or NaN distance or a direction shorter than unit.
BlockRayHit cast_block_ray(const world::World& world, glm::vec3 origin, glm::vec3 direction,
                           float max_distance);
// The five ray origins' offsets of a camera bundle along unit direction u: the line itself and
// four lines 0.13 across it (only the line when u is vertical).
std::array<glm::vec3, 5> ray_bundle_offsets(glm::vec3 u);
// `from` carried toward `to` until a bundle of five rays 0.13 apart meets a block: 0.12 short of
// it, but at least 0.035 along; `from` when the two are closer than 0.01.
glm::vec3 approach_point(const world::World& world, glm::vec3 from, glm::vec3 to);
// Whether no block stands on the segment.
bool line_is_clear(const world::World& world, glm::vec3 a, glm::vec3 b);
// The share (0..1) of five samples around the feet at which plants hide the waist.
float concealment_at(const world::World& world, glm::vec3 feet);
// Moves a body box along one axis (0 x, 1 y, 2 z) by as much of the delta as fits (bisection in
// 1/256 steps); true when the whole step was blocked. Steps under 0.0005 do nothing.
bool move_body_axis(float half_width, float height, const world::World& world, glm::vec3& position, int axis,
                    float delta);
// Whether a cube overlaps a solid cell (shaped cells count as full cubes).
bool cube_hits_solid(const world::World& world, glm::vec3 centre, float half_size);
// Whether a solid block fills any cell the box from `lo` to `hi` reaches into.
bool cells_hit_solid(const world::World& world, glm::vec3 lo, glm::vec3 hi);
// The shape code of a cell: 0 plain, architectural shapes, 241..248 fluid levels.
uint8_t cell_shape_at(const world::World& world, const world::BlockPos& pos);
// The wave height over still water of the given level at (x, z).
float water_surface_at(const world::World& world, float x, float z, int32_t level);

struct WaterSurface {
    uint32_t found = 0;
    float height = 0.0f;
    uint8_t in_water = 0;
    uint8_t flag = 0;
};
// Whether the feet stand in water and where its surface lies (up to three cells above).
WaterSurface probe_water_surface(const world::World& world, glm::vec3 feet, bool eye_flag);

// Turns a fresh fall toward the heading with the most room to topple into, once.
void sweep_fall_room(PlayerFall& fall, const world::World& world, glm::vec3 position);

// The first prickly plant whose box overlaps the query box.
std::optional<glm::vec3> prickly_plant_in_box(const world::World& world, glm::vec3 lo, glm::vec3 hi);

// The Moon surface height of the column in the overworld's sky zone.
std::optional<float> space_cell_at(glm::vec3 position);

// A rock of the orbit band the feet stand on: its centre and radius, and the height of its top
// under the feet.
struct DomeSurface {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
    float top = 0.0f;
};
// The first rock whose dome (0.92 of its radius) lies under the feet: within 0.8 of the dome's
// radius from its axis, the feet above its centre and from 0.6 below its top to `reach` above it.
std::optional<DomeSurface> dome_surface_under(const std::vector<sky::OrbitRock>& sites, glm::vec3 foot,
                                              float reach);
// The sky Moon's sphere (radius 1040.8 about (2600, 6000, -3400)) pushing a point out: above its
// centre height a built column lifts a point below its surface to it; elsewhere a point inside the
// sphere goes out to its surface. None for points away from it or already clear.
std::optional<glm::vec3> sky_sphere_contact(glm::vec3 point);

// The nearest place to stand around the point, ring by ring out to 7 cells: firm ground that is
// not quicksand, room for the body, and no water at the feet; heights tried from the reference
// height: the same, one up, one down, two up.
std::optional<glm::vec3> find_escape_spot(const world::World& world, glm::vec3 point, float reference_y);

// Debris: one piece (the oldest dropped at 144), a burst of small pieces, a burst of sparks.
void spawn_debris_piece(EffectsState& effects, glm::vec3 position, glm::vec3 velocity, glm::vec3 size,
                        const std::array<float, 4>& color, uint8_t kind, float life);
void spawn_debris_burst(EffectsState& effects, glm::vec3 point, uint64_t seed,
                        const std::array<float, 4>& color, uint32_t count);
void spark_burst(EffectsState& effects, float clock, glm::vec3 point, uint64_t seed,
                 const std::array<float, 4>& color, uint32_t count);

// One draw of the splash generator, shared by every record that throws splashes: the counter
// advances and its finaliser gives 64 bits, read in 10-bit fields.
uint64_t splash_draw(uint64_t& counter);
// Splash droplets on a ring around the position (at most 80 live).
void spawn_splash(SplashState& state, const world::World& world, glm::vec3 position, float drift_x,
                  float drift_z, float intensity, uint64_t count);
// One droplet of a splash ring, as `spawn_splash` throws it.
struct SplashThrow {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float size = 0.0f;
    float life = 0.0f;
    uint64_t turn = 0;  // the droplet's own last draw
};
// The splash ring of `spawn_splash` over any draw counter (the same generator wherever a splash
// is kept): up to `count` droplets while `room` says there is room, each handed to `keep`.
void splash_ring(uint64_t& counter, const world::World& world, glm::vec3 position, float drift_x,
                 float drift_z, float intensity, uint64_t count, const std::function<bool()>& room,
                 const std::function<void(const SplashThrow&)>& keep);
// One tick of the droplets: they fly under gravity and go when their life ends, or when they
// fall back into water or strike a solid block.
void advance_splashes(SplashState& state, const world::World& world);

struct WaterCue {
    const char* name = nullptr;
    glm::vec3 position{0.0f};
    float volume = 0.0f;
};

}  // namespace mf::game
