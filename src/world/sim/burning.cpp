#include "world/sim/burning.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/num.h"
#include "world/gen/trees/tree_layout.h"
#include "world/sim/fluids.h"
#include "world/sim/sim_world.h"
#include "world/water/burn.h"

namespace mf::world {
namespace {

constexpr float kActiveRadiusSquared = 96.0f * 96.0f;
constexpr int32_t kRainReach = 23;

BlockPos offset(const BlockPos& p, int32_t dx, int32_t dy, int32_t dz) {
    return {p.x + dx, p.y + dy, p.z + dz};
}

bool fire_allowed(WorldKind kind) {
    if (kind == WorldKind::Hell || kind == WorldKind::Moon) return false;
    return !is_planet(kind) || static_cast<uint8_t>(kind) <= 4;
}

bool water_beside(const SimWorld& world, const BlockPos& c) {
    for (const BlockPos& p : {offset(c, 1, 0, 0), offset(c, -1, 0, 0), offset(c, 0, 0, 1),
                              offset(c, 0, 0, -1), offset(c, 0, 1, 0), offset(c, 0, -1, 0)}) {
        if (world.block(p) == Block::Water) return true;
    }
    return false;
}

// Rain reaches a fire unless a solid block other than leaves stands within 23 cells above.
bool open_to_rain(const SimWorld& world, const BlockPos& c) {
    for (int32_t dy = 1; dy <= kRainReach; ++dy) {
        const Block b = world.block(offset(c, 0, dy, 0));
        if (is_solid(b) && b != Block::Leaves && b != Block::GoldLeaves) return false;
    }
    return true;
}

float height_factor(int32_t dy) {
    switch (dy) {
        case -1:
            return 0.45f;
        case 0:
            return 1.0f;
        case 1:
            return 1.8f;
        default:
            return 0.7f;
    }
}

void push_event(SimWorld& world, uint8_t kind, const BlockPos& c) {
    world.state().block_events.push_back({kind, 0, c.x, c.y, c.z});
}

BlockPos floor_cell(std::array<float, 3> p) {
    return {base::floor_to<int32_t>(p[0]), base::floor_to<int32_t>(p[1]), base::floor_to<int32_t>(p[2])};
}

void spread_from_cell(SimWorld& world, const BlockPos& c, float rain_factor) {
    for (int32_t dy = -1; dy <= 2; ++dy) {
        for (int32_t dz = -1; dz <= 1; ++dz) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0 && dz == 0) continue;
                const BlockPos n = offset(c, dx, dy, dz);
                const BurnProfile props = burn_profile(world.block(n));
                if (props.residue == kDoesNotBurn) continue;
                const float across = (dx != 0 && dz != 0) ? 0.6f : 1.0f;
                const float chance = 0.25f * props.spread_chance * height_factor(dy) * across * rain_factor;
                if (world_random(world) < chance) ignite_cell(world, n);
            }
        }
    }
}

// One 0.25 s cycle of the burning cells.
void advance_cells(SimWorld& world, std::array<float, 3> player, float rain) {
    const float rain_factor = 1.0f - 0.8f * std::min(std::max(rain, 0.0f), 1.0f);
    FireState& fire = world.state().fire;
    const auto snapshot = fire.cells;
    for (const auto& [cell, state] : snapshot) {
        const BurnProfile props = burn_profile(world.block(cell));
        if (props.residue == kDoesNotBurn) {
            fire.cells.erase(cell);
            continue;
        }
        const float ox = static_cast<float>(cell.x) + 0.5f - player[0];
        const float oz = static_cast<float>(cell.z) + 0.5f - player[2];
        if (ox * ox + oz * oz > kActiveRadiusSquared) continue;
        const float t = state.elapsed + kFireCycleSeconds;
        bool out = water_beside(world, cell);
        if (!out && rain > 0.05f && world_random(world) < rain * 0.35f * 0.25f)
            out = open_to_rain(world, cell);
        const auto residue = static_cast<Block>(props.residue);
        if (out) {
            fire.cells.erase(cell);
            if (t > state.burn_time / 2.0f) world.put_by_game(cell, residue);
            push_event(world, 2, cell);
            fire.put_out += 1;
            continue;
        }
        spread_from_cell(world, cell, rain_factor);
        if (state.burn_time <= t) {
            fire.cells.erase(cell);
            world.put_by_game(cell, residue);
            if (residue == Block::Air) wake_fluids_around(world, cell);
            push_event(world, 1, cell);
            fire.burnt_out += 1;
            if (state.burn_time > 5.0f) {
                spread_fire_to_plants(world,
                                      {static_cast<float>(cell.x) + 0.5f, static_cast<float>(cell.y) + 1.0f,
                                       static_cast<float>(cell.z) + 0.5f},
                                      1.2f);
            }
            continue;
        }
        // A cell lit again by a neighbour this cycle keeps its new entry.
        if (auto it = fire.cells.find(cell); it != fire.cells.end()) it->second.elapsed = t;
    }
}

