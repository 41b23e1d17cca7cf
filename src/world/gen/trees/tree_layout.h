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
#include "world/gen/trees/tree_footing.h"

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

// The tree a filler spot grows, from the column under it: none on low or drowned land or ground
// no tree takes; some kinds come young; scale 0.7..1.25.
std::optional<PlacedTree> resolve_tile_slot(uint64_t seed, const std::optional<TreeSpot>& slot);
// The tree an alpine spot grows: the tree line's own choice near it, else a tree of the conifer
// zone where the ground takes one (land under water from height 3 up does not); scale 0.75..1.05.
std::optional<PlacedTree> resolve_layout_slot(uint64_t seed, const std::optional<TreeSpot>& slot);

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

// ---- Queries on one placed tree ----

// A tree's crown as a vertical capsule: the squared horizontal distance from the asking point, the
// trunk's x and z, the crown's bottom and top and its radius (at least 0.8).
struct TreeCrown {
    float distance2 = 0.0f;
    float x = 0.0f;
    float bottom = 0.0f;
    float z = 0.0f;
    float top = 0.0f;
    float radius = 0.0f;
    bool operator==(const TreeCrown&) const = default;
};
// The crown of `tree` seen from `point`; none for a species without leaves.
std::optional<TreeCrown> tree_crown(const PlacedTree& tree, std::array<float, 3> point);

// How deep `point` sits in the tree's crown, 0..1: 0 above the tree, below its crown and outside
// its spread, rising to 1 at the bark (and 1 within it).
float crown_contact(const PlacedTree& tree, std::array<float, 3> point);

// Copies of the trees whose trunk lies at most `radius` from (x, z) horizontally, in list order;
// none for a negative radius.
std::vector<PlacedTree> gather_within_radius(std::span<const PlacedTree> trees, float x, float z,
                                             float radius);

// The crowns of the trees within `radius` (horizontally) of `point`, nearest first (equal
// distances keep the list's order), at most 96; leafless species give none.
std::vector<TreeCrown> trees_within_radius(std::span<const PlacedTree> trees, std::array<float, 3> point,
                                           float radius);

// A crown as the weather's canopy takes it: trunk x and z, radius, bottom and top.
struct CrownCylinder {
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
};
// Appends one cylinder per gathered tree, in order, and empties the gathered list.
void crown_cylinders(std::vector<PlacedTree>& gathered, std::vector<CrownCylinder>& out);

// ---- Falling leaves near the listener ----

inline constexpr float kLeafListenerRange2 = 14400.0f;  // 120 blocks

struct LeafEmitter {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float pitch = 0.0f;
    float leafiness = 0.0f;
    float phase = 0.0f;
    bool operator==(const LeafEmitter&) const = default;
};

// A leafy spot of the loaded area: the tree column it belongs to, its foot and its size.
struct LeafSpot {
    int32_t block_x = 0, block_z = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float size = 0.0f;
};

// Where the walk over the spots stands: the spot and its next trunk segment.
struct LeafSpotCursor {
    std::size_t entry = 0;
    int segment = 0;
};
// The next emitter along the spots' trunks (at 0.15, 0.45 and 0.75 of the tree's height, each
// within the listener's range), advancing `cursor`; none once the spots are done. A spot whose
// column holds none of `trees` counts as a 6 m tree.
std::optional<LeafEmitter> leaf_emitter_of_tree(LeafSpotCursor& cursor, std::span<const LeafSpot> spots,
                                                std::span<const PlacedTree> trees,
                                                std::array<float, 3> listener);

// The emitter of the first leaf block from `next` (index into `blocks`, advanced past it) within
// the listener's range; `n` of `m` is the leafy share that sets its leafiness.
std::optional<LeafEmitter> leaf_emitter_of_block(std::size_t& next,
                                                 std::span<const std::array<int32_t, 3>> blocks, float n,
                                                 float m, std::array<float, 3> listener);

// The marker over a tree being chopped: where it floats and its packed value, whose integer part
// is the trunk's strength (5..400) and whose fraction is the progress (below 1), negated.
struct TreeWorkMarker {
    std::array<float, 3> position{};
    float value = 0.0f;
};
TreeWorkMarker tree_work_marker(const PlacedTree& tree, float progress);

}  // namespace mf::world
