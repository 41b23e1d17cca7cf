#include "world/gen/decor/surface_ground.h"

#include <array>

namespace mf::world {
namespace {

constexpr SurfaceGround surface_ground_of(Block b) {
    switch (b) {
        case Block::Grass:
        case Block::Dirt:
        case Block::Stone:
        case Block::Sand:
        case Block::Moss:
        case Block::Gravel:
        case Block::Snow:
        case Block::Basalt:
        case Block::Granite:
        case Block::Clay:
        case Block::Salt:
        case Block::Andesite:
        case Block::Tuff:
        case Block::Deepslate:
        case Block::RedSand:
        case Block::MossyStone:
        case Block::Mud:
        case Block::CoarseDirt:
        case Block::Podzol:
            return SurfaceGround::Props;
        case Block::Limestone:
        case Block::CoralStone:
        case Block::Marble:
        case Block::Calcite:
        case Block::Terracotta:
        case Block::OrangeTerracotta:
        case Block::PaleTerracotta:
        case Block::PackedIce:
        case Block::YellowTerracotta:
        case Block::Hellstone:
        case Block::Blackstone:
        case Block::Ash:
        case Block::FungusStem:
        case Block::FungusCap:
        case Block::Bone:
        case Block::VerdantTurf:
        case Block::VerdantLoam:
        case Block::Verdstone:
        case Block::Frond:
        case Block::Mycelium:
        case Block::Sporeloam:
        case Block::Shalerock:
        case Block::Mushstem:
        case Block::Frost:
        case Block::Glacite:
        case Block::Frostrock:
        case Block::Permafrost:
        case Block::RustSand:
        case Block::RustRock:
        case Block::OchreClay:
        case Block::DryIce:
        case Block::Cinder:
        case Block::Sulphur:
        case Block::Scoria:
        case Block::Pumice:
        case Block::Chondrite:
        case Block::NickelIron:
        case Block::Olivine:
        case Block::CometIce:
            return SurfaceGround::Flora;
        default:
            return SurfaceGround::None;
    }
}

constexpr std::array<SurfaceGround, 256> kSurfaceGround = block_table<SurfaceGround>(surface_ground_of);

}  // namespace

SurfaceGround surface_ground(Block b) {
    return kSurfaceGround[block_id(b)];
}

}  // namespace mf::world
