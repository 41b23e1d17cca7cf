#pragma once
// Waterfalls as the player sees and hears them: the one waterfall record (river, relief and
// crevasse falls), the falling-water sheet on its ballistic arc, where the jet lands, the
// elliptical plunge pool there with its spray and foam, and the loudness of the nearest fall.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "world/gen/column.h"

namespace mf::world {

struct MeshBuffers;

enum class WaterfallInto : uint8_t { River = 0, Lake = 1, Sea = 2 };

struct Waterfall {
    float top_x = 0.0f;  // middle of the brink
    float top_z = 0.0f;
    float dir_x = 0.0f;  // unit direction downstream, (0, 0) when degenerate
    float dir_z = 0.0f;
    float foot_x = 0.0f;  // centre of the plunge pool
    float foot_z = 0.0f;
    float half_width = 0.0f;  // half the brink's width, less the 0.6 the builders add
    int32_t top_level = 0;
    int32_t bottom_level = 0;
    float pool_radius = 0.0f;  // no landing and no pool when 0 or less
    WaterfallInto into = WaterfallInto::River;
};

// Horizontal distance water leaving a brink has moved after falling y metres.
float fall_throw(float y);

// Four vertices with the shared normal, tile and attribute, and the triangles (0 1 2) (0 2 3).
void push_mesh_quad(MeshBuffers& mesh, const std::array<std::array<float, 3>, 4>& corners,
                    const std::array<std::array<float, 2>, 4>& uv, const std::array<float, 3>& normal,
                    uint32_t tile, float attribute);

// The falling sheet of a fall (tile 27): clamp(ceil(2w/1.5), 2, 96) columns by
// clamp(ceil(drop/2.5), 8, 64) rows of quads.
void waterfall_sheet_mesh(MeshBuffers& mesh, const Waterfall& fall);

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

// The nearest fall of a query with the distance from the query point to its brink.
struct WaterfallSite {
    bool found = false;
    Waterfall fall;
    float distance = 0.0f;
};
// The river fall of the point's network whose brink is nearest; waits for the plan unless the
// thread's no-wait flag is set.
WaterfallSite water_site_query(uint64_t seed, float x, float z);

// Loudness 0..1 of the nearest waterfall heard from (x, y, z).
float waterfall_loudness(uint64_t seed, float x, float y, float z);
// The same given the nearest fall already found.
float waterfall_loudness_of(const WaterfallSite& site, float x, float y, float z);

// What the waterfall probe reports of one fall: state (river: 0 found, crevasse: 1 found, 2 none
// for either), the record, its brink (top x, top level, top z), its drop and its width.
struct ProbedFall {
    uint8_t state = 2;
    Waterfall fall;
    std::array<float, 3> brink{};
    float drop = 0.0f;
    float width = 0.0f;
};
struct WaterfallProbe {
    ProbedFall river;
    ProbedFall crevasse;
};
// The river fall nearest (x, z) and the highest crevasse fall around the nearest crevasse
// crossings within `half` that has any.
WaterfallProbe waterfall_probe_sample(uint64_t seed, float x, float z, int32_t half);

}  // namespace mf::world
