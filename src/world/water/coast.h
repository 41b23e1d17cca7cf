#pragma once
// The coasts of Biomes worlds: terraced limestone cliffs on the land side, cut cliff feet,
// sea stacks (rocks, stacks, grassy islets, arches) out at sea, and ruined towers on broad
// islets. Pure functions of the seed and coordinates.
#include <cstdint>
#include <optional>

#include "world/core/terrain_hash.h"

namespace mf::world {

struct Column;

enum class StackKind : uint8_t { Rock = 0, Stack = 1, GrassyIslet = 2, Arch = 3 };

// The sea stack of one 40 × 40 block cell; tower 2 means the cell has none.
struct SeaStack {
    float centre_x = 0.0f, centre_z = 0.0f;
    float facing_x = 1.0f, facing_z = 0.0f;  // (cos θ, sin θ) of the long axis
    float reach = 0.0f;                      // radius; half-length of an arch
    float thickness = 0.0f;                  // half-thickness of an arch
    float height = 0.0f;                     // peak above the old sea floor
    float shoulder = 1.0f;
    float shoulder_height = 1.0f;
    StackKind kind = StackKind::Rock;
    uint8_t tower = 2;  // 1 a grassy islet with a ruined tower, 0 none, 2 no stack

    bool present() const { return tower != 2; }
};

struct CliffHeight {
    bool raised = false;
    int32_t height = 0;
};

// Side of the stack cells.
inline constexpr int32_t kSeaStackCell = 40;

// The stack of the cell whose lower corner is (40·cx, 40·cz); cached per thread.
SeaStack sea_stack_of_cell(uint64_t seed, int32_t cx, int32_t cz);

// The cliff profile of a land column at coast distance d (blocks inland) with height e.
CliffHeight coast_cliff_height(uint64_t seed, float x, float z, float d, int32_t e);

// Cliffs, cut cliff feet and sea stacks applied to one generated Biomes-world column.
void shape_coast_column(uint64_t seed, int32_t x, int32_t z, Column& column);

// Whether a column's strata byte marks the limestone cliff rock.
bool is_cliff_rock(const Column& column);

}  // namespace mf::world
