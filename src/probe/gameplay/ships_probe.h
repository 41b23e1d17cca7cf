#pragma once
// The ships scene: the ships survey on open sea near the reef spot, the share of the chase view
// the ships cover, and the dry-dock check that no sea is drawn inside a floating hull.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"

namespace mf::probe {

// Pixels whose 32-bit depth differs by more than 1e-6 between two depth images (NaN never counts).
uint64_t count_depth_changes(std::span<const uint8_t> a, std::span<const uint8_t> b);

// One view's sea pixels and those of them whose surface point lies inside the hull.
struct SeaInHull {
    uint64_t water = 0;
    uint64_t inside = 0;
};
// Whether an RGBA pixel is the water readout's: alpha 0 and blue 255.
bool is_readout_pixel(const uint8_t* px);
// The sea surface's height that a readout pixel's red byte carries: 1 at 0, 5 at 255.
float readout_height(uint8_t red);
// The readout pixels of an RGBA image (rows top to bottom) seen from `eye` through the inverse
// view-projection `inverse`: each pixel's ray meets the surface at the height its red byte
// carries, and `inside` judges that point.
SeaInHull count_readout_in_hull(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                const glm::mat4& inverse, glm::vec3 eye,
                                const std::function<bool(glm::vec3)>& inside);

// One dry-dock view's counts, with its own hull masks and with none.
struct DryDockCounts {
    std::string name;
    SeaInHull with_masks;
    SeaInHull without_masks;
    glm::vec3 eye{0.0f};
};
// The dry dock's result object from every view's counts; fails when more than 25 sea pixels of
// one view lie inside its hull with the masks in place.
Result<base::json::Value> dry_dock_result(std::span<const DryDockCounts> views);

// The scene itself: the survey's report with "chase_view" and "dry_hulls" added.
Result<base::json::Value> run_ships_probe(ProbeContext& ctx, std::array<float, 3> reef);

}  // namespace mf::probe
