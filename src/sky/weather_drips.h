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

// Appends the sparks of the weather's ember sources, then the drops and splashes of its drip
// sources lit for the minute of the day (0–1439); no drops when the rain is 0.01 or less.
void weather_drip_instances(const WeatherState& weather, uint16_t minute,
                            std::vector<models::PosedPart>& out);

}  // namespace mf::sky
