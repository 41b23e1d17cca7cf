#pragma once
// The records of the player's hands in the world that the `Game` holds: loose blocks and drops,
// block mining and the prop being broken. Plain values only.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>

namespace mf::game {

inline constexpr size_t kMaxLooseBlocks = 480;
inline constexpr uint16_t kNoItem = 0xFFFF;

// One loose block or dropped item waiting to be collected.
struct LooseBlock {
    std::array<float, 2> lateral{};  // horizontal velocity x, z
    glm::vec3 position{0.0f};        // centre
    float velocity = 0.0f;           // vertical, up positive
    float age = 0.0f;
    float spin = 0.0f;  // radians in [0, 2π)
    uint16_t amount = 1;
    uint16_t item = kNoItem;  // kNoItem: a plain block of kind `block`
    uint8_t block = 0;        // the block drawn (and given when `item` is absent)
    uint8_t settled = 0;      // not saved
};

// The ground prop being broken by taps or a held action.
struct PropHit {
    uint32_t active = 0;
    std::array<int32_t, 3> cell{};
    float progress = 0.0f;
    float next = 0.0f;
};

}  // namespace mf::game
