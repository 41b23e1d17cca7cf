#pragma once
// The ship scene's search for open sea: the spot near a reef where the ships are launched.
#include <array>
#include <cstdint>
#include <optional>

namespace mf::probe {

// Whether all eight points 70 blocks around the candidate (x, z) are sea deeper than the shore.
bool is_open_sea(uint64_t seed, std::array<float, 3> candidate);

// Among 24 bearings × 5 distances (30..200) around the reef, the open-sea candidate with the most
// open water (a later one wins a tie); its y is the reef's. None when no candidate is open sea.
std::optional<std::array<float, 3>> find_open_sea_spot(uint64_t seed, std::array<float, 3> reef);

}  // namespace mf::probe
