#pragma once
// The frame routine's side of the `trace` option and of the renderer's statistics: the records
// of each drawn frame go to the trace file and the debug overlay.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diag/trace.h"
#include "world/stream/world_fwd.h"

namespace mf::game {
struct Player;
}
namespace mf::app {

struct App;
struct SceneTimes;

// The trace records of the open world and its player, with the renderer's last frame.
diag::FrameTraceRecords frame_trace_records(const world::World& world, const game::Player* player,
                                            const diag::RenderStats& render);

// The frame routine's own members of a trace line: the frame count, the frame's wall time
// ("frame_ms"), the shell's CPU times by system ("shell_ms", from `shell` in `diag::CpuSystem`
// order) and the scene assembly's stages ("scene_ms").
diag::Value::Object frame_trace_members(uint64_t frames, double frame_seconds,
                                        const std::array<float, 13>& shell, const SceneTimes& scene);

// The log's name for a holder of device memory: the render library's own origin texts ("bloc
// partagé (type n)", "cible de rendu", a sparse buffer's " (morceau épars)") in English, any other
// origin as it is.
std::string device_holder_label(std::string_view origin);

// A traced game counts its passes' fragments on one frame in this many: counting them costs the
// device's queue about a millisecond, and the trace's other frames are the ones a player gets.
inline constexpr uint32_t kTracedFramesPerCount = 16;

// Whether anyone reads the pass timings of the frames drawn now: the trace and the shown debug
// overlay do. The renderer copies and reads them back only then (a CPU device writes its stamps
// regardless, for the hand-overs they make).
bool pass_timings_read(const App& app);

// Called after each drawn frame has been submitted, with its statistics and its scene's stage
// times: keeps the statistics for the debug overlay and, with the `trace` option, appends the
// frame to the trace file (opened on the first frame; a trace that cannot be written is logged
// once and closed).
void note_rendered_frame(App& app, const diag::RenderStats& stats, const SceneTimes& scene);

// Sets the memory gauges from the open world and the renderer (chunks and their sections, chunk
// meshes, the horizon, staging buffers, malloc's free memory), at most once a second, and every
// ten seconds logs the memory summary and the largest holders of device memory.
void publish_memory_figures(App& app);

}  // namespace mf::app
