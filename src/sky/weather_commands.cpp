#include "sky/weather_commands.h"

#include <fmt/format.h>

namespace mf::sky {

namespace {

std::string clock_text(uint32_t minutes) {
    return fmt::format("{:02}:{:02}", minutes / 60, minutes % 60);
}

ReplyArg weather_arg(WeatherKind kind) {
    return {"weather", "world.weather." + std::string(weather_name(kind)), true};
}

}  // namespace

SkyReply weather_status_text(Stored& sky, uint32_t request) {
    const uint8_t low = uint8_t(request & 0xff);
    const uint8_t argument = uint8_t(request >> 8);
    const uint32_t minutes = request >> 16;
    switch (low) {
        case 1:
            return {"chat.weather.is", {weather_arg(sky.weather)}};
        case 2:
            sky.meteo.held = false;
            sky.meteo.left = 0.0f;
            return {"chat.weather.auto", {}};
        case 3: {
            const double before = sky.solar;
            sky.solar = solar_for_clock(double(minutes));
            if (before > sky.solar && sky.day < UINT32_MAX) ++sky.day;
            return {"chat.time.set", {{"time", clock_text(minutes), false}}};
        }
        case 4:
            return {"chat.time.is_day",
                    {{"day", std::to_string(uint64_t(sky.day) + 1), false},
                     {"time", clock_text(clock_minutes(sky.solar)), false},
                     {"moon", "world.moon_phase." + std::string(moon_phase_name(moon_phase(sky.solar, sky.day))),
                      true}}};
        case 5:
            sky.paused = (argument & 1) != 0;
            return {sky.paused ? "chat.time.paused" : "chat.time.resumed", {}};
        default: {
            const auto kind = WeatherKind(argument % kWeatherKinds);
            sky.weather = kind;
            sky.fade = 4.0f;
            sky.meteo.held = true;
            sky.meteo.left = 360.0f;
            return {"chat.weather.changing", {weather_arg(kind)}};
        }
    }
}

}  // namespace mf::sky
