#pragma once
// Our own towns and structures, designed from fixed seeds, and their "TVS1" archive bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace gen_towns {

// The uncompressed archive of town `index` (0..7): one 256 × 256 town template.
std::vector<uint8_t> town_archive(int index);

// The uncompressed archive of all 228 structure templates.
std::vector<uint8_t> structure_archive();

}  // namespace gen_towns
