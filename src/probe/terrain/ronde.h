#pragma once
// The round-world seam scene ("ronde"): a Biomes world without a map limit repeats every
// 16384 m. It compares the terrain across the seam, a far map shifted by one period against one
// built afresh on the other side, and a player carried over the seam, and reports the fixed
// figures of the round world's geometry. It renders nothing and always returns its value.
#include <cstdint>
#include <functional>
#include <span>

#include "base/json.h"
#include "world/stream/world_fwd.h"

namespace mf::probe {

// The curvature radius of the ground at `distance` m: 48000 up to 1 km, blending with a
// smoothstep to the globe's radius (the period over 2π) at 2.6 km.
float ronde_radius_at(float distance);

// The largest surface-height step over the 768 column pairs across the x and z seams and just
// past the period's edge, by `height` (x, z).
uint64_t seam_worst_height_step(const std::function<int32_t(int32_t x, int32_t z)>& height);

// Byte positions that differ over the shorter of the two buffers.
uint64_t count_differing_bytes(std::span<const uint8_t> a, std::span<const uint8_t> b);

base::json::Value run_ronde_probe(world::World& world);

}  // namespace mf::probe
