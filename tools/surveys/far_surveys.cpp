#include "far_surveys.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "base/panic.h"
#include "world/far/far_build.h"
#include "world/far/far_map.h"
#include "world/far/far_mesh.h"
#include "world/far/far_statistics.h"
#include "world/far/horizon.h"
#include "world/gen/column/column_cache.h"

namespace mf::tools {

using base::json::Value;

float far_reach_for_chunks(int32_t b) {
    if (b < 5) return 672.0f;
    if (b <= 12) {
        constexpr float table[] = {784.0f, 896.0f, 1120.0f, 1344.0f, 1696.0f, 2048.0f, 2560.0f, 3072.0f};
        return table[b - 5];
    }
    if (b <= 14) return 4096.0f;
    if (b <= 16) return 5120.0f;
    if (b <= 20) return 6400.0f;
    return 8192.0f;
}

StepFigures far_step_figures(std::vector<double> step_ms) {
    if (step_ms.empty()) panic("a far map distance survey without steps");
    std::sort(step_ms.begin(), step_ms.end());
    StepFigures f;
    f.median_ms = step_ms[step_ms.size() / 2];
    f.max_ms = step_ms.back();
    f.max_speed = 96.0 / (f.max_ms / 1000.0);
    f.keeps_up = 480.0 > f.max_ms;
    return f;
}

Value far_map_distance_survey(uint64_t seed, int32_t chunks, int32_t steps) {
    const float reach = far_reach_for_chunks(chunks);
    const float w = (static_cast<float>(chunks) - 0.17f) * 24.0f;
    const float near = world::horizon_near_radius(w), inner = world::horizon_inner_radius(w);
    world::FarMap map;
    const world::FarBake first = world::build_far_map(map, seed, 48, 48, reach, near, inner);
    std::vector<double> times;
    uint64_t columns = 0, uploads = 0;
    double sampling = 0.0;
    for (int32_t i = 0; i < steps; ++i) {
        const world::FarBake step =
            world::build_far_map(map, seed, 48 + 96 * (i + 1), 48 + 96 * ((i + 1) / 3), reach, near, inner);
        times.push_back(step.build_ms);
        uploads += step.uploads ? step.uploads->bytes.size() : step.far_layer->size();
        columns += step.cells_sampled;
        sampling += step.cells_ms;
    }
    const StepFigures f = far_step_figures(times);
    const auto n = static_cast<uint64_t>(std::max(steps, 1));
    Value::Object out;
    out["chunks"] = chunks;
    out["reach_m"] = static_cast<double>(reach);
    out["side"] = first.grid;
    out["levels"] = first.level_count;
    out["gpu_bytes"] = static_cast<uint64_t>(first.far_layer->size());
    out["fresh_bake_ms"] = first.build_ms;
    out["fresh_columns"] = first.cells_sampled;
    out["step_bake_ms_median"] = f.median_ms;
    out["step_bake_ms_max"] = f.max_ms;
    out["step_columns_mean"] = columns / n;
    out["step_sampling_ms_mean"] = sampling / static_cast<double>(n);
    out["step_upload_bytes_mean"] = uploads / n;
    out["budget_ms_at_200"] = 480.0;
    out["max_speed_m_s"] = f.max_speed;
    out["keeps_up_at_200"] = f.keeps_up;
    return Value(std::move(out));
}

namespace {

int32_t floor_i(float v) {
    return base::saturating_cast<int32_t>(std::floor(v));
}

}  // namespace

Value far_map_geomorph_survey(uint64_t seed, float x, float y, float z, float reach, float near_w) {
    (void)y;
    const int32_t cx = floor_i(x / 24.0f), cz = floor_i(z / 24.0f);
    const int32_t centre_x = base::floor_div(cx, 4) * 96 + 48, centre_z = base::floor_div(cz, 4) * 96 + 48;
    const float near = world::horizon_near_radius(near_w), inner = world::horizon_inner_radius(near_w);
    world::FarBake bake;
    {
        world::FarMap map;
        bake = world::build_far_map(map, seed, centre_x, centre_z, reach, near, inner);
    }
    const float fcx = static_cast<float>(centre_x), fcz = static_cast<float>(centre_z);
    auto view = [&](int32_t ox, float vx, float vz, bool morph) {
        return world::FarMorphContext{
            world::far_mesh_rings(centre_x + ox, centre_z, reach, bake.near_radius, bake.inner_radius), &bake,
            vx, vz, morph};
    };

    Value::Object pop;
    for (const bool morph : {true, false}) {
        const auto a = view(0, fcx + 47.9f, z, morph), b = view(96, fcx + 47.9f, z, morph);
        std::vector<float> values;
        const float step = std::max(reach / 1500.0f, 2.0f);
        for (const float o : {-300.0f, -120.0f, 0.0f, 150.0f, 420.0f}) {
            const float pz = fcz + o;
            for (float px = fcx - reach + 32.0f; px < fcx + reach - 32.0f; px += step) {
                const float dx = px - (fcx + 47.9f), dz = pz - z;
                const float d = std::sqrt(dx * dx + dz * dz);
                if (!(d > near_w && d < reach - 128.0f)) continue;
                const auto ha = world::far_mesh_height_at(a, px, pz),
                           hb = world::far_mesh_height_at(b, px, pz);
                if (ha && hb) values.push_back(std::fabs(*ha - *hb));
            }
        }
        pop[morph ? "geomorph" : "without_geomorph"] = world::far_pop_statistics(std::move(values));
    }

    std::vector<float> errors;
    {
        const auto c = view(0, x, z, true);
        for (int k = 0; k < 360; ++k) {
            const float a = static_cast<float>(k) * base::kRadiansPerDegree;
            const float px = x + std::cos(a) * near_w * 0.95f, pz = z + std::sin(a) * near_w * 0.95f;
            const auto h = world::far_mesh_height_at(c, px, pz);
            if (!h) continue;
            const world::Column col = world::sample_column_cached(seed, floor_i(px), floor_i(pz));
            const float surface = col.has_water && col.water_level > col.height
                                      ? static_cast<float>(col.water_level)
                                      : static_cast<float>(col.height);
            errors.push_back(*h + 0.5f - surface);
        }
    }

    const auto rings = world::far_mesh_rings(centre_x, centre_z, reach, near, inner);
    Value::Object grid;
    grid["fine_band_m"] = static_cast<double>(near);
    grid["fine_inner_m"] = static_cast<double>(inner);
    grid["rings"] = static_cast<uint64_t>(rings.size());
    grid["vertices"] = int64_t{world::far_ring_vertices(rings)};

    Value::Object texel;
    const std::pair<const char*, float> distances[] = {
        {"500m", 500.0f}, {"1km", 1000.0f}, {"2km", 2000.0f}, {"5km", 5000.0f}};
    for (const auto& [name, dist] : distances) {
        const float px = x + dist, pz = z;
        const float d = std::max(std::fabs(px - static_cast<float>(bake.centre_x)),
                                 std::fabs(pz - static_cast<float>(bake.centre_z)));
        Value v(nullptr);
        for (uint64_t l = 0; l < bake.level_count; ++l) {
            const float cell = static_cast<float>(world::far_cell_size(l));
            if (cell * static_cast<float>(bake.grid) * 0.5f - 2.0f * cell > d) {
                v = Value(static_cast<double>(cell));
                break;
            }
        }
        texel[name] = std::move(v);
    }

    uint64_t gpu = 0;
    for (uint64_t s : world::mip_chain(bake.grid))
        gpu += 8 * s * s;
    Value::Object out;
    out["levels"] = bake.level_count;
    out["gpu_bytes"] = 2 * bake.level_count * gpu;
    out["side"] = bake.grid;
    out["bake_ms"] = bake.build_ms;
    out["columns"] = bake.cells_sampled;
    out["grid"] = Value(std::move(grid));
    out["texel_m"] = Value(std::move(texel));
    out["crown_trees"] = bake.trees_painted;
    out["canopy_trees_statistical"] = static_cast<double>(bake.forest_trees);
    out["pop_on_recentre"] = Value(std::move(pop));
    out["seam_m"] = world::far_seam_statistics(std::move(errors));
    return Value(std::move(out));
}

}  // namespace mf::tools
