#include "world/sim/fluids.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "world/sim/burning.h"
#include "world/sim/sim_world.h"
#include "world/water/burn.h"

namespace mf::world {
namespace {

constexpr uint64_t kWaterDelay = 5;
constexpr uint64_t kLavaDelay = 30;
constexpr uint64_t kAwayDelay = 40;
constexpr float kStepSeconds = 0.05f;

// +x, −x, +z, −z; the opposite of direction d is d ^ 1.
constexpr std::array<std::array<int32_t, 2>, 4> kHorizontal{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};

BlockPos fluid_offset(const BlockPos& p, int32_t dx, int32_t dy, int32_t dz) {
    return {p.x + dx, p.y + dy, p.z + dz};
}

std::array<BlockPos, 7> cell_and_neighbours(const BlockPos& p) {
    return {p,
            fluid_offset(p, 1, 0, 0),
            fluid_offset(p, -1, 0, 0),
            fluid_offset(p, 0, 0, 1),
            fluid_offset(p, 0, 0, -1),
            fluid_offset(p, 0, 1, 0),
            fluid_offset(p, 0, -1, 0)};
}

int32_t fluid_step(Block fluid) {
    return fluid == Block::Lava ? 2 : 1;
}

bool flowing_as(const SimWorld& world, const BlockPos& p, Block b, Block fluid) {
    return b == fluid && fluid_level(world, p) != 0;
}

// Air, wheat, or this fluid while flowing: what a fluid may move into.
bool open_for(const SimWorld& world, const BlockPos& p, Block fluid) {
    const Block b = world.block(p);
    return b == Block::Air || is_crop(b) || flowing_as(world, p, b, fluid);
}

bool lava_burns_here(WorldKind kind) {
    return is_overworld(kind) || static_cast<uint8_t>(kind) <= 4;
}

void visit(SimWorld& world, const BlockPos& cell) {
    const uint64_t now = world.state().block_updates.tick;
    for (const BlockPos& p : cell_and_neighbours(cell)) {
        const Block b = world.block(p);
        if (b == Block::Water)
            schedule_block_update(world.state().block_updates, p, now + kWaterDelay);
        else if (b == Block::Lava)
            schedule_block_update(world.state().block_updates, p, now + kLavaDelay);
    }
}

void burn_around_lava(SimWorld& world, const BlockPos& c) {
    for (int32_t dy = -1; dy <= 2; ++dy) {
        for (int32_t dz = -1; dz <= 1; ++dz) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const BlockPos p = fluid_offset(c, dx, dy, dz);
                const Block b = world.block(p);
                if (lava_ignites(b)) {
                    if ((dy != 2 && (dx == 0 || dz == 0)) || world_random(world) < 0.5) ignite_cell(world, p);
                } else if (lava_burns_away(b)) {
                    if (world.put(p, Block::Air, 0)) {
                        world.state().block_events.push_back({4, 0, p.x, p.y, p.z});
                        world.state().burnt += 1;
                        visit(world, p);
                    }
                }
            }
        }
    }
    heat_burst(
        world,
        {static_cast<float>(c.x) + 0.5f, static_cast<float>(c.y) + 1.0f, static_cast<float>(c.z) + 0.5f},
        1.8f);
}

