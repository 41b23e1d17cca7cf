#include "world/mesh/light_report.h"

#include <algorithm>
#include <cmath>

#include "base/json.h"
#include "base/num.h"
#include "world/core/sections.h"

namespace mf::world {

std::string light_state_report(const ResidentLights& resident, const LightFieldState& field,
                               const std::array<float, 3>& camera) {
    const int32_t x = base::floor_to<int32_t>(camera[0]);
    const int32_t y = base::floor_to<int32_t>(camera[1]);
    const int32_t z = base::floor_to<int32_t>(camera[2]);
    const ChunkLight* eye = resident.find(chunk_key_of(x, z));

    std::string text;
    base::json::Writer w(text, false);
    w.begin_object();
    w.key("chunks");
    w.u64(resident.chunks.size());
    w.key("chunk_span");
    if (resident.chunks.empty()) {
        w.null();
    } else {
        ChunkKey lo = resident.chunks.front().first, hi = lo;
        for (const auto& [key, light] : resident.chunks) {
            lo = {std::min(lo.cx, key.cx), std::min(lo.cz, key.cz)};
            hi = {std::max(hi.cx, key.cx), std::max(hi.cz, key.cz)};
        }
        w.begin_array();
        for (const ChunkKey& k : {lo, hi}) {
            w.element();
            w.begin_array();
            w.element();
            w.i64(k.cx);
            w.element();
            w.i64(k.cz);
            w.end_array();
        }
        w.end_array();
    }
    w.key("grid_at_eye");
    w.boolean(eye != nullptr);
    w.key("ceiling_at_eye");
    const int64_t dx = int64_t{x} - (eye ? eye->x0 : 0), dz = int64_t{z} - (eye ? eye->z0 : 0);
    const bool in_grid = eye != nullptr && dx >= 0 && dx < kChunkSide && dz >= 0 && dz < kChunkSide;
    if (in_grid)
        w.i64(eye->ceilings[static_cast<std::size_t>(dz * kChunkSide + dx)]);
    else
        w.null();
    w.key("blocked_at_eye");
    if (eye == nullptr)
        w.null();
    else
        w.boolean(lantern_cell_blocks(resident, x, y, z));
    w.key("field_current");
    w.boolean(field.requested && field.baked && *field.requested == *field.baked);
    w.key("light_revision");
    w.u64(field.light_revision);
    w.key("field_bakes_shown");
    w.u64(field.field_bakes_shown);
    w.key("field_bake_ms");
    w.f32(field.field_bake_ms);  // null when not finite
    w.end_object();
    return text;
}

}  // namespace mf::world
