#include "world/stream/feeds/tree_feed.h"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <tuple>

#include "base/num.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/trees/tree_choice.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/plants/saplings.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

constexpr int32_t kNearRings = 5;
constexpr float kSaplingReach = 40.0f;
constexpr float kStageScale[5] = {0.1f, 0.22f, 0.4f, 0.65f, 1.0f};

int64_t abs64(int64_t v) {
    return v < 0 ? -v : v;
}

float block_distance(const PlacedTree& t, std::array<float, 3> focus) {
    const float dx = t.x - focus[0], dz = t.z - focus[2];
    return std::sqrt(dx * dx + dz * dz);
}

// A sapling's cell stands on something solid (a chunk not loaded counts as solid).
bool sapling_ground_ok(const World& world, const BlockPos& cell) {
    const uint8_t below = world_cell_block(world, {cell.x, cell.y - 1, cell.z});
    return below == kNotLoaded || is_solid(static_cast<Block>(below));
}

ChunkKey trunk_chunk(const PlacedTree& tree) {
    return chunk_key_of(base::floor_to<int32_t>(tree.x), base::floor_to<int32_t>(tree.z));
}

void sort_tree(TreeFeed& trees, const World& world, const PlacedTree& tree, std::optional<int32_t> ground) {
    const int32_t y = tree_ground(trees, world, tree, ground);
    if (!tree_base_ok(world, tree.x, tree.z, y)) return;
    if (const ChunkKey chunk = trunk_chunk(tree); !state_of(world).loaded.contains(chunk))
        trees.unsettled[chunk].insert({tree.cell_x, tree.cell_z});
    if (state_of(world).felled_trees.contains({tree.cell_x, tree.cell_z}))
        trees.felled.push_back(tree);
    else
        trees.standing.push_back(tree);
}

// Keeps what lies within `reach` blocks (per axis) of the focus tile's corner.
void prune_far(TreeFeed& trees, const CellKey& centre, int64_t reach) {
    const int64_t ox = int64_t{kTreeCellSide} * centre.x, oz = int64_t{kTreeCellSide} * centre.z;
    auto far = [&](const PlacedTree& t) {
        const int64_t dx = abs64(base::floor_to<int32_t>(t.x) - ox);
        const int64_t dz = abs64(base::floor_to<int32_t>(t.z) - oz);
        return std::max(dx, dz) > reach;
    };
    std::erase_if(trees.standing, far);
    std::erase_if(trees.felled, far);
}

void prune_ground(TreeFeed& trees, const CellKey& centre, int64_t reach) {
    const int64_t ox = int64_t{kTreeCellSide} * centre.x, oz = int64_t{kTreeCellSide} * centre.z;
    auto far = [&](const TreeKey& key) {
        return std::max(abs64(key.first - ox), abs64(key.second - oz)) > reach;
    };
    absl::erase_if(trees.ground_heights, [&](const auto& entry) { return far(entry.first); });
    // A key left behind here only costs a second look that finds no tree.
    for (auto& [chunk, keys] : trees.unsettled)
        absl::erase_if(keys, far);
    absl::erase_if(trees.unsettled, [](const auto& entry) { return entry.second.empty(); });
}

// Judges again the trees kept on ground that was not loaded, once their chunk has loaded.
void settle_trees(TreeFeed& trees, const World& world) {
    absl::flat_hash_set<TreeKey> due;
    absl::erase_if(trees.unsettled, [&](const auto& entry) {
        if (!state_of(world).loaded.contains(entry.first)) return false;
        due.insert(entry.second.begin(), entry.second.end());
        return true;
    });
    if (due.empty()) return;
    auto fails = [&](const PlacedTree& t) {
        return due.contains({t.cell_x, t.cell_z}) &&
               !tree_base_ok(world, t.x, t.z, tree_ground(trees, world, t, std::nullopt));
    };
    std::erase_if(trees.standing, fails);
    std::erase_if(trees.felled, fails);
}

