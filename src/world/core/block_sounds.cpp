#include "world/core/block_sounds.h"

#include <array>

namespace mf::world {
namespace {

using SB = Block;
using SC = SoundClass;

constexpr SoundClass sound_class_of(Block b) {
    switch (b) {
        case SB::Air:
        case SB::Grass:
        case SB::Dirt:
        case SB::Sand:
        case SB::Gravel:
        case SB::Snow:
        case SB::Clay:
        case SB::Salt:
        case SB::RedSand:
        case SB::Mud:
        case SB::CoarseDirt:
        case SB::Podzol:
        case SB::Farmland:
        case SB::Quicksand:
        case SB::Ash:
        case SB::Regolith:
        case SB::SoulSand:
            return SC::Earth;
        case SB::Log:
        case SB::Planks:
        case SB::Timber:
        case SB::Birch:
        case SB::Ladder:
        case SB::Shutter:
        case SB::Driftwood:
        case SB::Wicker:
        case SB::Branch:
        case SB::BirchBranch:
        case SB::Root:
        case SB::Workbench:
        case SB::Torch:
        case SB::FungusStem:
            return SC::Wood;
        case SB::Leaves:
        case SB::Moss:
        case SB::GoldLeaves:
        case SB::Rug:
        case SB::Twig:
        case SB::GoldTwig:
        case SB::WheatSprout:
        case SB::WheatGreen:
        case SB::WheatRipe:
        case SB::FungusCap:
            return SC::Foliage;
        case SB::Glass:
        case SB::PackedIce:
        case SB::GlowCrystal:
        case SB::MoonIce:
            return SC::Glass;
        case SB::Lantern:
        case SB::Copper:
        case SB::HangingIron:
            return SC::Metal;
        case SB::Water:
            return SC::Water;
        default:
            return SC::Stone;
    }
}

constexpr std::array<SoundClass, 256> kSoundTable = block_table(sound_class_of, SC::Stone);

}  // namespace

SoundClass block_sound_class(uint8_t block) {
    return kSoundTable[block];
}

}  // namespace mf::world
