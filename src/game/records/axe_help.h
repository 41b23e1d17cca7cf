#pragma once
// The axe help's record: what a Hatchet still needs and the ground props that give it. The items
// hold it; the hands open, track and close it.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mf::game {

// One thing the axe help still asks for before a Hatchet can be made.
struct AxeNeed {
    uint16_t item = 0xFFFF;  // 0xFFFF: no entry
    uint16_t count = 0;
    std::string_view hint;  // English, also the tail of its translation key

    friend bool operator==(const AxeNeed&, const AxeNeed&) = default;
};

// The axe help a tool-less strike on a tree opens: what the hatchet still needs, the ground props
// near the player that give it (nearest first, at most 10) and whether it can be crafted now.
struct AxeHelp {
    std::array<AxeNeed, 2> needs;  // stones, then wood
    std::vector<std::array<int32_t, 3>> marked;
    uint16_t marked_count = 0;
    bool can_craft = false;
    float refresh = 0.0f;  // seconds until the marked props are searched again
};

// A ground prop the hatchet objective points at.
struct HatchetTarget {
    std::array<int32_t, 3> cell{};
    std::array<float, 3> position{};
    uint16_t kind = 0;

    friend bool operator==(const HatchetTarget&, const HatchetTarget&) = default;
};

// The hatchet objective, a new player's first goal: the two goals (stones, then wood; the same
// entries as the axe help's needs), how many props it points at and whether the hatchet can be
// made now.
struct HatchetObjective {
    std::array<AxeNeed, 2> goals;
    uint16_t target_count = 0;
    bool can_craft = false;
};

}  // namespace mf::game
