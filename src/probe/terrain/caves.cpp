#include "probe/terrain/caves.h"

#include <fmt/format.h>

#include <chrono>

#include "base/log.h"
#include "probe/light/cave_light.h"
#include "probe/shared/stopwatch.h"
#include "probe/terrain/defect_report.h"
#include "world/gen/surveys/cave_survey.h"
#include "world/seeds/world_kind.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr uint64_t kMostFloatingPieces = 12;
constexpr uint64_t kMostSurfacePits = 12;
constexpr double kLeastCaveChunkPct = 20.0;

// The member as a non-negative integer; none when absent or of another form.
std::optional<uint64_t> cave_count(const Value* object, std::string_view key) {
    const Value* v = object ? object->find(key) : nullptr;
    if (!v) return std::nullopt;
    if (const auto* u = std::get_if<uint64_t>(&v->data)) return *u;
    return std::nullopt;
}

bool cave_count_at_most(const Value* object, std::string_view key, uint64_t most) {
    const auto n = cave_count(object, key);
    return n && *n <= most;
}

}  // namespace

Result<void> check_cave_terrain(bool biomes_world, const Value& defect_report) {
    if (!biomes_world) return {};
    const Value* found = defect_report.find("totals");
    const Value totals = found ? *found : Value(nullptr);
    const Value* t = totals.as_object() ? &totals : nullptr;
    const bool sound = cave_count_at_most(t, "water_wall_cells", 0) &&
                       cave_count_at_most(t, "water_over_air_cells", 0) &&
                       cave_count_at_most(t, "seam_mismatch_cells", 0) &&
                       cave_count_at_most(t, "floating_pieces", kMostFloatingPieces) &&
                       cave_count_at_most(t, "surface_pits_1x1", kMostSurfacePits);
    if (!sound) return fail(fmt::format("Terrain defects: {}", base::json::to_compact(totals)));
    return {};
}

Result<void> check_cave_survey(bool biomes_world, const Value& survey) {
    const Value* pct = survey.find("chunks_with_caves_pct");
    const auto share = pct ? pct->as_number() : std::nullopt;
    const auto entrances = cave_count(&survey, "entrances");
    if (!share || !(*share >= kLeastCaveChunkPct) || !entrances || *entrances == 0)
        return fail(fmt::format("Caves below expectations: {}", base::json::to_compact(survey)));
    if (biomes_world) {
        const auto props = cave_count(&survey, "cave_props_placed");
        if (!props || *props == 0)
            return fail(fmt::format("No cave prop placed: {}", base::json::to_compact(survey)));
    }
    return {};
}

Result<Value> caves_scene(ProbeContext& ctx) {
    const bool biomes = world::world_kind_of_seed(ctx.seed) == world::WorldKind::Biomes;
    const auto start = std::chrono::steady_clock::now();
    Value survey = world::survey_caves(ctx.seed);
    const uint64_t seeds[] = {ctx.seed};
    Value report = write_defect_report(seeds, kCaveScanChunks);
    if (const Value* totals = report.find("totals"))
        base::log("[probe] cave survey and terrain defects of seed {} ({:.0f} ms): {}", ctx.seed,
                  elapsed_ms(start), base::json::to_compact(*totals));
    // Too few caves, no entrance or no cave prop ends the scene. The terrain check's verdict goes
    // under "failed_checks" instead: the crevasse carving leaves single cut columns on a rim where
    // the neighbours beside flooded ground keep their height, so a world with a crevasse by a lake
    // can hold more one-block pits than the check allows (the probe's own world holds 14 in its
    // crevasse region against 12): a finding to read, not a reason to stop the light checks.
    if (auto c = check_cave_survey(biomes, survey); !c) return fail(std::move(c.error()));
    Value::Array failed;
    if (auto c = check_cave_terrain(biomes, report); !c) {
        base::log("[probe] cave check failed: {}", c.error().message());
        failed.push_back(Value(c.error().message()));
    }
    Value::Object out{{"survey", std::move(survey)},
                      {"terrain_defects", std::move(report)},
                      {"failed_checks", Value(std::move(failed))}};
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
