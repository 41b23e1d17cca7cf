#pragma once
// A coarse depth of the land, drawn on the CPU each frame, for leaving out what lies wholly behind
// the ground. The solid boxes under the near chunks' opaque tops are drawn into a small grid of
// screen tiles; a tile takes a depth only from a face that covers all of it, and then the farthest
// depth that face has over the tile. So every sight line through a tile with a depth meets drawn
// ground no farther than that depth, and a box whose nearest point lies beyond the depth of every
// tile of its screen rectangle adds nothing to any pixel.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <vector>

#include "gpu/terrain/geometry.h"

namespace mf::gpu {

// The grid's width in tiles; its height follows the picture's shape.
inline constexpr uint32_t kLandDepthColumns = 256;

struct LandDepth {
    uint32_t columns = 0;
    uint32_t rows = 0;
    glm::mat4 view_projection{1.0f};  // world to clip, with the camera's w the depth
    glm::vec3 eye{0.0f};
    // Per tile, row by row from clip y = −1: a depth (clip w) that no point of the ground covering the
    // whole tile lies beyond; infinity where no face covers the whole tile.
    std::vector<float> far;
    // For a picture of width × height pixels (when known): per pixel row from the top, bit x set
    // where the sight line through the centre of pixel x meets a drawn face of the ground.
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint64_t> covered;
    // Per tile, for its covered pixels (those whose centres lie in it): a depth no sight line through
    // one of them passes before it meets the ground, as the upper half of a float's bits, rounded
    // up; 0 where none is known. It lets a box hide behind a tile the ground covers only in part.
    std::vector<uint16_t> partly;
    // Per tile row, a bit per tile (tile x in word x / 64): set where every pixel whose centre lies in
    // the tile is covered, so that hiding a box there needs no pixel checked; empty where not marked
    // (mark_full_tiles), which only costs those checks.
    std::vector<uint64_t> full;
    // Which drawing this is, unique in the process, for answers read from it and kept while it
    // stays; 0 for a depth drawn outside a cache, which names nothing.
    uint64_t drawing = 0;
};

// A depth with no ground yet, `columns` × `rows` tiles over the picture of `view_projection` seen
// from `eye`, with no pixel covered in a picture of width × height pixels.
LandDepth empty_land_depth(const glm::mat4& view_projection, const glm::vec3& eye, uint32_t columns,
                           uint32_t rows, uint32_t width = 0, uint32_t height = 0);

// Draws the faces of a solid box turned toward the eye, each over the tiles it wholly covers,
// where it lies nearer than what the tile holds. The parts of a face nearer than the camera's near
// plane, which the camera cuts away, are left out.
void draw_land_box(LandDepth& depth, const Box3& solid);

// Marks the tiles whose every pixel is covered (LandDepth::full), for a depth whose ground is drawn;
// land_depth does it. Ground drawn after keeps the marks true: it only covers more pixels.
void mark_full_tiles(LandDepth& depth);

// Whether every point of `box` lies behind the ground over the whole screen rectangle of its
// corners, or for a face (a box flat on one axis) over the tiles of that rectangle its quad meets:
// never for a box reaching the near plane or behind the eye, one whose rectangle leaves the
// picture wholly, or an empty one. A tile with no depth of its own still hides the box when the
// box's pixels in it (its rectangle's within that tile row, and a pixel around) are all covered
// and its partly depth lies nearer than the box.
bool land_hides(const LandDepth& depth, const Box3& box);

// A run of pixel rows of a picture, from its top.
struct PixelRows {
    uint32_t first = 0;
    uint32_t count = 0;
};

// The rows of a picture `height` pixels high that may show what lies beyond the ground: all but
// the runs at its top and its bottom where the ground meets the sight line through every pixel
// (`covered`), less a row of margin on each side. The whole picture for a depth that knows no
// pixels of that height; none when the ground covers every pixel.
PixelRows rows_past_land(const LandDepth& depth, uint32_t height);

// The frame's land depth for a picture of width × height pixels: the solid columns, from the light
// map's lowest level up to each opaque top, of the chunks in the cover disc dx² + dz² ≤ r(r + 1)
// around chunk (cx, cz) (the disc's chunks are all resident). Chunk (cx, cz) and the four beside it
// give their columns (each as high as its light map's whole run or its cell's top), the others
// within 3 chunks their 2 × 2-column ground cells, the rest their 8 × 8 squares; neighbouring parts
// of one top are drawn as one box, and a top reaches two columns on over neighbours at least as
// high, so no seam between them leaves tiles open. Empty (no tiles) for a negative cover.
LandDepth land_depth(const glm::mat4& view_projection, const glm::vec3& eye, uint32_t width, uint32_t height,
                     const std::map<world::ChunkKey, ChunkGpu>& chunks, int32_t cx, int32_t cz,
                     int32_t cover);

// The last land depths drawn and everything each was drawn from, bit for bit: a view that has not
// moved over ground that has not changed gets the same depth without drawing it again, and so does
// a view back where it was a few frames before (an eye that wavers by a rounding step and back).
inline constexpr size_t kKeptLandDepths = 4;
struct LandDepthCache {
    struct Kept {
        std::vector<uint32_t> inputs;  // empty for a slot never drawn into
        LandDepth depth;
    };
    std::array<Kept, kKeptLandDepths> kept;  // the last handed back first
    std::vector<uint32_t> scratch;           // this call's inputs, kept for its room
    uint64_t drawn = 0;                      // how many times a depth was drawn afresh
};

// land_depth, kept in `cache`: drawn only when the inputs differ from every kept depth's.
const LandDepth& cached_land_depth(LandDepthCache& cache, const glm::mat4& view_projection,
                                   const glm::vec3& eye, uint32_t width, uint32_t height,
                                   const std::map<world::ChunkKey, ChunkGpu>& chunks, int32_t cx, int32_t cz,
                                   int32_t cover);

}  // namespace mf::gpu
