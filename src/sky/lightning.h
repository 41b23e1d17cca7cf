#pragma once
// What the weather sounds and flashes like where the listener stands: the open sky, roofs, leaves
// and water around, drops falling from roof edges, lightning whose thunder arrives at the speed of
// sound, and the seven loops of rain and wind with their volumes.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/stream/sim/weather_map.h"
#include "world/stream/world_fwd.h"

namespace mf::sky {

struct LightningStrike {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // y: the struck height
    float top = 0.0f;                    // where the bolt starts
    float age = 0.0f;
    uint32_t seed = 0;  // bolt shape, 0..65534
    float distance = 0.0f;
    bool heard = false;
};

struct StrikeMark {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float life = 0.0f;
    float age = 0.0f;
};

inline constexpr size_t kMaxStrikeMarks = 6;

struct Lightning {
    bool initialised = false;
    uint64_t seed_key = 0;
    std::vector<LightningStrike> strikes;
    std::vector<StrikeMark> marks;
    uint64_t rng = 0;
    float countdown = 0.0f;
    uint32_t strike_count = 0;
};

struct ThunderEvent {
    glm::vec3 position{0.0f};
    float distance = 0.0f;
};

struct Surroundings {
    float sky = 1.0f, side = 1.0f, roof = 0.0f, leaves = 0.0f, water = 0.0f, enclosed = 0.0f;
};

struct EaveDrip {
    float x = 0.0f, top = 0.0f, z = 0.0f;
    float bottom = 0.0f;
    float strength = 0.0f;
};

// A positioned sound the weather asks for.
struct WeatherCue {
    glm::vec3 position{0.0f};
    std::string name;
    float volume = 0.0f;
    float pitch = 1.0f;
};

inline constexpr size_t kWeatherLayers = 7;
inline constexpr std::array<std::string_view, kWeatherLayers> kWeatherLayerNames = {
    "rain_light", "rain_heavy", "rain_roof", "rain_leaves", "rain_water", "rain_drips", "wind_storm"};

struct WeatherLayer {
    std::string_view name;
    float volume = 0.0f;
};

// The frame's weather sounds: thunder cues and the seven loop volumes.
struct WeatherAmbience {
    std::vector<WeatherCue> cues;
    std::array<WeatherLayer, kWeatherLayers> layers{};
};

Surroundings listener_surroundings(const world::WeatherMap& map, const glm::vec3& listener);

// Roof edges rain drips from within `radius` of `centre`, nearest first, at most `max_count`.
std::vector<EaveDrip> find_eave_drips(const world::WeatherMap& map, const glm::vec3& centre, float radius,
                                      size_t max_count);
// How loud the nearest drips are at the listener (before the rain factor).
float drip_level(const std::vector<EaveDrip>& drips, const glm::vec3& listener);

// Ages the strikes and marks and makes the next strike when a storm is strong enough; returns the
// thunder heard this frame, in strike order. Ground outside the map is the world's height.
std::vector<ThunderEvent> advance_lightning(Lightning& lightning, uint64_t seed, float dt, float storm, float rain,
                                            const glm::vec3& eye, const world::WeatherMap& map,
                                            const world::World& world);

struct BrightStrike {
    const LightningStrike* strike = nullptr;
    float brightness = 0.0f;
};
std::optional<BrightStrike> brightest_strike(const Lightning& lightning);

std::vector<WeatherCue> thunder_cues(const std::vector<ThunderEvent>& events, bool underwater, float roof,
                                     const glm::vec3& listener, float factor);

std::array<float, kWeatherLayers> weather_layer_targets(const Surroundings& s, float rain, float snow, float storm,
                                                        float drip, bool underwater);

// Eases each volume toward its target over about a third of a second.
void smooth_weather_layers(std::array<float, kWeatherLayers>& volumes,
                           const std::array<float, kWeatherLayers>& targets, float dt);

}  // namespace mf::sky
