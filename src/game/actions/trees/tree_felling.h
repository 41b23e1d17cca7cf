#pragma once
// The records of felling a tree (the felling under way and the shake of the struck tree) and the
// time a felling takes.
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"
#include "world/gen/trees/tree_layout.h"

namespace mf::game {

// The felling in progress.
struct TreeFelling {
    bool active = false;
    world::PlacedTree tree;
    int32_t cell_x = 0;
    int32_t cell_z = 0;
    float progress = 0.0f;  // the tree topples at 1
    float duration = 0.0f;  // seconds the whole felling takes with the tool in hand
    float next_chop = 0.12f;
    glm::vec3 toward_player{0.0f, 0.0f, 1.0f};
    float idle = 0.0f;  // seconds since the felling last advanced
};

// The shake of the tree being struck, rebuilt every tick.
struct TreeStrike {
    uint32_t active = 0;
    int32_t cell_x = 0;
    int32_t cell_z = 0;
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    float angle = 0.0f;
    float weight = 0.0f;
};

// Seconds a whole felling takes with `item` in hand: the trunk's thickness, clamped, times 2.4 for
// a Hatchet, 6.5 for the other felling tools and 13.5 for anything else.
float fell_time(uint16_t item, const world::PlacedTree& tree);

// Appends the three boxes of the notch being cut into the felled trunk on the chopper's side: its
// upper and lower faces (planks), deeper and taller as the felling goes on, and the dark cut line
// (log) between them.
void push_chop_marks(const TreeFelling& felling, std::vector<models::PosedPart>& out);

}  // namespace mf::game
