#include "world/lod/generation.h"

#include "world_generation.h"

namespace mf::world {

uint64_t world_generation_fingerprint() {
    return kWorldGenerationFingerprint;
}

}  // namespace mf::world
