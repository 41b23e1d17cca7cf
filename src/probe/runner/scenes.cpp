#include "probe/runner/scenes.h"

#include <fcntl.h>

#include "base/files.h"
#include "base/switches.h"
#include "probe/shared/context.h"
#include "probe/shared/view.h"

namespace mf::probe {

using base::json::Value;

Value skipped(std::string_view why) {
    Value::Object o;
    o.emplace("skipped", Value(why));
    return Value(std::move(o));
}

bool scene_selected(std::string_view name) {
    const auto value = base::switch_value(base::Switch::ProbeOnly);
    return value && base::json::valid_utf8(*value) && *value == name;
}

bool probe_short_form() {
    return base::switch_value(base::Switch::ProbeShort) == std::optional<std::string>("1");
}

Result<void> write_probe_report(const std::filesystem::path& out_dir, std::string_view file,
                                const Value& doc) {
    return base::write_file_atomic(
        out_dir / file, [&](base::json::Sink& sink) { return base::json::write_pretty(doc, sink); }, false);
}

namespace {

// Releases the context's harvest however the run ends.
struct HarvestRelease {
    ProbeContext& ctx;
    ~HarvestRelease() { ctx.harvest = {}; }
};

}  // namespace

// Row 26: the torch scene's failure ends the run; the far lights' failure is recorded.
Result<Value> run_torch_pair(ProbeContext& ctx, SceneFn torch_light, SceneFn far_lights) {
    auto torch = torch_light(ctx);
    if (!torch) return torch;
    Value::Object o;
    o.emplace("torch_light", std::move(*torch));
    o.emplace("far_lights", value_or_error(far_lights(ctx)));
    return Value(std::move(o));
}

// Row 27: MORROWFEN_ABIMES picks one of the two abyss scenes; by default both run.
Result<Value> run_abimes_pair(ProbeContext& ctx, SceneFn cave_scene, SceneFn depths_scene) {
    const auto only = base::switch_value(base::Switch::Abimes);
    const bool valid = only && base::json::valid_utf8(*only);
    const bool cave = !(valid && *only == "depths");
    const bool depths = !(valid && *only == "cave");
    Value::Object o;
    o.emplace("cave", nullptr);
    o.emplace("depths", nullptr);
    if (cave) {
        auto v = cave_scene(ctx);
        if (!v) return v;
        o["cave"] = std::move(*v);
    }
    if (depths) {
        auto v = depths_scene(ctx);
        if (!v) return v;
        o["depths"] = std::move(*v);
    }
    return Value(std::move(o));
}

// Row 30: holes in the far voxels fail the run once report.json is written.
Result<void> check_horizon_holes(const Value& doc) {
    const Value* v = &doc;
    for (std::string_view key : {"horizon", "totals", "swap", "hole_frames"}) {
        v = v->find(key);
        if (!v) return {};
    }
    if (const auto* n = std::get_if<uint64_t>(&v->data); n && *n != 0)
        return fail("horizon: " + std::to_string(*n) + " frames with holes in the far voxels (report.json)");
    return {};
}

Result<void> run_probe_scenes(ProbeContext& ctx, std::span<const SceneRow> table, DefaultRunFn default_run) {
    HarvestRelease release{ctx};
    for (const SceneRow& row : table) {
        if (!scene_selected(row.name)) continue;
        auto value = row.run(ctx);
        if (!value) return fail(std::move(value.error()));
        Value::Object doc;
        if (row.key.empty()) {
            Value::Object* members = value->as_object();
            if (!members) panic("probe scene " + std::string(row.name) + " gave no object of report members");
            doc = std::move(*members);
        } else {
            doc.emplace(std::string(row.key), std::move(*value));
        }
        const Value written(std::move(doc));
        if (auto w = write_probe_report(ctx.out_dir, row.file, written); !w) return w;
        return row.after ? row.after(written) : Result<void>{};
    }
    return default_run(ctx);
}

}  // namespace mf::probe
