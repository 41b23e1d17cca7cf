#pragma once
// The seeded lattice hash and the 2-D value noise every generator draws from. Pure functions
// of the seed and the coordinates: same seed, same world, on any machine and thread. Callers
// pass world seed XOR a per-feature salt.
#include <cstdint>

namespace mf::world {

// The top 24 bits of the splitmix64 mix of the lattice key.
uint32_t lattice_hash(uint64_t seed, int32_t x, int32_t z);

// lattice_hash scaled to [0, 1); exact in single precision.
float lattice_unit(uint64_t seed, int32_t x, int32_t z);

// Smoothstep-interpolated value noise of period 1 in its lattice, in [0, 1).
float value_noise(uint64_t seed, float x, float z);

// value_noise keeping the four lattice values of the cell it last sampled: one octave sampled at
// neighbouring columns mostly stays in one lattice cell. Gives exactly what value_noise gives.
class ValueNoiseCell {
public:
    float sample(uint64_t seed, float x, float z);

private:
    uint64_t seed_ = 0;
    int32_t ix_ = 0;
    int32_t iz_ = 0;
    bool valid_ = false;
    float v_[4] = {};
};

// The height blend near the limit of a finite map: the height sinks to a noisy floor as `edge`
// rises and rock bumps rise from that floor where a mask allows.
float blend_noise_mask(uint64_t seed, float x, float z, float edge, float height);

}  // namespace mf::world
