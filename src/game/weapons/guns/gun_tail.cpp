#include "game/weapons/guns/gun_tail.h"

#include <array>
#include <cmath>

#include "base/num.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using world::Block;

bool tree_block(Block b) {
    switch (b) {
        case Block::Log:
        case Block::Leaves:
        case Block::GoldLeaves:
        case Block::Birch:
        case Block::Branch:
        case Block::BirchBranch:
        case Block::Twig:
            return true;
        default:
            return false;
    }
}

bool built_block(Block b) {
    switch (b) {
        case Block::Brick:
        case Block::Planks:
        case Block::Plaster:
        case Block::Tiles:
        case Block::Glass:
        case Block::Timber:
        case Block::Terracotta:
        case Block::Furnace:
        case Block::Workbench:
            return true;
        default:
            return false;
    }
}

// Blocks that never make a cave ceiling: wood, leaves and what people build.
bool roof_exception(Block b) {
    return tree_block(b) || built_block(b);
}

}  // namespace

TailClass classify_gun_tail(const world::World& world, glm::vec3 point) {
    const int32_t x0 = base::floor_to<int32_t>(point.x);
    const int32_t y0 = base::floor_to<int32_t>(point.y);
    const int32_t z0 = base::floor_to<int32_t>(point.z);
    int roofed = 0;
    for (const auto [dx, dz] :
         std::array<std::array<int32_t, 2>, 5>{{{0, 0}, {4, 0}, {-4, 0}, {0, 4}, {0, -4}}}) {
        for (int32_t y = y0 + 2; y <= y0 + 19; ++y) {
            const Block b = world::block_at(world, {x0 + dx, y, z0 + dz});
            if (world::is_solid(b) && !roof_exception(b)) {
                ++roofed;
                break;
            }
        }
    }
    int solid = 0, trees = 0, built = 0;
    for (const int32_t d : {3, 7, 12})
        for (const auto [dx, dz] : std::array<std::array<int32_t, 2>, 8>{
                 {{d, 0}, {-d, 0}, {0, d}, {0, -d}, {d, d}, {-d, d}, {d, -d}, {-d, -d}}})
            for (const int32_t dy : {0, 3}) {
                const Block b = world::block_at(world, {x0 + dx, y0 + dy, z0 + dz});
                solid += world::is_solid(b);
                trees += tree_block(b);
                built += built_block(b);
            }
    if (roofed >= 4 && solid >= 24) return TailClass::Cave;
    if (built >= 4 && built >= trees) return TailClass::Town;
    if (trees >= 5) return TailClass::Forest;
    return TailClass::Field;
}

}  // namespace mf::game
