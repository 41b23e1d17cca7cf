#pragma once
// The blocks every shader reads: the frame uniform block, the storage blocks beside it and the
// draw push constant, with the CPU computations that fill the frame block. Layouts are std140 and
// must match the GLSL declarations member for member. Also the frame's front end: the scene turned
// into plain frame data (camera, culling, shadow matrices, uniform blocks, draw lists) that the
// back end in passes.h records.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "gpu/lights/lights.h"
#include "gpu/lights/shadow_cascades.h"
#include "gpu/models/model_instances.h"
#include "gpu/sky/curvature.h"
#include "gpu/terrain/far_cull.h"
#include "gpu/terrain/geometry.h"
#include "gpu/terrain/land_depth.h"
#include "world/core/view_range.h"

namespace mf::gpu {

struct FieldAnswer;

// Descriptor bindings of the blocks in the single descriptor set.
inline constexpr uint32_t frame_binding = 0;
inline constexpr uint32_t sky_cells_binding = 8;
inline constexpr uint32_t camera_meter_binding = 9;
inline constexpr uint32_t streamed_poses_binding = 12;
inline constexpr uint32_t weather_block_binding = 16;

// Uniform block at binding 0, rebuilt whole every frame.
struct Frame {
    glm::mat4 view_projection;
    glm::mat4 inverse_view_projection;
    glm::mat4 sun_projection;
    glm::mat4 far_sun_projection;
    glm::vec4 eye_time;
    glm::vec4 sun;
    glm::vec4 scene;
    glm::vec4 tone;
    glm::vec4 camera_light;
    glm::vec4 sky_origin;
    glm::vec4 weather;
    glm::vec4 moon;
    glm::vec4 footprint[8];
    glm::vec4 solar_transmittance;
    glm::vec4 sky_view[576];
    glm::vec4 lanterns[48];
    glm::vec4 mining;
    glm::vec4 occluders[7];
    // The sea's waves as the world's wave model runs them: wind (0 or less: flat water), clock;
    // then the water readout switch.
    glm::vec4 waves;
    glm::vec4 far_map;
    glm::vec4 far_height;
    glm::vec4 space;
    glm::uvec4 planet[256];
    glm::vec4 far_lights[64];
    glm::vec4 hulls[32];
    glm::vec4 globe;
    glm::vec4 body[2];
};

static_assert(sizeof(Frame) == 16384);
static_assert(offsetof(Frame, view_projection) == 0);
static_assert(offsetof(Frame, inverse_view_projection) == 64);
static_assert(offsetof(Frame, sun_projection) == 128);
static_assert(offsetof(Frame, far_sun_projection) == 192);
static_assert(offsetof(Frame, eye_time) == 256);
static_assert(offsetof(Frame, sun) == 272);
static_assert(offsetof(Frame, scene) == 288);
static_assert(offsetof(Frame, tone) == 304);
static_assert(offsetof(Frame, camera_light) == 320);
static_assert(offsetof(Frame, sky_origin) == 336);
static_assert(offsetof(Frame, weather) == 352);
static_assert(offsetof(Frame, moon) == 368);
static_assert(offsetof(Frame, footprint) == 384);
static_assert(offsetof(Frame, solar_transmittance) == 512);
static_assert(offsetof(Frame, sky_view) == 528);
static_assert(offsetof(Frame, lanterns) == 9744);
static_assert(offsetof(Frame, mining) == 10512);
static_assert(offsetof(Frame, occluders) == 10528);
static_assert(offsetof(Frame, waves) == 10640);
static_assert(offsetof(Frame, far_map) == 10656);
static_assert(offsetof(Frame, far_height) == 10672);
static_assert(offsetof(Frame, space) == 10688);
static_assert(offsetof(Frame, planet) == 10704);
static_assert(offsetof(Frame, far_lights) == 14800);
static_assert(offsetof(Frame, hulls) == 15824);
static_assert(offsetof(Frame, globe) == 16336);
static_assert(offsetof(Frame, body) == 16352);

// Storage block at binding 16: seven vectors then a 128 x 128 weather column map.
struct WeatherBlock {
    glm::vec4 rain;
    glm::vec4 wind;
    glm::vec4 flash;
    glm::vec4 bolt;
    glm::vec4 camera;
    glm::vec4 map;
    glm::vec4 magic;
    uint32_t cols[16384];
};

static_assert(sizeof(WeatherBlock) == 65648);
static_assert(offsetof(WeatherBlock, rain) == 0);
static_assert(offsetof(WeatherBlock, wind) == 16);
static_assert(offsetof(WeatherBlock, flash) == 32);
static_assert(offsetof(WeatherBlock, bolt) == 48);
static_assert(offsetof(WeatherBlock, camera) == 64);
static_assert(offsetof(WeatherBlock, map) == 80);
static_assert(offsetof(WeatherBlock, magic) == 96);
static_assert(offsetof(WeatherBlock, cols) == 112);

// Storage block at binding 9, written only by the exposure compute shader.
struct CameraMeter {
    glm::vec4 measured;
};
static_assert(sizeof(CameraMeter) == 16);

// `SkyCells` (binding 8) is a bare array of 32-bit words and `StreamedPoses` (binding 12) a bare
// array of `ActorPose` records (288 bytes, declared with the model vertex stream in geometry.h).
using SkyCellWord = uint32_t;

// Push constant of the vertex stage: bits 0–1 the view, bit 2 far-voxel geometry, bit 3 the
// horizon mesh, bits 4–7 the footprints a grass draw's trample walks (`GrassDraw::feet`), bits 8–15
// a level byte, bit 16 a sign flag, bits 20–24 the optional steps of the model vertices that some
// instance of the draw needs.
struct Draw {
    uint32_t shadow;
};
static_assert(sizeof(Draw) == 4);

inline constexpr uint32_t draw_view_camera = 0;
inline constexpr uint32_t draw_view_near_shadow = 1;
inline constexpr uint32_t draw_view_far_shadow = 2;
// The camera through the wide viewport (`camera_viewport`, `guard_band_factor` times the target):
// the vertex stage quarters its clip x and y to match.
inline constexpr uint32_t draw_view_guarded = 3;
inline constexpr uint32_t draw_far_voxels = 4;
inline constexpr uint32_t draw_horizon = 8;
inline constexpr uint32_t draw_grass_feet_shift = 4;
// A software device runs every step of a vertex module for every vertex unless the draw's word
// rules it out, so a model draw names the steps its instances can move a vertex by.
inline constexpr uint32_t draw_model_leaves = 1u << 20;   // leaf push
inline constexpr uint32_t draw_model_sway = 1u << 21;     // wind and current sway
inline constexpr uint32_t draw_model_brush = 1u << 22;    // bend away from the avatar's foot
inline constexpr uint32_t draw_model_drape = 1u << 23;    // follow the neighbouring poses
inline constexpr uint32_t draw_model_footing = 1u << 24;  // rest a tree's roots on lower ground
inline constexpr uint32_t draw_model_steps =
    draw_model_leaves | draw_model_sway | draw_model_brush | draw_model_drape | draw_model_footing;

// ---- Camera --------------------------------------------------------------------------------

inline constexpr float near_plane = 0.043f;

// Infinite reversed-depth perspective with Y flipped: depth 1 at the near plane, 0 at infinity.
glm::mat4 camera_projection(float fov_y, uint32_t width, uint32_t height);
// The world size of one pixel per metre of distance in a picture `height` pixels high.
float pixel_angle(float fov_y, uint32_t height);
// Right-handed look-to matrix from eye toward target, world up +Y.
glm::mat4 camera_view(const glm::vec3& eye, const glm::vec3& target);

// translate(pivot) · rotate(q) · translate(−pivot), or the identity without a rotation.
glm::mat4 world_bending(const std::optional<CurvatureRotation>& rotation);

struct CameraMatrices {
    glm::mat4 view_projection;
    glm::mat4 inverse_view_projection;
};
CameraMatrices camera_matrices(const glm::mat4& projection, const glm::mat4& view, const glm::mat4& bending);

// ---- Sun and moon --------------------------------------------------------------------------

// Raw direction toward the sun at day clock t, before the planet bending.
glm::vec3 raw_sun_direction(float t);
// Direction toward the moon, derived from the (bent) sun direction.
glm::vec3 moon_direction(const glm::vec3& sun);
// The packed body id of the Moon's globe in the sky seen from `eye` (its period, 6288; negated
// while the probe switch is on): the frame's `solar_transmittance` w once the Moon's relief map
// is on the device, telling the sky to draw the globe from it.
float moon_relief_id(const glm::vec3& moon, const glm::vec3& eye);

// Whether an eye at this point is out in space, above the world's streamed ground (2600 blocks up).
bool eye_in_space(const glm::vec3& eye);
// The direction the shadow maps are lit from: the moon's while the sun is below −0.05.
glm::vec3 shadow_light_direction(const glm::vec3& sun);

// ---- Exposure adaptation step --------------------------------------------------------------

struct CameraSample {
    bool valid = false;
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f};
    double clock = 0.0;
};

