#include "probe/performance/far_field.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/num.h"
#include "base/report_numbers.h"
#include "world/core/view_range.h"
#include "world/far/far_build.h"
#include "world/far/far_map.h"
#include "world/far/far_mesh.h"
#include "world/far/far_statistics.h"
#include "world/gen/column/column_cache.h"
#include "world/water/column.h"

namespace mf::probe {
namespace {

using base::json::finite_or_null;
using base::json::Value;

// The byte length of a bake's upload: its list, else the whole far layer.
uint64_t upload_bytes(const world::FarBake& bake) {
    if (bake.uploads) return bake.uploads->bytes.size();
    return bake.far_layer ? bake.far_layer->size() : 0;
}

// The drawn far surface of one view: the rings around a centre, the bake, the viewer, the morph.
world::FarMorphContext drawn_far_surface(const world::FarBake& bake, float cx, float cz, float radius,
                                         float viewer_x, float viewer_z, bool morph) {
    world::FarMorphContext c;
    c.rings = world::far_mesh_rings(int32_t(cx), int32_t(cz), radius, bake.near_radius, bake.inner_radius);
    c.bake = &bake;
    c.ref_x = viewer_x;
    c.ref_z = viewer_z;
    c.geomorph = morph;
    return c;
}

}  // namespace

std::pair<float, float> far_survey_radii(float near_view) {
    const float near = std::ceil((near_view + 100.0f) * 0.125f) * 8.0f;
    const float inner = std::max(std::floor((near_view * 0.64f - 88.0f) * 0.125f) * 8.0f, 0.0f);
    return {near, inner};
}

std::array<int32_t, 2> far_build_cell_centre(float x, float z) {
    const int32_t cx = base::saturating_cast<int32_t>(std::floor(x / 24.0f));
    const int32_t cz = base::saturating_cast<int32_t>(std::floor(z / 24.0f));
    return {base::floor_div(cx, 4) * 96 + 48, base::floor_div(cz, 4) * 96 + 48};
}

std::array<int32_t, 2> far_flight_step_centre(int32_t step) {
    return {48 + 96 * (step + 1), 48 + 96 * ((step + 1) / 3)};
}

FlightStepFigures far_flight_step_figures(std::vector<double> step_ms) {
    FlightStepFigures f;
    if (step_ms.empty()) return f;
    std::sort(step_ms.begin(), step_ms.end());
    f.median_ms = step_ms[step_ms.size() / 2];
    f.max_ms = step_ms.back();
    f.max_speed_m_s = 96.0 / (f.max_ms / 1000.0);
    f.keeps_up_at_200 = 480.0 > f.max_ms;
    return f;
}

std::optional<double> far_texel_size(uint64_t grid, uint64_t level_count, float d) {
    for (uint64_t level = 0; level < level_count; ++level) {
        const double cell = double(uint64_t{2} << level);
        if (cell * double(grid) * 0.5 - 2.0 * cell > double(d)) return cell;
    }
    return std::nullopt;
}

Value far_map_distance_survey(uint64_t seed, int32_t chunks, int32_t steps) {
    const float reach = world::far_distance_of(chunks);
    const float near_view = (static_cast<float>(chunks) - 0.17f) * 24.0f;
    const auto [near, inner] = far_survey_radii(near_view);
    world::FarMap map;
    const world::FarBake first = world::build_far_map(map, seed, 48, 48, reach, near, inner);
    std::vector<double> times;
    uint64_t columns = 0, uploads = 0;
    double sampling = 0.0;
    for (int32_t i = 0; i < steps; ++i) {
        const auto [x, z] = far_flight_step_centre(i);
        const world::FarBake step = world::build_far_map(map, seed, x, z, reach, near, inner);
        times.push_back(step.build_ms);
        columns += step.cells_sampled;
        sampling += step.cells_ms;
        uploads += upload_bytes(step);
    }
    const uint64_t n = uint64_t(std::max<int32_t>(steps, 1));
    const FlightStepFigures f = far_flight_step_figures(times);
    Value::Object o;
    o["budget_ms_at_200"] = Value(480.0);
    o["chunks"] = Value(int64_t{chunks});
    o["fresh_bake_ms"] = finite_or_null(first.build_ms);
    o["fresh_columns"] = Value(first.cells_sampled);
    o["gpu_bytes"] = Value(uint64_t{first.far_layer ? first.far_layer->size() : 0});
    o["keeps_up_at_200"] = Value(f.keeps_up_at_200);
    o["levels"] = Value(first.level_count);
    o["max_speed_m_s"] = finite_or_null(f.max_speed_m_s);
    o["reach_m"] = finite_or_null(reach);
    o["side"] = Value(first.grid);
    o["step_bake_ms_max"] = finite_or_null(f.max_ms);
    o["step_bake_ms_median"] = finite_or_null(f.median_ms);
    o["step_columns_mean"] = Value(columns / n);
    o["step_sampling_ms_mean"] = finite_or_null(sampling / double(n));
    o["step_upload_bytes_mean"] = Value(uploads / n);
    return Value(std::move(o));
}

Value far_map_geomorph_survey(uint64_t seed, std::array<float, 3> position, float far_view, float near_view) {
    const auto [centre_x, centre_z] = far_build_cell_centre(position[0], position[2]);
    const auto [near, inner] = far_survey_radii(near_view);
    world::FarBake bake;
    {
        world::FarMap map;
        bake = world::build_far_map(map, seed, centre_x, centre_z, far_view, near, inner);
    }
    const float cx = float(centre_x), cz = float(centre_z);
    const float viewer_x = cx + 47.9f;

    // The jump of the drawn surface as the viewer crosses the edge of its build cell.
    Value::Object pops;
    for (const bool morph : {true, false}) {
        const world::FarMorphContext a =
            drawn_far_surface(bake, cx, cz, far_view, viewer_x, position[2], morph);
        const world::FarMorphContext b =
            drawn_far_surface(bake, cx + 96.0f, cz, far_view, viewer_x, position[2], morph);
        std::vector<float> jumps;
        const float step = std::max(far_view / 1500.0f, 2.0f);
        for (const float o : {-300.0f, -120.0f, 0.0f, 150.0f, 420.0f}) {
            const float z = cz + o;
            for (float x = cx - far_view + 32.0f; x < cx + far_view - 32.0f; x += step) {
                const float d =
                    std::sqrt((x - viewer_x) * (x - viewer_x) + (z - position[2]) * (z - position[2]));
                if (!(d > near_view && d < far_view - 128.0f)) continue;
                const auto ha = world::far_mesh_height_at(a, x, z);
                if (!ha) continue;
                const auto hb = world::far_mesh_height_at(b, x, z);
                if (hb) jumps.push_back(std::fabs(*ha - *hb));
            }
        }
        pops[morph ? "geomorph" : "without_geomorph"] = world::far_pop_statistics(std::move(jumps));
    }

    // Where the far surface meets the loaded ground, 95 % of the near view out.
    const world::FarMorphContext seam =
        drawn_far_surface(bake, cx, cz, far_view, position[0], position[2], true);
    std::vector<float> errors;
    for (int k = 0; k < 360; ++k) {
        const float a = float(k) * 0.0174532924f;
        const float px = position[0] + std::cos(a) * near_view * 0.95f;
        const float pz = position[2] + std::sin(a) * near_view * 0.95f;
        const auto h = world::far_mesh_height_at(seam, px, pz);
        if (!h) continue;
        const world::Column col =
            world::sample_column_cached(seed, base::saturating_cast<int32_t>(std::floor(px)),
                                        base::saturating_cast<int32_t>(std::floor(pz)));
        const int32_t surface = col.has_water && col.water_level > col.height ? col.water_level : col.height;
        errors.push_back(*h + 0.5f - float(surface));
    }

    const std::vector<world::FarMeshRing> rings =
        world::far_mesh_rings(centre_x, centre_z, far_view, near, inner);
    Value::Object grid;
    grid["fine_band_m"] = finite_or_null(near);
    grid["fine_inner_m"] = finite_or_null(inner);
    grid["rings"] = Value(uint64_t{rings.size()});
    grid["vertices"] = Value(int64_t{world::far_ring_vertices(rings)});

    Value::Object texel;
    const std::pair<const char*, float> distances[] = {
        {"500m", 500.0f}, {"1km", 1000.0f}, {"2km", 2000.0f}, {"5km", 5000.0f}};
    for (const auto& [key, dist] : distances) {
        const float px = position[0] + dist, pz = position[2];
        const float d = std::max(std::fabs(px - float(bake.centre_x)), std::fabs(pz - float(bake.centre_z)));
        const auto size = far_texel_size(bake.grid, bake.level_count, d);
        texel[key] = size ? Value(*size) : Value(nullptr);
    }

    uint64_t layer_bytes = 0;
    for (uint64_t s : world::mip_chain(bake.grid))
        layer_bytes += 8 * s * s;
    Value::Object o;
    o["bake_ms"] = finite_or_null(bake.build_ms);
    o["canopy_trees_statistical"] = finite_or_null(bake.forest_trees);
    o["columns"] = Value(bake.cells_sampled);
    o["crown_trees"] = Value(bake.trees_painted);
    o["gpu_bytes"] = Value(2 * bake.level_count * layer_bytes);
    o["grid"] = Value(std::move(grid));
    o["levels"] = Value(bake.level_count);
    o["pop_on_recentre"] = Value(std::move(pops));
    o["seam_m"] = world::far_seam_statistics(std::move(errors));
    o["side"] = Value(bake.grid);
    o["texel_m"] = Value(std::move(texel));
    return Value(std::move(o));
}

double far_field_pop_m(const Value& far_field) {
    const Value* pop = far_field.find("pop_on_recentre");
    const Value* geo = pop ? pop->find("geomorph") : nullptr;
    const Value* max = geo ? geo->find("max_m") : nullptr;
    const std::optional<double> v = max ? max->as_number() : std::nullopt;
    return v ? *v : std::numeric_limits<double>::max();
}

}  // namespace mf::probe
