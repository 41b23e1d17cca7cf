#include "game/destruction/destruction_state.h"

namespace mf::game {
namespace {

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kChainAdd = 0xD1B54A32D192ED03ull;
constexpr uint64_t kChainMul = 0xBF58476D1CE4E5B9ull;

float unit_of(uint64_t h) {
    return static_cast<float>(h >> 40) * 0x1p-24f;
}

}  // namespace

DestructionDraw destruction_hash(uint64_t value) {
    const uint64_t a = value * kGolden + kChainAdd;
    const uint64_t h1 = (a ^ (a >> 31)) * kChainMul;
    const uint64_t c1 = h1 ^ (h1 >> 29);
    const uint64_t h2 = (c1 ^ (c1 >> 31)) * kChainMul;
    const uint64_t c2 = h2 ^ (h2 >> 29);
    const uint64_t h3 = (c2 ^ (c2 >> 31)) * kChainMul;
    return {{unit_of(h1), unit_of(h2), unit_of(h3)}, value};
}

DestructionDraw destruction_rng(uint64_t& rng, uint64_t salt) {
    rng += kGolden;
    DestructionDraw d = destruction_hash(rng ^ salt);
    d.state = rng;
    return d;
}

}  // namespace mf::game