// The step in seconds since the previous sample, or 0 when the view jumped; replaces the sample.
float exposure_step(CameraSample& previous, const glm::vec3& position, const glm::vec3& direction,
                    double now);

// ---- Footprints ----------------------------------------------------------------------------

struct FootMark {
    glm::vec3 position;
    double time;
};

struct FootprintHistory {
    std::array<FootMark, 7> marks{};  // newest first
    uint32_t count = 0;
};

std::array<glm::vec4, 8> update_footprints(FootprintHistory& history, const std::optional<glm::vec3>& foot,
                                           double now);

// ---- Occluders -----------------------------------------------------------------------------

std::array<glm::vec4, 8> build_occluders(std::span<const glm::vec3> part_translations,
                                         const glm::vec3& camera);

// ---- Frame values --------------------------------------------------------------------------

// CPU-side curvature coefficient used for culling and grass lowering.
float cpu_curvature_coefficient(bool moon, int32_t circumference, bool hell, float planet_extent,
                                float camera_y);

// `sky_origin` w: −1 in Hell, −2 on the Moon (Hell wins), else the planet extent.
float sky_origin_world_code(bool hell, bool moon, float planet_extent);

// `globe` x and y: k = 1/(2R) and C, both 0 unless on the Moon with a positive circumference.
glm::vec2 globe_curvature(bool moon, int32_t circumference);

