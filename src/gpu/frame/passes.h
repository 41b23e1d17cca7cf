#pragma once
// The frame's back end: the passes that record a front end's frame data (frame.h) — the two sun
// shadow maps, the scene pass into the HDR targets, the exposure, and the display
// pass with water and front glass into the target image.
#include <vulkan/vulkan.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <span>
#include <vector>

#include "gpu/frame/renderer.h"

namespace mf::gpu {

// Everything the passes of one frame share: the frame data of the front end and where to record.
struct PassFrame {
    Renderer& renderer;
    FrameResources& slot;
    uint32_t slot_index = 0;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    const FrameData& data;
    RenderStats& stats;
    // The far-voxel tiles of this frame, planned before the shadow passes: the far shadow map and
    // the camera pass skip the same tiles.
    std::optional<FarPassPlan> far_plan;
    // The pool this frame counts its passes' pipeline statistics in, none when it counts none
    // (frame_counted), and the timestamp ending the pass being counted, 0 for none.
    VkQueryPool counts_pool = VK_NULL_HANDLE;
    uint32_t counted_pass = 0;
    // The slot's hand-over queries written so far, and the triangles recorded since the work was
    // last handed over (by a query or a pass stamp).
    uint32_t hand_overs = 0;
    uint64_t since_hand_over = 0;
};

// Pipeline binds of the current frame; the frame recording resets it.
std::atomic<uint64_t>& pipeline_bind_counter();

// Whether the frames write their pass timestamps: when someone reads them, and on a CPU device
// always, for their hand-overs (Renderer::stamps_hand_over); never without a timestamp pool.
bool frame_writes_timestamps(const Renderer& renderer);
// Writes timestamp k of the slot at the end of a stretch (k = 0 at the top of the pipe).
void write_timestamp(const Renderer& renderer, VkCommandBuffer cmd, uint32_t slot, uint32_t k);
void write_timestamp(PassFrame& f, uint32_t k);
// Writes timestamp k at the top of the pipe, for a stretch that recorded nothing: it reads about
// the time of the timestamp before it. On lavapipe a timestamp at the end of a stretch hands
// the work so far to the rasterisers and starts a new batch of tiles, and a barrier after it waits
// for that batch; at the top of the pipe it joins the batch already open.
void write_timestamp_at_top(const PassFrame& f, uint32_t k);

// In a counted frame: ends the open pass's query and begins the query of the pass that
// timestamp k ends (k - 1 in pass_names(); 0 counts nothing). A query never crosses a
// rendering's begin or end.
void count_pass(PassFrame& f, uint32_t k);
// The same for the first pass of a rendering, with a pipeline of one vertex binding bound.
// Lavapipe applies the rendering's clears at its first draw and faults if a statistics query is
// open then: an empty draw applies them first.
void count_first_pass(PassFrame& f, uint32_t k);

// The viewport of the camera's views: the target itself, or for `draw_view_guarded` one
// `guard_band_factor` times its width and height centred on it (the scissor stays the target).
inline constexpr uint32_t guard_band_factor = 4;
VkViewport camera_viewport(uint32_t view, uint32_t width, uint32_t height);
// The view the camera passes of a w × h target draw in: draw_view_guarded when the device's
// largest viewport and its viewport bounds hold the wide viewport, else draw_view_camera.
uint32_t camera_view_for(const VkPhysicalDeviceLimits& limits, uint32_t width, uint32_t height);

// One synchronization2 image barrier over `range`.
void image_barrier(VkCommandBuffer cmd, VkImage image, const VkImageSubresourceRange& range,
                   VkImageLayout from, VkImageLayout to, VkPipelineStageFlags2 src_stage,
                   VkAccessFlags2 src_access, VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access);
// The same over mip 0, layer 0.
void image_barrier(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                   VkImageLayout to, VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access,
                   VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access);
// Copies a colour target just rendered (in COLOR_ATTACHMENT_OPTIMAL, drawn by any graphics stage)
// into `buffer` at `offset`, tightly packed; the target is left in TRANSFER_SRC_OPTIMAL.
void record_colour_copy(VkCommandBuffer cmd, VkImage image, uint32_t width, uint32_t height, VkBuffer buffer,
                        VkDeviceSize offset = 0);
void memory_barrier(VkCommandBuffer cmd, VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access,
                    VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access);
// One synchronization2 image transition over mip 0, layer 0, for `barriers`.
VkImageMemoryBarrier2 image_transition(VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                                       VkImageLayout to, VkPipelineStageFlags2 src_stage,
                                       VkAccessFlags2 src_access, VkPipelineStageFlags2 dst_stage,
                                       VkAccessFlags2 dst_access);
// The transitions (and the global barrier when given) as one barrier command. Lavapipe finishes
// all work recorded so far at every barrier command, so barriers recorded together cost one wait.
void barriers(VkCommandBuffer cmd, std::span<const VkImageMemoryBarrier2> images,
              const VkMemoryBarrier2* memory = nullptr);

// Shadow maps: each only when its matrix was rebuilt; timestamps 2 and 3 are written either way.
// The barrier after them makes the scene targets attachments, once every earlier frame on the queue
// is done reading them.
void record_shadow_passes(PassFrame& f);
// Terrain, horizon, models, plants, grass, sky, glass into the scene targets (timestamps 4–10).
void record_scene_pass(PassFrame& f);
// The scene targets to sampling, the display pass's depth to attachment, exposure dispatch, the
// target image to colour attachment (timestamp 11).
void record_exposure(PassFrame& f, VkImage target);
// Display conversion, water, front glass into the target image, already a colour attachment
// (timestamps 12–14).
void record_display_pass(PassFrame& f, VkImageView target_view);

// The index spans of a chunk's water head that the view of frustum `planes` can show: the water
// cells whose box, a block higher and lower for the waves and lowered by the curvature k as seen
// from `eye`, meets the frustum, neighbouring cells' spans joined. The whole head when the chunk
// has no water cells; none without a head. With `calm` (the sea lies flat: no waves and k 0) the
// boxes keep to where the water was built, and the spans are of the chunk's calm water where it
// has some. With `land`, a cell whose box lies wholly behind the land is left out too. With
// `pieces`, each piece of a cell kept (WaterPieces, of the list the spans count in) is tested the
// same way, its box taken as a cell's; a span its list does not cut where it begins draws whole. A
// cell's triangles that cannot ride the waves (PackedChunkMesh::water_still_counts) go in
// `still`, for the pipeline without the wave model, but in the calm list.
struct WaterHeadDraw {
    const DrawRange* range = nullptr;  // the index list the spans count in
    std::vector<IndexSpan> spans;
    std::vector<IndexSpan> still;
};
WaterHeadDraw water_head_spans(const PackedChunkMesh& packed, const std::array<glm::vec4, 6>& planes,
                               const glm::vec3& eye, float k, bool calm = false,
                               const LandDepth* land = nullptr, const WaterPieces* pieces = nullptr);

// The side of the square blocks of pixels a CPU device's rasterisers shade together: a triangle
// that touches a pixel of a block costs the whole block.
inline constexpr uint32_t kSkyBlock = 4;
// The scissors the sky draws through in a picture of width × height pixels: over the rows past the
// land (rows_past_land), bands of the rows of one row of blocks, each cut into the runs of blocks
// that hold a pixel the ground leaves open in the band's rows or the row on either side, or one
// beside such a pixel; a scissor goes on down through the next bands with the same run. The whole
// rows past the land when the depth knows no pixels of that picture. With `far`, the blocks the far
// land covers (far_sky_covers over the block's edges, half a pixel beyond its pixels' centres,
// through the land depth's camera) are left out too: of each column of blocks, from the bottom up
// to the first block that holds an open pixel and that the far land does not cover.
std::vector<VkRect2D> sky_scissors(const LandDepth& land, uint32_t width, uint32_t height,
                                   const FarSkyCover* far = nullptr);

// Whether the frame's still water lies flat, as the world vertices draw it: no wave height
// (`waves` x not above 0, or the wave mode in `camera_light` y at 1.5 or more) and no bend (the
// frame's globe curvature k not above 0).
bool water_lies_flat(const glm::vec4& waves, const glm::vec4& camera_light, float k);
// Whether the world vertices lift the frame's still water on the waves (water_lies_flat but for
// the bend): else the water pipeline without the wave model draws it all the same.
bool water_waves_stand(const glm::vec4& waves, const glm::vec4& camera_light);

}  // namespace mf::gpu
