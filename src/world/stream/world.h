#pragma once
// The in-memory state of one open world: its loaded chunk columns, every block edit, the
// channels to its world and remesh workers, the far-terrain states, the block-update scheduler
// and the streaming bookkeeping. It is mutated only by the thread that owns it and moved whole
// between threads; dropping it closes the job channels and joins every worker.
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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
#include "world/sim/burning.h"
#include "world/stream/cave_prop_feed.h"
#include "world/stream/flora_feed.h"
#include "world/stream/game_edits.h"
#include "world/stream/ground_prop_cells.h"
#include "world/stream/streaming.h"
#include "world/stream/tree_feed.h"

namespace mf::world {

// The block edits of one chunk column.
using ChunkEdits = absl::flat_hash_map<BlockPos, Block>;

// The receiving end of a job channel, shared by the workers of one kind.
template <class T>
struct SharedReceiver {
    std::mutex mutex;
    base::Receiver<T> rx;
};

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

// Block updates: positions due at a tick, run by the fluid simulation.
struct FluidStats {
    uint64_t ticks = 0;
    uint64_t updates = 0;
    uint64_t changes = 0;
    uint64_t peak_updates_per_tick = 0;
    uint64_t deferred = 0;
    float peak_tick_ms = 0.0f;
};

struct BlockUpdates {
    std::vector<BlockPos> quenched;  // lava met water this step; drained by the game tick
    std::map<uint64_t, std::vector<BlockPos>> due;
    absl::flat_hash_map<BlockPos, uint64_t> scheduled;
    std::vector<BlockPos> ready;
    uint64_t tick = 0;
    FluidStats stats;
    float step_seconds = 0.0f;  // the game tick's fixed-rate accumulator
};

// Something that happened to a block, for the game tick's sounds and particles: kind 0 a fire
// started, 1 a fire burnt out, 2 a fire put out, 3 a fluid cell turned solid (flag 1: a lava
// source became obsidian), 4 lava burnt a small block, 5 a burning tree burnt down.
struct BlockEvent {
    uint8_t kind = 0;
    uint8_t flag = 0;
    int32_t x = 0, y = 0, z = 0;
};

// The fluid simulation's working state (its records are the fluid code's).
struct FluidRecord {
    BlockPos pos;
    Block block = Block::Air;
    uint8_t level = 0;
};

struct FluidWork {
    std::set<BlockPos> pending;  // never more than 3000 entries
    std::vector<FluidRecord> flows;
    std::vector<FluidRecord> settled;
};

// A block computed in the background for a chunk that is not loaded.
struct SampledBlock {
    BlockPos pos;
    Block block = Block::Air;
    uint8_t aux = 0;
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

class World {
public:
    // Starts the workers, sets the process-wide values of the kind and finds the spawn point.
    // The worker count is clamped to 1..12 (0 gives 1) and the view radius to 1..24. The workers
    // run `pack` on every chunk they build, when given.
    static World create(uint64_t seed, ForestGenerator forest, WorldKind kind, int32_t view_radius,
                        uint64_t workers, ChunkPacker pack = {});

    World(World&& other) noexcept = default;
    World& operator=(World&&) = delete;
    ~World();

    // Sets the two process-wide circumferences for this world's seed.
    void apply_kind_settings() const;

    bool is_chunk_loaded(int32_t x, int32_t z) const;
    // The auxiliary byte stored in the loaded chunk; 0 when not loaded, outside or absent.
    uint8_t aux_byte_at(const BlockPos& pos) const;
    // The auxiliary byte in effect: an edited cell's stored byte (or 0), else the natural one.
    uint8_t aux_at(const BlockPos& pos) const;

    // Every edit, sorted by x, then y, then z.
    std::vector<BlockEdit> collect_edits() const;
    // Every stored auxiliary-byte edit, sorted by position.
    std::vector<std::pair<BlockPos, uint8_t>> collect_aux_edits() const;

    // Replaces every edit by the list, replaying it within the world's limits.
    void replace_edits(const std::vector<BlockEdit>& edits);
    void replace_plant_cells(const std::vector<BlockPos>& cells);

    // Stops the far work of a world being left (unless MORROWFEN_KEEP_FAR_BAKE is "1").
    void cancel_far_bake();

    // Takes the block events raised since the last drain (fires, quenched and burnt cells),
    // oldest first, leaving none.
    std::vector<BlockEvent> drain_block_events();
    // Takes the cells where lava met water since the last drain, leaving none.
    std::vector<BlockPos> drain_quenched();

