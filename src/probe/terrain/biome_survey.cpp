#include "probe/terrain/biome_survey.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "base/panic.h"
#include "base/thread.h"
#include "probe/runner/scenes.h"
#include "probe/shared/report_values.h"
#include "probe/shared/stopwatch.h"
#include "world/biomes/terrain_block.h"
#include "world/climate/biome.h"
#include "world/core/sections.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/structures/settlements.h"
#include "world/gen/surveys/island_survey.h"
#include "world/gen/surveys/relief_survey.h"
#include "world/mesh/forms_survey.h"
#include "world/stream/streaming/workers.h"

namespace mf::probe {
namespace {

using base::json::Value;
using Clock = std::chrono::steady_clock;

uint64_t first_or_zero(std::span<const uint64_t> seeds) {
    return seeds.empty() ? 0 : seeds.front();
}

// Nanoseconds per column over 300 × 300 uncached columns of s2, first registered as `first`.
double time_columns(uint64_t s2, world::WorldKind first) {
    world::register_world_kind(s2, first);
    const auto start = Clock::now();
    int64_t sum = 0;
    for (int32_t z = -1200; z <= 1192; z += 8) {
        for (int32_t x = -1200; x <= 1192; x += 8)
            sum += world::settlement_ground_at(s2, x, z).height;
    }
    world::register_world_kind(s2, world::WorldKind::Biomes);
    const double s = elapsed_seconds(start);
    // Keeps the sum alive so the loop is not dropped.
    asm volatile("" : : "r"(sum));
    return s * 1e9 / 90000.0;
}

}  // namespace

Value survey_biome_seed(uint64_t seed, const SurveyGrid& grid) {
    uint32_t samples = 0, cliffs = 0, overhangs = 0;
    int32_t largest_drop = 0, tallest_cliff = 0, highest = std::numeric_limits<int32_t>::min();
    std::map<std::string, uint32_t> biomes, strata;
    for (int32_t z = grid.from; z <= grid.to; z += grid.step) {
        for (int32_t x = grid.from; x <= grid.to; x += grid.step) {
            const world::Column c = world::sample_column_cached(seed, x, z);
            ++samples;
            ++biomes[std::string(world::biome_slug(c.biome))];
            highest = std::max(highest, c.height);
            if (c.gap.present) ++overhangs;
            const int32_t m = std::min({world::sample_column_cached(seed, x + 1, z).height,
                                        world::sample_column_cached(seed, x - 1, z).height,
                                        world::sample_column_cached(seed, x, z + 1).height,
                                        world::sample_column_cached(seed, x, z - 1).height});
            const int32_t base = std::max(m, 3);
            const int32_t drop = c.height - base;
            largest_drop = std::max(largest_drop, drop);
            if (drop <= 7) continue;
            ++cliffs;
            tallest_cliff = std::max(tallest_cliff, drop);
            for (int32_t y = base; y <= c.height - 2; ++y) {
                const world::Block b = world::terrain_block_at(c, seed, x, y, z);
                if (b != world::Block::Air && b != world::Block::Water)
                    ++strata[std::string(world::block_name(b))];
            }
        }
    }
    Value::Object coverage, strata_blocks;
    uint32_t land = 0;
    for (const auto& [slug, count] : biomes) {
        coverage[slug] = Value(std::round(static_cast<double>(count) * 1000.0 / samples) / 10.0);
        if (slug != "ocean" && slug != "beach" && slug != "river") ++land;
    }
    uint64_t face_blocks = 0;
    for (const auto& [name, count] : strata) {
        strata_blocks[name] = Value(count);
        face_blocks += count;
    }
    return Value::Object{{"seed", Value(seed)},
                         {"area_m", Value(4800)},
                         {"samples", Value(samples)},
                         {"coverage_percent", Value(std::move(coverage))},
                         {"ecozones", Value(biomes.size())},
                         {"land_ecozones", Value(land)},
                         {"max_cliff_m", Value(largest_drop)},
                         {"cliff_columns_8m", Value(cliffs)},
                         {"tallest_cliff_m", Value(tallest_cliff)},
                         {"highest_surface", Value(highest)},
                         {"overhang_columns", Value(overhangs)},
                         {"strata_kinds", Value(strata.size())},
                         {"strata_face_blocks", Value(face_blocks)},
                         {"strata_blocks", Value(std::move(strata_blocks))},
                         {"relief", world::survey_relief(seed)},
                         {"islands", world::survey_islands(seed)}};
}

double time_chunk_generation(std::span<const uint64_t> seeds, world::WorldKind kind, bool with_mesh,
                             int32_t spacing) {
    const uint64_t s1 = first_or_zero(seeds) ^ 0x7157000000000001ull;
    world::register_world_kind(s1, kind);
    const world::ChunkMaker maker = world::default_chunk_maker();
    const auto start = Clock::now();
    uint32_t chunks = 0;
    for (int32_t cz = -36; cz <= 27; cz += spacing) {
        for (int32_t cx = -36; cx <= 27; cx += spacing) {
            ++chunks;
            if (with_mesh) {
                const world::Chunk chunk = maker.obtain(s1, world::ForestGenerator::Models, cx, cz);
                (void)maker.build(s1, cx, cz, chunk);
            } else {
                (void)world::generate_chunk(s1, world::ForestGenerator::Models, cx, cz);
            }
        }
    }
    world::register_world_kind(s1, world::WorldKind::Biomes);
    return elapsed_seconds(start) * 1000.0 / chunks;
}

Value survey_biomes(std::span<const uint64_t> seeds) {
    using world::WorldKind;
    // The seeds are surveyed side by side (each reads only the generator), before any timing.
    std::vector<std::optional<JoinHandle<Value>>> running;
    for (size_t i = 0; i < seeds.size(); ++i) {
        const uint64_t seed = seeds[i];
        auto h = spawn_named("probe-biomes-" + std::to_string(i), [seed] { return survey_biome_seed(seed); });
        running.push_back(h ? std::optional(std::move(*h)) : std::nullopt);
    }
    Value::Array per_seed;
    for (size_t i = 0; i < seeds.size(); ++i) {
        auto done = running[i] ? running[i]->join() : Result<Value>(survey_biome_seed(seeds[i]));
        // A panic in a survey thread is a broken invariant of the survey, as on this thread.
        if (!done) mf::panic(done.error().chain());
        per_seed.push_back(std::move(*done));
    }

    // The short form times 16 chunks 18 apart instead of 64 chunks 9 apart.
    const int32_t spacing = probe_short_form() ? 18 : 9;
    const uint64_t timed_chunks = spacing == 9 ? 64 : 16;
    (void)time_chunk_generation(seeds, WorldKind::Biomes, true, spacing);  // warm-up
    const double voxels_islands = time_chunk_generation(seeds, WorldKind::Islands, false, spacing);
    const double voxels_biomes = time_chunk_generation(seeds, WorldKind::Biomes, false, spacing);
    const double job_islands = time_chunk_generation(seeds, WorldKind::Islands, true, spacing);
    const double job_biomes = time_chunk_generation(seeds, WorldKind::Biomes, true, spacing);

    // The shaped blocks of the first seed: the rock forms, ramps and snow layers of its chunks.
    Value partial = world::forms_survey(first_or_zero(seeds));
    const uint64_t s2 = first_or_zero(seeds) ^ 0x7157000000000002ull;
    const double islands_before = time_columns(s2, WorldKind::Islands);
    const double biomes_after = time_columns(s2, WorldKind::Biomes);

    return Value::Object{
        {"seeds", Value(std::move(per_seed))},
        {"partial_blocks", std::move(partial)},
        {"column_ns", Value::Object{{"islands_before", finite_or_null(islands_before)},
                                    {"biomes_after", finite_or_null(biomes_after)}}},
        {"chunk_generation_ms", Value::Object{{"voxels_islands_before", finite_or_null(voxels_islands)},
                                              {"voxels_biomes_after", finite_or_null(voxels_biomes)},
                                              {"job_with_mesh_islands_before", finite_or_null(job_islands)},
                                              {"job_with_mesh_biomes_after", finite_or_null(job_biomes)},
                                              {"chunks", Value(timed_chunks)}}}};
}

}  // namespace mf::probe
