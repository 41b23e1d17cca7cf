#include "models/shared/weather_snapshot.h"

#include <mutex>

namespace mf::models {

namespace {
struct Guarded {
    std::mutex mutex;
    WeatherAmbience record;
    bool poisoned = false;
};
Guarded& ambience() {
    static Guarded g;
    return g;
}
}  // namespace

void write_weather_ambience(const std::function<void(WeatherAmbience&)>& write) {
    Guarded& g = ambience();
    std::lock_guard lock(g.mutex);
    try {
        write(g.record);
    } catch (...) {
        g.poisoned = true;
        throw;
    }
}

WeatherAmbience weather_ambience_snapshot() {
    Guarded& g = ambience();
    std::lock_guard lock(g.mutex);
    if (g.poisoned) return {};
    return g.record;
}

}  // namespace mf::models
