#pragma once
// The model generator: our own shape archives, flora quad table, animated and creature model
// archives and creature tiles, in the formats the game reads, with the counts it relies on.
// Deterministic: the same code gives the same bytes on every machine.
#include <array>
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
    std::vector<uint8_t> tiles;      // "MFLT"
    std::string energy_models_json;  // the baked energy model table
};

// What the generator reads of a cave catalogue record: its name and whether it hangs.
struct CaveRecord {
    std::string name;
    bool ceiling = false;
};

// What the generator reads of an energy catalogue row (the weapons, then the gadgets).
struct EnergyRecord {
    std::string id;
    std::string family;  // empty for a gadget
    std::string class_name;
    uint8_t tier = 1;
    std::array<float, 3> rgb{1.0f, 1.0f, 1.0f};
    float units = 0.0f;  // length in sixteenths of a metre
};

// Where the muzzle of record `row`'s baked model lies as held (pointing along −z,
// the grip at the origin): the shape is built to it and the table gives it.
std::array<float, 3> energy_muzzle(const EnergyRecord& record);
// The baked mesh of an energy catalogue row, in the frame the hand draws it from (its held shape
// turned back out of the hand's pose: along +x within its span).
struct Mesh;
Mesh energy_mesh(const EnergyRecord& record);
// The baked model table: one row a record, in order, with its shape, material and muzzle.
std::string energy_model_table(std::span<const EnergyRecord> records);

// Everything; `threads` workers paint and compress the tiles. The tree models are sized by the
// tree physics document (its text); each flora record is drawn as a plant of its layer (the
// layer texts of the flora catalogue, in record order) and each cave prop after its record.
Outputs generate_all(unsigned threads, std::string_view tree_physics_json,
                     std::span<const std::string> flora_layers, std::span<const CaveRecord> cave_records,
                     std::span<const EnergyRecord> energy_records);

// One creature tile as RGBA (512 x 512) and as PNG.
std::vector<uint8_t> paint_tile(int creature);
std::vector<uint8_t> encode_png_rgba(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height);

}  // namespace mf::modelgen
