#pragma once
// The tree level-of-detail scene: trees rendered offscreen with their automatic detail levels and
// with every tree forced to full detail, compared on the tree pixels only, from four distances at
// a forest and a town spot, and frame by frame along two camera flights toward the forest.
// Written to "arbres_lod.json" in the output folder.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "models/posed_part.h"
#include "probe/shared/context.h"

namespace mf::probe {

struct ProbeWorldReport;

// One frame: its RGBA bytes and one depth float per pixel, rows top to bottom.
struct TreeShot {
    std::vector<uint8_t> colour;
    std::vector<float> depth;
};

// The scene's lens: one pixel covers the angle of a pixel of a 1080-line image at 64°.
struct TreeLens {
    float fov = 0.0f;          // radians
    float pixel_angle = 0.0f;  // 2 tan(fov / 2) / height; 0 for a height of 0
};
TreeLens tree_lens(uint32_t height);

// The town spot: the middle of the seed's settlement at y = 0, else the spawn point truncated to
// whole blocks (saturating, NaN as 0).
std::array<int32_t, 3> tree_town_spot(const std::optional<std::array<int32_t, 4>>& settlement,
                                      std::array<float, 3> spawn);

// 1 where a shot's depth differs from the bare shot's by more than 1e-6 (a NaN never differs).
std::vector<uint8_t> tree_pixel_mask(std::span<const TreeShot* const> shots, const TreeShot& bare);
// The largest channel difference (alpha aside) on the masked pixels: "max", "mean", "p99",
// "p999", "share_over_16", "share_over_8", "tree_pixels".
base::json::Value compare_tree_pixels(const TreeShot& a, const TreeShot& b, std::span<const uint8_t> mask);
// The mean over the masked pixels of the three channels' mean absolute difference; 0 without any.
double mean_abs_difference(std::span<const uint8_t> a, std::span<const uint8_t> b,
                           std::span<const uint8_t> mask);
// The Rec. 709 luma of the masked pixels, to two decimals; 0 for an empty mask, null if not finite.
base::json::Value masked_mean_luma(const TreeShot& shot, std::span<const uint8_t> mask);
// "dissolving_parts", "distinct_shapes", "tree_parts", "tree_triangles" of the parts on tree
// surfaces; a shape outside the atlas panics.
base::json::Value summarize_tree_parts(std::span<const models::PosedPart> parts);
// "max", "mean", "p99" of a series, to three decimals (max null, the others 0, when empty).
base::json::Value summarize_series(std::vector<double> values);
// x rounded to n decimals, halves away from zero.
double round_decimals(double x, int n);

// The scene; its document, also written to "arbres_lod.json".
Result<base::json::Value> run_arbres_lod_probe(ProbeContext& ctx, const ProbeWorldReport& spots);

}  // namespace mf::probe
