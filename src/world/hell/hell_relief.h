#pragma once
// Hell relief: the large landforms of the Hell floor (layer 0) and roof (layer 1), read from the
// embedded Hell height tiles placed one per 320 m cell by the archetype of the cell's region and
// blended only in a narrow band between cells. Every sampler answers nothing while the atlas is
// empty, and the column code then falls back to noise.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace mf::world {

inline constexpr std::size_t kHellArchetypeCount = 5;

// "hellcliffs", "basalt", "lavachannels", "spires", "chasm" for 0 … 4.
std::string_view hell_archetype_name(uint8_t archetype);

struct HellRelief {
    std::vector<std::vector<uint8_t>> tiles;  // tile × tile texels each, row-major
    std::array<std::vector<uint16_t>, kHellArchetypeCount> groups;
    uint64_t tile = 2;
    float texel_m = 1.0f;
};

struct HellReliefPlacement {
    float centre_x = 0.0f;
    float centre_z = 0.0f;
    float offset_u = 0.0f;
    float offset_v = 0.0f;
    float metres_per_texel = 0.0f;
    uint16_t tile = 0;
    uint8_t rotation = 0;
    uint8_t flip = 0;
};

// Builds the state from a manifest and an atlas; an empty manifest gives the empty state.
Result<HellRelief> load_hell_relief(std::string_view manifest_json, std::span<const std::byte> atlas_png);

// The process-wide state from the embedded data, built on first use; a broken embedded document
// stops the calling thread.
const HellRelief& hell_relief();

std::optional<HellReliefPlacement> hell_relief_placement(const HellRelief& relief, uint64_t seed,
                                                         uint64_t layer, int32_t cx, int32_t cz,
                                                         uint8_t archetype);

// Mirrored repetition and bilinear filtering of one tile; in [0, 1].
float sample_relief_tile(std::span<const uint8_t> pixels, uint64_t tile, float u, float v);

// Layer 0 at (x, z) and layer 1 at the roof's own point (u, v), over a given state.
std::optional<float> hell_relief_layer(const HellRelief& relief, uint64_t seed, uint64_t layer, float x,
                                       float z);

// The two layers over the embedded state.
std::optional<float> hell_floor_relief(uint64_t seed, float x, float z);
std::optional<float> hell_ceiling_relief(uint64_t seed, float u, float v);

}  // namespace mf::world