// The weather block to upload: the prepared bytes when exactly 65,648 long, else zeros.
std::span<const std::byte> weather_block_bytes(std::span<const std::byte> prepared);

// Whether the display conversion may skip its weather and underwater steps, which then add
// nothing: the uploaded weather block (`weather_block_bytes`) has no rain (rain x 0) and no flash
// (flash x 0), and the eye is not under water nor in lava (`underwater`, the larger of scene w and
// tone y, at most 0.5).
bool display_view_is_calm(std::span<const std::byte> weather, float underwater);

// Whether the display conversion may skip its flame and far-light halos, which then add nothing:
// the frame `block` has no lantern (tone w below 1) and its far-light list is empty (the first
// slot's colour, far_lights[1] rgb, is 0: the list ends at the first colourless slot).
bool display_view_is_bare(const Frame& block);

// Whether the display conversion may skip its flame halos, which then add nothing: the frame
// `block` has no lantern (tone w below 1).
bool display_view_is_flameless(const Frame& block);

// Whether the sky may skip its Hell, Moon, night, aurora, sky-body and rainbow steps, which then
// add nothing to any pixel: the frame `block` is on the home world (`sky_origin` w neither Hell's
// nor the Moon's), the sun is up (`sun` y at least 0), the weather block `weather` has neither
// aurora nor rainbow (magic x 0, magic y not above 0), no sky body is shown (body[0] w at most
// 0.5), and no ray through the screen (`inverse_view_projection` from `eye_time`) comes within
// the Moon's disc of `moon`.
bool sky_view_is_plain(const Frame& block, std::span<const std::byte> weather);

// Whether the sky, and the cloud shadow on the lit surface, may skip the altocumulus and mantle
// decks, which then add nothing: the frame `block`'s cloud cover (weather x) is below 0.37, under
// the 0.375 from which the altocumulus joins (the mantle joins from 0.5).
bool sky_view_is_fair(const Frame& block);

// Whether the sky may skip the planet below the eye and the solar bodies above the air, which then
// add nothing to any pixel: the frame `block`'s eye is on the Moon, in Hell or on a planet's own
// world (`sky_origin` w below -1.5, between -1.5 and -0.5; `space` w above 0.5), or at most
// 1200 m up (`eye_time` y), where the sky's share of space is still 0.
bool sky_view_is_grounded(const Frame& block);

// Whether the terrain and plants may skip the lantern, mining-crack and far-map steps of the world
// surface, which then add nothing: the frame `block` has no lantern (tone w below 1), no far pool lighting
// the ground and no block being mined (mining w at most 0), and either no far map or every near fragment lies
// nearer to the eye, by at most `farthest` blocks across, than where the far map's colour begins (0.8 × the
// far distance in camera_light x).
bool near_surface_is_quiet(const Frame& block, float farthest);

// Whether far light pool `i` of the frame lights the ground (the world surface's pool step): it
// lies within the list (no colourless slot up to it), has a radius and a weight, the lamps are on
// (lamp-light mode and lighting control not 2 or 3 in bits 1-2) and its centre is farther than
// kPoolGroundNear from the eye. The quiet rules count such a pool as a lantern: the frame's for
// any, a box's for one whose sphere meets the box.
bool pool_lights_ground(const Frame& block, size_t i);

