#pragma once
// The rain and shelter scene: a plank house with eaves, an open yard and a small pit built by the
// spawn, then rain. The weather map must keep the floor inside dry and the yard wet, the pit must
// hold a puddle, water must drip off the eaves and the house must sound sheltered.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "sky/sky_record.h"
#include "world/stream/world_fwd.h"

namespace mf::sky {
struct WeatherState;
}

namespace mf::probe {

// Where the house stands: its centre column, the centre point and the floor level.
struct RainFixture {
    int32_t hx = 0, hz = 0;
    int32_t floor = 0;
    float cx = 0.0f, cz = 0.0f;
};

// The house 14 blocks east of the spawn, its floor one above the highest ground under the
// platform (at least 5).
RainFixture rain_fixture_at(const world::World& world);

// The stone platform with 12 blocks of air over it, the walls with their east doorway, the 9 x 9
// roof one block beyond the walls and the 2 x 2 pit in the yard; the site's trees are felled.
void build_rain_fixture(world::World& world, const RainFixture& f);
// Fells the model trees whose crowns reach over the platform; returns how many.
size_t clear_rain_site(world::World& world, const RainFixture& f);

// How much rain reaches height y in column (ix, iz): 1 off the map or on an unbuilt cell, 0 under
// a roof, 1 − density under leaves.
float rain_reach(const sky::WeatherState& state, int32_t ix, int32_t iz, float y);

// Rain held at full strength, the ground already soaked, the clock stopped in the morning.
sky::Stored rain_sky();

struct RainSpot {
    std::string_view name;
    glm::vec3 at{0.0f};
};
// The listening spots: inside the house, in the doorway, in the yard.
std::array<RainSpot, 3> rain_spots(const RainFixture& f);

// The warm-up, the map's reach, puddles and eaves, and the three listening spots, into the
// summary's "rain_map" and "sound"; "update_ms" is the last weather step's time.
base::json::Value::Object survey_rain_shelter(sky::WeatherState& state, sky::Stored& sky,
                                              const world::World& world, const RainFixture& f);

// The first failed check of the map and the sound with its message, or none.
std::optional<std::string> rain_shelter_failure(const base::json::Value::Object& summary);

Result<base::json::Value> run_rain_probe(ProbeContext& ctx);

}  // namespace mf::probe
