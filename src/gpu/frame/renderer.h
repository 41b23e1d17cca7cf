#pragma once
// The renderer: everything that stays on the GPU between frames (pipelines, texture arrays, chunk
// meshes, the two frame slots with their targets and buffers) and the recording of one frame into a
// command buffer the caller submits. Offscreen frames and GPU timings are in timings.h.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/thread.h"
#include "diag/stats_records.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/pipeline.h"
#include "gpu/frame/plant_levels.h"
#include "gpu/frame/texture.h"
#include "gpu/lights/light_field.h"
#include "gpu/models/legion_tiles.h"
#include "gpu/models/model_geometry.h"
#include "gpu/sky/planet_images.h"
#include "gpu/terrain/far_map_image.h"
#include "gpu/terrain/far_tiles.h"
#include "gpu/terrain/geometry.h"
#include "gpu/terrain/horizon_blocks.h"
#include "rendu/erreur.h"
#include "rendu/ressources.h"
#include "world/far/horizon.h"

namespace rendu {
struct Contexte;
}
namespace mf::world {
struct StreamResult;
struct SceneView;
}  // namespace mf::world

namespace mf::gpu {

inline constexpr uint32_t kFrameSlots = 2;
inline constexpr uint32_t kTimestampsPerSlot = 15;
// Queries of a slot after its pass timestamps that only hand work to the rasterisers.
inline constexpr uint32_t kHandOversPerSlot = 8;
inline constexpr uint32_t kQueriesPerSlot = kTimestampsPerSlot + kHandOversPerSlot;
// The first timestamp query of frame slot `slot`: its pass stamps, then its hand-overs.
inline constexpr uint32_t slot_first_query(uint32_t slot) {
    return kQueriesPerSlot * slot;
}
// The order of a scene pass where it departs from the usual one: the sky before the terrain
// (sky_goes_first), the grass right after the near terrain (grass_after_terrain).
struct ScenePassOrder {
    bool sky_first = false;
    bool grass_early = false;
    bool operator==(const ScenePassOrder&) const = default;
};
// A copied timestamp: its ticks, then its availability.
inline constexpr uint32_t kCopiedTimestampBytes = 16;
// Pipeline-statistics queries of a slot: one a pass, pass k (1..14) at the slot's first plus k - 1.
inline constexpr uint32_t kCountedPassesPerSlot = kTimestampsPerSlot - 1;
inline constexpr uint32_t slot_first_count(uint32_t slot) {
    return kCountedPassesPerSlot * slot;
}
// A pass's counts: primitives in, vertex-shader runs, primitives out of clipping, fragments
// rasterised (lavapipe counts also those the depth test then rejects, in 4 × 4 blocks).
inline constexpr uint32_t kPassCounts = 4;
using PassCount = std::array<uint64_t, kPassCounts>;
// One frame's counts by pass (pass_names() order); a pass the frame did not draw (a shadow map
// kept from before, the uploads) has none.
using PassStatistics = std::array<std::optional<PassCount>, kCountedPassesPerSlot>;
inline constexpr uint64_t kPoseBytes = 294'912;
inline constexpr uint64_t kSkyCellBytes = 252'000;

// Sizes of the shadow maps: a CPU device gets smaller ones.
uint32_t near_shadow_size(bool software);
uint32_t far_shadow_size(bool software);
// Edge of a figure colour page: a quarter of it (256) on a CPU device. There every page painted
// costs host memory for the whole session (a full-size colour page 5.6 MB with its mips, and a
// world with many kinds of creature and plant paints a hundred of them), and at the sizes a CPU
// device draws figures the finer levels are hardly read: a player seen from behind at arm's
// length draws the same at 256 as at 512.
uint32_t figure_colour_edge(bool software);
// Edge of a figure detail page: halved (256) on a CPU device for the same reason.
uint32_t figure_detail_edge(bool software);

// What the streaming pump hands to a frame.
struct StreamingUpdate {
    std::vector<world::ChunkKey> evicted;
    std::vector<QueuedChunkMesh> meshes;
    // A new far-terrain horizon mesh, replacing the one drawn so far.
    std::optional<world::HorizonMesh> horizon;
    // The far map images of the bake that made it (two bakes folded into one, see fold_far_bakes).
    std::shared_ptr<const world::FarBake> far_bake;
};

// The pump's result as a streaming update (meshes in the pump's order).
StreamingUpdate streaming_update_from(world::StreamResult&& result);
// Folds a later update into an earlier one not yet taken in: an eviction drops the chunk's queued
// mesh, a later mesh replaces an earlier one.
void merge_streaming_update(StreamingUpdate& into, StreamingUpdate&& next);

// The scene's world for an open World: its kind's round world and circumference, the curvature
// starting at `arrival`. The world session keeps it and eases its curvature every frame.
SceneWorld scene_world_of(const world::SceneView& world, const glm::vec3& arrival);
// The world's waves as they stand now, into a scene's world (which the game keeps from its arrival).
void take_scene_waves(SceneWorld& scene, const world::SceneView& world);

// A frame's counts, as the diagnostics records write them.
using UploadStats = diag::UploadStats;
using RenderStats = diag::RenderStats;

// Which shadow maps the latest frame redrew (the far map, the still near map) or made again
// (the live near map: moving casters over the still one), and how many times each so far.
struct ShadowRedraws {
    bool far = false;
    bool near = false;
    bool live = false;
    uint64_t far_count = 0;
    uint64_t near_count = 0;
    uint64_t live_count = 0;
};

// Per-slot resources: each frame slot's targets and buffers, released only when the slot comes
// round again.
struct FrameResources {
    // What the slot's live near map (`near_shadow`) was made from.
    LiveShadow near_live;
    // The live near map the slot's passes sample: a copy of the still one with the moving casters.
    rendu::CibleRendu near_shadow;
    VkDescriptorSet descriptor_set = VK_NULL_HANDLE;
    rendu::Tampon staging;
    rendu::Tampon frame_uniform;
    rendu::Tampon poses;
    uint64_t pose_bytes = kPoseBytes;  // the size binding 12 shows
    rendu::Tampon sky_cells;
    rendu::Tampon weather;
    std::vector<rendu::Tampon> release_list;
    uint64_t sky_generation = UINT64_MAX;
    // The renderer's sky-effects generation the slot's weather buffer holds.
    uint64_t sky_effects_generation = UINT64_MAX;
    // The slot's timestamps as its latest frame copied them at its start (those of the slot's frame
    // before it): 15 pairs of 64-bit ticks and availability, read at the slot's next use.
    rendu::Tampon timings;
    bool timestamps_recorded = false;
    bool timings_copied = false;
    // Likewise the slot's pass statistics while the renderer counts passes
    // (start_pass_statistics): per pass its counts and availability.
    std::optional<rendu::Tampon> statistics;
    bool statistics_recorded = false;
    bool statistics_copied = false;
    // The order the slot's latest scene pass drew in, which orders its timestamps
    // (timestamp_write_order_of); and that of the frame whose timestamps the copy holds.
    ScenePassOrder order;
    ScenePassOrder copied_order;
    bool recorded = false;
    // The slot's frames in a row that staged no chunk image, and whether the staging buffer's
    // pages were handed back since it last staged one (release_idle_staging).
    uint32_t idle_staging_frames = 0;
    bool staging_released = false;
    // The number of the latest frame recorded in the slot (begin_variant_frame), 0 before its first.
    uint64_t variant_frame = 0;
};

// A slot's frames in a row without a staged chunk image after which a software device hands the
// slot's staging pages back.
inline constexpr uint32_t kStagingIdleFrames = 8;

// A 1 × 1 one-layer array bound where the far map and the creature tiles go until their first
// bake writes their own images: the shaders sample it and see nothing.
struct StandInImage {
    FarMapImage image;
    VkSampler sampler = VK_NULL_HANDLE;
};

// The renderer's work that needs no device: decoding the block and tree pages, reading and
// packing the model shapes. Started on threads of its own while the window and device open;
// create_renderer takes each result once and does inline whatever was not started.
struct RendererPrep {
    JoinHandle<rendu::Result<PageArray>> material;
    JoinHandle<rendu::Result<PageArray>> trees;
    JoinHandle<rendu::Result<ModelGeometryImage>> geometry;

