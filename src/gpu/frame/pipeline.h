#pragma once
// Everything the renderer binds to draw: the one descriptor-set layout every shader shares, the
// pipeline layout, the eighteen graphics pipelines and the exposure compute pipeline, built from
// the sixteen shader modules compiled into the program, and variants of some graphics pipelines
// that leave out the steps a draw or a frame cannot show (a software rasteriser runs every step of
// a shader for every fragment). Pipelines use dynamic rendering and are created through the
// context's pipeline cache.
#include <vulkan/vulkan.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "gpu/frame/surface_codes.h"
#include "rendu/erreur.h"

namespace rendu {
struct Contexte;
}

namespace mf::gpu {

// The scene colour format ("HDR") and the depth format of every graphics pipeline.
inline constexpr VkFormat hdr_format = VK_FORMAT_R16G16B16A16_SFLOAT;
inline constexpr VkFormat depth_format = VK_FORMAT_D32_SFLOAT;
// The display format of offscreen targets (probes, thumbnails).
inline constexpr VkFormat offscreen_display_format = VK_FORMAT_R8G8B8A8_UNORM;

// The push-constant range: the vertex stage's `Draw` block.
inline constexpr uint32_t draw_push_constant_size = 4;

// Descriptor bindings of set 0 that hold images (the block bindings are in frame.h).
inline constexpr uint32_t tiles_binding = 1;
inline constexpr uint32_t shadow_map_binding = 2;
inline constexpr uint32_t scene_color_binding = 3;
inline constexpr uint32_t scene_depth_binding = 4;
inline constexpr uint32_t figure_color_binding = 5;
inline constexpr uint32_t far_shadow_map_binding = 6;
inline constexpr uint32_t figure_detail_binding = 7;
inline constexpr uint32_t tree_tiles_binding = 10;
inline constexpr uint32_t far_map_binding = 13;
inline constexpr uint32_t planet_image_binding = 14;
inline constexpr uint32_t legion_color_binding = 15;
inline constexpr uint32_t body_relief_binding = 17;

// One binding of the shared set layout.
struct BindingDesc {
    uint32_t binding;
    VkDescriptorType type;
    VkShaderStageFlags stages;
};
// The seventeen bindings in the order they are handed to Vulkan (binding 11 does not exist).
std::span<const BindingDesc> descriptor_bindings();

enum class VertexKind : uint8_t { None = 0, Patch = 1, Terrain = 2, Model = 3, FarVoxel = 4 };
// Write: every fragment's depth replaces the target's (the display pass sets the depth its water
// and glass test against from the scene's).
enum class DepthMode : uint8_t { Off = 0, Test = 1, TestWrite = 2, Write = 3 };

// What one graphics pipeline is built from.
// Whether writing to `format` applies the sRGB encoding (the display conversion then outputs linear
// values).
bool format_encodes_srgb(VkFormat format);

// The terrain and plant pipelines come in variants that leave out the steps a frame or a chunk does
// not need: bit 0 a quiet frame (`near_surface_is_quiet`), bit 1 a dry one under a fair sky
// (`near_surface_is_dry` and `sky_view_is_fair`), bit 2 a chunk without lava in a frame without
// lamp light (`chunk_surface_is_glowless`).
inline constexpr size_t kSurfaceVariants = 8;
constexpr uint32_t surface_variant(bool quiet, bool dry, bool glowless = false) {
    return (quiet ? 1u : 0u) | (dry ? 2u : 0u) | (glowless ? 4u : 0u);
}

// The sky pipeline comes in variants the same way: bit 0 a plain view (`sky_view_is_plain`), bit 1
// a fair sky (`sky_view_is_fair`), bit 2 an eye too low to see the planet below it
// (`sky_view_is_grounded`).
inline constexpr size_t kSkyVariants = 8;
constexpr uint32_t sky_variant(bool plain, bool fair, bool grounded = false) {
    return (plain ? 1u : 0u) | (fair ? 2u : 0u) | (grounded ? 4u : 0u);
}

// The display pipeline comes in variants the same way: bit 0 a calm view (`display_view_is_calm`),
// bit 1 a view without halos (`display_view_is_bare`), bit 2 a view without flame halos
// (`display_view_is_flameless`).
inline constexpr size_t kDisplayVariants = 8;
constexpr uint32_t display_variant(bool calm, bool bare, bool flameless = false) {
    return (calm ? 1u : 0u) | (bare ? 2u : 0u) | (flameless ? 4u : 0u);
}

struct PipelineDesc {
    uint32_t color_count = 1;  // 0: depth only
    VkFormat color_format = VK_FORMAT_UNDEFINED;
    std::span<const std::byte> vertex_code;
    std::optional<std::span<const std::byte>> fragment_code;
    bool two_sided = false;
    bool blend = false;
    DepthMode depth = DepthMode::TestWrite;
    VertexKind vertex_kind = VertexKind::None;
    // Vertex constant 1: the geometry is the water sub-mesh, whose tile codes carry water data.
    bool water_mesh = false;
    // Vertex constant 7: no vertex of the water rides the waves (water_rides_waves), so the wave
    // model is left out.
    bool still_water = false;
    // Vertex constant 2: the geometry may be far geometry (`draw_far_voxels` in the draw word),
    // which blends toward the far map's height. No pipeline of the table draws such geometry.
    bool far_geometry = false;
    // Vertex constant 4: the draws may hold the horizon's tree cards, which only the card blocks of
    // the horizon mesh do.
    bool horizon_cards = false;
    // Vertex constant 5: the geometry may hold swaying stalks, which only the plant sub-meshes do
    // (no block face takes a stalk code).
    bool stalk_sway = false;
    // Fragment constant 2: the one page path of the model surface kept (a `ModelPages` value; 0
    // keeps every path).
    uint32_t model_pages = 0;
    // Fragment constant 3: the display conversion of a calm view (no rain, flash or water over
    // the eye), without the weather and underwater steps.
    bool calm_view = false;
    // Fragment constant 4: the world surface of a quiet frame (`near_surface_is_quiet`), without
    // the lantern, mining-crack and far-map steps.
    bool quiet_surface = false;
    // Fragment constant 5: the world surface of a dry frame under a fair sky (`near_surface_is_dry`,
    // `sky_view_is_fair`), without the wetness and rain-ripple steps and the cloud shadow's
    // altocumulus and mantle decks.
    bool dry_surface = false;
    // Fragment constant 6: the display conversion of a view without halos
    // (`display_view_is_bare`), without the flame and far-light halo steps.
    bool bare_view = false;
    // Fragment constant 7: the sky of a plain view (`sky_view_is_plain`), without the Hell, Moon,
    // night, aurora, sky-body and rainbow steps.
    bool plain_sky = false;
    // Fragment constant 8: the display conversion of a view without lanterns
    // (`display_view_is_flameless`), without the flame halo step.
    bool flameless_view = false;
    // Fragment constant 9: the sky under a fair sky (`sky_view_is_fair`), without the altocumulus
    // and mantle decks.
    bool fair_sky = false;
    // Fragment constant 12: the sky of an eye too low to see the planet below it
    // (`sky_view_is_grounded`), without the planet and solar-body steps.
    bool grounded_sky = false;
    // Vertex constant 3 of the model vertices: the optional vertex steps kept (draw_model_* bits;
    // `model_page_steps` of the pipeline's page path).
    uint32_t model_steps_kept = 0xFFFFFFFFu;
    // Fragment constant 10: the world surface of plants alone (the plant and grass pipelines), each
    // flat in its colour without the page lookup.
    bool plant_surfaces = false;
    // Fragment constant 11 of the model surface: the parts drawn are dissolving between two tree
    // detail levels, each showing on its share of the pixels.
    bool dissolving_parts = false;
    // Fragment constant 13: the world surface of chunks without lava in a frame without lamp light
    // (`chunk_surface_is_glowless`), without the lava-glow and lamp-bounce steps.
    bool glowless_surface = false;
    // Fragment constant 14: surface wholly beyond the near shadow map (`box_is_beyond_near_shadow`),
    // without the near map's lookup.
    bool beyond_near_shadow = false;
};

// The vertex input state of a kind: bindings and attributes, pointing into static tables.
struct VertexInput {
    std::span<const VkVertexInputBindingDescription> bindings;
    std::span<const VkVertexInputAttributeDescription> attributes;
};
VertexInput vertex_input(VertexKind kind);

// The twenty-two embedded modules.
enum class ShaderModule : uint8_t {
    WorldVertex,
    ModelVertex,
    GrassVertex,
    FullScreenVertex,
    WorldFragment,
    HorizonFragment,
    SkyFragment,
    GlassFragment,
    FrontGlassFragment,
    WaterFragment,
    DisplayFragment,
    ExposureCompute,
    FarVoxelVertex,
    FarVoxelFragment,
    FarVoxelOpenFragment,
    HorizonOpenFragment,
    ShadowVertex,
    ShadowFarVoxelVertex,
    ModelFragment,
    ModelGlassFragment,
    ModelFrontGlassFragment,
    ModelOpenFragment,
};
inline constexpr size_t shader_module_count = 22;
// The SPIR-V of a module, as compiled into the program.
std::span<const std::byte> shader_code(ShaderModule module);
std::string_view shader_module_name(ShaderModule module);

struct PipelineVariantBuilds;

// The model pipelines with a twin that culls back faces (`PipelineSet::model_tree_culled`).
inline constexpr size_t kCulledTreeTwins = 12;

struct PipelineSet {
    VkPipeline horizon = VK_NULL_HANDLE;
    VkPipeline terrain = VK_NULL_HANDLE;
    VkPipeline models = VK_NULL_HANDLE;
    VkPipeline models_fading = VK_NULL_HANDLE;
    VkPipeline glass = VK_NULL_HANDLE;
    VkPipeline front_glass = VK_NULL_HANDLE;
    VkPipeline glass_models = VK_NULL_HANDLE;
    VkPipeline front_glass_models = VK_NULL_HANDLE;
    VkPipeline plants = VK_NULL_HANDLE;
    VkPipeline grass = VK_NULL_HANDLE;
    VkPipeline shadow_terrain = VK_NULL_HANDLE;
    VkPipeline shadow_models = VK_NULL_HANDLE;
    VkPipeline sky = VK_NULL_HANDLE;
    VkPipeline water = VK_NULL_HANDLE;
    // The water pipeline without the wave model, for the water that cannot ride the waves.
    VkPipeline water_still = VK_NULL_HANDLE;
    VkPipeline water_blended = VK_NULL_HANDLE;
    VkPipeline display = VK_NULL_HANDLE;
    VkPipeline far_voxels = VK_NULL_HANDLE;
    // Far-voxel face meshes into the far shadow map (depth only).
    VkPipeline shadow_far_voxels = VK_NULL_HANDLE;
    VkPipeline exposure = VK_NULL_HANDLE;
    // The model pipeline once more for each page path but the first (`ModelPages` order, entry 0
    // unused): a software rasteriser runs every path of a shader for every fragment, so each run
    // of instances on one path draws through the pipeline holding that path alone.
    std::array<VkPipeline, kModelPageKinds> model_pages{};
    // The model pipeline for each page path (entry 0: every path) without the lantern, crack,
    // far-map and wetness steps and the decks a fair sky leaves open, for frames whose model parts
    // are quiet and dry as the terrain's `surface_variant(true, true)` is.
    std::array<VkPipeline, kModelPageKinds> model_pages_still{};
    // The same without the lantern, crack and far-map steps only, for frames whose model parts are
    // quiet but wet (rain, or puddles in the weather map): the wetness stays.
    std::array<VkPipeline, kModelPageKinds> model_pages_quiet{};
    // The model pipeline of the tree-page path with the open model module, whose depth test runs
    // before the shading, for parts that can never be cut (`ModelGeometry::uncut`); whole, quiet
    // and dry, and quiet but wet, as above.
    VkPipeline model_tree_open = VK_NULL_HANDLE;
    VkPipeline model_tree_open_still = VK_NULL_HANDLE;
    VkPipeline model_tree_open_quiet = VK_NULL_HANDLE;
    // The six pipelines of the tree-page path above (`model_pages`, `model_pages_still` and
    // `model_pages_quiet` at the tree page, then the three open ones), then the three of the
    // animated-page path (the tree levels: the upper tree with its root as blocks) and the three of
    // the figure path, once more, in that order, culling back faces, for runs of closed shapes
    // (`ModelGeometry::closed`, and `closes` on the figure path): half the triangles of a closed
    // shape face away, and a software rasteriser sets up and bins every triangle it does not cull.
    std::array<VkPipeline, kCulledTreeTwins> model_tree_culled{};
    // The far-voxel pipeline with the open far-voxel module (early depth tests, no discard), for
    // tiles wholly beyond the loaded chunks that are not fading.
    VkPipeline far_voxels_open = VK_NULL_HANDLE;
    // Both far-voxel pipelines without the wetness and rain-ripple steps, for dry frames
    // (`near_surface_is_dry`).
    VkPipeline far_voxels_dry = VK_NULL_HANDLE;
    VkPipeline far_voxels_open_dry = VK_NULL_HANDLE;
    // The four far-voxel pipelines above once more without the lantern, crack and far-map steps,
    // for the tiles no lantern, mined block or light pool reaches and nearer than where the far
    // map's colour begins (`far_tile_is_quiet`): `_quiet` wet, `_still` dry, as the model pages'.
    VkPipeline far_voxels_quiet = VK_NULL_HANDLE;
    VkPipeline far_voxels_still = VK_NULL_HANDLE;
    VkPipeline far_voxels_open_quiet = VK_NULL_HANDLE;
    VkPipeline far_voxels_open_still = VK_NULL_HANDLE;
    // The eight far-voxel pipelines above once more without the near shadow map's lookup, for the
    // tiles wholly beyond that map (`far_tile_is_beyond_near_shadow`), by `far_beyond_near_index`.
    std::array<VkPipeline, 8> far_voxels_beyond_near{};
    // The horizon pipeline with the open horizon module (early depth tests, no discard, no cards),
    // for the ring blocks wholly beyond the loaded chunks.
    VkPipeline horizon_open = VK_NULL_HANDLE;
    // The display pipeline without the steps a view does not need, by `display_variant` (entry 0
    // unused: the whole conversion is `display`).
    std::array<VkPipeline, kDisplayVariants> display_variants{};
    // The sky pipeline without the steps a view does not need, by `sky_variant` (entry 0 unused:
    // the whole sky is `sky`).
    std::array<VkPipeline, kSkyVariants> sky_variants{};
    // The terrain, plant and grass pipelines without the steps a frame does not need, by
    // `surface_variant` (entry 0 unused: the whole surface is `terrain`, `plants` and `grass`).
    std::array<VkPipeline, kSurfaceVariants> terrain_variants{};
    std::array<VkPipeline, kSurfaceVariants> plants_variants{};
    std::array<VkPipeline, kSurfaceVariants> grass_variants{};
    // The variants above (and `far_voxels_open`, `horizon_open`) not built with the set: a frame that wants
    // one asks for it and draws through the whole pipeline until it is built. Null when every variant was
    // built with the set.
    std::shared_ptr<PipelineVariantBuilds> on_demand;
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
};

// One row of the graphics pipeline table: its name, where it lives in the set, and its states
// (the colour format left undefined where the display format goes, HDR elsewhere).
struct GraphicsPipelineRow {
    std::string_view name;
    VkPipeline PipelineSet::*slot;
    ShaderModule vertex;
    std::optional<ShaderModule> fragment;
    bool display_target;  // colour is the display format rather than HDR
    uint32_t color_count;
    bool two_sided;
    bool blend;
    DepthMode depth;
    VertexKind vertex_kind;
};
// The nineteen rows, in build order.
std::span<const GraphicsPipelineRow> graphics_pipeline_table();
// Whether the table's pipeline in `slot` is one a world can go long without, built with the
// variants when they are left for later: the glass (drawn only while chunk glass or glass parts
// are in view; the front glass parts' pipeline is drawn by no pass), the dissolving tree parts'
// and the far horizon mesh's, drawn through nothing (the dissolving parts whole through `models`)
// until built; and the whole terrain, plant, grass, sky, display and far-voxel pipelines, which
// only frames with lanterns, mining, rain, puddles, night, the Moon or water over the eye need (a
// daytime frame in fair weather draws through their stand-in variants).
bool row_on_demand(VkPipeline PipelineSet::*slot);

// The variants of the terrain, plant and grass, sky and display pipelines that a daytime
// overworld frame in fair weather draws through (with `far_voxels_dry` for the far voxels). They
// are built with the set even when the other variants are left for later, and stand in for their
// whole pipelines until those are built. So are `far_voxels_still` and `far_voxels_open_still`,
// which such a frame draws its quiet far tiles with.
inline constexpr uint32_t kSurfaceStandIn = surface_variant(true, true, true);
inline constexpr uint32_t kSkyStandIn = sky_variant(true, true, true);
inline constexpr uint32_t kDisplayStandIn = display_variant(true, true, true);
// The description built for a row and a display format.
PipelineDesc pipeline_desc(const GraphicsPipelineRow& row, VkFormat display_format);

// Invalid code gives "input length not divisible by 4" or "input missing SPIR-V magic number";
// byte-swapped SPIR-V is accepted.
rendu::Result<VkShaderModule> create_shader_module(const rendu::Contexte& contexte,
                                                   std::span<const std::byte> code);
rendu::Result<VkPipeline> build_pipeline(const rendu::Contexte& contexte, VkPipelineLayout layout,
                                         const PipelineDesc& desc);
// On failure everything made before the failing step is destroyed again. With
// `variants_on_demand` the variant pipelines and the table's rows that `row_on_demand` names are
// left empty until a frame asks for them (each takes about 2.4 MiB of a software driver's memory
// for as long as the device lives, and a world in one weather uses about half).
rendu::Result<PipelineSet> create_pipelines(const rendu::Contexte& contexte, VkFormat display_format,
                                            bool variants_on_demand = false);
// Destroys every pipeline and layout of the set (null ones are skipped), with the variants built
// on demand, and clears the set.
void destroy_pipelines(const rendu::Contexte& contexte, PipelineSet& set);

// The quiet far-voxel pipeline's slot (`PipelineSet::far_voxels_quiet` and its three twins) for a
// tile drawn through the open module or the cutting one, in a dry frame or a wet one.
const VkPipeline& far_quiet_slot(const PipelineSet& set, bool open, bool dry);
// The entry of `PipelineSet::far_voxels_beyond_near` twinning the far-voxel pipeline of a tile
// drawn through the open module or the cutting one, in a dry frame or a wet one, quiet or not.
constexpr size_t far_beyond_near_index(bool open, bool dry, bool quiet) {
    return (open ? 1u : 0u) | (dry ? 2u : 0u) | (quiet ? 4u : 0u);
}
// The variant (or on-demand row) in `slot`, a member of `set`, when it is built; otherwise
// `whole`, and a pipeline built on demand is asked for on its own thread.
VkPipeline variant_or(PipelineSet& set, const VkPipeline& slot, VkPipeline whole);
// The slot of `model_tree_culled` twinned with `slot`, when `slot` is one of the tree-page path's
// six or the animated-page or figure path's three; none for any other.
const VkPipeline* culled_tree_twin(const PipelineSet& set, const VkPipeline& slot);
// The whole pipeline in `whole`, a member of `set`, when built; else `stand_in`, and the whole
// pipeline is asked for.
VkPipeline whole_or(PipelineSet& set, const VkPipeline& whole, VkPipeline stand_in);
// The pipeline that draws variant `v` of a family: its whole pipeline in `whole` (variant 0) and
// the variants in `variants` (entry 0 unused), members of `set`. Variant `v` when built (asked for
// when not), else a built one that leaves out only steps `v` leaves out (the one leaving out the
// most, the whole pipeline last): it draws the same pixels. When none is built, the family's
// `stand_in` variant, built with the set, or once that has gone, the built variant that leaves out
// the most of its steps.
VkPipeline family_pipeline(PipelineSet& set, const VkPipeline& whole, std::span<const VkPipeline> variants,
                           uint32_t v, uint32_t stand_in);
// Puts the variants built since the last call into their slots; with `wait`, first waits until
// every variant asked for is built (but those waiting for the variant they replace to go, see
// begin_variant_frame). Returns how many it put in. The thread that records frames calls it
// between frames.
size_t take_built_variants(PipelineSet& set, bool wait = false);

// When a variant built on demand is destroyed again. The model pipelines' page paths, their open
// tree and culling pipelines and the open far-voxel pipelines go: while one is built again its
// draws go through a pipeline built with the set that draws the same pixels (the whole model
// pipeline, the two-sided one, the plain far-voxel one). A variant of the terrain, plant, grass,
// sky, display or far-voxel family (its stand-in too) goes only while a pipeline of its family that
// leaves out fewer of the steps is built, which draws its frames until it is built again; so each
// family keeps the variants no other built one can draw for. Their whole pipelines stay once built.
//
// A variant goes once a frame has asked for or drawn with another variant of the same draw (one
// that differs from it only in the quiet and dry steps: the weather or the lanterns changed) and
// not with it since, it has not been asked for or drawn with for `idle_seconds`, no frame that
// drew with it may still be running, and it was built at least `keep_seconds` ago. The last rule
// bounds the rebuilds of a weather that keeps turning to one a variant in that time. A variant
// asked for while another of its draw is about to go is built only once that one has gone, so the
// driver holds one set of them rather than both.
struct VariantRetirement {
    double keep_seconds = 30.0;
    double idle_seconds = 2.0;
};

// Starts recording frame `frame` (1 for the first, one more for each frame after) at `now` seconds
// of a steady clock; every frame up to `done` has finished, so no recorded command buffer still
// holds what only those frames drew with. Puts in the variants built since the frame before, then
// destroys the variants that `rule` lets go and lets those waiting for them be built. Returns how
// many it destroyed.
size_t begin_variant_frame(PipelineSet& set, uint64_t frame, uint64_t done, double now,
                           const VariantRetirement& rule = {});
// Notes that the frame being recorded draws with `pipeline` (it was bound in the frame's command
// buffer): a variant built on demand is then kept until that frame is done.
void note_pipeline_drawn(PipelineSet& set, VkPipeline pipeline);

}  // namespace mf::gpu
