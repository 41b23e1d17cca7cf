#pragma once
// The underworld end to end: the Hell world of the probe seed, its generation survey, the lava
// light at standing height, a fall into Hell, the nearest Ascension shrine and a lava-lit view.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "world/hell/hell.h"

namespace mf::probe {

// The probe seed when the options give none.
inline constexpr uint64_t kHellProbeSeed = 0x4D4F52524Full;

// 0.2126 R + 0.7152 G + 0.0722 B summed over the four-byte pixels (a short tail is ignored).
double frame_luma_sum(std::span<const uint8_t> pixels);
// Red above 200, green above 70, blue below 120 and red more than 100 above blue.
uint64_t count_lava_bright_pixels(std::span<const uint8_t> pixels);
// Red more than 20 above blue.
uint64_t count_red_dominant_pixels(std::span<const uint8_t> pixels);

// The survey's three checks: lava share 0.1 … 0.75, median cavern height an integer of at least
// 60, at least four biomes.
Result<void> check_hell_survey(const base::json::Value& survey);

// {"samples", "p10", "median", "p90"} of the sorted lava light samples, and whether the median
// is above 0.05 and the p90 above 0.3.
struct LavaLight {
    base::json::Value summary;
    bool lit = false;
};
LavaLight summarise_lava_light(std::vector<float> samples);

// A column with open cavern space: not solid, roof above the floor.
bool hell_open(const world::HellColumn& c);
// Open, not a lava fall, and no lava above the floor.
bool hell_dry(const world::HellColumn& c);
// Open, and a lava fall or lava above the floor.
bool hell_lava_lit(const world::HellColumn& c);

// The top of the drop onto the arrival floor y under a roof at `ceiling`: 10 below the roof,
// 36 above the floor at most, 2 at least.
int32_t hell_drop_top(int32_t y, int32_t ceiling);
// trunc((drop / 7 + 3) × 60) in single precision.
uint32_t hell_fall_ticks(int32_t drop);

// The nearest shrine of the 3 × 3 Hell cells of 352 blocks around the point (the first met on
// equal distance, dz outer and dx inner); none when no cell holds one.
std::optional<std::array<int32_t, 3>> nearest_shrine(
    float fx, float fz, const std::function<world::HellCell(int32_t, int32_t)>& cell_at);

// The first lava-lit column on rings 8, 12, … 116 blocks around (ax, az), 16 directions each:
// (X, top + 6, Z) with top its roof for a lava fall, else its lava level.
std::optional<std::array<float, 3>> lava_view_target(
    int32_t ax, int32_t az, const std::function<world::HellColumn(int32_t, int32_t)>& column_at);

Result<base::json::Value> run_hell_probe(ProbeContext& ctx);

}  // namespace mf::probe
