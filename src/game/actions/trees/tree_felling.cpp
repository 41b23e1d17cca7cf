#include "game/actions/trees/tree_felling.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/slot.h"
#include "models/instances.h"
#include "world/core/block.h"
#include "world/gen/trees/tree_pose.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::game {

float fell_time(uint16_t item, const world::PlacedTree& tree) {
    const float base = std::min(2.2f, std::max(0.55f, world::trunk_half_width(tree) / 0.32f));
    if (item == item::Hatchet) return base * 2.4f;
    return is_felling_tool(item) ? base * 6.5f : base * 13.5f;
}

void push_chop_marks(const TreeFelling& felling, std::vector<models::PosedPart>& out) {
    const world::PlacedTree& t = felling.tree;
    const float p = std::clamp(felling.progress, 0.0f, 1.0f);
    const glm::vec3 d = felling.toward_player;
    const float s = world::trunk_half_width(t);
    const float depth = std::max(0.04f, 1.7f * p * s);
    const float m = 0.12f + 0.34f * p;
    const glm::vec3 c{t.x, t.y + 0.45f * t.scale, t.z};
    const float theta = std::atan2(d.x, d.z);
    const glm::quat yaw(std::cos(theta / 2.0f), 0.0f, std::sin(theta / 2.0f), 0.0f);
    const glm::quat tilt(0.974794f, -0.223106f, 0.0f, 0.0f);  // −0.45 rad about x
    const float a = s - depth / 2.0f + 0.02f;
    const auto mark = [&](const glm::quat& q, const glm::vec3& size, const glm::vec3& at,
                          const glm::vec4& tint, world::Block block) {
        const glm::mat3 r = glm::mat3_cast(q);
        // The block's own tile, shaded by the mark's tint.
        models::PosedPart part =
            models::block_tile_cube(glm::mat4(glm::vec4(r[0] * size.x, 0.0f), glm::vec4(r[1] * size.y, 0.0f),
                                              glm::vec4(r[2] * size.z, 0.0f), glm::vec4(at, 1.0f)),
                                    block);
        part.tint = tint;
        out.push_back(part);
    };
    const glm::vec3 face{1.5f * s, 0.25f * m + 0.05f, depth};
    const glm::vec4 wood{0.92f, 0.82f, 0.62f, 1.0f};
    mark(yaw * tilt, face, c + glm::vec3(0.0f, 0.55f * m, 0.0f) + a * d, wood, world::Block::Planks);
    mark(yaw, face, c + glm::vec3(0.0f, -0.1f * m, 0.0f) + a * d, wood, world::Block::Planks);
    mark(yaw, {0.05f, 2.2f * m, 0.03f}, c + glm::vec3(0.0f, 0.3f * m, 0.0f) + (s + 0.005f) * d,
         {0.12f, 0.08f, 0.05f, 1.0f}, world::Block::Log);
}

}  // namespace mf::game