void add_saplings(TreeFeed& trees, const World& world, std::array<float, 3> focus, bool near_only) {
    const WorldState& ws = state_of(world);
    for (const Sapling& s : ws.saplings) {
        const PlacedTree t = sapling_instance(ws.seed, s);
        const float d = block_distance(t, focus);
        if (near_only && !(d <= static_cast<float>(kTreeNearRefresh))) continue;
        if (!(d < trees.radius + kSaplingReach)) continue;
        if (sapling_ground_ok(world, s.cell)) trees.standing.push_back(t);
    }
}

// One order for a list of trees, whatever order their tiles arrived in or the tile map iterates
// in: by tree key, then by the rest of the tree. Erasing keeps it; what was appended since the
// last call is sorted and merged in.
bool tree_before(const PlacedTree& a, const PlacedTree& b) {
    auto key = [](const PlacedTree& t) {
        return std::tuple{t.cell_x,
                          t.cell_z,
                          std::bit_cast<uint32_t>(t.y),
                          std::bit_cast<uint32_t>(t.x),
                          std::bit_cast<uint32_t>(t.z),
                          std::bit_cast<uint32_t>(t.scale),
                          t.species};
    };
    return key(a) < key(b);
}

void keep_tree_order(std::vector<PlacedTree>& list) {
    const auto tail = std::is_sorted_until(list.begin(), list.end(), tree_before);
    if (tail == list.end()) return;
    std::sort(tail, list.end(), tree_before);
    std::inplace_merge(list.begin(), tail, list.end(), tree_before);
}

void keep_tree_orders(TreeFeed& trees) {
    keep_tree_order(trees.standing);
    keep_tree_order(trees.felled);
}

}  // namespace

TreeCell TreeTileContext::operator()(const CellKey& tile) const {
    TreeCell cell;
    cell.instances = layout_instances(tree_tile_layout(seed, tile.x, tile.z), spawn);
    if (smooth) {
        cell.ground.reserve(cell.instances.size());
        for (const PlacedTree& t : cell.instances)
            cell.ground.push_back(
                sample_column_cached(seed, base::floor_to<int32_t>(t.x), base::floor_to<int32_t>(t.z))
                    .height);
    }
    return cell;
}

bool tree_base_ok(const World& world, float x, float z, int32_t y) {
    const int32_t ix = base::floor_to<int32_t>(x), iz = base::floor_to<int32_t>(z);
    if (y == std::numeric_limits<int32_t>::min()) return false;
    const uint8_t below = world_cell_block(world, {ix, y - 1, iz});
    if (below != kNotLoaded && !is_solid(static_cast<Block>(below))) return false;
    const uint8_t base = world_cell_block(world, {ix, y, iz});
    return base == kNotLoaded || !is_solid(static_cast<Block>(base));
}

int32_t tree_ground(TreeFeed& trees, const World& world, const PlacedTree& tree,
                    std::optional<int32_t> tile_ground) {
    const TreeKey key{tree.cell_x, tree.cell_z};
    if (const auto it = trees.ground_heights.find(key); it != trees.ground_heights.end()) return it->second;
    const int32_t y = tile_ground ? *tile_ground
                                  : world_height_at(world, base::floor_to<int32_t>(tree.x),
                                                    base::floor_to<int32_t>(tree.z));
    trees.ground_heights.emplace(key, y);
    return y;
}

PlacedTree sapling_instance(uint64_t seed, const Sapling& sapling) {
    const BlockPos& c = sapling.cell;
    const Column column = sample_column_cached(seed, c.x, c.z);
    const uint32_t stage = sapling_stage(sapling);
    const uint64_t h =
        base::splitmix64(seed ^ (widen(c.y) * 0xC4CEB9FE1A85EC53ull) ^ (widen(c.x) * 0x517CC1B727220A95ull) ^
                         (widen(c.z) * 0x9E3779B97F4A7C15ull) ^ 0x5A911E6ull);
    const float u1 = static_cast<float>(h >> 40) * 0x1p-24f;
    const float u2 = unit(h, 23);
    const float u3 = unit(h, 7);
    PlacedTree t;
    t.cell_x = c.x;
    t.cell_z = c.z;
    t.x = static_cast<float>(c.x) + 0.5f;
    t.y = static_cast<float>(c.y);
    t.z = static_cast<float>(c.z) + 0.5f;
    t.yaw = base::kTwoPi * u1;
    t.scale = kStageScale[stage] * (0.9f + 0.2f * u2);
    t.variation = 6.0f * u3;
    t.species = pick_tree_species(seed, c.x, c.z, 0, column.height, column.terrain_class, column.biome);
    t.size_class = static_cast<uint8_t>(std::rotl(h, 49) % 15);
    return t;
}

