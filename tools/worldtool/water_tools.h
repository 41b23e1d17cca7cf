#pragma once
// worldtool views of the sea: where the ship scene would launch its ships.
#include <array>
#include <cstdint>

namespace mf::tools {

// The open-sea spot near a reef point of a Biomes seed, with its openness, or the scene's refusal.
int run_open_sea(uint64_t seed, std::array<float, 3> reef);

}  // namespace mf::tools