// The same for surface drawn with all its vertices in `box` (a chunk's packed box, a model part's
// reach box): as the frame's rule, but a lantern or a mined block counts only where its box, as
// the surface tests it, meets `box`, and the far map only as far as `box` reaches from the eye's
// x and z. A frame with lanterns then draws the chunks and parts no lantern reaches as quiet
// ground. False on a round world (its bending moves the fragments off the box) and for an empty
// box.
bool box_surface_is_quiet(const Frame& block, const Box3& box);

struct FarTileGpu;
// The same for a far-voxel tile, by the box of its vertices: the far fragments are lit at their
// unbent place, which lies in it. A quiet tile draws through the far-voxel pipelines without the
// lantern, crack and far-map steps.
bool far_tile_is_quiet(const Frame& block, const FarTileGpu& tile);

// Whether surface drawn with all its vertices in `box` lies wholly beyond the frame's near shadow
// map, so its near lookup gives exactly 1: the box, widened for the plants' sway and rounding,
// lies on the far side of one edge of the map in the near projection (`sun_projection` x or y
// below -1 or above 1, or z above 1), by a margin for the shader's rounding. False on a round
// world (its bending moves the fragments off the box) and for an empty box.
bool box_is_beyond_near_shadow(const Frame& block, const Box3& box);
// The same for a far-voxel tile, by the box of its vertices (its fragments are lit at their
// unbent place): such a tile draws through the far-voxel pipelines without the near lookup.
bool far_tile_is_beyond_near_shadow(const Frame& block, const FarTileGpu& tile);

// Beside the frame's model list: 1 for each opaque part drawn from the camera (the ranges
// [0, a) and [c, d)) whose reach box `box_surface_is_quiet` finds quiet, else 0. Empty when the
// list holds no reach boxes.
std::vector<uint8_t> quiet_model_parts(const Frame& block, const ModelInstances& models);

// Whether no fragment of the frame takes lamp light from the light field, so the world surface's
// lamp bounce adds exactly 0: the surface reads no field (globe w not above 0), or the field
// uploaded for the frame (`uploaded`; none while no field has come) lit no cell with a lamp (every
// non-zero lamp byte is a cell the lamps' spread reached, each counted in `lamp_cells`).
bool field_is_lampless(const Frame& block, const FieldAnswer* uploaded);

// Whether a chunk's terrain, whose light record is `light`, may skip the lava-glow and lamp-bounce
// steps of the world surface, which then add nothing: the frame's field is lampless (`lampless`,
// from field_is_lampless) and the chunk holds no lava: its lava list is empty and the world is not
// Hell (`sky_origin` w between -1.5 and -0.5), whose chunks keep no lava list. Plants and grass hold
// no lava code, so for them the field alone decides.
bool chunk_surface_is_glowless(const Frame& block, const world::ChunkLight& light, bool lampless);

// Whether the terrain and plants may skip the wetness and rain-ripple steps of the world surface,
// which then add nothing: the uploaded weather block (`weather_block_bytes`) has no rain (rain x
// at most 0) and no wet column in its puddle map (the top four bits of every column 0).
bool near_surface_is_dry(std::span<const std::byte> weather);

// The same for surface drawn with all its vertices in `box` (a chunk's packed box): as the frame's
// rule, but only the puddle map's columns that the box covers in x and z (widened by the plants'
// sway) count. A frame with puddles then draws the chunks none of them lies under, and the ones
// beyond the map, as dry ground. False for an empty box.
bool box_surface_is_dry(std::span<const std::byte> weather, const Box3& box);

// The box a grass cell's blades can reach: its box reaches its tallest stand, and blades lean and
// give way to feet by up to 1.23 stands sideways, so it is widened by its height in x and z.
Box3 grass_cell_reach(const GrassCell& cell);
// What the grass blades of a chunk may cover: the union of its grass cells' reaches. Empty
// without grass.
Box3 chunk_grass_reach(const PackedChunkMesh& packed);

struct ToneInputs {
    uint32_t renderer_value;  // the renderer's 32-bit value; 43 and 50 turn x off
    uint8_t state_byte;       // the scene input's state byte (0 or 1)
    bool renderer_flag;       // gives y = 2
    bool software_device;
    uint32_t light_diag;          // light_diag_mode()
    uint32_t light_count;         // answered by the light gathering
    uint8_t lighting_control;     // the renderer's lighting control byte
    uint8_t lamp_light_mode = 0;  // the renderer's lamp-light mode byte
};
glm::vec4 frame_tone(const ToneInputs& in);

// `space`: x the space state's float, y its 32-bit value as raw bits, z whether it is active
// with x > 0, w the Moon's body byte (0 counted as 1) while the Moon flag is set.
glm::vec4 frame_space(float value, uint32_t bits, bool active, bool moon, uint8_t body);