void update_tree_feed_in(const CellPassEnv& env, TreeFeed& trees, const World& world,
                         std::array<float, 3> focus, float radius) {
    const WorldState& ws = state_of(world);
    if (!std::isfinite(focus[0]) || !std::isfinite(focus[1]) || !std::isfinite(focus[2])) return;
    trees.radius = radius;
    const CellKey centre = cell_of_position(focus[0], focus[2], kTreeCellSide);
    const int64_t keep = int64_t{base::saturating_cast<int32_t>(std::ceil(radius / 11.0f))} + 1;
    const auto rings = static_cast<int32_t>(std::min<int64_t>(keep, std::numeric_limits<int32_t>::max()));
    const int64_t reach = int64_t{kTreeCellSide} * (int64_t{rings} + 1);

    const bool moved = !trees.centre || *trees.centre != centre;
    if (moved) {
        trees.centre = centre;
        const CellSquare square{centre.x, centre.z, rings};
        absl::erase_if(trees.cells, [&](const auto& entry) { return !square.contains(entry.first); });
    }
    if (moved || trees.busy) {
        const TreeTileContext context{ws.seed, ws.spawn_point, env.smooth};
        const CellPassResult pass = update_cell_feed_in(env, trees.feed, trees.cells, centre.x, centre.z,
                                                        rings, kNearRings, ws.fast_motion, context);
        trees.busy = !pass.done;
    }
    trees.passes += 1;
    const std::vector<CellKey> fresh = std::exchange(trees.feed.fresh, {});

    if (trees.built && !trees.rebuild) {
        if (moved) {
            prune_far(trees, centre, reach);
            prune_ground(trees, centre, reach);
        }
        // A tile that left the square and came back must not list its trees twice: the prune
        // above keeps trees up to a tile beyond the square, so drop them before sorting again.
        absl::flat_hash_set<TreeKey> arriving;
        for (const CellKey& key : fresh)
            if (const auto tile = trees.cells.find(key); tile != trees.cells.end())
                for (const PlacedTree& t : tile->second.instances)
                    arriving.insert({t.cell_x, t.cell_z});
        if (!arriving.empty()) {
            auto again = [&](const PlacedTree& t) { return arriving.contains({t.cell_x, t.cell_z}); };
            std::erase_if(trees.standing, again);
            std::erase_if(trees.felled, again);
        }
        for (const CellKey& key : fresh) {
            const auto tile = trees.cells.find(key);
            if (tile == trees.cells.end()) continue;
            const TreeCell& cell = tile->second;
            for (std::size_t i = 0; i < cell.instances.size(); ++i) {
                std::optional<int32_t> ground;
                if (i < cell.ground.size()) ground = cell.ground[i];
                sort_tree(trees, world, cell.instances[i], ground);
            }
        }
        if (trees.passes % 6 == 0) {
            const auto near = static_cast<float>(kTreeNearRefresh);
            auto close = [&](const PlacedTree& t) { return block_distance(t, focus) <= near; };
            std::erase_if(trees.standing, close);
            std::erase_if(trees.felled, close);
            auto tile_of = [](float v) { return base::floor_div(base::floor_to<int32_t>(v), kTreeCellSide); };
            const int32_t x0 = tile_of(focus[0] - near), x1 = tile_of(focus[0] + near);
            const int32_t z0 = tile_of(focus[2] - near), z1 = tile_of(focus[2] + near);
            for (int32_t tz = z0; tz <= z1; ++tz) {
                for (int32_t tx = x0; tx <= x1; ++tx) {
                    const auto tile = trees.cells.find(CellKey{tx, tz});
                    if (tile == trees.cells.end()) continue;
                    for (const PlacedTree& t : tile->second.instances)
                        if (close(t)) sort_tree(trees, world, t, std::nullopt);
                }
            }
            add_saplings(trees, world, focus, true);
        }
        settle_trees(trees, world);
        keep_tree_orders(trees);
        return;
    }

    trees.rebuild = false;
    trees.built = true;
    trees.standing.clear();
    trees.felled.clear();
    trees.unsettled.clear();
    if (moved) prune_ground(trees, centre, reach);
    for (const auto& [key, cell] : trees.cells)
        for (const PlacedTree& t : cell.instances)
            sort_tree(trees, world, t, std::nullopt);
    add_saplings(trees, world, focus, false);
    keep_tree_orders(trees);
}

