#pragma once
// The space views scene ("sky"): the overworld's sky and space from fixed viewpoints (the zenith,
// the climb, orbit by day, at sunset and at night, the cloud mantle, the sky Moon and a stand on
// it), then a climb sweep of three look directions at 27 altitudes. Each image is measured,
// saved as a shot and held to fixed limits; the scene fails at the first that is not met.
#include <array>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"

namespace mf::probe {

struct ProbeContext;

// The sweep altitudes, in metres, in their order.
inline constexpr std::array<float, 27> kSweepAltitudes{
    500,  600,  700,  800,  900,  1000, 1100, 1200, 1350, 1500,  1700,  1900,  2100, 2300,
    2500, 2580, 2620, 2700, 3000, 3500, 4500, 6000, 8000, 10000, 12000, 15000, 20000};

// The short form's sweep: the first and last altitudes, the cloud mantle and the streaming
// ceiling between them.
inline constexpr std::array<float, 5> kShortSweepAltitudes{500, 1000, 2580, 8000, 20000};

// The altitudes at which the streaming gate is tried, and the answers it must give.
inline constexpr std::array<float, 4> kGateAltitudes{1000.0f, 1400.0f, 1250.0f, 1100.0f};

// "sweep-<direction>-<altitude, five digits>".
std::string sweep_shot_name(std::string_view direction, float altitude);

// The fixed limits of one view record, in order; the first failure's text.
Result<void> check_space_view(std::string_view name, const base::json::Value& record, float eye_y);
// The checks after the sweep on the "views" object: a dark space sky, a planet brighter than
// space, a darker night orbit. The gate answers are checked on their own (`check_stream_gate`).
Result<void> check_space_views(const base::json::Value& views);
Result<void> check_stream_gate(const std::array<bool, 4>& answers);

// Writes the 96 shots and returns the report; needs the GPU objects and the probe world.
Result<base::json::Value> run_space_probe(ProbeContext& ctx);

}  // namespace mf::probe
