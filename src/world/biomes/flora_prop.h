#pragma once
// The flora-prop record and the Hell flora lists.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "world/core/block.h"

namespace mf::world {

// One block column that holds a prop up.
struct SupportCell {
    int32_t x = 0;
    int32_t z = 0;
    Block block = Block::Air;
    bool operator==(const SupportCell&) const = default;
};

struct FloraProp {
    std::array<float, 4> values{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<SupportCell> supports;
    uint64_t entry = 0;  // flora catalogue index
    std::optional<std::pair<int32_t, int32_t>> tree_key;
    int32_t cell_x = 0;
    int32_t cell_z = 0;
    int32_t serial = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float yaw = 0.0f;
    float scale = 1.0f;
    float factor = 1.0f;
    std::array<float, 3> stretch{1.0f, 1.0f, 1.0f};
    int32_t level = 0;
    int32_t height_blocks = 0;
    bool hanging = false;
    bool present = false;
    bool operator==(const FloraProp&) const = default;
};

// Per Hell region 0 … 4, the weighted (catalogue index, weight) lists of ground and hanging
// entries, in catalogue order.
struct HellFloraList {
    std::vector<std::pair<uint64_t, uint32_t>> ground;
    std::vector<std::pair<uint64_t, uint32_t>> hanging;
};
const std::array<HellFloraList, 5>& hell_flora_lists();

}  // namespace mf::world
