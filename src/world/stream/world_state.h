#pragma once
// The inside of a World, for the world's own code in this folder and below it (and tests that look inside):
// its workers and their channels, the streaming bookkeeping, the edit maps, the feeds, and the
// fire and fluids' state. Nothing else includes it (scripts/check-layers.sh holds that).
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/thread.h"
#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/core/sections.h"
#include "world/far/horizon.h"
#include "world/lod/voxel_lod.h"
#include "world/mesh/chunk_build.h"
#include "world/seeds/world_kind.h"
#include "world/sim/sim_world.h"
#include "world/stream/edits/edit_hints.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/cave_prop_feed.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/feeds/ground_prop_cells.h"
#include "world/stream/feeds/sea_decor_feed.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/plants/saplings.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"
#include "world/trees/tree_lod.h"

namespace mf::world {

// The block edits of one chunk column.
using ChunkEdits = absl::flat_hash_map<BlockPos, Block>;

// The three remesh workers and their channels. Dropping it closes the job channel, joins the
// workers, then drops the result channel.
struct RemeshPool {
    base::Receiver<ChunkBuild> remesh_rx;
    std::optional<base::Sender<RemeshJob>> remesh_tx;
    std::vector<JoinHandle<void>> remesh_workers;

    RemeshPool() = default;
    RemeshPool(RemeshPool&&) noexcept = default;
    RemeshPool& operator=(RemeshPool&&) = delete;
    ~RemeshPool() { shutdown(); }
    void shutdown();
};

struct StreamStageMs {
    float far_ms = 0.0f;
    float wanted_ms = 0.0f;
    float exchange_ms = 0.0f;
    float ground_props_ms = 0.0f;
    float decor_ms = 0.0f;
    float trees_ms = 0.0f;
};

struct FocusSample {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::chrono::steady_clock::time_point at;
};

struct WorldState {
    // Cells that shine like a torch in the light field (the light carried in the player's hand).
    std::vector<BlockPos> extra_lights;
    // Identity and settings.
    uint64_t seed = 0;
    WorldKind kind = WorldKind::Biomes;
    ForestGenerator forest = ForestGenerator::Models;
    int32_t view_radius = 1;
    // The view radius changed since the wanted chunks were last chosen.
    bool view_radius_changed = false;
    std::array<float, 3> spawn_point{};
    uint64_t edit_revision = 0;
    uint64_t edit_epoch = 0;
    float wave_clock = 0.0f;
    float wave_strength = 0.0f;

    // World workers and streaming.
    std::optional<base::Sender<WorldJob>> job_tx;
    base::Receiver<WorldJobResult> built_rx;
    std::vector<JoinHandle<void>> world_workers;
    std::shared_ptr<SharedFocus> stream_focus;
    RemeshPool remesh;
    absl::flat_hash_map<ChunkKey, Chunk> loaded;
    absl::flat_hash_set<ChunkKey> wanted;
    absl::flat_hash_set<ChunkKey> in_flight;
    absl::flat_hash_set<ChunkKey> remesh_dirty;
    std::vector<ChunkKey> wanted_order;
    std::optional<ChunkKey> wanted_key;
    std::pair<int32_t, int32_t> lead{0, 0};
    std::optional<FocusSample> last_sample;
    std::pair<float, float> velocity{0.0f, 0.0f};
    StreamStageMs stage_ms;
    float nearest_missing = 3.4028235e38f;
    bool fast_motion = false;
    bool remesh_enabled = true;
    // The pump's clock; empty means the steady clock.
    StreamClock stream_clock;
    HorizonWorker horizon;
    FarVoxelState far_voxels;

    // Block edits.
    absl::flat_hash_map<ChunkKey, ChunkEdits> edits;
    absl::flat_hash_map<BlockPos, uint8_t> aux_edits;
    absl::flat_hash_map<ChunkKey, uint64_t> edit_counts;
    // Generated blocks worked out in the background for cells of chunks that are not loaded:
    // block and form code; and the hint jobs still running.
    absl::flat_hash_map<BlockPos, std::pair<Block, uint8_t>> edit_hints;
    std::vector<EditHintJob> edit_hint_jobs;
    absl::flat_hash_map<ChunkKey, absl::flat_hash_set<BlockPos>> plant_cells;
    GroundPropCells ground_prop_cells;           // the streamed ground props around the focus
    absl::flat_hash_set<BlockPos> broken_props;  // ground props the player took; saved
    StruckProp struck_prop;
    PropStore cave_props;  // the standing cave props the game reads
    CavePropState cave_prop_feed;
    FloraFeed flora_props;
    SeaDecorState sea_decor;
    SeaLifeState sea_life;
    RiverLifeState river_life;
    std::vector<Sapling> saplings;
    bool saplings_changed = false;
    float sapling_light_timer = 0.0f;              // seconds since the saplings' light was last measured
    absl::flat_hash_map<TreeKey, TreeBend> bends;  // the crowns bent by the player, by tree key
    // The bones broken off standing trees, by tree key, in the order they were broken off.
    absl::flat_hash_map<TreeKey, std::vector<uint64_t>> removed_bones;
    std::set<std::pair<int32_t, int32_t>> felled_trees;  // tree keys (x, z) felled; saved
    TreeFeed trees;  // the streamed trees: `trees.standing` are the world's live trees
    // The level each drawn tree was last given, written by the frame's tree stage.
    std::shared_ptr<TreeLodState> tree_lod = std::make_shared<TreeLodState>();

    // Block updates, fire, and the events they raise.
    SimState sim;
};

inline WorldState& state_of(World& world) {
    return *world.state_;
}
inline const WorldState& state_of(const World& world) {
    return *world.state_;
}

// A cursor for many reads in the same chunk; valid only while the world is not modified.
struct BlockReader {
    explicit BlockReader(const World& w) : world(&w) {}

    bool cached = false;
    ChunkKey key;
    const Chunk* chunk = nullptr;
    const ChunkEdits* chunk_edits = nullptr;
    const World* world;
};
uint8_t block_reader_at(BlockReader& reader, const BlockPos& pos);

}  // namespace mf::world
