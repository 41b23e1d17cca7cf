#pragma once
// Which model parts the model surface can never cut away. It cuts a fragment whose alpha (the tree
// page texel's times the part's tint alpha) is below one half; a part on tree pages opaque in every
// texel keeps every fragment, so its depth may be tested before it is shaded. (Level meshes are
// cut by their own alpha, below the cut somewhere on every level mesh of the atlas.)
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gpu/geometry.h"
#include "gpu/surface_codes.h"

namespace mf::gpu {

struct PageArray;

// What the vertices of one shape tell of its cut: the tree pages they name (bit k of the words for
// page k).
struct ShapeCut {
    std::array<uint64_t, 2> pages{};
    void add(const ModelVertex& v);
};

// Entry k: whether every texel of every level of layer k of `pages` (8-bit RGBA) has full alpha.
std::vector<bool> opaque_layers(const PageArray& pages);

// Entry n: 1 when shape n lies on tree pages alone that all are opaque (tree page k is layer k − 1
// of `opaque`).
std::vector<uint8_t> uncut_shapes(std::span<const ShapeMarks> marks, std::span<const ShapeCut> cuts,
                                  const std::vector<bool>& opaque);

}  // namespace mf::gpu
