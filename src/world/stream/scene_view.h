#pragma once
// What the renderer reads of an open world, so that it needs no World: the world's identity, its
// edits, blocks and decorations for the parts drawn around the viewer, and its live trees. The
// callbacks read the World they were made from and hold only while it lives and stays in place.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "models/posed_part.h"
#include "world/core/block.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

struct PlacedTree;
struct TreeLodState;

struct SceneView {
    uint64_t seed = 0;
    WorldKind kind = WorldKind::Biomes;
    // Calls `visit` for every block edit (x, y, z, block) of chunk (cx, cz).
    std::function<void(int32_t cx, int32_t cz,
                       const std::function<void(int32_t, int32_t, int32_t, Block)>& visit)>
        for_each_edit;
    // The block at (x, y, z) as the whole game sees it.
    std::function<Block(int32_t x, int32_t y, int32_t z)> block_at;
    // The world's live trees, how far out they are kept, and the levels the frame gave them.
    std::span<const PlacedTree> trees;
    // The felled trees whose stumps stand.
    std::span<const PlacedTree> felled_trees;
    float tree_reach = 0.0f;
    TreeLodState* tree_lod = nullptr;
    // The push the crown of the tree of key (x, z) is under (none when it stands straight), and the
    // bones broken off it (empty when none).
    std::function<std::optional<std::array<float, 2>>(int32_t x, int32_t z)> tree_bend;
    std::function<std::span<const uint64_t>(int32_t x, int32_t z)> removed_bones;
    // Appends the ground, cave, sea and flora decorations near the viewer.
    std::function<void(const glm::vec3& viewer, std::vector<models::PosedPart>& parts)> ground_decor;
    // The sea's waves: the wind they feel (0 or less: flat water) and their clock.
    float wave_strength = 0.0f;
    float wave_clock = 0.0f;
};

SceneView scene_view_of(const World& world);

}  // namespace mf::world
