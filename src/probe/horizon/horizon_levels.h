#pragma once
// The level rows of the horizon probe: for a point, how the far-terrain cells of each level that
// contain it stand (wanted, resident, drawn, their fade) and how near and far each cell's square
// lies from the viewer.
#include <cstdint>
#include <functional>
#include <optional>

#include "base/json.h"
#include "world/lod/far_key.h"

namespace mf::probe {

struct FarCellState {
    bool wanted = false;
    bool resident = false;
    bool drawn = false;
    std::optional<std::pair<uint16_t, bool>> fade;  // step and flag
};
using FarCellStateFn = std::function<FarCellState(const world::FarVoxelKey& key)>;

// One row per level from `first` up to, not including, `end`: level L's cell of side 64 · 2^L
// holding (x, z), seen from (vx, vz).
base::json::Value::Array level_rows(float x, float z, const FarCellStateFn& far_cell_state, float vx,
                                    float vz, uint8_t first, uint8_t end);

}  // namespace mf::probe