    // Identity and settings.
    uint64_t seed = 0;
    WorldKind kind = WorldKind::Biomes;
    ForestGenerator forest = ForestGenerator::Models;
    int32_t view_radius = 1;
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
    absl::flat_hash_map<BlockPos, std::pair<Block, uint8_t>> sampled_blocks;
    std::vector<base::Receiver<std::vector<SampledBlock>>> sample_tasks;
    absl::flat_hash_map<ChunkKey, absl::flat_hash_set<BlockPos>> plant_cells;
    GroundPropCells ground_prop_cells;           // the streamed ground props around the focus
    absl::flat_hash_set<BlockPos> broken_props;  // ground props the player took; saved
    StruckProp struck_prop;
    PropStore cave_props;  // the standing cave props the game reads
    CavePropState cave_prop_feed;
    FloraFeed flora_props;
    std::vector<Sapling> saplings;
    bool saplings_changed = false;
    std::set<std::pair<int32_t, int32_t>> felled_trees;  // tree keys (x, z) felled; saved
    TreeFeed trees;  // the streamed trees: `trees.standing` are the world's live trees

    // Block updates and the fluid simulation's working state.
    BlockUpdates block_updates;
    FluidWork fluids;
    std::vector<BlockEvent> block_events;
    uint64_t burnt = 0;                      // things burnt by lava and fire
    uint64_t fire_lcg = 0x2545F4914F6CDD1Dull;  // the world random generator of fluids and fire
    FireState fire;

private:
    World() = default;
    void teardown();
};

// Process-wide values written per world by World::create and World::apply_kind_settings.
float overworld_circumference();
int32_t planet_circumference();

// Drops every loaded chunk and restarts the far terrain; the edits stay.
void reset_world_caches(World& world);

// Schedules a block update of pos at tick `due`, keeping an earlier one already scheduled.
void schedule_block_update(BlockUpdates& updates, const BlockPos& pos, uint64_t due);

// Every recorded plant cell, sorted by position.
std::vector<BlockPos> list_plant_cells(const World& world);

// ---- Block queries and edits ----

// Value of world_cell_block and block_reader_at for a chunk that is not loaded.
inline constexpr uint8_t kNotLoaded = 0xFF;

// The block at pos as the whole game sees it: limits, the floor rule, edits, the loaded chunk,
// sampled blocks, then the generator.
Block block_at(const World& world, const BlockPos& pos);
// The same lookup restricted to loaded chunks: kNotLoaded where block_at would generate.
uint8_t world_cell_block(const World& world, const BlockPos& pos);
// The block at pos ignoring edits; (cx, cz) is the chunk key of pos.
Block chunk_block_at(const World& world, int32_t cx, int32_t cz, const BlockPos& pos);
// The ground height of column (x, z).
int32_t world_height_at(const World& world, int32_t x, int32_t z);
// Water depth and wave height at the water-surface vertex on block corner (x, z) of the water
// at level y, in the world's wind (wave_strength) and wave clock.
struct WaveSample;
WaveSample wave_height_at_vertex(const World& world, int32_t x, int32_t y, int32_t z);
// The auxiliary byte pos has without edits.
uint8_t natural_aux_at(const World& world, int32_t cx, int32_t cz, const BlockPos& pos);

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

// The block the generator puts at pos, through a per-thread cache in smooth mode.
Block generated_block_at(uint64_t seed, WorldKind kind, ForestGenerator forest, const BlockPos& pos);
// The generator's block by world kind, uncached.
Block terrain_block_by_kind(uint64_t seed, WorldKind kind, ForestGenerator forest, const BlockPos& pos);

struct Column;
// The block and form code that surface forms put on top of a column at pos, if any.
std::optional<std::pair<Block, uint8_t>> surface_form_block(uint64_t seed, const Column& column,
                                                            const BlockPos& pos);

// Writes one block with its auxiliary byte; true when anything changed.
bool put_block(World& world, const BlockPos& pos, Block block, uint8_t aux);

struct PlacedLight {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t kind = 0;  // 1 Torch, 2 Lantern
    bool deep = false;

    bool operator==(const PlacedLight&) const = default;
};
// Every edited Torch and Lantern, sorted by position.
std::vector<PlacedLight> placed_lights(const World& world);

}  // namespace mf::world