// The hulls' water masks as the ships publish them (four oriented slots of eight vectors), read by
// the water shader.
using HullList = std::array<glm::vec4, 32>;

// Lighting diagnostics mode from `MORROWFEN_LIGHT_DIAG`, read once.
uint32_t light_diag_mode();

// The sky view and the sunlight of the frame from the daylight table at the sun's elevation; the
// table's sunlight colour is a transmittance, scaled here to the light the surfaces receive.
inline constexpr float kSunIrradiance = 3.5f;
void fill_daylight(Frame& frame, const glm::vec3& sun);
// The sky view entry the shaders read as the diffuse sky light.
inline constexpr size_t kSkyDiffuseEntry = 396;
// The sky view entry the shaders read as the haze colour the far land fades into (sky_fill).
inline constexpr size_t kSkyFillEntry = 277;
// The share of the Moon's sunlight its grey ground throws back into the shade.
inline constexpr float kMoonGroundBounce = 0.06f;
// The same on the airless Moon: a black sky, unfiltered sunlight, and for the shade the light
// bounced off the sunlit ground in the diffuse entry.
void fill_airless_daylight(Frame& frame, const glm::vec3& sun);
// The sky reddens toward sunset (the probe's sunset check reads this).
inline constexpr bool kSunsetColours = true;

// ---- Front end: the scene as plain frame data ---------------------------------------------

// The world the scene stands in, as the frame reads it.
struct SceneWorld {
    bool moon = false;
    // The circumference of the round block world the World set for its kind; 0 on flat worlds.
    int32_t circumference = 0;
    // On the home world, its own circumference as a round world (16,384 on an endless Biomes
    // world); 0 where it is flat or elsewhere. The sky bends the planet seen from high up by it.
    float overworld_circumference = 0.0f;
    // The world session's curvature, eased before the frame.
    CurvatureState curvature;
    // The renderer's dimension byte: 0–7 a planet, 8 the overworld, 9 Hell, 10 the Moon.
    uint8_t dimension = 8;
    // The world's wave strength (0 or less: flat water) and wave clock, as its wave model reads them.
    float wave_strength = 0.0f;
    float wave_clock = 0.0f;
};

// The dimension byte of a world kind (0–7 planets, 8 Islands, 9 Biomes, 10 Hell, 11 Moon).
uint8_t dimension_of_world_kind(uint8_t kind);

// What the game hands to a frame besides the streaming update.
struct SceneInput {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f, 0.0f, -1.0f};
    float fov_y = 1.2f;      // radians
    float day_clock = 0.0f;  // t: the sun is placed from it
    double now = 0.0;        // seconds, for the exposure step and footprints
    std::vector<PosedPart> parts;
    // Shapes and effects that may carry a light (a held torch or lantern): drawn, and asked for
    // their light.
    std::vector<world::ShapeInstance> instances;
    // The block whose outline is drawn, if any.
    std::optional<glm::ivec3> selection;
    // The avatar's feet: footprints in water and snow, and the point the meadow grass and low
    // bushes give way around (none: nothing is pushed).
    std::optional<glm::vec3> foot;
    uint8_t state_byte = 0;  // `tone` y
    float camera_w = 0.0f;   // `scene` w, read by the underwater and water shaders
    SceneWorld world;
    HullList hulls{};
    // World cells that light the light field like a torch.
    std::vector<glm::ivec3> extra_lights;
};

// What the front end reads of the renderer: its fixed settings and the upload counter.
// The renderer's sky override. While enabled is 1 every frame takes its day clock (the renderer's
// day lasts 1100 units) and its weather (the first value is the cloud cover) from it; while 0 a
// frame uses the clock it is given and the weather (0.25, 0, 0, 0).
struct SkyOverride {
    uint32_t enabled = 0;
    float clock = 0.0f;
    std::array<float, 4> weather{};
};

// The override the frame routine sets while a world of `kind` is played: the clock is the sky
// record's time of day (its solar minutes / 1440 × 1100, so that the wall clock's noon puts the
// sun at its height, 158), except in Hell (kind 10), which stays at 708 in calm air; the
// Moon (11) and the planets (0–7) have no weather; Islands and Biomes (8, 9) take `weather`, the
// weather raised around the player.
SkyOverride played_world_sky(uint8_t kind, double minutes_of_day, const std::array<float, 4>& weather);

