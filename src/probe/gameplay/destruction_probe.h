#pragma once
// The destruction check in a real town: a heavy truck rams a town wall twice, a blast goes off
// in the middle of the town, and the debris is stepped until it rests.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/error.h"
#include "base/json.h"

namespace mf::probe {

inline constexpr uint64_t kDestructionSeed = 1511919617;

// The wall a ram goes through: the outward direction searched, its thickness and the first open
// cell beyond it.
struct RamWall {
    std::array<int32_t, 3> direction{};
    int32_t thickness = 0;
    std::array<int32_t, 3> open{};
};
// From the base cell, along +x, −x, +z, −z: the first solid cell within 11 at the height above
// the base starts a wall, which ends at the first of the next five cells open at that height and
// the one above. The thinnest wall wins; on equal thickness the earlier direction.
std::optional<RamWall> find_ram_wall(const std::function<bool(int32_t, int32_t, int32_t)>& solid,
                                     std::array<int32_t, 3> base);

// The truck's speed after a ram at `speed`: none when half or more of the wall held, else what
// the energy left over pays for, never above the speed it came with (a NaN gives that speed).
float speed_after_ram(float speed, float energy, float absorbed, float blocked);
// The second ram goes on at the speed left when it is above 2 m/s, else at 18 m/s again.
float second_ram_speed(float speed_left);

// The scene: builds its own world of the fixed seed and returns the result object, or an error
// carrying the whole object when a check fails.
Result<base::json::Value> run_destruction_probe();

}  // namespace mf::probe
