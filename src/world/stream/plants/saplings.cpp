#include "world/stream/plants/saplings.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/num.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/plants/plant_cells.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::world {
namespace {

constexpr float kGrowSeconds = 5040.0f;  // a sapling in full light grows in 84 minutes
constexpr float kLightRefresh = 5.0f;
constexpr float kBendReach = 12.0f;
constexpr float kSpring = 46.0f;
constexpr float kDamping = 7.5f;
constexpr float kLongestStep = 0.05f;
constexpr float kRest = 0.001f;

void grow_saplings(World& world, float dt) {
    WorldState& ws = state_of(world);
    if (ws.saplings.empty()) return;
    ws.sapling_light_timer += dt;
    if (ws.sapling_light_timer > kLightRefresh) {
        ws.sapling_light_timer = 0.0f;
        for (Sapling& s : ws.saplings)
            if (world_cell_block(world, s.cell) != kNotLoaded) s.light = sapling_light_at(world, s.cell);
    }
    bool changed = false;
    for (Sapling& s : ws.saplings) {
        const uint32_t before = sapling_stage(s);
        s.growth += (std::clamp(s.light, 0.0f, 1.0f) * 0.55f + 0.45f) / kGrowSeconds * dt;
        s.growth = std::min(s.growth, 1.0f);
        if (sapling_stage(s) != before) changed = true;
    }
    if (changed) ws.saplings_changed = true;
}

float length2(float x, float z) {
    return std::sqrt(x * x + z * z);
}

}  // namespace

uint32_t sapling_stage(const Sapling& sapling) {
    return std::min(base::saturating_cast<uint32_t>(std::floor(sapling.growth * 4.0f)), 4u);
}

float advance_saplings_and_foliage(World& world, std::array<float, 3> position, float dt) {
    grow_saplings(world, dt);

    WorldState& ws = state_of(world);
    std::vector<std::pair<TreeKey, std::array<float, 2>>> targets;
    float strongest = 0.0f;
    for (const PlacedTree& tree : ws.trees.standing) {
        if (length2(tree.x - position[0], tree.z - position[2]) > kBendReach) continue;
        const float c = crown_contact(tree, position);
        if (!(c > 0.0f)) continue;
        const float s = std::clamp((placed_tree_height(tree) - 4.0f) / 5.0f, 0.0f, 1.0f);
        const float k = ((1.0f - s) * 0.65f + 0.35f) * 0.42f;
        float ux = position[0] - tree.x, uz = position[2] - tree.z;
        const float len = length2(ux, uz);
        if (len > 0.0f && std::isfinite(len)) {
            ux /= len;
            uz /= len;
        } else {
            ux = -1.0f;
            uz = 0.0f;
        }
        targets.push_back({{tree.cell_x, tree.cell_z}, {k * c * ux, k * c * uz}});
        strongest = std::max(strongest, c);
    }
    for (const auto& [key, target] : targets)
        ws.bends.try_emplace(key);

    const float h = std::min(std::max(dt, 0.0f), kLongestStep);
    for (auto it = ws.bends.begin(); it != ws.bends.end();) {
        std::array<float, 2> t{};
        for (const auto& [key, target] : targets)
            if (key == it->first) t = target;
        TreeBend& b = it->second;
        for (int i = 0; i < 2; ++i) {
            b.velocity[i] += ((t[i] - b.offset[i]) * kSpring - b.velocity[i] * kDamping) * h;
            b.offset[i] += b.velocity[i] * h;
        }
        const bool resting = t[0] == 0.0f && t[1] == 0.0f && length2(b.offset[0], b.offset[1]) <= kRest &&
                             length2(b.velocity[0], b.velocity[1]) <= kRest;
        if (resting)
            ws.bends.erase(it++);
        else
            ++it;
    }
    return strongest;
}

const TreeBend* tree_bend(const World& world, TreeKey key) {
    const auto& bends = state_of(world).bends;
    const auto it = bends.find(key);
    return it == bends.end() ? nullptr : &it->second;
}

}  // namespace mf::world
