#pragma once
// The sound class of a block: breaking and placing it, an item landing on it and a spear sticking
// in it all sound by this one class.
#include <cstdint>

#include "world/core/block.h"

namespace mf::world {

enum class SoundClass : uint8_t { Earth, Wood, Foliage, Glass, Metal, Stone, Water };

// Any byte: values past the block table are Stone. Air counts as Earth (an item dropped into the
// void still thuds).
SoundClass block_sound_class(uint8_t block);
inline SoundClass block_sound_class(Block block) {
    return block_sound_class(block_id(block));
}

}  // namespace mf::world