// One 0.25 s cycle of the burning trees, including those lit in this cycle.
void advance_trees(SimWorld& world) {
    FireState& fire = world.state().fire;
    for (std::size_t i = 0; i < fire.trees.size();) {
        BurningTree& tree = fire.trees[i];
        tree.timer += kFireCycleSeconds;
        if (world_random(world) < 0.15) {
            const double angle = world_random(world) * base::kTwoPi64;
            const double reach = 1.0 + 2.0 * world_random(world);
            const BlockPos foot =
                floor_cell({tree.position[0] + static_cast<float>(reach * std::cos(angle)), tree.position[1],
                            tree.position[2] + static_cast<float>(reach * std::sin(angle))});
            for (const int32_t dy : {-1, 0, 1}) {
                if (ignite_cell(world, offset(foot, 0, dy, 0))) break;
            }
        }
        // ignite_cell never adds trees, so `tree` is still valid here.
        if (fire.trees[i].timer >= kTreeBurnSeconds) {
            world.remove_tree(fire.trees[i].key);
            push_event(world, 5, floor_cell(fire.trees[i].position));
            fire.trees_burnt += 1;
            fire.trees.erase(fire.trees.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

}  // namespace

double world_random(SimWorld& world) {
    uint64_t& lcg = world.state().fire_lcg;
    lcg = lcg * 0x5851f42d4c957f2dull + 0x14057b7ef767814full;
    return static_cast<double>(lcg >> 40) * 0x1p-24;
}

bool ignite_cell(SimWorld& world, const BlockPos& cell) {
    if (!fire_allowed(world.kind())) return false;
    FireState& fire = world.state().fire;
    if (fire.cells.size() >= kMaxBurningCells || fire.cells.contains(cell)) return false;
    const BurnProfile props = burn_profile(world.block(cell));
    if (props.residue == kDoesNotBurn || water_beside(world, cell)) return false;
    const float burn_time = props.burn_seconds * static_cast<float>(0.75 + 0.5 * world_random(world));
    fire.cells.emplace(cell, BurningCell{0.0f, burn_time});
    push_event(world, 0, cell);
    fire.started += 1;
    world.clear_plant(offset(cell, 0, 1, 0));
    return true;
}

void advance_fire(SimWorld& world, float dt, std::array<float, 3> player, float rain) {
    FireState& fire = world.state().fire;
    if (fire.cells.empty() && fire.trees.empty()) {
        fire.accumulator = 0.0f;
        return;
    }
    fire.accumulator += dt;
    if (fire.accumulator < kFireCycleSeconds) return;
    fire.accumulator -= kFireCycleSeconds;
    const auto start = std::chrono::steady_clock::now();
    advance_cells(world, player, rain);
    advance_trees(world);
    fire.peak_cells = std::max(fire.peak_cells, fire.cells.size());
    const float ms =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
    fire.peak_step_ms = std::max(fire.peak_step_ms, ms);
}

void spread_fire_to_plants(SimWorld& world, std::array<float, 3> p, float radius) {
    const BlockPos c = floor_cell(p);
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            world.clear_plant({c.x + dx, c.y, c.z + dz});
            world.clear_plant({c.x + dx, c.y - 1, c.z + dz});
        }
    }
    // The standing trees within reach whose foot is near the point's height catch fire.
    const float reach = radius + 0.6f;
    FireState& fire = world.state().fire;
    for (const PlacedTree& tree : gather_within_radius(world.standing_trees(), p[0], p[2], reach)) {
        if (!(std::abs(tree.y - p[1]) < 4.0f)) continue;
        const std::array<int32_t, 2> key{tree.cell_x, tree.cell_z};
        if (std::any_of(fire.trees.begin(), fire.trees.end(),
                        [&](const BurningTree& b) { return b.key == key; }))
            continue;
        fire.trees.push_back({key, {tree.x, tree.y, tree.z}, 0.0f});
        push_event(world, 0, floor_cell({tree.x, tree.y, tree.z}));
    }
}

void heat_burst(SimWorld& world, std::array<float, 3> p, float radius) {
    world.state().burnt += world.burn_flora(p, radius);
    spread_fire_to_plants(world, p, radius);
}

}  // namespace mf::world

