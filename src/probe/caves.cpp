#include "probe/caves.h"

#include <chrono>

#include "base/log.h"
#include "probe/cave_light.h"
#include "probe/defect_report.h"
#include "world/gen/crevasse_survey.h"

namespace mf::probe {

using base::json::Value;

Result<Value> caves_scene(ProbeContext& ctx) {
    const uint64_t seeds[] = {ctx.seed};
    const auto start = std::chrono::steady_clock::now();
    Value report = write_defect_report(seeds, kCaveScanChunks);
    if (const Value* totals = report.find("totals"))
        base::log("[probe] terrain defects of seed {} ({:.0f} ms): {}", ctx.seed,
                  std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                  base::json::to_compact(*totals));
    Value::Object out{{"terrain_defects", std::move(report)},
                      {"crevasse_shapes", world::crevasse_shapes_survey(ctx.seed, 0, 0, 3200)}};
    // The light inside a cave near the spawn: a held lantern and a glowing prop must light it.
    if (ctx.has_gpu() && ctx.world) {
        auto light = run_cave_light_checks(ctx);
        if (!light) return fail(std::move(light.error()));
        for (auto& [key, value] : *light)
            out.insert_or_assign(key, std::move(value));
    }
    return Value(std::move(out));
}

}  // namespace mf::probe
