#pragma once
// The measurements of the landscape scene: one rendered view reduced to its brightness, its
// share of sky and of white, and the colours of the sky above the horizon and high up; the JSON
// forms of those figures; the difference a sky effect makes; and the renderer block that turns
// the aurora and the rainbow on.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/report_numbers.h"
#include "probe/shared/context.h"

namespace mf::probe {

struct ViewSample {
    std::vector<double> sky_luma;
    std::vector<double> ground_luma;
    std::vector<uint8_t> rgba;
    double white_upper = 0.0;
    double white_lower = 0.0;
    double sky_share = 0.0;
    std::array<double, 3> horizon_rgb{};
    std::array<double, 3> upper_sky_rgb{};
    double luminance = 0.0;
};

// The sample of a read-back frame: w × h RGBA bytes, then w × h depth floats (0 where nothing
// was drawn: the sky).
ViewSample sample_view(std::span<const uint8_t> readback, uint32_t w, uint32_t h);

// Renders the camera n times (day clock 30, nothing streamed) and samples the last frame.
Result<ViewSample> measure_view(ProbeContext& ctx, const ProbeCamera& camera, uint32_t frames);

// {"mean", "p5", "p50", "p95", "pixels"} of the values; null when there are none.
base::json::Value luminance_stats(std::vector<double> values);

// [r, g, b] each to 0.1.
base::json::Value rounded_rgb(double r, double g, double b);

// What changed from the first colour image to the second: the share of pixels whose luminance
// moved by more than 4, their mean and largest change and their mean colour change.
base::json::Value compare_images(std::span<const uint8_t> before, std::span<const uint8_t> after);

// The renderer block of the sky effects: zeros but the aurora strength at byte 96 and the
// rainbow strength at byte 100.
std::vector<std::byte> sky_effects_block(float aurora, float rainbow);

using base::json::rounded_or_null;

}  // namespace mf::probe
