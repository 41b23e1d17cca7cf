#pragma once
// Leaves and vines broken off standing trees: the aim ray's test against the foliage bones of the
// live trees, and the record of the bones broken off, which the tree stage no longer draws and
// later rays pass through.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "world/stream/feeds/tree_feed.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

// The foliage bones of a tree's model: "left_leaf", "right_leaf", "left_vine", "right_vine" in
// that order, then "head" on a tree at most 6 m high; bones that carry no shape are left out.
std::vector<uint64_t> leaf_bones_of_tree(const PlacedTree& tree);

struct LeafHit {
    TreeKey key;
    uint64_t bone = 0;
    float t = 0.0f;  // along the ray, in units of the direction's length
};

// The nearest foliage bone of a live tree along the ray within `reach`, skipping bones hidden by
// the tree's variant and bones already broken off.
std::optional<LeafHit> tree_leaves_ray_hit(const World& world, std::array<float, 3> origin,
                                           std::array<float, 3> direction, float reach);

// Breaks bone `bone` off the standing tree of key (x, z) for good and gives the world centre of
// its shape; none when no such tree stands, the bone is already off or carries no shape.
std::optional<std::array<float, 3>> remove_tree_bone(World& world, int32_t x, int32_t z, uint64_t bone);

// The first crown along the ray within `reach` that still carries foliage: the distance along the
// ray (in units of the direction's length), the tree's key and the tree's own position.
struct CrownHit {
    float t = 0.0f;
    TreeKey key;
    std::array<float, 3> position{};
};
std::optional<CrownHit> drop_tree_leaves(const World& world, std::array<float, 3> origin,
                                         std::array<float, 3> direction, float reach);

// Strips the crown of the standing tree of `key`: every foliage bone its variant shows is broken
// off. False when no such tree stands or nothing was left to strip.
bool fell_tree_model(World& world, TreeKey key);

// The bones broken off the tree of `key`, in the order they were broken off.
std::span<const uint64_t> removed_tree_bones(const World& world, TreeKey key);

}  // namespace mf::world
