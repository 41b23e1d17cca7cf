#pragma once
// The wave height agreement scene: the renderer draws the open sea with its wave height in the
// colour (wave mode 1) under a fair and a storm sea, and every second pixel of it is turned back
// into a world point whose height the world's wave model gives; the 99th-percentile difference
// must stay under 0.03 m in both. Also a normal shot of each sea, frame times with and without
// waves, the open-sea wave height and the openness of the point.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"

namespace mf::probe {

// One sea state: its weather levels (overcast, rain, fog, storm), sky time and frame time (also
// the world's wave clock).
struct SeaState {
    const char* name;
    std::array<float, 4> weather;
    float sky_time;
    float frame_time;
};
inline constexpr SeaState kSeaStates[] = {
    {"fair", {0.25f, 0.0f, 0.0f, 0.0f}, 406.0f, 37.25f},
    {"storm", {1.0f, 1.0f, 0.65f, 1.0f}, 220.0f, 611.5f},
};

// 3.5 + 4 overcast + 3 rain + 8 storm, from the levels clamped to [0, 1]; fog does not count.
float sea_state_strength(const std::array<float, 4>& weather);

// The open-sea significant wave height (m) for a wave strength, between the wave model's rows.
float open_sea_wave_height(float strength);

// The wave height a mode-1 pixel's red and green bytes encode, in [−2, 2] m.
float decode_wave_height(uint8_t red, uint8_t green);

// One step of the sea-point search: `candidate` becomes the best when it is water and the best so
// far (none before the first water) does not score strictly more.
struct SeaPoint {
    std::array<float, 3> at{};
    float score = 0.0f;
};
std::optional<SeaPoint> pick_open_sea_point(const std::optional<SeaPoint>& best, const SeaPoint& candidate,
                                            bool water);

// The sea point near `spot`: the 16 directions at 10 then 22 blocks, water where the terrain
// height is below 0, scored by `score`; the spot itself when none is water.
SeaPoint choose_sea_point(const std::array<float, 3>& spot,
                          const std::function<bool(float x, float z)>& water,
                          const std::function<float(float x, float z)>& score);

// The wave openness around (x, z), bilinear between the four 8-block cells, in steps of 1/512.
float sea_point_openness(uint64_t seed, float x, float z);

// What a mode-1 frame tells: |drawn − model| for each accepted pixel, and the drawn heights.
struct WaveSamples {
    std::vector<float> errors;
    std::vector<float> heights;
};
// Every second pixel both ways of the RGBA `colour` (width × height) whose blue is 255 and alpha
// 0: its ray (unprojected through the view-projection's inverse, from `eye`) pointing at least 0.05 down, its
// drawn point within 45 m, over open water (`surface_above` at the point's x, 2.5, z is exactly 3),
// compared with `model` (the wave model's offset at x, z).
WaveSamples sample_wave_pixels(std::span<const uint8_t> colour, uint32_t width, uint32_t height,
                               const glm::mat4& view_projection, const std::array<float, 3>& eye,
                               const std::function<std::optional<float>(float x, float z)>& surface_above,
                               const std::function<float(float x, float z)>& model);

// {"pixels", "mean_error_m", "p99_error_m", "max_error_m", "drawn_height_sd_m",
// "drawn_height_range_m"} of one state (the errors sorted here).
base::json::Value wave_agreement(WaveSamples samples);

// The disagreement message when the largest p99 is not below 0.03 m, else none.
std::optional<std::string> wave_disagreement(float worst_p99, const base::json::Value& views);

// The median GPU time of five frames of `camera` at wave mode `mode` (left set), none when no
// frame reported one.
Result<std::optional<float>> median_gpu_ms(ProbeContext& ctx, const ProbeCamera& camera, float frame_time,
                                           float mode);

// The scene around the sea spot `spot` (x, y, z); fails with the disagreement message.
Result<base::json::Value> run_waves_probe(ProbeContext& ctx, const std::array<float, 3>& spot);

}  // namespace mf::probe
