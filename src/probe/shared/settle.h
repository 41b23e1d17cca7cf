#pragma once
// Bringing the world and the renderer to rest around one camera before a scene measures it.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "probe/shared/context.h"
#include "world/stream/world.h"

namespace mf::probe {

// Tells a wait whose world stopped moving from one that is only slow on a loaded machine: it is
// stalled once `limit` has passed with the same mark (the world's counts), counted from the first
// call and from every change.
class ProgressGuard {
public:
    using Clock = std::chrono::steady_clock;
    explicit ProgressGuard(Clock::duration limit) : limit_(limit) {}
    bool stalled(const std::array<uint64_t, 4>& mark, Clock::time_point now = Clock::now());

private:
    Clock::duration limit_;
    std::optional<std::array<uint64_t, 4>> mark_;
    Clock::time_point since_{};
};

// The mark of a world's streaming and of the uploads still queued after a frame: a chunk loaded,
// started, queued or uploaded is progress.
std::array<uint64_t, 4> streaming_mark(const world::StreamCounts& counts, uint64_t upload_queued = 0);

// Whether the renderer's light field is current and its grid holds the camera's eye.
bool light_field_ready(const ProbeContext& ctx, const ProbeCamera& camera);

// Pumps streaming and renders until nothing is outstanding (failing with "streaming timed out
// at [x, y, z]" after `limit_seconds`), then up to 40 more frames until the light field is
// current and covers the eye.
Result<void> settle_light_field(ProbeContext& ctx, const ProbeCamera& camera, uint32_t limit_seconds);

// What streaming a fixture world to rest does between its decisions: a streaming pass at the eye,
// a frame taking an update, the world's counts after it, and whether the time allowed is up.
struct StreamedFrameSteps {
    std::function<gpu::StreamingUpdate()> pump;
    std::function<Result<gpu::RenderStats>(gpu::StreamingUpdate& update)> render;
    std::function<world::StreamCounts()> counts;
    std::function<bool()> out_of_time;
};
// Frames, each after a streaming pass (`first` going up with the first, before the pass's update),
// until streaming is at rest, a chunk is loaded (unless `need_loaded` is false) and no upload waits;
// rest is asked before the time, and a frame's error or `timed_out` ends the loop.
Result<void> render_until_streamed(const StreamedFrameSteps& steps, gpu::StreamingUpdate first,
                                   std::string_view timed_out, bool need_loaded);
// The loop on the context's world round the camera's eye, rendering `camera` at `time`, with
// `limit` allowed.
Result<void> render_until_streamed(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                   gpu::StreamingUpdate first, std::chrono::steady_clock::duration limit,
                                   std::string_view timed_out, bool need_loaded = true);

// What the light-field settle does between its decisions: one frame (with or without a streaming
// pass before it), whether streaming is at rest after it, whether the light field is current and
// holds the eye, the seconds since the start and a pause of some milliseconds.
struct LightFieldSteps {
    std::function<Result<void>()> frame;
    std::function<bool()> at_rest;
    std::function<bool()> field_ready;
    std::function<double()> elapsed_seconds;
    std::function<void(uint32_t ms)> pause;
};
// Frames until the field is ready, 40 at most with 40 ms between them; a field that never gets
// there is no failure (the caller measures what it gets). Returns whether it got there.
Result<bool> wait_for_light_field(const LightFieldSteps& steps);
// Frames 5 ms apart until streaming is at rest, failing with "streaming timed out at " + `eye`
// once `limit_seconds` have passed, then waits for the light field as above.
Result<void> settle_light_field_steps(const LightFieldSteps& steps, uint32_t limit_seconds,
                                      const std::array<float, 3>& eye);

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

// What taking one shot does between its decisions: render a frame taking an update, pump the
// world's streaming at the eye, the whole seconds since the shot began, the pause before a pump.
struct ShotFrameSteps {
    std::function<Result<gpu::RenderStats>(gpu::StreamingUpdate& update)> render;
    std::function<gpu::StreamingUpdate()> pump;
    std::function<uint64_t()> elapsed_seconds;
    std::function<void()> pause;
};
// Renders with `update` first, then again while chunk meshes wait to go up, and while the far
// terrain planned around the eye is not all shown: its tiles at a new eye arrive only through
// streaming, so every such frame follows a pump. The far terrain is waited for 64 whole seconds
// at most; the shot is then taken as it stands.
Result<void> render_until_whole(const ShotFrameSteps& steps, gpu::StreamingUpdate update,
                                std::string_view name);

// Settles streaming around the camera's eye, then renders the camera at `time` (no actors) until
// it is whole as above; the last frame is left in the target for a shot.
Result<void> settle_and_draw(ProbeContext& ctx, const ProbeCamera& camera, float time, bool under_water,
                             std::string_view name);

}  // namespace mf::probe
