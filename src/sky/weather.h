#pragma once
// The weather of an overworld: a seeded Markov chain of eight kinds, the climate that steers it,
// and the per-frame update that turns the sky record and the place around the listener into rain
// and snow, the ground's wetness, puddles and snow cover, the shared snapshot the game tick reads
// and the shaders' weather block.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "sky/lightning.h"
#include "sky/sky_record.h"
#include "world/stream/sim/weather_map.h"
#include "world/stream/world_fwd.h"

namespace mf::sky {

// Rain and snow 0 (none) to 1 (heavy), the storm amount and the cold share.
struct WeatherSnapshot {
    float rain = 0.0f;
    float snow = 0.0f;
    float storm = 0.0f;
    float cold = 0.0f;
};

// Replaces the shared snapshot (what the game tick's fire, fluids and weather stages read).
void publish_weather(const WeatherSnapshot& snapshot);

// The published numbers, read as one record; all zeros before the first publication and once
// the record's lock is poisoned.
WeatherSnapshot weather_snapshot();

// Lightning strike points the game tick has not taken yet (at most 16, newest first), and the
// tick's take: the list is moved out and left empty.
inline constexpr size_t kMaxSharedStrikes = 16;
void publish_strike(const glm::vec3& point);
std::vector<glm::vec3> take_strikes();

inline constexpr size_t kWeatherBlockBytes = 65'648;

struct WeatherRoll {
    WeatherKind kind = WeatherKind::Clear;
    float seconds = 0.0f;
};
// The next kind after `current` and how long it lasts, for roll `index` of the world's seed.
WeatherRoll roll_weather(uint64_t seed, uint32_t index, WeatherKind current, float humidity,
                         float temperature);

struct WeatherUpdateInput {
    glm::vec3 eye{0.0f};
    glm::vec3 listener{0.0f};
    float dt = 0.0f;
    bool weather_option = true;
    bool applies_here = false;  // an overworld below 1000
    bool running = true;
    bool underwater = false;
};

struct WeatherState {
    world::WeatherMap map;
    Lightning lightning;
    struct Drips {
        std::vector<EaveDrip> list;
        std::array<int64_t, 3> key{};  // map revision, floor(eye.x / 2), floor(eye.z / 2)
        bool valid = false;
    } drips;
    // Short-lived sources of glowing sparks thrown upward. Nothing in the weather lights one yet,
    // so the list stays empty until a source is added.
    struct EmberSource {
        glm::vec3 position{0.0f};
        float lifetime = 0.0f;
        float age = 0.0f;
    };
    std::vector<EmberSource> embers;
    std::array<float, kWeatherLayers> layers{};
    Surroundings surroundings;
    float drip = 0.0f;
    std::vector<uint8_t> gpu_bytes = std::vector<uint8_t>(kWeatherBlockBytes, 0);
    std::optional<glm::vec3> last_eye;
    float aurora = 0.0f, rainbow = 0.0f;
    bool climate_valid = false;
    int32_t climate_cx = 0, climate_cz = 0;
    float humidity = 0.0f, temperature = 0.0f;
    glm::vec3 velocity{0.0f};
    float rain = 0.0f, snow = 0.0f;
    float storm = 0.0f, cloud = 0.0f, fog = 0.0f, precipitation = 0.0f;
    float rain_follow = 0.0f;
    float elapsed = 0.0f;
    float rain_trail = 0.0f;
    bool active = false;  // the weather ran this frame
};

// Humidity and temperature (0..1 each) at (x, z), cached per 16-block cell.
std::pair<float, float> climate_at(WeatherState& state, const world::World& world, float x, float z);

// One rendered frame of weather (the blend itself moves only in advance_sky); returns the thunder
// cues and loop volumes of the frame.
WeatherAmbience update_weather(WeatherState& state, Stored& sky, const world::World& world,
                               const WeatherUpdateInput& in);

// The frame's weather for the sky override: cloud, precipitation, fog and storm as they showed.
std::array<float, 4> shown_weather(const WeatherState& state);

// The weather command: the kind is set, fades in over 4 s and holds for 360 s.
void command_weather(Stored& sky, WeatherKind kind);

}  // namespace mf::sky
