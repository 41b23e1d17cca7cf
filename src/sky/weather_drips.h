#pragma once
// The rain's drips off eaves, leaves and overhangs as falling drops that stretch as they speed
// up and splash where they land.
#include <cstdint>
#include <vector>

namespace mf::models {
struct PosedPart;
}

namespace mf::sky {

struct WeatherState;

// Appends the drops and splashes of the weather's drip sources, lit for the minute of the day
// (0–1439); nothing when the rain is 0.01 or less.
void weather_drip_instances(const WeatherState& weather, uint16_t minute,
                            std::vector<models::PosedPart>& out);

}  // namespace mf::sky
