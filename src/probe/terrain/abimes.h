#pragma once
// The two abyss scenes: a fixed cave view 6 m underground, dark and then lit by a torch, and a
// fall into Hell measured once a second, with the settled view's flicker and a look out of a
// lava pool. Both report what they measure and judge nothing.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "world/core/block.h"
#include "world/hell/hell.h"

namespace mf::probe {

inline constexpr uint64_t kAbyssCaveSeed = 0xD102E2354529586Bull;

// The cave view's eye and target.
inline constexpr std::array<float, 3> kAbyssCaveEye{1448.3125f, -6.38f, 574.5f};
inline constexpr std::array<float, 3> kAbyssCaveTarget{1450.8763427734375f, -7.83317232131958f,
                                                       571.7953491210938f};

// Solid cells (`is_solid`) of the 48 cells (1448, −6 … 41, 574) above the eye.
uint32_t sky_column_solids(const std::function<world::Block(int32_t, int32_t, int32_t)>& block_at);
// Block name → count over the cells within 12 of (1448, −7, 574).
base::json::Value block_census(const std::function<world::Block(int32_t, int32_t, int32_t)>& block_at);
// The first Air cell over a block that `block_is_solid` at 3, 2, 4, 5, 1 m ahead of the eye, at
// levels −11 … −5.
std::optional<std::array<int32_t, 3>> abyss_torch_cell(
    const std::function<world::Block(int32_t, int32_t, int32_t)>& block_at);

// The first column on rings 4, 7, … 157 blocks around (ax, az), 24 directions each, that is no
// lava fall and holds lava more than 2 above its floor.
std::optional<std::array<int32_t, 2>> lava_pool_column(
    int32_t ax, int32_t az, const std::function<world::HellColumn(int32_t, int32_t)>& column_at);

// The ticks of a fall (h = 0 … g) at which a frame is sampled: every 60th and the last.
bool fall_sample_tick(uint32_t h, uint32_t g);

// The value at index floor(3n / 4) less the value at index floor(n / 4) of the sorted lumas.
double luma_interquartile(std::vector<double> luma);

Result<base::json::Value> run_abimes_cave_probe(ProbeContext& ctx);
Result<base::json::Value> run_abimes_depths_probe(ProbeContext& ctx);

}  // namespace mf::probe
