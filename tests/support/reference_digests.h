#pragma once
// The reference worlds and the digests of what they generate: the one place these values are
// written. The determinism tests check them on one worker and on eight, and the README quotes
// them. A change of the generator that moves world bytes changes them here, and says why.
#include <cstdint>

namespace mf::testing {

// An Islands world (the chunk benchmark's) and a Biomes world with rivers, lakes and links.
inline constexpr uint64_t kReferenceIslandsSeed = 20'240'611;
inline constexpr uint64_t kReferenceBiomesSeed = 0xFA12E5;

// Every byte of the generated chunks (cx, cz) in [-4, 4) × [-4, 4) of the Islands world, in row
// order: blocks and auxiliary bytes section by section (absent ones marked), heights, top level
// and the branch flag. The chunk benchmark prints the same digest.
inline constexpr uint64_t kIslandsChunksDigest = 0x80087c77bb841b2dull;

}  // namespace mf::testing
