#pragma once
// The weather numbers the game tick and the frame read: what the weather step publishes each
// frame through the shared weather ambience record.
namespace mf::sky {

// Rain and snow 0 (none) to 1 (heavy), the storm amount and the cold share.
struct WeatherSnapshot {
    float rain = 0.0f;
    float snow = 0.0f;
    float storm = 0.0f;
    float cold = 0.0f;
};

// Stand-in for the weather step until it lands: replaces the published numbers.
void publish_weather(const WeatherSnapshot& snapshot);

// The published numbers, read as one record; all zeros before the first publication and once
// the record's lock is poisoned.
WeatherSnapshot weather_snapshot();

}  // namespace mf::sky
