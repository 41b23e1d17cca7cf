#pragma once
// Block and chunk coordinates shared by every world module. A chunk column covers 24 x 24
// block columns; its key is (floor(x / 24), floor(z / 24)).
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "base/hash.h"
#include "base/num.h"
#include "world/core/block.h"

namespace mf::world {

inline constexpr int32_t kChunkSize = 24;
// Blocks beyond these coordinates do not exist: |x|, |z| <= kWorldLimit, y in kMinY..kMaxY.
inline constexpr int32_t kWorldLimit = 1'048'576;
inline constexpr int32_t kMinY = -60;
inline constexpr int32_t kMaxY = 1023;

struct BlockPos {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    // Lists handed out of the world are sorted by x, then y, then z.
    auto operator<=>(const BlockPos&) const = default;

    template <class H>
    friend H AbslHashValue(H h, const BlockPos& p) {
        return H::combine(std::move(h), p.x, p.y, p.z);
    }
};

struct ChunkKey {
    int32_t cx = 0;
    int32_t cz = 0;

    auto operator<=>(const ChunkKey&) const = default;

    template <class H>
    friend H AbslHashValue(H h, const ChunkKey& k) {
        return H::combine(std::move(h), k.cx, k.cz);
    }
};

// The cells water leaves a cell by: below it, then its four sides.
constexpr std::array<BlockPos, 5> water_exits(const BlockPos& p) {
    return {{{p.x, p.y - 1, p.z},
             {p.x + 1, p.y, p.z},
             {p.x - 1, p.y, p.z},
             {p.x, p.y, p.z + 1},
             {p.x, p.y, p.z - 1}}};
}

constexpr ChunkKey chunk_key_of(int32_t x, int32_t z) {
    return {base::floor_div(x, kChunkSize), base::floor_div(z, kChunkSize)};
}
constexpr ChunkKey chunk_key_of(const BlockPos& p) {
    return chunk_key_of(p.x, p.z);
}

// One block written into the world.
struct BlockEdit {
    BlockPos pos;
    Block block = Block::Air;

    bool operator==(const BlockEdit&) const = default;
};

}  // namespace mf::world

template <>
struct std::hash<mf::world::BlockPos> {
    std::size_t operator()(const mf::world::BlockPos& p) const noexcept {
        const uint64_t a =
            (static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32) ^ static_cast<uint32_t>(p.z);
        return static_cast<std::size_t>(mf::base::splitmix64(
            a ^ (static_cast<uint64_t>(static_cast<uint32_t>(p.y)) * 0x9E3779B97F4A7C15ull)));
    }
};

template <>
struct std::hash<mf::world::ChunkKey> {
    std::size_t operator()(const mf::world::ChunkKey& k) const noexcept {
        const uint64_t a =
            (static_cast<uint64_t>(static_cast<uint32_t>(k.cx)) << 32) | static_cast<uint32_t>(k.cz);
        return static_cast<std::size_t>(mf::base::splitmix64(a));
    }
};
