#include "game/actions/trees/axe_help.h"

#include <cmath>

#include "game/actions/trees/tree_felling.h"
#include "game/core/sight/aim.h"
#include "game/core/events.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "world/gen/trees/tree_layout.h"
#include "world/gen/trees/tree_pose.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world.h"

namespace mf::game {

std::optional<world::PlacedTree> tree_struck_without_tool(const TreeTarget& aimed, GameMode mode, Slot held,
                                                          glm::vec3 p, const world::World& world,
                                                          bool acting) {
    if (!acting || aimed.flag != 1) return std::nullopt;
    // Felling itself (a felling tool, or any strike in the Dreamer mode) is not this step's.
    if (mode == GameMode::Dreamer || is_felling_tool(held)) return std::nullopt;
    if (world::tree_felled(world, aimed.id[0], aimed.id[1])) return std::nullopt;
    for (const world::PlacedTree& t : world::trees_around(world.seed(), p.x, p.z, 12.0f))
        if (t.cell_x == aimed.id[0] && t.cell_z == aimed.id[1]) return t;
    return std::nullopt;
}

void knock_on_tree(Events& events, glm::vec3 p, const world::PlacedTree& tree) {
    glm::vec2 toward{p.x - tree.x, p.z - tree.z};
    const float length = std::sqrt(toward.x * toward.x + toward.y * toward.y);
    toward = length > 0.0f && std::isfinite(length) ? toward / length : glm::vec2{0.0f, 1.0f};
    const float rt = world::trunk_half_width(tree);
    push_sound_at(events, "mine_wood", {tree.x + toward.x * rt, tree.y + 1.1f, tree.z + toward.y * rt}, 0.2f,
                  0.55f);
}

}  // namespace mf::game
