#pragma once
// Building templates: blocks stored as vertical runs per column plus door, exit and spawn
// markers, decoded from the embedded "TVS1" archives (one per town, one for all structures).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "world/core/block.h"

namespace mf::world {

struct GroundCell {
    int16_t height = 0;
    Block block = Block::Grass;
    std::optional<int16_t> water;
};

// Levels y .. y + length − 1 of one column.
struct BlockRun {
    int16_t y = 0;
    uint16_t length = 0;
    Block block = Block::Stone;
};

struct Door {
    uint16_t x = 0;
    uint16_t z = 0;
    int8_t dx = 0;
    int8_t dz = 0;
};

// A road exit on a town's edge: its outward direction and the road level there.
struct Exit {
    int16_t x = 0;
    int16_t z = 0;
    int8_t dx = 0;
    int8_t dz = 0;
    int16_t height = 0;
};

struct SpawnMarker {
    float x = 0.0f;
    float level = 0.0f;
    float z = 0.0f;
};

struct TemplateFootprint {
    int32_t x = 0;
    int32_t z = 0;
    int32_t width = 0;
    int32_t depth = 0;
};

struct Template {
    std::string name;
    std::vector<GroundCell> ground;       // width × depth, index x + z·width; towns only
    std::vector<uint32_t> column_starts;  // width × depth + 1
    std::vector<BlockRun> runs;
    std::vector<Door> doors;
    std::vector<Exit> exits;
    std::optional<SpawnMarker> spawn;
    TemplateFootprint footprint;
    int32_t width = 0;
    int32_t depth = 0;
    float heading = 0.0f;
    uint8_t kind = 0;  // 0 town, otherwise a structure
    uint8_t category = 0;

    // The runs of template column (x, z).
    std::span<const BlockRun> column(int32_t x, int32_t z) const;
};

// The largest decompressed archive accepted; the embedded ones are far smaller.
inline constexpr std::size_t kMaxArchiveBytes = 32u << 20;

// Decodes one compressed archive. Input that does not decompress (or would exceed
// kMaxArchiveBytes), lacks the "TVS1" magic or is shorter than 8 bytes gives an empty list; a
// record running past the end of the data, or claiming more columns than any template may have,
// panics.
std::vector<Template> decode_schematics(std::span<const std::byte> compressed);

// The eight towns, in their fixed order, and the structures; decoded on first use.
const std::vector<Template>& town_templates();
const std::vector<Template>& structure_templates();

}  // namespace mf::world
