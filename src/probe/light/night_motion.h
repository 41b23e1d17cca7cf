#pragma once
// The night motion scene: four short walks (the valley by night and by day, the night sky from by
// the coast and from far away), six frames 1/60 s apart with a small head bob, each frame compared
// with the next; the night sky must not swim as the camera walks.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"

namespace mf::probe {

struct WalkView {
    std::string name;
    std::array<float, 3> eye{};
    std::array<float, 3> direction{};  // the target is eye + direction
    float time = 0.0f;                 // the sky clock
};

// The four walks in the order they run, from the spawn and the spawn heading (hx, hz); a heading
// of no length (or not finite) walks along +x.
std::vector<WalkView> walk_views(const std::array<float, 3>& spawn, std::pair<float, float> heading);
// The camera of frame m (t = m / 60 s) of a walk at 4.3 m/s with a sway of 3 cm and a bob of 2 cm.
ProbeCamera walk_camera(const WalkView& view, std::pair<float, float> walk, int m);
// The walk's direction along the ground: the heading made unit, or (1, 0).
std::pair<float, float> walk_direction(std::pair<float, float> heading);

// One frame of a walk: its colour bytes, its sky mask (1 where nothing was drawn) and the meter.
struct WalkFrame {
    std::vector<uint8_t> colour;
    std::vector<uint8_t> sky;
    std::array<float, 4> meter{};
};
// The frame of a readback of `pixels` pixels: colour, then one depth float a pixel.
WalkFrame walk_frame(std::span<const uint8_t> readback, uint64_t pixels, const std::array<float, 4>& meter);

// The change between two frames over the pixels that are sky in both.
struct PairChange {
    double mean = 0.0;
    double share = 0.0;  // of those changed by more than 6
    float largest = 0.0f;
    uint64_t compared = 0;
};
PairChange frame_pair_change(const WalkFrame& earlier, const WalkFrame& later);
// The whole image's mean luma change between two frames.
double image_pair_change(const WalkFrame& earlier, const WalkFrame& later);

// A view's object from its six frames; for the night sky views a sky that changes fails with
// "Night sky moves with the camera at <name>: mean M, share S".
Result<base::json::Value> walk_view_measures(const WalkView& view, std::span<const WalkFrame> frames);

// Renders and measures the four walks around the spawn; the sky override is cleared after the last.
Result<base::json::Value> run_night_motion_probe(ProbeContext& ctx);

}  // namespace mf::probe
