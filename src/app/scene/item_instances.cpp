#include "app/scene/item_instances.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/scene/held_items.h"
#include "game/actions/actions_view.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/item_names.h"
#include "game/weapons/weapons_view.h"
#include "models/held/arrow.h"
#include "models/instances.h"
#include "world/core/block.h"
#include "world/towns/block_shape.h"

namespace mf::app {
namespace {

constexpr float kItemScale = 0.34f;
constexpr float kCubeEdge = 0.25f;
constexpr float kThrownBlockScale = 0.24f;

// One block piece at `frame` (already scaled to its edge): a shaped block by its own boxes,
// centred on the frame, else a whole cube, in the block's own side tile.
void block_piece(const glm::mat4& frame, world::Block block, std::vector<models::PosedPart>& parts) {
    const models::PosedPart cube = models::block_tile_cube(frame, block);
    if (world::block_item_shape(block) == 0) {
        parts.push_back(cube);
        return;
    }
    world::block_item_instances(block, parts, frame, cube.tint, cube.packed_material);
}

glm::mat4 turned_at(glm::vec3 at, float yaw) {
    return glm::rotate(glm::translate(glm::mat4(1.0f), at), yaw, glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace

uint32_t pickup_stack_cubes(uint16_t count) {
    if (count == 1) return 1;
    if (count >= 2 && count <= 15) return 2;
    return 3;
}

void draw_pickups(std::span<const game::LooseBlock> pickups, glm::vec3 eye, float time,
                  std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts) {
    for (const game::LooseBlock& p : pickups) {
        const glm::vec3 d = p.position - eye;
        if (glm::dot(d, d) > kPickupRange * kPickupRange) continue;
        const float lift = p.settled ? 0.06875f + 0.045f * std::sin(2.0f * p.spin + 2.4f * time) : 0.0f;
        if (p.item != game::kNoItem) {
            // An item stands turning on its own model, a second one beside it for a stack.
            const glm::vec3 at = p.position + glm::vec3(0.0f, lift + 0.04f, 0.0f);
            draw_held_item(glm::scale(turned_at(at, p.spin), glm::vec3(kItemScale)), p.item, {}, instances,
                           parts);
            if (p.amount >= 2)
                draw_held_item(glm::scale(turned_at(at + glm::vec3(0.04f, 0.05f, -0.04f), p.spin + 0.5f),
                                          glm::vec3(kItemScale)),
                               p.item, {}, instances, parts);
            continue;
        }
        const world::Block block = world::Block(p.block);
        const glm::vec3 at = p.position + glm::vec3(0.0f, lift, 0.0f);
        if (block == world::Block::Furnace) {
            // The furnace figure stands on the piece's floor.
            draw_held_furnace(glm::scale(turned_at(at - glm::vec3(0.0f, kCubeEdge / 2.0f, 0.0f), p.spin),
                                         glm::vec3(kCubeEdge)),
                              parts);
            continue;
        }
        // A small stack, each cube a little aside, turned further and set on the one below.
        const uint32_t n = pickup_stack_cubes(p.amount);
        for (uint32_t k = 0; k < n; ++k) {
            const float f = float(k);
            const glm::vec3 c = at + glm::vec3(0.07f * f, 0.9f * kCubeEdge * f, 0.06f * f);
            block_piece(glm::scale(turned_at(c, p.spin + 0.6f * f), glm::vec3(kCubeEdge)), block, parts);
        }
    }
}

void draw_loosed_arrows(std::span<const game::ShotArrow> arrows, std::vector<models::PosedPart>& parts) {
    for (const game::ShotArrow& a : arrows) {
        const float inverse = 1.0f / glm::length(a.velocity);
        const bool usable = std::isfinite(inverse) && inverse > 0.0f;
        models::push_arrow_instances(a.position, usable ? a.velocity * inverse : glm::vec3(0.0f, 0.0f, -1.0f),
                                     parts);
    }
}

void draw_thrown_items(std::span<const game::ThrownItem> thrown, glm::vec3 player,
                       std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts) {
    for (const game::ThrownItem& t : thrown) {
        const glm::vec3 d = t.position - player;
        if (!(glm::dot(d, d) < kThrownRange * kThrownRange)) continue;
        const glm::quat q(t.rotation.w, t.rotation.x, t.rotation.y, t.rotation.z);
        const glm::mat4 turn = glm::mat4_cast(q);
        const glm::vec3 up = q * glm::vec3(0.0f, 1.0f, 0.0f);
        const auto at = [&](glm::vec3 p) { return glm::translate(glm::mat4(1.0f), p) * turn; };
        const bool point_first = game::flies_point_first(t.item);
        if (point_first && t.state != 2 && (t.state == 1 || t.point_first != 0)) {
            draw_held_item(at(t.position - 1.3f * up), t.item, {}, instances, parts);
            continue;
        }
        if (game::is_tool_or_weapon(t.item)) {
            const float grip = point_first ? -0.4f : -0.15f;
            draw_held_item(at(t.position + grip * up), t.item, {}, instances, parts);
            continue;
        }
        const uint8_t block = game::item_block(t.item);
        if (block != game::kNoBlock && t.item != game::item::Furnace && t.item != game::item::Workbench) {
            block_piece(glm::scale(at(t.position), glm::vec3(kThrownBlockScale)), world::Block(block), parts);
            continue;
        }
        draw_held_item(at(t.position), t.item, {}, instances, parts);
    }
}

}  // namespace mf::app
