#include <algorithm>
#include <cmath>

#include "save/world_save.h"

namespace mf::save {

void normalize_clock(Stored& stored) {
    const double length = stored.cycle && *stored.cycle > 1.0 ? *stored.cycle : 1100.0;
    const double v = stored.solar / length;
    stored.solar = (v - std::floor(v)) * 1440.0;
    stored.cycle = 1440.0;
}

Stored stored_from_time(float time) {
    Stored s;
    s.solar = std::fmod(static_cast<double>(time), 1440.0);
    if (s.solar < 0.0) s.solar += 1440.0;
    s.day = static_cast<uint32_t>(std::clamp(static_cast<double>(time) / 1440.0, 0.0, 4294967295.0));
    s.cycle = 1440.0;
    s.fade = 0.8f;
    s.weather = WeatherKind::Fair;
    s.paused = false;
    return s;
}

bool DimensionSave::initial() const {
    return std::holds_alternative<Overworld>(current) && !hell_unlocked && !moon_unlocked && !parked &&
           others.empty() && visited.empty();
}

bool initial_dimension(const DimensionSave& d) {
    return d.initial();
}

bool default_options(const world::GeneratorOptions& o) {
    return o == world::GeneratorOptions{};
}

}  // namespace mf::save
