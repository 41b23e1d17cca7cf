#pragma once
// Saved forms of the sky and weather of the open world, and the planet ids every saved record
// names planets by.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json.h"

namespace mf::save {

enum class WeatherKind : uint8_t { Clear, Fair, Cloudy, Rain, Storm, Fog, LightRain, Snow };
constexpr std::array<std::string_view, 8> json_names(base::json::Tag<WeatherKind>) {
    return {"clear", "fair", "cloudy", "rain", "storm", "fog", "light_rain", "snow"};
}

// A planet by its id; the value is the planet kind 0–7.
enum class PlanetId : uint8_t { Verdance, Mycora, Glacia, Dunmar, Cindra, Belt, Tharros, Nereon };
constexpr std::array<std::string_view, 8> json_names(base::json::Tag<PlanetId>) {
    return {"verdance", "mycora", "glacia", "dunmar", "cindra", "belt", "tharros", "nereon"};
}

// The weather roll schedule and the ground under the weather (the "meteo" of the sky record).
struct WeatherRolls {
    uint32_t rolls = 0;
    float left = 0.0f;
    bool held = false;
    float wet = 0.0f;
    float puddles = 0.0f;
    float snow = 0.0f;
    float soak = 0.0f;
    friend bool operator==(const WeatherRolls&, const WeatherRolls&) = default;
};
constexpr auto json_record(base::json::Tag<WeatherRolls>) {
    namespace j = base::json;
    using W = WeatherRolls;
    return j::record<W>("Saved", j::field<&W::rolls>("rolls").or_default(),
                        j::field<&W::left>("left").or_default(), j::field<&W::held>("held").or_default(),
                        j::field<&W::wet>("wet").or_default(), j::field<&W::puddles>("puddles").or_default(),
                        j::field<&W::snow>("snow").or_default(), j::field<&W::soak>("soak").or_default());
}

// The sky and weather: time of day in minutes (0 ≤ solar < 1440 once read), days elapsed, the
// weather and its look.
struct Stored {
    double solar = 0.0;
    bool paused = false;
    WeatherKind weather = WeatherKind::Fair;
    std::array<float, 4> blend{};
    uint32_t day = 0;
    std::optional<double> cycle;  // day length in solar units: 1440 once read; absent in older saves
    float fade = 0.8f;
    WeatherRolls meteo;
    friend bool operator==(const Stored&, const Stored&) = default;
};
constexpr auto json_record(base::json::Tag<Stored>) {
    namespace j = base::json;
    using S = Stored;
    return j::record<S>("Stored", j::field<&S::solar>("solar"), j::field<&S::paused>("paused"),
                        j::field<&S::weather>("weather"), j::field<&S::blend>("blend"),
                        j::field<&S::day>("day").or_default(), j::field<&S::cycle>("cycle").or_default(),
                        j::field<&S::fade>("fade").or_default(), j::field<&S::meteo>("meteo").or_default());
}

// Brings a read record's clock onto a 1440-minute day: older records count the day in 1100
// units (no cycle, or one of 1 or less).
void normalize_clock(Stored& stored);

// The sky of a world saved before it kept one: its clock from the game time (seconds).
Stored stored_from_time(float time);

}  // namespace mf::save
