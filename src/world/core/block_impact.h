#pragma once
// What a block is made of, as blows, blasts and collapses see it: the energy that breaks it at
// once, its mass, how far it carries support, and its material class.
#include <cstdint>

#include "world/core/block.h"

namespace mf::world {

// The class of a block's material for destruction: rubble, sounds and dust follow it.
enum class ImpactClass : uint8_t {
    Glass = 0,
    Foliage = 1,
    Wood = 2,
    Earth = 3,
    Stone = 4,
    Metal = 5,
    None = 255
};

struct BlockImpactProps {
    float toughness = 0.0f;  // joules that break the block at once
    float density = 0.0f;    // kilograms of one block
    uint16_t span = 0;       // the greatest support it passes on sideways or downwards
    ImpactClass material_class = ImpactClass::None;
};

// The destruction properties of a block; None (no toughness) for the kinds nothing breaks (Air,
// Water, Rimstone, Lava, AscensionCore, HellBedrock).
BlockImpactProps block_impact_props(Block block);

}  // namespace mf::world
