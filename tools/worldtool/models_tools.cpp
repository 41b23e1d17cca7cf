#include "models_tools.h"

#include <cmath>
#include <cstdio>

#include "models/shared/planet_seam.h"
#include "models/shared/weather_snapshot.h"
#include "world/planets/planets.h"

namespace mf::tools {

int run_planet_seam(uint8_t kind, uint64_t seed) {
    if (kind > 4) {
        std::fprintf(stderr, "worldtool: planet kinds are 0 to 4\n");
        return 2;
    }
    const int32_t p = world::planet_period(kind);
    const float half = float(p) / 2.0f;
    std::printf("planet kind %u, period %d: heights along z = 0 up to the seam at x = %.0f\n", kind, p,
                double(half));
    std::printf("%10s %10s %10s\n", "x", "blended", "raw");
    for (int d = 240; d >= 0; d -= 24) {
        const float x = half - float(d) - 0.5f;
        std::printf("%10.1f %10.3f %10.3f\n", double(x),
                    double(models::planet_height_wrapped(p, x, 0.0f, kind, seed, world::planet_height)),
                    double(world::planet_height(kind, seed, x, 0.0f)));
    }
    const float before =
        models::planet_height_wrapped(p, half - 0.01f, 0.0f, kind, seed, world::planet_height);
    const float after =
        models::planet_height_wrapped(p, half + 0.01f, 0.0f, kind, seed, world::planet_height);
    const float raw_step =
        world::planet_height(kind, seed, half - 0.01f, 0.0f) - world::planet_height(kind, seed, -half, 0.0f);
    std::printf("step at the wrap: blended %.4f, raw %.4f\n", double(std::abs(after - before)),
                double(std::abs(raw_step)));
    return 0;
}

int run_weather_snapshot() {
    const models::WeatherAmbience a = models::weather_ambience_snapshot();
    std::printf("weather ambience: %u %u %u %u\n", a.values[0], a.values[1], a.values[2], a.values[3]);
    return 0;
}

}  // namespace mf::tools
