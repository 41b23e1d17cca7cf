#include "survey_tools.h"

#include <chrono>
#include <cstdio>

#include "base/json.h"
#include "world/gen/surveys/island_survey.h"
#include "world/gen/surveys/sea_decor_survey.h"
#include "world/gen/surveys/seaside_survey.h"
#include "world/hell/hell_flora_survey.h"
#include "world/seeds/world_kind.h"

namespace mf::tools {

int run_sea_decor(uint64_t seed) {
    world::register_world_kind(seed, world::WorldKind::Biomes);
    const auto started = std::chrono::steady_clock::now();
    base::json::Value::Object report;
    report.emplace("sea_decor", world::survey_sea_decor(seed));
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s\n", base::json::to_pretty(base::json::Value(std::move(report))).c_str());
    std::fprintf(stderr, "surveyed in %.0f ms\n", ms);
    return 0;
}

int run_hell_flora(uint64_t seed, int32_t x, int32_t z, int32_t radius) {
    world::register_world_kind(seed, world::WorldKind::Hell);
    base::json::Value::Object report;
    report.emplace("flora", world::survey_hell_flora(seed, x, z, radius));
    std::printf("%s\n", base::json::to_pretty(base::json::Value(std::move(report))).c_str());
    return 0;
}

namespace {

// Prints {key: report} and the time it took.
template <class F>
int print_timed_report(const char* key, F survey) {
    const auto started = std::chrono::steady_clock::now();
    base::json::Value::Object report;
    report.emplace(key, survey());
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s\n", base::json::to_pretty(base::json::Value(std::move(report))).c_str());
    std::fprintf(stderr, "surveyed in %.0f ms\n", ms);
    return 0;
}

}  // namespace

int run_islands(uint64_t seed) {
    world::register_world_kind(seed, world::WorldKind::Biomes);
    return print_timed_report("islands", [seed] { return world::survey_islands(seed); });
}

int run_seaside(uint64_t seed, int32_t x, int32_t z) {
    world::register_world_kind(seed, world::WorldKind::Biomes);
    return print_timed_report("seaside", [=] { return world::seaside_report(seed, x, z); });
}

}  // namespace mf::tools
