#pragma once
// What the player's surroundings are like: altitude, speed, air temperature, how hostile the
// air is and the readings of the rocket the player pilots. Read by the flight card.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"
#include "game/core/piloted_rocket.h"

namespace mf::world {
enum class WorldKind : uint8_t;
}

namespace mf::game {

struct PlayerReadout {
    bool piloting = false;
    float rocket_fuel = 0.0f;
    uint16_t count = 0;  // piloting: coal ore and charcoal in the pack; else the planet's air kind
    std::array<int32_t, 2> rocket_counters{2, 0};
    std::array<float, 3> vessel_values{};  // thrust level, a further value, flame level
    float tilt = 0.0f;                     // degrees
    uint8_t vessel_state = 0;
    float altitude = 0.0f;
    float speed = 0.0f;
    float vertical_speed = 0.0f;
    float rocket_factor = 1.0f;
    float temperature = 15.0f;  // °C
    float air_hazard = 0.0f;    // 0 breathable, 1 no air
    float rocket_value = 0.0f;
    float above_moon = 0.0f;
    bool show = false;
    bool space_like = false;
};

// `kind` is the kind of the world the player is in (the Moon, a planet or a home world), `lunar`
// whether the player is in the Moon's region, `space_ground` the top of the space cell under the
// player, `rocket` the rocket the player pilots.
PlayerReadout update_player_climate(const Player& player, uint16_t clock_minutes, world::WorldKind kind,
                                    bool lunar, std::optional<float> space_ground,
                                    const std::optional<PilotedRocket>& rocket);

}  // namespace mf::game
