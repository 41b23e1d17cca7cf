#pragma once
// The streaming pump: each frame it decides which chunks are wanted around the focus and a
// look-ahead point, sends build jobs to the world workers, takes built chunks back into the
// World, remeshes edited chunks near the focus and evicts what is no longer wanted. Also the
// messages between the pump and the world and remesh workers, and the focus the workers share
// with the pump.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "base/published.h"
#include "world/core/pos.h"
#include "world/far/horizon.h"
#include "world/mesh/chunk_build.h"
#include "world/stream/world_fwd.h"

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
using SharedFocus = base::Published<StreamFocus>;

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

// What one pump call hands to the renderer.
struct StreamResult {
    // Meshes to upload, each replacing any earlier mesh of its key; remesh results first.
    std::vector<BuiltChunk> built;
    // Chunks evicted in this call.
    std::vector<ChunkKey> removed;
    std::optional<HorizonMesh> horizon;
    // Blocks from the focus to the nearest wanted chunk not loaded; absent when the call did
    // nothing.
    std::optional<float> nearest_missing;
    std::optional<HorizonBake> horizon_bake;
};

// The pump's monotonic clock; a World without one uses the steady clock.
using StreamClock = std::function<std::chrono::steady_clock::time_point()>;

// A pump's focus, clamped to ±1,048,576 blocks on each axis, and its chunk; absent when a
// coordinate is not finite.
struct ClampedFocus {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t cx = 0, cz = 0;
};
std::optional<ClampedFocus> clamp_focus(float x, float y, float z);

// One pump call for the focus (x, y, z). Never blocks; a non-finite focus does nothing.
StreamResult stream_world(World& world, float x, float y, float z);

// The job of chunk `key`: the block edits in its bordered box, the auxiliary bytes kept for
// those cells and its own plant cells, sorted.
WorldJob chunk_edits_with_border(const World& world, ChunkKey key);

// The order in which the pump requests the chunks of a wanted set around (cx, cz) with the
// given lead, moving at `velocity` blocks per second: nearest first, favouring what lies ahead.
std::vector<ChunkKey> wanted_chunks(int32_t cx, int32_t cz, int32_t radius, int32_t lx, int32_t lz, float vx,
                                    float vz);

// The process-wide copy of the pump's fast-motion flag, read by the decoration feeds.
bool fast_motion();
void set_fast_motion(bool fast);

}  // namespace mf::world
