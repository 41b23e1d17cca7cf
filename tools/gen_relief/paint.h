#pragma once
// Paints relief height tiles: square 8-bit height maps that read as a named landform
// ("alpine", "dunes", "atoll", "complexcrater", "spires" …). The same name, serial and side
// always give the same bytes: only integer hashing and IEEE-exact float arithmetic (+, −, ×, ÷,
// sqrt, floor) are used, never the C library's transcendental functions.
#include <cstdint>
#include <string_view>

namespace mf::tools {

// Whether a painter exists for the landform name.
bool has_painter(std::string_view archetype);

// Paints tile `serial` of the landform into `out`, side × side bytes row by row (0 lowest,
// 255 highest). `texel_m` is the nominal texel size in metres. The name must have a painter.
void paint_tile(std::string_view archetype, uint32_t serial, uint32_t side, float texel_m, uint8_t* out);

}  // namespace mf::tools
