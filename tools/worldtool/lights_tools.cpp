#include "lights_tools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "base/hash.h"
#include "base/json.h"
#include "sky/planets.h"
#include "sky/ray_target.h"
#include "world/core/sections.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/trees/undergrowth.h"

namespace mf::tools {
namespace {

// Salt of the column hash the undergrowth test draws from.
constexpr uint64_t kUndergrowthSalt = 0x0DD5C0DEull;

}  // namespace

int run_gen_probe(uint64_t seed, world::WorldKind kind, int32_t cx, int32_t cz) {
    world::register_world_kind(seed, kind);
    using Clock = std::chrono::steady_clock;
    base::json::Value::Array chunks;
    std::vector<double> times;
    uint64_t spots = 0;
    for (const world::ChunkKey key : world::probe_chunk_grid({cx, cz}, 0, 48)) {
        const auto start = Clock::now();
        const world::Chunk chunk =
            world::generate_chunk(seed, world::ForestGenerator::Models, key.cx, key.cz);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        times.push_back(ms);
        uint64_t here = 0;
        for (int32_t z = chunk.z0 + 1; z < chunk.z0 + 1 + world::kChunkSize; ++z)
            for (int32_t x = chunk.x0 + 1; x < chunk.x0 + 1 + world::kChunkSize; ++x)
                here +=
                    world::undergrowth_spot(seed, x, z, base::hash64(seed ^ kUndergrowthSalt, x, z)) ? 1 : 0;
        spots += here;
        base::json::Value::Object entry;
        entry.emplace("chunk", base::json::Value::Array{key.cx, key.cz});
        entry.emplace("ms", ms);
        entry.emplace("undergrowth", here);
        chunks.emplace_back(std::move(entry));
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double total = 0.0;
    for (const double t : times)
        total += t;
    base::json::Value::Object report;
    report.emplace("chunks", static_cast<uint64_t>(times.size()));
    report.emplace("total_ms", total);
    report.emplace("median_ms", sorted.empty() ? 0.0 : sorted[sorted.size() / 2]);
    report.emplace("undergrowth", spots);
    report.emplace("grid", std::move(chunks));
    std::printf("%s\n", base::json::to_pretty(base::json::Value(std::move(report))).c_str());
    return 0;
}

int run_heading(const std::array<float, 3>& position, const std::array<float, 3>& velocity) {
    const sky::TargetRay ray = sky::travel_ray(position, velocity);
    // The first planet row opens the fold; every row follows, as the trip preparation lists them.
    const sky::SolarBody& first = sky::PLANETS[0];
    const std::array<uint8_t, 8> kinds{0, 1, 2, 3, 4, 5, 6, 7};
    const sky::ScoredBody best =
        sky::ray_target_fold(ray, {first.center, first.radius, 0}, std::nullopt, kinds);
    base::json::Value::Object report;
    report.emplace("body", std::string(sky::PLANETS[best.id].id));
    report.emplace("score", static_cast<double>(best.score));
    report.emplace("hit", best.score < 1'000'000.0f);
    report.emplace("speed", static_cast<double>(ray.speed));
    std::printf("%s\n", base::json::to_pretty(base::json::Value(std::move(report))).c_str());
    return 0;
}

}  // namespace mf::tools
