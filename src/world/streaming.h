#pragma once
// The messages between the streaming pump and the world and remesh workers, and the focus the
// workers share with the pump.
#include <cstdint>
#include <mutex>
#include <variant>
#include <vector>

#include "world/pos.h"
#include "world/sections.h"

namespace mf::world {

struct StreamFocus {
    uint32_t present = 0;
    int32_t cx = 0;
    int32_t cz = 0;
    int32_t radius = 0;
    int32_t lx = 0;
    int32_t lz = 0;
};

// The focus as the pump last wrote it, shared with every world worker.
struct SharedFocus {
    std::mutex mutex;
    StreamFocus focus;
};

// One auxiliary byte of an edited cell.
struct AuxEdit {
    BlockPos pos;
    uint8_t aux = 0;

    bool operator==(const AuxEdit&) const = default;
};

// The edits, auxiliary bytes and plant cells of one chunk and its border.
struct WorldJob {
    std::vector<BlockEdit> edits;
    std::vector<AuxEdit> forms;
    std::vector<BlockPos> plant_cells;
    ChunkKey key;
};

struct RemeshJob {
    WorldJob job;
    Chunk chunk;
};

struct ChunkBuild {
    BuiltChunk built;
    Chunk chunk;
    // Water cells of the new chunk that touch an open cell.
    std::vector<BlockPos> water_checks;
};

// Built, or Skipped with the key of a chunk the focus no longer wants.
using WorldJobResult = std::variant<ChunkBuild, ChunkKey>;

}  // namespace mf::world
