#pragma once
// Probe shots: the last offscreen frame as a PNG in the output folder, and the share of its
// pixels covered by geometry.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/context.h"

namespace mf::probe {

// Share of the depth samples (32-bit floats, after `colour_bytes` of colour) where geometry was
// drawn. The renderer clears depth to 0.0 and draws nearer surfaces larger (reversed depth), so a
// sample counts when it is above 0. A NaN never counts. Divides by colour_bytes / 4.
double depth_coverage(std::span<const uint8_t> readback, uint64_t colour_bytes);

// Writes an RGBA8 image (rows top to bottom) as "<name>.png" in `dir`; replaces an earlier file.
Result<void> write_shot_png(const std::filesystem::path& dir, std::string_view name,
                            std::span<const uint8_t> rgba, uint32_t width, uint32_t height);

// Writes an RGB8 image (rows top to bottom) at `path` with the encoder's default compression.
Result<void> write_rgb_png(const std::filesystem::path& path, std::span<const uint8_t> rgb, uint32_t width,
                           uint32_t height);
// The same for an RGBA8 image: the game's world pictures are written this way too.
Result<void> write_rgba_png(const std::filesystem::path& path, std::span<const uint8_t> rgba, uint32_t width,
                            uint32_t height);

// Reads back the last frame rendered with the context's readback buffer, writes
// "<name>.png" into the output folder and returns the frame's coverage (0..1).
Result<double> save_probe_shot(const ProbeContext& ctx, std::string_view name);

// The colour image (and, with depth, the depth floats after it) of the last frame.
Result<std::vector<uint8_t>> read_back(const ProbeContext& ctx, bool depth);

// Whether a frame of `camera` starts a new view: the first frame, or a camera whose eye, target or
// field of view differs from `last`'s; `last` becomes `camera`.
bool starts_new_view(std::optional<ProbeCamera>& last, const ProbeCamera& camera);

// Renders one frame of `camera` into the target with the readback attached, uploading `update`
// (and, on the run's first frame, the context's harvest before it).
// `time` is the day clock of the frame; `parts` are extra model parts (actors) to draw, and
// `instances` burning or lit items (drawn, and lighting the frame). `under_water` draws the view
// as seen from under the surface. `now` is the renderer's clock in seconds (its exposure and the
// light field's rebake pacing); without it the frame's clock stands at `time`, so a scene that
// holds the day still also holds the light field to the bakes it has. `push` places the player's
// feet in the grass (the point the meadow grass gives way around). A frame that starts a new view
// first clears the renderer's per-view scratch (`reset_render_scratch`).
Result<gpu::RenderStats> render_probe_frame(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                            gpu::StreamingUpdate& update,
                                            std::span<const gpu::PosedPart> parts = {},
                                            std::span<const world::ShapeInstance> instances = {},
                                            bool under_water = false, std::optional<double> now = {},
                                            std::optional<std::array<float, 3>> push = {});

// Renders `update`, then frames with nothing new to upload until the renderer's upload queue is
// empty: the last frame's figures, or the first error.
Result<gpu::RenderStats> render_until_uploaded(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                               gpu::StreamingUpdate& update,
                                               std::span<const world::ShapeInstance> instances = {},
                                               bool under_water = false);
// The same, then one frame more.
Result<gpu::RenderStats> render_settled_frame(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                              gpu::StreamingUpdate& update);

// A GPU error as the game's error.
Error gpu_error(const rendu::Error& error);

}  // namespace mf::probe
