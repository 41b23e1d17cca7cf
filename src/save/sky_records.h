#pragma once
// Saved forms of the sky and weather of the open world, and the planet ids every saved record
// names planets by.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json.h"
#include "sky/planets.h"
#include "sky/sky_record.h"

namespace mf::save {

using WeatherKind = sky::WeatherKind;

// A planet by its id; the value is the planet kind 0–7, and its saved name the planet's id.
enum class PlanetId : uint8_t { Verdance, Mycora, Glacia, Dunmar, Cindra, Belt, Tharros, Nereon };
constexpr std::array<std::string_view, 8> json_names(base::json::Tag<PlanetId>) {
    std::array<std::string_view, 8> names{};
    for (std::size_t k = 0; k < names.size(); ++k)
        names[k] = sky::PLANETS[k].id;
    return names;
}
static_assert(json_names(base::json::Tag<PlanetId>{})[static_cast<std::size_t>(PlanetId::Nereon)] ==
              "nereon");

// The sky record lives with the sky; the save reads and writes it whole.
using WeatherRolls = sky::Meteo;
using Stored = sky::Stored;

// Brings a read record's clock onto a 1440-minute day: older records count the day in 1100
// units (no cycle, or one of 1 or less).
void normalize_clock(Stored& stored);

// The sky of a world saved before it kept one: its clock from the game time (seconds).
Stored stored_from_time(float time);

}  // namespace mf::save
