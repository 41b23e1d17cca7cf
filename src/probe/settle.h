#pragma once
// Bringing the world and the renderer to rest around one camera before a scene measures it.
#include <array>
#include <cstdint>
#include <functional>

#include "base/error.h"
#include "probe/context.h"

namespace mf::probe {

// Pumps streaming and renders until nothing is outstanding (failing with "streaming timed out
// at [x, y, z]" after `limit_seconds`), then up to 40 more frames until the light field is
// current and covers the eye.
Result<void> settle_light_field(ProbeContext& ctx, const ProbeCamera& camera, uint32_t limit_seconds);

// What the streaming settle loop does between its decisions: one pump of the world's streaming,
// whether the world is idle (nothing queued, building or waiting to be taken in), the whole
// seconds since the loop started and the pause between pumps.
struct SettleSteps {
    std::function<gpu::StreamingUpdate()> pump;
    std::function<bool()> idle;
    std::function<uint64_t()> elapsed_seconds;
    std::function<void()> pause;
};
// Pumps until idle, folding every pump's update into the harvest it returns; idleness is asked
// before the clock, so a world that turns idle on the last pump succeeds. Fails with "Habitat
// streaming timed out" once more than 64 whole seconds have passed.
Result<gpu::StreamingUpdate> settle_streaming(const SettleSteps& steps);
// The loop on a world around `focus`, pausing 2 ms between pumps.
Result<gpu::StreamingUpdate> settle_habitat_streaming(world::World& world, std::array<float, 3> focus);

}  // namespace mf::probe
