#pragma once
// Which world generation this program was built with, for the caches that keep generated data.
#include <cstdint>

namespace mf::world {

// The fingerprint of the world generation this program was built with: a hash of the contents of
// the generator's sources and data and of the chunk cache's file code, the same on every machine
// for the same sources. Never 0.
uint64_t world_generation_fingerprint();

}  // namespace mf::world
