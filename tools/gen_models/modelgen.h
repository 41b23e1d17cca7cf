#pragma once
// The model generator: our own shape archives, flora quad table, animated and creature model
// archives and creature tiles, in the formats the game reads, with the counts it relies on.
// Deterministic: the same code gives the same bytes on every machine.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mf::modelgen {

// Shapes per archive 1..11 (index 0 = archive 1).
inline constexpr int archive_shape_counts[11] = {104, 3211, 30, 29, 54, 117, 7, 39, 20, 21711, 111};
inline constexpr int quad_table_entries = 2211;
inline constexpr int legion_count = 1343;

struct Outputs {
    std::vector<std::vector<uint8_t>> archives;  // 11 "MFO2" archives
    std::vector<uint8_t> quad_table;
    std::string animated_json;
    std::string legion_json;
    std::vector<uint8_t> tiles;  // "MFLT"
};

// What the generator reads of a cave catalogue record: its name and whether it hangs.
struct CaveRecord {
    std::string name;
    bool ceiling = false;
};

// Everything; `threads` workers paint and compress the tiles. The tree models are sized by the
// tree physics document (its text); each flora record is drawn as a plant of its layer (the
// layer texts of the flora catalogue, in record order) and each cave prop after its record.
Outputs generate_all(unsigned threads, std::string_view tree_physics_json,
                     std::span<const std::string> flora_layers, std::span<const CaveRecord> cave_records);

// One creature tile as RGBA (512 x 512) and as PNG.
std::vector<uint8_t> paint_tile(int creature);
std::vector<uint8_t> encode_png_rgba(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height);

}  // namespace mf::modelgen
