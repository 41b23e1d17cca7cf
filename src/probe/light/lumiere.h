#pragma once
// The light field around the viewer at three places of the probe world: whether tree crowns dim
// the sky light beneath them and whether sunlit open ground gets bounce light.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "probe/terrain/geography.h"

namespace mf::probe {

// {"probes", "sky", "bounce_luma", "bounce_rgb"} of light-field samples (bounce r, g, b, sky),
// means rounded to 3 decimals; the means are null without samples.
base::json::Value sample_statistics(std::span<const glm::vec4> samples);

// The sample of a cell of a field's bytes (four a cell, x fastest, then y, then z) whose grid
// starts at `origin`; none outside the 40 x 30 x 40 grid, in a short field, or for a cell whose
// four bytes are all 255 (never baked).
std::optional<glm::vec4> field_cell_sample(std::span<const uint8_t> bytes, const glm::ivec3& origin,
                                           const glm::ivec3& cell);

// The light field around `eye` as the renderer holds it now: {"crowns_within_18m",
// "under_crowns", "open_ground"}.
base::json::Value measure_light_field(const gpu::Renderer& renderer, const world::World& world,
                                      const std::array<float, 3>& eye);

// The places the scene looks at, in order "forest", "meadow", "town": the woodland spot, the
// spawn (truncated) and the middle of the settlement (the meadow's column without one).
struct LumierePlace {
    std::string name;
    int32_t x = 0, z = 0;
};
std::vector<LumierePlace> lumiere_places(const ProbeWorldReport& spots, const std::array<float, 3>& spawn,
                                         const std::optional<std::array<int32_t, 4>>& settlement);

// The two checks on the places' measurements ({"with_crowns", "without_crowns_control"} each, in
// place order, forest first): the forest's crowns must lower the sky under them by more than
// 0.08, and the best open-ground bounce must exceed 0.01.
Result<void> check_light_field_places(std::span<const base::json::Value> places);

// The region of a pixel of the view comparison.
enum class ViewRegion : uint8_t { OpenGroundSunlit, UnderCrowns, Trees, Sky, OpenGroundCrownShadow };

// One region a pixel from the depth of the frame with trees and of the frame without them (both
// reversed, 0 where nothing was drawn), the inverse view-projection, the crowns (x, bottom y, z,
// top y, radius) and the direction toward the sun.
std::vector<ViewRegion> classify_view_pixels(std::span<const float> with_trees,
                                             std::span<const float> ground_only, uint32_t width,
                                             uint32_t height, const glm::mat4& inverse_view_projection,
                                             std::span<const std::array<float, 5>> crowns,
                                             const glm::vec3& sun);

// {"mean_luma" (1 decimal), "near_black_share" (4 decimals; luma below 8)} of the given pixels of
// an RGBA8 image; `empty` is written for both when there are none.
base::json::Value luma_statistics(std::span<const uint8_t> rgba, std::span<const size_t> pixels,
                                  const base::json::Value& empty);

// Fails with "An empty light field shows black areas: " and the witness when the empty field's
// near-black share exceeds the tinted fallback's by more than 0.005 (a missing share counts 1).
Result<void> check_empty_field(const base::json::Value& witness);

// The scene ("lumiere"): {"light_field", "tree_texels"}; writes "lumiere-field.json".
Result<base::json::Value> run_lumiere_probe(ProbeContext& ctx);

}  // namespace mf::probe
