#include "world/core/branch_forms.h"

#include <bit>

#include "world/core/sections.h"

namespace mf::world {
namespace {

constexpr BlockPos kDirections[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

bool is_wood(Block b) {
    return b == Block::Log || b == Block::Birch || b == Block::Branch || b == Block::BirchBranch ||
           b == Block::Root;
}
bool is_leaves(Block b) {
    return b == Block::Leaves || b == Block::GoldLeaves;
}
bool is_twig(Block b) {
    return b == Block::Twig || b == Block::GoldTwig;
}

}  // namespace

ThinNeighbour thin_neighbour(const BlockPos& pos, const Chunk& chunk, const SectionBytes& aux,
                             int direction) {
    const BlockPos d = kDirections[direction];
    const BlockPos p{pos.x + d.x, pos.y + d.y, pos.z + d.z};
    const auto index = chunk.cell_index(p);
    if (!index) return {Block::Air, false};
    const Block block = chunk.block_at(p);
    // A neighbour with a shape of its own is not a plain solid block.
    return {block, aux.get(*index) == 0 && is_solid(block)};
}

uint8_t branch_form_code(Block block, const BlockPos& pos, const Chunk& chunk, const SectionBytes& aux) {
    switch (block) {
        case Block::Branch:
        case Block::BirchBranch: {
            uint8_t wood = 0, side = 0;
            for (int d = 0; d < 6; ++d) {
                const ThinNeighbour n = thin_neighbour(pos, chunk, aux, d);
                if (is_wood(n.block))
                    wood |= static_cast<uint8_t>(1u << d);
                else if (is_leaves(n.block) || is_twig(n.block) || n.solid_full)
                    side |= static_cast<uint8_t>(1u << d);
            }
            // A branch joining two or more wood blocks ignores leaves and walls.
            const uint8_t set = std::popcount(wood) >= 2 ? wood : static_cast<uint8_t>(wood | side);
            return static_cast<uint8_t>(83 + set);
        }
        case Block::Root: {
            uint8_t wood = 0;
            for (const int d : {0, 1, 2, 4, 5})
                if (is_wood(thin_neighbour(pos, chunk, aux, d).block)) wood |= static_cast<uint8_t>(1u << d);
            return static_cast<uint8_t>(147 + wood);
        }
        case Block::Twig:
        case Block::GoldTwig: {
            // Down first, up last.
            constexpr int kOrder[6] = {3, 0, 1, 4, 5, 2};
            ThinNeighbour around[6];
            for (int d = 0; d < 6; ++d)
                around[d] = thin_neighbour(pos, chunk, aux, d);
            for (const int d : kOrder)
                if (is_wood(around[d].block)) return static_cast<uint8_t>(211 + d);
            for (const int d : kOrder)
                if (is_leaves(around[d].block) || around[d].solid_full) return static_cast<uint8_t>(211 + d);
            return 217;
        }
        default:
            return 0;
    }
}

}  // namespace mf::world
