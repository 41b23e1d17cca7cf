#include "world/sim/block_breaking.h"

#include <algorithm>
#include <cmath>

#include "world/core/block_impact.h"
#include "world/sim/fluids.h"
#include "world/sim/sim_world.h"

namespace mf::world {
namespace {

constexpr float kShieldReach = 0.75f;
constexpr float kWearCap = 0.95f;

// The neighbour one step from the cell toward the origin along the dominant axis, when the
// origin lies at least 0.75 away along it.
std::optional<BlockPos> shield_cell(const BlockPos& c, std::array<float, 3> origin) {
    const float dx = origin[0] - (static_cast<float>(c.x) + 0.5f);
    const float dy = origin[1] - (static_cast<float>(c.y) + 0.5f);
    const float dz = origin[2] - (static_cast<float>(c.z) + 0.5f);
    const float ax = std::abs(dx), ay = std::abs(dy), az = std::abs(dz);
    if (ay <= ax && az <= ax) {
        if (ax < kShieldReach) return std::nullopt;
        return BlockPos{c.x + (dx > 0.0f ? 1 : -1), c.y, c.z};
    }
    if (ay >= az) {
        if (ay < kShieldReach) return std::nullopt;
        return BlockPos{c.x, c.y + (dy > 0.0f ? 1 : -1), c.z};
    }
    if (az < kShieldReach) return std::nullopt;
    return BlockPos{c.x, c.y, c.z + (dz > 0.0f ? 1 : -1)};
}

}  // namespace

BlockBreakReport break_block_list(SimWorld& world, const std::vector<BlockBreakEntry>& entries,
                                  std::array<float, 3> origin, float budget, BlockDamageMap& damage) {
    BlockBreakReport report;
    budget = budget > 0.0f ? budget : 0.0f;  // NaN counts as 0
    if (std::isinf(budget) || entries.empty()) return report;
    for (const BlockBreakEntry& e : entries) {
        if (e.counted) report.counted += 1;
        const BlockPos cell{e.x, e.y, e.z};
        const Block kind = world.block(cell);
        const bool solid = is_solid(kind);
        const BlockImpactProps props = block_impact_props(kind);
        auto hold = [&] {
            if (e.counted && solid) report.held += 1;
        };
        if (props.material_class == ImpactClass::None) {
            if (solid) {
                report.hard_stop = true;
                hold();
            }
            continue;
        }
        if (e.y < -59 && kind != Block::Air) {
            report.hard_stop = true;
            if (e.counted) report.held += 1;
            continue;
        }
        if (const auto shield = shield_cell(cell, origin); shield && is_solid(world.block(*shield))) {
            hold();
            continue;
        }
        const auto worn = damage.find(cell);
        const float previous = worn == damage.end() ? 0.0f : worn->second;
        const float price = std::max(props.toughness - previous, 0.0f);
        if (budget > 0.0f && budget >= price) {
            if (!world.put_by_game(cell, Block::Air)) {
                hold();
                continue;
            }
            report.spent += price;
            damage.erase(cell);
            budget -= price;
            report.broken.push_back({e.x, e.y, e.z, kind});
            wake_fluids_around(world, cell);
            continue;
        }
        const float share = budget * 0.5f;
        if (share > 0.0f) {
            if (damage.size() >= kMaxDamageEntries) damage.clear();
            damage[cell] = std::min(previous + share, kWearCap * props.toughness);
            report.spent += share;
            budget -= share;
        }
        hold();
    }
    return report;
}

}  // namespace mf::world
