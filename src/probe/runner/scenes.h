#pragma once
// The probe scene runner: a fixed table of named scenes, one of which MORROWFEN_PROBE_ONLY picks;
// without a pick, the long default run. A scene returns one JSON value, which the runner writes
// into report.json under the row's key.
//
// A scene is a plain function over the context:
//
//     Result<Value> destruction_scene(ProbeContext& ctx);   // in the table: {"destruction", ...}
//
// It saves its pictures with `save_probe_shot` (probe/shots.h), which writes "<name>.png" into
// the output folder; it never writes report.json itself. A scene that cannot run in this build or
// for this world returns `skipped(why)`, the object {"skipped": why}, and succeeds.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"

namespace mf::probe {

struct ProbeContext;

using SceneFn = Result<base::json::Value> (*)(ProbeContext& ctx);

struct SceneRow {
    std::string_view name;  // the MORROWFEN_PROBE_ONLY value that selects it
    // The report key. Empty: the scene's value is an object whose members are the report's
    // members (the rows that write two keys).
    std::string_view key;
    SceneFn run = nullptr;
    std::string_view file = "report.json";
    // A check of the written document; its failure is the run's, the file stays.
    Result<void> (*after)(const base::json::Value& doc) = nullptr;
};

// The default run that follows the table when no row is picked.
using DefaultRunFn = Result<void> (*)(ProbeContext& ctx);

// The game's table, in order.
std::span<const SceneRow> scene_table();

// {"skipped": why}: the value of a scene that cannot run in this build or for this world.
base::json::Value skipped(std::string_view why);

// Whether MORROWFEN_PROBE_ONLY, read afresh, equals `name` byte for byte (unset or not UTF-8:
// never).
bool scene_selected(std::string_view name);

// Whether MORROWFEN_PROBE_SHORT, read afresh, is "1": the long scenes then run their short forms
// (a smaller area, fewer frames, fewer views, a shorter trip), each through the same steps and
// checks as the full one. The test suite sets it; `scripts/test.sh --long` does not.
bool probe_short_form();

// Writes `doc` as pretty JSON (two-space indent, no trailing newline) into out_dir/file,
// replacing an earlier file.
Result<void> write_probe_report(const std::filesystem::path& out_dir, std::string_view file,
                                const base::json::Value& doc);

// Row 26: the torch light scene, whose failure ends the run, then the far lights, whose failure
// is recorded as {"error": text}: {"far_lights", "torch_light"}.
Result<base::json::Value> run_torch_pair(ProbeContext& ctx, SceneFn torch_light, SceneFn far_lights);
// Row 27: MORROWFEN_ABIMES "depths" or "cave" runs only that scene, anything else both, cave
// first: {"cave", "depths"}, null for the one that did not run.
Result<base::json::Value> run_abimes_pair(ProbeContext& ctx, SceneFn cave, SceneFn depths);
// Row 30's check: a non-zero horizon.totals.swap.hole_frames fails.
Result<void> check_horizon_holes(const base::json::Value& doc);

// Runs the first row `scene_selected` accepts and writes its file; with none, `default_run`.
// The context's harvest is released on every way out.
Result<void> run_probe_scenes(ProbeContext& ctx, std::span<const SceneRow> table, DefaultRunFn default_run);
// The game's table and default run.
Result<void> run_probe_scenes(ProbeContext& ctx);

}  // namespace mf::probe
