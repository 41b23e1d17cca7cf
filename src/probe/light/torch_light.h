#pragma once
// The torch tunnel: a sealed stone tunnel 14 blocks under the spawn's ground, seen from one end,
// lit by a torch and by a lantern standing at four distances from the far wall. It measures the
// wall's and the frame's brightness and colour under the renderer's exposure and under an
// exposure held from an unlit frame, and fails when the coolest lamp light of a tunnel below sea
// level turns green.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "world/stream/world.h"

namespace mf::probe {

// Where the tunnel lies: x and z of the spawn column, and its floor (the lowest air layer).
struct TunnelSite {
    int32_t x = 0;
    int32_t floor = 0;
    int32_t z = 0;
};
// The spawn column and the floor 14 below its ground height `ground`.
TunnelSite tunnel_site(std::array<float, 3> spawn, int32_t ground);

// The 600 cells of the tunnel and its stone shell, with `lamp` on the floor cell `k` blocks along
// z from the spawn column when given.
std::vector<world::BlockEdit> tunnel_edits(const TunnelSite& site, std::optional<world::Block> lamp = {},
                                           int32_t k = 0);

// The floor column (as an offset along z from the spawn column) whose flame, `flame_height`
// above the floor, lies nearest `distance` from the far wall's centre, and that distance.
struct LampColumn {
    int32_t k = 0;
    float flame_to_wall = 0.0f;
};
LampColumn lamp_column(const TunnelSite& site, float flame_height, float distance);

// The luma of each whole 4-byte pixel, and their mean.
struct LumaMap {
    double mean = 0.0;
    std::vector<double> luma;
};
LumaMap luma_map(std::span<const uint8_t> rgba);
// The mean of the 10 x 8 window at the image's centre.
double centre_luma(uint32_t height, uint32_t width, std::span<const double> luma);
// The share of `lit`'s pixels brighter than `dark`'s by more than 5.
double lit_share(std::span<const double> lit, std::span<const double> dark);

// The green-light check: only a tunnel whose floor lies below 3 is judged.
Result<void> judge_tunnel_colour(int32_t floor, double coolest_red_over_green);

// The scene on a world of the run's seed; the renderer keeps the tunnel's chunks afterwards. A
// failed green-light check is its error.
Result<base::json::Value> run_torch_light_probe(ProbeContext& ctx);

}  // namespace mf::probe
