#include "probe/horizon/horizon_levels.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"

namespace mf::probe {
namespace {

using base::json::Value;

Value rounded_distance(float dx, float dz) {
    const float d = std::round(std::sqrt(dx * dx + dz * dz));
    return std::isfinite(d) ? Value(static_cast<double>(d)) : Value(nullptr);
}

}  // namespace

Value::Array level_rows(float x, float z, const FarCellStateFn& far_cell_state, float vx, float vz,
                        uint8_t first, uint8_t end) {
    Value::Array rows;
    for (uint8_t level = first; level < end; ++level) {
        const float r = static_cast<float>(int32_t{64} << level);
        const world::FarVoxelKey key{level, base::floor_to<int32_t>(x / r), base::floor_to<int32_t>(z / r)};
        const FarCellState s = far_cell_state(key);
        const float x0 = static_cast<float>(key.x) * r, z0 = static_cast<float>(key.z) * r;
        const float near_x = std::clamp(vx, x0, x0 + r) - vx, near_z = std::clamp(vz, z0, z0 + r) - vz;
        const float far_x = std::max(std::fabs(vx - x0), std::fabs(vx - (x0 + r)));
        const float far_z = std::max(std::fabs(vz - z0), std::fabs(vz - (z0 + r)));
        rows.push_back(Value::Object{
            {"key", Value::Array{Value(key.lod), Value(key.x), Value(key.z)}},
            {"wanted", Value(s.wanted)},
            {"resident", Value(s.resident)},
            {"draw", Value(s.drawn)},
            {"fade", s.fade ? Value(Value::Array{Value(s.fade->first), Value(s.fade->second ? 1 : 0)})
                            : Value(nullptr)},
            {"near", rounded_distance(near_x, near_z)},
            {"far", rounded_distance(far_x, far_z)},
        });
    }
    return rows;
}

}  // namespace mf::probe
