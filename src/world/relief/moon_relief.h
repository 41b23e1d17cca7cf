#pragma once
// The Moon's relief: maria and highlands from the embedded Moon height tiles (one per 360 m
// cell, blended like the overworld relief; two noises when the atlas is empty), then impact
// craters on 520 m cells with terraced walls, central peaks, ejecta and rays.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace mf::world {

// Archetype classes, in list order.
enum class MoonClass : uint8_t { Mare = 0, Highlands = 1, ComplexCrater = 2, Rille = 3 };

struct MoonReliefAtlas {
    std::vector<std::vector<uint8_t>> tiles;     // tile × tile texels each, row by row
    std::array<std::vector<uint16_t>, 4> lists;  // mare, highlands, complexcrater, rille
    uint64_t tile = 2;
    float texel_m = 1.0f;
};

struct MoonReliefCell {
    float centre_x = 0.0f, centre_z = 0.0f;
    float offset_u = 0.0f, offset_v = 0.0f;
    float metres_per_texel = 0.0f;
    uint16_t tile = 0;
    uint8_t rotation = 0;
    uint8_t flip = 0;
};

struct MoonReliefSample {
    float height = 0.0f;        // blocks
    float crater_floor = 0.0f;  // 1 on a crater floor, 0 outside
    float ray = 0.0f;           // the brightest crater ray over the point
    float mare = 0.0f;          // 0 highland .. 1 mare
};

// Builds the state from a manifest and an atlas; an empty manifest gives the empty state.
Result<MoonReliefAtlas> load_moon_relief_atlas(std::string_view manifest_json,
                                               std::span<const std::byte> atlas_png);

// The process-wide state from the embedded data, built on first use; a broken embedded document
// stops the calling thread.
const MoonReliefAtlas& moon_relief_atlas();

// The placement of cell (cx, cz); the class only picks the tile list. Cached per thread.
std::optional<MoonReliefCell> moon_relief_cell(const MoonReliefAtlas& atlas, uint64_t seed, int32_t cx,
                                               int32_t cz, MoonClass cls);

MoonReliefSample moon_relief_height(const MoonReliefAtlas& atlas, uint64_t seed, float x, float z);
// Over the embedded atlas.
MoonReliefSample moon_relief_height(uint64_t seed, float x, float z);

}  // namespace mf::world
