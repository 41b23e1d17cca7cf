#pragma once
// The shared sRGB decode table (stand-in for the block-and-sections owner's version).
#include <array>

namespace mf::world {

// Entry b: the sRGB decode of byte value b, built once on first use.
const std::array<float, 256>& srgb_to_linear_table();

}  // namespace mf::world
