#pragma once
// Streaming chosen by altitude: kilometres above the overworld chunks are of no use and cost
// memory and worker time, while the far terrain below must still be drawn. Each frame the focus
// gets full near streaming, the far terrain alone, a park (every loaded chunk dropped at once) or
// nothing, by its height, its sinking speed and a small process-wide residency that lasts from
// frame to frame.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "world/seeds/world_kind.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

// Where the focus stands for streaming between frames.
struct Residency {
    enum class Kind : uint8_t { Ground, Parked, Returning };
    Kind kind = Kind::Ground;
    // Parked: where the far terrain was last asked for (x, z), and whether that request has not
    // yet brought a horizon back.
    std::optional<std::pair<float, float>> far;
    bool collecting = false;

    bool operator==(const Residency&) const = default;
};

// Heights in blocks, speeds in blocks per second.
inline constexpr float kNearOnHeight = 1200.0f;
inline constexpr float kNearOffHeight = 1300.0f;
inline constexpr float kParkHeight = 3200.0f;
inline constexpr float kReturnHeight = 2900.0f;
inline constexpr float kFarRefreshDistance = 3000.0f;
inline constexpr float kFarCeiling = 15000.0f;
inline constexpr float kLookAheadSeconds = 4.0f;

// What one frame streams.
enum class AltitudeStep : uint8_t {
    Near,       // stream_world
    FarOnly,    // the far terrain alone, near streaming off by the height hysteresis
    ParkedFar,  // the far terrain alone while parked; its horizon settles `collecting`
    Park,       // park_world
    Nothing,
};

// The height hysteresis of near streaming: on below 1300 while on, below 1200 while off. Updates
// `near_streaming` and answers it.
bool near_rule(bool& near_streaming, float y);
// The same rule on the process-wide flag that `altitude_stream` keeps, streaming nothing.
bool apply_near_rule(float y);

// One frame's decision for the focus (x, y, z) sinking or rising at `vy`. `parking` is false when
// the park switch is off or the world is not an overworld (Islands or Biomes): then only the near
// rule applies and the residency is not read. Updates the residency and the near flag.
AltitudeStep plan_altitude_step(Residency& residency, bool& near_streaming, bool parking, float x, float y,
                                float z, float vy);

// After a ParkedFar pass: collecting while the pass brought no horizon back.
void note_parked_far_pass(Residency& residency, bool horizon_came);

// The park switch MORROWFEN_SPACE_PARK as text: off only for exactly "0".
bool space_park_from(std::optional<std::string_view> value);
// The park switch of the process (base::space_park_on).
bool space_park_enabled();

// Drops every loaded chunk of the world at once, listing their keys (sorted) among the removed
// chunks; the wanted set is emptied so that the next stream_world chooses it from nothing.
StreamResult park_world(World& world);

// The far terrain alone around the focus: no chunk is built or removed. Nothing in Hell.
StreamResult stream_far_only(World& world, float x, float y, float z);

// Streams the world for the focus (x, y, z) moving at vertical speed `vy`, as the residency and
// the heights decide. Never fails.
StreamResult altitude_stream(World& world, float x, float y, float z, float vy);

// True while the residency is Parked; the frame skips its ground props then.
bool residency_is_parked();
// A copy of the residency, for reports and tests.
Residency current_residency();
bool near_streaming_flag();
// Back to Ground with near streaming on: a new world, a trip or a teleport.
void reset_altitude_streaming();

}  // namespace mf::world
