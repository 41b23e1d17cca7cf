#include "probe/showcase.h"

#include "base/env.h"
#include "base/files.h"
#include "diag/stats_records.h"
#include "probe/context.h"
#include "probe/scenes.h"
#include "probe/settle.h"
#include "probe/shot_list.h"
#include "probe/shots.h"
#include "probe/view.h"

namespace mf::probe {
namespace {

using base::json::Value;

// A shot list is a short hand-written file.
constexpr uint64_t kShotListBytes = 1 << 20;
constexpr uint32_t kSettleSeconds = 120;

// The shot's name as a file name: only letters, digits, "-" and "_" pass, anything else becomes
// "_", so a name from the file never reaches outside the output folder.
std::string shot_file_name(std::string_view name) {
    std::string out = "showcase-";
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_';
        out += keep ? c : '_';
    }
    return out;
}

}  // namespace

Result<Value> showcase_scene(ProbeContext& ctx) {
    const auto path = base::env_now("MORROWFEN_SHOTS");
    if (!path || !base::json::valid_utf8(*path) || path->empty())
        return skipped("not built yet: the built-in showcase lineup (MORROWFEN_SHOTS names no shot list)");
    auto text = base::read_file_text(*path, kShotListBytes);
    if (!text) return fail(std::move(text.error()));
    if (!*text) return fail("Shot list " + *path + " does not exist");
    auto shots = read_shot_list(**text);
    if (!shots) return fail(std::move(shots.error()).context("reading the shot list " + *path));

    Value::Object result;
    for (const Shot& shot : *shots) {
        ProbeCamera camera{shot.eye, shot.target, shot.fov};
        // A relative shot is placed from the spawn point.
        if (shot.relative)
            for (size_t i = 0; i < 3; ++i) {
                camera.eye[i] += ctx.spawn[i];
                camera.target[i] += ctx.spawn[i];
            }
        if (auto s = settle_light_field(ctx, camera, kSettleSeconds); !s) return fail(std::move(s.error()));
        gpu::StreamingUpdate none;
        auto frame = render_probe_frame(ctx, camera, shot.time, none);
        if (!frame) return fail(std::move(frame.error()));
        const std::string file = shot_file_name(shot.name);
        auto coverage = save_probe_shot(ctx, file);
        if (!coverage) return fail(std::move(coverage.error()));
        Value::Object entry;
        entry.emplace("coverage", number_or_null(*coverage));
        entry.emplace("render", diag::write_render_stats(*frame));
        result.insert_or_assign(file, Value(std::move(entry)));
    }
    return Value(std::move(result));
}

}  // namespace mf::probe
