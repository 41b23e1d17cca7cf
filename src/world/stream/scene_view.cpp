#include "world/stream/scene_view.h"

#include "world/stream/feeds/ground_decor.h"
#include "world/stream/plants/saplings.h"
#include "world/stream/plants/tree_leaves.h"
#include "world/stream/world_state.h"

namespace mf::world {

SceneView scene_view_of(const World& world) {
    SceneView view;
    view.seed = world.seed();
    view.kind = world.kind();
    view.for_each_edit = [&world](int32_t cx, int32_t cz,
                                  const std::function<void(int32_t, int32_t, int32_t, Block)>& visit) {
        const WorldState& s = state_of(world);
        const auto it = s.edits.find(ChunkKey{cx, cz});
        if (it == s.edits.end()) return;
        for (const auto& [pos, block] : it->second)
            visit(pos.x, pos.y, pos.z, block);
    };
    view.block_at = [&world](int32_t x, int32_t y, int32_t z) { return world::block_at(world, {x, y, z}); };
    const WorldState& s = state_of(world);
    view.trees = s.trees.standing;
    view.felled_trees = s.trees.felled;
    view.tree_reach = s.trees.radius;
    view.wave_strength = s.wave_strength;
    view.wave_clock = s.wave_clock;
    view.tree_lod = s.tree_lod.get();
    view.tree_bend = [&world](int32_t x, int32_t z) -> std::optional<std::array<float, 2>> {
        if (const TreeBend* b = world::tree_bend(world, {x, z})) return b->offset;
        return std::nullopt;
    };
    view.removed_bones = [&world](int32_t x, int32_t z) { return world::removed_tree_bones(world, {x, z}); };
    view.ground_decor = [&world](const glm::vec3& viewer, std::vector<models::PosedPart>& parts) {
        update_ground_props(world, viewer, parts);
    };
    return view;
}

}  // namespace mf::world
