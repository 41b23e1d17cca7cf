#pragma once
// Stand-in for the game actions' world helpers the tick needs: rays, approach points, body moves,
// the water at the feet, the one-shot fall sweep, population, debris and splashes.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct PlayerFall;
struct SplashState;

struct RayHit {
    bool hit = false;
    float distance = 0.0f;
};

// Whether a solid block lies on the ray within the length.
RayHit cast_ray(const world::World& world, glm::vec3 origin, glm::vec3 direction, float length);
// `from` moved toward `to` until five parallel rays meet a block (less 0.12, at least 0.035).
glm::vec3 approach_point(const world::World& world, glm::vec3 from, glm::vec3 to);
// Moves a body box along one axis (0 x, 1 y, 2 z), stopping against solid blocks; true on contact.
bool move_body_axis(float half_width, float height, const world::World& world, glm::vec3& position, int axis,
                    float delta);

struct WaterProbe {
    bool in_water = false;
    bool surface_found = false;
    float surface = 0.0f;
};
// Probes 0.075 above the feet; in water, the surface within three blocks above.
WaterProbe water_at_feet(const world::World& world, glm::vec3 position);

// The fall's one-shot sweep: marks it prepared.
void prepare_fall_room(PlayerFall& fall, const world::World& world, glm::vec3 position);

// Populates the player's 48-block cell when it changed (waits for loaded chunks when asked).
void populate_player_cell(Game& game, const world::World& world);

// The first prickly plant whose box overlaps the query box.
std::optional<glm::vec3> prickly_plant_in_box(const world::World& world, glm::vec3 lo, glm::vec3 hi);

// The Moon surface height of the column in the overworld's sky zone.
std::optional<float> space_cell_at(glm::vec3 position);

// A free standing spot near a quicksand anchor.
std::optional<glm::vec3> quicksand_exit(const world::World& world, glm::vec3 anchor);

// Debris: one piece (the oldest dropped at 144), a burst of small pieces, a burst of sparks.
void spawn_debris_piece(Game& game, glm::vec3 position, glm::vec3 velocity, glm::vec3 size,
                        const std::array<float, 4>& color, uint8_t kind, float life);
void spawn_debris_burst(Game& game, glm::vec3 point, uint64_t seed, const std::array<float, 4>& color,
                        uint32_t count);
void spark_burst(Game& game, glm::vec3 point, uint64_t seed, const std::array<float, 4>& color,
                 uint32_t count);

// Splash droplets on a ring around the position (at most 80 live).
void spawn_splash(SplashState& state, const world::World& world, glm::vec3 position, float drift_x,
                  float drift_z, float intensity, uint64_t count);

struct WaterCue {
    const char* name = nullptr;
    glm::vec3 position{0.0f};
    float volume = 0.0f;
};
// At most one cue of the body entering, leaving, diving into or surfacing from water.
std::optional<WaterCue> player_water_cues(SplashState& splash, const world::World& world, glm::vec3 position,
                                          uint8_t head_under, glm::vec3 moved, float body_yaw,
                                          float gait_phase);

}  // namespace mf::game
