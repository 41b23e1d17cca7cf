#include "world/water/burn.h"

namespace mf::world {
namespace {

BurnProfile profile(float seconds, Block residue, float spread) {
    return {seconds, block_id(residue), spread};
}

}  // namespace

BurnProfile burn_profile(Block b) {
    switch (b) {
        case Block::Grass:
        case Block::Moss:
        case Block::Podzol:
        case Block::Farmland:
        case Block::VerdantTurf:
        case Block::Mycelium:
            return profile(2.5f, Block::ScorchedEarth, 0.55f);
        case Block::Log:
        case Block::Birch:
        case Block::Driftwood:
            return profile(14.0f, Block::CharredLog, 0.22f);
        case Block::Root:
            return profile(14.0f, Block::Air, 0.22f);
        case Block::Leaves:
        case Block::GoldLeaves:
            return profile(3.0f, Block::Air, 0.85f);
        case Block::Planks:
        case Block::Timber:
        case Block::Workbench:
            return profile(10.0f, Block::CharredPlanks, 0.32f);
        case Block::Ladder:
        case Block::Shutter:
        case Block::Rug:
        case Block::Wicker:
            return profile(4.0f, Block::Ash, 0.55f);
        case Block::Branch:
        case Block::BirchBranch:
        case Block::Twig:
        case Block::GoldTwig:
        case Block::Glowbulb:
        case Block::Frond:
        case Block::Glowcap:
            return profile(2.0f, Block::Air, 0.85f);
        case Block::WheatSprout:
        case Block::WheatGreen:
        case Block::WheatRipe:
            return profile(1.5f, Block::Air, 1.0f);
        case Block::FungusStem:
        case Block::FungusCap:
        case Block::Mushstem:
            return profile(8.0f, Block::CharredLog, 0.3f);
        default:
            return {};
    }
}

bool lava_ignites(Block b) {
    switch (b) {
        case Block::Grass:
        case Block::Log:
        case Block::Leaves:
        case Block::Planks:
        case Block::Moss:
        case Block::GoldLeaves:
        case Block::Timber:
        case Block::Birch:
        case Block::Ladder:
        case Block::Shutter:
        case Block::Rug:
        case Block::Driftwood:
        case Block::Wicker:
        case Block::Root:
        case Block::Podzol:
        case Block::Workbench:
        case Block::Farmland:
        case Block::FungusStem:
        case Block::FungusCap:
        case Block::VerdantTurf:
        case Block::Glowbulb:
        case Block::Frond:
        case Block::Mycelium:
        case Block::Glowcap:
        case Block::Mushstem:
            return true;
        default:
            return false;
    }
}

bool lava_burns_away(Block b) {
    switch (b) {
        case Block::Branch:
        case Block::BirchBranch:
        case Block::Twig:
        case Block::GoldTwig:
        case Block::WheatSprout:
        case Block::WheatGreen:
        case Block::WheatRipe:
        case Block::Torch:
            return true;
        default:
            return false;
    }
}

}  // namespace mf::world