struct FrameSettings {
    uint32_t width = 1;
    uint32_t height = 1;
    bool software = false;  // CPU device
    float sun_w = 0.32f;
    float wave_mode = 0.0f;
    // Above 0.5 the water's tops are drawn as their height instead of their look: red (h − 1) / 4,
    // green 0, blue 1, alpha 0 (h from 1 to 5 about the sea at 3), for the probes that find the
    // sea in a picture. Written to the shaders in waves z.
    float water_readout = 0.0f;
    // The renderer's lighting control: 0 normal; 1 no solar disc; 2 no lamp light or lamp bounce;
    // 3 as 2 and no light field; 4 no close relief; 5 no light in hand. Depth never changes.
    uint8_t lighting_control = 0;
    // The renderer's lamp-light mode: 1 holds the exposure already measured; bits 1-2 reading 2
    // leave the lamps without light. Written to the shaders in moon.w.
    uint8_t lamp_light_mode = 0;
    // The renderer's fallback tints switch, written to the shaders in globe.z.
    uint8_t fallback_tints = 0;
    // The player's view range: the fog at its view distance, the far fade and haze at its far
    // distance; the setting's default until handed one.
    world::ViewRange view;
    uint32_t light_diag = 0;
    uint32_t near_shadow_texels = 1;
    uint32_t far_shadow_texels = 1;
    // Terrain changes so far in the near map's volume (a new one redraws both maps) and in the far
    // map's alone.
    uint64_t near_uploads = 0;
    uint64_t far_uploads = 0;
    std::span<const Lantern> known_lanterns;  // every lantern seen, in chunks held or not
    // The far terrain's light clusters.
    std::span<const FarLightCluster> far_light_clusters;
    // Entry n: the shape_weighs bits of model shape n (the model geometry's `weights`).
    std::span<const uint8_t> shape_weights;
    SkyOverride sky;
    // The detail scale of the grass distances (1 at the lowest detail), and the thinned grass of
    // the renderer's switch.
    float detail = 1.0f;
    bool reduced_grass = false;
    // The renderer's switch for the upward faces under the nearer ground's horizon.
    bool hide_floors = true;
    // The renderer's switch for what lies wholly behind the near ground's depth.
    bool hide_behind_land = true;
    // The renderer's switch for the creatures' and props' coarser shape levels.
    bool coarse_parts = true;
    // Whether the Moon's relief map is on the device (binding 17).
    bool moon_relief = false;
};

struct KeptTerrainRanges;

// What a frame hands on to the next: the camera sample and footprints of the renderer, its shadow
// caches (the still near map and the far map, which the frame slots share) and what the frame
// slot's live near map was made from.
struct FrameHistory {
    CameraSample camera_sample;
    FootprintHistory footprints;
    ShadowCache near_shadow;
    ShadowCache far_shadow;
    LiveShadow near_live;
    // The renderer's last land depth, handed back while its inputs stay the same (none: drawn afresh).
    LandDepthCache* land = nullptr;
    // The renderer's terrain ranges past the land, handed back while what they were cut from stays.
    KeptTerrainRanges* terrain = nullptr;
};

// Six planes (a, b, c, d) of a clip matrix, inside where a·x + b·y + c·z + d ≥ 0.
using Frustum = std::array<glm::vec4, 6>;
Frustum frustum_planes(const glm::mat4& m);
// Whether a box may be seen: no plane has the box's farthest corner more than 0.25 (in the
// plane's own units) outside it, or a sum that is not a number. An empty box (min above max) is
// never seen.
bool frustum_has_box(const Frustum& f, const Box3& box);

// One chunk of the distance-sorted visible list. Its upward faces at or below `hidden_floor` lie
// under the horizon of the nearer ground. `horizon` is that horizon as it stood at the chunk's turn
// of the walk (its bins kept in `horizon_bins`), for judging the chunk's faces later; no bins when
// the chunk was not judged.
struct VisibleChunk {
    float distance2 = 0.0f;
    const ChunkGpu* chunk = nullptr;
    float hidden_floor = -std::numeric_limits<float>::infinity();
    std::shared_ptr<const std::array<float, far_horizon_bins>> horizon_bins;
    FarHorizonView horizon;
};

// The visible chunks less those wholly behind the `ground`, in their order, each with the height
// up to which its floors are hidden and, with `floors`, the horizon of its turn kept. A chunk's box
// reaches a block above its highest vertex, for the grass, waves and swaying stalks drawn over it.
std::vector<VisibleChunk> chunks_in_sight(std::vector<VisibleChunk> visible,
                                          std::span<const FarGroundSquare> ground, const glm::vec3& eye,
                                          float k, bool floors);

// The highest plane of the upward faces `up` (in rising order) up to which the part of `box` from
// its bottom is wholly under `view`'s horizon; −infinity when not even the lowest plane's is.
float hidden_floor(const FarHorizonView& view, const Box3& box, std::span<const world::FaceSlice> up);