void update_tree_feed(TreeFeed& trees, const World& world, std::array<float, 3> focus, float radius) {
    update_tree_feed_in(process_cell_pass_env(), trees, world, focus, radius);
}

void stream_trees(World& world, std::array<float, 3> focus, float radius) {
    WorldState& ws = state_of(world);
    TreeFeed trees = std::exchange(ws.trees, TreeFeed{});
    if (ws.saplings_changed) {
        trees.rebuild = true;
        ws.saplings_changed = false;
    }
    update_tree_feed(trees, world, focus, radius);
    ws.trees = std::move(trees);
}

std::optional<PlacedTree> take_tree(World& world, int32_t x, int32_t z) {
    WorldState& ws = state_of(world);
    auto& standing = ws.trees.standing;
    const auto it = std::find_if(standing.begin(), standing.end(),
                                 [&](const PlacedTree& t) { return t.cell_x == x && t.cell_z == z; });
    if (it == standing.end()) return std::nullopt;
    const PlacedTree tree = *it;
    standing.erase(it);
    auto& saplings = ws.saplings;
    const auto grown = std::find_if(saplings.begin(), saplings.end(),
                                    [&](const Sapling& s) { return s.cell.x == x && s.cell.z == z; });
    if (grown != saplings.end()) {
        // A tree grown from a sapling leaves no trace.
        *grown = saplings.back();
        saplings.pop_back();
        return tree;
    }
    ws.felled_trees.insert({x, z});
    ws.trees.felled.push_back(tree);
    return tree;
}

bool remove_tree_at(World& world, TreeKey key) {
    WorldState& ws = state_of(world);
    auto& standing = ws.trees.standing;
    const auto it = std::find_if(standing.begin(), standing.end(), [&](const PlacedTree& t) {
        return t.cell_x == key.first && t.cell_z == key.second;
    });
    if (it == standing.end()) return false;
    ws.trees.felled.push_back(*it);
    standing.erase(it);
    ws.felled_trees.insert(key);
    return true;
}

void reset_tree_lod_state(World& world) {
    clear_tree_lod_state(*state_of(world).tree_lod);
}

const TreeFeed& tree_feed_of(const World& world) {
    return state_of(world).trees;
}

std::vector<TreeCrown> trees_within_radius(const World& world, std::array<float, 3> point, float radius) {
    return trees_within_radius(state_of(world).trees.standing, point, radius);
}

std::vector<std::array<float, 5>> crown_rows_within_radius(const World& world, std::array<float, 3> point,
                                                           float radius) {
    std::vector<std::array<float, 5>> out;
    for (const TreeCrown& c : trees_within_radius(world, point, radius))
        out.push_back({c.x, c.bottom, c.z, c.top, c.radius});
    return out;
}

void keep_open_points(const World& world, std::vector<glm::vec3>& points, glm::vec3 origin) {
    std::erase_if(points, [&](const glm::vec3& p) {
        const glm::vec3 at = origin + p;
        const BlockPos cell{base::floor_to<int32_t>(at.x), base::floor_to<int32_t>(at.y),
                            base::floor_to<int32_t>(at.z)};
        return !(p.y > 1.5f) || is_solid(block_at(world, cell));
    });
}

}  // namespace mf::world
