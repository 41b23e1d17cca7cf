#include "world/mesh/forms_survey.h"

#include "world/climate/biome.h"
#include "world/core/sections.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/mesh/chunk_build.h"
#include "world/seeds/world_kind.h"

namespace mf::world {

FormStats count_block_forms(uint64_t seed, std::span<const ChunkKey> keys) {
    FormStats stats;
    for (const auto& key : keys) {
        const Chunk chunk = generate_chunk(seed, ForestGenerator::Models, key.cx, key.cz);
        (void)build_chunk(seed, key.cx, key.cz, chunk);
        ++stats.chunks;
        // Inner columns only, so that neighbouring samples do not count their shared border twice.
        for (std::size_t slot = 0; slot < kSectionCount; ++slot) {
            const uint8_t* aux = chunk.aux.section(slot);
            if (!aux) continue;
            for (std::size_t i = 0; i < kSectionBytes; ++i) {
                const uint8_t code = aux[i];
                if (code == 0) continue;
                const std::size_t dx = i % kChunkSide;
                const std::size_t dz = (i / kChunkSide) % kChunkSide;
                if (dx < 1 || dx > 24 || dz < 1 || dz > 24) continue;
                if (code <= 2)
                    ++stats.rock_forms;
                else if (code <= 10)
                    ++stats.ramps;
                else if (code >= 218 && code <= 221)
                    ++stats.snow_layers;
                else
                    ++stats.other;
            }
        }
    }
    return stats;
}

constexpr auto json_record(base::json::Tag<FormStats>) {
    namespace j = base::json;
    return j::record<FormStats>(
        "FormStats", j::field<&FormStats::chunks>("chunks"), j::field<&FormStats::rock_forms>("rock_forms"),
        j::field<&FormStats::ramps>("ramps"), j::field<&FormStats::snow_layers>("snow_layers"),
        j::field<&FormStats::other>("other"));
}

FormsSurveySamples forms_survey_samples(uint64_t seed) {
    FormsSurveySamples samples;
    for (int32_t j = -4; j <= 3; ++j) {
        for (int32_t i = -4; i <= 3; ++i)
            samples.spread.push_back({9 * i, 9 * j});
    }
    constexpr size_t kMountainChunks = 24;
    for (int32_t l = -40; l <= 39 && samples.mountains.size() < kMountainChunks; ++l) {
        for (int32_t m = -40; m <= 39 && samples.mountains.size() < kMountainChunks; ++m) {
            const BiomeKind kind = sample_column_cached(seed, 72 * m + 12, 72 * l + 12).biome.kind;
            if (kind == BiomeKind::Crags || kind == BiomeKind::Peaks || kind == BiomeKind::Tundra) {
                samples.mountains.push_back({3 * m, 3 * l});
            }
        }
    }
    return samples;
}

base::json::Value forms_survey(uint64_t seed) {
    const FormsSurveySamples samples = forms_survey_samples(seed);
    base::json::Value::Object out;
    out["spread"] = base::json::to_value(count_block_forms(seed, samples.spread));
    out["mountains"] = base::json::to_value(count_block_forms(seed, samples.mountains));
    return base::json::Value{std::move(out)};
}

}  // namespace mf::world
