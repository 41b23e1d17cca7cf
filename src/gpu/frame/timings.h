#pragma once
// GPU timings of a frame's passes, the camera-meter readback and offscreen frames.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "gpu/frame/renderer.h"

namespace mf::gpu {

// The pass ending at timestamp k (1..14) is pass_names()[k - 1].
const std::array<std::string_view, 14>& pass_names();

// The order in which a frame writes its timestamps: uploads, the shadow maps, the near terrain,
// the models and plants, then the far terrain, whose fragments the trees and plants in front hide
// before they are shaded (so timestamp 5, after the horizon, is written after 6 and 7), the grass,
// the sky and the rest. With `sky_first` the sky's stamp follows the shadow maps' and the terrain
// runs from it; with `grass_early` the grass's stamp follows the terrain's and the models run from
// it. Each pass runs from the timestamp written before its own.
constexpr std::array<uint8_t, kTimestampsPerSlot> timestamp_write_order_of(ScenePassOrder order) {
    std::array<uint8_t, kTimestampsPerSlot> stamps{};
    size_t n = 0;
    for (uint8_t k : {0, 1, 2, 3})
        stamps[n++] = k;
    if (order.sky_first) stamps[n++] = 9;
    stamps[n++] = 4;
    if (order.grass_early) stamps[n++] = 8;
    for (uint8_t k : {6, 7, 5})
        stamps[n++] = k;
    if (!order.grass_early) stamps[n++] = 8;
    if (!order.sky_first) stamps[n++] = 9;
    for (uint8_t k : {10, 11, 12, 13, 14})
        stamps[n++] = k;
    return stamps;
}

// Fills the GPU fields of `stats` from raw ticks 0..14 and the period (ns per tick).
void fill_gpu_timings(const std::array<uint64_t, kTimestampsPerSlot>& ticks, float period, RenderStats& stats,
                      ScenePassOrder order = {});

// Reads the slot's previous timestamps without waiting; leaves the fields absent when unavailable
// or when nobody reads the pass timings.
// For a slot whose frame is done while no other frame is in flight (an offscreen frame): lavapipe
// answers a query read only once the whole device is idle.
void read_gpu_timings(Renderer& renderer, const rendu::Contexte& ctx, uint32_t slot, RenderStats& stats);

// Records, at the top of a frame in `slot` and before its queries are reset, the copy of the
// timestamps the slot's previous frame wrote into the slot's `timings` buffer (none before the
// slot's first frame, nor without timestamps, nor when nobody reads the pass timings); the
// frame's depth-copy barrier makes it visible to the host. The previous frame is done by then (its
// fence was waited before this frame was recorded), so the copy waits for nothing, and the frames
// in flight keep going while the host reads it at the slot's next use.
void copy_slot_timestamps(Renderer& renderer, VkCommandBuffer cmd, uint32_t slot);

// The GPU fields from the slot's timestamp copy, as its latest frame left it (the timings of the
// slot's frame before that one); absent when there is no copy, a timestamp in it was not
// available or nobody reads the pass timings now. Read once the slot's latest frame is done.
void read_copied_gpu_timings(const Renderer& renderer, const rendu::Contexte& ctx, uint32_t slot,
                             RenderStats& stats);

// ---- Pass statistics: what each pass drew, from pipeline-statistics queries

// Starts counting the passes of the next frame begun and of one frame in `every` after it when
// the device has pipeline-statistics queries: a query per pass and slot and, per slot, a buffer
// the slot's counts are copied into. False when the device has none; counting already started
// stays as it was.
rendu::Result<bool> start_pass_statistics(Renderer& renderer, const rendu::Contexte& ctx, uint32_t every = 1);
// Whether the frame numbered `frame` (Renderer::frames_begun once it began) counts its passes.
bool frame_counted(const Renderer& renderer, uint64_t frame);
// Stops counting and releases the queries and copies; the frames in flight must be done. An
// offscreen frame drawn while counting leaves its counts in `offscreen_counts`.
void stop_pass_statistics(Renderer& renderer, const rendu::Contexte& ctx);

// Records, at the top of a frame in `slot` before its queries are reset, the copy of the counts
// the slot's previous frame made (as copy_slot_timestamps does the timestamps); a slot whose
// previous frame counted nothing is left with no copy.
void copy_slot_statistics(Renderer& renderer, VkCommandBuffer cmd, uint32_t slot);

// The counts in the slot's copy, as its latest frame left it (those of the slot's frame before
// that one); none when there is no copy. Read once the slot's latest frame is done.
std::optional<PassStatistics> read_copied_pass_statistics(const Renderer& renderer,
                                                          const rendu::Contexte& ctx, uint32_t slot);

// Fragments rasterised per pixel of each camera pass (those after the shadow maps) the frame
// counted, over the camera's target of `width` × `height`; NaN for the other passes.
std::array<float, kCountedPassesPerSlot> camera_pass_overdraw(const PassStatistics& counts, uint32_t width,
                                                              uint32_t height);

// The four floats of the camera meter as the GPU last wrote them.
rendu::Result<std::array<float, 4>> read_measured(const Renderer& renderer, const rendu::Contexte& ctx);

// Begins a command buffer for one-time submission.
VkResult begin_frame_commands(const rendu::Contexte& ctx, VkCommandBuffer cmd);

// Renders one frame into `target` in slot 0, submits it and waits for the queue. With a readback
// buffer, the colour (width × height × bytes per pixel) then the scene depth (32-bit floats) are
// copied into it. The fog and far fade are the renderer's view range.
rendu::Result<RenderStats> render_offscreen(Renderer& renderer, const rendu::Contexte& ctx,
                                            const rendu::CibleRendu& target, const rendu::Tampon* readback,
                                            StreamingUpdate& update, const SceneInput& scene);

}  // namespace mf::gpu
