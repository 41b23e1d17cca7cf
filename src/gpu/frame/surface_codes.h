#pragma once
// Surface codes to texture layers: the one table that both the renderer's C++ and its shaders
// read. The shaders' copy (surface_codes.glsl) is written from these rows at build time by
// tools/gen_shader_tables; edit the rows here, never the generated file.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "models/posed_part.h"
#include "world/gen/decor/plant_spot.h"

namespace mf::gpu {

enum class SurfaceArray : uint8_t { None, Figure, Legion };
struct SurfaceLayer {
    SurfaceArray array = SurfaceArray::None;
    uint32_t layer = 0;
    friend bool operator==(const SurfaceLayer&, const SurfaceLayer&) = default;
};

// Model codes first..last read layer `layer + (code - first) / codes_per_layer` of `array`.
// Animated runs are tree parts, which may carry a tree page or a flat colour instead.
struct ModelRun {
    uint16_t first;
    uint16_t last;
    SurfaceArray array;
    uint16_t layer;
    uint16_t codes_per_layer;
    bool animated;
};

inline constexpr ModelRun kModelRuns[] = {
    {80, 85, SurfaceArray::Figure, 0, 1, false},
    {120, 164, SurfaceArray::Figure, 6, 4, false},
    {168, 199, SurfaceArray::Figure, 18, 1, true},
    {200, 229, SurfaceArray::Figure, 48, 2, false},
    {230, 239, SurfaceArray::Figure, 63, 1, false},
    {240, 247, SurfaceArray::Figure, 40, 1, false},
    // The lamp prop shares the first ambiance page.
    {255, 255, SurfaceArray::Figure, 71, 1, false},
    {251, 254, SurfaceArray::Figure, 71, 1, false},
    {256, 319, SurfaceArray::Figure, 139, 1, true},
    {320, 371, SurfaceArray::Figure, 75, 1, false},
    {400, 407, SurfaceArray::Figure, 127, 2, false},
    {410, 425, SurfaceArray::Figure, 131, 2, false},
    {430, 493, SurfaceArray::Figure, 203, 1, true},
    {512, 607, SurfaceArray::Legion, 0, 1, false},
};

// Which faces a terrain rule applies to: `up` faces have |n.y| > 0.5.
enum class FaceRule : uint8_t { Any, Up, Side };

// Terrain codes first..last read material page `page + (code - first)` (its normal map is layer
// 127 + page). Later rules replace earlier ones. Ground rules are the planet surfaces: moon body
// b >= 2 reads the group of pages kGroundPagesPerBody * (b - 1) further on, Hell the group
// kGroundHellShift further on. A borrowed page belongs to another code's face.
struct TerrainRule {
    uint16_t first;
    uint16_t last;
    uint16_t page;
    FaceRule face = FaceRule::Any;
    bool ground = false;
    bool borrowed = false;
};

inline constexpr int kGroundPagesPerBody = 5;
inline constexpr int kGroundHellShift = 35;

inline constexpr TerrainRule kTerrainRules[] = {
    {1, 31, 1},
    {96, 119, 32},
    {89, 95, 56},
    {248, 250, 63},
    {38, 40, 66},
    {48, 59, 69},
    {32, 35, 81, FaceRule::Any, true},
    {47, 47, 85, FaceRule::Any, true},
    {56, 57, 121},
    {66, 66, 57},
    // Grass sides read the dirt page.
    {3, 3, 2, FaceRule::Side, false, true},
    {68, 68, 78},
    {69, 69, 77},
    {165, 165, 124, FaceRule::Up},
    {165, 165, 123, FaceRule::Side},
    {166, 166, 125},
    {167, 167, 126},
};

// Plant codes are drawn flat green, the flowers' petals in their species' colours; stalk codes
// sway in the wind, roots fixed.
struct PlantRun {
    uint16_t first;
    uint16_t last;
    bool stalk;
};
inline constexpr PlantRun kPlantRuns[] = {
    {21, 25, true},
    {44, 46, false},
    {world::kPetalMaterial, world::kPetalMaterial + world::kFlowerSpecies.size() - 1, true},
};
// The code the grass blades are shaded with.
inline constexpr uint32_t kGrassBladeCode = 21;

// A model part's surface code (the low 16 bits of its packed material).
constexpr SurfaceLayer model_surface_layer(uint32_t code) {
    for (const ModelRun& r : kModelRuns) {
        if (code >= r.first && code <= r.last)
            return {r.array, r.layer + (code - r.first) / r.codes_per_layer};
    }
    return {};
}

constexpr bool is_animated_code(uint32_t code) {
    for (const ModelRun& r : kModelRuns) {
        if (r.animated && code >= r.first && code <= r.last) return true;
    }
    return false;
}

// The tree marks a model shape's vertices carry (the fourth normal byte), as the model surface
// reads them on animated pages: 127 the level-mesh mark, 1..119 a tree page, 0 or less no tree
// page (the code's figure page). Other values, or a mixture, are `Mixed`.
enum class ShapeMarks : uint8_t { Figure, TreePage, LevelMark, Mixed };

constexpr ShapeMarks vertex_marks(int8_t mark) {
    if (mark == 127) return ShapeMarks::LevelMark;
    if (mark >= 1 && mark <= 119) return ShapeMarks::TreePage;
    if (mark <= 0) return ShapeMarks::Figure;
    return ShapeMarks::Mixed;
}

// The one page path of the model surface that an instance takes, for the model pipelines built
// with that path alone (fragment constant 2). `Any` keeps every path; `Animated` the three of
// animated pages; `BlockTile` the material pages of a block's terrain tile. The values are the
// shader's.
enum class ModelPages : uint8_t { Any, Figure, TreePage, LevelMark, Legion, Plain, Flame, Animated, BlockTile };
inline constexpr size_t kModelPageKinds = size_t(ModelPages::BlockTile) + 1;

// The path of a part with surface `code` on a shape with `marks`; `flame_code` is the surface
// the shader draws as a flame tongue.
constexpr ModelPages model_pages_of(uint32_t code, ShapeMarks marks, uint32_t flame_code) {
    if (is_animated_code(code)) {
        switch (marks) {
            case ShapeMarks::Figure:
                return ModelPages::Figure;
            case ShapeMarks::TreePage:
                return ModelPages::TreePage;
            case ShapeMarks::LevelMark:
                return ModelPages::LevelMark;
            case ShapeMarks::Mixed:
                return ModelPages::Animated;
        }
    }
    if (code == flame_code) return ModelPages::Flame;
    switch (model_surface_layer(code).array) {
        case SurfaceArray::Figure:
            return ModelPages::Figure;
        case SurfaceArray::Legion:
            return ModelPages::Legion;
        case SurfaceArray::None:
            break;
    }
    return ModelPages::Plain;
}

// The path of a part with packed material `packed_material`: a part marked as showing a block's
// terrain tile takes the block tile path whatever its code, any other the path of its code.
constexpr ModelPages part_pages_of(uint32_t packed_material, ShapeMarks marks, uint32_t flame_code) {
    if (packed_material & models::kBlockTileMaterial) return ModelPages::BlockTile;
    return model_pages_of(packed_material & 0xFFFFu, marks, flame_code);
}

constexpr bool is_ground_code(uint32_t code) {
    for (const TerrainRule& r : kTerrainRules) {
        if (r.ground && code >= r.first && code <= r.last) return true;
    }
    return false;
}

// A terrain code's material page, or none. `moon_body` is the rounded `space.w` of the frame,
// `hell` the Hell dimension. `own_pages_only` skips borrowed pages, for the painter that names
// each page after the face that owns it.
constexpr std::optional<uint32_t> material_page(uint32_t code, bool up_face, int moon_body, bool hell,
                                                bool own_pages_only = false) {
    std::optional<uint32_t> page;
    for (const TerrainRule& r : kTerrainRules) {
        if (code < r.first || code > r.last) continue;
        if ((r.face == FaceRule::Up && !up_face) || (r.face == FaceRule::Side && up_face)) continue;
        if (r.borrowed && own_pages_only) continue;
        int p = r.page + int(code - r.first);
        if (r.ground) {
            if (moon_body >= 2) p += kGroundPagesPerBody * (moon_body - 1);
            if (hell) p = r.page + int(code - r.first) + kGroundHellShift;
        }
        page = uint32_t(p);
    }
    return page;
}

}  // namespace mf::gpu