namespace mf::world {
namespace {

constexpr float kFirePointRange2 = 14400.0f;  // 120 blocks
constexpr int32_t kTreeFlameRows = 12;
constexpr float kTreeFlameSpacing = 1.6f;

float flame_phase_of(float v) {
    return v - std::floor(v);
}

float fire_distance2(std::array<float, 3> a, std::array<float, 3> b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

FirePoint burning_cell_fire_point(const BlockPos& cell, const BurningCell& burning) {
    const float p =
        burning.burn_time > 0.0f ? std::clamp(burning.elapsed / burning.burn_time, 0.0f, 1.0f) : 1.0f;
    FirePoint f;
    f.position = {static_cast<float>(cell.x) + 0.5f, static_cast<float>(cell.y) + 0.85f,
                  static_cast<float>(cell.z) + 0.5f};
    f.size = 1.0f;
    // A fresh fire is already a small flame; it dies to embers at the end.
    f.strength = std::max(4.0f * p * (1.0f - p), 0.2f);
    f.phase = flame_phase_of(0.31f * static_cast<float>(cell.x) + 0.17f * static_cast<float>(cell.y) +
                             0.27f * static_cast<float>(cell.z));
    return f;
}

TreeFireColumn burning_tree_column(const BurningTree& tree) {
    const float p = std::clamp(tree.timer / kTreeBurnSeconds, 0.0f, 1.0f);
    TreeFireColumn c;
    c.base = tree.position;
    c.first = 0;
    c.last = kTreeFlameRows - 1;
    c.spacing = kTreeFlameSpacing;
    c.strength = std::max(std::sin(base::kPi * p), 0.2f);
    return c;
}

std::vector<FirePoint> fire_points_near(const FireState& fire, std::array<float, 3> player) {
    std::vector<FirePoint> out;
    for (const auto& [cell, burning] : fire.cells) {
        const FirePoint f = burning_cell_fire_point(cell, burning);
        if (fire_distance2(f.position, player) < kFirePointRange2) out.push_back(f);
    }
    for (const BurningTree& tree : fire.trees) {
        const TreeFireColumn c = burning_tree_column(tree);
        for (int32_t i = c.first; i <= c.last; ++i) {
            const float fi = static_cast<float>(i);
            FirePoint f;
            f.position = {c.base[0], c.base[1] + (0.3f * fi + 0.15f) * c.spacing, c.base[2]};
            if (!(fire_distance2(f.position, player) < kFirePointRange2)) continue;
            f.size = 0.5f * c.strength + 1.4f;
            f.strength = c.strength;
            f.phase = flame_phase_of(0.31f * c.base[0] + 0.27f * fi);
            out.push_back(f);
        }
    }
    return out;
}

}  // namespace mf::world
