#pragma once
// How much surface detail a model tree shows up close: the tree nearest the woodland spot seen
// through a telephoto lens from 5 m and 20 m, each view rendered with and without the tree models
// so that the tree's pixels stand apart from the terrain's and the sky's.
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "probe/terrain/geography.h"

namespace mf::probe {

// Masks (one byte a pixel, 1 inside) from the renderer's depth with and without the tree models.
// The depth is reversed (0 where nothing was drawn, larger nearer): a tree pixel drew nearer with
// the trees by more than 0.000001, a sky pixel drew nothing (at most 0.000002), terrain is neither.
struct TexelMasks {
    std::vector<uint8_t> tree;
    std::vector<uint8_t> terrain;
};
TexelMasks texel_masks(std::span<const float> with_trees, std::span<const float> without_trees);

// {"pixels", "mean_luma", "contrast", "flat_run_px"} of the mask's interior pixels (off the
// border, with all eight neighbours in the mask) of an RGBA8 image `width` × `height`.
base::json::Value measure_texels(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                 std::span<const uint8_t> mask);

// The scene ("tree_texels" in the report): {"detail", "lens_deg", "views": {"5m", "20m"}}, each
// view {"tree", "terrain"}. Fails when a close-up shows 200 tree pixels or fewer.
Result<base::json::Value> run_tree_texels_probe(ProbeContext& ctx, const ProbeWorldReport& spots);

}  // namespace mf::probe
