#pragma once
// The wilds scene: the wildlife of an open world at its reef and in its woodland. At the reef it
// photographs the nearest sea creature and each of the eight sea models on its own, checking that
// each draws whole; in the woodland it photographs the nearest loose stone. Ten shots.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "models/posed_part.h"
#include "probe/shared/context.h"

namespace mf::game {
struct Wildlife;
}

namespace mf::probe {

struct ProbeWorldReport;

// The model instances of the placed wildlife whose position lies below 52 blocks from `point`,
// blended at `clock` between the last two updates.
void gather_wildlife_instances(const game::Wildlife& wildlife, std::array<float, 3> point, float clock,
                               std::vector<models::PosedPart>& list);

// The display name of a wildlife kind 0–14.
std::string_view wild_asset_name(uint16_t kind);

// The stone (surface 131 to 134) nearest to `point`; the first of equals.
std::optional<models::PosedPart> nearest_stone(std::span<const models::PosedPart> list,
                                               std::array<float, 3> point);

// The first offset whose eye cell (target + offset, floored) holds a block that is not solid.
using SolidCell = std::function<bool(int32_t x, int32_t y, int32_t z)>;
std::optional<std::array<float, 3>> first_clear_offset(std::span<const std::array<float, 3>> offsets,
                                                       const SolidCell& solid, std::array<float, 3> target);

// The depth words that differ between two readbacks of `colour_bytes` of colour then depth,
// position by position over the shorter depth image.
uint64_t changed_depth_pixels(std::span<const uint8_t> before, std::span<const uint8_t> after,
                              uint64_t colour_bytes);

// Whether a posed sea model draws whole: more than `width` depth pixels, and at least three parts
// of a hundred triangles or more.
Result<void> check_sea_model(std::string_view name, uint64_t pixels, uint32_t width, uint64_t bones,
                             uint64_t triangles);

// The three takes; the report value "wildlife".
Result<base::json::Value> run_wilds_probe(ProbeContext& ctx, const ProbeWorldReport& spots);

}  // namespace mf::probe
