#pragma once
// The ambience loops of a place, as the place-sounds worker asks for them.
//
// Stand-in until the audio's sound sites exist: only the extreme-relief features near the
// listener make loops.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace mf::world {

using AmbienceLoops = std::vector<std::pair<std::string_view, float>>;

// Loops and volumes near the listener; features count only for Biomes worlds with extreme relief.
AmbienceLoops landmark_ambience(uint64_t seed, bool biomes_world, float x, float y, float z);

}  // namespace mf::world
