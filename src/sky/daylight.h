#pragma once
// The sky's colours by the sun's elevation: a table of 18 rows (one per elevation knot) of 576
// sky-view colours and the sunlight colour, blended each frame for the current sun.
//
// Sky-view entry order (what the sky and surface shaders read): entry row · 24 + column, the row
// the view ray's height dir.y over 24 equal bands from −1 to 1, the column the ray's horizontal
// angle from the sun's, 0 toward the sun to π away, over 24 steps (column j at j/23 · π).
#include <array>
#include <cstddef>
#include <span>

namespace mf::sky {

inline constexpr std::array<float, 18> kDaylightKnots{-12.0f, -8.0f, -5.0f, -3.0f, -1.0f, 0.0f,
                                                      1.0f,   2.0f,  4.0f,  7.0f,  11.0f, 16.0f,
                                                      22.0f,  30.0f, 41.0f, 54.0f, 70.0f, 90.0f};
inline constexpr size_t kSkyViewEntries = 576;
inline constexpr size_t kDaylightRowEntries = kSkyViewEntries + 1;

using Rgb = std::array<float, 3>;
using DaylightRow = std::array<Rgb, kDaylightRowEntries>;

// The baked table, made once on first use from the sky model; the same bytes on every machine.
const std::array<DaylightRow, 18>& daylight_table();

// Fills `sky_view` (576 entries of four floats, the fourth 0) for a sun whose elevation has
// sine `sine`, and returns the sunlight colour (the fourth float 0).
std::array<float, 4> daylight(float sine, std::span<std::array<float, 4>, kSkyViewEntries> sky_view);

}  // namespace mf::sky
