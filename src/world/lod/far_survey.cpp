#include "world/lod/far_survey.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/hash.h"
#include "base/report_numbers.h"
#include "models/shapes.h"
#include "world/core/block.h"
#include "world/lod/far_light.h"
#include "world/lod/far_plan.h"
#include "world/lod/far_samples.h"
#include "world/lod/far_voxel_tiles.h"

namespace mf::world {
namespace {

using base::json::finite_or_null;
using base::json::Value;

constexpr std::array<uint8_t, 3> kSurveyWater{40, 60, 70};

std::array<uint8_t, 3> survey_colour_bytes(uint32_t rgb) {
    return {static_cast<uint8_t>(rgb & 255u), static_cast<uint8_t>((rgb >> 8) & 255u),
            static_cast<uint8_t>((rgb >> 16) & 255u)};
}

float survey_linear(uint8_t c) {
    return std::pow(static_cast<float>(c) / 255.0f, 2.2f);
}

uint8_t survey_byte(float v) {
    const float b = std::pow(std::max(v, 0.0f), 0.45454544f) * 255.0f;
    return static_cast<uint8_t>(std::clamp(std::round(b), 0.0f, 255.0f));
}

double survey_rounded(double v) {
    return std::round(v * 100.0) / 100.0;
}

struct SurveyTally {
    std::vector<float> distances, biases, pixels, colours;
    uint64_t compared = 0;
    uint64_t steps = 0;
    double build_ms = 0.0;
};

// The forty drawn columns of one surveyed tile.
void survey_one_tile(uint64_t seed, const std::array<float, 3>& eye, const FarVoxelKey& key, size_t idx,
                     SurveyTally& tally) {
    const uint8_t lod = key.lod;
    const int32_t cell = far_tile_cell(lod);
    const int32_t half = int32_t{1} << lod;
    const int32_t sub = std::max(cell / 8, 1);
    const auto started = std::chrono::steady_clock::now();
    const SharedFarTile tile = far_voxel_tile(seed, key, false);
    tally.build_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const auto [ox, oz] = far_voxel_tile_origin(key);
    const int32_t gx = ox - cell, gz = oz - cell;
    const auto mixed = static_cast<uint64_t>(static_cast<int64_t>(
        static_cast<int32_t>(static_cast<uint32_t>(idx) + 7u * static_cast<uint32_t>(key.x))));
    const uint64_t h = (static_cast<uint64_t>(static_cast<int64_t>(key.z)) * 0x9e3779b97f4a7c15ull) ^ seed ^
                       (mixed * 0x517cc1b727220a95ull);
    for (uint64_t k = 0; k < 40; ++k) {
        const auto v = static_cast<uint32_t>(base::splitmix64(h ^ (k * 0xc4ceb9fe1a85ec53ull) ^ 4049u));
        const int32_t i = static_cast<int32_t>(v & 31u), j = static_cast<int32_t>((v >> 20) & 31u);
        const FarVoxelColumn& col = tile->columns[(i + 1) + kFarTileColumns * (j + 1)];
        if (col.flags & (kFarEmpty | kFarCanopy)) continue;

        const int32_t x0 = gx + (i + 1) * cell, z0 = gz + (j + 1) * cell;
        double top_sum = 0.0;
        std::array<double, 3> linear{};
        uint32_t count = 0;
        for (int32_t a = 0; a < cell; a += sub)
            for (int32_t b = 0; b < cell; b += sub) {
                const FarColumnSample s = sample_far_column(seed, x0 + a, z0 + b);
                if (s.state == kSampleOutside) continue;
                const bool fluid = s.state == kSampleFluid;
                top_sum += fluid ? std::max(s.height, s.fluid_level) : s.height;
                const auto rgb = fluid && s.fluid_level > s.height
                                     ? kSurveyWater
                                     : survey_colour_bytes(block_color(s.surface_block));
                for (int c = 0; c < 3; ++c)
                    linear[c] += survey_linear(rgb[c]);
                ++count;
            }
        if (count == 0) continue;

        const float far_top = static_cast<float>(std::max<int32_t>(col.height, col.water));
        const float bias = far_top - static_cast<float>(top_sum / count);
        tally.biases.push_back(bias);
        const float dx = eye[0] - static_cast<float>(x0 + half), dz = eye[2] - static_cast<float>(z0 + half);
        const float d = std::max(1.0f, std::sqrt(dx * dx + dz * dz));
        tally.pixels.push_back(std::fabs(bias) / d * 883.992f);
        tally.distances.push_back(d);

        std::array<uint8_t, 3> far_rgb = kSurveyWater;
        if (!(col.water > col.height)) {
            std::array<uint8_t, 3> base{128, 128, 128};
            for (Block b : kReferenceBlocks)
                if (static_cast<uint8_t>(block_face_tile(b, 1, 1)) == col.top_tile) {
                    base = survey_colour_bytes(block_color(b));
                    break;
                }
            for (int c = 0; c < 3; ++c)
                far_rgb[c] = survey_byte(survey_linear(base[c]) *
                                         std::exp2((static_cast<float>(col.top_tint[c]) - 128.0f) / 32.0f));
        }
        float error = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const float e = static_cast<float>(far_rgb[c]) -
                            static_cast<float>(survey_byte(static_cast<float>(linear[c] / count)));
            error += e * e;
        }
        tally.colours.push_back(std::sqrt(error));
        ++tally.compared;

        // A step the mesher draws as a wall: the +x neighbour stands at another height.
        const FarVoxelColumn& east = tile->columns[(i + 2) + kFarTileColumns * (j + 1)];
        if (!(east.flags & kFarEmpty) && east.height != col.height) ++tally.steps;
    }
}

}  // namespace

