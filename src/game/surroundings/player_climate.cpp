#include "game/surroundings/player_climate.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/core/player.h"
#include "sky/planets.h"
#include "world/seeds/world_kind.h"

namespace mf::game {

namespace {

struct PlanetAir {
    float temperature;
    float hazard;
};
// Verdance, Mycora, Glacia, Dunmar, Cindra, The Belt, Tharros, Nereon.
constexpr std::array<PlanetAir, 8> kPlanetAir{{{24.0f, 0.0f},
                                               {16.0f, 0.0f},
                                               {-70.0f, 0.75f},
                                               {-35.0f, 0.75f},
                                               {160.0f, 0.4f},
                                               {-120.0f, 1.0f},
                                               {-110.0f, 1.0f},
                                               {-200.0f, 1.0f}}};

float smooth01(float s) {
    return s * s * (3.0f - 2.0f * s);
}

}  // namespace

PlayerReadout update_player_climate(const Player& player, uint16_t clock_minutes, world::WorldKind kind,
                                    bool lunar, std::optional<float> space_ground,
                                    const std::optional<PilotedRocket>& rocket) {
    PlayerReadout r;
    const glm::vec3 p = player.position;
    const glm::vec3 v = player.velocity;
    const bool on_moon = kind == world::WorldKind::Moon;
    const bool on_planet = world::is_planet(kind);
    const auto planet = static_cast<uint8_t>(kind);  // 0–7 on a planet
    // The Belt and the two gas giants are open space.
    r.space_like = lunar || on_moon || (on_planet && planet >= 5);
    const bool away = on_moon || on_planet;

    if (on_planet) {
        r.temperature = kPlanetAir[planet].temperature;
        r.air_hazard = kPlanetAir[planet].hazard;
    } else {
        const float alt = r.space_like ? 40000.0f : p.y;
        const float base = 15.0f - 6.5f * std::min(alt, 11000.0f) / 1000.0f;
        const bool day = clock_minutes >= 360 && clock_minutes <= 1199;
        const float far = day ? 60.0f : -150.0f;
        const float e = std::clamp((alt - 1000.0f) / 1500.0f, 0.0f, 1.0f);
        r.temperature = base + smooth01(e) * (far - base);
        r.air_hazard = on_moon ? 1.0f : smooth01(std::clamp((p.y - 700.0f) / 300.0f, 0.0f, 1.0f));
    }

    float ground = 3.0f;
    if (r.space_like && !away)
        if (space_ground) ground = *space_ground;
    r.altitude = p.y - ground;
    r.speed = glm::length(v);
    r.vertical_speed = v.y;
    const float d = glm::length(p - glm::vec3(2600.0f, 6000.0f, -3400.0f)) - 1040.8f;
    r.above_moon = d > 0.0f && !away ? d : 0.0f;

    r.piloting = rocket.has_value() && player.mode == GameMode::Normal;
    if (r.piloting) {
        r.rocket_fuel = rocket->fuel;
        r.tilt = rocket->tilt;
        r.vessel_values = rocket->vessel_values;
        r.count = rocket->fuel_items;
    } else if (on_planet) {
        r.count = static_cast<uint16_t>(sky::PLANETS[planet].air);
    }
    r.show = r.space_like || away || r.rocket_factor < 0.999f || p.y > 350.0f || r.piloting;
    return r;
}

}  // namespace mf::game
