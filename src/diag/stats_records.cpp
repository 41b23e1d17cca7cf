#include "diag/stats_records.h"

#include <cmath>
#include <span>

namespace mf::diag {
namespace {

Value floats(std::span<const float> v) {
    Value::Array a;
    for (float f : v)
        a.push_back(finite_or_null(f));
    return a;
}

template <size_t N>
Value optional_floats(const std::optional<std::array<float, N>>& v) {
    return v ? floats(*v) : Value(nullptr);
}

}  // namespace

Value write_upload_stats(const UploadStats& s) {
    return Value::Object{{"meshes", s.meshes},           {"bytes", s.bytes},
                         {"queued", s.queued},           {"resident", s.resident},
                         {"chunk_bytes", s.chunk_bytes}, {"horizon_bytes", s.horizon_bytes}};
}

Value write_render_stats(const RenderStats& s) {
    Value::Object o{{"upload", write_upload_stats(s.upload)},
                    {"culled_chunks", s.culled_chunks},
                    {"visible_chunks", s.visible_chunks},
                    {"shadow_chunks", s.shadow_chunks},
                    {"far_shadow_chunks", s.far_shadow_chunks},
                    {"active_lanterns", s.active_lanterns},
                    {"far_lights", s.far_lights},
                    {"handheld_lantern", s.handheld_lantern},
                    {"detailed_lanterns", s.detailed_lanterns},
                    {"block_light_cells", s.block_light_cells},
                    {"block_light_ms", finite_or_null(s.block_light_ms)},
                    {"visible_fixture_instances", s.visible_fixture_instances},
                    {"fixture_triangles", s.fixture_triangles},
                    {"triangles", s.triangles},
                    {"chunk_triangles_skipped", s.chunk_triangles_skipped},
                    {"horizon_triangles", s.horizon_triangles},
                    {"meadow_patches", s.meadow_patches},
                    {"meadow_blades", s.meadow_blades},
                    {"actor_instances", s.actor_instances},
                    {"visible_actor_instances", s.visible_actor_instances},
                    {"shadow_actor_instances", s.shadow_actor_instances},
                    {"actor_triangles", s.actor_triangles},
                    {"actor_batches", s.actor_batches},
                    {"gpu_ms", s.gpu_ms ? finite_or_null(*s.gpu_ms) : Value(nullptr)}};
    write_gpu_pass_ms_field(o, s.gpu_pass_ms);
    write_gpu_passes_field(o, s.gpu_passes);
    write_overdraw_fields(o, s.pass_overdraw);
    o.insert_or_assign("draw_calls", s.draw_calls);
    o.insert_or_assign("pipeline_binds", s.pipeline_binds);
    o.insert_or_assign("fullscreen_passes", s.fullscreen_passes);
    o.insert_or_assign("cpu_ms", floats(s.cpu_ms));
    o.insert_or_assign("shadow_updated", s.shadow_updated);
    o.insert_or_assign("far_map", write_far_map_stats(s.far_map));
    o.insert_or_assign("far_voxels", write_far_region_stats(s.far_voxels));
    return o;
}

Value write_far_map_stats(const FarMapStats& s) {
    return Value::Object{{"levels", s.levels},
                         {"gpu_bytes", s.gpu_bytes},
                         {"crowns", s.crowns},
                         {"canopy_trees", finite_or_null(s.canopy_trees)},
                         {"cards", s.cards},
                         {"bake_ms", finite_or_null(s.bake_ms)},
                         {"mesh_ms", finite_or_null(s.mesh_ms)},
                         {"uploads", s.uploads},
                         {"sampled", s.sampled},
                         {"upload_bytes", s.upload_bytes},
                         {"vertices", s.vertices}};
}

Value write_far_region_stats(const FarRegionStats& s) {
    return Value::Object{{"regions", s.regions},
                         {"queued", s.queued},
                         {"bytes", s.bytes},
                         {"triangles", s.triangles},
                         {"water_triangles", s.water_triangles},
                         {"complete", s.complete},
                         {"wanted", s.wanted},
                         {"building", s.building},
                         {"evicted_for_memory", s.evicted_for_memory},
                         {"occluded", s.occluded},
                         {"skirt_triangles", s.skirt_triangles},
                         {"staged", s.staged},
                         {"swaps", s.swaps},
                         {"fading", s.fading}};
}

Value write_section_build_stats(const SectionBuildStats& s) {
    Value::Array kinds(s.kinds.begin(), s.kinds.end());
    return Value::Object{{"built", s.built},
                         {"from_disk", s.from_disk},
                         {"sample_ms_total", finite_or_null(s.sample_ms_total)},
                         {"mesh_ms_total", finite_or_null(s.mesh_ms_total)},
                         {"sample_ms_max", finite_or_null(s.sample_ms_max)},
                         {"quads", s.quads},
                         {"kinds", std::move(kinds)},
                         {"update_ms", finite_or_null(s.update_ms)},
                         {"update_ms_max", finite_or_null(s.update_ms_max)},
                         {"rebuilds", s.rebuilds},
                         {"lite", s.lite}};
}

Value write_worker_stats(const WorkerStats& s) {
    return Value::Object{{"loaded", s.loaded}, {"pending", s.pending}, {"workers", s.workers}};
}

Value mode_to_json(Mode m) {
    return m == Mode::Dreamer ? "Dreamer" : "Normal";
}

Value camera_view_to_json(CameraView v) {
    switch (v) {
        case CameraView::Rear:
            return "rear";
        case CameraView::Front:
            return "front";
        case CameraView::First:
            break;
    }
    return "first";
}

Value death_cause_to_json(const DeathCause& c) {
    using K = DeathCause::Kind;
    switch (c.kind) {
        case K::Impact:
            return "Impact";
        case K::Drowned:
            return "Drowned";
        case K::Rirarod:
            return "Rirarod";
        case K::Thornhound:
            return "Thornhound";
        case K::Beast:
            return Value::Object{{"Beast", c.species}};
        case K::Frozen:
            return "Frozen";
        case K::Quicksand:
            return "Quicksand";
        case K::Lava:
            return "Lava";
        case K::Vacuum:
            return "Vacuum";
        case K::Moon:
            return "Moon";
        case K::Reentry:
            return "Reentry";
    }
    return "Impact";
}

Value write_fall_shot(const FallShot& s) {
    return Value::Object{{"start", floats(s.start)},
                         {"via", floats(s.via)},
                         {"end", floats(s.end)},
                         {"focus", floats(s.focus)}};
}

void write_gpu_pass_ms_field(Value::Object& o, const std::optional<std::array<float, 3>>& v) {
    o.insert_or_assign("gpu_pass_ms", optional_floats(v));
}

void write_gpu_passes_field(Value::Object& o, const std::optional<std::array<float, 14>>& v) {
    o.insert_or_assign("gpu_passes", optional_floats(v));
}

void write_overdraw_fields(Value::Object& o, const std::optional<std::array<float, 14>>& v) {
    if (!v) return;
    double sum = 0.0;
    for (float f : *v)
        if (std::isfinite(f)) sum += f;
    o.insert_or_assign("overdraw_passes", floats(*v));
    o.insert_or_assign("overdraw", finite_or_null(sum));
}

std::array<RenderCpuPart, 4> render_cpu_parts(const RenderStats& stats) {
    // The renderer times its uploads, its front end and its recording; the front end times its
    // model preparation apart from the lights and uniforms.
    return {{{"render_uploads", stats.cpu_ms[0]},
             {"render_lights_uniforms", stats.cpu_ms[1] - stats.models_ms},
             {"render_models", stats.models_ms},
             {"render_recording", stats.cpu_ms[2]}}};
}

}  // namespace mf::diag
