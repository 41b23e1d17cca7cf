#include "sky/weather.h"

#include <bit>
#include <cstdint>

#include "models/weather_snapshot.h"

namespace mf::sky {

// The four numbers travel as the bit patterns of the ambience record's four words, so every
// reader copies them under one lock.
void publish_weather(const WeatherSnapshot& s) {
    models::write_weather_ambience([&](models::WeatherAmbience& a) {
        a.values = {std::bit_cast<uint32_t>(s.rain), std::bit_cast<uint32_t>(s.snow),
                    std::bit_cast<uint32_t>(s.storm), std::bit_cast<uint32_t>(s.cold)};
    });
}

WeatherSnapshot weather_snapshot() {
    const models::WeatherAmbience a = models::weather_ambience_snapshot();
    return {std::bit_cast<float>(a.values[0]), std::bit_cast<float>(a.values[1]),
            std::bit_cast<float>(a.values[2]), std::bit_cast<float>(a.values[3])};
}

}  // namespace mf::sky
