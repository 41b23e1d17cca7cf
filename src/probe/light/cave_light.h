#pragma once
// Light inside a cave near the spawn: a roomy cave cell is found, its chunks settled, and the cave
// rendered dark, with a held lantern, and with a glowing cave prop in its plain and its glowing
// material. The lantern and the glow must brighten the frame.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "base/error.h"
#include "base/json.h"
#include "probe/light/far_lights.h"
#include "probe/shared/context.h"
#include "world/core/block.h"
#include "world/gen/decor/cave_props.h"

namespace mf::probe {

using BlockFn = std::function<world::Block(int32_t x, int32_t y, int32_t z)>;

// The Air cells in a row at (x + k dx, y + 1, z + k dz), k = 1 … 11, up to the first other block.
uint32_t air_run_length(const BlockFn& block, const std::array<int32_t, 3>& cell,
                        const std::array<int32_t, 3>& d);

// A cell with three Air blocks over a solid one and at least 4 cells of clearance along its view
// direction (the best of +x, -x, +z, -z; the later on a tie).
struct RoomyCell {
    std::array<int32_t, 3> cell{};
    std::array<int32_t, 3> direction{};
};
std::optional<RoomyCell> roomy_cell_at(const BlockFn& block, const std::array<int32_t, 3>& cell);
// The first roomy cell on rings of radius 0, 3 … 108 around the spawn column, each column tried
// from 10 below its ground down to -20.
std::optional<RoomyCell> find_roomy_cave_cell(const BlockFn& block, const HeightFn& height, int32_t sx,
                                              int32_t sz);

// The mean luma of whole 4-byte pixels; NaN without one.
double mean_frame_luma(std::span<const uint8_t> rgba);

// The tallest glowing prop that stands on the floor; the later on a tie; none without one.
std::optional<world::CavePropEntry> tallest_glowing_floor_prop(
    std::span<const world::CavePropEntry> catalogue);

// Fails unless the lantern brightens the cave by more than 3, or the glow material the frame by
// more than 1 over the plain one.
Result<void> check_lantern_light(bool handheld_lantern, double dark, double lit);
Result<void> check_prop_glow(std::string_view prop, double plain, double glow);

// The light checks in the probe world: {"light": …, "glow": …}, or {"light": the text saying no
// roomy cell was found} without renders.
Result<base::json::Value::Object> run_cave_light_checks(ProbeContext& ctx);

}  // namespace mf::probe
