#pragma once
// Undergrowth spots of the deep forest: the columns where the surface decoration may grow a
// thicket, and how large.
#include <cstdint>
#include <optional>

namespace mf::world {

// The scale (0.95..1.4) of the undergrowth at column (x, z), none where there is none. The spots
// thicken from the edge of a noise patch towards its heart, only under deep forest and only while
// the deep-forest switch is on. `cell_hash` is the caller's hash of the column.
std::optional<float> undergrowth_spot(uint64_t seed, int32_t x, int32_t z, uint64_t cell_hash);

}  // namespace mf::world