    RendererPrep() = default;
    RendererPrep(const RendererPrep&) = delete;
    RendererPrep& operator=(const RendererPrep&) = delete;
    // Waits for what was never taken, so no thread outlives the tables it reads.
    ~RendererPrep();
};
std::shared_ptr<RendererPrep> start_renderer_prep();

struct RendererOptions {
    // Small plain figure arrays instead of the painted pages (tests: the painted pages take
    // seconds and hundreds of megabytes).
    bool stand_in_figures = false;
    // The figure pages as BC7 even on a CPU device, which otherwise gets them decoded a layer at a
    // time as frames first draw them (tests compare the two pictures). Off: the driver's BC7
    // filtering rounds differently from ours, so the pictures would change, and the decoded
    // layers a world shows take less memory than the whole compressed arrays.
    bool compressed_figures_on_software = false;
    // The model shapes after the unit cube; none means the process-wide shape atlas.
    std::optional<std::span<const models::OrganicShape>> model_shapes;
    // Work started early by start_renderer_prep (its geometry is of the process-wide atlas, so it
    // is not used with model_shapes).
    std::shared_ptr<RendererPrep> prep;
    // The pipeline variants built when a frame first wants them rather than with the renderer
    // (the game: a world shows about half of them). Off, tests and benches get every variant at once.
    bool variants_on_demand = false;
};

// Figure arrays painted a layer at a time, when a frame first draws a model part that reads the
// layer (on a CPU device, where they are decoded: a few dozen of the 255 layers are seen in a
// world, and unpainted layers take no memory). An empty plan: the arrays were painted whole.
struct FigureFill {
    std::vector<FigureLayerSource> plan;
    std::vector<bool> painted;
    std::array<bool, 2> on_demand{};  // colour, detail
    std::array<uint32_t, 2> edges{};  // colour, detail: the page edge each array was made with
};

struct Renderer {
    ChunkMeshes meshes = make_chunk_meshes();
    std::vector<world::ChunkKey> eviction_set;
    std::array<FrameResources, kFrameSlots> frames;
    // The shadow maps the frame slots share, each drawn only when what it shows changed, with
    // what they were drawn from: the still near map (only ever copied into a slot's live map)
    // and the far map. Every use is ordered by barriers on the one queue.
    rendu::CibleRendu near_still_shadow;
    rendu::CibleRendu far_shadow;
    // The scene colour and depth, one pair for both slots: a frame makes them attachments again
    // only after every earlier reader on the queue, the other slot's exposure and display passes
    // too (record_shadow_passes).
    rendu::CibleRendu scene_color;
    rendu::CibleRendu scene_depth;
    // The scene depth for the display pass's depth test, one for both slots, which the display's
    // triangle writes from the scene's: a frame's pass waits for every earlier depth test on it on
    // the queue, the other slot's display pass too.
    rendu::CibleRendu depth_copy;
    ShadowCache near_cache;
    ShadowCache far_cache;
    std::vector<ActorPose> instances;
    // Every model shape (the unit cube first) in one device buffer.
    ModelGeometry model_geometry;
    rendu::Tampon camera_meter;
    // The corner indices of the most blades a grass patch draws, full then tapered
    // (`grass_index_buffer`).
    rendu::Tampon grass_indices;
    StandInImage stand_in;
    LegionTileImage legion_tiles;
    // The home world's map picture at binding 14.
    PlanetImages planet_images;
    // The relief map of the Moon, whose globe the sky draws, at binding 17.
    PlanetImages body_relief;
    FarMapGpu far_map;
    // The far-terrain horizon mesh in one host-visible buffer (vertices, then indices).
    std::optional<rendu::Tampon> horizon_buffer;
    DrawRange horizon_range;
    // Its triangles by block of the ground, in the order of the buffer's indices.
    std::vector<HorizonBlock> horizon_blocks;
    // The drawn horizon mesh's cards and vertices, for the frame statistics.
    uint64_t horizon_cards = 0;
    uint64_t horizon_vertices = 0;
    // The far-voxel tiles on the GPU and which of them are shown.
    FarSwap far_swap;
    // The far-voxel plan of the last frame, taken again while nothing it was made from changed.
    FarPlanCache far_plan_cache;
    // The land depth of the last frame, taken again while its view and ground are the same.
    LandDepthCache land_cache;
    // The terrain ranges past the land of the last frame's chunks, taken again while their inputs stay.
    KeptTerrainRanges terrain_ranges;
    // vkCmdDrawMultiIndexedEXT where the device has it: a far tile's runs in one draw.
    PFN_vkCmdDrawMultiIndexedEXT draw_multi_indexed = nullptr;
    // The radius in chunks of the resident disc the far terrain gives way to (near_cover_radius).
    int32_t near_cover = -1;
    PipelineSet pipelines;
    // When the variants built on demand go again, and how many frames were begun.
    VariantRetirement variant_retirement;
    uint64_t frames_begun = 0;
    SampledArray material_pages;
    SampledArray figure_color;
    SampledArray figure_detail;
    FigureFill figure_fill;
    SampledArray tree_pages;
    VkDescriptorPool descriptor_pool = VK_NULL_HANDLE;
    VkSampler linear_sampler = VK_NULL_HANDLE;
    VkSampler nearest_sampler = VK_NULL_HANDLE;
    VkSampler shadow_sampler = VK_NULL_HANDLE;
    VkQueryPool query_pool = VK_NULL_HANDLE;
    // Whether anyone reads the frames' pass timings: only then are they copied and read back.
    bool pass_timings = true;
    // On a CPU device the frames write their pass timestamps whether or not anyone reads them:
    // each one after the top of the pipe hands the binned work to the rasterisers, which then
    // shade it while the rest is recorded, and a frame without them is slower. A GPU runs the
    // draws as they come and writes them only for a reader.
    bool stamps_hand_over = false;
    // Pipeline statistics of each pass in each slot (slot_first_count), while the renderer counts
    // passes: the frame bench's counted frames and the game's trace (start_pass_statistics).
    VkQueryPool statistics_pool = VK_NULL_HANDLE;
    // While counting, the frames counted: the first one begun after counting started, then one in
    // `statistics_every` (start_pass_statistics); the others run no query.
    uint32_t statistics_every = 1;
    uint64_t statistics_first = 0;
    // The counts of the last offscreen frame drawn while counting. Lavapipe answers a statistics
    // query once (a second read adds its fragments again), so the frame reads them for everyone.
    std::optional<PassStatistics> offscreen_counts;
    uint32_t width = 0;
    uint32_t height = 0;
    // The view the camera passes draw in at this size (camera_view_for).
    uint32_t camera_view = draw_view_camera;
    // 0 waves, 1 the sea's wave height as a code colour, 2 flat water (FrameSettings::wave_mode).
    float wave_mode = 0.0f;
    // 1 draws each sea-surface pixel as its height (FrameSettings::water_readout); probes only.
    float water_readout = 0.0f;
    // Set by probe scenes around their second render of a view (FrameSettings::lighting_control).
    uint8_t lighting_control = 0;
    // Set by probe scenes around one render: 1 holds the exposure a frame before measured; a value
    // whose bits 1-2 read 2 leaves the lamps without light (FrameSettings::lamp_light_mode).
    uint8_t lamp_light_mode = 0;
    // The fallback tints switch (0 or 1), handed to the shaders in globe.z; no shader reads it yet.
    uint8_t fallback_tints = 0;
    uint32_t light_diag = 0;
    float sun_w = 0.32f;
    VkFormat format = VK_FORMAT_UNDEFINED;
    bool variants_on_demand = false;  // kept for the pipeline rebuild of a new display format
    // Frame-recording state.
    CameraSample camera_sample;
    FootprintHistory footprints;
    ShadowRedraws shadow_redraws;
    // Terrain changes in the near shadow map's volume, and in the far one's alone (FrameSettings).
    uint64_t near_uploads = 0;
    uint64_t far_uploads = 0;
    uint64_t far_casters = 0;  // far_casters_near at the last frame
    uint64_t close_uploads = 0;
    // How far the frame shows: handed by the owner from the player's setting (or the tool's
    // radius); the setting's default until then.
    world::ViewRange view;
    KnownLanterns known_lanterns;
    // The light clusters of the far front set's shown tiles (their lava glows), for the far lights.
    std::vector<FarLightCluster> far_light_clusters;
    SkyOverride sky_override;
    // The light field around the eye, computed on its own thread.
    LightField light_field;
    // The sky-effects block and its generation, bumped on every replacement.
    std::vector<std::byte> sky_effects;
    uint64_t sky_effects_generation = 0;
    // The optional model vertex steps (draw_model_* bits) every model draw takes instead of the
    // ones its instances need; none: each draw takes its own (tests compare the pictures).
    std::optional<uint32_t> model_steps;
    // On a CPU device, the triangles of the terrain, models, plants and far land recorded after
    // which the scene pass hands its work to the rasterisers (counted from the last hand-over or
    // pass stamp, up to kHandOversPerSlot a frame), so they shade it while the queue thread sets
    // up the next; 0: only at the pass stamps.
    uint64_t hand_over_triangles = 0;
    // On a CPU device, the largest target, in pixels, whose scene pass draws the sky first; 0:
    // the sky always comes after the grass. On a larger target shading the whole sky costs the
    // rasterisers more than the frame's start leaves them idle.
    uint64_t sky_first_pixels = 0;
    // On a CPU device the scene pass draws the grass right after the near terrain instead of
    // after the far land: the same pixels, and a shorter wait for the rasterisers at its end.
    bool grass_after_terrain = false;
    // The grass-thinning switch: while on, meadow grass is drawn with fewer blades.
    bool reduced_grass = false;
    // Leaves out the terrain's upward faces under the horizon of the nearer ground (cave floors
    // and ground behind a ridge); off, every face turned toward the eye is drawn.
    bool hide_floors = true;
    // Leaves out the terrain chunks, model parts and far-land tiles wholly behind the near ground,
    // judged against the frame's coarse depth of the land; off, all of them are drawn.
    bool hide_behind_land = true;
    // Leaves out of the draws of closed model parts the face directions of their shapes that turn
    // wholly away from the eye (`mark_turned_away`), and draws the closed parts on the figure path
    // culling their back faces; off, every face is handed to the rasteriser.
    bool hide_turned_away = true;
    // Draws the plant cells whose coarser shapes stand less than a pixel from their blades in
    // those shapes (plant_level_draws); off, every blade whole.
    bool coarse_plants = true;
    // Draws the creatures' and props' parts at the coarsest shape level whose error stays below a
    // pixel (collect_visible_shapes); off, every part at its full shape.
    bool coarse_parts = true;
    PlantLevels plant_levels;
};

// Whether the renderer's scene pass draws the sky before the terrain (`sky_first_pixels`).
inline bool sky_goes_first(const Renderer& r) {
    return uint64_t(r.width) * r.height <= r.sky_first_pixels;
}

// Turns the sky override on with `clock` and the four weather values, each clamped to 0..1.
void set_sky_override(Renderer& renderer, float clock, const std::array<float, 4>& weather);
// Turns it off: frames use their own clock and the default weather.
void clear_sky_override(Renderer& renderer);
// Forgets what earlier frames left for the next one: the camera and footprint history, the upload
// counters and the plants' and the parts' levels, and asks for every shadow map to be drawn afresh. The
// chunks, the lanterns noted from them, the sky override and every GPU object stay.
void reset_render_scratch(Renderer& renderer);
// Replaces the sky-effects block (empty clears it). Frames upload it when it is exactly 65,648
// bytes long and the all-zero block otherwise.
void set_renderer_block(Renderer& renderer, std::span<const std::byte> bytes);

rendu::Result<Renderer> create_renderer(const rendu::Contexte& ctx, uint32_t width, uint32_t height,
                                        VkFormat format, const RendererOptions& options = {});
rendu::Result<void> rebuild_world_gpu(Renderer& renderer, const rendu::Contexte& ctx, uint32_t width,
                                      uint32_t height, VkFormat format);
// Does not wait for the GPU: the caller has already waited.
void destroy_renderer(Renderer& renderer, const rendu::Contexte& ctx);
void write_frame_descriptors(Renderer& renderer, const rendu::Contexte& ctx);
// True exactly when the variable is set and its trimmed value is "0".
bool env_is_zero(const char* value);

// Takes in the update's chunk changes: evictions leave the queue and the GPU (their buffers join the
// slot's release list); a remesh of a resident chunk goes to the front of the queue, a mesh for a
// queued chunk replaces it in place, others join the back. The update's lists are emptied.
void apply_view_update(Renderer& renderer, FrameResources& slot, StreamingUpdate& update);

// The renderer's settings as the frame front end reads them, for frame slot `slot`.
FrameSettings frame_settings(const Renderer& renderer, uint32_t slot, bool software);

// Counts a frame of the slot that staged `staged` bytes of chunk images. On a software device the
// staging buffer is process memory: after kStagingIdleFrames frames in a row that staged nothing
// (the view has settled) its pages are handed back, and the next upload faults in only what it
// writes. Called once the slot's previous frame is done, so nothing still reads them.
void release_idle_staging(const rendu::Contexte& ctx, FrameResources& slot, uint64_t staged);

// Back end, first step: takes in the update and records the frame's chunk and horizon uploads
// (timestamps 0 and 1), filling the upload figures of `stats`.
rendu::Result<void> record_uploads(Renderer& renderer, const rendu::Contexte& ctx, uint32_t slot,
                                   VkCommandBuffer cmd, const glm::vec3& eye, StreamingUpdate& update,
                                   RenderStats& stats);
// Writes the frame's instance records to the slot's pose buffer, first replacing it by one of the
// next power of two (binding 12 rewritten, the old buffer released) when it is too small.
rendu::Result<void> write_pose_buffer(Renderer& renderer, const rendu::Contexte& ctx, uint32_t slot,
                                      std::span<const ActorPose> records);

// Back end, second step: writes the frame data's blocks to the slot and records its passes, ending
// with the target image in colour-attachment layout.
rendu::Result<void> record_frame(Renderer& renderer, const rendu::Contexte& ctx, uint32_t slot,
                                 VkCommandBuffer cmd, VkImage target, VkImageView target_view,
                                 const FrameData& data, RenderStats& stats);

// Records one frame into `cmd` (already begun) for frame slot `slot`: the uploads, the front end
// (build_frame) on the resident chunks, then the passes; the caller submits.
rendu::Result<RenderStats> render_frame(Renderer& renderer, const rendu::Contexte& ctx, uint32_t slot,
                                        VkCommandBuffer cmd, VkImage target, VkImageView target_view,
                                        const SceneInput& scene, StreamingUpdate& update);

// Records only the uploads of a frame whose scene nothing shows (a loading screen covers the
// window): the streamed meshes, far tiles and maps go on arriving, the scene is not drawn.
rendu::Result<void> record_stream_uploads(Renderer& renderer, const rendu::Contexte& ctx, uint32_t slot,
                                          VkCommandBuffer cmd, const SceneInput& scene,
                                          StreamingUpdate& update);

}  // namespace mf::gpu
