#pragma once
// The sky record of an open world: the time of day, the day count, the weather kind and the blend
// that eases toward its look, and the weather roll schedule with the ground under the weather.
// The application keeps one beside the game, steps it once per game tick and saves it whole.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json.h"

namespace mf::sky {

enum class WeatherKind : uint8_t { Clear, Fair, Cloudy, Rain, Storm, Fog, LightRain, Snow };
constexpr std::array<std::string_view, 8> json_names(base::json::Tag<WeatherKind>) {
    return {"clear", "fair", "cloudy", "rain", "storm", "fog", "light_rain", "snow"};
}
inline constexpr size_t kWeatherKinds = 8;
// The saved name of a kind ("light_rain").
constexpr std::string_view weather_name(WeatherKind kind) {
    return json_names(base::json::Tag<WeatherKind>{})[static_cast<size_t>(kind) % kWeatherKinds];
}

// The weather roll schedule and the ground under the weather.
struct Meteo {
    uint32_t rolls = 0;  // rolls made so far: the index of the next roll
    float left = 0.0f;   // seconds until the next roll
    bool held = false;   // the kind was set by a weather command
    float wet = 0.0f;
    float puddles = 0.0f;
    float snow = 0.0f;
    float soak = 0.0f;
    friend bool operator==(const Meteo&, const Meteo&) = default;
};
constexpr auto json_record(base::json::Tag<Meteo>) {
    namespace j = base::json;
    using W = Meteo;
    return j::record<W>("Saved", j::field<&W::rolls>("rolls").or_default(),
                        j::field<&W::left>("left").or_default(), j::field<&W::held>("held").or_default(),
                        j::field<&W::wet>("wet").or_default(), j::field<&W::puddles>("puddles").or_default(),
                        j::field<&W::snow>("snow").or_default(), j::field<&W::soak>("soak").or_default());
}

// Time of day in game minutes (0 ≤ solar < 1440 once read), days elapsed, the weather and its
// look (cloud, precipitation, fog, storm).
struct Stored {
    double solar = 0.0;
    bool paused = false;
    WeatherKind weather = WeatherKind::Fair;
    std::array<float, 4> blend{};
    uint32_t day = 0;
    std::optional<double> cycle;  // day length in solar units: 1440 once read; absent in older saves
    float fade = 0.8f;
    Meteo meteo;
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

// The look each kind eases toward: cloud, precipitation, fog, storm.
std::array<float, 4> blend_target(WeatherKind kind);

// One fixed step of the sky: unless paused the step (seconds) runs as game minutes, wrapping at
// 1440 and counting a day; then the blend eases toward the current kind's look.
void advance_sky(Stored& sky, double step);

// The offset between the sky's minutes and the clock on the wall: solar 0 reads 08:33.
inline constexpr double kClockOffset = 0.10663381187156988 + 0.25;

// The minute after midnight the player reads (0..1439).
uint16_t clock_minutes(double solar);
// The solar minutes at which the wall clock reads `minutes`.
double solar_for_clock(double minutes);
// The renderer's day clock (1100 units a day, 158 at noon) at solar minutes.
float renderer_clock(double solar);
// The phase of the Moon, 0 new .. 4 full .. 7 waning crescent.
uint8_t moon_phase(double solar, uint32_t day);
std::string_view moon_phase_name(uint8_t phase);

}  // namespace mf::sky
