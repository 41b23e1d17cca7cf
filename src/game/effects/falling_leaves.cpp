#include "game/effects/falling_leaves.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "world/core/block.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

float leaf_distance2(const world::LeafEmitter& e, std::array<float, 3> p) {
    const float dx = e.x - p[0], dy = e.y - p[1], dz = e.z - p[2];
    return dx * dx + dy * dy + dz * dz;
}

bool leafy_block(uint8_t b) {
    return b == world::block_id(world::Block::Leaves) || b == world::block_id(world::Block::GoldLeaves);
}

}  // namespace

std::vector<world::LeafEmitter> nearest_leaf_emitters(std::span<const world::LeafSpot> spots,
                                                      std::span<const world::PlacedTree> trees,
                                                      std::span<const std::array<int32_t, 3>> leaf_blocks,
                                                      float leafy, float searched,
                                                      std::array<float, 3> listener) {
    std::vector<world::LeafEmitter> out;
    world::LeafSpotCursor cursor;
    while (const auto e = world::leaf_emitter_of_tree(cursor, spots, trees, listener))
        if (e->leafiness > 0.0f) out.push_back(*e);
    if (searched > 0.0f) {
        std::size_t next = 0;
        while (const auto e = world::leaf_emitter_of_block(next, leaf_blocks, leafy, searched, listener))
            if (e->leafiness > 0.0f) out.push_back(*e);
    }
    std::stable_sort(out.begin(), out.end(), [&](const world::LeafEmitter& a, const world::LeafEmitter& b) {
        return leaf_distance2(a, listener) < leaf_distance2(b, listener);
    });
    if (out.size() > kMostLeafEmitters) out.resize(kMostLeafEmitters);
    return out;
}

std::vector<world::LeafEmitter> gather_leaf_emitters(glm::vec3 feet, const world::World& world) {
    const std::array<float, 3> listener{feet.x, feet.y + 1.6f, feet.z};

    // The leafy crowns of the trees close by: one spot at each trunk's foot, as wide as its crown.
    std::vector<world::PlacedTree> near;
    std::vector<world::LeafSpot> spots;
    for (const world::PlacedTree& t : world::tree_feed_of(world).standing) {
        const float dx = t.x - feet.x, dz = t.z - feet.z;
        if (dx * dx + dz * dz > kLeafTreeReach * kLeafTreeReach) continue;
        const auto crown = world::tree_crown(t, listener);
        if (!crown) continue;
        near.push_back(t);
        spots.push_back({t.cell_x, t.cell_z, t.x, t.y, t.z, 2.0f * crown->radius});
    }

    // The leaf blocks of the loaded cells around the player, and their share of those cells.
    std::vector<std::array<int32_t, 3>> blocks;
    float searched = 0.0f;
    const int32_t fx = base::floor_to<int32_t>(feet.x), fy = base::floor_to<int32_t>(feet.y),
                  fz = base::floor_to<int32_t>(feet.z);
    std::vector<uint8_t> box;
    world::world_cell_blocks(world, {fx - kLeafBlockReach, fy - 2, fz - kLeafBlockReach},
                             {fx + kLeafBlockReach, fy + kLeafBlockRise, fz + kLeafBlockReach}, box);
    size_t cell = 0;
    for (int32_t y = fy - 2; y <= fy + kLeafBlockRise; ++y)
        for (int32_t z = fz - kLeafBlockReach; z <= fz + kLeafBlockReach; ++z)
            for (int32_t x = fx - kLeafBlockReach; x <= fx + kLeafBlockReach; ++x) {
                const uint8_t b = box[cell++];
                if (b == world::kNotLoaded) continue;
                searched += 1.0f;
                if (leafy_block(b)) blocks.push_back({x, y, z});
            }

    return nearest_leaf_emitters(spots, near, blocks, float(blocks.size()), searched, listener);
}

}  // namespace mf::game