// A chunk's terrain draw: the index ranges of its faces turned toward the viewer.
struct FaceDraw {
    const ChunkGpu* chunk = nullptr;
    FaceRanges ranges;
};

// Of a chunk's terrain `ranges`, what is left once the face slices and the squares of a slice whose
// faces lie wholly behind the `land` or under the `horizon` (when given) are taken out. Where the
// ranges would outgrow their room, the slices beyond stay drawn.
FaceRanges ranges_past_land(const FaceRanges& ranges, const ChunkGpu& chunk, const LandDepth& land,
                            const FarHorizonView* horizon = nullptr);

// The answers of ranges_past_land for the chunks of the last frame, each kept with everything it
// was worked out from: the ranges it was given, the chunk's mesh (by its generation), the land
// depth (by its drawing) and the horizon's bins, eye and top. Frame to frame a still eye asks the
// same of the same meshes, and reading their boxes again costs more than the rest of the terrain.
struct KeptTerrainRanges {
    struct Kept {
        FaceRanges ranges;
        uint64_t land = 0;  // the depth's drawing; 0 for no depth
        bool horizon = false;
        std::array<float, far_horizon_bins> bins{};
        std::array<float, 3> eye{};
        float top = 0.0f;
        FaceRanges answer;
        uint64_t asked = 0;  // the frame that last asked
    };
    std::unordered_map<uint64_t, Kept> chunks;  // by mesh generation
    uint64_t frame = 0;
    uint64_t worked_out = 0;  // answers not found kept
};

// ranges_past_land, answered from `kept` while all it reads is the same bit for bit. A chunk with
// no generation, or a depth with tiles but no drawing, is worked out afresh and not kept.
FaceRanges kept_ranges_past_land(KeptTerrainRanges& kept, const FaceRanges& ranges, const ChunkGpu& chunk,
                                 const LandDepth& land, const FarHorizonView* horizon);

// Ends a frame of `kept`: forgets the chunks it did not ask for.
void end_kept_ranges_frame(KeptTerrainRanges& kept);

// One instanced grass draw: the patches [first, first + count) of a chunk's cell, each with
// `blades` blades, tapered beyond the nearest band.
struct GrassDraw {
    const ChunkGpu* chunk = nullptr;
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t blades = 0;
    bool tapered = false;
    // The footprints, from the first, that the blades' trample walks: the footprints after them
    // stand out of every blade's reach (or weigh nothing), so a draw far from the feet walks none.
    uint32_t feet = 0;
};

// Blades a grass patch takes at squared distance d2 from the camera with detail scale s: 176,
// 72, 22, 5 within 6 s, 13 s, 29 s, 58 s (92, 44, 16, 5 thinned); 0 beyond.
uint32_t grass_blades(float d2, float s, bool reduced);
// Whether a patch at squared distance d2 lies beyond the nearest band (6 s), where a blade is one
// tapered triangle: too small there for its joint to show.
bool grass_blades_tapered(float d2, float s);
// The most blades a patch takes (the nearest cells, dense).
inline constexpr uint32_t kGrassMostBlades = 176;

// A blade's three triangles share its five corners (two at the foot, two at the joint, the tip):
// drawn through these indices each corner is shaded once instead of once per triangle.
inline constexpr uint32_t kGrassBladeCorners = 5;
inline constexpr uint32_t kGrassBladeIndices = 9;
// A tapered blade is one triangle from the foot corners to the same tip.
inline constexpr uint32_t kGrassTaperedIndices = 3;
// The corner indices of `blades` blades, blade after blade, each triangle's corners in the order
// the blade's triangles take them; tapered, only the foot and tip corners.
std::vector<uint16_t> grass_blade_indices(uint32_t blades, bool tapered = false);
// The grass index buffer: the full blades of the densest patch, then as many tapered ones from
// kGrassTaperedFirst on.
std::vector<uint16_t> grass_index_buffer();
inline constexpr uint32_t kGrassTaperedFirst = kGrassMostBlades * kGrassBladeIndices;

// The box the blades of a meadow patch can reach: their spread about its root, their width, lean
// and sway, and the push of the frame's footprints (`feet`, weight in w) that stand near it.
Box3 grass_patch_reach(const world::MeadowPatch& patch, std::span<const glm::vec4> feet);
// The footprints of `feet`, from the first, that the trample of the patch's blades must walk: up
// to the last one with weight within reach of a root (0 when none is).
uint32_t grass_patch_feet(const world::MeadowPatch& patch, std::span<const glm::vec4> feet);

