#pragma once
// The tree feed: the modelled trees of every 11-block tree tile around the player, with the
// ground under each, sorted into the trees that stand and the trees the player has felled, each
// only where the ground still holds it; the player's saplings join the standing trees near the
// player. Tiles arrive through a cell feed; the lists are kept up to date incrementally.
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "world/core/pos.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/feeds/cell_feeds.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

struct Sapling;

// The trees of one tile in layout order, and the ground height under each (empty when the tile
// was computed with smooth mode off).
struct TreeCell {
    std::vector<PlacedTree> instances;
    std::vector<int32_t> ground;
};

using TreeKey = std::pair<int32_t, int32_t>;

struct TreeFeed {
    CellFeed<TreeCell> feed;
    // Trees of present tiles on valid ground and not felled, plus grown saplings: the world's
    // live trees. Both lists keep one order (by tree key) whatever order the tiles arrived in.
    std::vector<PlacedTree> standing;
    // Trees of present tiles on valid ground whose key is among the felled trees.
    std::vector<PlacedTree> felled;
    absl::flat_hash_map<CellKey, TreeCell> cells;
    absl::flat_hash_map<TreeKey, int32_t> ground_heights;  // by tree key
    std::optional<CellKey> centre;                         // the focus tile at the last call
    uint32_t passes = 0;
    float radius = 0.0f;
    bool built = false;
    bool busy = false;     // the last cell-feed pass did not finish
    bool rebuild = false;  // rebuild both lists from every tile at the next call
    // Trees kept while the chunk under their trunk was not loaded, by that chunk: a block not
    // loaded yet holds a tree only for now, so they are judged again once the chunk loads, and
    // the lists come out the same whatever order the chunks load in.
    absl::flat_hash_map<ChunkKey, absl::flat_hash_set<TreeKey>> unsettled;
};

inline constexpr int32_t kTreeNearRefresh = 48;

// The payload of the tree cell feed: the tile's layout without the trees at the spawn point and,
// in smooth mode, the surface height under each tree. Pure; runs on any thread.
struct TreeTileContext {
    uint64_t seed = 0;
    std::array<float, 3> spawn{};
    bool smooth = true;

    TreeCell operator()(const CellKey& tile) const;
};

// Whether a tree standing at (x, z) on ground height y still has ground: false when the block
// below is not solid, else true when the base block is free (not solid, or not loaded).
bool tree_base_ok(const World& world, float x, float z, int32_t y);

// The ground height under a tree, from the feed's cache, else from `tile_ground` when given,
// else from the world; the value found is cached.
int32_t tree_ground(TreeFeed& trees, const World& world, const PlacedTree& tree,
                    std::optional<int32_t> tile_ground);

// The tree a planted sapling has grown into so far.
PlacedTree sapling_instance(uint64_t seed, const Sapling& sapling);

// One call of the feed around `focus` (the avatar) out to `radius` blocks; reads the world only.
void update_tree_feed(TreeFeed& trees, const World& world, std::array<float, 3> focus, float radius);
// The same with explicit process values (tests).
void update_tree_feed_in(const CellPassEnv& env, TreeFeed& trees, const World& world,
                         std::array<float, 3> focus, float radius);

// The streaming pump's tree stage: takes the world's feed out for the call, passes on a sapling
// change as a rebuild, and puts it back.
void stream_trees(World& world, std::array<float, 3> focus, float radius);

// Takes a standing tree out of the world for good (burnt down): its key joins the felled trees
// and the tree the felled list. False when no standing tree has that key.
bool remove_tree_at(World& world, TreeKey key);

// The World's streamed trees, for tools that report on them.
const TreeFeed& tree_feed_of(const World& world);

// Forgets the detail level every tree was drawn at (the level state's frame count stays), so that
// the next tree update chooses each level afresh with no dissolve.
void reset_tree_lod_state(World& world);

// Takes the standing tree with that key out of the world: a tree grown from a sapling takes its
// sapling with it, any other is remembered as felled. None when no such tree stands.
std::optional<PlacedTree> take_tree(World& world, int32_t x, int32_t z);

// The crowns of the live trees within `radius` (horizontally) of `point`, nearest first, at most 96.
std::vector<TreeCrown> trees_within_radius(const World& world, std::array<float, 3> point, float radius);
// The same crowns as rows (x, bottom, z, top, radius), the form the light field's occluders take.
std::vector<std::array<float, 5>> crown_rows_within_radius(const World& world, std::array<float, 3> point,
                                                           float radius);

// Keeps, in order, the offsets from `origin` higher than 1.5 whose cell holds no solid block.
void keep_open_points(const World& world, std::vector<glm::vec3>& points, glm::vec3 origin);

}  // namespace mf::world
