#include "world/surface_forms.h"

#include <algorithm>

#include "world/biome.h"
#include "world/column_cache.h"
#include "world/sections.h"
#include "world/terrain_hash.h"

namespace mf::world {

bool takes_rock_form(Block b) {
    switch (b) {
        case Block::Stone:
        case Block::Limestone:
        case Block::Basalt:
        case Block::Granite:
        case Block::Sandstone:
        case Block::Andesite:
        case Block::Tuff:
        case Block::Deepslate:
        case Block::Calcite:
        case Block::RedSandstone:
        case Block::MossyStone:
        case Block::Dripstone:
            return true;
        default:
            return false;
    }
}

SurfaceForm surface_form(Block below, const std::array<int32_t, 9>& h) {
    const int32_t c = h[4];
    // How far the surroundings stand above the column, by a 1-2-1 kernel of weight 16.
    const int32_t g = 4 * c + 2 * (h[1] + h[3] + h[5] + h[7]) + (h[0] + h[2] + h[6] + h[8]);
    const float s = static_cast<float>(g) * 0.0625f - static_cast<float>(c);

    if (takes_rock_form(below)) {
        if (s < 0.2f) return {};
        // Directions 0..3: the neighbours at z − 1, x + 1, z + 1, x − 1.
        constexpr int kEdge[4] = {1, 5, 7, 3};
        int higher = 0;
        int direction = 0;
        for (int d = 0; d < 4; ++d) {
            if (h[kEdge[d]] > c) {
                ++higher;
                direction = d;
            }
        }
        if (higher == 1 && h[kEdge[direction]] == c + 1) return {true, static_cast<uint8_t>(3 + direction)};
        return {true, 1};
    }
    if (below == Block::Snow) {
        const int32_t n = round_to_i32(s * 8.0f);
        if (n <= 0) return {};
        return {true, static_cast<uint8_t>(217 + std::min(n, 4))};
    }
    return {};
}

constexpr auto json_record(base::json::Tag<FormStats>) {
    namespace j = base::json;
    return j::record<FormStats>("FormStats", j::field<&FormStats::chunks>("chunks"),
                                j::field<&FormStats::rock_forms>("rock_forms"), j::field<&FormStats::ramps>("ramps"),
                                j::field<&FormStats::snow_layers>("snow_layers"), j::field<&FormStats::other>("other"));
}

FormsSurveySamples forms_survey_samples(uint64_t seed) {
    FormsSurveySamples samples;
    for (int32_t j = -4; j <= 3; ++j) {
        for (int32_t i = -4; i <= 3; ++i) samples.spread.push_back({9 * i, 9 * j});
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
