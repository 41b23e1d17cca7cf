#pragma once
// The light field around the eye: 40 x 30 x 40 one-block cells holding, for every open cell, the
// sky light that reaches it, the sunlight bounced into it by lit surfaces nearby and the light
// of the lamps and torches around. A thread named "light-field" computes it from copies of the
// held chunks' light records; the render thread asks for a new field when the eye, the lights,
// the chunks or the sun changed enough, takes the newest answer and uploads its bytes.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "gpu/terrain/geometry.h"
#include "gpu/lights/lights.h"
#include "world/core/pos.h"
#include "world/mesh/lighting.h"

namespace mf::gpu {

inline constexpr int32_t kFieldX = 40, kFieldY = 30, kFieldZ = 40;
inline constexpr size_t kFieldCells = size_t(kFieldX) * kFieldY * kFieldZ;
inline constexpr size_t kFieldLampOffset = kFieldCells * 4;
inline constexpr size_t kFieldOpaqueOffset = kFieldLampOffset + kFieldCells;
inline constexpr size_t kFieldWaterOffset = kFieldOpaqueOffset + kFieldCells / 8;
inline constexpr size_t kFieldBytes = kFieldWaterOffset + kFieldCells / 8;
static_assert(kFieldBytes == 252'000);

// The grid's base (the eye's block rounded down to multiples of 4) and its origin (base − (20, 15, 20)).
glm::ivec3 light_field_base(const glm::vec3& eye);
glm::ivec3 light_field_origin(const glm::ivec3& base);
// Cell index of a cell inside the grid.
constexpr size_t field_index(int32_t x, int32_t y, int32_t z) {
    return size_t(z) * kFieldX * kFieldY + size_t(y) * kFieldX + size_t(x);
}

struct LampSource {
    glm::ivec3 cell;  // relative to the grid origin
    uint8_t level = 15;
};

struct FieldChunk {
    world::ChunkKey key;
    world::ChunkLight light;
};

struct FieldRequest {
    std::vector<FieldChunk> chunks;
    std::vector<std::array<float, 5>> occluders;  // centre x, lower y, centre z, upper y, radius
    std::vector<LampSource> lamps;
    glm::ivec3 base{0};
    glm::ivec3 origin{0};
    uint64_t light_key = 0;
    uint64_t occluder_key = 0;
    glm::vec3 sun{0.0f, 1.0f, 0.0f};
};

struct FieldStats {
    uint64_t lamp_cells = 0;
    uint64_t open_cells = 0;
    uint64_t sky_cells = 0;
    uint64_t bounce_cells = 0;
    uint64_t occluded_cells = 0;
    float mean_sky = 0.0f;
    float mean_bounce = 0.0f;
    float compute_ms = 0.0f;
};

struct FieldAnswer {
    std::vector<uint8_t> bytes;  // kFieldBytes
    glm::ivec3 base{0};
    uint64_t light_key = 0;
    uint64_t occluder_key = 0;
    glm::vec3 sun{0.0f};
    FieldStats stats;
};

FieldAnswer compute_light_field(const FieldRequest& request);

struct LightFieldWorker;

// The renderer's light field.
struct LightField {
    std::shared_ptr<LightFieldWorker> worker;  // started on first use
    std::optional<FieldAnswer> current;
    uint64_t generation = 0;  // rises with every new current field
    struct Sent {
        glm::ivec3 base{0};
        uint64_t light_key = 0;
        uint64_t occluder_key = 0;
        glm::vec3 sun{0.0f};
        double time = 0.0;
        bool answered = false;
    };
    std::optional<Sent> last;
    LightFieldRequest occluders;  // the occluder volumes and their key
    float blend = 0.0f;
    std::optional<float> blend_override;
    // While set, each frame waits for the answer to the request it sent, so that what the frame
    // shows follows from the frames before it alone: pictures compared pixel by pixel (tests, the
    // probe, the frame bench) are the same on every run. Play leaves it off.
    bool settle = false;
};

// Each frame before the upload: takes the newest answer, sends a request when the eye's base,
// the light key, the occluders or the sun (about 1.5°) changed, and waits for the answer only
// when the eye is 21 blocks or more from the current field (on every request when `settle`).
// `extra` are world cells that shine like a torch; a change of them asks for a new field too.
void update_light_field(LightField& field, const std::map<world::ChunkKey, ChunkGpu>& chunks,
                        const glm::vec3& eye, uint64_t light_key, const glm::vec3& sun, double now,
                        std::span<const glm::ivec3> extra = {});

// The level a chunk lamp lights its cell with: 15 for torches and lanterns alike (our lantern
// records carry no dimming flag).
uint8_t lamp_level(const world::LampLight& lamp);

// The cell's (bounce r, g, b, sky), each 0..1; none outside the grid, on an opaque cell or
// without a field.
std::optional<glm::vec4> light_field_sample(const LightField& field, const glm::vec3& p);
// The cell's lamp light (0..255); none like the sample.
std::optional<uint8_t> light_field_lamp(const LightField& field, const glm::vec3& p);

}  // namespace mf::gpu
