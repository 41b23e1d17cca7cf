#pragma once
// The lights of one frame: the few moving lights near the camera, the lanterns of unloaded
// chunks and the far terrain's light clusters, merged into the frame's far light pools; and the
// key that tells the light field when its light list changed.
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "world/core/pos.h"
#include "world/mesh/fixture_instances.h"
#include "world/mesh/frame_lanterns.h"

namespace mf::gpu {

// A light carried by a moving thing. Kind 0 means no light; kind 5 is a faint glow.
struct LightPoint {
    glm::vec3 position{0.0f};
    uint8_t kind = 0;
    uint8_t extra[2]{};
};

// One gathered light; its colour is scaled so that its luminance is the light's intensity.
struct LightSource {
    glm::vec3 position;
    glm::vec3 colour;
    float reach;
    float weight;  // 1 for lights and lanterns, 0.25 for far-terrain clusters
};
static_assert(sizeof(LightSource) == 32);

float luminance(const glm::vec3& colour);

// A light of kind 1–11 at a position; none for any other kind.
std::optional<LightSource> light_source_of_kind(uint8_t kind, const glm::vec3& position,
                                                float intensity = 1.0f, bool unlit = false);

// A lantern known to the renderer, in block coordinates.
struct Lantern {
    int32_t x, y, z;
    uint8_t kind;
    uint8_t unlit;
};

// Lanterns the renderer has seen, by chunk; they stay after their chunk leaves, so that they
// still shine from afar.
struct KnownLanterns {
    std::map<world::ChunkKey, std::vector<Lantern>> by_chunk;
    std::vector<Lantern> all;  // every chunk's, in key order
};

// Replaces the chunk's lanterns with the lamps of its light record (torches light kind 1,
// lanterns kind 2).
void note_chunk_lanterns(KnownLanterns& known, world::ChunkKey key, const world::ChunkLight& light);

// A light cluster of the far terrain.
struct FarLightCluster {
    glm::vec3 position;
    float radius;
    uint32_t count;
};

inline constexpr size_t max_moving_lights = 4;

struct ChosenLights {
    std::vector<LightPoint> chosen;  // at most four
    uint8_t handheld_lantern = 0;    // the frame's hand-held light kind, 0 for none
};

// Picks the moving lights the block lighting gets.
ChosenLights choose_frame_lights(std::span<const LightPoint> points, const glm::vec3& camera);

// With a hand-held light and lighting control 5 the packed near-light block's header w is cleared.
void adjust_lantern_header(std::span<glm::vec4> lanterns, uint8_t handheld_lantern, uint8_t lighting_control);

struct LightGathering {
    std::span<const LightPoint> chosen;
    std::span<const Lantern> lanterns;
    // Whether the chunk (x, z) of 24 x 24 columns has a GPU entry.
    std::function<bool(int32_t, int32_t)> chunk_loaded;
    std::span<const FarLightCluster> clusters;
    glm::vec3 camera{0.0f};
    float view_distance = 0.0f;
};

// The records of the frame: the chosen lights (kind 5 excepted), the lanterns of unloaded
// chunks, then the far clusters beyond 0.93 x the view distance.
std::vector<LightSource> gather_light_records(const LightGathering& in);

inline constexpr size_t max_far_light_pools = 32;

struct FarLightPools {
    std::array<glm::vec4, 2 * max_far_light_pools> slots{};  // centre and radius; colour and weight
    uint32_t count = 0;
};
static_assert(sizeof(FarLightPools::slots) == 1024);

// The pool a light at p falls in: level 0–4 by distance (doubling from 256 blocks), then the
// cell of edge 4 << level holding p.
struct FarPoolKey {
    uint8_t level;
    int32_t cx, cy, cz;
    auto operator<=>(const FarPoolKey&) const = default;
};
FarPoolKey far_light_pool_key(const glm::vec3& p, const glm::vec3& camera);

// Merges the lights into at most 32 pools, coarser with distance, the brightest first.
FarLightPools build_far_light_pools(const glm::vec3& camera, std::vector<LightSource> lights);

// The far-light block of a frame: no pools while the lighting control c has (c & 6) == 2.
FarLightPools frame_far_lights(uint8_t lighting_control, const glm::vec3& camera,
                               std::vector<LightSource> lights);

// The light list a light-field bake uses (five floats per light) and its key.
struct LightFieldRequest {
    std::vector<std::array<float, 5>> lights;
    uint64_t key = 0;
};

inline constexpr uint64_t empty_light_key = 0xcbf29ce484222325ull;

uint64_t light_list_key(std::span<const std::array<float, 5>> lights);
// Stores the new list's key in the request and replaces the request's list with it.
void light_field_key(LightFieldRequest& request, std::vector<std::array<float, 5>> lights);

// Everything a frame's lights are gathered from.
struct FrameLightInput {
    const world::ResidentLights* resident = nullptr;
    std::span<const world::ShapeInstance> instances;  // the frame's light carriers
    std::span<const Lantern> known_lanterns;
    std::span<const FarLightCluster> clusters;
    glm::vec3 camera{0.0f};
    float view_distance = 0.0f;
    uint8_t lighting_control = 0;
};

struct FrameLights {
    std::array<glm::vec4, 48> lanterns{};  // the frame block's near-light list
    uint32_t active_lanterns = 0;
    uint8_t handheld_lantern = 0;
    FarLightPools far;
};

// The frame's lights: the carriers' lights chosen, the best lanterns of the held chunks with
// them, and every other light pooled into the far lights.
FrameLights frame_lights(const FrameLightInput& in);

}  // namespace mf::gpu
