#include "world/gen/trees/tree_ground.h"

#include <algorithm>
#include <cmath>

#include "base/panic.h"
#include "world/gen/trees/tree_footing.h"
#include "world/gen/trees/tree_layout.h"
#include "world/gen/trees/tree_pose.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::world {

TreeGroundProfile tree_ground_profile(const PlacedTree& tree) {
    TreeGroundProfile p;
    switch (tree.species) {
        case 11:  // the dead tree also stands on burnt and nether ground
            p.ground = {Block::Grass,      Block::Moss, Block::Ash,
                        Block::FungusStem, Block::Bone, Block::Blackstone};
            break;
        case 12:  // the palm
            p.ground = {Block::Grass, Block::Moss, Block::Sand};
            break;
        case 17:  // the mangrove
            p.ground = {Block::Grass, Block::Moss, Block::Mud};
            break;
        case 18:
        case 19:
        case 20:
        case 21:  // snow conifers and the krummholz
            p.ground = {Block::Grass,  Block::Moss,  Block::Snow,    Block::Podzol,   Block::CoarseDirt,
                        Block::Gravel, Block::Stone, Block::Granite, Block::Andesite, Block::MossyStone};
            break;
        default:
            p.ground = {Block::Grass, Block::Moss};
    }
    const TreeDimensions& d = tree_dimensions(tree.species);
    const TreeSizeRow& row = tree_size_row(tree.size_class);
    p.trunk_radius = trunk_half_width(tree);
    p.root_reach = tree.scale * row.width * d.model_radius;
    p.root_height = tree.scale * row.height * d.model_height;
    return p;
}

bool tree_on_level_ground(const PlacedTree& tree) {
    namespace ff = footing_field;
    const FootingData& f = tree.footing;
    if (f[ff::kMark] != kFootingMark) return false;
    if (!(f[ff::kHug] <= 0.5f)) return false;
    const float r = tree_ground_profile(tree).root_reach + 1.5f;
    const float px = f[ff::kTrunkX], pz = f[ff::kTrunkZ];
    for (int32_t j = 0; j < 13; ++j)
        for (int32_t i = 0; i < 13; ++i) {
            const float x0 = f[ff::kOriginX] + float(i), z0 = f[ff::kOriginZ] + float(j);
            const float dx = px - std::clamp(px, x0, x0 + 1.0f), dz = pz - std::clamp(pz, z0, z0 + 1.0f);
            if (std::sqrt(dx * dx + dz * dz) > r) continue;
            if (footing_nibble(f, i, j) != 8) return false;
        }
    return true;
}

}  // namespace mf::world
