#pragma once
// Where every tree of the overworld stands: the land is cut into 11 × 11-block tree tiles, and a
// tile holds its tile tree, up to three filler trees (the deep forest of Biomes worlds) and up to
// three alpine trees near the tree line. Each is a pure function of the seed and the tile, served
// through per-thread caches, so every thread gets the same trees without sharing anything.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "world/climate/biome.h"
#include "world/core/block.h"
#include "world/gen/tree_footing.h"

namespace mf::world {

inline constexpr int32_t kTreeCellSide = 11;

// A placed tree: its footing record, its block column (the key of the tree in the world's tree
// state), the trunk's foot as the footing found it, yaw, scale, a per-tree variation in [0, 6),
// the footing's spread value, the species (tree model row) and its size class 0..14 (factor row
// class / 3, model variant class mod 3).
struct PlacedTree {
    FootingData footing{};
    int32_t cell_x = 0;
    int32_t cell_z = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float yaw = 0.0f;
    float scale = 1.0f;
    float variation = 0.0f;
    uint32_t footing_value = 0;
    uint8_t species = 0;
    uint8_t size_class = 0;

    bool operator==(const PlacedTree&) const = default;
};

// The trees of one tile: the tile tree, three filler slots and three alpine slots. Iterating
// yields the present trees in that order.
struct TreeTileLayout {
    std::optional<PlacedTree> tile;
    std::array<std::optional<PlacedTree>, 3> filler;
    std::array<std::optional<PlacedTree>, 3> alpine;

    class iterator {
    public:
        iterator(const TreeTileLayout* layout, int slot) : layout_(layout), slot_(slot) { skip(); }
        const PlacedTree& operator*() const { return *layout_->slot(slot_); }
        const PlacedTree* operator->() const { return &*layout_->slot(slot_); }
        iterator& operator++() {
            ++slot_;
            skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return slot_ == o.slot_; }

    private:
        void skip() {
            while (slot_ < 7 && !layout_->slot(slot_))
                ++slot_;
        }
        const TreeTileLayout* layout_;
        int slot_;
    };

    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, 7}; }
    bool empty() const { return begin() == end(); }
    std::vector<PlacedTree> trees() const {
        std::vector<PlacedTree> out;
        for (const PlacedTree& t : *this)
            out.push_back(t);
        return out;
    }
    const std::optional<PlacedTree>& slot(int i) const {
        return i == 0 ? tile
                      : (i < 4 ? filler[static_cast<std::size_t>(i - 1)]
                               : alpine[static_cast<std::size_t>(i - 4)]);
    }
    bool operator==(const TreeTileLayout&) const = default;
};

struct TreeSite {
    int32_t x = 0;
    int32_t z = 0;
    uint8_t zone = 0;  // 0 broadleaf, 1 conifer, 2 birch, 3 maple
};

struct TreeSpot {
    int32_t x = 0;
    int32_t z = 0;
    uint64_t hash = 0;
    bool operator==(const TreeSpot&) const = default;
};
using TreeSpots = std::array<std::optional<TreeSpot>, 3>;

// All trees of tile (tx, tz).
TreeTileLayout tree_tile_layout(uint64_t seed, int32_t tx, int32_t tz);

// The tile tree's position and forest zone, before any column is sampled.
std::optional<TreeSite> tile_tree_site(uint64_t seed, int32_t tx, int32_t tz);
std::optional<PlacedTree> tile_tree(uint64_t seed, int32_t tx, int32_t tz);
// The filler spots of a tile: none unless the seed is a Biomes world and the deep forest is on.
TreeSpots tree_spots_in_tile(uint64_t seed, int32_t tx, int32_t tz);
std::array<std::optional<PlacedTree>, 3> filler_trees_of_tile(uint64_t seed, int32_t tx, int32_t tz);
// The alpine spots of a tile near a mountain's tree line (Biomes worlds only).
TreeSpots alpine_tree_spots(uint64_t seed, int32_t tx, int32_t tz);

// Size class, fit and footing of one tree of species `species` and scale `scale`, falling back to
// a smaller scale and the smaller species when it does not fit.
std::optional<PlacedTree> place_tree(uint64_t seed, int32_t x, int32_t z, uint8_t species, float scale,
                                     uint64_t hash);

// The ground test every tree source shares.
bool tree_ground_ok(Biome biome, Block surface);

// The substitute of a species when a young or smaller tree is wanted.
uint8_t smaller_species(uint8_t species);

// A tree's height in blocks: model height × the size row's height factor × scale.
float placed_tree_height(const PlacedTree& tree);

// Empties this thread's layout caches (they refill with identical values).
void clear_tree_layout_caches();

// A tree of a tree cell as the far-voxel tiles draw it: the slot's column and its surface height,
// total height, crown radius and bare-trunk height in blocks, species (the tree model row) and the
// two class bytes (the biome bytes of its column) that the far tree look takes.
struct FarTileTree {
    int32_t x = 0;
    int32_t z = 0;
    int32_t y = 0;
    float height = 0.0f;
    float crown_radius = 0.0f;
    float trunk_height = 0.0f;
    uint8_t species = 0;
    uint8_t class1 = 0;
    uint8_t class2 = 0;
};

// Appends the trees the layout places in tree cell (tx, tz) (tile tree, fillers, alpine trees) as
// the layout chooses them but without seeking footing: each stands at its slot on the column's
// surface, in its preferred size class, sized from its model (height Hm × scale × height factor).
void far_tile_trees(uint64_t seed, int32_t tx, int32_t tz, std::vector<FarTileTree>& out);

// The class a distant forest draws a tree model as (0..3).
uint8_t far_tree_class(uint8_t model);
// One byte per tree tile (x, z) of the batch, in order: 255 when the tile has no tile tree, else
// the far class of its model. None when `cancel` is raised before the batch is done.
std::optional<std::vector<uint8_t>> far_tree_classes(uint64_t seed,
                                                     std::span<const std::array<int32_t, 2>> tiles,
                                                     const std::atomic<bool>* cancel);

// The horizon's twin of far_tree_classes: one 16-byte horizon sample per tree tile of the batch,
// in order, as `sample` (the far terrain's own sampler of a tree tile) makes it; none when
// `cancel` is raised before the batch is done.
using HorizonSample = std::array<uint8_t, 16>;
using HorizonSampler = HorizonSample (*)(uint64_t seed, int32_t tx, int32_t tz);
std::optional<std::vector<HorizonSample>> far_horizon_samples(uint64_t seed,
                                                              std::span<const std::array<int32_t, 2>> tiles,
                                                              const std::atomic<bool>* cancel,
                                                              HorizonSampler sample);

// The instances of a layout that may stand: none within 3.5 blocks (horizontally) of the spawn
// point, so the player never starts inside a trunk.
std::vector<PlacedTree> layout_instances(const TreeTileLayout& layout, std::array<float, 3> spawn);

// The trees whose trunks stand within `radius` of (x, z), tile by tile (z outer, x inner).
std::vector<PlacedTree> trees_around(uint64_t seed, float x, float z, float radius);

// Whether no trunk of the 3 × 3 tiles around the point's tile comes within `reach` (plus 0.35)
// of the point.
bool clear_of_trees(uint64_t seed, float x, float z, float reach);

struct TreeCover {
    bool blocked = false;  // inside a tree's footprint
    bool shaded = false;   // under a tree's crown
};
// Whether column (x, z) lies inside a tree's footprint and under its crown.
TreeCover tree_cover_at(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
