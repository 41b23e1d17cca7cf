#pragma once
// A consistent copy of the weather ambience for code outside the weather step.
#include <array>
#include <cstdint>
#include <functional>

namespace mf::models {

// The four 32-bit values of the weather ambience: the bits of rain, snow, storm and cold.
struct WeatherAmbience {
    std::array<uint32_t, 4> values{};
};

// Replaces the record under its mutex; the weather step (sky), which sits above the models,
// publishes through it. A writer that throws while holding the mutex poisons it.
void write_weather_ambience(const std::function<void(WeatherAmbience&)>& write);

// The four values, copied as one record; four zeros once the mutex is poisoned.
WeatherAmbience weather_ambience_snapshot();

}  // namespace mf::models
