#pragma once
// Waterfalls as the player sees them: the falling-water sheet on its ballistic arc, where the jet
// lands, and the elliptical plunge pool there with its spray and foam.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "world/relief/waterfall.h"
#include "world/water/column.h"

namespace mf::world {

struct MeshBuffers;

// Horizontal distance water leaving a brink has moved after falling y metres.
float fall_throw(float y);

// Four vertices with the shared normal, tile and attribute, and the triangles (0 1 2) (0 2 3).
void push_mesh_quad(MeshBuffers& mesh, const std::array<std::array<float, 3>, 4>& corners,
                    const std::array<std::array<float, 2>, 4>& uv, const std::array<float, 3>& normal,
                    uint32_t tile, float attribute);

// The falling sheet of a fall (tile 27): clamp(ceil(2w/1.5), 2, 96) columns by
// clamp(ceil(drop/2.5), 8, 64) rows of quads.
void waterfall_sheet_mesh(MeshBuffers& mesh, const Waterfall& fall);
// The sheet's rows, and its point at s across (0..1) and t down (0 brink, 1 foot, bent as the rows are).
int32_t waterfall_sheet_rows(const Waterfall& fall);
std::array<float, 3> waterfall_sheet_point(const Waterfall& fall, float s, float t);
// One point per cell of a 28-wide grid over the sheet's rows, at the middle of the cell's corners,
// weighted by how far the cell lies from the sheet's side edges (0 at them, near 1 in the middle);
// empty for a fall without a direction.
struct SheetSample {
    float x = 0.0f, y = 0.0f, z = 0.0f, weight = 0.0f;
};
std::vector<SheetSample> waterfall_sheet_samples(const Waterfall& fall);

struct WaterfallLanding {
    bool found = false;
    float x = 0.0f, z = 0.0f;
    float level = 0.0f;  // surface where the jet lands
    float depth = 0.0f;  // standing water there, 0 on dry ground
};
// Where the jet from brink (bx, bz) lands: the first wet candidate, else the lowest dry one.
WaterfallLanding waterfall_landing(uint64_t seed, const Waterfall& fall, float bx, float bz);
// The terrain column at (x, z); the seed's cached columns unless a test gives its own.
using ColumnSampler = std::function<Column(int32_t x, int32_t z)>;
WaterfallLanding waterfall_landing(const ColumnSampler& columns, const Waterfall& fall, float bx, float bz);

struct PoolVertex {
    float u = 0.0f, v = 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float on_surface = 0.0f;
};
inline constexpr std::size_t kPoolRings = 11;
inline constexpr std::size_t kPoolSpokes = 29;  // the last repeats the first

struct PlungePool {
    std::vector<PoolVertex> vertices;  // 319, ring by ring
    float strength = 0.0f;
    float mean_radius = 0.0f;
    bool dry = false;
};
// The elliptical disc at the landing; callers pass w = half_width + 0.6 and the brink.
std::optional<PlungePool> plunge_pool_disc(uint64_t seed, const Waterfall& fall, float w, float bx, float bz);
std::optional<PlungePool> plunge_pool_disc(const ColumnSampler& columns, const Waterfall& fall, float w,
                                           float bx, float bz);

struct PoolPatch {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float strength = 0.0f;
};
// One patch per quad of the disc (280), ring by ring; empty without a disc.
std::vector<PoolPatch> plunge_pool_patches(uint64_t seed, const Waterfall& fall);

// The plunge pool (tile 28, 319 vertices, 560 triangles) and, for drops of 3 or more, four
// crossed spray sheets and three foam patches at the foot of a fall.
void waterfall_section_fill(uint64_t seed, MeshBuffers& mesh, const Waterfall& fall, float half_width,
                            float lip_x, float lip_z);
void waterfall_plunge_mesh(const ColumnSampler& columns, MeshBuffers& mesh, const Waterfall& fall,
                           float half_width, float lip_x, float lip_z);

// A flat water sheet through four corners.
void waterfall_sheet_fill(MeshBuffers& mesh, const std::array<std::array<float, 3>, 4>& corners,
                          const std::array<std::array<float, 2>, 4>& uv, const std::array<float, 3>& normal,
                          uint32_t width, float length);

}  // namespace mf::world