// One cell of a step, after the residency checks.
void update_cell(SimWorld& world, const BlockPos& c) {
    const Block fluid = world.block(c);
    if (!is_fluid(fluid)) return;
    int32_t level = fluid_level(world, c);
    const int32_t step = fluid_step(fluid);
    const BlockPos below = fluid_offset(c, 0, -1, 0);

    if (fluid == Block::Lava) {
        for (const BlockPos& p :
             {fluid_offset(c, 1, 0, 0), fluid_offset(c, -1, 0, 0), fluid_offset(c, 0, 0, 1),
              fluid_offset(c, 0, 0, -1), fluid_offset(c, 0, 1, 0)}) {
            if (world.block(p) != Block::Water) continue;
            set_fluid_cell(world, c, level == 0 ? Block::Obsidian : Block::Stone, 0);
            world.state().block_updates.quenched.push_back(c);
            world.state().block_events.push_back(
                {3, static_cast<uint8_t>(level == 0 ? 1 : 0), c.x, c.y, c.z});
            return;
        }
        if (lava_burns_here(world.kind())) burn_around_lava(world, c);
    }

    if (level != 0) {
        int32_t next = 0;
        if (world.block(fluid_offset(c, 0, 1, 0)) == fluid) {
            next = 8;
        } else {
            int32_t smallest = std::numeric_limits<int32_t>::max();
            int32_t sources = 0;
            for (const auto& [dx, dz] : kHorizontal) {
                const BlockPos n = fluid_offset(c, dx, 0, dz);
                if (world.block(n) != fluid) continue;
                int32_t m = fluid_level(world, n);
                if (m == 0) sources += 1;
                if (m == 8) m = 0;
                smallest = std::min(smallest, m);
            }
            if (smallest == std::numeric_limits<int32_t>::max()) {
                set_fluid_cell(world, c, Block::Air, 0);
                return;
            }
            const Block under = world.block(below);
            const bool firm = is_solid(under) || (under == Block::Water && fluid_level(world, below) == 0);
            next = (fluid == Block::Water && sources >= 2 && firm) ? 0 : smallest + step;
            if (next >= 8) {
                set_fluid_cell(world, c, Block::Air, 0);
                return;
            }
        }
        if (next != level) set_fluid_cell(world, c, fluid, static_cast<uint8_t>(next));
        level = next;
    }

    if (fluid == Block::Lava && world.block(below) == Block::Water) {
        set_fluid_cell(world, below, Block::Stone, 0);
        world.state().block_updates.quenched.push_back(below);
        world.state().block_events.push_back({3, 0, below.x, below.y, below.z});
        return;
    }

    if (open_for(world, below, fluid)) {
        const Block b = world.block(below);
        if (!(is_fluid(b) && fluid_level(world, below) == 8)) set_fluid_cell(world, below, fluid, 8);
        return;
    }

    const int32_t spread = (level == 0 || level == 8) ? step : level + step;
    if (spread > 7) return;
    std::array<int32_t, 4> cost{};
    std::array<bool, 4> candidate{};
    int32_t best = std::numeric_limits<int32_t>::max();
    for (int32_t d = 0; d < 4; ++d) {
        const BlockPos n = fluid_offset(c, kHorizontal[d][0], 0, kHorizontal[d][1]);
        if (!open_for(world, n, fluid)) continue;
        candidate[d] = true;
        cost[d] =
            open_for(world, fluid_offset(n, 0, -1, 0), fluid) ? 0 : drop_distance(world, n, 1, d ^ 1, fluid);
        best = std::min(best, cost[d]);
    }
    for (int32_t d = 0; d < 4; ++d) {
        if (!candidate[d] || cost[d] != best) continue;
        const BlockPos t = fluid_offset(c, kHorizontal[d][0], 0, kHorizontal[d][1]);
        const Block tb = world.block(t);
        if (is_fluid(tb)) {
            const int32_t m = fluid_level(world, t);
            if (m <= spread || m == 8) continue;
        }
        set_fluid_cell(world, t, fluid, static_cast<uint8_t>(spread));
    }
}

}  // namespace

void schedule_block_update(BlockUpdates& updates, const BlockPos& pos, uint64_t due) {
    const auto it = updates.scheduled.find(pos);
    if (it != updates.scheduled.end() && it->second <= due) return;
    updates.scheduled[pos] = due;
    updates.due[due].push_back(pos);
}

uint8_t fluid_level(const SimWorld& world, const BlockPos& pos) {
    const uint8_t state = world.edit_state(pos).value_or(0);
    return state >= 0xF1 && state <= 0xF8 ? static_cast<uint8_t>(state - 0xF0) : 0;
}

bool set_fluid_cell(SimWorld& world, const BlockPos& pos, Block block, uint8_t level) {
    if (std::abs(static_cast<int64_t>(pos.x)) > kWorldLimit ||
        std::abs(static_cast<int64_t>(pos.z)) > kWorldLimit || pos.y > kMaxY || pos.y < kMinY)
        return false;
    if (pos.y == kMinY && !world.floor_open(pos.x, pos.z)) return false;
    const uint8_t state = (level != 0 && is_fluid(block)) ? static_cast<uint8_t>(0xF0 + level) : 0;
    if (!world.put(pos, block, state)) return false;
    world.state().block_updates.stats.changes += 1;
    visit(world, pos);
    return true;
}

void wake_fluids_around(SimWorld& world, const BlockPos& pos) {
    visit(world, pos);
}

void wake_fluids_at_edits(SimWorld& world, const std::vector<BlockPos>& cells) {
    for (const BlockPos& p : cells)
        visit(world, p);
}

bool pour_fluid_at(SimWorld& world, const BlockPos& pos, bool lava) {
    const Block b = world.block(pos);
    const bool open = b == Block::Air || is_crop(b) || (is_fluid(b) && fluid_level(world, pos) != 0);
    if (!open) return false;
    return set_fluid_cell(world, pos, lava ? Block::Lava : Block::Water, 0);
}

int32_t drop_distance(const SimWorld& world, const BlockPos& from, int32_t depth, int32_t back, Block fluid) {
    const int32_t limit = fluid == Block::Lava ? 2 : 4;
    int32_t result = 1000;
    for (int32_t d = 0; d < 4; ++d) {
        if (d == back) continue;
        const BlockPos n = fluid_offset(from, kHorizontal[d][0], 0, kHorizontal[d][1]);
        if (!open_for(world, n, fluid)) continue;
        if (open_for(world, fluid_offset(n, 0, -1, 0), fluid)) return depth;
        if (depth < limit) result = std::min(result, drop_distance(world, n, depth + 1, d ^ 1, fluid));
    }
    return result;
}

