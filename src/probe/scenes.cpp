#include "probe/scenes.h"

#include <fcntl.h>

#include "base/env.h"
#include "base/files.h"
#include "probe/context.h"

namespace mf::probe {

using base::json::Value;

Value skipped(std::string_view why) {
    Value::Object o;
    o.emplace("skipped", Value(why));
    return Value(std::move(o));
}

bool scene_selected(std::string_view name) {
    const auto value = base::env_now("MORROWFEN_PROBE_ONLY");
    return value && base::json::valid_utf8(*value) && *value == name;
}

Result<void> write_probe_report(const std::filesystem::path& out_dir, std::string_view file, const Value& doc) {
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