// The grass cells of the visible chunks (near to far, up to 58 s away) that meet the frustum
// once lowered by the curvature k and do not lie wholly behind the near `ground` nor the `land`
// depth (when given), with their blade counts, shapes and the footprints their trample walks. Of a
// chunk whose patches are known, a cell draws only the runs of patches whose reach (with the
// `feet`) meets the frustum and is not wholly behind the land.
std::vector<GrassDraw> grass_draws(std::span<const VisibleChunk> visible, const Frustum& frustum,
                                   const glm::vec3& eye, float k, float s, bool reduced,
                                   std::span<const FarGroundSquare> ground = {},
                                   std::span<const glm::vec4> feet = {}, const LandDepth* land = nullptr);

// One plant draw: a run of neighbouring plant cells of a chunk, as indices of its plant range.
struct PlantDraw {
    const ChunkGpu* chunk = nullptr;
    IndexSpan span;
};

// The plant cells of the first `chunks` visible chunks that meet the frustum once lowered by the
// curvature k and do not lie wholly behind the near `ground` nor the `land` depth (when given; of a
// cell in pieces, the pieces, and of a piece whose blades' boxes are known, the blades); cells next
// to each other in a chunk's plant range share one draw.
std::vector<PlantDraw> plant_draws(std::span<const VisibleChunk> visible, uint32_t chunks,
                                   const Frustum& frustum, const glm::vec3& eye, float k,
                                   std::span<const FarGroundSquare> ground = {},
                                   const LandDepth* land = nullptr);

struct DrawLists {
    std::vector<VisibleChunk> visible;  // camera view, near to far
    std::vector<FaceDraw> terrain;      // visible chunks with terrain to draw, near to far
    uint64_t terrain_triangles = 0;     // of every visible chunk, drawn or not
    // Chunks in each shadow map, in key order; empty when the map keeps last frame's contents.
    std::vector<FaceDraw> near_shadow;
    std::vector<FaceDraw> far_shadow;
    uint32_t plant_chunks = 0;      // the first visible chunks, within the plant distance
    std::vector<PlantDraw> plants;  // their plant cells in view, near to far
    std::vector<GrassDraw> grass;
    // The near ground squares of the resident disc of `ground_cover` chunks around chunk
    // (ground_cx, ground_cz), for the far pass to take when its focus and cover are the same.
    std::vector<FarGroundSquare> ground;
    int32_t ground_cx = 0;
    int32_t ground_cz = 0;
    int32_t ground_cover = -1;
    // The coarse depth of the near ground that hides whole chunks, parts and far-land tiles; no
    // tiles when the switch is off, in space or on a bent world.
    LandDepth land;
};

// The near ground squares around chunk (cx, cz) with the cover: the front end's own when it took
// them there, else made into `own`.
const std::vector<FarGroundSquare>& near_ground_for(const DrawLists& draws,
                                                    const std::map<world::ChunkKey, ChunkGpu>& chunks,
                                                    int32_t cx, int32_t cz, int32_t cover,
                                                    std::vector<FarGroundSquare>& own);

struct FrameData {
    std::unique_ptr<Frame> block;  // the uniform block of binding 0
    CameraMatrices camera;
    glm::vec3 eye{0.0f};
    float k = 0.0f;  // curvature coefficient of the culling
    bool in_space = false;
    double models_ms = 0.0;  // CPU time of the model parts' preparation, their shadow casters included
    glm::vec3 sun{0.0f};
    glm::vec3 light{0.0f};             // the shadow maps' light direction
    bool near_shadow_rebuilt = false;  // the still near map
    bool far_shadow_rebuilt = false;
    // The slot's live near map is made again: the still map copied, the moving casters drawn over.
    bool near_shadow_live = false;
    // The near-shadow casters [models.d, models.e) hold the still map's casters first (drawn only
    // when it is redrawn), then from here the moving ones (drawn only into a new live map).
    uint32_t near_movers_first = 0;
    DrawLists draws;
    ModelInstances models;  // the instance list in the model passes' order
    uint32_t active_lanterns = 0;
    uint32_t far_lights = 0;
    uint8_t handheld_lantern = 0;
    uint32_t detailed_lanterns = 0;
    std::vector<uint16_t> fixture_shapes;  // the shapes of the chunks' torch and lantern parts
    FrameHistory history;                  // to keep for the next frame
};

// The front end: a pure function of the scene, the renderer's settings, its resident chunks and
// the previous frame's history.
FrameData build_frame(const SceneInput& scene, const FrameSettings& settings,
                      const std::map<world::ChunkKey, ChunkGpu>& chunks, const FrameHistory& history);

}  // namespace mf::gpu
