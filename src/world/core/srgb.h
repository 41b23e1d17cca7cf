#pragma once
// The sRGB-to-linear lookup, shared by every reader that averages or blends texels in linear light.
#include <array>

namespace mf::world {

// Entry i: the linear value of the 8-bit sRGB value i, built once on first use.
const std::array<float, 256>& srgb_to_linear();

}  // namespace mf::world
