#pragma once
// Block names of building-template palettes.
#include <string_view>

#include "world/core/block.h"

namespace mf::world {

// The block a template palette names; names it does not know (case matters) give Stone, so a
// template never fails on a block name.
Block palette_block(std::string_view name);

}  // namespace mf::world
