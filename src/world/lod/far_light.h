#pragma once
// Far light: how closely the shade and colour baked into far-voxel meshes follow the real chunk
// meshes of the same ground. Area-weighted statistics per face class (tops, walls, undersides)
// over a square of chunks, gathered from both kinds of mesh, and the JSON reports comparing them.
// Nothing here feeds the renderer; the probe measures with it.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "base/json.h"
#include "world/climate/biome.h"
#include "world/core/block.h"
#include "world/lod/material_tiles.h"

namespace mf::world {

// The blocks that name a tile and give its fallback colour, searched in this order.
inline constexpr std::array<Block, 40> kReferenceBlocks{Block::Grass,
                                                        Block::Dirt,
                                                        Block::Stone,
                                                        Block::Sand,
                                                        Block::Leaves,
                                                        Block::Snow,
                                                        Block::Gravel,
                                                        Block::Granite,
                                                        Block::Sandstone,
                                                        Block::Clay,
                                                        Block::Mud,
                                                        Block::PackedIce,
                                                        Block::Podzol,
                                                        Block::CoarseDirt,
                                                        Block::Moss,
                                                        Block::Andesite,
                                                        Block::Tuff,
                                                        Block::Deepslate,
                                                        Block::Calcite,
                                                        Block::RedSandstone,
                                                        Block::RedSand,
                                                        Block::Terracotta,
                                                        Block::OrangeTerracotta,
                                                        Block::PaleTerracotta,
                                                        Block::YellowTerracotta,
                                                        Block::MossyStone,
                                                        Block::Basalt,
                                                        Block::Limestone,
                                                        Block::Salt,
                                                        Block::Marble,
                                                        Block::DarkStone,
                                                        Block::Slate,
                                                        Block::Ash,
                                                        Block::Planks,
                                                        Block::Brick,
                                                        Block::Plaster,
                                                        Block::Tiles,
                                                        Block::Timber,
                                                        Block::Log,
                                                        Block::Magma};

// Sums over the triangles of one face class, each weighted by its area in square blocks.
struct FaceClassStats {
    double area = 0.0;
    double ambient = 0.0;
    double tint_lum = 0.0;
    double ambient_x_tint = 0.0;
    double vao = 0.0;
    double sky = 0.0;
};

struct ColourStats {
    // Area per colour bin 16 · bin(red) + 4 · bin(green) + bin(blue).
    std::array<double, 64> histogram{};
    double area = 0.0;
    double red_sum = 0.0;
    double green_sum = 0.0;
    double blue_sum = 0.0;
};

struct BiomeLess {
    bool operator()(const Biome& a, const Biome& b) const {
        return std::pair(static_cast<uint8_t>(a.kind), a.ext) <
               std::pair(static_cast<uint8_t>(b.kind), b.ext);
    }
};

struct WallMaterial {
    double area = 0.0;
    double ambient = 0.0;  // ambient · area
};

struct LightStats {
    std::array<FaceClassStats, 3> classes{};  // tops, walls, undersides
    std::map<Biome, ColourStats, BiomeLess> biome_colours;
    std::map<uint32_t, WallMaterial> wall_materials;  // wall triangles by material-atlas tile
};

// The colour bin of one linear channel: min(3, ⌊4 · clamp(c, 0, 1)^(1/2.2)⌋).
int32_t far_light_bin(float c);

// The linear colour of a mesh tile: the material atlas entry it maps to, else the colour of the
// first reference block whose top face shows the tile, else mid grey.
std::array<float, 3> tile_albedo(uint32_t tile, bool is_wall);
// The same against the given atlas colours.
std::array<float, 3> tile_albedo(uint32_t tile, bool is_wall, std::span<const TileColour> atlas);

// The far-voxel statistics of the square of radius r chunks around chunk (cx, cz), one per level
// (0..30) in the order given, under the shade rules in force.
std::vector<LightStats> far_light_tile_stats(uint64_t seed, int32_t cx, int32_t cz, int32_t r,
                                             std::span<const uint8_t> levels);
// The statistics of the real chunks of the same square, generated and built from scratch.
LightStats near_light_stats(uint64_t seed, int32_t cx, int32_t cz, int32_t r);

// ---- Reports (objects with sorted keys; non-finite numbers written as null) ----

base::json::Value far_light_face_stats(int32_t cx, int32_t cz, int32_t r, const LightStats& near,
                                       std::span<const LightStats> far);
base::json::Value far_light_colour_report(const ColourStats& near, const ColourStats& far);
// The eight largest wall materials: [name, area, mean ambient].
base::json::Value wall_material_top(const std::map<uint32_t, WallMaterial>& wall_materials);

// One material tile of the survey: how much of it was sampled and the sum of the sampled values.
struct SurveyTile {
    uint32_t tile = 0;
    double count = 0.0;
    double sum = 0.0;
};
// Appends [label, round(count), mean to three decimals] for the first min(entries, limit) tiles in
// order. The label is the first reference block whose top face shows the tile, else "m<tile>";
// a number that is not finite is written as null.
void far_light_tile_rows(std::span<const SurveyTile> entries, size_t limit, base::json::Value::Array& out);

}  // namespace mf::world