void tick_fluids(SimWorld& world, std::array<float, 3> viewer, const FluidClock& elapsed_ms) {
    const auto start = std::chrono::steady_clock::now();
    const FluidClock clock = elapsed_ms ? elapsed_ms : FluidClock([start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    });
    BlockUpdates& u = world.state().block_updates;
    u.tick += 1;
    const uint64_t now = u.tick;
    u.stats.ticks += 1;
    if (u.scheduled.empty()) return;

    // Collect within the cell budget.
    std::vector<BlockPos> work;
    while (work.size() < kFluidCellBudget) {
        if (u.due.empty() || u.due.begin()->first > now) break;
        auto first = u.due.begin();
        std::vector<BlockPos>& list = first->second;
        const std::size_t take = std::min(list.size(), kFluidCellBudget - work.size());
        for (std::size_t i = 0; i < take; ++i) {
            const auto it = u.scheduled.find(list[i]);
            if (it == u.scheduled.end() || it->second != first->first) continue;
            u.scheduled.erase(it);
            work.push_back(list[i]);
        }
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(take));
        if (list.empty()) u.due.erase(first);
    }
    // Over budget: the rest of the overflowing step waits for the next one.
    if (work.size() == kFluidCellBudget && !u.due.empty() && u.due.begin()->first <= now) {
        std::vector<BlockPos> rest = std::move(u.due.begin()->second);
        u.due.erase(u.due.begin());
        u.stats.deferred += rest.size();
        for (const BlockPos& p : rest) {
            const auto it = u.scheduled.find(p);
            if (it == u.scheduled.end() || it->second > now) continue;
            u.scheduled.erase(it);
            schedule_block_update(u, p, now + 1);
        }
    }

    uint64_t updates = 0;
    for (std::size_t i = 0; i < work.size(); ++i) {
        if (clock() > kFluidStepBudgetMs) {
            u.stats.deferred += work.size() - i;
            for (std::size_t j = i; j < work.size(); ++j)
                schedule_block_update(u, work[j], now + 1);
            break;
        }
        const BlockPos& c = work[i];
        if (!world.resident(c)) {
            if (world.edit_state(c)) schedule_block_update(u, c, now + kAwayDelay);
            continue;
        }
        const float dx = static_cast<float>(c.x) + 0.5f - viewer[0];
        const float dz = static_cast<float>(c.z) + 0.5f - viewer[2];
        if (dx * dx + dz * dz > kFluidActiveRadius * kFluidActiveRadius) {
            schedule_block_update(u, c, now + kAwayDelay);
            continue;
        }
        updates += 1;
        update_cell(world, c);
    }
    u.stats.updates += updates;
    u.stats.peak_updates_per_tick = std::max(u.stats.peak_updates_per_tick, updates);
    const auto ms = static_cast<float>(clock());
    if (ms > u.stats.peak_tick_ms) u.stats.peak_tick_ms = ms;
}

void advance_fluids(SimWorld& world, std::array<float, 3> viewer) {
    float& acc = world.state().block_updates.step_seconds;
    acc += 1.0f / 60.0f;
    for (int i = 0; i < 2 && acc >= kStepSeconds; ++i) {
        acc -= kStepSeconds;
        tick_fluids(world, viewer);
    }
    acc = std::min(acc, kStepSeconds);
}

bool point_in_lava(const SimWorld& world, std::array<float, 3> position) {
    const BlockPos p{base::floor_to<int32_t>(position[0]), base::floor_to<int32_t>(position[1]),
                     base::floor_to<int32_t>(position[2])};
    if (world.block(p) != Block::Lava) return false;
    const uint8_t n = fluid_level(world, p);
    const float surface = (n == 0 || n == 8) ? 1.0f : std::max((8.0f - n) * 0.125f * 0.9f, 0.05f);
    return position[1] < static_cast<float>(p.y) + surface;
}

std::optional<BlockPos> find_lava_surface(const SimWorld& world, int32_t x, int32_t y, int32_t z,
                                          int32_t range) {
    if (range < 0) return std::nullopt;
    for (int64_t yy = int64_t{y} + range; yy >= int64_t{y} - range; --yy) {
        const BlockPos p{x, static_cast<int32_t>(std::clamp<int64_t>(yy, INT32_MIN, INT32_MAX)), z};
        if (world.loaded_block(p) != block_id(Block::Lava)) continue;
        if (world.loaded_block(fluid_offset(p, 0, 1, 0)) == block_id(Block::Air)) return p;
    }
    return std::nullopt;
}

}  // namespace mf::world
