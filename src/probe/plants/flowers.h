#pragma once
// The wild flowers around the spawn: which ground cells flower and with which species, the
// richest sunlit view of them, and the colours of that view in morning and low evening light.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "base/error.h"
#include "base/json.h"
#include "world/stream/world_fwd.h"

namespace mf::probe {

struct ProbeContext;

struct FloweringCell {
    int32_t x = 0, y = 0, z = 0;  // the flower stands in this cell
    uint8_t species = 0;
};
// Keyed by (x, z), in x order then z.
using FloweringCells = std::map<std::pair<int32_t, int32_t>, FloweringCell>;

// The cells within 40 blocks of the spawn column that carry a single flowering plant.
FloweringCells flowering_cells(const world::World& world, std::array<float, 3> spawn);

// The flowering cell with the richest view: sunlit from the morning sun, seen from its camera
// 2.4 blocks off on both axes, scored by the species within 3 blocks (×100) and within 1; the
// first of equal scores. `solid` answers for a block cell.
using SolidAt = std::function<bool(int32_t x, int32_t y, int32_t z)>;
struct FlowerViewChoice {
    FloweringCell cell;
    uint32_t wide_species = 0;
};
std::optional<FlowerViewChoice> choose_flower_view(const FloweringCells& cells, const SolidAt& solid);

// The first whole time of day with the sun between 0.12 and 0.16 high and sinking; 400 if none.
float golden_time();

// The colour measures of one view: `rgba` the colour image, `depth` one float per pixel (a pixel
// is geometry where its depth is above the cleared 0).
base::json::Value measure_flower_view(std::span<const uint8_t> rgba, std::span<const float> depth);

// The whole scene around the context's spawn; the "flowers" value.
Result<base::json::Value> run_flowers_probe(ProbeContext& ctx);

}  // namespace mf::probe
