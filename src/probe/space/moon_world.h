#pragma once
// The Moon world scene ("moon"): the Moon of the probe world's seed opened as a world of its own,
// its relief and surface blocks surveyed, a player dropped onto it and let stand, then a low view
// from the landing spot (grey ground, black sky) and two views 120 m up, the Moon drawn flat and
// drawn round. It fails with a fixed message when the Moon is too plain, the landing does not
// stand on rock, the ground or the black sky is missing, or the round Moon shows no space below
// its horizon.
#include <cstdint>
#include <span>

#include "base/error.h"
#include "base/json.h"

namespace mf::probe {

struct ProbeContext;

// The pixel counts of the scene, on an RGBA8 image (n = bytes / 4, at least 1): the luma sum and
// the black, earth-blue and grey pixels.
struct MoonPixels {
    double luma_sum = 0.0;
    uint64_t black = 0, earth_blue = 0, grey = 0;
    uint64_t n = 1;
};
MoonPixels count_moon_pixels(std::span<const uint8_t> rgba);

// The band below the horizon of a w × h view: rows h/2 + ⌊8h/100⌋ up to h/2 + ⌊30h/100⌋. Its pixel
// count (1 when empty), its black pixels and its covered ones (depth drawn).
struct HorizonBand {
    uint64_t pixels = 1, black = 0, covered = 0;
};
HorizonBand horizon_band(std::span<const uint8_t> rgba, std::span<const float> depth, uint32_t width,
                         uint32_t height);

// The survey's check: a height range of at least 30 and at least 4 surface blocks.
Result<void> check_moon_survey(const base::json::Value& survey);
// The landing's check: on a solid block with more than 0.9 of the health.
Result<void> check_moon_landing(const base::json::Value& landing, bool solid, float health);
// The views' checks, in order: ground, black sky, space below the round horizon. The low view's
// unrounded shares are passed beside its object.
Result<void> check_moon_views(const base::json::Value& low, double covered, double grey, double black,
                              const base::json::Value& high);

Result<base::json::Value> run_moon_probe(ProbeContext& ctx);

}  // namespace mf::probe