std::array<uint64_t, 3> count_props_by_cycle(const std::array<uint64_t, 3>& targets,
                                             std::span<const models::PosedPart> props) {
    const uint64_t base = models::first_shape_ids().first_flora_prop_shape;
    std::array<uint64_t, 3> out{};
    for (const models::PosedPart& p : props) {
        const uint64_t cycle = (uint64_t{p.shape} - base) % 3;
        for (size_t t = 0; t < 3; ++t)
            out[t] += cycle == targets[t];
    }
    return out;
}

Value summarize_samples(std::vector<float> samples) {
    if (samples.empty()) return nullptr;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    double sum = 0.0;
    for (float s : samples)
        sum += s;
    Value::Object o;
    o.insert_or_assign("mean", finite_or_null(survey_rounded(sum / static_cast<double>(n))));
    o.insert_or_assign("median", finite_or_null(survey_rounded(samples[n / 2])));
    o.insert_or_assign("p95", finite_or_null(survey_rounded(samples[std::min(n - 1, n * 95 / 100)])));
    o.insert_or_assign("max", finite_or_null(survey_rounded(samples[n - 1])));
    return o;
}

Value survey_far_voxels(uint64_t seed, const std::array<float, 3>& eye, float reach) {
    const auto started = std::chrono::steady_clock::now();
    const std::vector<PlannedTile> plan = plan_far_tiles_fresh(eye[0], eye[2], reach, 0.0f);
    Value::Array levels;
    for (uint8_t lod = 0; lod <= 5; ++lod) {
        std::vector<FarVoxelKey> list;
        for (const PlannedTile& t : plan)
            if (t.lod == lod) list.push_back(t.key());
        if (list.empty()) continue;
        const size_t regions = list.size();
        const size_t step = std::max<size_t>(regions / 6, 1);
        SurveyTally tally;
        size_t surveyed = 0;
        for (size_t idx = 0; idx < regions; idx += step, ++surveyed)
            survey_one_tile(seed, eye, list[idx], idx, tally);

        std::vector<float> absolute;
        absolute.reserve(tally.biases.size());
        for (float b : tally.biases)
            absolute.push_back(std::fabs(b));
        Value::Object level;
        level.insert_or_assign("level", lod);
        level.insert_or_assign("cell_m", far_tile_cell(lod));
        level.insert_or_assign("regions", static_cast<uint64_t>(regions));
        level.insert_or_assign("cells_compared", tally.compared);
        level.insert_or_assign("distance_m", summarize_samples(std::move(tally.distances)));
        level.insert_or_assign("height_bias_m", summarize_samples(std::move(tally.biases)));
        level.insert_or_assign("height_abs_error_m", summarize_samples(std::move(absolute)));
        level.insert_or_assign("height_error_px_1080p", summarize_samples(std::move(tally.pixels)));
        level.insert_or_assign("colour_error_srgb", summarize_samples(std::move(tally.colours)));
        level.insert_or_assign("tiles_per_metre", 1.0);
        level.insert_or_assign("old_horizon_texels_per_metre",
                               std::exp2(-static_cast<double>(std::min<int>(lod, 4) + 1)));
        level.insert_or_assign("height_steps_drawn_as_walls",
                               tally.compared == 0 ? Value(nullptr)
                                                   : Value(static_cast<double>(tally.steps) /
                                                           static_cast<double>(tally.compared)));
        level.insert_or_assign("region_generation_ms_mean",
                               finite_or_null(tally.build_ms / static_cast<double>(surveyed)));
        levels.emplace_back(std::move(level));
    }
    Value::Object out;
    Value::Array eye_value;
    for (float c : eye)
        eye_value.push_back(finite_or_null(c));
    out.insert_or_assign("eye", std::move(eye_value));
    out.insert_or_assign("reach_m", static_cast<double>(reach));
    out.insert_or_assign("levels", std::move(levels));
    out.insert_or_assign("seconds",
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return out;
}

}  // namespace mf::world
